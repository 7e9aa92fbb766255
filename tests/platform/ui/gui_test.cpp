/*
 * Checks the list of commands that immediate-mode drawing leaves behind after a frame. A component
 * draws from OnGui, and the test reads Gui::Commands once the step is over. The list describes the
 * latest pass alone, in drawing order.
 */
#include "platform/ui/gui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_world.h"

using namespace platform;
using testing_support::TestWorld;

namespace {

// Records a box each frame and a label on the frames it is asked to.
class Drawer : public Component {
 public:
  bool label = true;
  int frame = 0;
  void OnGui() override {
    // Counts passes, so the label's text tells which frame a recorded command came from.
    ++frame;
    Gui::Box(Rect{10, 20, 30, 40}, Color{1, 0, 0, 1});
    if (label) Gui::Label(Rect{1, 2, 100, 50}, "frame " + std::to_string(frame), 20, Color{0, 1, 0, 1});
  }
};

class GuiRecordTest : public TestWorld {};

}  // namespace

TEST_F(GuiRecordTest, HoldsWhatTheLastInterfacePassDrewInOrderAndStartsAfreshEachPass) {
  EXPECT_TRUE(Gui::Commands().empty()) << "nothing is recorded before the first pass";
  auto* drawer = Make("drawer")->AddComponent<Drawer>();
  // Three passes draw six commands in total; two remain, and the text "frame 3" proves they are
  // the newest.
  Step(3);
  const std::vector<GuiCommand>& drawn = Gui::Commands();
  ASSERT_EQ(drawn.size(), 2u) << "earlier frames' commands are gone";
  EXPECT_EQ(drawn[0].kind, GuiCommand::Kind::kBox);
  EXPECT_EQ(drawn[0].rect, (Rect{10, 20, 30, 40}));
  EXPECT_EQ(drawn[0].color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(drawn[1].kind, GuiCommand::Kind::kLabel);
  EXPECT_EQ(drawn[1].text, "frame 3");
  EXPECT_EQ(drawn[1].fontSize, 20);
  EXPECT_EQ(drawn[1].color, (Color{0, 1, 0, 1}));

  drawer->label = false;
  Step();
  ASSERT_EQ(Gui::Commands().size(), 1u);
  EXPECT_EQ(Gui::Commands()[0].kind, GuiCommand::Kind::kBox);

  // An inactive object gets no OnGui call.
  drawer->gameObject()->SetActive(false);
  Step();
  EXPECT_TRUE(Gui::Commands().empty()) << "a pass with nothing to draw clears the record";
}
