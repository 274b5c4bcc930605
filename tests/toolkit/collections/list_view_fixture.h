// Shared by the list view suites: one list of 100 audio files, each row
// 28 DIPs high under a 26-DIP header, laid out at a chosen size, with the
// recording renderer and chrome painter of the controls suites.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"

namespace vx::ui::testing {

// The name cell of row `row`: a few names that share leading letters, then
// numbered tracks.
inline std::wstring LibraryRowName(std::size_t row) {
  static const wchar_t* const kNames[] = {L"intro.wav", L"bravo.wav", L"bob.wav", L"bongo.wav", L"baker.wav"};
  if (row < std::size(kNames)) return kNames[row];
  return L"track-" + std::to_wstring(row) + L".wav";
}

class ListViewTest : public ControlsTest {
 protected:
  // A list of `rows` rows laid out in `bounds`; only the "name" and
  // "duration" cells have text.
  std::shared_ptr<ListView> MakeList(std::size_t rows, Rect bounds = {0, 0, 800, 306}) {
    auto list = std::make_shared<ListView>();
    list->rowHeight = 28;
    list->SetRowCount(rows);
    list->cellText = [](std::size_t row, const std::wstring& key) -> std::wstring {
      if (key == L"name") return LibraryRowName(row);
      if (key == L"duration") return L"0:42";
      return L"";
    };
    Place(*list, bounds);
    return list;
  }
  static void Place(ListView& list, Rect bounds) {
    list.Measure({0, bounds.width, 0, bounds.height});
    list.Arrange(bounds);
  }

};

}  // namespace vx::ui::testing
