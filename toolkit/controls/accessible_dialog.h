// The face every stock dialog shows assistive technology. UI thread only.
#pragma once

#include <string>

namespace vx::ui {

// What a stock dialog tells assistive technology, whatever its automation
// control type: whether it is showing, the title it shows and its message
// (empty for a dialog without one). Texts are the untranslated ones it
// paints; the reader translates them as painting does.
class AccessibleDialog {
 public:
  virtual ~AccessibleDialog() = default;
  virtual bool DialogShowing() const = 0;
  virtual std::wstring DialogTitle() const = 0;
  virtual std::wstring DialogMessage() const { return {}; }
};

}  // namespace vx::ui
