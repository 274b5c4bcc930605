// The Shell's chrome around the screens: the choice of the status record, the
// classic title bar and status line, the modern menu bar and status line,
// the message area with its toasts, the toast box, the clickable hotspots
// recorded while drawing, and the CRT scanlines and vignette over it all.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "game/screen/screen.h"
#include "game/shell/chrome.h"
#include "game/shell/shell.h"
#include "game/textmode/renderer_image_sink.h"
#include "game/textmode/text.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/window/window.h"

namespace Vesk {
namespace {

constexpr std::string_view kGameName = "TAVRIN VESK";
constexpr std::string_view kModernGameName = "Tavrin Vesk";
constexpr std::string_view kModernBadge = "TAVRIN";
constexpr float kPanelRadius = 3.0f;
// How far a pulsing hint's panel lies from the status background toward the
// key colour.
constexpr float kHighlightShare = 0.28f;
constexpr float kVignetteOpacity = 0.7f;

CellStyle Swapped(const CellStyle& style) { return {style.background, style.foreground, style.strong}; }

// The chrome's styles taken from the game theme's bar styles.
struct ChromeStyles {
  CellStyle title;          // classic title bar; modern menu bar
  CellStyle titleHotkey;
  CellStyle pressedEntry;
  CellStyle pressedHotkey;
  CellStyle status;
  CellStyle key;
  CellStyle pressedLabel;
  CellStyle pressedKey;
  CellStyle disabled;
  CellStyle commandLine;
  CellStyle notice;  // an information toast in the message area
  CellStyle alert;   // an alert toast in the message area
};

ChromeStyles StylesOf(const Theme& t) {
  ChromeStyles s{.title = t.menuBar,
                 .titleHotkey = t.menuBarHotkey,
                 .pressedEntry = t.menuBarSelected,
                 .pressedHotkey = t.menuBarSelectedHotkey,
                 .status = t.statusBar,
                 .key = t.statusBarKey,
                 .pressedLabel = t.statusBarSelected,
                 .pressedKey = t.statusBarSelectedKey,
                 .disabled = t.statusBarDisabled,
                 .commandLine = t.console,
                 .notice = t.statusBar,
                 .alert = t.statusBarNotice};
  if (t.look == Look::Modern) s.notice = CellStyle{t.Palette(PaletteEntry::Accent), t.menuBar.background};
  return s;
}

// Where one key hint goes on its row: a cell of `width` columns from `left`
// (its hotspot), the key text from `keyColumn` and the label one blank after.
struct HintPlace {
  std::int32_t left = 0;
  std::int32_t width = 0;
  std::int32_t keyColumn = 0;
};

// The clock's text changes by itself every minute: its cells are drawn
// glyph by glyph, so that the title bar's other text keeps its layout and
// no minute leaves a new one behind in the renderer's layout cache.
void MarkClock(Painter& painter, std::int32_t column, std::int32_t row, const std::string& clock) {
  painter.MarkOwnGlyphs({column, row, TextWidth(clock), 1});
}

std::int32_t HintWidth(const KeyHint& hint) { return TextWidth(hint.keyText) + TextWidth(hint.label) + 3; }

// Lays the hints out from column 0, each key + label + 3 wide; `spare`
// columns are shared out over them (hint i gets floor((i+1) spare / n) -
// floor(i spare / n) more) and each text is centred in its cell, at least
// one column in. Without spare columns every key sits one column in.
std::vector<HintPlace> PlaceHints(const std::vector<KeyHint>& hints, std::int32_t spare) {
  std::vector<HintPlace> places;
  places.reserve(hints.size());
  const auto n = static_cast<std::int64_t>(hints.size());
  std::int32_t left = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    const KeyHint& hint = hints[static_cast<std::size_t>(i)];
    const auto extra = static_cast<std::int32_t>((i + 1) * spare / n - i * spare / n);
    const std::int32_t width = HintWidth(hint) + extra;
    const std::int32_t text = HintWidth(hint) - 2;
    places.push_back({.left = left, .width = width, .keyColumn = left + std::max((width - text) / 2, 1)});
    left += width;
  }
  return places;
}

// The column where a further hint would start.
std::int32_t NextHintColumn(const std::vector<HintPlace>& places) {
  return places.empty() ? 1 : places.back().left + places.back().width + 1;
}

// The last `count` code points of a UTF-8 text.
std::string KeepEnd(std::string_view text, std::int32_t count) {
  const std::u32string points = Utf8ToUtf32(text);
  const std::size_t keep = static_cast<std::size_t>(std::max(count, 0));
  if (points.size() <= keep) return std::string(text);
  return Utf32ToUtf8(std::u32string_view(points).substr(points.size() - keep));
}

enum class MessageKind : std::uint8_t { Plain, Notice, Alert };

// Puts the message shortened to the columns between `start` and `free_end`
// (exclusive, one column kept free after `start`) so that it ends just before
// `free_end`; an alert is set on a background one column wider each side.
// Nothing when the message is empty or no more than 3 columns are free.
void DrawMessage(Painter& painter, std::int32_t row, std::int32_t start, std::int32_t free_end,
                 std::string_view message, MessageKind kind, const ChromeStyles& styles, const CellStyle& plain) {
  const std::int32_t free = free_end - start - 1;
  if (message.empty() || free <= 3) return;
  const std::u32string shown = ShortenToCells(Utf8ToUtf32(message), free);
  const auto length = static_cast<std::int32_t>(shown.size());
  const std::int32_t at = free_end - length;
  const std::string text = Utf32ToUtf8(shown);
  if (kind == MessageKind::Alert) {
    painter.FillRect({at - 1, row, length + 2, 1}, styles.alert, U' ');
    painter.PutText(at, row, text, styles.alert);
    return;
  }
  painter.PutText(at, row, text, kind == MessageKind::Notice ? styles.notice : plain);
}

// Whether DrawMessage puts `message` whole between `start` and `free_end`.
bool MessageFits(std::string_view message, std::int32_t start, std::int32_t free_end) {
  return TextWidth(message) <= free_end - start - 1;
}

// An alert is not cut for the key hints: when it does not fit after them,
// they give way from the right end until it does, or none is left.
void GiveWayToAlert(std::string_view message, std::vector<HintPlace>& places, std::int32_t free_end) {
  while (!places.empty() && !MessageFits(message, NextHintColumn(places), free_end)) places.pop_back();
}

// How the message area shows what it shows: an active toast by its kind.
MessageKind MessageKindOf(const Shell& shell) {
  if (!shell.ToastActive()) return MessageKind::Plain;
  return shell.toastKind() == ToastKind::Alert ? MessageKind::Alert : MessageKind::Notice;
}

}  // namespace

// ---- The status record ----

StatusInfo Shell::DescribeTopStatus() const {
  StatusInfo status;
  if (base_ != nullptr) base_->DescribeStatus(status);
  return status;
}

EditorModeInfo Shell::DescribeEditorMode() const {
  if (editor_ == nullptr || editor_->viEnabled == 0) return {};
  return Vesk::DescribeEditorMode(ViKeys::On, editor_->ViStatusText());
}

StatusChoice Shell::ChooseStatusRecord() {
  ClearChromeHotspots();
  StatusChoice choice;
  choice.record = DescribeTopStatus();
  for (std::size_t i = overlays_.size(); i-- > 0;) {
    StatusInfo status;
    overlays_[i]->DescribeStatus(status);
    if (status.filled) {
      choice.record = std::move(status);
      choice.present = true;
      choice.source = overlays_[i].get();
      break;
    }
  }
  if (!choice.present && choice.record.filled) {
    choice.present = true;
    choice.source = base_.get();
  }
  choice.fromTop = choice.present && choice.source == TopScreen();
  statusFromTop_ = choice.fromTop ? 1 : 0;
  return choice;
}

std::string Shell::ClockNow() const {
  return ClockText(interactive_ ? ClockKind::LocalTime : ClockKind::Fixed, std::time(nullptr));
}

std::string Shell::StatusMessage(const EditorModeInfo& mode) const {
  if (ToastActive()) return toastText_;
  const std::string& message = !mode.message.empty() ? mode.message : mainGrid_.statusHint;
  if (!savingOff_) return message;
  std::string marked(kSavingOffMarker);
  if (!message.empty()) marked += " " + message;
  return marked;
}

// ---- Classic chrome ----

void Shell::DrawTitleBar(Painter& painter) {
  const StatusChoice choice = ChooseStatusRecord();
  if (mainGrid_.look == Look::Modern) {
    DrawStatusBar(painter, choice);
    return;
  }
  const ChromeStyles styles = StylesOf(theme_);
  const std::int32_t columns = mainGrid_.columns;
  const std::int32_t last_row = mainGrid_.rows - 1;
  // The title bar belongs to the base screen: its flag also sets the content
  // area and the hit test. Its entries act only while it is on top.
  const StatusInfo base = DescribeTopStatus();
  const HotspotUse entry_use = overlays_.empty() ? HotspotUse::Enabled : HotspotUse::Disabled;
  if (base.titleBarMenu) {
    painter.FillRect({0, 0, columns, 1}, styles.title, U' ');
    std::int32_t end = painter.PutText(1, 0, kGameName, styles.title);
    for (const StatusMenuItem& item : base.menu) {
      const std::int32_t at = end + 3;
      if (item.virtualKey == 0) {
        end = painter.PutMarkup(at, 0, item.label, styles.title, styles.title);
        continue;
      }
      const CellRect spot{at - 1, 0, MarkupWidth(item.label) + 2, 1};
      if (AddChromeHotspot(spot, item.virtualKey, item.modifiers, entry_use)) {
        painter.FillRect(spot, styles.pressedEntry, U' ');
        end = painter.PutMarkup(at, 0, item.label, styles.pressedEntry, styles.pressedHotkey);
      } else {
        end = painter.PutMarkup(at, 0, item.label, styles.title, styles.titleHotkey);
      }
    }
    const std::string right = base.rightText.empty() ? ClockNow() : base.rightText;
    painter.PutText(columns - TextWidth(right) - 1, 0, right, styles.title);
    if (base.rightText.empty()) MarkClock(painter, columns - TextWidth(right) - 1, 0, right);
  }

  if (!choice.present) {
    DrawToastBox(painter);
    return;
  }
  const EditorModeInfo mode = DescribeEditorMode();
  if (mode.prompt != 0) {
    painter.FillRect({0, last_row, columns, 1}, styles.commandLine, U' ');
    std::string line(1, static_cast<char>(mode.prompt));
    line += mode.commandText;
    const std::int32_t end = painter.PutText(0, last_row, KeepEnd(line, columns - 3), styles.commandLine);
    if (painter.CaretVisible()) painter.PutCell(end, last_row, U'_', styles.commandLine);
    return;
  }
  painter.FillRect({0, last_row, columns, 1}, styles.status, U' ');
  std::string right = mode.pendingKeys;
  if (!right.empty()) right += "  ";
  right += mode.modeWord;
  const std::int32_t right_at = columns - TextWidth(right) - 1;
  const std::int32_t free_end = mode.modeWord.empty() ? columns - 1 : right_at - 3;
  const std::string message = StatusMessage(mode);
  const MessageKind message_kind = MessageKindOf(*this);
  std::vector<HintPlace> places = PlaceHints(choice.record.hints, 0);
  if (message_kind == MessageKind::Alert) GiveWayToAlert(message, places, free_end);
  for (std::size_t i = 0; i < places.size(); ++i) {
    const KeyHint& hint = choice.record.hints[i];
    const HintPlace& place = places[i];
    const bool enabled = hint.enabled && choice.fromTop;
    const CellRect spot{place.left, last_row, place.width, 1};
    const bool pressed = AddChromeHotspot(spot, hint.virtualKey, hint.modifiers,
                                          enabled ? HotspotUse::Enabled : HotspotUse::Disabled);
    CellStyle key = styles.key;
    CellStyle label = styles.status;
    if (!enabled) {
      key = styles.disabled;
      label = styles.disabled;
    } else if (pressed) {
      painter.FillRect(spot, styles.pressedLabel, U' ');
      key = styles.pressedKey;
      label = styles.pressedLabel;
    } else if (hint.highlighted && painter.CaretVisible()) {
      key = Swapped(key);
      label = Swapped(label);
    }
    const std::int32_t key_end = painter.PutText(place.keyColumn, last_row, hint.keyText, key);
    painter.PutText(key_end + 1, last_row, hint.label, label);
  }

  if (!mode.modeWord.empty()) painter.PutText(right_at, last_row, right, styles.status);
  DrawMessage(painter, last_row, NextHintColumn(places), free_end, message, message_kind, styles, styles.status);
}

void Shell::DrawToastBox(Painter& painter) {
  if (!ToastActive()) return;
  const std::int32_t columns = mainGrid_.columns;
  const std::int32_t width = std::min(TextWidth(toastText_) + 6, columns - 4);
  const CellRect box{(columns - width) / 2, std::max(mainGrid_.rows - 6, 0), width, 3};
  const CellRect inner = painter.DrawBox(box, "", theme_.dialog, BoxFocus::Inactive, DropShadow::None);
  const CellStyle& style = toastKind_ == ToastKind::Alert ? theme_.dialog.hotkey : theme_.dialog.body;
  const std::string shown = Utf32ToUtf8(ShortenToCells(Utf8ToUtf32(toastText_), inner.width));
  painter.PutTextAligned(inner.x, inner.y, inner.width, shown, style, TextAlign::Center);
}

// ---- Modern chrome ----

namespace {

// The badge's style by what it shows.
CellStyle BadgeStyle(const Theme& theme, std::string_view badge, bool from_overlay) {
  using E = PaletteEntry;
  const vx::Color& text = theme.Palette(E::Screen);
  if (from_overlay || badge == "COMMAND") return {text, theme.Palette(E::Yellow)};
  if (badge == "EDIT" || badge == "INSERT") return {text, theme.Palette(E::Accent)};
  if (badge == "VISUAL" || badge == "VISUAL LINE") return {text, theme.Palette(E::Violet)};
  return {text, theme.Palette(E::Cyan)};
}

}  // namespace

void Shell::DrawStatusBar(Painter& painter, const StatusChoice& choice) {
  const ChromeStyles styles = StylesOf(theme_);
  const std::int32_t columns = mainGrid_.columns;
  const std::int32_t last_row = mainGrid_.rows - 1;
  const StatusInfo base = DescribeTopStatus();
  const EditorModeInfo mode = DescribeEditorMode();
  const HotspotUse entry_use = overlays_.empty() ? HotspotUse::Enabled : HotspotUse::Disabled;
  const MessageKind message_kind = MessageKindOf(*this);
  const std::string message = StatusMessage(mode);
  // An alert that the bar cannot show whole goes to the status line, whose
  // hints give way to it.
  bool alert_below = message_kind == MessageKind::Alert && choice.present && !base.titleBarMenu;

  if (base.titleBarMenu) {
    const std::int32_t row = choice.present ? mainGrid_.rows - 2 : last_row;
    painter.FillRect({0, row, columns, 1}, styles.title, U' ');
    std::string badge;
    bool from_overlay = false;
    for (std::size_t i = overlays_.size(); i-- > 0 && badge.empty();) {
      StatusInfo status;
      overlays_[i]->DescribeStatus(status);
      badge = status.title;
      from_overlay = !badge.empty();
    }
    if (badge.empty() && editor_ != nullptr && editor_->IsVisible()) {
      badge = mode.prompt == ':' ? "COMMAND" : mode.modeWord.empty() ? "EDIT" : mode.modeWord;
    }
    if (badge.empty()) badge = base.title;
    if (badge.empty()) badge = kModernBadge;
    const std::int32_t badge_width = TextWidth(badge);
    const CellRect badge_cells{0, row, badge_width + 2, 1};
    const CellStyle badge_style = BadgeStyle(theme_, badge, from_overlay);
    painter.FillRect(badge_cells, badge_style, U' ');
    painter.PutText(1, row, badge, badge_style);
    painter.MarkBarCells(badge_cells);

    std::int32_t end = badge_width + 3;
    if (base.menu.empty()) {
      end = painter.PutText(end, row, kModernGameName, styles.title);
    } else {
      std::int32_t at = end;
      for (const StatusMenuItem& item : base.menu) {
        const CellRect spot{at - 1, row, MarkupWidth(item.label) + 2, 1};
        if (item.virtualKey != 0 && AddChromeHotspot(spot, item.virtualKey, item.modifiers, entry_use)) {
          end = painter.PutMarkup(at, row, item.label, styles.pressedEntry, styles.pressedHotkey);
          painter.AddPanelShape(spot, styles.pressedEntry.background, styles.key.foreground, kPanelRadius);
        } else {
          const CellStyle& hotkey = item.virtualKey != 0 ? styles.titleHotkey : styles.title;
          end = painter.PutMarkup(at, row, item.label, styles.title, hotkey);
        }
        at = end + 2;
      }
    }
    const std::string right = base.rightText.empty() ? ClockNow() : base.rightText;
    std::int32_t left_of = columns - TextWidth(right) - 1;
    painter.PutText(left_of, row, right, styles.title);
    if (base.rightText.empty()) MarkClock(painter, left_of, row, right);
    if (!mode.pendingKeys.empty()) {
      left_of -= 2 + TextWidth(mode.pendingKeys);
      painter.PutText(left_of, row, mode.pendingKeys, styles.commandLine);
    }
    alert_below = message_kind == MessageKind::Alert && choice.present && !MessageFits(message, end, left_of - 2);
    if (!alert_below) DrawMessage(painter, row, end, left_of - 2, message, message_kind, styles, styles.title);
  }

  if (!choice.present) {
    DrawToastBox(painter);
    return;
  }
  if (mode.prompt != 0) {
    painter.FillRect({0, last_row, columns, 1}, styles.commandLine, U' ');
    painter.PutCell(1, last_row, mode.prompt, styles.commandLine);
    painter.MarkBarCells({1, last_row, 1, 1});
    const std::int32_t end = painter.PutText(2, last_row, KeepEnd(mode.commandText, columns - 4), styles.commandLine);
    if (painter.CaretVisible()) {
      // A thin bar: two font pixels wide, three in from the row's top and bottom.
      const float font_pixel = mainGrid_.cellHeight / 18.0f;
      const vx::Rect cell = mainGrid_.CellRectToPixels({end, last_row, 1, 1});
      PanelShape caret;
      caret.kind = PanelShapeKind::Panel;
      caret.x = cell.x;
      caret.y = cell.y + 3 * font_pixel;
      caret.width = 2 * font_pixel;
      caret.height = std::max(cell.height - 6 * font_pixel, font_pixel);
      caret.fill = styles.commandLine.foreground;
      painter.AddShape(caret);
    }
    return;
  }

  painter.FillRect({0, last_row, columns, 1}, styles.status, U' ');
  const std::vector<KeyHint>& hints = choice.record.hints;
  std::int32_t total = 0;
  for (const KeyHint& hint : hints) total += HintWidth(hint);
  const bool spread = !hints.empty() && total <= columns && !alert_below;
  std::vector<HintPlace> places = PlaceHints(hints, spread ? columns - total : 0);
  if (alert_below) GiveWayToAlert(message, places, columns - 1);
  const vx::Color& key_colour = styles.key.foreground;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const KeyHint& hint = hints[i];
    const HintPlace& place = places[i];
    const bool enabled = hint.enabled && choice.fromTop;
    const CellRect spot{place.left, last_row, place.width, 1};
    const bool pressed = AddChromeHotspot(spot, hint.virtualKey, hint.modifiers,
                                          enabled ? HotspotUse::Enabled : HotspotUse::Disabled);
    CellStyle key{key_colour, styles.status.background};
    CellStyle label = styles.status;
    vx::Color panel{};
    bool with_panel = false;
    if (!enabled) {
      key = styles.disabled;
      label = styles.disabled;
    } else if (pressed) {
      key = styles.pressedKey;
      label = styles.pressedLabel;
      panel = styles.pressedLabel.background;
      with_panel = true;
    } else if (hint.highlighted && painter.CaretVisible()) {
      panel = MixColor(styles.status.background, key_colour, kHighlightShare);
      key.background = panel;
      label.background = panel;
      with_panel = true;
    }
    if (with_panel) painter.FillRect(spot, CellStyle{label.foreground, panel}, U' ');
    const std::int32_t key_end = painter.PutText(place.keyColumn, last_row, hint.keyText, key);
    painter.PutText(key_end + 1, last_row, hint.label, label);
    if (with_panel) painter.AddPanelShape(spot, panel, pressed ? key_colour : panel, kPanelRadius);
  }
  if (alert_below || (!base.titleBarMenu && !spread)) {
    DrawMessage(painter, last_row, NextHintColumn(places), columns - 1, message, message_kind, styles, styles.status);
  }
}

// ---- The CRT effect ----

void Shell::DrawCrtEffect(vx::ui::Renderer& renderer) {
  const float d = FittingDpiScale(window_ != nullptr ? window_->DpiScale() : 1.0f);
  const ScanlineSpacing spacing = CrtScanlineSpacing(mainGrid_);
  const vx::Rect& bounds = Bounds();
  // Device rows: lines start at the grid's origin and repeat up and down.
  const double top = std::floor(bounds.y * d);
  const double bottom = std::ceil((bounds.y + bounds.height) * d);
  const double origin = std::round((bounds.y + mainGrid_.originY * mainScale_) * d);
  const double period = spacing.period;
  double y = origin - std::ceil((origin - top) / period) * period;
  const vx::Color line{0.0f, 0.0f, 0.0f, theme_.scanlineAlpha};
  const float thickness = static_cast<float>(spacing.thickness) / d;
  renderer.PushClip(bounds);
  for (; y < bottom; y += period) {
    renderer.FillRect({bounds.x, static_cast<float>(y / d), bounds.width, thickness}, line);
  }
  renderer.PopClip();
  if (painterImages_.vignette != 0 && imageSink_ != nullptr) {
    imageSink_->DrawImageRegion(painterImages_.vignette, bounds, nullptr, kVignetteOpacity, ImageSampling::Linear);
  }
}

}  // namespace Vesk
