// A test fixture for text tests: fonts from memory only and the built-in
// monospace face (600 of 1000 units a character) as both theme families; the
// theme is restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include "platform/dwrite/dwrite.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {

class MonoThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
    saved_ = BaseTheme();
    Theme theme = BaseTheme();
    theme.UiFontFamily = L"JetBrains Mono";
    theme.MonoFontFamily = L"JetBrains Mono";
    SetTheme(theme);
  }
  void TearDown() override { SetTheme(saved_); }

 private:
  Theme saved_ = BaseTheme();
};

}  // namespace vx::ui
