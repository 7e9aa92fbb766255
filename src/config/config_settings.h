// Where the remote configuration comes from. Set once from the command line before the
// start-up scene is built; read by the reader when it is created.
#pragma once

#include <string>

namespace config {

// The location lookup's default address: loopback over HTTPS, so a run with no lookup service
// of its own never leaves the machine and no one on the path can switch the country rule.
inline constexpr const char* kDefaultGeoUrl = "https://127.0.0.1:8443/json";

struct RemoteSettings {
  std::string configUrl;               // base address ending in "/"; empty: no download
  std::string geoUrl = kDefaultGeoUrl;  // empty: no lookup (the country rule cannot apply)
};

// The process's settings (main thread).
RemoteSettings& Settings();

}  // namespace config
