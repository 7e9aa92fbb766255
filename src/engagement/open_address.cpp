/*
 * Checks an outside address before passing it to the platform, and builds the store page address
 * in a form whose scheme that check accepts. The address is logged before the check, so refused
 * ones show up too.
 */
#include "engagement/open_address.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/core/log.h"
#include "platform/services/application.h"

namespace engagement {

namespace log = platform::log;

namespace {

std::string LowerScheme(std::string_view url) {
  const size_t colon = url.find(':');
  // Without a colon the scheme is empty and matches none of the accepted ones, so an empty address
  // is refused as well.
  if (colon == std::string_view::npos) return {};
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

}  // namespace

bool OpenExternalAddress(std::string_view url, std::string_view what) {
  log::Info("{}: opening '{}'", what, url);
  const std::string scheme = LowerScheme(url);
  // Taking bytes as unsigned keeps those from 0x80 up out of the control range, so non-ASCII
  // letters pass.
  const bool plain = std::none_of(url.begin(), url.end(), [](unsigned char c) {
    return c <= ' ' || c == 0x7f;
  });
  if ((scheme != "http" && scheme != "https" && scheme != "market") || !plain) {
    log::Error("{}: the address '{}' is not an http, https or market address without blanks; "
               "not opened",
               what, url);
    return false;
  }
  return platform::Application::OpenURL(url);
}

std::string StorePageAddress() {
  return "market://details?id=" + platform::Application::Identifier();
}

}  // namespace engagement
