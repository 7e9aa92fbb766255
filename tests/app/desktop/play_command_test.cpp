/*
 * Parses contradictory or malformed `play` command lines one by one and checks that running each
 * returns 2 and writes an error containing a telling fragment.
 */
#include "desktop/play_command.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(PlayCommand, OptionsThatCannotWorkTogetherEndWithTwoAndSayWhy) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"play", "--windowed", "800"}, "--windowed: '800'"},
      {{"play", "--windowed", "800x600", "--fullscreen"}, "exclude each other"},
      {{"play", "--screenshot", "x.png"}, "needs --frames"},
      {{"play", "--frames", "0"}, "--frames"},
      {{"play", "--levels", "2"}, "for --autopilot"},
      {{"play", "--autopilot", "--levels", "31"}, "--levels"},
      {{"play", "--autopilot", "--scene", "Menu"}, "exclude each other"},
      {{"play", "--seed", "x"}, "--seed"},
      {{"play", "--page", "armory"}, "the pages are mode, upgrade"},
      {{"play", "--shadows", "soft"}, "--shadows: 'soft'"},
  };
  for (const auto& c : cases) {
    CLI::App app;
    desktop::PlayCommand play(app);
    // CLI11's vector overload of parse takes the arguments last first, so the readable order of
    // the table is turned round.
    std::vector<std::string> reversed(c.args.rbegin(), c.args.rend());
    // A parse error would throw here, so even '--seed x' has to get through parsing and be refused
    // by Run.
    app.parse(reversed);
    ASSERT_TRUE(play.Chosen());
    std::ostringstream out, err;
    EXPECT_EQ(play.Run("/nonexistent/prefs.sqlite", 30, out, err), 2) << c.says;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
  }
}

}  // namespace
