/*
 * Turns JSON text into checked settings for ad networks and plays one network's loads and shows
 * against a clock the caller moves. LoadAdProfiles reads the file and passes its text to
 * ParseAdProfiles; a LocalAdNetwork keeps its own copy of one profile, so changing the active
 * profiles later does not reach it. Load, Show, Close and Advance change plain state on the
 * calling thread, and Raise gives the resulting events to a worker that posts them to the queue.
 * The listener therefore runs when the queue drains, after the state has already moved on.
 */
#include "platform/services/local_ad_network.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace platform {
namespace {

// Returns false so that a caller can store the message and leave in one statement; a null `error`
// drops the message.
bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Overwrites just the fields present in `node`, so an absent key keeps the value `*out` came with.
// A failure can leave earlier fields already written, which is why ParseAdProfiles discards the
// whole result then.
bool ParseNetwork(const nlohmann::json& node, const std::string& where, AdNetworkProfile* out,
                  std::string* error) {
  if (!node.is_object()) return Fail(error, where + ": must be an object");
  for (const auto& [key, value] : node.items()) {
    const std::string field = where + "." + key;
    if (key == "fill_rate") {
      if (!value.is_number()) return Fail(error, field + ": must be a number");
      const double rate = value.get<double>();
      // Written as a negated range test so that a NaN, for which both comparisons are false, is
      // refused too.
      if (!(rate >= 0.0 && rate <= 1.0)) return Fail(error, field + ": must be from 0 to 1");
      out->fill_rate = rate;
    } else if (key == "load_seconds") {
      if (!value.is_number()) return Fail(error, field + ": must be a number");
      const double seconds = value.get<double>();
      if (!(seconds >= 0.0 && seconds <= 3600.0))
        return Fail(error, field + ": must be from 0 to 3600");
      out->load_seconds = seconds;
    } else if (key == "outcome") {
      // A value that is not a string becomes an empty name, matches none of the three words and
      // gets the same message as a misspelt one.
      const std::string name = value.is_string() ? value.get<std::string>() : "";
      if (name == "completed")
        out->outcome = AdShowOutcome::kCompleted;
      else if (name == "closed")
        out->outcome = AdShowOutcome::kClosed;
      else if (name == "failed")
        out->outcome = AdShowOutcome::kFailed;
      else
        return Fail(error, field + ": must be \"completed\", \"closed\" or \"failed\"");
    } else if (key == "reward_first") {
      if (!value.is_boolean()) return Fail(error, field + ": must be true or false");
      out->reward_before_close = value.get<bool>();
    } else if (key == "repeat_seconds") {
      if (!value.is_number()) return Fail(error, field + ": must be a number");
      const double seconds = value.get<double>();
      // Zero is accepted and means a repeat at the next Advance; the negative "never" cannot be
      // written in a file and comes from leaving the key out.
      if (!(seconds >= 0.0 && seconds <= 3600.0))
        return Fail(error, field + ": must be from 0 to 3600");
      out->repeat_seconds = seconds;
    } else {
      return Fail(error, field + ": unknown key");
    }
  }
  return true;
}

// "line L, column C" of byte `offset` (from 0) of `text`; columns count bytes from 1.
std::string Place(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  size_t line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

// The first key that appears twice in one object, with the keys of the objects around it
// ("admob.fill_rate"); empty when every key is unique. The parser itself keeps the last of
// two, which would hide a bad first value.
class DuplicateFinder {
 public:
  // Called by the parser for each event while it reads. objects_ is a stack with one entry for
  // each object still open, so equal keys in different objects do not clash.
  bool operator()(int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    switch (event) {
      case Event::object_start:
        objects_.emplace_back();
        break;
      case Event::object_end:
        if (!objects_.empty()) objects_.pop_back();
        break;
      case Event::key: {
        const std::string key = parsed.get<std::string>();
        if (objects_.empty()) break;
        Object& object = objects_.back();
        object.current = key;
        // Keeps the first duplicate found. In {"admob":{"fill_rate":2,"fill_rate":1}} the second
        // insert of "fill_rate" fails with two objects open; the outer one's current key gives
        // "admob." and the result is "admob.fill_rate".
        if (!object.seen.insert(key).second && duplicate_.empty()) {
          for (size_t i = 0; i + 1 < objects_.size(); ++i) duplicate_ += objects_[i].current + ".";
          duplicate_ += key;
        }
        break;
      }
      default:
        break;
    }
    // True tells the parser to keep the value; false would drop it from the parsed result.
    return true;
  }
  const std::string& duplicate() const { return duplicate_; }

 private:
  struct Object {
    std::set<std::string> seen;
    std::string current;
  };
  std::vector<Object> objects_;
  std::string duplicate_;
};

}  // namespace

std::optional<AdProfiles> ParseAdProfiles(std::string_view text, std::string_view source,
                                          std::string* error) {
  const std::string file(source);
  // The parser would stop at a NUL and ignore what follows.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    Fail(error, file + ": " + Place(text, nul) + ": a NUL byte; the file must be JSON text");
    return std::nullopt;
  }
  DuplicateFinder duplicates;
  nlohmann::json root;
  try {
    // The parser takes its callback by value, so std::ref is needed for the keys to be recorded in
    // `duplicates` itself and not in a copy.
    root = nlohmann::json::parse(text, std::ref(duplicates));
  } catch (const nlohmann::json::parse_error& e) {
    // e.byte counts from 1 and points at the byte where the reading failed.
    const size_t at = e.byte > 0 ? e.byte - 1 : 0;
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error ..."
    if (const size_t colon = what.find(": "); colon != std::string::npos) {
      // Drops the library's prefix with its own position, since Place supplies one; the example
      // above leaves "syntax error ...".
      what = what.substr(colon + 2);
    }
    Fail(error, file + ": " + Place(text, at) + ": not valid JSON (" + what + ")");
    return std::nullopt;
  }
  if (!duplicates.duplicate().empty()) {
    Fail(error, file + ": " + duplicates.duplicate() + ": the key appears twice");
    return std::nullopt;
  }
  if (!root.is_object()) {
    Fail(error, file + ": must be a JSON object");
    return std::nullopt;
  }
  AdProfiles profiles;
  for (const auto& [key, value] : root.items()) {
    AdNetworkProfile* target = key == "admob"        ? &profiles.admob
                               : key == "lumen"      ? &profiles.lumen
                               : key == "ironsource" ? &profiles.ironsource
                                                     : nullptr;
    if (!target) {
      Fail(error, file + ": " + key + ": unknown network");
      return std::nullopt;
    }
    if (!ParseNetwork(value, file + ": " + key, target, error)) return std::nullopt;
  }
  return profiles;
}

std::optional<AdProfiles> LoadAdProfiles(const std::filesystem::path& file, std::string* error) {
  const std::string name = file.string();
  // Non-blocking, so a FIFO without a writer cannot hold start-up; the file is then checked
  // through the descriptor, so it cannot be swapped between the check and the read.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    Fail(error, name + ": cannot be read (" + std::strerror(errno) + ")");
    return std::nullopt;
  }
  // Closes the descriptor on each return below, including the error paths.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    Fail(error, name + ": cannot be read (" + std::strerror(errno) + ")");
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    Fail(error, name + (S_ISDIR(info.st_mode) ? ": is a folder" : ": is not a regular file") +
                    "; name a JSON file");
    return std::nullopt;
  }
  if (info.st_size > static_cast<off_t>(kAdProfilesLimitBytes)) {
    Fail(error, name + ": is " + std::to_string(info.st_size) + " bytes, more than the " +
                    std::to_string(kAdProfilesLimitBytes) + " a profile file may have");
    return std::nullopt;
  }
  // One byte beyond the limit tells a file that grew since the check.
  std::string text(kAdProfilesLimitBytes + 1, '\0');
  size_t size = 0;
  // A read may return fewer bytes than asked for, so this goes on until end of file or a full
  // buffer. A file of exactly the limit leaves one byte of room, and the next read returns 0.
  while (size < text.size()) {
    const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      Fail(error, name + ": cannot be read (" + std::strerror(errno) + ")");
      return std::nullopt;
    }
    if (got == 0) break;
    size += static_cast<size_t>(got);
  }
  if (size > kAdProfilesLimitBytes) {
    Fail(error, name + ": grew beyond the " + std::to_string(kAdProfilesLimitBytes) +
                    " bytes a profile file may have");
    return std::nullopt;
  }
  // Cuts off the unused zero bytes of the buffer; ParseAdProfiles would otherwise refuse them as
  // NUL bytes.
  text.resize(size);
  return ParseAdProfiles(text, name, error);
}

namespace {
// The function-local static is built with the default profiles on first use, so it does not depend
// on the order in which other globals are initialised.
AdProfiles& ActiveProfilesSlot() {
  static AdProfiles profiles;
  return profiles;
}
}  // namespace

void SetActiveAdProfiles(const AdProfiles& profiles) { ActiveProfilesSlot() = profiles; }
const AdProfiles& ActiveAdProfiles() { return ActiveProfilesSlot(); }

const char* AdEventName(AdEvent event) {
  switch (event) {
    case AdEvent::kLoaded:
      return "Loaded";
    case AdEvent::kFailedToLoad:
      return "FailedToLoad";
    case AdEvent::kOpening:
      return "Opening";
    case AdEvent::kClosed:
      return "Closed";
    case AdEvent::kFailedToShow:
      return "FailedToShow";
    case AdEvent::kEarnedReward:
      return "EarnedReward";
  }
  // Reached just for a value outside the enumerators; having no default case lets compilers warn
  // when a new event is not named here.
  return "?";
}

LocalAdNetwork::LocalAdNetwork(AdNetworkProfile profile, std::shared_ptr<MainThreadQueue> queue,
                               std::uint64_t seed, Listener listener)
    : profile_(profile),
      queue_(std::move(queue)),
      random_(seed),
      listener_(std::make_shared<Listener>(std::move(listener))) {}

LocalAdNetwork::~LocalAdNetwork() {
  // Waits for the worker first, so no batch is still being posted when the listener goes away.
  Settle();
  listener_.reset();  // posted work holds only a weak handle, so it finds nothing to call
}

void LocalAdNetwork::Raise(std::vector<AdEvent> events, std::uint64_t show, bool ends) {
  std::weak_ptr<Listener> listener = listener_;
  std::shared_ptr<MainThreadQueue> queue = queue_;
  std::weak_ptr<int> inFlight;
  if (ends) {
    // Counted here, before the worker starts, so IsBusy() stays true without a gap after showing_
    // turns false. For other batches inFlight stays empty and its lock() below yields null.
    ++*endsInFlight_;
    inFlight = endsInFlight_;
  }
  // The worker stands in for the network's own thread: it raises, the queue delivers.
  std::shared_future<void> previous = lastRaise_;
  // Each std::async task has its own thread, so order comes from waiting for `previous`. The
  // task's copy of that future also keeps this assignment from blocking, as releasing the last
  // handle to an unfinished std::async result would.
  lastRaise_ = std::async(std::launch::async, [queue, listener, events, show, inFlight, previous] {
                 if (previous.valid()) previous.wait();
                 for (size_t i = 0; i < events.size(); ++i) {
                   const bool last = i + 1 == events.size();
                   queue->Post([listener, event = events[i], show, inFlight, last] {
                     // `live` keeps the listener alive for the whole call, even if the call
                     // destroys the network.
                     if (auto live = listener.lock()) (*live)(event, show);
                     // The count drops after the batch's last listener call, so IsBusy() still
                     // holds inside it. If the network is gone, lock() yields null and nothing is
                     // counted.
                     if (auto count = inFlight.lock(); count && last) --*count;
                   });
                 }
               }).share();
}

void LocalAdNetwork::Settle() {
  if (lastRaise_.valid()) lastRaise_.wait();
  // Posting is finished but delivery is not: the events still wait in the queue until it is
  // drained.
  lastRaise_ = {};
}

void LocalAdNetwork::Load() {
  // A refused call returns before the draw, so it does not shift the random sequence of later
  // loads.
  if (loading_ || loaded_ || showing_) return;
  loading_ = true;
  loadLeft_ = profile_.load_seconds;
  // Drawn now so the answer depends only on the seed and the number of loads.
  fillPending_ = std::uniform_real_distribution<double>(0.0, 1.0)(random_) < profile_.fill_rate;
  // With a load time of zero the answer is raised within this call, without waiting for the next
  // Advance.
  if (loadLeft_ <= 0) Advance(0);
}

void LocalAdNetwork::Show() {
  // Failed shows take a serial as well, so the listener can tell which call was refused.
  ++shows_;
  if (!loaded_ || showing_ || profile_.outcome == AdShowOutcome::kFailed) {
    // A profile that fails shows uses up the loaded ad, so a new Load is needed. During a running
    // show this is already false, and that show goes on undisturbed.
    loaded_ = false;
    Raise({AdEvent::kFailedToShow}, shows_);
    return;
  }
  loaded_ = false;
  showing_ = true;
  showLeft_ = kAdLengthSeconds;
  // Kept apart from shows_ because a refused Show() may raise that meanwhile: with show 1 on
  // screen, a second call fails as 2, yet the ending must still be reported as 1.
  onScreen_ = shows_;
  Raise({AdEvent::kOpening}, shows_);
}

void LocalAdNetwork::FinishShow() {
  showing_ = false;
  std::vector<AdEvent> ends;
  if (profile_.outcome == AdShowOutcome::kCompleted) {
    if (profile_.reward_before_close)
      ends = {AdEvent::kEarnedReward, AdEvent::kClosed};
    else
      ends = {AdEvent::kClosed, AdEvent::kEarnedReward};
  } else {
    // Only the closed outcome gets here, as Show() refuses to start an ad whose outcome is failed.
    ends = {AdEvent::kClosed};
  }
  Raise(ends, onScreen_, /*ends=*/true);
  // The repeat carries the same events and serial as the first ending, so the listener has to cope
  // with getting them twice.
  if (profile_.repeat_seconds >= 0) repeats_.push_back({profile_.repeat_seconds, ends, onScreen_});
}

void LocalAdNetwork::Close() {
  if (showing_) FinishShow();
}

void LocalAdNetwork::Advance(double unscaled_seconds) {
  if (unscaled_seconds < 0) unscaled_seconds = 0;
  if (loading_) {
    loadLeft_ -= unscaled_seconds;
    // Time beyond the end of the load is not carried over: the whole step counts as used, however
    // long it was.
    if (loadLeft_ <= 0) {
      loading_ = false;
      loaded_ = fillPending_;
      Raise({fillPending_ ? AdEvent::kLoaded : AdEvent::kFailedToLoad}, 0);
    }
  }
  // Repeats already due count down first: one made by a show ending now waits its time.
  for (auto it = repeats_.begin(); it != repeats_.end();) {
    it->left -= unscaled_seconds;
    // With 2 seconds left, two steps of 1 bring it to 0, and the second raises the events. Raise
    // leaves repeats_ alone, so the iterator stays valid until erase.
    if (it->left > 0) {
      ++it;
      continue;
    }
    // Raised without the `ends` mark, so a late repeat does not make the network busy again.
    Raise(it->events, it->show);
    it = repeats_.erase(it);
  }
  if (showing_) {
    showLeft_ -= unscaled_seconds;
    if (showLeft_ <= 0) FinishShow();
  }
}

}  // namespace platform
