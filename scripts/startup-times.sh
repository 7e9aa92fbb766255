#!/usr/bin/env bash
# Times whole processes: the game's start to its first frame (`play --frames 1`), the bare
# window floor beside it (bench/window_floor: SDL video, a window, an OpenGL 3.3 core context,
# one cleared frame) and `prefs get`, taking turns so a change in the machine's load touches
# every command alike. Prints the median wall and CPU (all threads, user and system)
# milliseconds of each over N runs. With several builds named, each build's commands take turns
# with the others' in the same period, so a change can be timed against the build before it
# (a build folder needs app/skydive, app/skydive-game and app/navmeshes.bin; the floor is
# taken from the first).
#   scripts/startup-times.sh [N] [BUILD...]     (defaults: 11 runs, build/release)
# The display is whatever the environment names: SDL_VIDEODRIVER=offscreen for software OpenGL
# without a display, or DISPLAY=:N for an X server (Xvfb :92 -screen 0 1280x720x24). Pin it
# with `taskset -c CORES scripts/startup-times.sh` on a shared machine.
set -u
cd "$(dirname "$0")/.."
runs=${1:-11}
shift || true
builds=("${@:-build/release}")
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
data=$(mktemp -d /tmp/startup-times.XXXXXX)
trap 'rm -rf "$data"' EXIT
# One store made first, so every timed start finds a store as a returning player does.
"${builds[0]}/app/skydive" --data-dir "$data" --log off prefs set SessionCount 1 >/dev/null 2>&1 || true

names=("window floor")
commands=("${builds[0]}/bench/window_floor")
for build in "${builds[@]}"; do
  tag=""
  [ ${#builds[@]} -gt 1 ] && tag=" [$build]"
  names+=("play --frames 1$tag" "play --scene Menu --frames 1$tag" "prefs get$tag")
  commands+=("$build/app/skydive --data-dir $data --log off play --frames 1"
    "$build/app/skydive --data-dir $data --log off play --scene Menu --frames 1"
    "$build/app/skydive --data-dir $data --log off prefs get SessionCount")
done
declare -A wall cpu
for ((r = 0; r < runs; ++r)); do
  for i in "${!commands[@]}"; do
    out=$(perf stat -e task-clock ${commands[$i]} 2>&1 >/dev/null)
    w=$(awk '/seconds time elapsed/ {printf "%.2f", $1 * 1000}' <<<"$out")
    c=$(awk '/task-clock/ {gsub(",", "", $1); printf "%.2f", $1}' <<<"$out")
    if [ -z "$w" ] || [ -z "$c" ]; then
      echo "startup-times: '${names[$i]}' did not run:" >&2
      echo "$out" >&2
      exit 1
    fi
    wall[$i]+="$w "
    cpu[$i]+="$c "
  done
done
median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
printf '%-60s %10s %10s   (%d runs, %s, load %s)\n' "command" "wall ms" "CPU ms" "$runs" \
  "${DISPLAY:+DISPLAY=$DISPLAY}${SDL_VIDEODRIVER:+SDL_VIDEODRIVER=$SDL_VIDEODRIVER}" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
for i in "${!commands[@]}"; do
  printf '%-60s %10s %10s\n' "${names[$i]}" "$(median <<<"${wall[$i]}")" "$(median <<<"${cpu[$i]}")"
done
