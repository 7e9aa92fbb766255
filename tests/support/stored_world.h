// A test world whose player data lives in a fresh store in memory, filled with the defaults a
// new install starts from; the store goes with the test.
#pragma once

#include <memory>

#include "battle/saved_progress.h"
#include "platform/services/kv_store.h"
#include "support/test_world.h"

namespace testing_support {

class StoredWorld : public TestWorld {
 protected:
  void SetUp() override {
    platform::PlayerPrefs::Use(std::make_shared<platform::MemoryStore>());
    battle::Upgradepage::Initializedata();
  }
  void TearDown() override { platform::PlayerPrefs::Use(nullptr); }
};

}  // namespace testing_support
