/*
 * Checks the pool of money items: how a draw becomes an amount, how often a throw happens, which
 * slot it uses, where the item lands and that catching it pays once. PickupWorld builds the HUD,
 * mission handler, pool and character, then each world test sets or keeps the throw chance and
 * calls ThrowNewCatchableItemMoney with a thrower. The pool's nextItem index shows whether a throw
 * took place.
 */
#include <gtest/gtest.h>

#include "platform/core/random.h"
#include "sandbox/catchable_items.h"
#include "sandbox/mission_files.h"
#include "sandbox_fixture.h"

namespace sandbox_test {
namespace {

using sandbox::CatchableItemsHandler;

TEST(MoneyDraw, DrawsBelow40Give100Below70Give200Below90Give300AndTheRest500) {
  struct Case {
    int r, money;
  };
  // The values sit on both sides of each limit: 39 still pays 100 and 40 already pays 200, so a <
  // changed to <= fails.
  for (const Case& c : {Case{0, 100}, Case{39, 100}, Case{40, 200}, Case{69, 200}, Case{70, 300},
                        Case{89, 300}, Case{90, 500}, Case{99, 500}}) {
    EXPECT_EQ(CatchableItemsHandler::MoneyForDraw(c.r), c.money) << c.r;
  }
}

class PickupWorld : public MissionWorld {
 protected:
  CatchableItemsHandler* pickups = nullptr;
  sandbox::MissionHandler* handler = nullptr;
  sandbox::FPCharacter* character = nullptr;

  // Has to run first in a test, because the three pointers are null until then.
  void Build() {
    BuildScope scope;
    MakeHud();
    handler = MakeHandler();
    pickups = Make("Pickups")->AddComponent<CatchableItemsHandler>();
    character = MakeCharacter({0, 0, -30});
  }
  GameObject* Thrower(const Vector3& at) {
    GameObject* go = Make("Thrower");
    go->transform().SetPosition(at);
    return go;
  }
};

TEST_F(PickupWorld, TheRingOfNineIsReusedOldestFirst) {
  Build();
  pickups->probabilityToThrowSomething = 100;
  ASSERT_EQ(pickups->items.size(), 9u);
  EXPECT_EQ(pickups->items[0]->transform()->parent()->name(), "_CATCHABLE_ITEMS");
  for (const auto& item : pickups->items) EXPECT_FALSE(item->gameObject()->activeSelf());
  // Ten throws go into nine slots: the throws from x = 0 to 80 fill slots 0 to 8, and the one from
  // x = 90 takes slot 0 again.
  for (int i = 0; i < 10; ++i) pickups->ThrowNewCatchableItemMoney(Thrower({i * 10.0f, 0, 0}));
  EXPECT_EQ(pickups->nextItem, 1);
  EXPECT_NEAR(pickups->items[0]->transform()->position().x, 90.0f, 1e-4f) << "the tenth throw";
  EXPECT_NEAR(pickups->items[1]->transform()->position().x, 10.0f, 1e-4f);
  const Vector3 p = pickups->items[1]->transform()->position();
  EXPECT_NEAR(p.y, 2.0f, 1e-4f);
  EXPECT_NEAR(p.z, 2.0f, 1e-4f) << "two units in front of the thrower";
}

TEST_F(PickupWorld, ThrowsFollowTheSeededChanceAndCatchesTheSeededAmount) {
  Build();
  constexpr uint64_t kSeed = 1234;
  Random::InitState(kSeed);
  // Predicts the global generator's draws from the same seed, which works only while each throw
  // attempt takes exactly one of them.
  RandomSource expected(kSeed);
  GameObject* thrower = Thrower({0, 0, 0});
  int thrown = 0, expectedThrown = 0;
  for (int i = 0; i < 200; ++i) {
    const int before = pickups->nextItem;
    pickups->ThrowNewCatchableItemMoney(thrower);
    // With nine slots one throw always changes the index, also when it wraps from 8 to 0.
    thrown += pickups->nextItem != before;
    expectedThrown += expected.Range(0, 100) < 30;
  }
  EXPECT_EQ(thrown, expectedThrown);
  EXPECT_GT(thrown, 30);
  EXPECT_LT(thrown, 90);

  // The character walks onto a thrown item: it is caught once, for the amount of the next draw.
  pickups->probabilityToThrowSomething = 100;
  Random::InitState(kSeed);
  expected.Seed(kSeed);
  // The item appears two units ahead, at z = -32 + 2 = -30, where the character stands.
  pickups->ThrowNewCatchableItemMoney(Thrower({0, 0, -32}));
  // Even at a chance of 100 the throw uses one draw, so that one is skipped before the draw for
  // the amount.
  expected.Range(0, 100);
  const int amount = CatchableItemsHandler::MoneyForDraw(expected.Range(0, 100));
  RunFor(1.5f);
  EXPECT_EQ(handler->playerMoney(), amount);
  RunFor(0.5f);
  EXPECT_EQ(handler->playerMoney(), amount);
  EXPECT_EQ(ReadFile(sandbox::SavegamesHandler::FilePath()).substr(0, 2), "0\n")
      << "caught money is saved with the next paid mission";
}

TEST_F(PickupWorld, AThrownItemFallsThroughItsThrowerOntoTheGround) {
  Build();
  pickups->probabilityToThrowSomething = 100;
  GameObject* thrower = Thrower({20, 0, 0});
  GameObject* cart = Make("Cart", &thrower->transform());
  // Cart and shelf have the same size and the same place before their throwers; only the cart is a
  // child of its thrower.
  cart->transform().SetLocalPosition({0, 1, 2});
  cart->AddComponent<BoxCollider>()->SetSize({2, 0.2f, 2});
  GameObject* shelf = Make("Shelf");
  shelf->transform().SetPosition({40, 1, 2});
  shelf->AddComponent<BoxCollider>()->SetSize({2, 0.2f, 2});
  Step();
  pickups->ThrowNewCatchableItemMoney(thrower);
  pickups->ThrowNewCatchableItemMoney(Thrower({40, 0, 0}));
  RunFor(2.0f);
  // The item rests 0.25 above its support: 0.25 on the ground, 1 + 0.1 + 0.25 = 1.35 on the shelf.
  EXPECT_NEAR(pickups->items[0]->transform()->position().y, 0.25f, 0.05f) << "through the cart";
  EXPECT_NEAR(pickups->items[1]->transform()->position().y, 1.35f, 0.05f) << "onto someone's shelf";
}

TEST_F(PickupWorld, NoChanceMeansNoThrow) {
  Build();
  pickups->probabilityToThrowSomething = 0;
  for (int i = 0; i < 50; ++i) pickups->ThrowNewCatchableItemMoney(Thrower({0, 0, 0}));
  EXPECT_EQ(pickups->nextItem, 0);
}

}  // namespace
}  // namespace sandbox_test
