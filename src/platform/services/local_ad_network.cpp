#include "platform/services/local_ad_network.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace platform {
namespace {

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

bool ParseNetwork(const nlohmann::json& node, const std::string& where, AdNetworkProfile* out,
                  std::string* error) {
  if (!node.is_object()) return Fail(error, where + ": must be an object");
  for (const auto& [key, value] : node.items()) {
    const std::string field = where + "." + key;
    if (key == "fill_rate") {
      if (!value.is_number()) return Fail(error, field + ": must be a number");
      const double rate = value.get<double>();
      if (!(rate >= 0.0 && rate <= 1.0)) return Fail(error, field + ": must be from 0 to 1");
      out->fill_rate = rate;
    } else if (key == "load_seconds") {
      if (!value.is_number()) return Fail(error, field + ": must be a number");
      const double seconds = value.get<double>();
      if (!(seconds >= 0.0 && seconds <= 3600.0))
        return Fail(error, field + ": must be from 0 to 3600");
      out->load_seconds = seconds;
    } else if (key == "outcome") {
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
      if (!(seconds >= 0.0 && seconds <= 3600.0))
        return Fail(error, field + ": must be from 0 to 3600");
      out->repeat_seconds = seconds;
    } else {
      return Fail(error, field + ": unknown key");
    }
  }
  return true;
}

}  // namespace

std::optional<AdProfiles> ParseAdProfiles(std::string_view text, std::string_view source,
                                          std::string* error) {
  const std::string file(source);
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) {
    Fail(error, file + ": not valid JSON");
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
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Fail(error, file.string() + ": cannot be read");
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseAdProfiles(text.str(), file.string(), error);
}

namespace {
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
  return "?";
}

LocalAdNetwork::LocalAdNetwork(AdNetworkProfile profile, std::shared_ptr<MainThreadQueue> queue,
                               std::uint64_t seed, Listener listener)
    : profile_(profile),
      queue_(std::move(queue)),
      random_(seed),
      listener_(std::make_shared<Listener>(std::move(listener))) {}

LocalAdNetwork::~LocalAdNetwork() {
  Settle();
  listener_.reset();  // posted work holds only a weak handle, so it finds nothing to call
}

void LocalAdNetwork::Raise(std::vector<AdEvent> events, std::uint64_t show, bool ends) {
  std::weak_ptr<Listener> listener = listener_;
  std::shared_ptr<MainThreadQueue> queue = queue_;
  std::weak_ptr<int> inFlight;
  if (ends) {
    ++*endsInFlight_;
    inFlight = endsInFlight_;
  }
  // The worker stands in for the network's own thread: it raises, the queue delivers.
  std::shared_future<void> previous = lastRaise_;
  lastRaise_ = std::async(std::launch::async, [queue, listener, events, show, inFlight, previous] {
                 if (previous.valid()) previous.wait();
                 for (size_t i = 0; i < events.size(); ++i) {
                   const bool last = i + 1 == events.size();
                   queue->Post([listener, event = events[i], show, inFlight, last] {
                     if (auto live = listener.lock()) (*live)(event, show);
                     if (auto count = inFlight.lock(); count && last) --*count;
                   });
                 }
               }).share();
}

void LocalAdNetwork::Settle() {
  if (lastRaise_.valid()) lastRaise_.wait();
  lastRaise_ = {};
}

void LocalAdNetwork::Load() {
  if (loading_ || loaded_ || showing_) return;
  loading_ = true;
  loadLeft_ = profile_.load_seconds;
  // Drawn now so the answer depends only on the seed and the number of loads.
  fillPending_ = std::uniform_real_distribution<double>(0.0, 1.0)(random_) < profile_.fill_rate;
  if (loadLeft_ <= 0) Advance(0);
}

void LocalAdNetwork::Show() {
  ++shows_;
  if (!loaded_ || showing_ || profile_.outcome == AdShowOutcome::kFailed) {
    loaded_ = false;
    Raise({AdEvent::kFailedToShow}, shows_);
    return;
  }
  loaded_ = false;
  showing_ = true;
  showLeft_ = kAdLengthSeconds;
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
    ends = {AdEvent::kClosed};
  }
  Raise(ends, onScreen_, /*ends=*/true);
  if (profile_.repeat_seconds >= 0) repeats_.push_back({profile_.repeat_seconds, ends, onScreen_});
}

void LocalAdNetwork::Close() {
  if (showing_) FinishShow();
}

void LocalAdNetwork::Advance(double unscaled_seconds) {
  if (unscaled_seconds < 0) unscaled_seconds = 0;
  if (loading_) {
    loadLeft_ -= unscaled_seconds;
    if (loadLeft_ <= 0) {
      loading_ = false;
      loaded_ = fillPending_;
      Raise({fillPending_ ? AdEvent::kLoaded : AdEvent::kFailedToLoad}, 0);
    }
  }
  // Repeats already due count down first: one made by a show ending now waits its time.
  for (auto it = repeats_.begin(); it != repeats_.end();) {
    it->left -= unscaled_seconds;
    if (it->left > 0) {
      ++it;
      continue;
    }
    Raise(it->events, it->show);
    it = repeats_.erase(it);
  }
  if (showing_) {
    showLeft_ -= unscaled_seconds;
    if (showLeft_ <= 0) FinishShow();
  }
}

}  // namespace platform
