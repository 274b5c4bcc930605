// The open-documents strip's construction and its document model: replacing
// the list, activation, closing with its successor, the natural tab width
// and the plain queries.
#include "toolkit/collections/document_strip.h"

#include <algorithm>
#include <utility>

#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {

DocumentStrip::DocumentStrip() {
  SetName(L"DocumentStrip");
  SetAccessibleName(L"Open documents", false);
  SetFocusable(true);
  SetBackgroundSelector(&Theme::WindowBackground);
  Invalidate(kDirtyPaint);
}

DocumentStrip::~DocumentStrip() = default;

float DocumentStrip::Dip(float value) { return value * UiScale(); }

float DocumentStrip::ButtonSize() { return std::max(Dip(24), ThemeMetricNumber(theme_number::kSmallControlSize)); }

float DocumentStrip::TabWidth(const Document& document) {
  float width = 2 * ThemeMetricNumber(theme_number::kSpacing3);
  if (document.playing) width += ButtonSize() + ThemeMetricNumber(theme_number::kSpacing1);
  if (document.unsaved) width += 2 * ThemeMetricNumber(theme_number::kSpacing2);
  width += MeasureText(document.title, ThemeMetricNumber(theme_number::kFontSize), FontBold::No, 1000000, 0,
                       TextTranslation::Translate, FontItalic::No)
               .width;
  if (document.closable) width += ButtonSize();
  // The limits scale with the UI: at a scale of 1.5 a tab is 108 to 300 wide, whatever its title
  // measures.
  return std::max(std::min(width, Dip(200)), Dip(72));
}

// Counts only the leading run, which equals the number of all pinned documents as long as the list
// is kept pinned first.
std::size_t DocumentStrip::PinnedCount() const {
  std::size_t p = 0;
  while (p < documents.size() && IsPinned(documents[p])) ++p;
  return p;
}

void DocumentStrip::SortPinnedFirst() { std::stable_partition(documents.begin(), documents.end(), IsPinned); }

void DocumentStrip::SetDocuments(std::vector<Document> list) {
  if (list == documents) return;
  // A new list cancels a pending close: the list itself now decides whether that document stays,
  // and a later FinishPendingClose has nothing to remove.
  if (closingId != 0) {
    if (auto it = tabWidths.find(closingId); it != tabWidths.end()) it->second.JumpTo(0);
    closingId = 0;
  }
  // The old ids are saved before the list is overwritten, because the append test below compares
  // against them.
  std::vector<std::uint64_t> old_ids;
  old_ids.reserve(documents.size());
  for (const Document& d : documents) old_ids.push_back(d.id);

  documents = std::move(list);
  // The stable sort keeps the owner's order within the pinned and the other documents.
  if (!std::is_partitioned(documents.begin(), documents.end(), IsPinned)) SortPinnedFirst();

  const std::size_t old_count = old_ids.size();
  // True only when the old ids all keep their places and one document follows them, so [1, 2] to
  // [1, 2, 3] animates tab 3 open from zero, while [1, 3, 2] shows all tabs at full width. The
  // test runs after sorting, since a new pinned tab may have moved ahead of the others.
  bool single_append = documents.size() == old_count + 1;
  for (std::size_t i = 0; single_append && i < old_count; ++i) single_append = documents[i].id == old_ids[i];

  std::unordered_map<std::uint64_t, AnimatedFloat> widths;
  const float flash_ms = ThemeMetricNumber(theme_number::kMotionMediumMs);
  for (const Document& d : documents) {
    if (widths.contains(d.id)) continue;  // the first document with an id wins
    const float w = TabWidth(d);
    AnimatedFloat width;
    width.SetDuration(flash_ms);
    if (single_append && static_cast<std::size_t>(IndexOfDocument(d.id)) == old_count) {
      width.JumpTo(0);
      width.AnimateTo(w);
      Register();
    } else {
      width.JumpTo(w);
    }
    widths.emplace(d.id, width);
  }
  tabWidths = std::move(widths);

  // When the active document is gone, or none was active, the first one takes over without either
  // activation callback being called.
  if (IndexOfDocument(activeId) < 0 || activeId == 0) activeId = documents.empty() ? 0 : documents.front().id;

  const int playing = PlayingDocumentIndex();
  const std::size_t p = PinnedCount();
  // Scrolls left just far enough to bring a playing tab back. Checking against p first matters
  // because the subtraction is unsigned and would wrap for a pinned tab.
  if (playing >= 0 && static_cast<std::size_t>(playing) >= p && playing - p < scrollOffset)
    scrollOffset = playing - p;

  // Hover, press and drag state refer to positions in the old list, so none of it may outlive the
  // replacement.
  hoverIndex = -1;
  hoverCloseIndex = -1;
  ClearPress();
  Invalidate(kDirtyPaint);
  ResetDrag();
  Invalidate(kDirtyAll);
}

// Id 0 clears the activation, while an unknown id is ignored. onActivationChanging runs while
// activeId still holds the previous document; onDocumentActivated runs after the change and is not
// called for id 0.
void DocumentStrip::ActivateDocument(std::uint64_t id, Element* focused) {
  if (id == activeId) return;
  const int index = IndexOfDocument(id);
  if (id != 0 && index < 0) return;
  if (onActivationChanging) onActivationChanging(activeId, id, focused);
  activeId = id;
  if (index >= 0) ScrollToReveal(static_cast<std::uint64_t>(index));
  Invalidate(kDirtyPaint);
  if (activeId != 0 && onDocumentActivated) onDocumentActivated(activeId);
}

void DocumentStrip::ActivateDocument(std::uint64_t id) { ActivateDocument(id, FocusedElement()); }

void DocumentStrip::ActivateDocumentAt(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= documents.size()) return;
  ActivateDocument(documents[static_cast<std::size_t>(index)].id, FocusedElement());
}

int DocumentStrip::ActiveDocumentIndex() const { return activeId == 0 ? -1 : IndexOfDocument(activeId); }

// True means the close was accepted, not that it is complete: the document stays in the list until
// its width animation ends, or is already removed on return when nothing animates.
bool DocumentStrip::RequestCloseDocument(std::uint64_t id) {
  const Document* document = FindDocument(id);
  if (!document || !document->closable) return false;
  if (onCloseRequested && !onCloseRequested(id)) return false;
  // Only one close is pending at a time: an earlier one still animating is
  // completed now, or its tab would stay in the list at width 0.
  if (closingId != 0 && closingId != id) {
    FinishPendingClose();
    if (IndexOfDocument(id) < 0) return false;  // the owner's activation callback replaced the list
  }
  closingId = id;
  // Looked up only after the earlier close is finished, because that erases a map entry and its
  // callback may replace the whole map.
  AnimatedFloat& width = tabWidths[id];
  width.SetDuration(ThemeMetricNumber(theme_number::kMotionFastMs));
  width.AnimateTo(0);
  Register();
  // With motion off, or a width that has nothing to animate, the close completes within this call.
  if (MotionEnabled() && width.animating) {
    Invalidate(kDirtyPaint);
    return true;
  }
  width.JumpTo(0);
  FinishPendingClose();
  Invalidate(kDirtyPaint);
  return true;
}

void DocumentStrip::FinishPendingClose() {
  if (closingId == 0) return;
  const std::uint64_t id = closingId;
  const int i = IndexOfDocument(id);
  // Cleared before the owner is called back, so a nested call to this method returns at once
  // instead of removing a second document.
  closingId = 0;
  if (i < 0) return;
  documents.erase(documents.begin() + i);
  tabWidths.erase(id);
  if (id == activeId) {
    const std::size_t n = documents.size();
    // The tab that moved into the closed one's place becomes active, or the new last tab if the
    // closed one was last: closing index 2 of 3 gives min(1, 2) = 1. An emptied list leaves 0.
    activeId = n == 0 ? 0 : documents[std::min(n - 1, static_cast<std::size_t>(i))].id;
    if (activeId != 0 && onDocumentActivated) onDocumentActivated(activeId);
  }
  Invalidate(kDirtyAll);
}

// Only ever lowers scrollOffset, making the tab the first unpinned one shown; pinned tabs do not
// scroll and need nothing.
void DocumentStrip::ScrollToReveal(std::uint64_t index) {
  if (index >= documents.size() || IsPinned(documents[index])) return;
  const std::size_t p = PinnedCount();
  if (index >= p && index - p < scrollOffset) scrollOffset = index - p;
}

// The pointer refers into the documents vector, so it must not be kept across a change to the
// list.
const DocumentStrip::Document* DocumentStrip::FindDocument(std::uint64_t id) const {
  const int i = IndexOfDocument(id);
  return i < 0 ? nullptr : &documents[static_cast<std::size_t>(i)];
}

DocumentStrip::Document* DocumentStrip::FindDocument(std::uint64_t id) {
  const int i = IndexOfDocument(id);
  return i < 0 ? nullptr : &documents[static_cast<std::size_t>(i)];
}

// With duplicate ids the first match wins, in line with the widths SetDocuments stores.
int DocumentStrip::IndexOfDocument(std::uint64_t id) const {
  for (std::size_t i = 0; i < documents.size(); ++i)
    if (documents[i].id == id) return static_cast<int>(i);
  return -1;
}

int DocumentStrip::PlayingDocumentIndex() const {
  for (std::size_t i = 0; i < documents.size(); ++i)
    if (documents[i].playing) return static_cast<int>(i);
  return -1;
}

}  // namespace vx::ui
