// Asynchronous HTTP GET over libcurl. Each request runs on a worker thread with a connect time
// limit, a whole-request time limit and a size limit; its result is posted to the engine's
// main-thread queue, so frames keep running while a server is slow and the callback always runs
// on the main thread, at the start of a later frame. Only http and https are spoken (also after
// a redirect), and https peers are verified.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/core/engine.h"

namespace platform {

struct HttpLimits {
  long connectMs = 5000;               // time to open the connection, milliseconds
  long totalMs = 10000;                // the whole request, connection included, milliseconds
  size_t maxBytes = 1024 * 1024;       // a longer body fails the request
  long maxRedirects = 3;               // more redirects fail the request
};

struct HttpResult {
  bool ok = false;      // a complete body with a 2xx status arrived within the limits
  long status = 0;      // the HTTP status, 0 when none arrived
  std::string body;     // the body when ok, else empty
  std::string error;    // why it failed (names the limit or the transport error), else empty
};

class Http {
 public:
  using Callback = std::function<void(HttpResult)>;
  // Starts a GET of `url`. `done` runs once, on the main thread of the engine that is current
  // now; if that engine is gone before the answer, `done` is dropped. Main thread only.
  static void Get(std::string url, const HttpLimits& limits, Callback done);
  // Requests started and not yet answered on the main thread.
  static int InFlight();
  // Cuts every running transfer short and waits for the workers (their callbacks are dropped).
  // Called at exit; tests call it to end with no worker left.
  static void CancelAll();
};

// For headless runs that drive frames faster than the wall clock (autoplay): while a request
// is in flight each frame lasts at least as long as it claims, so game-time waits such as
// start-up's 3 s fallback see the network at the pace a device would.
class HttpPacer : public EngineSystem {
 public:
  void FrameStart(float unscaledDelta) override;
};

}  // namespace platform
