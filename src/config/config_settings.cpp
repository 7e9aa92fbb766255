/*
 * Keeps one process-wide settings object, built on the first call.
 */
#include "config/config_settings.h"

namespace config {

RemoteSettings& Settings() {
  static RemoteSettings settings;
  return settings;
}

}  // namespace config
