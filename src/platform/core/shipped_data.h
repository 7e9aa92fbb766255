// Tables built into the program (levels, guns, bots, ad settings) are parsed once, on first
// use, by the same parser that checks a designer's file.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/log.h"

namespace platform {

// Parses the built-in `text` with `parse` (text, source name, error out) -> std::optional<T>.
// The tests parse every built-in table, so one that fails here is a build fault: the error,
// which names the file, the entry and the field, is logged and the program stops.
template <typename T, typename Parse>
T ParseShippedOrStop(Parse parse, std::string_view text, std::string_view sourceName) {
  std::string error;
  std::optional<T> parsed = parse(text, sourceName, &error);
  if (!parsed) {
    log::Error("{}", error);
    std::abort();
  }
  return std::move(*parsed);
}

}  // namespace platform
