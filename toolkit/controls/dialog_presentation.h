// What every stock dialog shares: opening in place with the focus to hand
// back recorded in a per-thread map, the close sequence that gives it back,
// the construction settings, scrim and measure of the dialog element, the
// centred placement of a card, and the dialog card built from child
// elements. A dialog is an element of its window's own tree over a scrim,
// not a window of its own. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/geometry.h"
#include "base/keys.h"
#include "toolkit/element/element.h"
#include "toolkit/element/panels/dock_panel.h"

namespace vx::ui {

class Renderer;

// Dialog (by address, only compared) to the element that had focus before
// it opened.
using DialogFocusTable = std::unordered_map<const Element*, std::weak_ptr<Element>>;
// The calling thread's table, made on first use.
DialogFocusTable& DialogFocusMap();

// Opens a dialog in place: unless it is already open, records the focused
// element when it lies outside the dialog; then sets `open`, shows the
// dialog and requests layout and paint. The caller focuses the dialog or a
// field of it afterwards.
void ShowDialog(Element& dialog, bool& open);
// Gives focus back to the element recorded at opening when it is alive and
// in the dialog's tree; forgets the record either way.
void RestoreDialogFocus(Element& dialog);
// Forgets the dialog's record without focusing anything. Every dialog's
// destructor calls it, so a later dialog at the same address never takes an
// old record.
void ForgetDialogFocus(const Element& dialog);
// The close sequence's first part: false when not open; otherwise clears
// `open`, hides the dialog, requests layout and paint, hands focus back and
// answers true. The caller then runs its callbacks.
bool HideDialog(Element& dialog, bool& open);
inline bool CloseDialog(Element& dialog, bool& open) { return HideDialog(dialog, open); }
// Runs a copy of an owner's callback when it is set, so that the callback
// may replace itself or destroy the dialog that runs it.
void RunDialogCallback(const std::function<void()>& callback);

// The stock dialog's element settings: a modal focus scope, a transparent
// inline background, hidden; with the name, overlay and focusable flags given.
// `clips_off` clears the clip flag explicitly.
enum class DialogOverlay { No, Yes };
enum class DialogFocusable { No, Yes };
enum class DialogClipsOff { No, Yes };
void ApplyStockDialogSettings(Element& dialog, std::wstring name, DialogOverlay overlay, DialogFocusable focusable,
                              DialogClipsOff clips_off);
// The dialog asks for the whole space offered (800 x 600 when unbounded).
Size StockDialogDesiredSize(const SizeConstraints& constraints);
// The scrim over the dialog's bounds while open.
void PaintDialogScrim(Renderer& renderer, const Element& dialog, bool open);
// The hit test of a dialog built from children: nothing while closed or
// hidden or outside its bounds; inside, the child under the point, else the
// dialog itself, so that nothing behind the scrim is reached.
Element* HitTestDialogChildren(Element& dialog, bool open, Point point);

// The anchor placement that centres a child of the size in its parent.
ElementPlacement CenteredPlacement(float width, float height);
// Sizes a card to the area less the margin (at least 0) on each side,
// limited to the maximum (a maximum of 0 or less gives 0), centres it with
// CenteredPlacement and returns the size it got (also in `out`).
Size MakeDialogPlacement(Element& card, Size& out, const Rect& area, Size maximum, float margin);
inline Size PlaceCenteredChild(Element& card, const Rect& area, Size preferred, float margin) {
  Size out;
  return MakeDialogPlacement(card, out, area, preferred, margin);
}
// A self-painted card centred in the bounds: width min(bounds width - 48,
// maximum width), never below 0, so a tiny area gives an empty card rather
// than one that every click misses.
Rect CenterDialogCard(const Rect& bounds, float maximum_width, float height);

// The top of a dialog card's body: under retro frames the frame margin, the
// caption and theme metric 1584; otherwise theme metrics 1592 + 1560 + 1588
// (35 in the default theme).
float DialogHeaderHeight();

// The card of a dialog built from children: themed fill, border, radius and
// the elevation-4 shadow, painted as a retro window with a caption under
// retro frames. It places a header child (hidden under retro frames, whose
// caption shows the title, so the title shows once in every look) and a
// body child below it. Header and body are held weakly: the element tree
// owns them.
class DialogCard : public AnchorPanel {
 public:
  DialogCard();
  ~DialogCard() override;

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaintBackground(Renderer& renderer) override;

  // Nothing for the same text; else stored, made the accessible name and
  // repainted.
  void SetTitle(std::wstring title);
  const std::wstring& Title() const { return title_; }
  // The header placed along the top edge, inset by `inset` DIPs each side.
  void SetHeader(const std::shared_ptr<Element>& header, float inset);
  // The header keeps its own placement; only its visibility follows the look.
  void AttachHeader(const std::shared_ptr<Element>& header);
  // The body's top edge goes `offset` DIPs below the header.
  void SetBody(const std::shared_ptr<Element>& body, float offset);
  // Applies the header's visibility and placement and the body's top.
  void RefreshStyle();
  void PlaceContent() { RefreshStyle(); }
  static float BodyTop() { return DialogHeaderHeight(); }

 private:
  std::wstring title_;
  std::weak_ptr<Element> header_;
  std::weak_ptr<Element> body_;
  float header_inset_ = 0;
  float body_offset_ = 0;
  bool place_header_ = false;
};

}  // namespace vx::ui
