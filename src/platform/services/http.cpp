#include "platform/services/http.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/engine.h"

namespace platform {
namespace {

struct Worker {
  std::thread thread;
  // Shared with the thread itself, so the flag stays put while the Worker moves between vectors.
  std::shared_ptr<std::atomic<bool>> finished;
};

// Workers are joined, never detached, so none outlives the program's statics.
struct Registry {
  std::mutex mutex;
  std::vector<Worker> workers;
  std::atomic<bool> cancel{false};
  std::atomic<int> inFlight{0};

  ~Registry() { JoinAll(true); }

  // With cut, running transfers see cancel and abort; without it they run to their end. The flag
  // is lowered only after the last join, since a worker still running would otherwise miss it, and
  // left raised it would abort later requests.
  void JoinAll(bool cut) {
    std::vector<Worker> all;
    if (cut) cancel = true;
    {
      // The list is swapped out so that the mutex is not held during joins that may take long.
      std::lock_guard lock(mutex);
      all.swap(workers);
    }
    for (Worker& w : all) {
      if (w.thread.joinable()) w.thread.join();
    }
    if (cut) cancel = false;
  }

  // Takes only workers whose flag is set, so each join waits for little more than the thread's
  // return.
  void ReapFinished() {
    std::vector<Worker> done;
    {
      std::lock_guard lock(mutex);
      for (auto it = workers.begin(); it != workers.end();) {
        if (it->finished->load()) {
          done.push_back(std::move(*it));
          it = workers.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (Worker& w : done) w.thread.join();
  }
};

Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

// The HTTP library's calls, looked up when the first request is made: linked, it and the
// libraries it needs (TLS, Kerberos, LDAP, SSH) would be loaded and set up by every start of
// the program, most of which fetch nothing.
struct CurlCalls {
  CURL* (*easyInit)() = nullptr;
  CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easyPerform)(CURL*) = nullptr;
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easyCleanup)(CURL*) = nullptr;
  const char* (*easyStrerror)(CURLcode) = nullptr;
  std::string error;  // why the library cannot be used; empty when it can
};

template <typename F>
bool Find(void* library, const char* name, F& call, std::string& error) {
  call = reinterpret_cast<F>(dlsym(library, name));
  if (call == nullptr && error.empty()) error = std::string("it has no ") + name;
  return call != nullptr;
}

// Loaded and started once, by the thread making the first request; never unloaded.
const CurlCalls& Curl() {
  static const CurlCalls calls = [] {
    CurlCalls c;
    constexpr const char* kLibrary = "libcurl.so.4";
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      c.error = fmt::format("the HTTP library {} cannot be loaded ({}; install libcurl4)",
                            kLibrary, why ? why : "no reason given");
      return c;
    }
    CURLcode (*globalInit)(long) = nullptr;
    std::string missing;
    Find(library, "curl_global_init", globalInit, missing);
    Find(library, "curl_easy_init", c.easyInit, missing);
    Find(library, "curl_easy_setopt", c.easySetopt, missing);
    Find(library, "curl_easy_perform", c.easyPerform, missing);
    Find(library, "curl_easy_getinfo", c.easyGetinfo, missing);
    Find(library, "curl_easy_cleanup", c.easyCleanup, missing);
    Find(library, "curl_easy_strerror", c.easyStrerror, missing);
    if (!missing.empty()) {
      c.error = fmt::format("the HTTP library {} cannot be used: {}", kLibrary, missing);
    } else if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      c.error = fmt::format("the HTTP library {} did not start", kLibrary);
    }
    // The TLS library it started registered its own clean-up at exit; handlers run in reverse
    // order, so this one joins the workers before that clean-up pulls the TLS state from under
    // a request still running.
    std::atexit([] { GetRegistry().JoinAll(true); });
    return c;
  }();
  return calls;
}

struct Transfer {
  std::string body;
  size_t maxBytes = 0;
  bool tooBig = false;
};

// With maxBytes 1000 and 900 bytes held, a chunk of 100 still fits but one of 101 ends the
// transfer. This counts bytes received, so it also holds when the server announces no length.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (transfer->body.size() + bytes > transfer->maxBytes) {
    transfer->tooBig = true;
    return 0;  // ends the transfer with a write error
  }
  transfer->body.append(data, bytes);
  return bytes;
}

// A nonzero return makes libcurl abort the transfer.
int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return GetRegistry().cancel.load() ? 1 : 0;
}

HttpResult Fetch(const std::string& url, const HttpLimits& limits) {
  HttpResult result;
  const CurlCalls& calls = Curl();
  if (!calls.error.empty()) {
    result.error = calls.error;
    return result;
  }
  CURL* curl = calls.easyInit();
  if (curl == nullptr) {
    result.error = "the HTTP library could not start a request";
    return result;
  }
  Transfer transfer;
  transfer.maxBytes = limits.maxBytes;
  char errorText[CURL_ERROR_SIZE] = {};
  calls.easySetopt(curl, CURLOPT_URL, url.c_str());
  calls.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
  calls.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
  // Addresses come from downloaded documents: nothing but the web protocols, ever.
  calls.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  calls.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  calls.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  calls.easySetopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
  calls.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectMs);
  calls.easySetopt(curl, CURLOPT_TIMEOUT_MS, limits.totalMs);
  calls.easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  calls.easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  calls.easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  calls.easySetopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  calls.easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
  calls.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
  calls.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  const CURLcode code = calls.easyPerform(curl);
  calls.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  calls.easyCleanup(curl);

  if (transfer.tooBig || code == CURLE_FILESIZE_EXCEEDED) {
    result.error = fmt::format("the answer is longer than the limit of {} bytes", limits.maxBytes);
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    result.error = fmt::format("no complete answer within {} ms (connect limit {} ms)",
                               limits.totalMs, limits.connectMs);
  } else if (code == CURLE_TOO_MANY_REDIRECTS) {
    result.error = fmt::format("more than {} redirects", limits.maxRedirects);
  } else if (code != CURLE_OK) {
    result.error = errorText[0] != '\0' ? std::string(errorText) : calls.easyStrerror(code);
  } else if (result.status < 200 || result.status > 299) {
    result.error = fmt::format("the server answered with status {}", result.status);
  } else {
    result.ok = true;
    result.body = std::move(transfer.body);
  }
  return result;
}

}  // namespace

void Http::Get(std::string url, const HttpLimits& limits, Callback done) {
  // The library is loaded and started here, on the caller's thread, never on a worker: a
  // worker starting it while the program exits crashed inside the TLS library's start-up.
  Curl();
  Registry& registry = GetRegistry();
  registry.ReapFinished();
  std::weak_ptr<MainThreadQueue> queue = Engine::Current().mainThread();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  ++registry.inFlight;
  std::thread thread([url = std::move(url), limits, done = std::move(done), queue,
                       finished]() mutable {
    HttpResult result = Fetch(url, limits);
    if (!GetRegistry().cancel.load()) {
      if (auto target = queue.lock()) {
        target->Post([done = std::move(done), result = std::move(result)]() mutable {
          done(std::move(result));
        });
      }
    }
    --GetRegistry().inFlight;
    *finished = true;
  });
  std::lock_guard lock(registry.mutex);
  registry.workers.push_back(Worker{std::move(thread), std::move(finished)});
}

int Http::InFlight() { return GetRegistry().inFlight.load(); }

// Sleeps for the full claimed time, e.g. 20 ms for a delta of 0.02; a paused frame with delta 0 is
// not delayed.
void HttpPacer::FrameStart(float unscaledDelta) {
  if (Http::InFlight() > 0 && unscaledDelta > 0) {
    std::this_thread::sleep_for(std::chrono::duration<float>(unscaledDelta));
  }
}

void Http::CancelAll() { GetRegistry().JoinAll(true); }

}  // namespace platform
