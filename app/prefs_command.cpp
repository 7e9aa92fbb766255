#include "prefs_command.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <ostream>
#include <system_error>

#include "battle/saved_progress.h"
#include "engagement/date_controller.h"
#include "engagement/prompts.h"
#include "engagement/watch_to_unlock.h"
#include "platform/services/kv_store.h"
#include "platform/services/printable.h"

namespace skydive {
namespace {

using platform::PrefType;
using platform::PrefValue;

std::string_view TypeName(PrefType type) {
  switch (type) {
    case PrefType::kInt:
      return "int";
    case PrefType::kFloat:
      return "float";
    case PrefType::kString:
      return "string";
  }
  return "?";
}

std::string_view TypeNoun(PrefType type) {
  switch (type) {
    case PrefType::kInt:
      return "an integer";
    case PrefType::kFloat:
      return "a float";
    case PrefType::kString:
      return "a string";
  }
  return "?";
}

std::optional<PrefType> TypeFromName(std::string_view name) {
  for (PrefType t : {PrefType::kInt, PrefType::kFloat, PrefType::kString}) {
    if (TypeName(t) == name) {
      return t;
    }
  }
  return std::nullopt;
}

// The outcome of reading VALUE as one type: the value, or why it is not one.
struct Parsed {
  std::optional<PrefValue> value;
  std::string problem;
};

Parsed ParseAs(PrefType type, std::string_view text) {
  PrefValue v;
  v.type = type;
  // A leading '+' is accepted for numbers; from_chars takes only '-'.
  const std::string_view digits =
      text.size() > 1 && text.front() == '+' && text[1] != '-' ? text.substr(1) : text;
  const char* end = digits.data() + digits.size();
  switch (type) {
    case PrefType::kInt: {
      auto [p, ec] = std::from_chars(digits.data(), end, v.i);
      if (ec == std::errc::result_out_of_range && p == end) {
        return {std::nullopt, "is outside the integer range -2147483648..2147483647"};
      }
      if (ec != std::errc() || p != end || digits.empty()) {
        return {std::nullopt, "is not an integer"};
      }
      return {v, {}};
    }
    case PrefType::kFloat: {
      auto [p, ec] = std::from_chars(digits.data(), end, v.f);
      if (ec == std::errc::result_out_of_range && p == end) {
        // Too large, or so small it would be stored as 0: both change the value silently.
        return {std::nullopt,
                "is outside the float range (magnitudes from about 1.4e-45 to 3.4e38, or 0)"};
      }
      if (ec != std::errc() || p != end || digits.empty() || !std::isfinite(v.f)) {
        return {std::nullopt, "is not a float (a finite number such as 2.5 or 1e-3)"};
      }
      return {v, {}};
    }
    case PrefType::kString:
      v.s = std::string(text);
      return {v, {}};
  }
  return {std::nullopt, "has an unknown type"};
}

// A key the game reads: the type it reads it as, and what else it needs of the value (empty
// when any value of the type reads right). A key of another type reads as missing.
struct GameKey {
  PrefType type;
  std::string_view need;           // shown when `fits` refuses a value
  bool (*fits)(std::string_view);  // null: every value of the type
};

bool GunString(std::string_view text) {
  return !text.empty() && text.find_first_not_of("01") == std::string_view::npos;
}
bool TrueOrFalse(std::string_view text) { return text == "true" || text == "false"; }

std::optional<GameKey> KeyOfTheGame(std::string_view key) {
  using battle::Upgradepage;
  using engagement::WatchToUnlockPopUp;
  constexpr GameKey kInt{PrefType::kInt, {}, nullptr};
  constexpr GameKey kText{PrefType::kString, {}, nullptr};
  constexpr GameKey kFlag{PrefType::kString, "\"true\" or \"false\"", TrueOrFalse};
  const std::pair<std::string_view, GameKey> keys[] = {
      {Upgradepage::Gunsunlocked,
       {PrefType::kString, "one character 0 (locked) or 1 (unlocked) per gun", GunString}},
      {Upgradepage::Totalcash, kInt},
      {Upgradepage::Totalmissionsunlocked, kInt},
      {Upgradepage::Sensitivityvalue, kInt},
      {Upgradepage::Grenadesavailable, kInt},
      {Upgradepage::Launchersavailable, kInt},
      {"SessionCount", kInt},
      {"LastShownMGIndex", kInt},
      {"ScocialBtnType", kInt},
      {"EnableFullScreen", kInt},
      {WatchToUnlockPopUp::kOfferPositionKey, kInt},
      {WatchToUnlockPopUp::kUnlockedOnceKey, kInt},
      {engagement::MenuSample::kCoinsKey, kInt},
      {engagement::DateController::kDailyGiftKey, kText},
      {engagement::DateController::kOfflineEarningsKey, kText},
      {engagement::RatePage::kRatedKey, kFlag},
      {engagement::SharePage::kSharedKey, kFlag},
      {"FacebookUsed", kFlag},
      {"YoutubeUsed", kFlag},
      {"TwitterUsed", kFlag},
      {"InstagramUsed", kFlag},
  };
  for (const auto& [name, game] : keys) {
    if (name == key) return game;
  }
  // The watch-to-unlock offers: the prefix and the item number.
  const std::string_view prefix = WatchToUnlockPopUp::kItemKeyPrefix;
  if (key.starts_with(prefix) && key.size() > prefix.size() &&
      key.substr(prefix.size()).find_first_not_of("0123456789") == std::string_view::npos) {
    return kInt;
  }
  return std::nullopt;
}

// int, then float, then string. A number outside the int or float range is an error rather
// than a silent float or string, so a typo in a count does not change the key's type.
Parsed Infer(std::string_view text) {
  Parsed asInt = ParseAs(PrefType::kInt, text);
  if (asInt.value || asInt.problem.starts_with("is outside")) {
    return asInt;
  }
  if (Parsed asFloat = ParseAs(PrefType::kFloat, text);
      asFloat.value || asFloat.problem.starts_with("is outside")) {
    return asFloat;
  }
  return ParseAs(PrefType::kString, text);
}

std::string Format(const PrefValue& v) {
  switch (v.type) {
    case PrefType::kInt:
      return fmt::format("{}", v.i);
    case PrefType::kFloat:
      return fmt::format("{}", v.f);  // shortest text that reads back exactly
    case PrefType::kString:
      return v.s;
  }
  return {};
}

// One line per key even when keys or strings hold line breaks.
std::string ListLine(const std::string& key, const PrefValue& v) {
  return fmt::format("{} {} {}\n", platform::Printable(key), TypeName(v.type),
                     platform::Printable(Format(v)));
}

}  // namespace

PrefsCommand::PrefsCommand(CLI::App& app) {
  prefs_ = app.add_subcommand("prefs", "Show or change the saved progress and settings");
  prefs_->require_subcommand(1);
  list_ = prefs_->add_subcommand("list", "Print every key as KEY TYPE VALUE, sorted by key");
  get_ = prefs_->add_subcommand("get", "Print the value of KEY");
  get_->add_option("KEY", key_, "The key")->required();
  set_ = prefs_->add_subcommand(
      "set",
      "Store VALUE under KEY. A key the game reads gets the type the game reads it as; any "
      "other existing key keeps its type; a new key is an int, else a float, else a string, "
      "unless --type says otherwise");
  set_->add_option("KEY", key_, "The key")->required();
  set_->add_option("VALUE", value_, "The value (use -- before a value that starts with '-')")
      ->required();
  set_->add_option("--type", type_, "Store VALUE as this type")
      ->check(CLI::IsMember({"int", "float", "string"}));
  reset_ = prefs_->add_subcommand("reset", "Delete every key");
}

bool PrefsCommand::Chosen() const { return prefs_->parsed(); }

int PrefsCommand::Run(const std::filesystem::path& storeFile, std::ostream& out,
                      std::ostream& err) {
  // Reading a store that does not exist yet shows it empty and creates neither it nor its
  // folder.
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(storeFile, ec);
  // Only a missing file (or folder) is an empty store; a data folder that is a file cannot
  // hold one.
  if (ec && ec != std::errc::no_such_file_or_directory) {
    err << "prefs: cannot use the store " << storeFile.string() << ": " << ec.message()
        << "; nothing was read or changed\n";
    return 1;
  }
  if ((list_->parsed() || get_->parsed()) && !std::filesystem::exists(status)) {
    if (get_->parsed()) {
      err << "prefs: no key '" << platform::Printable(key_) << "' in " << storeFile.string()
          << " (the store does not exist yet)\n";
      return 1;
    }
    return 0;
  }
  std::unique_ptr<platform::KeyValueStore> store = platform::OpenSqliteStore(storeFile);
  // The store falls back to memory when the file cannot be used; a tool must not pretend.
  if (dynamic_cast<platform::MemoryStore*>(store.get()) != nullptr) {
    err << "prefs: cannot use the store " << storeFile.string()
        << " (the log says why); nothing was read or changed\n";
    return 1;
  }
  const std::string key = platform::Printable(key_);

  if (list_->parsed()) {
    for (const auto& [k, v] : store->List()) {
      out << ListLine(k, v);
    }
    return 0;
  }
  if (get_->parsed()) {
    const auto v = store->Get(key_);
    if (!v) {
      err << "prefs: no key '" << key << "' in " << storeFile.string() << "\n";
      return 1;
    }
    out << Format(*v) << "\n";
    return 0;
  }
  if (set_->parsed()) {
    const auto existing = store->Get(key_);
    const std::optional<GameKey> game = KeyOfTheGame(key_);
    Parsed parsed;
    if (game) {
      // The game reads the key as one type only; any other would read as missing.
      if (!type_.empty() && *TypeFromName(type_) != game->type) {
        err << "prefs: the game reads " << key << " as " << TypeNoun(game->type)
            << "; --type " << type_ << " would hide it from the game\n";
        return 1;
      }
      parsed = ParseAs(game->type, value_);
      if (!parsed.value) {
        err << "prefs: the game reads " << key << " as " << TypeNoun(game->type) << "; '"
            << platform::Printable(value_) << "' " << parsed.problem << "\n";
        return 1;
      }
      if (game->fits && !game->fits(value_)) {
        err << "prefs: the game would misread '" << platform::Printable(value_) << "' in " << key
            << ": it needs " << game->need << "\n";
        return 1;
      }
    } else if (!type_.empty()) {
      parsed = ParseAs(*TypeFromName(type_), value_);
    } else if (existing) {
      parsed = ParseAs(existing->type, value_);
      if (!parsed.value) {
        err << "prefs: " << key << " holds " << TypeNoun(existing->type) << "; '"
            << platform::Printable(value_) << "' " << parsed.problem
            << " (use --type to change its type)\n";
        return 1;
      }
    } else {
      parsed = Infer(value_);
    }
    if (!parsed.value) {
      err << "prefs: '" << platform::Printable(value_) << "' " << parsed.problem << "\n";
      return 1;
    }
    const PrefValue& v = *parsed.value;
    switch (v.type) {
      case PrefType::kInt:
        store->SetInt(key_, v.i);
        break;
      case PrefType::kFloat:
        store->SetFloat(key_, v.f);
        break;
      case PrefType::kString:
        store->SetString(key_, v.s);
        break;
    }
    // Sets report failures only in the log; read back so the exit code tells the truth.
    if (store->Get(key_) != v) {
      err << "prefs: could not save '" << key << "' in " << storeFile.string()
          << " (the log says why)\n";
      return 1;
    }
    out << ListLine(key_, v);
    return 0;
  }
  if (reset_->parsed()) {
    const size_t count = store->List().size();
    store->DeleteAll();
    if (!store->List().empty()) {
      err << "prefs: could not delete the keys in " << storeFile.string()
          << " (the log says why)\n";
      return 1;
    }
    out << "deleted " << count << (count == 1 ? " key\n" : " keys\n");
    return 0;
  }
  return 1;  // unreachable: CLI11 requires one action
}

}  // namespace skydive
