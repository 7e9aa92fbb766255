/*
 * Runs XMLReader from the download to the opened menu, with an AdManager and an AdController in
 * the scene and a local server behind it. Addresses come from the global Settings, so these and
 * the served documents must be in place before StartReader creates the component. A complete
 * document is applied and opens the menu at once; otherwise a fallback opens it after three
 * seconds. Checks are tied to game time, which stands still while a request is open, so they do
 * not depend on how fast the server answers.
 */
#include "config/xml_reader.h"

#include <gtest/gtest.h>

#include "ads/ad_controller.h"
#include "ads/ad_manager.h"
#include "config/config_settings.h"
#include "config/loopback_server.h"
#include "config/png_samples.h"
#include "platform/core/log.h"
#include "platform/services/application.h"
#include "platform/services/kv_store.h"
#include "platform/ui/graphic.h"
#include "support/test_world.h"

namespace config {
namespace {

using testing_support::LoopbackServer;
using testing_support::SettledFrames;
namespace log = platform::log;

// The name before .xml is the identifier in force after Application::Reset, since no test here
// sets another one.
constexpr const char* kPath = "/com.brightfield.skydive.xml";

// The default root names the Version section, so a body used with it needs a Version element or
// the reading stops there. MoreGames passes an empty root for that reason.
std::string Document(const std::string& body, const std::string& root = R"(Version="")") {
  return "<GameData " + root + ">" + body + "</GameData>";
}
constexpr const char* kWhole =
    R"(<Version Version="7"/><AdType RotationType="1_2" RotationRewardType="1"/><LumenAds ID="L9"/>)";

class XMLReaderTest : public testing_support::TestWorld {
 protected:
  void SetUp() override {
    platform::Application::Reset();
    platform::PlayerPrefs::Use(std::make_shared<platform::MemoryStore>());
    Settings().configUrl = server.Url("/");
    Settings().geoUrl.clear();
    controller = Make("AdController")->AddComponent<ads::AdController>();
    manager = Make("AdManager")->AddComponent<ads::AdManager>();
  }
  void TearDown() override {
    platform::Http::CancelAll();
    // Settings outlives the test, so it is put back to defaults and does not keep the address of a
    // server that is about to stop.
    Settings() = RemoteSettings{};
    platform::PlayerPrefs::Use(nullptr);
    platform::Application::Reset();
  }
  // Kept out of SetUp because a test first has to register its routes and adjust the settings or
  // the record.
  void StartReader() { reader = Make("XMLReader")->AddComponent<XMLReader>(); }
  // Runs settled frames until `seconds` of game time have passed.
  void RunUntil(float seconds) {
    while (platform::Time::time() < seconds) SettledFrames(engine, 1);
  }
  LoopbackServer server;
  ads::AdController* controller = nullptr;
  ads::AdManager* manager = nullptr;
  XMLReader* reader = nullptr;
};

TEST_F(XMLReaderTest, ADocumentThatArrivesIsAppliedAndOpensTheMenuWithNoWait) {
  server.Serve(kPath, Document(kWhole));
  StartReader();
  // Half a second is far below the three of the fallback, so an open menu here can only come from
  // the applied document.
  RunUntil(0.5f);
  EXPECT_TRUE(reader->IsXmlDataLoaded());
  EXPECT_TRUE(manager->IsMenuLoaded);
  EXPECT_EQ(XMLReader::AppliedVersion(), "7");
  EXPECT_EQ(manager->M_Ad_Configs.RotationAdsList, (std::vector<int>{1, 2}));
  EXPECT_EQ(controller->LumenGameID, "L9");
}

struct FallbackCase {
  const char* name;
  std::string document;  // empty: nothing served
  std::string location;  // served as the lookup's answer when not empty
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class XMLReaderFallbackTest : public XMLReaderTest,
                              public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(XMLReaderFallbackTest, WithoutAReadableDocumentTheMenuOpensOnTheFallbackAfterThreeSeconds) {
  const FallbackCase& c = GetParam();
  if (!c.document.empty()) server.Serve(kPath, c.document);
  if (!c.location.empty()) {
    server.Serve("/json", c.location, 200, "application/json");
    Settings().geoUrl = server.Url("/json");
  }
  StartReader();
  // RunUntil ends on the first frame at or after 2.9, and a frame lasts 0.02, so the closed menu
  // is checked just before the three seconds are over and the open one just after.
  RunUntil(2.9f);
  EXPECT_FALSE(reader->IsXmlDataLoaded());
  EXPECT_FALSE(manager->IsMenuLoaded);
  // The "stops" document has version 7 and that section is read before the missing "AdType" ends
  // the reading, yet the version is not reported as applied.
  EXPECT_EQ(XMLReader::AppliedVersion(), "none");
  RunUntil(3.1f);
  EXPECT_TRUE(manager->IsMenuLoaded);
}

// Three ways to end without a configuration: nothing is served and the answer is 404, the reading
// stops because "AdType" is absent, or a complete document is ruled out by the location.
INSTANTIATE_TEST_SUITE_P(
    Documents, XMLReaderFallbackTest,
    ::testing::Values(FallbackCase{"missing", "", ""},
                      FallbackCase{"stops", Document(R"(<Version Version="7"/>)"), ""},
                      FallbackCase{"ruled_out", Document(std::string(R"(<IP On="1"/>)") + kWhole),
                                   R"({"country":"India"})"}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

TEST_F(XMLReaderTest, SwitchingAdsOffOpensTheMenuAtOnceEvenWhenTheReadingStopsLater) {
  // The last element has no ID, which stops the reading, but by then AdsOn="0" has been applied
  // and has restarted the menu opening. That is why the menu is open at half a second although the
  // document does not count as loaded.
  server.Serve(kPath, Document(
                          R"(<AdType RotationType="1" RotationRewardType="1"/><AdIn pages="0" BannerAdPages="0" AdsOn="0" MenuAdOn="1"/><LumenAds/>)",
                          R"(AdIn="")"));
  StartReader();
  RunUntil(0.5f);
  EXPECT_FALSE(reader->IsXmlDataLoaded());
  EXPECT_EQ(manager->M_Ad_Configs.IsAdsOn, 0);
  EXPECT_TRUE(manager->IsMenuLoaded);
}

// Builds a document with numbered picture and target attributes. The numbers start at 1, so
// pictures[0] becomes mgImgLink1, and targets may be smaller than the number of pictures to leave
// the last ones without a target.
std::string MoreGames(const std::string& server, const std::vector<std::string>& pictures,
                      int targets) {
  std::string element = R"(<moregames IsMgOn="1")";
  for (size_t k = 0; k < pictures.size(); ++k) {
    element += " mgImgLink" + std::to_string(k + 1) + "=\"" + server + pictures[k] + "\"";
  }
  for (int k = 1; k <= targets; ++k) {
    element += " mgLinkto" + std::to_string(k) + "=\"market://details?id=game" + std::to_string(k) + "\"";
  }
  return Document(std::string(R"(<AdType RotationType="1" RotationRewardType="1"/>)") + element + "/>",
                  "");
}

TEST_F(XMLReaderTest, AnAddressFetchedBeforeIsReusedAndOnlyPicturesWithTargetsAreFetched) {
  server.Serve("/A.png", testing_support::kTinyPng, 200, "image/png");
  server.Serve("/B.png", testing_support::kTinyPng, 200, "image/png");
  server.Serve("/C.png", testing_support::kTinyPng, 200, "image/png");
  // The base has no trailing slash, because the picture paths begin with one.
  const std::string base = server.Url("");
  server.Serve(kPath, MoreGames(base, {"/A.png", "/B.png", "/A.png", "/C.png"}, 3));
  StartReader();
  RunUntil(0.5f);
  // /A.png is listed twice but requested once; its second entry below reuses the first result.
  EXPECT_EQ(server.Hits("/A.png"), 1);
  EXPECT_EQ(server.Hits("/B.png"), 1);
  EXPECT_EQ(server.Hits("/C.png"), 0);  // picture 3 has no target
  const auto& list = manager->MgImgList;
  // There is an entry for each picture, fetched or not, so an index means the same in this list
  // and in the targets.
  ASSERT_EQ(list.size(), 4u);
  // An entry is the picture's address, and it is also the key by which XMLReader::Picture finds
  // the decoded picture.
  EXPECT_EQ(list[0], base + "/A.png");
  EXPECT_EQ(list[2], list[0]);
  EXPECT_FALSE(list[1].empty());
  EXPECT_TRUE(list[3].empty());
  auto picture = XMLReader::Picture(list[0]);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 2);
  EXPECT_EQ(picture->height, 1);
}

TEST_F(XMLReaderTest, APictureThatFailsLeavesAnEmptyEntryAndTheNextOneIsStillFetched) {
  server.Serve("/bad.png", "not a picture", 200, "image/png");
  server.Serve("/wide.png", testing_support::kWidePng, 200, "image/png");
  server.Serve("/ok.png", testing_support::kTinyPng, 200, "image/png");
  const std::string base = server.Url("");
  // The first address has no route and gives 404, the second is not an image, the third is refused
  // for its 3000 pixel width, and the fourth is good. Failed entries stay empty in their positions
  // instead of being closed up.
  server.Serve(kPath, MoreGames(base, {"/gone.png", "/bad.png", "/wide.png", "/ok.png"}, 4));
  // Opened before the reader starts, so that the messages of all three failures are recorded.
  log::Capture capture;
  StartReader();
  RunUntil(0.5f);
  const auto& list = manager->MgImgList;
  ASSERT_EQ(list.size(), 4u);
  EXPECT_TRUE(list[0].empty());
  EXPECT_TRUE(list[1].empty());
  EXPECT_TRUE(list[2].empty());
  EXPECT_FALSE(list[3].empty());
  EXPECT_TRUE(capture.Contains("status 404"));
  EXPECT_TRUE(capture.Contains("not a picture"));
  EXPECT_TRUE(capture.Contains("3000x1 pixels"));
}

TEST_F(XMLReaderTest, TheMenuAdPictureIsFetchedOnceTheConfigurationIsApplied) {
  server.Serve("/menu.png", testing_support::kTinyPng, 200, "image/png");
  server.Serve(kPath, Document(kWhole));
  // Written straight into the record: the document does not mention the menu picture, and the
  // reading leaves this link as it is.
  manager->M_Ad_Configs.MenuAdImgLink = server.Url("/menu.png");
  StartReader();
  RunUntil(0.5f);
  EXPECT_EQ(manager->MenuAdTexture, server.Url("/menu.png"));

  log::Capture capture;
  // Cleared so that the address from the first fetch cannot be taken for a result of the second.
  manager->MenuAdTexture.clear();
  manager->M_Ad_Configs.MenuAdImgLink = server.Url("/none.png");
  reader->StartRoutine(reader->LoadMenuAd());
  // The argument is a point in game time, not a duration: about half a second passes after the
  // check above.
  RunUntil(1.0f);
  EXPECT_TRUE(manager->MenuAdTexture.empty());
  EXPECT_TRUE(capture.Contains("menuAd not loaded="));
}

}  // namespace
}  // namespace config
