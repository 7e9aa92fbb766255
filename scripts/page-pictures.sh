#!/usr/bin/env bash
# Takes the README's pictures of the pages (docs/page-*.png) and of the menu and a level in a
# small and a large window, with the current build. The exit prompt needs a key press, so it is
# taken under Xvfb with xdotool when both are installed (display :74 by default).
set -u
cd "$(dirname "$0")/.."
S=build/release/app/skydive
export LP_NUM_THREADS=2
T=$(mktemp -d /tmp/page-pictures.XXXXXX)
off() {  # off NAME ARGS...: one offscreen run with a fresh store, its last frame as docs/NAME.png
  local name=$1; shift
  SDL_VIDEODRIVER=offscreen $S --data-dir "$T/$name" --log off play "$@" --screenshot "docs/$name.png" >/dev/null 2>&1
}
off page-menu --scene Menu --frames 120 &
off page-mode --scene Menu --page mode --frames 120 &
off page-levels --scene Menu --page levels --frames 120 &
off page-upgrade --scene Menu --page upgrade --frames 120 &
wait
off page-settings --scene Menu --settings --frames 60 &
off page-shop --scene Ingame1 --page grenades --frames 60 &
off page-pause --scene Ingame1 --page pause --frames 60 &
off page-revive --scene Ingame1 --page revive --frames 60 &
wait
off page-failed --scene Ingame1 --page failed --frames 60 &
off page-complete --autopilot --levels 1 --frames 3000 &
off menu-800x600 --windowed 800x600 --scene Menu --frames 120 &
off menu-1920x1080 --windowed 1920x1080 --scene Menu --frames 120 &
wait
off level-800x600 --windowed 800x600 --autopilot --levels 1 --frames 2400 &
off level-1920x1080 --windowed 1920x1080 --autopilot --levels 1 --frames 2400 &
wait
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  D=${PICTURES_DISPLAY:-:74}
  Xvfb "$D" -screen 0 1280x720x24 >/dev/null 2>&1 &
  XVFB=$!
  sleep 1
  $S --data-dir "$T/exit" prefs set SessionCount 1 >/dev/null  # no welcome gift
  # From the start-up scene, which builds the exit prompt; the launch ad is closed first.
  DISPLAY=$D SDL_VIDEODRIVER=x11 $S --data-dir "$T/exit" --log off play --windowed 1280x720 >/dev/null 2>&1 &
  GAME=$!
  sleep 10
  for i in 1 2 3 4 5; do  # an interstitial is black, its close button top right
    DISPLAY=$D xwd -root -silent | convert xwd:- -crop 1280x720+0+0 +repage "$T/probe.png"
    [ "$(convert "$T/probe.png" -format '%[pixel:p{640,200}]' info:)" = "srgb(0,0,0)" ] || break
    DISPLAY=$D xdotool mousemove 1187 84 click 1
    sleep 1
  done
  DISPLAY=$D xdotool key Escape
  sleep 1.5
  DISPLAY=$D xwd -root -silent | convert xwd:- -crop 1280x720+0+0 +repage docs/page-exit.png
  kill $GAME $XVFB
fi
rm -rf "$T"
ls -la docs/page-*.png docs/menu-*.png docs/level-*.png
