// The confirmation dialog: a title, a wrapped message and up to three
// buttons (confirm, alternative, cancel) on a dialog card over a scrim, in
// four forms: a two-button question, a three-button question, a question
// whose Enter cancels, and a one-button message. The dialog closes (and
// hands focus back) before it runs the action that closed it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/controls/accessible_dialog.h"
#include "toolkit/element/element.h"

namespace vx::ui {

class Button;
class DialogCard;
class Label;
class StackPanel;

class ConfirmationDialog : public Element, public AccessibleDialog {
 public:
  ConfirmationDialog();
  ~ConfirmationDialog() override;

  Element* HitTest(Point point) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaintBackground(Renderer& renderer) override;

  // Empty button texts take "Continue", "Alternative", "Cancel" and "OK".
  // Open empties onAlternative; OpenMessage empties onAlternative and
  // onCancel.
  void Open(std::wstring title_text, std::wstring message_text, std::wstring confirm_text,
            std::wstring cancel_text);
  void OpenWithAlternative(std::wstring title_text, std::wstring message_text, std::wstring confirm_text,
                           std::wstring alternative_text, std::wstring cancel_text);
  void OpenDestructive(std::wstring title_text, std::wstring message_text, std::wstring confirm_text,
                       std::wstring cancel_text);
  void OpenMessage(std::wstring title_text, std::wstring message_text, std::wstring button_text);

  // Each does nothing while closed. Confirm and ChooseAlternative copy their
  // action, close (onClose included) and then run the copy.
  void Confirm();
  void ChooseAlternative();
  // Closes; onClose, then with `notify_cancel` onCancel.
  enum class NotifyCancel { No, Yes };
  void Close(NotifyCancel notify_cancel);
  void Cancel() { Close(NotifyCancel::Yes); }
  // In the three-button form with Enter cancelling: Enter confirms again;
  // the dialog stays open.
  void ClearDestructive(NotifyCancel notify_cancel);

  const std::shared_ptr<DialogCard>& Card() const { return card_; }
  const std::shared_ptr<Label>& TitleLabel() const { return title_label_; }
  const std::shared_ptr<Label>& MessageLabel() const { return message_label_; }
  const std::shared_ptr<StackPanel>& Actions() const { return actions_; }
  const std::shared_ptr<Button>& ConfirmButton() const { return confirm_; }
  const std::shared_ptr<Button>& AlternativeButton() const { return alternative_; }
  const std::shared_ptr<Button>& CancelButton() const { return cancel_; }

  std::function<void()> onConfirm;
  std::function<void()> onAlternative;
  std::function<void()> onCancel;
  std::function<void()> onClose;
  bool open = false;
  bool DialogShowing() const override { return open && IsVisible(); }
  std::wstring DialogTitle() const override { return title; }
  std::wstring DialogMessage() const override { return message; }
  std::wstring title;
  std::wstring message;
  bool messageMode = false;
  bool alternativeMode = false;  // three buttons, card up to 560 wide
  bool enterCancels = false;     // the destructive form

 private:
  void Present(std::wstring title_text, std::wstring message_text);
  void SetDestructiveLook(bool on);
  bool CycleButtonsWhenUnlaid(bool backward);
  float MeasureCard(float card_width, float dialog_height, Size& actions_size);

  std::shared_ptr<DialogCard> card_;
  std::shared_ptr<Label> title_label_;
  std::shared_ptr<Label> message_label_;
  std::shared_ptr<StackPanel> actions_;
  std::shared_ptr<Button> confirm_;
  std::shared_ptr<Button> alternative_;
  std::shared_ptr<Button> cancel_;
  float actions_max_width_ = -1;
};

}  // namespace vx::ui
