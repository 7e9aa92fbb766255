/*
 * Brings the remote configuration into the running game and fetches the pictures it names. Start
 * launches a routine that waits for the DataHandler, passes the document's root to the free
 * ReadAllCommonXmlData and, when that has read to the end, records the version and lets the
 * manager load the first scene. GameTargets turns the reading's side effects into calls on the
 * manager and the ad controller. Both picture routines use FetchPicture, which files each decoded
 * texture in one process-wide map under its address; the manager keeps only those addresses.
 */
#include "config/xml_reader.h"

#include "ads/ad_controller.h"
#include "ads/ad_manager.h"
#include "battle/links.h"
#include "config/config_settings.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/services/printable.h"
#include "platform/ui/graphic.h"

namespace config {
namespace {

namespace log = platform::log;

// Textures by address. No entry is ever removed, so a name once handed out keeps resolving until
// the process ends, whichever reader fetched it.
std::map<std::string, std::shared_ptr<platform::Texture2D>>& Pictures() {
  static std::map<std::string, std::shared_ptr<platform::Texture2D>> pictures;
  return pictures;
}

std::string& Applied() {
  static std::string version = "none";
  return version;
}

// The reader's effects on the running game.
class GameTargets : public ReaderTargets {
 public:
  GameTargets(XMLReader& reader, ads::AdManager& manager, platform::RandomSource& gifts,
              bool logAllowed)
      : reader_(reader), manager_(manager), gifts_(gifts), logAllowed_(logAllowed) {}

  void SetInitialAdIndex() override { manager_.SetInitialAdIndex(); }
  void StartLumen(const std::string& gameId) override {
    if (auto* controller = ads::AdController::Instance.get()) {
      controller->LumenGameID = gameId;
      controller->InitLumenAds();
    }
  }
  void StartIronSource(const std::string& appKey) override {
    if (auto* controller = ads::AdController::Instance.get()) {
      controller->IronSourceID = appKey;
      controller->InitIronsource();
    }
  }
  void RestartMenuOpening() override {
    // A pending opening is stopped first, otherwise two routines would both go on to open the
    // menu.
    if (manager_.OpenMenuRoutine) manager_.StopRoutine(manager_.OpenMenuRoutine);
    manager_.OpenMenuRoutine = manager_.StartRoutine(manager_.OpenMenuScene(0, true));
  }
  // The document can silence the log; it never reopens a log the command line closed.
  void SetLogOutput(bool on) override { log::SetEnabled(on && logAllowed_); }
  int GiftStep() override { return gifts_.Range(1, 10); }
  void ResetMoreGamesPictures(int count) override {
    // One empty entry per picture, so a download can write its result by index. Only picture 0 is
    // started here; each DownloadImg starts its successor.
    manager_.MgImgList.assign(static_cast<size_t>(count), std::string());
    const auto& links = manager_.M_Ad_Configs.MgImgLinkList;
    if (count > 0 && !links.empty()) reader_.StartRoutine(reader_.DownloadImg(links[0], 0));
  }

 private:
  XMLReader& reader_;
  ads::AdManager& manager_;
  platform::RandomSource& gifts_;
  bool logAllowed_;
};

}  // namespace

// Shared by a waiting routine and its HTTP callback; name and error mean something only once
// `done` is true.
struct XMLReader::Fetch {
  bool done = false;
  std::string name;  // the picture's name once decoded, empty on failure
  std::string error;
};

void XMLReader::Awake() {
  Instance = platform::Ref<XMLReader>(this);
  battle::Published<ads::XMLReaderLink>::Set(this, this);
  logAllowed_ = log::IsEnabled();
  // The gift amounts draw from a source of their own, so reading a document never shifts the
  // game's random choices.
  giftSource_ = platform::RandomSource(platform::RandomSource(platform::Random::Source()).NextU32());
  DataHandlerRef = std::make_shared<DataHandler>();
  DataHandlerRef->xmlUrl = Settings().configUrl;
  DataHandlerRef->geoUrl = Settings().geoUrl;
  Applied() = "none";
}

void XMLReader::OnDestroy() {
  battle::Published<ads::XMLReaderLink>::Clear(this);
  if (Instance.get() == this) Instance = {};
}

void XMLReader::Start() {
  isXmlDataLoaded_ = false;
  StartRoutine(LoadAllCommonXMLNew());
}

platform::Routine XMLReader::LoadAllCommonXMLNew() {
  co_await platform::NextFrame{};
  std::shared_ptr<DataHandler> handler = DataHandlerRef;
  handler->LoadData([] {});
  platform::WaitUntil loaded{[handler] { return handler->Finished(); }};
  co_await loaded;
  if (!handler->FinalXmlDoc) {
    log::Warning("XMLReader: no configuration applied ({}); the menu opens on the fallback",
                 handler->failure);
    co_return;
  }
  // A pugixml node is only a handle into its document, so MainNode is valid just as long as the
  // handler keeps FinalXmlDoc.
  MainNode = handler->FinalXmlDoc->child("GameData");
  const ReadOutcome outcome = ReadAllCommonXmlData();
  // Sections read before the stop stay applied, but the loaded flag stays false, no version is
  // recorded and the menu ad is not fetched.
  if (!outcome.complete) co_return;
  // Set before LoadFirstScene, so that code asking IsXmlDataLoaded from there gets true.
  isXmlDataLoaded_ = true;
  if (auto* manager = ads::AdManager::instance.get()) {
    Applied() = manager->M_Ad_Configs.CurrentVersion;
    log::Info("XMLReader: configuration {} applied from {}", Applied(), handler->xmlUrl);
    manager->LoadFirstScene();
    if (!manager->M_Ad_Configs.MenuAdImgLink.empty()) StartRoutine(LoadMenuAd());
  }
}

ReadOutcome XMLReader::ReadAllCommonXmlData() {
  ads::AdManager* manager = ads::AdManager::instance.get();
  if (!manager) {
    log::Error("XMLReader: no page-action manager to apply the configuration to");
    ReadOutcome none;
    none.stop = ReadProblem{"", "", "", "no page-action manager"};
    return none;
  }
  MoreGamesNode = MainNode.child("moregames");
  GameTargets targets(*this, *manager, giftSource_, logAllowed_);
  // The qualifier is needed: the bare name would find this member function, which takes no
  // arguments.
  return config::ReadAllCommonXmlData(MainNode, manager->M_Ad_Configs, targets);
}

void XMLReader::FetchPicture(const std::string& url, const std::shared_ptr<Fetch>& fetch) {
  platform::HttpLimits limits;
  limits.maxBytes = kPictureLimitBytes;
  const platform::PictureLimits pictureLimits = this->pictureLimits;
  // The callback holds the Fetch weakly and nothing of the reader, so if the routine is dropped
  // while the request runs, the late result is ignored.
  std::weak_ptr<Fetch> target = fetch;
  platform::Http::Get(url, limits, [target, url, pictureLimits](platform::HttpResult result) {
    auto f = target.lock();
    if (!f) return;
    f->done = true;
    if (!result.ok) {
      f->error = result.error;
      return;
    }
    std::string error;
    auto picture = platform::DecodePicture(result.body, pictureLimits, &error);
    if (!picture) {
      f->error = error;
      return;
    }
    auto texture = std::make_shared<platform::Texture2D>();
    texture->name = url;
    texture->width = picture->width;
    texture->height = picture->height;
    // Filed before the name is set, so a routine that sees a name can already look its texture up.
    Pictures()[url] = std::move(texture);
    f->name = url;
  });
}

// Fills one position, then starts the next, so pictures load one at a time. With addresses A, B,
// A, positions 0 and 1 are fetched and position 2 copies the name at 0. A failed picture does not
// end the chain. The address is taken by value because a reference into the list could go stale
// during the wait.
platform::Routine XMLReader::DownloadImg(std::string url, int Index) {
  const int found = IsFoundMGLink(Index);
  NextMGIndex = Index + 1;
  std::string name;
  if (found == -1) {
    auto fetch = std::make_shared<Fetch>();
    FetchPicture(url, fetch);
    platform::WaitUntil arrived{[fetch] { return fetch->done; }};
    co_await arrived;
    if (fetch->name.empty()) {
      // The entry stays empty, so the panel hides while this picture is due.
      log::Warning("XMLReader: more-games picture {} ({}) not loaded: {}", Index,
                   platform::Printable(url), fetch->error);
    }
    name = fetch->name;
  }
  // Looked up after the wait, and the indexes are checked again below, since the manager and its
  // lists may have changed meanwhile.
  ads::AdManager* manager = ads::AdManager::instance.get();
  if (!manager) co_return;
  auto& pictures = manager->MgImgList;
  if (found != -1 && found < static_cast<int>(pictures.size())) name = pictures[found];
  if (Index >= 0 && Index < static_cast<int>(pictures.size())) pictures[Index] = name;
  const auto& links = manager->M_Ad_Configs.MgImgLinkList;
  const auto& targets = manager->M_Ad_Configs.MgLinkToList;
  // Going on needs both an address and a link target: with 3 addresses and 2 targets the chain
  // ends after position 1 and the third entry stays empty.
  if (NextMGIndex < static_cast<int>(targets.size()) &&
      NextMGIndex < static_cast<int>(links.size())) {
    StartRoutine(DownloadImg(links[NextMGIndex], NextMGIndex));
  }
}

// An equal address counts only when its picture has arrived; one that failed or is still due gives
// -1, and the caller then fetches the address itself.
int XMLReader::IsFoundMGLink(int Index) const {
  ads::AdManager* manager = ads::AdManager::instance.get();
  if (!manager) return -1;
  const auto& links = manager->M_Ad_Configs.MgImgLinkList;
  const auto& pictures = manager->MgImgList;
  if (Index < 0 || Index >= static_cast<int>(links.size())) return -1;
  for (int i = 0; i < static_cast<int>(links.size()); ++i) {
    if (i == Index || links[i] != links[Index]) continue;
    if (i < static_cast<int>(pictures.size()) && !pictures[i].empty()) return i;
  }
  return -1;
}

platform::Routine XMLReader::LoadMenuAd() {
  ads::AdManager* manager = ads::AdManager::instance.get();
  if (!manager) co_return;
  const std::string url = manager->M_Ad_Configs.MenuAdImgLink;
  auto fetch = std::make_shared<Fetch>();
  FetchPicture(url, fetch);
  platform::WaitUntil arrived{[fetch] { return fetch->done; }};
  co_await arrived;
  manager = ads::AdManager::instance.get();
  // On failure MenuAdTexture keeps the value it had.
  if (fetch->name.empty()) {
    log::Warning("menuAd not loaded={}", fetch->error);
    co_return;
  }
  log::Flow("------------- MenuAdDownloaded ");
  if (manager) manager->MenuAdTexture = fetch->name;
}

std::shared_ptr<platform::Texture2D> XMLReader::Picture(const std::string& name) {
  auto it = Pictures().find(name);
  return it == Pictures().end() ? nullptr : it->second;
}

const std::string& XMLReader::AppliedVersion() { return Applied(); }

}  // namespace config
