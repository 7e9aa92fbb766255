/*
 * Runs each GET on its own thread and hands the result back through the main-thread queue.
 * Http::Get registers a Worker, whose thread calls Fetch, posts the callback and then marks itself
 * finished; later Get calls join finished workers. The shared Registry also carries the cancel
 * flag, which libcurl's progress callback polls, and the in-flight count that HttpPacer uses to
 * slow frames down.
 */
#include "platform/services/http.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <memory>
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
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    result.error = "the HTTP library could not start a request";
    return result;
  }
  Transfer transfer;
  transfer.maxBytes = limits.maxBytes;
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for timeouts, which does not suit a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  // Addresses come from downloaded documents: nothing but the web protocols, ever.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.totalMs);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // Progress callbacks are off by default; without this, OnProgress would not run and cancelling
  // would have to wait for the time limit.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  curl_easy_cleanup(curl);

  // Tested first because a body cut off by OnBody otherwise surfaces as a plain write error.
  if (transfer.tooBig || code == CURLE_FILESIZE_EXCEEDED) {
    result.error = fmt::format("the answer is longer than the limit of {} bytes", limits.maxBytes);
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    result.error = fmt::format("no complete answer within {} ms (connect limit {} ms)",
                               limits.totalMs, limits.connectMs);
  } else if (code == CURLE_TOO_MANY_REDIRECTS) {
    result.error = fmt::format("more than {} redirects", limits.maxRedirects);
  } else if (code != CURLE_OK) {
    result.error = errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(code);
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
  static std::once_flag initOnce;
  std::call_once(initOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  Registry& registry = GetRegistry();
  registry.ReapFinished();
  // A weak reference, so a slow request does not keep the queue of a finished engine alive.
  std::weak_ptr<MainThreadQueue> queue = Engine::Current().mainThread();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  // Counted before the thread starts, so the worker's decrement cannot come first.
  ++registry.inFlight;
  std::thread thread([url = std::move(url), limits, done = std::move(done), queue,
                       finished]() mutable {
    HttpResult result = Fetch(url, limits);
    // A cancelled request drops its callback even if the transfer had already completed.
    if (!GetRegistry().cancel.load()) {
      if (auto target = queue.lock()) {
        target->Post([done = std::move(done), result = std::move(result)]() mutable {
          done(std::move(result));
        });
      }
    }
    // Lowered after Post, so once the count falls the result is already queued or dropped.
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
