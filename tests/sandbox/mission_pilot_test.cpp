/*
 * Lets the pilot play the kit for 150 simulated seconds, then checks its report and the mission
 * file.
 */
#include <gtest/gtest.h>

#include "sandbox/mission_files.h"
#include "sandbox/mission_kit.h"
#include "sandbox/mission_pilot.h"
#include "sandbox_fixture.h"

namespace sandbox_test {
namespace {

using sandbox::MissionDiskSaver;

TEST_F(MissionWorld, ThePilotPlaysEveryMissionOfTheKitThroughTheKeyboardAndMouse) {
  sandbox::MissionSite site;
  sandbox::MissionKit kit = sandbox::BuildMissionKit(site);
  auto* pilot = Make("Pilot")->AddComponent<sandbox::MissionPilot>();
  // The pilot gets the kit before the first frame runs.
  pilot->kit = kit;
  RunFor(150.0f);
  const auto& report = pilot->report();
  std::string events;
  for (const std::string& e : report.events) events += e + "; ";
  // The count of four includes the story step, which brings no money; a failure prints the events
  // so far.
  EXPECT_EQ(report.missionsPaid, 4) << events;
  EXPECT_GT(report.shotsFired, 0);
  EXPECT_GE(report.money, 500 + 1000 + 500) << "three paid missions and the money earned";
  EXPECT_EQ(ReadFile(MissionDiskSaver::FilePath()), MissionFileText({0, 1, 2, 3}));
}

}  // namespace
}  // namespace sandbox_test
