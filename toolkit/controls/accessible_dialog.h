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
  // Whether DialogMessage is in the UI language already (a message put
  // together from several painted texts, each translated as painted).
  virtual bool DialogMessageTranslated() const { return false; }
};

}  // namespace vx::ui
