// The page-action configuration record: ad cadence, popup levels, network rotations and the
// per-action and per-page switches. It ships as data/ad_configs.json; the remote configuration
// overwrites most of it in memory and nothing writes it back.
#pragma once

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/links.h"

namespace ads {

inline constexpr int kActionCount = 9;  // Launch_Ad .. LC_Next
inline constexpr int kPageCount = 10;   // Menu .. Loading

// The enumerator's name ("Lvl_Win", "LCPage"); "?" for a value outside the enumeration.
const char* ActiontypeName(battle::Actiontype action);
const char* PageTypeName(battle::PageType page);
// True when `value` is one of the enumeration's values, so it may index the flag arrays.
bool IsValidAction(battle::Actiontype action);
bool IsValidPage(battle::PageType page);

struct Ad_ButtonAction {
  battle::Actiontype CurrentAction = battle::Actiontype::Launch_Ad;
  bool IsActive = false;
};

struct Ad_BannerAtPage {
  battle::PageType CurrentPage = battle::PageType::Menu;
  bool IsActive = false;
};

struct Ad_Configs {
  std::string CurrentVersion;
  int AdDelay = 90;           // seconds between two interstitial attempts, at least 0
  float LastAdShownTime = 0;  // game-clock seconds of the last attempt
  int IsDebugOn = 0;          // 1: the whole log on
  int IsAdsOn = 0;            // 1: interstitial requests allowed
  int IsMenuAdOn = 0;         // 1: the menu ad allowed
  std::vector<int> WatchToUnlockPopList_LC, WatchToUnlockPopList_LF;
  std::vector<int> RatingPopInLevels, SharingPopInLevels, GiftPopInLevels;
  std::vector<int> GiftBoxCoinsList;
  std::string MenuAdImgLink, MenuAdLinkTo, ExitAdImgLink, ExitAdLinkTo, MenuAdUrl;
  std::vector<std::string> MgImgLinkList, MgLinkToList;
  // One entry per enumeration value, indexed by the value.
  std::array<Ad_ButtonAction, kActionCount> M_Ad_ButtonAction{};
  std::array<Ad_BannerAtPage, kPageCount> M_Ad_BannerAtPage{};
  // Network codes: 1 AdMob, 2 Lumen, 3 ironSource; other codes are skipped where read.
  std::vector<int> RotationAdsList{1, 2};
  std::vector<int> RotationVideoAdsList{1, 2};
  std::vector<int> RotationBannerAdsList{1, 2};
  std::vector<int> AdPriorityList{1, 1, 1};  // kept from the configuration, read by nothing
  int AdStartFromlvl = 0;                    // kept from the configuration, read by nothing

  Ad_Configs();
  // A full reset to the built-in values (nothing in the running game calls it); leaves
  // CurrentVersion, GiftBoxCoinsList, AdPriorityList and AdStartFromlvl as they are.
  void InitValues();
};

// Parses the record; every field must be present with its type. On failure returns nullopt and
// sets `*error` to a message naming `sourceName` and the field.
std::optional<Ad_Configs> ParseAdConfigs(std::string_view text, std::string_view sourceName,
                                         std::string* error);
// The record as a JSON object of its fields in the order of the shipped file; the two switch
// arrays are plain true/false lists in value order. For showing the record, not for reading back.
nlohmann::ordered_json AdConfigsToJson(const Ad_Configs& record);
// The shipped record (data/ad_configs.json, embedded). A broken one is a build fault: it is
// logged with file and field and the program stops.
const Ad_Configs& ShippedAdConfigs();

}  // namespace ads
