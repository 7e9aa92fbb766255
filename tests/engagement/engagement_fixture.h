// A fresh store in memory, a device clock that moves only when the test moves it, a live
// page-action manager for the settings and toasts, and a rewarded-video network the test
// answers by hand.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "ads/ad_manager.h"
#include "battle/links.h"
#include "platform/core/core.h"
#include "platform/core/log.h"
#include "platform/services/application.h"
#include "platform/services/device_clock.h"
#include "platform/ui/ui.h"
#include "support/stored_world.h"

namespace testing_support {

// Keeps every rewarded-video request until the test answers it.
class FakeVideos : public platform::Component, public battle::AdManagerLink {
 public:
  std::deque<battle::RewardVideoCallback> pending;
  void RunActions(battle::PageType, int, int) override {}
  void RunActions(battle::Actiontype, int, int) override {}
  void ShowMoreGames() override {}
  void ShowRewardVideoWithCallback(battle::RewardVideoCallback callback) override {
    pending.push_back(std::move(callback));
  }
  // Answers the oldest request.
  void Answer(bool isRewarded) {
    ASSERT_FALSE(pending.empty()) << "no rewarded video was asked for";
    auto callback = std::move(pending.front());
    pending.pop_front();
    callback(isRewarded);
  }

 protected:
  void Awake() override { battle::Published<battle::AdManagerLink>::Set(this, this); }
  void OnDestroy() override { battle::Published<battle::AdManagerLink>::Clear(this); }
};

class EngagementWorld : public StoredWorld {
 protected:
  // 2024-01-01 00:00:00 UTC.
  static constexpr std::chrono::seconds kStart{1704067200};

  void SetUp() override {
    StoredWorld::SetUp();
    now = platform::DeviceClock::TimePoint(kStart);
    platform::DeviceClock::SetForTests([this] { return now; });
    platform::Application::Reset();
    platform::GameObject* managerObject = Make("AdManagerObject");
    manager = managerObject->AddComponent<ads::AdManager>();
    videos = Make("Videos")->AddComponent<FakeVideos>();
  }
  void TearDown() override {
    platform::DeviceClock::Reset();
    platform::Application::Reset();
    StoredWorld::TearDown();
  }

  void Advance(std::chrono::system_clock::duration by) { now += by; }
  static int Coins() { return battle::Upgradepage::CheckCash(); }
  // Presses a button object as a click does.
  static void Click(const platform::Ref<platform::GameObject>& button) {
    ASSERT_TRUE(button);
    auto* b = button->GetComponent<platform::Button>();
    ASSERT_NE(b, nullptr) << button->name();
    if (b->IsInteractable()) b->onClick.Invoke();
  }
  static std::string TextOf(const platform::Ref<platform::Text>& text) {
    return text ? text->text() : "<no text>";
  }
  static bool On(const platform::Ref<platform::GameObject>& go) {
    return go && go->activeInHierarchy();
  }

  platform::DeviceClock::TimePoint now;
  ads::AdManager* manager = nullptr;
  FakeVideos* videos = nullptr;
};

}  // namespace testing_support
