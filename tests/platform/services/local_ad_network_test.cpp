/*
 * Drives a simulated ad network through loads and shows on a clock that the tests move by hand,
 * and checks the JSON profiles that set how it behaves. Load, Show, Close and Advance make the
 * network's workers raise events; Settle waits for them, Drain runs the listener on the calling
 * thread, and Deliver does both in that order. The listener writes into a Recorder, whose contents
 * are compared with the expected sequence. The profile tests hand text or files to the parser and
 * check the resulting fields or the error text.
 */
#include "platform/services/local_ad_network.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/services/temp_folder.h"

namespace platform {
namespace {

// Records what reached the listener, and on which thread.
struct Recorder {
  // Deliver empties this list alone. The other two keep growing, so after the first delivery the
  // three no longer line up by index.
  std::vector<AdEvent> events;
  std::vector<std::uint64_t> shows;  // the show each notification came from, kept
  std::vector<std::thread::id> threads;
  LocalAdNetwork::Listener Listener() {
    // Captures this, so the Recorder must stay at one address and outlive the network that holds
    // the listener.
    return [this](AdEvent event, std::uint64_t show) {
      events.push_back(event);
      shows.push_back(show);
      threads.push_back(std::this_thread::get_id());
    };
  }
};

struct Rig {
  explicit Rig(AdNetworkProfile profile, std::uint64_t seed = 1)
      : network(profile, queue, seed, recorder.Listener()) {}
  // Lets the workers raise, then delivers on this (the main) thread.
  std::vector<AdEvent> Deliver() {
    // Draining first could miss events that a worker has not posted yet.
    network.Settle();
    queue->Drain();
    auto out = recorder.events;
    recorder.events.clear();
    return out;
  }
  // Declaration order matters: network comes last because its initializer uses queue and recorder,
  // and it is destroyed first, while both still exist.
  std::shared_ptr<MainThreadQueue> queue = std::make_shared<MainThreadQueue>();
  Recorder recorder;
  LocalAdNetwork network;
};

TEST(LocalAdNetworkTest, DefaultProfileFillsAfterOneSecondAndCompletesOnTheMainThreadOnly) {
  Rig rig{AdNetworkProfile{}};
  rig.network.Load();
  rig.network.Advance(0.9);
  EXPECT_TRUE(rig.Deliver().empty()) << "answered before its load time";
  rig.network.Advance(0.1);
  // Settle without Drain leaves the answer waiting in the queue, so an event recorded by now would
  // have run on a worker.
  rig.network.Settle();
  EXPECT_TRUE(rig.recorder.events.empty()) << "a notification ran before the queue drained";
  EXPECT_EQ(rig.Deliver(), std::vector{AdEvent::kLoaded});
  ASSERT_TRUE(rig.network.IsLoaded());
  rig.network.Show();
  EXPECT_EQ(rig.Deliver(), std::vector{AdEvent::kOpening});
  rig.network.Advance(LocalAdNetwork::kAdLengthSeconds);
  EXPECT_EQ(rig.Deliver(), (std::vector{AdEvent::kEarnedReward, AdEvent::kClosed}));
  // The thread list was never cleared, so this covers the load, the opening and both ends.
  for (auto id : rig.recorder.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(LocalAdNetworkTest, ShowOutcomesFollowTheProfile) {
  struct Case {
    const char* name;
    AdShowOutcome outcome;
    bool rewardFirst;
    bool pressClose;
    std::vector<AdEvent> afterShow;
  };
  using E = AdEvent;
  // The reward follows the outcome, not the way the ad ended: a completed ad pays even when Close
  // is pressed at once, a closed one pays on neither path.
  const std::vector<Case> cases = {
      {"completed, reward first",
       AdShowOutcome::kCompleted,
       true,
       false,
       {E::kOpening, E::kEarnedReward, E::kClosed}},
      {"completed, closed first",
       AdShowOutcome::kCompleted,
       false,
       false,
       {E::kOpening, E::kClosed, E::kEarnedReward}},
      {"completed, close pressed",
       AdShowOutcome::kCompleted,
       true,
       true,
       {E::kOpening, E::kEarnedReward, E::kClosed}},
      {"closed early", AdShowOutcome::kClosed, true, false, {E::kOpening, E::kClosed}},
      {"closed by the control", AdShowOutcome::kClosed, true, true, {E::kOpening, E::kClosed}},
      {"failed to show", AdShowOutcome::kFailed, true, false, {E::kFailedToShow}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fill rate 1 and load time 0, so Load is answered without any Advance.
    Rig rig{AdNetworkProfile{1.0, 0.0, c.outcome, c.rewardFirst}};
    rig.network.Load();
    ASSERT_EQ(rig.Deliver(), std::vector{AdEvent::kLoaded});
    rig.network.Show();
    if (c.pressClose) rig.network.Close();
    // Runs after Close too, so ends raised a second time by the clock would show up as extra
    // events.
    rig.network.Advance(LocalAdNetwork::kAdLengthSeconds);
    EXPECT_EQ(rig.Deliver(), c.afterShow);
    EXPECT_FALSE(rig.network.IsShowing());
  }
}

TEST(LocalAdNetworkTest, EveryNotificationNamesItsShowAndARepeatingNetworkRaisesTheEndsAgainLater) {
  AdNetworkProfile repeating;
  repeating.repeat_seconds = 2;
  Rig rig{repeating};
  using E = AdEvent;
  rig.network.Load();
  rig.network.Advance(1);
  ASSERT_EQ(rig.Deliver(), std::vector{E::kLoaded});
  rig.network.Show();
  EXPECT_EQ(rig.network.LastShow(), 1u);
  rig.network.Advance(LocalAdNetwork::kAdLengthSeconds);
  EXPECT_TRUE(rig.network.IsBusy()) << "busy until the ends have run on the main thread";
  EXPECT_EQ(rig.Deliver(), (std::vector{E::kOpening, E::kEarnedReward, E::kClosed}));
  // The repeat of show 1 is still two seconds away: a pending repeat does not count as busy.
  EXPECT_FALSE(rig.network.IsBusy());
  // The next ad shows while the first one's ends come once more.
  rig.network.Load();
  rig.network.Advance(1);
  rig.network.Show();
  EXPECT_EQ(rig.Deliver(), (std::vector{E::kLoaded, E::kOpening}));
  // One second passed while the second ad loaded and this makes two since show 1 ended, so its
  // repeat falls due while show 2 is open.
  rig.network.Advance(1);
  EXPECT_EQ(rig.Deliver(), (std::vector{E::kEarnedReward, E::kClosed}));
  EXPECT_TRUE(rig.network.IsShowing());
  rig.network.Close();
  // Close raised the ends of show 2 at once and these two seconds bring their repeat, so one
  // delivery holds both pairs.
  rig.network.Advance(2);
  EXPECT_EQ(rig.Deliver(),
            (std::vector{E::kEarnedReward, E::kClosed, E::kEarnedReward, E::kClosed}));
  // Load answers carry show 0. The list reads: load, three events of show 1, load, opening of show
  // 2, the repeated pair of show 1, then the ends of show 2 twice.
  EXPECT_EQ(rig.recorder.shows, (std::vector<std::uint64_t>{0, 1, 1, 1, 0, 2, 1, 1, 2, 2, 2, 2}));
  // A show with nothing loaded is a show of its own that fails.
  rig.network.Show();
  EXPECT_EQ(rig.Deliver(), std::vector{E::kFailedToShow});
  EXPECT_EQ(rig.recorder.shows.back(), 3u);
}

TEST(LocalAdNetworkTest, ANetworkThatNeverFillsAnswersEveryLoadWithAFailureAndCannotShow) {
  Rig rig{AdNetworkProfile{0.0, 2.0, AdShowOutcome::kCompleted, true}};
  // A failed load must leave the network ready for the next one, so each round gets its own
  // answer.
  for (int i = 0; i < 3; ++i) {
    rig.network.Load();
    rig.network.Advance(2.0);
    EXPECT_EQ(rig.Deliver(), std::vector{AdEvent::kFailedToLoad});
  }
  rig.network.Show();
  EXPECT_EQ(rig.Deliver(), std::vector{AdEvent::kFailedToShow});
}

TEST(LocalAdNetworkTest, TheSameSeedFillsTheSameLoads) {
  auto fills = [](std::uint64_t seed) {
    // A new Rig per call starts the draws again from the seed.
    Rig rig{AdNetworkProfile{0.5, 0.0, AdShowOutcome::kCompleted, true}, seed};
    std::vector<AdEvent> all;
    for (int i = 0; i < 20; ++i) {
      rig.network.Load();
      for (auto e : rig.Deliver()) all.push_back(e);
      if (rig.network.IsLoaded()) {
        // Uses up the filled ad so that the next Load starts with nothing loaded. The events of
        // this show are dropped, which leaves only load answers in the result.
        rig.network.Show();
        rig.network.Close();
        rig.Deliver();
      }
    }
    return all;
  };
  const auto first = fills(7);
  EXPECT_EQ(first, fills(7));
  // Both answers must occur, or the comparison above would also pass for a network that ignores
  // its seed.
  EXPECT_NE(std::count(first.begin(), first.end(), AdEvent::kLoaded), 0);
  EXPECT_NE(std::count(first.begin(), first.end(), AdEvent::kFailedToLoad), 0);
}

TEST(LocalAdNetworkTest, NotificationsLeftInTheQueueAfterTheNetworkIsGoneRunNothing) {
  // Held outside the inner scope so that it can still be drained once the network is destroyed.
  auto queue = std::make_shared<MainThreadQueue>();
  int calls = 0;
  {
    LocalAdNetwork network(AdNetworkProfile{1.0, 0.0, AdShowOutcome::kCompleted, true}, queue, 1,
                           [&](AdEvent, std::uint64_t) { ++calls; });
    // No Settle follows, so the worker may or may not have posted its answer when the network
    // goes; the count must be zero either way.
    network.Load();
  }
  queue->Drain();
  EXPECT_EQ(calls, 0);
}

TEST(AdProfilesTest, AFileSetsOnlyTheNetworksAndKeysItNames) {
  std::string error;
  auto profiles = ParseAdProfiles(
      R"({"admob": {"fill_rate": 0, "outcome": "failed"},
          "ironsource": {"load_seconds": 3, "reward_first": false, "repeat_seconds": 2.5}})",
      "ads.json", &error);
  ASSERT_TRUE(profiles) << error;
  EXPECT_EQ(profiles->admob.fill_rate, 0.0);
  EXPECT_EQ(profiles->admob.outcome, AdShowOutcome::kFailed);
  // Not named in the admob object, so the default of one second stays.
  EXPECT_EQ(profiles->admob.load_seconds, 1.0);
  EXPECT_EQ(profiles->ironsource.load_seconds, 3.0);
  EXPECT_FALSE(profiles->ironsource.reward_before_close);
  EXPECT_EQ(profiles->ironsource.repeat_seconds, 2.5);
  EXPECT_LT(profiles->admob.repeat_seconds, 0) << "a network repeats nothing unless told to";
  EXPECT_EQ(profiles->lumen.fill_rate, 1.0);
  EXPECT_EQ(profiles->lumen.outcome, AdShowOutcome::kCompleted);
}

TEST(AdProfilesTest, BadFilesAreRejectedNamingTheFileAndField) {
  // A negative repeat_seconds is refused although the default is negative: a file gets no repeats
  // by leaving the key out.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"{", "ads.json: line 1, column 2: not valid JSON"},
      {"[]", "ads.json: must be a JSON object"},
      {R"({"admobb": {}})", "ads.json: admobb: unknown network"},
      {R"({"lumen": 3})", "ads.json: lumen: must be an object"},
      {R"({"lumen": {"fill_rate": 1.5}})", "ads.json: lumen.fill_rate: must be from 0 to 1"},
      {R"({"lumen": {"fill_rate": "all"}})", "ads.json: lumen.fill_rate: must be a number"},
      {R"({"admob": {"load_seconds": -1}})", "ads.json: admob.load_seconds: must be from 0"},
      {R"({"admob": {"outcome": "won"}})", "ads.json: admob.outcome: must be"},
      {R"({"ironsource": {"reward_first": 1}})", "ads.json: ironsource.reward_first: must be"},
      {R"({"ironsource": {"repeat_seconds": -2}})", "ads.json: ironsource.repeat_seconds: must be"},
      {R"({"ironsource": {"fill": 1}})", "ads.json: ironsource.fill: unknown key"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ParseAdProfiles(text, "ads.json", &error));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the message may go on.
    EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
  }
  std::string error;
  EXPECT_FALSE(LoadAdProfiles("/nonexistent/ads.json", &error));
  EXPECT_EQ(error, "/nonexistent/ads.json: cannot be read (No such file or directory)");
}

TEST(AdProfilesTest, SyntaxErrorsNameTheirLineAndColumnAndNulsAndRepeatedKeysAreRefused) {
  using namespace std::string_literals;  // the NULs belong to the texts
  // Columns count from 1: the 13 characters of the object in the third text put its NUL at column
  // 14. The repeated fill_rate is reported as a repeat even though its first value, 7, is also out
  // of range.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\n  \"admob\": {\"fill_rate\": 0.5,}\n}", "ads.json: line 2, column 30: not valid JSON"},
      {"{\"admob\": {}}\n\n  x", "ads.json: line 3, column 3: not valid JSON"},
      // Bytes after a NUL would be ignored.
      {"{\"admob\": {}}\0{\"lumen\": 7}"s,
       "ads.json: line 1, column 14: a NUL byte"},
      {"{\"admob\":\n\0{}}"s, "ads.json: line 2, column 1: a NUL byte"},
      // The later value would hide the bad earlier one.
      {R"({"admob": {"fill_rate": 7, "fill_rate": 0.5}})",
       "ads.json: admob.fill_rate: the key appears twice"},
      {R"({"lumen": {}, "lumen": {"fill_rate": 1}})", "ads.json: lumen: the key appears twice"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ParseAdProfiles(text, "ads.json", &error));
    EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
  }
  // The same key in two objects is no repetition.
  std::string error;
  EXPECT_TRUE(ParseAdProfiles(R"({"admob": {"fill_rate": 1}, "lumen": {"fill_rate": 0}})",
                              "ads.json", &error))
      << error;
}

TEST(AdProfilesTest, OnlyARegularFileOfAtMostOneMebibyteIsReadAndNothingWaitsForAWriter) {
  testing_support::TempFolder folder;
  const std::filesystem::path fifo = folder.path() / "fifo.json";
  // Nothing opens this pipe for writing, so a blocking open for reading would hang the test. Mode
  // 0600 lets the owner read it, so permissions do not explain the refusal.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path big = folder.path() / "big.json";
  // Valid JSON, one byte over the limit: spaces around an empty object.
  testing_support::WriteFile(big, std::string(kAdProfilesLimitBytes - 1, ' ') + "{}");
  // Two braces and 1048574 spaces make exactly 1048576 bytes, the largest size accepted.
  const std::filesystem::path fits = folder.path() / "fits.json";
  testing_support::WriteFile(fits, std::string(kAdProfilesLimitBytes - 2, ' ') + "{}");
  const std::vector<std::pair<std::filesystem::path, std::string>> refused = {
      {folder.path(), ": is a folder; name a JSON file"},
      {fifo, ": is not a regular file; name a JSON file"},
      {"/dev/zero", ": is not a regular file; name a JSON file"},
      {big, ": is 1048577 bytes, more than the 1048576 a profile file may have"},
  };
  for (const auto& [file, expected] : refused) {
    SCOPED_TRACE(file.string());
    std::string error;
    EXPECT_FALSE(LoadAdProfiles(file, &error));
    EXPECT_EQ(error, file.string() + expected);
  }
  std::string error;
  EXPECT_TRUE(LoadAdProfiles(fits, &error)) << error;
}

}  // namespace
}  // namespace platform
