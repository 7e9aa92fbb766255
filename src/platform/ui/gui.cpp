/*
 * Keeps one list of draw commands per engine, in an engine system created by the first box or
 * label drawn and emptied before each interface pass. Box and Label append to it, so call order is
 * drawing order. Commands reads the list without creating it.
 */
#include "platform/ui/gui.h"

#include <cassert>
#include <utility>

#include "platform/core/engine.h"

namespace platform {

namespace {

// Holds one engine's record and clears it before each interface pass.
class GuiRecord : public EngineSystem {
 public:
  void BeforeGui() override { commands.clear(); }
  std::vector<GuiCommand> commands;
};

GuiRecord& Record() {
  assert(Engine::HasCurrent() && "the interface record needs a running engine");
  Engine& engine = Engine::Current();
  if (auto* record = engine.GetSystem<GuiRecord>()) return *record;
  return engine.AddSystem<GuiRecord>();
}

}  // namespace

void Gui::Box(const Rect& rect, const Color& color) {
  GuiCommand command;
  command.kind = GuiCommand::Kind::kBox;
  command.rect = rect;
  command.color = color;
  Record().commands.push_back(std::move(command));
}

void Gui::Label(const Rect& rect, std::string text, int fontSize, const Color& color) {
  GuiCommand command;
  command.kind = GuiCommand::Kind::kLabel;
  command.rect = rect;
  command.color = color;
  command.text = std::move(text);
  command.fontSize = fontSize;
  Record().commands.push_back(std::move(command));
}

// Returns the live list by reference, so the next pass changes what the caller holds; copy it to
// keep a frame.
const std::vector<GuiCommand>& Gui::Commands() {
  static const std::vector<GuiCommand> kNone;
  if (!Engine::HasCurrent()) return kNone;
  auto* record = Engine::Current().GetSystem<GuiRecord>();
  return record ? record->commands : kNone;
}

}  // namespace platform
