// A small HTTP server on 127.0.0.1 with an ephemeral port for the configuration tests: fixed
// answers per path, a count of requests per path, and a gate that holds "hang" answers until
// the server stops.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/engine.h"
#include "platform/services/http.h"

namespace testing_support {

class LoopbackServer {
 public:
  LoopbackServer() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The socket is bound and listening already; connections wait until the loop accepts them.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the loop runs would be missed and leave the loop running for ever.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    gate_.notify_all();
    server_.stop();
    thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string Url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Answers GET `path` with `body` and `status`.
  void Serve(const std::string& path, std::string body, int status = 200,
             const std::string& type = "text/xml") {
    server_.Get(path, [this, path, body, status, type](const httplib::Request&,
                                                        httplib::Response& res) {
      Count(path);
      res.status = status;
      res.set_content(body, type);
    });
  }
  // Answers GET `path` only when the server stops.
  void Hang(const std::string& path) {
    server_.Get(path, [this, path](const httplib::Request&, httplib::Response& res) {
      Count(path);
      std::unique_lock lock(mutex_);
      gate_.wait(lock, [this] { return released_; });
      res.status = 503;
    });
  }
  // Redirects GET `path` to itself for ever.
  void RedirectLoop(const std::string& path) {
    server_.Get(path, [this, path](const httplib::Request&, httplib::Response& res) {
      Count(path);
      res.set_redirect(path);
    });
  }
  // Promises `promised` bytes and sends only `body`, then closes the connection.
  void Truncate(const std::string& path, std::string body, size_t promised) {
    server_.Get(path, [this, path, body, promised](const httplib::Request&,
                                                    httplib::Response& res) {
      Count(path);
      res.set_content_provider(promised, "text/xml",
                               [body](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset == 0) sink.write(body.data(), body.size());
                                 return false;  // cut the connection short
                               });
    });
  }
  int Hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    return hits_[path];
  }

 private:
  void Count(const std::string& path) {
    std::lock_guard lock(mutex_);
    ++hits_[path];
  }
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable gate_;
  bool released_ = false;
  std::map<std::string, int> hits_;
};

// Runs `frames` frames, each one only once no request is in flight: the game clock stands
// still while the loopback server answers, so results arrive at a known frame without any
// timed wait.
inline void SettledFrames(platform::Engine& engine, int frames) {
  for (int i = 0; i < frames; ++i) {
    while (platform::Http::InFlight() > 0) std::this_thread::yield();
    engine.Frame(0.02f);
  }
}

}  // namespace testing_support
