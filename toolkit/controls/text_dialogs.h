// The two dialogs that collect text and let the owner refuse it: the prompt
// asks for one line in a text box on a self-painted card with Save and
// Cancel; the text-area dialog edits a multi-line text with Save and Cancel
// buttons and can require a change before Save. A refusal keeps the dialog
// open with the text as typed, shows the reason and announces it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/geometry.h"
#include "toolkit/controls/accessible_dialog.h"
#include "toolkit/element/element.h"

namespace vx::ui {

class Button;
class Renderer;
class TextArea;
class TextBox;

// Returns a present, non-empty text to refuse the entry.
using TextValidator = std::function<std::optional<std::wstring>(const std::wstring&)>;

class PromptDialog : public Element, public AccessibleDialog {
 public:
  PromptDialog();
  ~PromptDialog() override;

  Element* HitTest(Point point) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void OnPaintBackground(Renderer& renderer) override;

  // Shows the initial text wholly selected in the focused input.
  void Open(std::wstring title_text, std::wstring label_text, std::wstring initial_text);
  // The trimmed text: nothing when empty; refused by the validator: the
  // reason shown and announced; else onSubmit, then the close (onClose).
  void Submit();
  void Close();

  const std::shared_ptr<TextBox>& Input() const { return input_; }

  TextValidator validator;
  std::function<void(const std::wstring&)> onSubmit;
  std::function<void()> onClose;
  bool open = false;
  bool DialogShowing() const override { return open && IsVisible(); }
  std::wstring DialogTitle() const override { return title; }
  std::wstring title;
  std::wstring label = L"Name";
  std::wstring error;
  Rect cardRect;
  Rect saveRect;
  Rect cancelRect;

 private:
  std::shared_ptr<TextBox> input_;
};

class TextAreaDialog : public Element, public AccessibleDialog {
 public:
  TextAreaDialog();
  ~TextAreaDialog() override;

  Element* HitTest(Point point) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void OnPaintBackground(Renderer& renderer) override;

  // With `require_change` Save stays disabled until the first edit.
  void Open(std::wstring title_text, std::wstring prompt_text, std::wstring initial_text, std::wstring placeholder,
            bool require_change);
  // The untrimmed text through the validator, then onSave and the close.
  void Save();
  void Close();

  const std::shared_ptr<TextArea>& Input() const { return input_; }
  const std::shared_ptr<Button>& SaveButton() const { return save_; }
  const std::shared_ptr<Button>& CancelButton() const { return cancel_; }

  TextValidator validator;
  std::function<void(const std::wstring&)> onSave;
  std::function<void()> onClose;
  bool open = false;
  bool DialogShowing() const override { return open && IsVisible(); }
  std::wstring DialogTitle() const override { return title; }
  bool changed = false;
  bool requireChange = false;
  std::wstring title;
  std::wstring prompt;
  std::wstring error;
  Rect cardRect;
  Rect promptRect;
  Rect errorRect;
  Rect hintRect;

 private:
  void OnEdited();

  std::shared_ptr<TextArea> input_;
  std::shared_ptr<Button> save_;
  std::shared_ptr<Button> cancel_;
};

// The validator's verdict on a text: the reason to refuse, or empty to
// accept. A refusal is stored in `error`, announced by the dialog and
// repainted; an acceptance clears `error`.
bool RefuseWithReason(Element& dialog, const TextValidator& validator, const std::wstring& text,
                      std::wstring& error);
// A host's verdict: a present, non-empty reason refuses (stored in `error`,
// announced, repainted; true); anything else clears `error` (false).
bool TakeRefusal(Element& dialog, std::optional<std::wstring> reason, std::wstring& error);

// The title line of a self-painted card at (card x + 20, card y + 14), card
// width - 40 by 28, drawn only when no retro caption shows it.
void DrawCardTitle(Renderer& renderer, std::wstring_view text, const Rect& card);
// A secondary line of a self-painted card: theme metric 1556, vertically
// centred, trimmed with an ellipsis.
void DrawCardLine(Renderer& renderer, std::wstring_view text, const Rect& rect, int colour);

}  // namespace vx::ui
