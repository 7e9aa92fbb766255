// Runs the built `skydive` program as a separate process, its stdout and stderr in files.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/services/temp_folder.h"

namespace flows_support {

struct Process {
  pid_t pid = 0;  // 0: the program could not be started
  std::filesystem::path out, err;
};

// Starts `skydive args...` (with no configuration download unless `args` name a
// --config-url) with stdout and stderr in `name`.out and `name`.err under `folder`.
inline Process Spawn(const std::filesystem::path& folder, const std::string& name,
                     std::vector<std::string> args) {
  // A run downloads its configuration from loopback by default; a test names its own store or
  // none, so what happens to listen on the default port never changes a result.
  if (std::find(args.begin(), args.end(), "--config-url") == args.end()) {
    args.insert(args.begin(), {"--config-url", ""});
  }
  args.insert(args.begin(), SKYDIVE_BINARY);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Process p{0, folder / (name + ".out"), folder / (name + ".err")};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, p.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, p.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (posix_spawn(&p.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) p.pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return p;
}

// The exit code, 128 + the signal for a killed program, -1 for one that never started.
inline int Wait(const Process& p) {
  if (p.pid == 0) return -1;
  int status = 0;
  waitpid(p.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Finished {
  int code = -1;
  std::string out, err;
};

// Runs `skydive args...` to its end.
inline Finished Run(const std::filesystem::path& folder, const std::string& name,
                    std::vector<std::string> args) {
  const Process p = Spawn(folder, name, std::move(args));
  Finished f;
  f.code = Wait(p);
  f.out = testing_support::ReadFile(p.out);
  f.err = testing_support::ReadFile(p.err);
  return f;
}

}  // namespace flows_support
