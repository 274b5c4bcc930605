// The window's row of top-level menu titles with an optional accessory
// element after them. A title opens its drop-down in the window's modal menu
// session; the window's key routing drives the bar's keyboard mode (lone Alt,
// F10) and its mnemonics (Alt with a letter).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/chrome/host_data.h"
#include "toolkit/element/element.h"

namespace vx::ui {

class MenuBar : public Element {
 public:
  // One shown title: the translated label without mnemonic markers or the
  // tab part, and its rectangle in window DIPs (set by arrange).
  struct Title {
    std::wstring label;
    Rect bounds;
  };

  MenuBar();
  ~MenuBar() override;

  // The callback always replaces the old one. Deeply equal specifications
  // change nothing else; otherwise an open title that is no longer valid
  // ends tracking, and a changed title count or text rebuilds the titles
  // and asks for a new measure.
  void SetMenus(std::vector<MenuSpec>&& menus, std::function<void(int)> on_command);
  void SetAccessory(std::shared_ptr<Element> accessory);
  // TrackMenu(index, false) for a valid index.
  void OpenMenu(int index);
  // Opens a title's drop-down and blocks until it closes; false for an
  // index outside the menus.
  bool TrackMenu(int index, bool pointer_pressed);
  // Leaves keyboard mode or tracking and gives the remembered focus back.
  void EndTracking();
  // Takes the window's focus, remembering the element that had it.
  void EnterKeyboardMode();
  // Opens the title whose mnemonic is the lower-cased key; false when none.
  bool FindMnemonic(wchar_t key);

  // The first title whose rectangle holds the point (window DIPs); -1 none.
  int TitleAt(Point point) const;
  void SetHotIndex(int index);
  void SetOpenIndex(int index);
  void RebuildTitles();

  const std::vector<MenuSpec>& Menus() const { return menus_; }
  const std::vector<Title>& Titles() const { return titles_; }
  const std::shared_ptr<Element>& Accessory() const { return accessory_; }
  int OpenIndex() const { return open_title_; }
  int HotIndex() const { return hot_title_; }
  // The language revision the labels were last built for.
  std::uint64_t TitlesRevision() const { return titles_revision_; }

  std::uint32_t AccessibleItemCount() override;
  std::wstring AccessibleItemName(std::uint32_t index) override;
  Rect AccessibleItemBounds(std::uint32_t index) override;
  bool IsAccessibleItemSelected(std::uint32_t index) override;
  void InvokeAccessibleItem(std::uint32_t index) override;
  bool OnPointerLeave(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  void OnLostFocus() override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

 private:
  bool TitlesStale() const;
  float AccessoryGap() const;
  // Clears the open and pressed titles and gives the remembered focus back.
  void FinishTracking();

  std::vector<MenuSpec> menus_;
  std::vector<Title> titles_;
  std::shared_ptr<Element> accessory_;
  std::function<void(int)> on_command_;
  int open_title_ = -1;
  int hot_title_ = -1;
  bool title_pressed_ = false;
  int pressed_title_ = -1;
  Element* remembered_focus_ = nullptr;
  bool focus_remembered_ = false;
  std::uint64_t titles_revision_ = 0;
};

// The deep comparisons of menu records: every field, children recursively,
// swatch colours as floats.
bool SameMenuItems(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b);
bool SameMenuSpecs(const std::vector<MenuSpec>& a, const std::vector<MenuSpec>& b);
}  // namespace vx::ui
