// Shared by the text box and text area suites: one keystroke or typed unit
// of a table, and the process clipboard of the headless backend, emptied or
// held open by another thread so that it refuses every call.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/ole.h"
#include "toolkit/element/element.h"

namespace vx::ui::testing {

// A key press (key above 0) or a typed UTF-16 unit (key 0).
struct TextStep {
  std::uint32_t key = 0;
  std::uint32_t modifiers = 0;
  wchar_t character = 0;
};

// Sends the step to the element; whether it was handled.
inline bool RunTextStep(Element& element, const TextStep& step) {
  KeyEvent event;
  event.virtual_key = step.key;
  event.modifiers = step.modifiers;
  event.character = step.character;
  return step.key != 0 ? element.OnKeyDown(event) : element.OnChar(event);
}

// One row of a keystroke table: a text with its selection, the steps, and
// the text, anchor and caret they leave.
struct TextKeyCase {
  const char* name;
  std::wstring text;
  std::size_t anchor;
  std::size_t caret;
  std::vector<TextStep> steps;
  std::wstring expected;
  std::size_t expected_anchor;
  std::size_t expected_caret;
};

// Runs the row's steps on a control that holds the row's text and
// selection, and checks what they leave.
template <typename Control>
void ExpectTextKeyCase(Control& control, const TextKeyCase& row) {
  for (const TextStep& step : row.steps) RunTextStep(control, step);
  EXPECT_EQ(control.CommittedText(), row.expected);
  EXPECT_EQ(control.Anchor(), row.expected_anchor);
  EXPECT_EQ(control.Caret(), row.expected_caret);
}

inline void EmptyTestClipboard() {
  if (win32::OpenClipboard(nullptr)) {
    win32::EmptyClipboard();
    win32::CloseClipboard();
  }
}

// While it lives, another thread holds the clipboard open.
class ClipboardHeldElsewhere {
 public:
  ClipboardHeldElsewhere() {
    holder_ = std::thread([this] {
      const bool opened = win32::OpenClipboard(nullptr);
      std::unique_lock lock(mutex_);
      opened_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return release_; });
      if (opened) win32::CloseClipboard();
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return opened_; });
  }
  ~ClipboardHeldElsewhere() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    changed_.notify_all();
    holder_.join();
  }
  ClipboardHeldElsewhere(const ClipboardHeldElsewhere&) = delete;
  ClipboardHeldElsewhere& operator=(const ClipboardHeldElsewhere&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool opened_ = false;
  bool release_ = false;
  std::thread holder_;
};

}  // namespace vx::ui::testing
