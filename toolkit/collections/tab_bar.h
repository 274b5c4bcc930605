// The tab bar: a horizontal strip of text tabs of equal width with exactly
// one selected tab. The owner gives the tab texts at construction and learns
// of selection changes through one callback; the bar holds no pages.
//
// Everything runs on the UI thread; the automation hooks are called by the
// automation provider while it holds the element's accessibility lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "toolkit/element/element.h"

namespace vx::ui {

class Renderer;

class TabBar : public Element {
 public:
  explicit TabBar(std::vector<std::wstring> tabLabels);
  ~TabBar() override;

  std::function<void(int index)> onSelectionChanged;
  std::vector<std::wstring> labels;  // fixed at construction
  std::int32_t selectedIndex = 0;
  std::int32_t hoveredIndex = -1;

  // Both select a tab in range other than the selected one and notify.
  void SelectTab(int index);
  void SetSelectedIndex(std::size_t index);
  // The tab whose span holds x; -1 outside every tab. y is not examined.
  int TabAtX(float x) const;
  Rect TabRect(std::size_t index) const;

  // ---- Automation hooks ----
  std::wstring AutomationItemName(std::size_t index) const;
  Rect AutomationItemBounds(std::size_t index) const;
  bool AutomationIsItemSelected(std::size_t index) const;

  bool OnPointerLeave(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

 private:
  int TabCount() const { return static_cast<int>(labels.size()); }
};

}  // namespace vx::ui
