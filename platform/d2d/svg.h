// SVG documents of the icon subset: our own parser and DOM, with the element
// and paint operations the painter uses (attribute get and set, paint-type
// rewrite, child walk) and rendering through a device context or into an
// 8-bit coverage image.
//
// Elements rendered: svg, g, path (every command), line, polyline, polygon,
// rect, circle, ellipse. Attributes: fill, stroke, stroke-width,
// stroke-linecap, stroke-linejoin, stroke-miterlimit, stroke-dasharray,
// stroke-dashoffset, fill-rule, opacity, fill-opacity, stroke-opacity, color
// (currentColor), viewBox, preserveAspectRatio (none or xMidYMid meet),
// width, height, transform, display, and the same properties inside a style
// attribute. Other elements stay in the DOM and draw nothing; paints that
// refer to gradients or patterns draw as none. Numbers are parsed
// locale-free. Input is bounded: at most 1 MiB of text, 64 levels of nesting
// and 20000 elements.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/d2d/types.h"

namespace d2d {

class SvgElement;

enum class SvgPaintType : std::uint32_t { NONE = 0, COLOR = 1, CURRENT_COLOR = 2, URI = 3 };

enum class SvgLengthUnits : std::uint32_t { NUMBER = 0, PERCENTAGE = 1 };

struct SvgLength {
  float value = 0;
  SvgLengthUnits units = SvgLengthUnits::NUMBER;
};

// A fill or stroke paint. A paint read from an element stays attached to it:
// changing its type or colour rewrites the element's attribute.
class SvgPaint {
 public:
  SvgPaint() = default;
  SvgPaint(SvgPaintType type, ColorF color, std::string id) : type_(type), color_(color), id_(std::move(id)) {}

  SvgPaintType GetPaintType() const { return type_; }
  HRESULT SetPaintType(SvgPaintType type);
  ColorF GetColor() const { return color_; }
  HRESULT SetColor(const ColorF& color);
  const std::string& GetId() const { return id_; }
  // The paint as SVG text ("none", "#rrggbb", "currentColor", "url(#id)").
  std::string ToText() const;

 private:
  friend class SvgElement;
  HRESULT WriteBack();

  SvgPaintType type_ = SvgPaintType::NONE;
  ColorF color_{0, 0, 0, 1};
  std::string id_;
  std::weak_ptr<SvgElement> owner_;
  std::string attribute_;
};

class SvgElement : public std::enable_shared_from_this<SvgElement> {
 public:
  explicit SvgElement(std::string tag) : tag_(std::move(tag)) {}

  const std::string& GetTagName() const { return tag_; }
  // Whether the attribute is written on this element; `inherited` (optional)
  // tells whether its value is "inherit".
  bool IsAttributeSpecified(std::string_view name, bool* inherited = nullptr) const;
  // Getters fail with E_INVALIDARG when the attribute is not specified or
  // does not parse as the type asked for.
  HRESULT GetAttributeValue(std::string_view name, std::string* value) const;
  HRESULT GetAttributeValue(std::string_view name, float* value) const;
  HRESULT GetAttributeValue(std::string_view name, ColorF* value) const;
  HRESULT GetAttributeValue(std::string_view name, SvgLength* value) const;
  HRESULT GetAttributeValue(std::string_view name, std::shared_ptr<SvgPaint>* value);
  HRESULT SetAttributeValue(std::string_view name, std::string_view svg_text);
  HRESULT SetAttributeValue(std::string_view name, float value);
  HRESULT SetAttributeValue(std::string_view name, const ColorF& value);  // written as #rrggbb
  HRESULT SetAttributeValue(std::string_view name, const SvgLength& value);
  HRESULT SetAttributeValue(std::string_view name, const SvgPaint& value);
  HRESULT RemoveAttribute(std::string_view name);

  // Children in document order; at the end the out pointer is set to null.
  HRESULT GetFirstChild(std::shared_ptr<SvgElement>* child) const;
  HRESULT GetNextChild(const SvgElement* child, std::shared_ptr<SvgElement>* next) const;
  bool HasChildren() const { return !children_.empty(); }
  const std::vector<std::shared_ptr<SvgElement>>& children() const { return children_; }
  const std::vector<std::pair<std::string, std::string>>& attributes() const { return attributes_; }
  void AppendChild(std::shared_ptr<SvgElement> child) { children_.push_back(std::move(child)); }
  // Raised by every attribute change (renderers cache parsed values by it).
  std::uint64_t revision() const { return revision_; }

 private:
  const std::string* Find(std::string_view name) const;

  std::string tag_;
  std::vector<std::pair<std::string, std::string>> attributes_;
  std::vector<std::shared_ptr<SvgElement>> children_;
  std::uint64_t revision_ = 0;
};

class SvgDocument {
 public:
  SvgDocument(std::shared_ptr<SvgElement> root, SizeF viewport) : root_(std::move(root)), viewport_(viewport) {}
  HRESULT GetRoot(std::shared_ptr<SvgElement>* root) const;
  const std::shared_ptr<SvgElement>& root() const { return root_; }
  void SetViewportSize(SizeF size) { viewport_ = size; }
  SizeF GetViewportSize() const { return viewport_; }

 private:
  std::shared_ptr<SvgElement> root_;
  SizeF viewport_;
};

// Parses an SVG text whose root element is <svg>. E_INVALIDARG for malformed
// markup, a root of another kind or input over the bounds.
HRESULT ParseSvgDocument(std::string_view text, SizeF viewport, std::shared_ptr<SvgDocument>* document);

// Renders the document at its viewport size into width x height bytes of
// coverage (0 empty, 255 full), rows top to bottom without padding.
HRESULT RasterizeSvgCoverage(const SvgDocument& document, std::uint32_t width, std::uint32_t height,
                             std::vector<std::uint8_t>* coverage);

// Parsing helpers shared by the DOM and the renderer (locale-free).
namespace svg {
bool ParseColor(std::string_view text, ColorF* color);
bool ParsePaint(std::string_view text, SvgPaint* paint);
bool ParseNumber(std::string_view text, float* value);
bool ParseLength(std::string_view text, SvgLength* value);
}  // namespace svg

}  // namespace d2d
