// The about dialog: the application's name, tagline, description, version
// and build, an icon and a row of link buttons that open web pages or files
// with the desktop's opener. Opened as a splash it shows only the splash
// picture over a soft shadow, or, without one, a short card with the name,
// the tagline and two status lines; any click closes the splash.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/geometry.h"
#include "toolkit/controls/accessible_dialog.h"
#include "toolkit/element/element.h"

namespace vx::ui {

class AboutDialog : public Element, public AccessibleDialog {
 public:
  // Label and target (an address or a path).
  using Link = std::pair<std::wstring, std::wstring>;

  AboutDialog();
  ~AboutDialog() override;

  Element* HitTest(Point point) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;
  // The painted link buttons and the close button, as buttons for assistive
  // technology: links first, then "Close" (none in the splash form).
  std::uint32_t AccessibleItemCount() override;
  std::wstring AccessibleItemName(std::uint32_t index) override;
  Rect AccessibleItemBounds(std::uint32_t index) override;
  bool IsAccessibleItemSelected(std::uint32_t index) override;
  bool IsAccessibleItemInvokable(std::uint32_t index) override;
  void InvokeAccessibleItem(std::uint32_t index) override;
  std::uint8_t AccessibleItemKind(std::uint32_t index) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  void OnPaintBackground(Renderer& renderer) override;

  // The full card, opened and focused.
  void Open();
  // The splash form, opened and focused.
  void OpenAsSplash();
  void OpenSplash() { OpenAsSplash(); }
  // Closes (and returns to the full form) before onClose runs.
  void Close();
  // Store the texts and links and request layout and paint.
  void SetInfo(std::wstring title_text, std::wstring subtitle_text, std::wstring description_text,
               std::vector<Link> link_list, std::wstring build_text);
  // The splash's two status lines; no repaint.
  void SetExtraTexts(std::wstring line1, std::wstring line2);
  // Opens a link's target (linkOpener, else the desktop's opener); the
  // dialog stays open. Nothing for an index outside the links.
  void OpenLink(std::size_t index);
  // The version line: "Version {0} | Built {1}", "Version {0}" or
  // "Build: {0}", translated and formatted.
  std::wstring VersionLine() const;

  std::function<void()> onClose;
  // Opens a link's target; when empty, the desktop's opener does.
  std::function<void(const std::wstring&)> linkOpener;
  bool open = false;
  bool DialogShowing() const override { return open && IsVisible(); }
  std::wstring DialogTitle() const override { return title; }
  std::wstring DialogMessage() const override { return description; }
  bool splash = false;
  std::wstring title;
  std::wstring subtitle;
  std::wstring description;
  std::wstring version;
  std::wstring build;
  std::wstring splashLine1;
  std::wstring splashLine2;
  std::vector<Link> links;
  std::uint32_t iconImage = 0;    // 0: none
  std::uint32_t splashImage = 0;  // the splash picture; 0: none
  // Set by OnArrange (the splash picture's rectangle while it is painted).
  Rect cardRect;
  Rect iconRect;
  Rect closeRect;
  std::vector<Rect> linkRects;
  std::int32_t hoveredLink = -1;

 private:
  void OpenIn(bool splash_form);
  std::int32_t LinkAt(Point point) const;
  // True when the splash picture was painted (it has a size).
  bool PaintSplashPicture(Renderer& renderer);
};

}  // namespace vx::ui
