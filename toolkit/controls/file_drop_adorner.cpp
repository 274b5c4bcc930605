// The file-drop adorner's target.
#include "toolkit/controls/file_drop_adorner.h"

#include <utility>

namespace vx::ui {

FileDropAdorner::FileDropAdorner() { SetVisible(false); }
FileDropAdorner::~FileDropAdorner() = default;

void FileDropAdorner::SetTarget(const Rect& target, std::uint32_t kind, std::wstring label) {
  if (target.width > 0 && target.height > 0 && !label.empty()) {
    const bool same = target.x == Target.x && target.y == Target.y && target.width == Target.width &&
                      target.height == Target.height && kind == Kind && label == TargetLabel;
    if (same && IsVisible()) return;
    Target = target;
    Kind = kind;
    TargetLabel = std::move(label);
    SetVisible(true);
    Invalidate(kDirtyPaint);
    return;
  }
  if (!IsVisible() && TargetLabel.empty()) return;
  Target = {};
  Kind = 0;
  TargetLabel.clear();
  SetVisible(false);
}

}  // namespace vx::ui
