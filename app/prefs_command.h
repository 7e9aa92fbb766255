// `skydive prefs list|get KEY|set KEY VALUE|reset`: reads and edits the saved progress and
// settings in the real store, with values typed as the store holds them.
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace skydive {

class PrefsCommand {
 public:
  // Registers `prefs` and its actions on `app`; `app` must outlive this object.
  explicit PrefsCommand(CLI::App& app);
  bool Chosen() const;
  // Runs the chosen action on the store at `storeFile`. Results go to `out`, errors to `err`.
  // Returns the exit code: 0, or 1 when the key is unknown, the value does not parse or is
  // outside its type's range, the game would misread it (a key the game reads is always
  // written as the type the game reads, with a value it can use), or the store cannot be used
  // (nothing is written then). list and get on a store that does not exist create nothing.
  int Run(const std::filesystem::path& storeFile, std::ostream& out, std::ostream& err);

 private:
  CLI::App* prefs_;
  CLI::App* list_;
  CLI::App* get_;
  CLI::App* set_;
  CLI::App* reset_;
  std::string key_;
  std::string value_;
  std::string type_;
};

}  // namespace skydive
