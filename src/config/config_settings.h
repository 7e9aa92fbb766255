// Where the remote configuration comes from. Set once from the command line before the
// start-up scene is built; read by the reader when it is created.
#pragma once

#include <string>

namespace config {

// The location lookup's default address: loopback over HTTPS, so a run with no lookup service
// of its own never leaves the machine and no one on the path can switch the country rule.
inline constexpr const char* kDefaultGeoUrl = "https://127.0.0.1:8443/json";

// The configuration store's default: `skydive config serve`'s default port on loopback. A
// plain run asks it at every launch; with nothing listening the request is refused at once and
// the start-up fallback opens the menu.
inline constexpr int kDefaultServePort = 8080;
inline constexpr const char* kDefaultConfigUrl = "http://127.0.0.1:8080/";

struct RemoteSettings {
  // Base address ending in "/"; empty: no download. The program sets kDefaultConfigUrl unless
  // told otherwise; a process that sets nothing (a test) downloads nothing.
  std::string configUrl;
  std::string geoUrl = kDefaultGeoUrl;  // empty: no lookup (the country rule cannot apply)
};

// The process's settings (main thread).
RemoteSettings& Settings();

}  // namespace config
