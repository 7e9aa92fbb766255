#pragma once
// The options every command shares that decide where the log goes and which folder holds the
// saved data. Both programs (the quick `skydive` front and the whole game it starts) register
// them through here, so their names, texts and checks cannot drift apart.

#include <string>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace skydive {

struct CommonOptions {
  std::string dataDir;
  std::string logTarget;
  bool verbose = false;
  CLI::Option* dataDirOption = nullptr;
  CLI::Option* logOption = nullptr;
};

// Adds --data-dir, --log and --verbose to `app`; `options` must outlive the parse.
void AddCommonOptions(CLI::App& app, CommonOptions& options);

// Sets up the log and the data folder from parsed options. Returns 0 when the run may go on,
// else the exit code (2 for a bad option, 1 for a log file that cannot be written) after
// telling the user on stderr.
int ApplyCommonOptions(const CommonOptions& options);

// Flushes stdout; results that never reached their destination (a full disk, a closed pipe)
// turn a success into exit code 1.
int CheckOutput(int code);

}  // namespace skydive
