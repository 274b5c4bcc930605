// The modal progress and notice dialog: a self-painted card with a title, a
// message, an optional square module code, a progress bar whose unfilled
// part shows moving stripes while busy, a status and a hint line, up to two
// action buttons and a Close button; Tab moves among the buttons.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "toolkit/controls/accessible_dialog.h"
#include "toolkit/element/element.h"
#include "toolkit/element/motion.h"

namespace vx::ui {

struct Theme;

class ModalDialog : public Element, public AccessibleDialog, public MotionTarget {
 public:
  ModalDialog();
  ~ModalDialog() override;

  Element* HitTest(Point point) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void OnPaintBackground(Renderer& renderer) override;
  // Advances the stripes (period 1.35 s) while busy, open, visible and
  // motion is on; false once it no longer runs.
  bool Tick(double seconds) override;

  // Stores the texts, clears status, progress and code, focuses the first
  // action when it can take focus (else Close), opens and focuses the dialog.
  void Open(std::wstring title_text, std::wstring message_text);
  // Hides and hands focus back; no callback (the handlers that close call
  // onClose after it).
  void Close();
  // Registered exactly while busy, open, visible and motion is on.
  void UpdateMotion();

  void SetTitle(std::wstring text);
  void SetMessage(std::wstring text);
  // The fraction clamped to 0..1 (NaN gives 1); an empty status keeps the
  // current one.
  void SetProgress(float fraction, std::wstring status_text);
  void SetBusy(bool on);
  void SetActions(std::wstring primary_label, std::function<void()> primary, std::wstring secondary_label,
                  std::function<void()> secondary);
  void SetCloseText(std::wstring text);
  void SetHint(std::wstring text);
  // Kept only when it holds exactly n x n bytes; otherwise no code.
  void SetModuleMatrix(std::vector<std::uint8_t> modules, std::int32_t n);

  // A self-drawn action button (index 1 or 2); nothing for an empty label.
  static void PaintButton(const ModalDialog& dialog, const Theme& theme, Renderer& renderer, const Rect& rect,
                          std::wstring_view label, std::uint32_t index);
  // Whether an action button (1 or 2) can take keyboard focus.
  bool CanFocusButton(std::uint32_t index) const;
  // The code's modules are drawn only for a matrix of n x n entries.
  bool HasDrawableCode() const;

  std::function<void()> onClose;
  bool open = false;
  bool DialogShowing() const override { return open && IsVisible(); }
  std::wstring DialogTitle() const override { return title; }
  std::wstring DialogMessage() const override { return message; }
  std::wstring title;
  std::wstring message;
  std::wstring status;
  float progress = 0;
  float animationPhase = 0;
  bool busy = false;
  Rect cardRect;
  Rect closeRect;
  Rect firstRect;
  Rect secondRect;
  std::wstring firstLabel;
  std::wstring secondLabel;
  std::function<void()> onFirst;
  std::function<void()> onSecond;
  bool detailLayout = false;
  bool closable = true;
  std::wstring closeLabel = L"Close";
  std::wstring hint = L"You don't have to wait - scanning continues in the background.";
  bool closeHovered = false;
  bool closePressed = false;
  std::uint32_t hoveredButton = 0;  // 0 none, 1 first, 2 second
  std::uint32_t pressedButton = 0;
  std::uint32_t focusedButton = 0;  // 0 Close, 1 first, 2 second
  std::vector<std::uint8_t> codeModules;
  std::int32_t codeSize = 0;

 private:
  std::uint32_t ButtonAt(Point point) const;
  void CloseAndNotify();
  void PaintProgress(Renderer& renderer, float header_offset, float margin);
  void PaintCloseButton(Renderer& renderer);
  void PaintFocusRing(Renderer& renderer);
};

}  // namespace vx::ui
