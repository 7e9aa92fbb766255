// Opening an outside address from the prompts (the store page, the exit ad's link).
#pragma once

#include <string>
#include <string_view>

namespace engagement {

// Logs `url` and opens it when its scheme is http, https or market (letters in any case) and
// it holds no blanks or control characters; anything else is refused with a log line naming
// the address and `what` asked for it. True when the address was handed on.
bool OpenExternalAddress(std::string_view url, std::string_view what);

// The store's page of this application: "market://details?id=" + the package identifier.
std::string StorePageAddress();

}  // namespace engagement
