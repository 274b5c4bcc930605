// The SVG subset's parser and DOM: a small XML reader for icon documents,
// element attributes with typed getters and setters, and live paints.
#include "platform/d2d/svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>

#include "base/utf.h"
#include "platform/d2d/internal.h"

namespace d2d {
namespace svg {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Returns a view into the caller's text, so the result lives no longer than that text does.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters only and does not depend on the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

// Returns -1 for a character that is not a hex digit; callers must test for it before using the
// value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct NamedColor {
  const char* name;
  std::uint32_t rgb;
};

// ParseColor searches this table in order and ignores case; alternative spellings such as gray and
// grey have their own entries.
constexpr NamedColor kNamedColors[] = {
    {"black", 0x000000},  {"white", 0xFFFFFF},   {"red", 0xFF0000},   {"green", 0x008000},  {"blue", 0x0000FF},
    {"yellow", 0xFFFF00}, {"cyan", 0x00FFFF},    {"aqua", 0x00FFFF},  {"magenta", 0xFF00FF}, {"fuchsia", 0xFF00FF},
    {"gray", 0x808080},   {"grey", 0x808080},    {"silver", 0xC0C0C0}, {"maroon", 0x800000}, {"olive", 0x808000},
    {"lime", 0x00FF00},   {"navy", 0x000080},    {"purple", 0x800080}, {"teal", 0x008080},   {"orange", 0xFFA500},
};

ColorF FromRgb(std::uint32_t rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1};
}

}  // namespace

// The whole trimmed text must be a number, so "12px" fails here. On failure *value is left alone.
bool ParseNumber(std::string_view text, float* value) {
  text = Trim(text);
  // from_chars does not accept a leading plus sign, so it is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  float v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars also reads "inf" and "nan", which the finite test turns away.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// A percentage keeps its written number, so "50%" gives 50 with PERCENTAGE, not 0.5. "12px" and
// "12" both give 12 as NUMBER; other unit suffixes fail in ParseNumber.
bool ParseLength(std::string_view text, SvgLength* value) {
  text = Trim(text);
  SvgLength length;
  if (!text.empty() && text.back() == '%') {
    length.units = SvgLengthUnits::PERCENTAGE;
    text.remove_suffix(1);
  } else if (text.size() > 2 && text.substr(text.size() - 2) == "px") {
    text.remove_suffix(2);
  }
  if (!ParseNumber(text, &length.value)) return false;
  *value = length;
  return true;
}

bool ParseColor(std::string_view text, ColorF* color) {
  text = Trim(text);
  if (text.size() == 4 && text[0] == '#') {
    int d[3];
    for (int i = 0; i < 3; ++i) {
      if ((d[i] = HexDigit(text[i + 1])) < 0) return false;
    }
    *color = {d[0] * 17 / 255.0f, d[1] * 17 / 255.0f, d[2] * 17 / 255.0f, 1};
    return true;
  }
  if (text.size() == 7 && text[0] == '#') {
    std::uint32_t rgb = 0;
    for (int i = 1; i < 7; ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0) return false;
      rgb = rgb * 16 + static_cast<std::uint32_t>(d);
    }
    *color = FromRgb(rgb);
    return true;
  }
  if (text.size() > 5 && text.substr(0, 4) == "rgb(" && text.back() == ')') {
    // Drops "rgb(" and the closing bracket, five characters in all. "rgb(255, 50%, 0)" then yields
    // 1, 0.5 and 0.
    std::string_view rest = text.substr(4, text.size() - 5);
    float c[3];
    for (int i = 0; i < 3; ++i) {
      const std::size_t comma = rest.find(',');
      // The third part takes all that remains, so a fourth component leaves a comma in it and
      // ParseNumber rejects the colour.
      std::string_view part = Trim(i < 2 ? rest.substr(0, comma) : rest);
      if (i < 2 && comma == std::string_view::npos) return false;
      const bool percent = !part.empty() && part.back() == '%';
      if (percent) part.remove_suffix(1);
      if (!ParseNumber(part, &c[i])) return false;
      // Out-of-range components are clamped, not refused: 300 becomes 1 and -5 becomes 0.
      c[i] = std::clamp(percent ? c[i] / 100.0f : c[i] / 255.0f, 0.0f, 1.0f);
      if (i < 2) rest.remove_prefix(comma + 1);
    }
    *color = {c[0], c[1], c[2], 1};
    return true;
  }
  if (EqualsIgnoringCase(text, "transparent")) {
    *color = {0, 0, 0, 0};
    return true;
  }
  for (const NamedColor& n : kNamedColors) {
    if (EqualsIgnoringCase(text, n.name)) {
      *color = FromRgb(n.rgb);
      return true;
    }
  }
  return false;
}

// Keywords match by exact case, unlike colour names. Success replaces the whole paint, including
// its link to an element, so a caller that wants it attached must set the link afterwards.
bool ParsePaint(std::string_view text, SvgPaint* paint) {
  text = Trim(text);
  if (text == "none") {
    *paint = SvgPaint(SvgPaintType::NONE, {0, 0, 0, 1}, {});
    return true;
  }
  if (text == "currentColor") {
    *paint = SvgPaint(SvgPaintType::CURRENT_COLOR, {0, 0, 0, 1}, {});
    return true;
  }
  if (text.substr(0, 5) == "url(#") {
    // Text after the closing bracket is ignored, so "url(#g) red" gives a URI paint with id "g".
    const std::size_t close = text.find(')');
    if (close == std::string_view::npos) return false;
    *paint = SvgPaint(SvgPaintType::URI, {0, 0, 0, 1}, std::string(text.substr(5, close - 5)));
    return true;
  }
  ColorF c;
  if (!ParseColor(text, &c)) return false;
  *paint = SvgPaint(SvgPaintType::COLOR, c, {});
  return true;
}

}  // namespace svg

namespace {

// to_chars writes the shortest text that reads back as the same float, with a point as the decimal
// sign in any locale.
std::string FormatNumber(float v) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string FormatColor(const ColorF& c) {
  // Clamping keeps each channel to two hex digits, so the text and its terminator fit the 8 bytes
  // exactly. 0.5 rounds from 127.5 to 128, written as 80. Alpha is not written.
  auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
  return buffer;
}

}  // namespace

// ---- paints ----

std::string SvgPaint::ToText() const {
  switch (type_) {
    case SvgPaintType::NONE: return "none";
    case SvgPaintType::COLOR: return FormatColor(color_);
    case SvgPaintType::CURRENT_COLOR: return "currentColor";
    case SvgPaintType::URI: return "url(#" + id_ + ")";
  }
  // Reached only when type_ holds a value outside the enumeration.
  return "none";
}

// A URI paint needs an id to write, and the type cannot change to URI without one. Colour and id
// survive a type change, so switching to NONE and back to COLOR restores the colour.
HRESULT SvgPaint::SetPaintType(SvgPaintType type) {
  if (type == SvgPaintType::URI && id_.empty()) return E_INVALIDARG;
  type_ = type;
  return WriteBack();
}

// Does not change the type: the new colour shows in the attribute text only while the type is
// COLOR.
HRESULT SvgPaint::SetColor(const ColorF& color) {
  color_ = color;
  return WriteBack();
}

HRESULT SvgPaint::WriteBack() {
  // The link is weak, so a paint does not keep its element alive. With no element, or one already
  // gone, the change stays in the paint and still counts as success.
  if (std::shared_ptr<SvgElement> owner = owner_.lock()) return owner->SetAttributeValue(attribute_, ToText());
  return S_OK;
}

// ---- elements ----

const std::string* SvgElement::Find(std::string_view name) const {
  // Linear search in document order. The returned pointer is good only until the attribute list
  // next changes.
  for (const auto& [key, value] : attributes_) {
    if (key == name) return &value;
  }
  return nullptr;
}

bool SvgElement::IsAttributeSpecified(std::string_view name, bool* inherited) const {
  const std::string* value = Find(name);
  if (inherited != nullptr) *inherited = value != nullptr && *value == "inherit";
  return value != nullptr;
}

HRESULT SvgElement::GetAttributeValue(std::string_view name, std::string* value) const {
  const std::string* v = Find(name);
  if (v == nullptr || value == nullptr) return E_INVALIDARG;
  *value = *v;
  return S_OK;
}

HRESULT SvgElement::GetAttributeValue(std::string_view name, float* value) const {
  const std::string* v = Find(name);
  // Null checks come before the parse in the chain, since ParseNumber writes through the pointer.
  return v != nullptr && value != nullptr && svg::ParseNumber(*v, value) ? S_OK : E_INVALIDARG;
}

HRESULT SvgElement::GetAttributeValue(std::string_view name, ColorF* value) const {
  const std::string* v = Find(name);
  return v != nullptr && value != nullptr && svg::ParseColor(*v, value) ? S_OK : E_INVALIDARG;
}

HRESULT SvgElement::GetAttributeValue(std::string_view name, SvgLength* value) const {
  const std::string* v = Find(name);
  return v != nullptr && value != nullptr && svg::ParseLength(*v, value) ? S_OK : E_INVALIDARG;
}

HRESULT SvgElement::GetAttributeValue(std::string_view name, std::shared_ptr<SvgPaint>* value) {
  const std::string* v = Find(name);
  if (v == nullptr || value == nullptr) return E_INVALIDARG;
  auto paint = std::make_shared<SvgPaint>();
  if (!svg::ParsePaint(*v, paint.get())) return E_INVALIDARG;
  // Must follow ParsePaint, which overwrites the whole object. weak_from_this gives a live link
  // only if a shared_ptr owns the element, as it does for those the reader makes.
  paint->owner_ = weak_from_this();
  paint->attribute_ = std::string(name);
  *value = std::move(paint);
  return S_OK;
}

HRESULT SvgElement::SetAttributeValue(std::string_view name, std::string_view svg_text) {
  if (name.empty()) return E_INVALIDARG;
  // Raised even when the new text equals the old, so a cache keyed on the revision may reparse but
  // does not miss a change.
  ++revision_;
  for (auto& [key, value] : attributes_) {
    if (key == name) {
      // An existing attribute is replaced in place and keeps its position; the text is stored
      // without checking that it parses as any type.
      value = std::string(svg_text);
      return S_OK;
    }
  }
  attributes_.emplace_back(std::string(name), std::string(svg_text));
  return S_OK;
}

HRESULT SvgElement::SetAttributeValue(std::string_view name, float value) {
  // Refused because the getters could not read "inf" or "nan" back.
  if (!std::isfinite(value)) return E_INVALIDARG;
  return SetAttributeValue(name, FormatNumber(value));
}

HRESULT SvgElement::SetAttributeValue(std::string_view name, const ColorF& value) {
  return SetAttributeValue(name, FormatColor(value));
}

HRESULT SvgElement::SetAttributeValue(std::string_view name, const SvgLength& value) {
  if (!std::isfinite(value.value)) return E_INVALIDARG;
  // A length read as "12px" is written back as "12", since the units record only plain number or
  // percentage.
  return SetAttributeValue(name, FormatNumber(value.value) + (value.units == SvgLengthUnits::PERCENTAGE ? "%" : ""));
}

HRESULT SvgElement::SetAttributeValue(std::string_view name, const SvgPaint& value) {
  return SetAttributeValue(name, value.ToText());
}

HRESULT SvgElement::RemoveAttribute(std::string_view name) {
  for (auto it = attributes_.begin(); it != attributes_.end(); ++it) {
    if (it->first == name) {
      // erase invalidates the iterator, so the loop must end here. Removing an absent attribute
      // fails and leaves the revision unchanged.
      attributes_.erase(it);
      ++revision_;
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

HRESULT SvgElement::GetFirstChild(std::shared_ptr<SvgElement>* child) const {
  if (child == nullptr) return E_INVALIDARG;
  *child = children_.empty() ? nullptr : children_.front();
  return S_OK;
}

// Finds the child by identity on each call, so a full walk takes quadratic time; children() is
// cheaper for long lists. After the last child *next is null with S_OK, while a stranger gives
// E_INVALIDARG.
HRESULT SvgElement::GetNextChild(const SvgElement* child, std::shared_ptr<SvgElement>* next) const {
  if (child == nullptr || next == nullptr) return E_INVALIDARG;
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == child) {
      *next = i + 1 < children_.size() ? children_[i + 1] : nullptr;
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

HRESULT SvgDocument::GetRoot(std::shared_ptr<SvgElement>* root) const {
  if (root == nullptr) return E_INVALIDARG;
  *root = root_;
  return root_ ? S_OK : E_FAIL;
}

// ---- the XML reader ----

namespace {

constexpr std::size_t kMaxText = 1u << 20;
// Element recurses once per level, so this also bounds the stack. The root is depth 0, which
// allows 64 levels.
constexpr int kMaxDepth = 64;
constexpr int kMaxElements = 20000;

// Recursive-descent reader with one cursor, at_, that stays within the text. A null element means
// failure and passes straight up through the callers. It serves one parse, since the element count
// is not reset, and the text must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  // document = prolog* element misc*
  std::shared_ptr<SvgElement> Document() {
    SkipMisc();
    if (!Peek('<')) return nullptr;
    std::shared_ptr<SvgElement> root = Element(0);
    if (!root) return nullptr;
    SkipMisc();
    // Anything but space, comments and the like after the root makes the document invalid.
    return at_ == s_.size() ? root : nullptr;
  }

 private:
  bool Peek(char c) const { return at_ < s_.size() && s_[at_] == c; }
  bool StartsWith(std::string_view p) const { return s_.substr(at_, p.size()) == p; }
  void SkipSpace() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
  }
  // Leaves the cursor in place when the end mark is not found.
  bool SkipPast(std::string_view end) {
    const std::size_t found = s_.find(end, at_);
    if (found == std::string_view::npos) return false;
    at_ = found + end.size();
    return true;
  }
  // misc = space | "<?" ... "?>" | "<!--" ... "-->" | "<!DOCTYPE" ... ">"
  void SkipMisc() {
    for (;;) {
      SkipSpace();
      if (StartsWith("<?")) {
        // An unterminated item leaves the cursor on its '<'. Document then fails, because no
        // element name follows there or because the text was not used up.
        if (!SkipPast("?>")) return;
      } else if (StartsWith("<!--")) {
        if (!SkipPast("-->")) return;
      } else if (StartsWith("<!DOCTYPE")) {
        if (!SkipPast(">")) return;
      } else {
        return;
      }
    }
  }
  static bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':' || c == '.';
  }
  // May return an empty view, which callers treat as an error. The view points into the source
  // text, so no copy is made.
  std::string_view Name() {
    const std::size_t start = at_;
    while (at_ < s_.size() && NameChar(s_[at_])) ++at_;
    return s_.substr(start, at_ - start);
  }
  // Decodes the five predefined entities and character references.
  static bool Unescape(std::string_view raw, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '&') {
        out->push_back(raw[i]);
        continue;
      }
      const std::size_t semi = raw.find(';', i);
      // A bare ampersand is an error, not literal text.
      if (semi == std::string_view::npos) return false;
      const std::string_view entity = raw.substr(i + 1, semi - i - 1);
      if (entity == "amp") out->push_back('&');
      else if (entity == "lt") out->push_back('<');
      else if (entity == "gt") out->push_back('>');
      else if (entity == "quot") out->push_back('"');
      else if (entity == "apos") out->push_back('\'');
      else if (entity.size() > 1 && entity[0] == '#') {
        std::uint32_t code = 0;
        const bool hex = entity[1] == 'x';
        const std::string_view digits = entity.substr(hex ? 2 : 1);
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // All digits must be used, so "&#x;" and "&#12a;" fail, while "&#x41;" gives A.
        if (ec != std::errc() || end != digits.data() + digits.size()) return false;
        vx::AppendUtf8(*out, static_cast<char32_t>(code));
      } else {
        return false;
      }
      // Resumes after the semicolon, so decoded text is not scanned again: "&amp;lt;" becomes
      // "&lt;", not "<".
      i = semi;
    }
    return true;
  }

  // element = "<" name (attribute)* ("/>" | ">" content "</" name ">")
  std::shared_ptr<SvgElement> Element(int depth) {
    // The cursor must be on '<' here; both callers make sure of it. The count covers the whole
    // document, so element 20001 fails the parse.
    if (depth >= kMaxDepth || ++elements_ > kMaxElements) return nullptr;
    ++at_;  // '<'
    const std::string_view name = Name();
    if (name.empty()) return nullptr;
    auto element = std::make_shared<SvgElement>(std::string(name));
    for (;;) {
      SkipSpace();
      if (StartsWith("/>")) {
        at_ += 2;
        return element;
      }
      if (Peek('>')) {
        ++at_;
        break;
      }
      // attribute = name "=" ("'" text "'" | '"' text '"')
      const std::string_view key = Name();
      if (key.empty()) return nullptr;
      SkipSpace();
      if (!Peek('=')) return nullptr;
      ++at_;
      SkipSpace();
      if (!Peek('"') && !Peek('\'')) return nullptr;
      const char quote = s_[at_++];
      // Looks for the same quote that opened the value, so the other kind may appear inside it.
      const std::size_t close = s_.find(quote, at_);
      if (close == std::string_view::npos) return nullptr;
      std::string value;
      if (!Unescape(s_.substr(at_, close - at_), &value)) return nullptr;
      at_ = close + 1;
      if (element->IsAttributeSpecified(key)) return nullptr;  // duplicate attribute
      element->SetAttributeValue(key, value);
    }
    // content = (text | element | comment | cdata)*
    for (;;) {
      // Skips to the next markup, so character data is dropped and does not reach the DOM. Running
      // out of text means the element was not closed.
      const std::size_t lt = s_.find('<', at_);
      if (lt == std::string_view::npos) return nullptr;
      at_ = lt;
      if (StartsWith("</")) {
        at_ += 2;
        // The end tag must match the start tag exactly, including case and any prefix.
        if (Name() != name) return nullptr;
        SkipSpace();
        if (!Peek('>')) return nullptr;
        ++at_;
        return element;
      }
      if (StartsWith("<!--")) {
        if (!SkipPast("-->")) return nullptr;
      } else if (StartsWith("<![CDATA[")) {
        if (!SkipPast("]]>")) return nullptr;
      } else if (StartsWith("<?")) {
        if (!SkipPast("?>")) return nullptr;
      } else {
        std::shared_ptr<SvgElement> child = Element(depth + 1);
        if (!child) return nullptr;
        element->AppendChild(std::move(child));
      }
    }
  }

  std::string_view s_;
  std::size_t at_ = 0;
  int elements_ = 0;
};

}  // namespace

HRESULT ParseSvgDocument(std::string_view text, SizeF viewport, std::shared_ptr<SvgDocument>* document) {
  if (document == nullptr || text.size() > kMaxText) return E_INVALIDARG;
  // Written as negations so that NaN sizes are refused too; zero is accepted.
  if (!(viewport.width >= 0) || !(viewport.height >= 0)) return E_INVALIDARG;
  try {
    // The root is checked before *document is assigned, so a failed parse leaves the caller's
    // pointer unchanged.
    std::shared_ptr<SvgElement> root = Reader(text).Document();
    if (!root || root->GetTagName() != "svg") return E_INVALIDARG;
    *document = std::make_shared<SvgDocument>(std::move(root), viewport);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT DeviceContext::CreateSvgDocument(std::string_view svg_text, SizeF viewport,
                                         std::shared_ptr<SvgDocument>* document) {
  // Uses nothing of the context, so a document can be made outside drawing and is not tied to this
  // context.
  return ParseSvgDocument(svg_text, viewport, document);
}

}  // namespace d2d
