/*
 * Runs DataHandler's download against a local server and checks whether a document comes out, what
 * the location answer did to it, and which reason is given for a failure. A test serves its
 * answers, points the handler's two addresses at them, and lets Load pump frames until the handler
 * calls back. Loading rewrites the handler's document address, so tests that load several times
 * make a new handler for each case. The server's paths differ per case as well, which keeps one
 * case's answers out of the next.
 */
#include "config/data_loader.h"

#include <gtest/gtest.h>

#include "config/loopback_server.h"
#include "platform/services/application.h"
#include "support/test_world.h"

namespace config {
namespace {

using testing_support::LoopbackServer;
using testing_support::SettledFrames;

// The smallest document these tests expect to be applied: the root with an "AdType" section
// holding its two rotation lists.
constexpr const char* kDocument = R"(<GameData><AdType RotationType="1" RotationRewardType="1"/></GameData>)";

class DataLoaderTest : public testing_support::TestWorld {
 protected:
  // The identifier becomes the document's file name and is joined directly to the base address, so
  // that address has to end in a slash.
  void SetUp() override {
    platform::Application::Reset();
    platform::Application::SetIdentifier("com.test.game");
    handler->xmlUrl = server.Url("/store/");
    handler->geoUrl = server.Url("/json");
  }
  // Requests are cancelled before the members go away, since a test may end with one still in
  // flight, as the one with the hanging server does.
  void TearDown() override {
    platform::Http::CancelAll();
    platform::Application::Reset();
  }
  // Runs the whole download and returns whether a document came out.
  bool Load() {
    // The wait is limited to 50 rounds of frames, so a load that never calls back fails the check
    // below instead of blocking the run.
    bool called = false;
    handler->LoadData([&called] { called = true; });
    for (int i = 0; i < 50 && !called; ++i) SettledFrames(engine, 1);
    EXPECT_TRUE(called);
    return handler->FinalXmlDoc != nullptr;
  }
  // Declared before the handler, so it is destroyed after it and outlives whatever the handler
  // still holds.
  LoopbackServer server;
  std::shared_ptr<DataHandler> handler = std::make_shared<DataHandler>();
};

TEST_F(DataLoaderTest, TheDocumentIsFetchedFromTheBaseAddressFollowedByTheIdentifierAndXml) {
  server.Serve("/store/com.test.game.xml", kDocument);
  server.Serve("/json", R"({"country":"Norway"})", 200, "application/json");
  ASSERT_TRUE(Load()) << handler->failure;
  // The handler's own field now holds the full address. Loading again with the same handler would
  // start from this one and not from the base.
  EXPECT_EQ(handler->xmlUrl, server.Url("/store/com.test.game.xml"));
  EXPECT_TRUE(handler->MyNode);
  EXPECT_EQ(server.Hits("/json"), 1);
}

TEST_F(DataLoaderTest, TheCountryRuleDropsTheDocumentOnlyWhenSwitchedOnAndTheLocationNamesTheCountry) {
  struct Case {
    const char* location;  // nullptr: the lookup fails
    const char* ip;        // the "IP" element, or none
    bool applied;
  };
  // The location is searched as plain text, with case respected: "Indiana" in a region counts as a
  // match, "india" does not. A match drops the document only if the "IP" switch is on, and a
  // failed lookup never drops it.
  const Case cases[] = {
      {R"({"country":"India"})", R"(<IP On="1"/>)", false},
      {R"({"region":"Indiana"})", R"(<IP On="1"/>)", false},
      {R"({"country":"India"})", "", true},
      {R"({"country":"India"})", R"(<IP On="0"/>)", true},
      {nullptr, R"(<IP On="1"/>)", true},
      {R"({"country":"india"})", R"(<IP On="1"/>)", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string base = "/c" + std::to_string(n++) + "/";
    server.Serve(base + "com.test.game.xml",
                 std::string("<GameData>") + c.ip + R"(<AdType RotationType="1" RotationRewardType="1"/></GameData>)");
    if (c.location) {
      server.Serve(base + "json", c.location, 200, "application/json");
    } else {
      server.Serve(base + "json", "down", 500);
    }
    // A fresh handler per case, because the previous load has changed its address and left its
    // results behind.
    handler = std::make_shared<DataHandler>();
    handler->xmlUrl = server.Url(base);
    handler->geoUrl = server.Url(base + "json");
    EXPECT_EQ(Load(), c.applied) << (c.location ? c.location : "no location") << " " << c.ip;
    // The flag follows the location answer alone; it is set even in the cases where the switch is
    // off and the document is kept.
    EXPECT_EQ(handler->IPIN, c.location && std::string(c.location).find("India") != std::string::npos);
  }
}

TEST_F(DataLoaderTest, EveryFailedOrUnreadableDocumentLeavesNothingWithTheReasonSaid) {
  server.Serve("/json", "{}", 200, "application/json");
  struct Case {
    std::string name;
    // Sets up the faulty answer at the given path. The "missing" case serves nothing, which the
    // server answers with status 404.
    std::function<void(LoopbackServer&, const std::string&)> serve;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"missing", [](LoopbackServer&, const std::string&) {}, "status 404"},
      {"error", [](LoopbackServer& s, const std::string& p) { s.Serve(p, "oops", 500); }, "status 500"},
      {"garbage", [](LoopbackServer& s, const std::string& p) { s.Serve(p, "<GameData><AdType"); },
       "not well-formed"},
      {"noroot", [](LoopbackServer& s, const std::string& p) { s.Serve(p, "<Other/>"); }, "GameData"},
      {"badswitch", [](LoopbackServer& s, const std::string& p) {
         s.Serve(p, R"(<GameData><IP On="yes"/></GameData>)");
       }, "\"On\" value \"yes\""},
      {"huge", [](LoopbackServer& s, const std::string& p) {
         s.Serve(p, "<GameData>" + std::string(10 * 1024 * 1024, ' ') + "</GameData>");
       }, "longer than the limit"},
      {"loop", [](LoopbackServer& s, const std::string& p) { s.RedirectLoop(p); }, "redirects"},
      {"cut", [](LoopbackServer& s, const std::string& p) { s.Truncate(p, "<GameData>", 5000); }, ""},
      {"slow", [](LoopbackServer& s, const std::string& p) { s.Hang(p); }, "no complete answer"},
  };
  for (const Case& c : cases) {
    const std::string base = "/" + c.name + "/";
    c.serve(server, base + "com.test.game.xml");
    handler = std::make_shared<DataHandler>();
    handler->xmlUrl = server.Url(base);
    // Shortens the total time allowed to 300 ms, so that the hanging server in the "slow" case is
    // given up while Load is still pumping frames.
    handler->documentLimits.totalMs = 300;
    EXPECT_FALSE(Load()) << c.name;
    EXPECT_FALSE(handler->MyNode) << c.name;
    EXPECT_NE(handler->failure.find(c.reason), std::string::npos) << c.name << ": " << handler->failure;
  }
}

// The size limits hold to the byte: an answer exactly at its limit is read, one byte more is
// refused. A refused location answer leaves the country unknown, so the rule keeps the document.
TEST_F(DataLoaderTest, AnAnswerExactlyAtItsSizeLimitIsReadAndOneByteMoreIsRefused) {
  // Pads with spaces between the last element and the closing tag, which leaves the XML valid at
  // any length. The size must not be below that of head and tail, since the unsigned subtraction
  // would wrap.
  auto document = [](size_t size, const char* ip) {
    const std::string head = std::string("<GameData>") + ip +
                             R"(<AdType RotationType="1" RotationRewardType="1"/>)";
    const std::string tail = "</GameData>";
    return head + std::string(size - head.size() - tail.size(), ' ') + tail;
  };
  // The padding goes inside a JSON string, so the answer stays well-formed and names the country
  // at every size.
  auto location = [](size_t size) {
    const std::string head = R"({"country":"India","pad":")", tail = R"("})";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
  };
  constexpr size_t kMiB = 1024 * 1024, k64KiB = 64 * 1024;
  struct Case {
    const char* what;
    size_t documentSize, locationSize;
    bool applied, ipin;
    const char* failure;
  };
  // The document rows use a small location answer and vary around 1048576 bytes. In the location
  // rows, 65536 bytes are read, name the country and drop the document; 65537 are refused, so the
  // flag stays off and the document is kept.
  const Case cases[] = {
      {"document at 1 MiB", kMiB, 100, true, true, ""},
      {"document a byte over", kMiB + 1, 100, false, true,
       "longer than the limit of 1048576 bytes"},
      {"location at 64 KiB", 1000, k64KiB, false, true, "India"},
      {"location a byte over", 1000, k64KiB + 1, true, false, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = "/size" + std::to_string(n++) + "/";
    // The location cases switch the country rule on, so the answer read decides the document.
    const char* ip = c.locationSize == 100 ? R"(<IP On="0"/>)" : R"(<IP On="1"/>)";
    const std::string doc = document(c.documentSize, ip);
    ASSERT_EQ(doc.size(), c.documentSize);
    server.Serve(base + "com.test.game.xml", doc);
    server.Serve(base + "json", location(c.locationSize), 200, "application/json");
    handler = std::make_shared<DataHandler>();
    handler->xmlUrl = server.Url(base);
    handler->geoUrl = server.Url(base + "json");
    EXPECT_EQ(Load(), c.applied) << handler->failure;
    EXPECT_EQ(handler->IPIN, c.ipin);
    EXPECT_NE(handler->failure.find(c.failure), std::string::npos) << handler->failure;
  }
}

TEST_F(DataLoaderTest, FramesKeepRunningWhileTheServerHangs) {
  server.Hang("/store/com.test.game.xml");
  // Without a location address the document is the only request, which makes the count of one in
  // flight below exact.
  handler->geoUrl.clear();
  // Calls LoadData directly, because Load would wait for a callback that must not come here. The
  // 200 frames have to run through without waiting for the server.
  handler->LoadData([] {});
  const uint64_t before = platform::Time::frameCount();
  for (int i = 0; i < 200; ++i) engine.Frame(0.02f);
  EXPECT_EQ(platform::Time::frameCount(), before + 200);
  EXPECT_FALSE(handler->Finished());
  EXPECT_EQ(platform::Http::InFlight(), 1);
}

// The callback still has to arrive, as Load checks, and the reason must point to the option that
// supplies the address.
TEST_F(DataLoaderTest, WithoutAnAddressNothingIsRequested) {
  handler->xmlUrl.clear();
  handler->geoUrl.clear();
  EXPECT_FALSE(Load());
  EXPECT_NE(handler->failure.find("--config-url"), std::string::npos);
}

}  // namespace
}  // namespace config
