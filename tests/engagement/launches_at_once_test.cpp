// Several launches of the game at one device moment on one store file: each is a process that
// builds the start-up scene's engagement objects and the menu's timed rewards, claims every
// popup that opens, and tells the parent which ones did.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "battle/saved_progress.h"
#include "engagement/date_controller.h"
#include "engagement/engagement_data.h"
#include "engagement/gift_popups.h"
#include "engagement/stored_moment.h"
#include "engagement/timed_rewards.h"
#include "engagement_fixture.h"
#include "platform/core/scene_manager.h"
#include "platform/services/kv_store.h"
#include "platform/services/local_notifications.h"
#include "platform/services/temp_folder.h"
#include "scenes/engagement_popups.h"

namespace engagement {
namespace {

using namespace std::chrono_literals;
using battle::Upgradepage;

constexpr int kProcesses = 4;
constexpr int kRounds = 5;

// What one launch opened and claimed, as its exit code.
enum Opened { kWelcome = 1, kDaily = 2, kOffline = 4 };

// Lets forked processes go on together: each waits in Pass() until all have arrived.
class Barrier {
 public:
  explicit Barrier(int processes) : processes_(processes) {
    ok_ = pipe(ready_) == 0 && pipe(go_) == 0;
  }
  bool ok() const { return ok_; }
  // In a child, right after the fork.
  void Join() { close(go_[1]); }
  // In a child: blocks until the parent has seen every child arrive.
  void Pass() {
    [[maybe_unused]] const ssize_t w = write(ready_[1], "x", 1);
    char c;
    [[maybe_unused]] const ssize_t r = read(go_[0], &c, 1);  // returns when the parent closes
  }
  // In the parent, after every fork: lets them all go once all have arrived.
  void Open() {
    close(go_[0]);
    char c;
    for (int i = 0; i < processes_ && read(ready_[0], &c, 1) == 1; ++i) {
    }
    close(go_[1]);
  }

 private:
  int processes_;
  int ready_[2]{-1, -1};
  int go_[2]{-1, -1};
  bool ok_ = false;
};

// The store file of a launch, which after each change pauses for a moment so the launches
// take turns at the file between their steps, as processes on a busy machine do.
class TakingTurns final : public platform::KeyValueStore {
 public:
  explicit TakingTurns(std::unique_ptr<platform::KeyValueStore> file) : file_(std::move(file)) {}
  int GetInt(std::string_view k, int d) override { return file_->GetInt(k, d); }
  float GetFloat(std::string_view k, float d) override { return file_->GetFloat(k, d); }
  std::string GetString(std::string_view k, std::string_view d) override {
    return file_->GetString(k, d);
  }
  void SetInt(std::string_view k, int v) override {
    Turn([&] { file_->SetInt(k, v); });
  }
  void SetFloat(std::string_view k, float v) override {
    Turn([&] { file_->SetFloat(k, v); });
  }
  void SetString(std::string_view k, std::string_view v) override {
    Turn([&] { file_->SetString(k, v); });
  }
  bool HasKey(std::string_view k) override { return file_->HasKey(k); }
  void DeleteKey(std::string_view k) override {
    Turn([&] { file_->DeleteKey(k); });
  }
  void DeleteAll() override {
    Turn([&] { file_->DeleteAll(); });
  }
  std::optional<platform::PrefValue> Get(std::string_view k) override { return file_->Get(k); }
  std::vector<std::pair<std::string, platform::PrefValue>> List() override { return file_->List(); }
  bool Transact(const std::function<void(platform::PrefsTransaction&)>& body) override {
    bool saved = false;
    Turn([&] { saved = file_->Transact(body); });
    return saved;
  }

 private:
  template <class F>
  void Turn(F&& change) {
    change();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::unique_ptr<platform::KeyValueStore> file_;
};

// Created first in the start-up scene, it holds every launch after their Awake calls (where the
// welcome gift decides whether this launch is the first) until all have made them, so the
// launches then count themselves in their Start calls at the same moment.
class AwakeTogether : public platform::Component {
 public:
  static inline Barrier* barrier = nullptr;

 protected:
  void Start() override { barrier->Pass(); }
};

class LaunchesAtOnce : public testing_support::TestWorld {
 protected:
  // 2024-01-01 00:00:00 UTC, the moment the launches of a round see.
  const platform::DeviceClock::TimePoint kNow{std::chrono::seconds(1704067200)};

  // One launch in this (forked) process: start-up, its welcome gift, the menu, its timed
  // reward. The launches start up together, count themselves together and enter the menu
  // together. Never returns.
  [[noreturn]] void Launch(const std::filesystem::path& file, Barrier& opened, Barrier& awake,
                           Barrier& started) {
    platform::log::SetConsole(false);
    // Within a millisecond of each other, as launches at one moment are.
    const auto now = kNow + std::chrono::microseconds(getpid() % 1000);
    platform::DeviceClock::SetForTests([now] { return now; });
    platform::PlayerPrefs::Use(std::make_shared<TakingTurns>(platform::OpenSqliteStore(file)));
    // Built as a scene, so every object is wired before its lifecycle calls run.
    AwakeTogether::barrier = &awake;
    platform::SceneManager::AddToBuild("Startup", [](const platform::Scene&) {
      platform::CreateGameObject("AwakeTogether")->AddComponent<AwakeTogether>();
      scenes::BuildStartupEngagement(
          platform::CreateGameObject("AdManagerObject")->AddComponent<ads::AdManager>());
    });
    opened.Pass();
    platform::SceneManager::LoadScene("Startup");
    Step();
    int shown = 0;
    if (WelcomeGiftPage::instance && WelcomeGiftPage::instance->IsOpen()) {
      shown |= kWelcome;
      WelcomeGiftPage::instance->claimBtnClick();
    }
    started.Pass();
    scenes::BuildMenuEngagement(Make("Menupage"));
    Step();
    if (DailyGiftPage::Instance && DailyGiftPage::Instance->IsOpen()) {
      shown |= kDaily;
      DailyGiftPage::Instance->ClaimBtnClick();
    }
    if (OfflineEarningsPage::Instance && OfflineEarningsPage::Instance->IsOpen()) {
      shown |= kOffline;
      OfflineEarningsPage::Instance->ClaimBtnClick();
    }
    _exit(shown);
  }

  // Runs kProcesses launches at once on `file`; gives how many opened each popup.
  std::vector<int> LaunchAll(const std::filesystem::path& file) {
    Barrier opened(kProcesses), awake(kProcesses), started(kProcesses);
    if (!opened.ok() || !awake.ok() || !started.ok()) {
      ADD_FAILURE() << "no pipes";
      return std::vector<int>(8, 0);
    }
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
      const pid_t pid = fork();
      if (pid == 0) {
        for (Barrier* b : {&opened, &awake, &started}) b->Join();
        Launch(file, opened, awake, started);
      }
      children.push_back(pid);
    }
    for (Barrier* b : {&opened, &awake, &started}) b->Open();
    std::vector<int> count(8, 0);
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status)) << "a launch crashed";
      const int shown = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
      for (int popup : {kWelcome, kDaily, kOffline}) count[popup] += (shown & popup) != 0;
    }
    return count;
  }
};

TEST_F(LaunchesAtOnce, OfAReturningPlayerOpenEachTimedRewardOnceAndCountEveryLaunch) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    testing_support::TempFolder folder;
    const std::filesystem::path file = folder.path() / "prefs.sqlite";
    {
      // A returning player last seen 25 hours ago.
      auto store = platform::OpenSqliteStore(file);
      const std::string seen = FormatStoredMoment(kNow - 25h);
      store->SetString(DateController::kDailyGiftKey, seen);
      store->SetString(DateController::kOfflineEarningsKey, seen);
      store->SetInt("SessionCount", 3);
      store->SetInt(Upgradepage::Totalcash, 100);
    }
    const std::vector<int> count = LaunchAll(file);
    // As launches one after another: the first opens the daily gift (1000 coins), the next
    // the offline earnings of the 25 hours (five hours' worth, 1000 coins), the rest nothing.
    EXPECT_EQ(count[kDaily], 1);
    EXPECT_EQ(count[kOffline], 1);
    EXPECT_EQ(count[kWelcome], 0);
    auto store = platform::OpenSqliteStore(file);
    EXPECT_EQ(store->GetInt(Upgradepage::Totalcash), 100 + 1000 + 1000);
    EXPECT_EQ(store->GetInt("SessionCount"), 3 + kProcesses);
    if (HasFailure()) break;
  }
}

TEST_F(LaunchesAtOnce, LeaveOneWholeSeriesOfReminders) {
  const EngagementData& data = ShippedEngagementData();
  ASSERT_EQ(data.Allnotificaiontexts.size(), 14u);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    testing_support::TempFolder folder;
    const std::filesystem::path file = folder.path() / "prefs.sqlite";
    LaunchAll(file);
    platform::PlayerPrefs::Use(platform::OpenSqliteStore(file));
    const auto pending = platform::LocalNotifications::Pending();
    platform::PlayerPrefs::Use(nullptr);
    ASSERT_EQ(pending.size(), 14u);
    for (size_t i = 0; i < pending.size(); ++i) {
      EXPECT_EQ(pending[i].message, " " + data.Allnotificaiontexts[i]) << i;
      if (i > 0) {
        EXPECT_EQ(pending[i].due - pending[i - 1].due, 72h) << i;  // all of one launch
      }
    }
    if (HasFailure()) break;
  }
}

TEST_F(LaunchesAtOnce, OfFirstLaunchesEachIsCountedAndOnePaysTheWelcomeGift) {
  const int welcome = ShippedEngagementData().WelcomeGiftReward;
  ASSERT_GT(welcome, 0);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    testing_support::TempFolder folder;
    const std::filesystem::path file = folder.path() / "prefs.sqlite";
    const std::vector<int> count = LaunchAll(file);
    EXPECT_EQ(count[kWelcome], 1);
    EXPECT_EQ(count[kDaily] + count[kOffline], 0);  // the first day pays neither
    auto store = platform::OpenSqliteStore(file);
    EXPECT_EQ(store->GetInt("SessionCount"), kProcesses);
    EXPECT_EQ(store->GetInt(Upgradepage::Totalcash), welcome);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace engagement
