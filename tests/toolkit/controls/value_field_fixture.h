// Shared by the numeric and timecode field suites: one field hosted alone in
// a headless window of the given size, laid out and focused, with a focusable
// child to take the focus from its editor; and a check of four insets.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/toolkit/controls/controls_fixture.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui::testing {

inline void ExpectInsets(const Insets& i, float left, float top, float right, float bottom) {
  EXPECT_EQ(i.left, left);
  EXPECT_EQ(i.top, top);
  EXPECT_EQ(i.right, right);
  EXPECT_EQ(i.bottom, bottom);
}

template <typename Field, int kWidth, int kHeight>
class HostedFieldTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    field_ = std::make_shared<Field>();
    ASSERT_TRUE(host_.Initialize(kWidth, kHeight, 96, nullptr));
    host_.SetRoot(field_);
    host_.Layout();
    host_.Focus(field_.get());
  }
  void TearDown() override {
    host_.SetRoot(nullptr);
    ControlsTest::TearDown();
  }
  void Key(std::uint32_t key, std::uint32_t modifiers) { host_.KeyDown(key, modifiers, HeadlessHost::KeyRepeat::No); }
  // A focusable child beside the editor, to take the focus away from it.
  std::shared_ptr<Element> AddFocusTarget() {
    auto target = std::make_shared<Element>();
    target->SetFocusable(true);
    field_->AddChild(target);
    return target;
  }

  HeadlessHost host_;
  std::shared_ptr<Field> field_;
};

}  // namespace vx::ui::testing
