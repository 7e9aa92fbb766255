// `skydive config check FILE|URL [--json] [--location TEXT]` reads one remote configuration
// document exactly as the game would and prints what it would apply; `skydive config serve DIR
// [--port N]` serves the documents and pictures of a folder on 127.0.0.1 for test runs.
#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <string>

#include "config/config_settings.h"

namespace skydive {

class ConfigCommand {
 public:
  // Registers `config` and its actions on `app`; `app` must outlive this object.
  explicit ConfigCommand(CLI::App& app);
  bool Chosen() const;
  // Runs the chosen action. check: 0 when the game would apply the document whole, 1 when it
  // would not (unreadable, ruled out by the country rule, the reading stopped, an attribute
  // refused), 2 for a bad option. serve: answers GET with the regular files inside the folder
  // only (403 for a path leading out of it, links included; 404 for none) until Ctrl-C or
  // SIGTERM, then 0; 1 when the port cannot be opened, 2 for a bad option.
  int Run(std::ostream& out, std::ostream& err);

 private:
  int Check(std::ostream& out, std::ostream& err);
  int Serve(std::ostream& out, std::ostream& err);
  CLI::App* config_;
  CLI::App* check_;
  CLI::App* serve_;
  std::string source_;
  std::string location_;
  CLI::Option* locationOption_ = nullptr;
  bool json_ = false;
  std::string folder_;
  int port_ = config::kDefaultServePort;
};

}  // namespace skydive
