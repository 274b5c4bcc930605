// The headless host's layout audit: read-only checks over the laid-out tree
// (overlapping siblings, tight button rows, visible elements without area,
// children overflowing their parent, heights below the minimum, redundant or
// missing help texts) and a text dump of the tree. Findings are lines with
// DIP values of one decimal, formatted independently of the locale.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwctype>
#include <functional>
#include <limits>
#include <system_error>

#include "toolkit/controls/button.h"
#include "toolkit/element/element.h"
#include "toolkit/element/panels/command_bar.h"
#include "toolkit/element/scroll_viewer.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui {

namespace {

// Tolerances of the checks, in DIPs.
constexpr float kOverlapTolerance = 0.5f;
// Used by AuditGeometry, while AuditOverlaps uses the tighter value above. Siblings overlapping by
// 0.8 x 0.8 DIPs are reported by AuditOverlaps only.
constexpr float kSiblingOverlapTolerance = 1.0f;
constexpr float kEdgeTolerance = 0.5f;

// Appends the ASCII text as UTF-16 units.
void AppendAscii(std::wstring& out, const char* begin, const char* end) {
  for (const char* c = begin; c != end; ++c) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
}

// The decimal of (value + 0.5) truncated toward zero into 32 bits, saturated
// at the ends of the range (NaN gives 0).
std::int32_t RoundedHalfUp(float value) {
  // Adding in double keeps the sum exact enough for the range tests, which must come before the
  // cast because casting an out-of-range value is undefined. 31.4 gives 31, 31.5 gives 32 and -1.7
  // gives -1.
  const double v = static_cast<double>(value) + 0.5;
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// A command bar parent that lists the element as moved out of the bar.
bool MovedOutOfCommandBar(const Element* element) {
  // Without a parent the cast yields null and the answer is false. The geometry and height checks
  // use this to excuse items the bar does not show.
  auto* bar = dynamic_cast<CommandBar*>(element->Parent());
  return bar && !bar->IsItemShown(element);
}


}  // namespace

std::wstring HeadlessHost::FormatDip(float value) {
  // Large enough for any double in fixed notation with one decimal.
  char buffer[std::numeric_limits<double>::max_exponent10 + 32];
  const double v = static_cast<double>(value);
  std::wstring out;
  // NaN is spelled out here so that its text does not depend on the library.
  if (std::isnan(v)) {
    out = std::signbit(v) ? L"-nan" : L"nan";
    return out;
  }
  // to_chars writes no terminator, so result.ptr marks the end of the text. 12.34 becomes "12.3".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 1);
  AppendAscii(out, buffer, result.ptr);
  return out;
}

// Position first, then size after two spaces, as in "(0.0, 8.0  120.0 x 32.0)".
std::wstring HeadlessHost::FormatRect(const Rect& rect) {
  return L"(" + FormatDip(rect.x) + L", " + FormatDip(rect.y) + L"  " + FormatDip(rect.width) + L" x " +
         FormatDip(rect.height) + L")";
}

// The index matters only for elements with neither name, and its meaning is the caller's:
// CollectNodes passes the position in the whole list, AuditOverlaps the position among the
// siblings. The same "node3" in two reports may be different elements.
std::wstring HeadlessHost::DescribeElement(const Element* element, std::int32_t index) {
  if (!element->Name().empty()) return element->Name();
  if (!element->AccessibleName().empty()) return L"<" + element->AccessibleName() + L">";
  return L"node" + std::to_wstring(index);
}

// Strips any trailing mix of dots and spaces and ignores case, so "Save as..." and "save as"
// compare equal. Leading and inner spaces stay.
std::wstring HeadlessHost::NormalizeLabelText(std::wstring text) {
  while (!text.empty() && (text.back() == L'.' || text.back() == L' ')) text.pop_back();
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

// Fills the list in preorder, each parent before its children, and the list's size at that moment
// numbers the node. Hidden elements are included too; callers filter on EffectivelyVisible.
void HeadlessHost::CollectNodes(Element* element, std::uint32_t depth, bool parent_visible,
                                std::vector<NodeRecord>& out) const {
  if (!element) return;
  NodeRecord record;
  record.Node = element;
  record.Label = DescribeElement(element, static_cast<std::int32_t>(out.size()));
  record.Bounds = element->Bounds();
  record.Depth = depth;
  record.Visible = element->IsVisible();
  record.EffectivelyVisible = parent_visible && record.Visible;
  // Read out before the record is moved into the list.
  const bool visible = record.EffectivelyVisible;
  out.push_back(std::move(record));
  for (const auto& child : element->Children()) CollectNodes(child.get(), depth + 1, visible, out);
}

// Compares siblings only. A null root means the host's whole tree, and a gap of zero or less means
// the theme's Spacing2.
HeadlessHost::OverlapReport HeadlessHost::AuditOverlaps(Element* root, float minimum_gap) const {
  OverlapReport report;
  if (!root) root = root_.get();
  if (!root) return report;
  const float gap_needed = minimum_gap > 0 ? minimum_gap : CurrentTheme().Spacing2;
  auto usable = [](const Element* e) { return e && e->IsVisible() && HasArea(e->Bounds()); };

  auto examine_pairs = [&](const Element& parent) {
    const auto& children = parent.Children();
    for (std::size_t i = 0; i < children.size(); ++i) {
      const Element* a = children[i].get();
      if (!usable(a)) continue;
      for (std::size_t j = i + 1; j < children.size(); ++j) {
        const Element* b = children[j].get();
        if (!usable(b)) continue;
        // Counted before the overlay test, so pairs with an overlay are examined but never
        // reported.
        ++report.PairsExamined;
        if (a->IsOverlay() || b->IsOverlay()) continue;
        const Rect& ra = a->Bounds();
        const Rect& rb = b->Bounds();
        const float left = std::max(ra.x, rb.x);
        const float right = std::min(ra.x + ra.width, rb.x + rb.width);
        const float top = std::max(ra.y, rb.y);
        const float bottom = std::min(ra.y + ra.height, rb.y + rb.height);
        const auto ia = static_cast<std::int32_t>(i);
        const auto jb = static_cast<std::int32_t>(j);
        // The intersection must exceed the tolerance in both directions. With a spanning x 0 to
        // 100 and b x 96 to 196, both 32 high at the same y, the finding reads "4.0 x 32.0".
        if (left < right && top < bottom && right - left > kOverlapTolerance && bottom - top > kOverlapTolerance) {
          report.Overlaps.push_back(DescribeElement(a, ia) + L" overlaps " + DescribeElement(b, jb) + L" by " +
                                    FormatDip(right - left) + L" x " + FormatDip(bottom - top) + L" dip " +
                                    FormatRect(ra) + L" and " + FormatRect(rb));
          // A pair reported as overlapping is not reported again as a tight gap.
          continue;
        }
        if (!dynamic_cast<const Button*>(a) || !dynamic_cast<const Button*>(b)) continue;
        // One row: more than half of the shorter one overlaps vertically.
        if (!(bottom - top > 0.5f * std::min(ra.height, rb.height))) continue;
        // The distance is from the right edge of the left button to the left edge of the other,
        // and is slightly negative for an overlap within the tolerance. With 8 needed, a gap of 6
        // is reported (6.5 < 8), while 7.5 passes.
        const float gap = rb.x > ra.x ? rb.x - (ra.x + ra.width) : ra.x - (rb.x + rb.width);
        if (gap + kOverlapTolerance < gap_needed)
          report.TightGaps.push_back(DescribeElement(a, ia) + L" and " + DescribeElement(b, jb) + L" are " +
                                     FormatDip(gap) + L" dip apart, under the " + FormatDip(gap_needed) +
                                     L" dip a row needs " + FormatRect(ra) + L" and " + FormatRect(rb));
      }
    }
  };

  // A std::function lets the lambda call itself. Once an element is hidden, examine stays false
  // for its whole subtree, so no pair below it is compared.
  std::function<void(const Element&, bool)> visit = [&](const Element& e, bool examine) {
    if (examine && e.IsVisible()) examine_pairs(e);
    const bool below = examine && e.IsVisible();
    for (const auto& child : e.Children())
      if (child) visit(*child, below);
  };
  visit(*root, true);
  return report;
}

// Two passes over one list: area and overflow first, sibling overlaps second, so the overlap lines
// come last.
std::vector<std::wstring> HeadlessHost::AuditGeometry() const {
  std::vector<std::wstring> lines;
  std::vector<NodeRecord> records;
  CollectNodes(root_.get(), 0, true, records);
  for (const NodeRecord& r : records) {
    if (!r.EffectivelyVisible) continue;
    if (!HasArea(r.Bounds)) {
      if (!MovedOutOfCommandBar(r.Node))
        lines.push_back(r.Label + L": visible but has no area " + FormatRect(r.Bounds));
      continue;
    }
    // Content of a scroll viewer or of a clipping parent may extend past the edges, and a parent
    // without area gives nothing to compare with.
    const Element* parent = r.Node->Parent();
    if (!parent || !HasArea(parent->Bounds()) || dynamic_cast<const ScrollViewer*>(parent) ||
        parent->ClipsChildren())
      continue;
    // The bounds are compared directly, so parent and child must be in the same coordinate space.
    // With a parent ending at x 100, a child ending at 100.5 passes and one ending at 100.6 is
    // reported.
    const Rect& p = parent->Bounds();
    const Rect& b = r.Bounds;
    if (p.x - kEdgeTolerance > b.x || p.y - kEdgeTolerance > b.y || b.x + b.width > p.x + p.width + kEdgeTolerance ||
        b.y + b.height > p.y + p.height + kEdgeTolerance)
      lines.push_back(r.Label + L": overflows its parent " + FormatRect(b) + L" outside " + FormatRect(p));
  }
  // std::less orders unrelated pointers reliably, which the built-in < does not promise. It makes
  // each pair count once, under the element with the lower address, so the order of names in a
  // line can differ between runs.
  const std::less<const Element*> address_order;
  for (const NodeRecord& r : records) {
    const Element* e = r.Node;
    if (!r.EffectivelyVisible || !e->Parent()) continue;
    for (const auto& sibling : e->Parent()->Children()) {
      const Element* s = sibling.get();
      if (!s || s == e || !s->IsVisible() || address_order(s, e) || e->IsOverlay() || s->IsOverlay()) continue;
      const Rect& sb = s->Bounds();
      if (!HasArea(sb)) continue;
      const Rect& eb = r.Bounds;
      const float left = std::max(sb.x, eb.x);
      const float right = std::min(sb.x + sb.width, eb.x + eb.width);
      const float top = std::max(sb.y, eb.y);
      const float bottom = std::min(sb.y + sb.height, eb.y + eb.height);
      if (left < right && top < bottom && right - left > kSiblingOverlapTolerance &&
          bottom - top > kSiblingOverlapTolerance)
        lines.push_back(r.Label + L" overlaps sibling " + DescribeElement(s, 0) + L" over " +
                        FormatRect({left, top, right - left, bottom - top}));
    }
  }
  return lines;
}

// The icon-button check covers effectively visible buttons only, while the help-text check covers
// hidden elements too.
HeadlessHost::LabelReport HeadlessHost::AuditLabels() const {
  LabelReport report;
  std::vector<NodeRecord> records;
  CollectNodes(root_.get(), 0, true, records);
  for (const NodeRecord& r : records) {
    Element* e = r.Node;
    const auto* button = dynamic_cast<const Button*>(e);
    const std::wstring_view help = e->HelpText(Point{});
    if (r.EffectivelyVisible && button && button->Icon && button->Label.empty()) {
      ++report.IconButtonsExamined;
      if (help.empty())
        report.IconButtonsWithoutHelp.push_back(e->AccessibleName().empty() ? r.Label : e->AccessibleName());
    }
    if (!help.empty()) {
      ++report.HelpTextsExamined;
      // The name "Save" with the help "save." is redundant, as both normalize to "save". An
      // element without an accessible name is counted but cannot be redundant.
      if (!e->AccessibleName().empty() &&
          NormalizeLabelText(e->AccessibleName()) == NormalizeLabelText(std::wstring(help)))
        report.RedundantHelpTexts.push_back(e->AccessibleName());
    }
  }
  return report;
}

// Appends to layout_warnings_ without clearing it, so repeated calls add up. Does nothing unless
// layout checks are on.
void HeadlessHost::CheckMinimumHeights() {
  if (!layout_checks_) return;
  std::vector<NodeRecord> records;
  CollectNodes(root_.get(), 0, true, records);
  for (const NodeRecord& r : records) {
    if (!r.EffectivelyVisible || MovedOutOfCommandBar(r.Node)) continue;
    const float minimum = r.Node->MinimumSize().height;
    // The half DIP matches the rounding in the message. With a minimum of 32, a height of 31.5
    // passes, while 31.4 is reported as 31 below 32.
    if (minimum <= 0 || r.Bounds.height + 0.5f >= minimum) continue;
    layout_warnings_.push_back(r.Label + L": arranged height " + std::to_wstring(RoundedHalfUp(r.Bounds.height)) +
                               L" dip below minimum " + std::to_wstring(RoundedHalfUp(minimum)));
  }
}

std::wstring HeadlessHost::DumpTree() const {
  std::wstring out;
  std::vector<NodeRecord> records;
  CollectNodes(root_.get(), 0, true, records);
  for (const NodeRecord& r : records) {
    out.append(2 * static_cast<std::size_t>(r.Depth), L' ');
    out += r.Label;
    out += L"  ";
    out += FormatRect(r.Bounds);
    // "[hidden]" marks an element whose own flag is off; "[parent hidden]" one that is visible
    // itself but lies under a hidden ancestor.
    if (!r.EffectivelyVisible) out += r.Visible ? L"  [parent hidden]" : L"  [hidden]";
    out += L'\n';
  }
  return out;
}

}  // namespace vx::ui
