// Shared by the dialog suites: a root that lays every child over its whole
// area (a dialog covers the window), a headless host holding it with a text
// box beside the dialogs, and the texts a paint recorded.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui::testing {

class DialogStage : public Element {
 public:
  void ArrangeChildren(const Rect& r) override {
    for (const auto& child : Children()) {
      child->Measure({0, r.width, 0, r.height});
      child->Arrange(r);
    }
  }
};

class DialogTest : public ControlsTest {
 protected:
  // A host of the size whose root holds a focusable text box.
  void Host(std::uint32_t width, std::uint32_t height) {
    host_ = std::make_unique<HeadlessHost>();
    host_->Initialize(width, height, 96, nullptr);
    stage_ = std::make_shared<DialogStage>();
    opener_ = std::make_shared<TextBox>();
    opener_->SetName(L"Opener");
    stage_->AddChild(opener_);
    host_->SetRoot(stage_);
  }
  template <typename Dialog>
  std::shared_ptr<Dialog> AddDialog() {
    auto dialog = std::make_shared<Dialog>();
    stage_->AddChild(dialog);
    return dialog;
  }
  void FocusOpener() { host_->Focus(opener_.get()); }
  bool Press(std::uint32_t key, std::uint32_t modifiers = 0) {
    return host_->KeyDown(key, modifiers, HeadlessHost::KeyRepeat::No);
  }
  std::vector<std::wstring> DrawnTexts() const {
    std::vector<std::wstring> texts;
    for (const auto& run : recorder_.TextRuns()) texts.emplace_back(recorder_.TextSpan(run));
    return texts;
  }
  // The recorded draw of exactly this text, or null.
  const render::PrimitiveRecord* DrawnText(std::wstring_view text) const {
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Text && recorder_.TextSpan(recorder_.TextRuns()[r.aux]) == text) return &r;
    return nullptr;
  }
  // A text expected where it was drawn, in its theme colour, at its size and
  // with its run flags.
  struct DrawnAs {
    const wchar_t* text;
    Rect at;
    int colour;
    float size;
    std::uint16_t flags;
  };
  void ExpectDrawnAs(const DrawnAs& t) const {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(t.text)));
    const render::PrimitiveRecord* r = DrawnText(t.text);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->geometry[0], t.at.x);
    EXPECT_FLOAT_EQ(r->geometry[1], t.at.y);
    EXPECT_FLOAT_EQ(r->geometry[2], t.at.width);
    EXPECT_FLOAT_EQ(r->geometry[3], t.at.height);
    EXPECT_EQ(r->color, Packed(t.colour));
    EXPECT_EQ(recorder_.TextRuns()[r->aux].size, t.size);
    EXPECT_EQ(recorder_.TextRuns()[r->aux].flags, t.flags);
  }
  // Paints the element's subtree into the recorder, emptied first.
  void PaintRecorded(Element& element) {
    recorder_.ClearForReuse();
    element.PaintSubtree(renderer_);
  }

  std::unique_ptr<HeadlessHost> host_;
  std::shared_ptr<DialogStage> stage_;
  std::shared_ptr<TextBox> opener_;
};

}  // namespace vx::ui::testing
