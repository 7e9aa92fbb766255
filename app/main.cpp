// The `skydive` program: common options, then one subcommand.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "autoplay.h"
#include "battle/level_data.h"
#include "command_line.h"
#include "common_options.h"
#include "config/config_settings.h"
#include "config/xml_reader.h"
#include "config_command.h"
#include "desktop/play_command.h"
#include "nav_bake_command.h"
#include "platform/core/log.h"
#include "platform/services/application.h"
#include "platform/services/local_ad_network.h"
#include "platform/services/printable.h"
#include "notifications_command.h"
#include "platform/services/device_clock.h"
#include "platform/services/reachability.h"
#include "prefs_command.h"
#include "sandbox_command.h"

namespace {

// Registers every option and subcommand, parses once, checks and publishes the shared settings,
// and only then runs the first chosen command in the order tested below. Settings such as the
// clock offset and the reachability must be in place before a command starts, since the commands
// run inside this call. A refused option value ends with 2, and a command's own code is returned
// unchanged.
int Run(int argc, char** argv) {
  CLI::App app{"skydive: a third-person shooter that drops you into a combat zone", "skydive"};
  app.set_version_flag("--version", "skydive " + std::string(platform::Application::Version()));
  skydive::CommonOptions common;
  skydive::AddCommonOptions(app, common);
  std::string adsFile;
  // The option handle is kept so that count() can later tell an option that was given from one
  // left out. Without it the ad profiles stay untouched, and no file is read.
  CLI::Option* adsOption =
      app.add_option("--ads", adsFile,
                     "JSON profiles of the local ad networks (keys admob, lumen, ironsource; "
                     "default: every network fills after 1 s and every video completes)")
          ->type_name("FILE");
  // Filled before parsing, so leaving the option out keeps the default, while an explicit ''
  // empties the string and passes the address check below.
  std::string configUrl = config::kDefaultConfigUrl;
  app.add_option("--config-url", configUrl,
                 std::string("Base address of the remote configuration store, ending in '/'; "
                             "the document is <URL><package identifier>.xml; '' for no download "
                             "(default ") +
                     config::kDefaultConfigUrl + ", where 'config serve' listens by default)")
      ->type_name("URL");
  std::string geoUrl = config::kDefaultGeoUrl;
  app.add_option("--geo-url", geoUrl,
                 std::string("Location lookup address for the configuration's country rule, "
                             "empty for none (default ") +
                     config::kDefaultGeoUrl + ")")
      ->type_name("URL");
  // Each command object adds its subcommand to `app` as it is constructed. Parsing writes into
  // members such as the key and value of `prefs`, so these objects must exist before app.parse and
  // stay alive until their Run.
  skydive::PrefsCommand prefs(app);
  skydive::NotificationsCommand notifications(app);
  double clockOffsetHours = 0;
  CLI::Option* clockOffsetOption =
      app.add_option("--clock-offset", clockOffsetHours,
                     "Shift the device clock by HOURS, a decimal number from -876000 to 876000 "
                     "(may be negative or fractional), to see "
                     "the daily gift, offline earnings and reminders as if time had passed")
          ->type_name("HOURS")
          ->check(skydive::DecimalCheck(-876000.0, 876000.0, "hours"));
  bool offline = false;
  app.add_flag("--offline", offline,
               "Run as a device without a network: the popups that need one (the gift box, the "
               "rating and share prompts, the watch-to-unlock offer) stay shut (default: the "
               "device reports a local-area network)");
  skydive::SandboxCommand sandbox(app);
  desktop::PlayCommand play(app);
  skydive::ConfigCommand configCommand(app);
  skydive::NavBakeCommand navBake(app);

  CLI::App* autoplay =
      app.add_subcommand("autoplay", "Play levels headless through the on-screen controls");
  // The common options (--config-url, --data-dir, ...) may also follow the subcommand.
  autoplay->fallthrough();
  std::string levels = "1";
  skydive::AutoplayOptions autoplayOptions;
  autoplay->add_option("--levels", levels, "Levels to play: A-B or A (default 1)")
      ->type_name("A-B");
  std::string seedText;
  // Read as text and converted later by ParseSeed, so that a bad seed gets that function's message
  // and exit code 2.
  CLI::Option* seedOption = autoplay->add_option(
      "--seed", seedText, "Seed of every random choice, 0 to 18446744073709551615 (default 1)");
  autoplay->add_flag("--json", autoplayOptions.json, "One JSON object per line and level");

  try {
    // Asking for help or version also leaves parse by an exception, so nothing below runs for
    // those.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version end with 0; every malformed command line is a bad option (2), whatever
    // CLI11's own code for the particular mistake.
    return app.exit(e) == 0 ? 0 : 2;
  }
  if (const int code = skydive::ApplyCommonOptions(common); code != 0) {
    return code;
  }
  // The addresses must be web addresses; the store's must name a folder.
  auto web = [](const std::string& url) {
    // rfind with start position 0 can match only at the very beginning, which makes it a prefix
    // test. It is case-sensitive: an upper-case scheme is refused.
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
  };
  // The emptiness test must come first, because back() on an empty string is undefined. An address
  // ending in "store" is refused and one ending in "store/" passes, as the document name is
  // appended directly to it.
  if (!configUrl.empty() && (!web(configUrl) || configUrl.back() != '/')) {
    std::cerr << "skydive: --config-url '" << configUrl
              << "' must be an http:// or https:// address ending in '/', or '' for none\n";
    return 2;
  }
  if (!geoUrl.empty() && !web(geoUrl)) {
    std::cerr << "skydive: --geo-url '" << geoUrl << "' must be an http:// or https:// address\n";
    return 2;
  }
  // Stored only after both addresses have passed, so a refused one leaves neither setting changed.
  config::Settings().configUrl = configUrl;
  config::Settings().geoUrl = geoUrl;
  if (adsOption->count() > 0) {
    std::string error;
    const auto profiles = platform::LoadAdProfiles(adsFile, &error);
    if (!profiles) {
      std::cerr << "skydive: --ads: " << error << "\n";
      return 2;
    }
    platform::SetActiveAdProfiles(*profiles);
  }

  // The program's peers (its ad networks, a configuration server) only ever run on this
  // machine, so a run has the network of a cabled computer unless it asks to go without one.
  using platform::NetworkReachability;
  platform::Reachability::Set(offline ? NetworkReachability::NotReachable
                                      : NetworkReachability::ReachableViaLocalAreaNetwork);
  if (clockOffsetOption->count() > 0) {
    // The ratio makes one unit 3600 seconds: 1.5 becomes 5400 s and -0.5 becomes -1800 s. The
    // explicit cast is needed because a floating-point duration does not convert implicitly to
    // whole clock ticks; it cuts off any fraction of a tick. With nanosecond ticks the largest
    // offset is about 3.15e18, which still fits 64 bits.
    platform::DeviceClock::SetOffset(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double, std::ratio<3600>>(clockOffsetHours)));
  }
  // Uses DataFolder for the same reason as `prefs` below: listing reminders must not create the
  // folder.
  if (notifications.Chosen()) {
    return notifications.Run(platform::Application::DataFolder() / "prefs.sqlite", std::cout,
                             std::cerr);
  }

  // Tested before the shipped meshes are loaded, so that baking does not start with the results of
  // an earlier bake already in memory.
  if (navBake.Chosen()) return navBake.Run(std::cerr);
  // The levels' meshes the build baked: a level load then needs no bake of its own. `play`
  // reads them while its window opens.
  if (autoplay->parsed()) skydive::LoadShippedNavMeshes();
  if (autoplay->parsed()) {
    std::string error;
    // ParseSeed runs only for a seed that was given; otherwise the default held by AutoplayOptions
    // stands.
    if (seedOption->count() > 0 && !skydive::ParseSeed(seedText, autoplayOptions.seed, error)) {
      std::cerr << "skydive: " << error << "\n";
      return 2;
    }
    if (!skydive::ParseLevelRange(levels, battle::ShippedLevelTables().LevelCount(),
                                  autoplayOptions.firstLevel, autoplayOptions.lastLevel, error)) {
      std::cerr << "skydive: " << error << "\n";
      return 2;
    }
    autoplayOptions.storeFile = platform::Application::DataPath() / "prefs.sqlite";
    const int code = skydive::RunAutoplay(autoplayOptions, std::cout, std::cerr);
    // Written to the error stream to keep this line out of the results on standard output, which
    // may be JSON. It is printed whether or not the run succeeded.
    std::cerr << "autoplay: configuration "
              << platform::Printable(config::XMLReader::AppliedVersion()) << "\n";
    return code;
  }
  if (configCommand.Chosen()) {
    return configCommand.Run(std::cout, std::cerr);
  }
  if (sandbox.Chosen()) return sandbox.Run(std::cout, std::cerr);
  if (play.Chosen()) {
    return play.Run(platform::Application::DataPath() / "prefs.sqlite",
                    battle::ShippedLevelTables().LevelCount(), std::cout, std::cerr,
                    skydive::LoadShippedNavMeshes);
  }
  // The front program answers most `prefs` lines itself. This branch serves those it hands on,
  // such as `--offline prefs list`, where an option it does not know comes first.
  if (prefs.Chosen()) {
    // DataFolder: an action that only reads must not create the folder.
    return prefs.Run(platform::Application::DataFolder() / "prefs.sqlite", std::cout, std::cerr);
  }
  // No subcommand is required, so a bare command line prints the help and counts as success.
  std::cout << app.help();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Starts as failure, so an exception that escapes Run ends the program with 1 after its message.
  // Both outcomes then pass through CheckOutput.
  int code = 1;
  try {
    code = Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "skydive: " << e.what() << "\n";
  }
  return skydive::CheckOutput(code);
}
