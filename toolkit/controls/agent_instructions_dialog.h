// The agent-instructions dialog: shows the read-only set-up text that connects
// an AI agent to the running application ("Configure MCP and Agents"), which
// the user copies with one click on the text, the Copy button or Ctrl+C; a
// status line under the text says whether it was copied since opening.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/geometry.h"
#include "toolkit/controls/accessible_dialog.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/element/element.h"

namespace vx::ui {

class Button;

// A text area whose primary press selects everything and runs the click
// callback instead of placing the caret; every focus gain selects the whole
// text.
class CopyOnClickTextArea : public TextArea {
 public:
  CopyOnClickTextArea();
  ~CopyOnClickTextArea() override;

  bool OnPointerDown(const PointerEvent& event) override;
  void OnGotFocus() override;

  std::function<void(const PointerEvent&)> onClick;
};

class AgentInstructionsDialog : public Element, public AccessibleDialog {
 public:
  AgentInstructionsDialog();
  ~AgentInstructionsDialog() override;

  Element* HitTest(Point point) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void OnPaintBackground(Renderer& renderer) override;

  // Builds the instructions, shows them all selected, opens and focuses the
  // text.
  void Open();
  // Opens with a given text in place of the built one.
  void OpenWith(std::wstring text);
  void Close();
  // Selects the whole text and puts it on the clipboard; on success marks it
  // copied, announces it and repaints. Nothing for an empty text; a refused
  // clipboard changes nothing.
  void CopyToClipboard();

  const std::shared_ptr<CopyOnClickTextArea>& TextView() const { return text_; }
  const std::shared_ptr<Button>& CopyButton() const { return copy_; }
  const std::shared_ptr<Button>& CloseButton() const { return close_; }
  // The status line under the text.
  std::wstring StatusText() const;

  std::function<void()> onClose;
  bool open = false;
  bool DialogShowing() const override { return open && IsVisible(); }
  std::wstring DialogTitle() const override;
  bool copied = false;
  std::wstring instructions;
  Rect cardRect;
  Rect introRect;

 private:
  std::shared_ptr<CopyOnClickTextArea> text_;
  std::shared_ptr<Button> copy_;
  std::shared_ptr<Button> close_;
};

}  // namespace vx::ui
