// Rendering of SVG icon documents with Cairo: styles and their inheritance,
// path data, basic shapes, transforms, the root viewport, and the coverage
// rasteriser.
#include <algorithm>
#include <numbers>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/d2d/internal.h"
#include "platform/d2d/svg.h"

namespace d2d {
namespace {


// Draws an SVG element tree through a Cairo context and, for callers that need a mask, into an
// 8-bit coverage buffer. RenderSvgDocument clips to the root's viewport, maps the viewBox onto it
// and hands the root to Render, which recurses through the children. At each element Declarations
// supplies the properties, Inherit folds them into a by-value Style, ApplyTransformList changes
// the matrix, and Shape builds the path that Render fills and strokes. NumberScanner is the shared
// tokenizer for path data, transforms, points, dashes and the viewBox. Matrix changes go through
// SafeTransform, because a Cairo error sticks to the context and would stop the rest of the
// drawing.
bool IsSep(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

// Reads numbers from a list such as "1,2 3-4.5.5e1".
class NumberScanner {
 public:
  explicit NumberScanner(std::string_view s) : s_(s) {}
  void SkipSeparators() {
    while (at_ < s_.size() && IsSep(s_[at_])) ++at_;
  }
  bool AtEnd() {
    SkipSeparators();
    return at_ >= s_.size();
  }
  char PeekChar() {
    SkipSeparators();
    return at_ < s_.size() ? s_[at_] : '\0';
  }
  // Steps over one character without a bounds check, so call it after AtEnd has returned false.
  void Advance() { ++at_; }
  // Returns false without touching *out when no finite number starts here; separators and a plus
  // sign may already have been consumed by then. Parsing goes through float, so 1e39 fails as out
  // of range.
  bool Number(double* out) {
    SkipSeparators();
    // std::from_chars does not accept a leading plus sign, so it is skipped by hand.
    if (at_ < s_.size() && s_[at_] == '+') ++at_;
    float v = 0;
    const auto [end, ec] = std::from_chars(s_.data() + at_, s_.data() + s_.size(), v);
    // from_chars also recognises inf and nan, which must not reach Cairo as coordinates.
    if (ec != std::errc() || !std::isfinite(v)) return false;
    at_ = static_cast<std::size_t>(end - s_.data());
    *out = v;
    return true;
  }
  // An arc flag: a single '0' or '1', which may be followed directly by the next number.
  bool Flag(bool* out) {
    SkipSeparators();
    if (at_ >= s_.size() || (s_[at_] != '0' && s_[at_] != '1')) return false;
    *out = s_[at_++] == '1';
    return true;
  }

 private:
  // A view, not a copy: the scanned text must outlive the scanner.
  std::string_view s_;
  std::size_t at_ = 0;
};

// path-data = (command number*)* ; see the SVG path grammar. Stops at the
// first error, keeping what was read before it, as renderers do.
void PathData(cairo_t* cr, std::string_view d) {
  NumberScanner in(d);
  char command = 0;
  double cx = 0, cy = 0;    // current point
  double sx = 0, sy = 0;    // start of the subpath
  double qx = 0, qy = 0;    // last quadratic control point
  double c2x = 0, c2y = 0;  // last cubic second control point
  char previous = 0;
  bool started = false;
  while (!in.AtEnd()) {
    const char c = in.PeekChar();
    // A letter replaces the current command. Anything else is taken as more arguments for the
    // previous one, so "L1 2 3 4" draws two lines.
    if (std::strchr("MmLlHhVvCcSsQqTtAaZz", c) != nullptr) {
      command = c;
      in.Advance();
    } else if (command == 0 || command == 'Z' || command == 'z') {
      // Z takes no arguments, so a number after it, or before the first command, ends the data.
      return;
    }
    const bool rel = command >= 'a' && command <= 'z';
    // The offset is fixed before the arguments are read, so all the points of one relative command
    // are measured from the point where that command began, even after cx and cy are updated
    // below.
    const double ox = rel ? cx : 0, oy = rel ? cy : 0;
    double n[7];
    auto read = [&](int count) {
      for (int i = 0; i < count; ++i) {
        if (!in.Number(&n[i])) return false;
      }
      return true;
    };
    const char upper = static_cast<char>(rel ? command - 32 : command);
    if (upper != 'M' && !started) return;  // data must begin with a move
    switch (upper) {
      case 'M':
        if (!read(2)) return;
        cx = n[0] + ox, cy = n[1] + oy;
        sx = cx, sy = cy;
        cairo_move_to(cr, cx, cy);
        started = true;
        // Keeps the case, so relative moves continue as relative lines: "m1 1 2 3" moves to (1,1)
        // and draws a line to (3,4).
        command = rel ? 'l' : 'L';  // further pairs are lines
        break;
      case 'L':
        if (!read(2)) return;
        cx = n[0] + ox, cy = n[1] + oy;
        cairo_line_to(cr, cx, cy);
        break;
      case 'H':
        if (!read(1)) return;
        cx = n[0] + ox;
        cairo_line_to(cr, cx, cy);
        break;
      case 'V':
        if (!read(1)) return;
        cy = n[0] + (rel ? cy : 0);
        cairo_line_to(cr, cx, cy);
        break;
      case 'C':
        if (!read(6)) return;
        cairo_curve_to(cr, n[0] + ox, n[1] + oy, n[2] + ox, n[3] + oy, n[4] + ox, n[5] + oy);
        c2x = n[2] + ox, c2y = n[3] + oy;
        cx = n[4] + ox, cy = n[5] + oy;
        break;
      case 'S': {
        if (!read(4)) return;
        // The control point is mirrored only after another cubic; otherwise c2x and c2y are stale
        // and the current point stands in. With the current point at (10,0) and the last control
        // point at (8,4), the mirrored one is (12,-4).
        const bool smooth = previous == 'C' || previous == 'S';
        const double x1 = smooth ? 2 * cx - c2x : cx, y1 = smooth ? 2 * cy - c2y : cy;
        cairo_curve_to(cr, x1, y1, n[0] + ox, n[1] + oy, n[2] + ox, n[3] + oy);
        c2x = n[0] + ox, c2y = n[1] + oy;
        cx = n[2] + ox, cy = n[3] + oy;
        break;
      }
      case 'Q':
      case 'T': {
        double x1, y1;
        if (upper == 'Q') {
          if (!read(4)) return;
          x1 = n[0] + ox, y1 = n[1] + oy;
          // Moves the end point to the front so that Q and T share the code below.
          n[0] = n[2], n[1] = n[3];
        } else {
          if (!read(2)) return;
          const bool smooth = previous == 'Q' || previous == 'T';
          x1 = smooth ? 2 * cx - qx : cx, y1 = smooth ? 2 * cy - qy : cy;
        }
        const double x2 = n[0] + ox, y2 = n[1] + oy;
        // Cairo has no quadratic curves, so this raises the degree: each cubic control point lies
        // two thirds of the way from an end point to the quadratic one. From (0,0) via (3,6) to
        // (6,0) gives controls (2,4) and (4,4). It needs the old cx and cy, so they are updated
        // afterwards.
        cairo_curve_to(cr, cx + 2.0 / 3 * (x1 - cx), cy + 2.0 / 3 * (y1 - cy), x2 + 2.0 / 3 * (x1 - x2),
                       y2 + 2.0 / 3 * (y1 - y2), x2, y2);
        // Stored for T as well as Q, so a run of T commands keeps mirroring the previous implied
        // control point.
        qx = x1, qy = y1;
        cx = x2, cy = y2;
        break;
      }
      case 'A': {
        bool large = false, sweep = false;
        // Flags are read as single characters because they may touch what follows: in "5 5 0 0110
        // 10" the flags are 0 and 1 and the end point is (10,10). Number would have swallowed
        // "0110" whole.
        if (!read(3) || !in.Flag(&large) || !in.Flag(&sweep) || !in.Number(&n[3]) || !in.Number(&n[4])) return;
        const Point2F to{static_cast<float>(n[3] + ox), static_cast<float>(n[4] + oy)};
        std::vector<Point2F> cubics;
        AppendArcAsCubics({static_cast<float>(cx), static_cast<float>(cy)},
                          ArcSegment{to,
                                     {static_cast<float>(n[0]), static_cast<float>(n[1])},
                                     static_cast<float>(n[2]),
                                     sweep ? SweepDirection::CLOCKWISE : SweepDirection::COUNTER_CLOCKWISE,
                                     large ? ArcSize::LARGE : ArcSize::SMALL},
                          &cubics);
        // The points come in threes: two controls and an end point. Writing the test as i + 2 <
        // size avoids unsigned wraparound when the list is empty.
        for (std::size_t i = 0; i + 2 < cubics.size(); i += 3) {
          cairo_curve_to(cr, cubics[i].x, cubics[i].y, cubics[i + 1].x, cubics[i + 1].y, cubics[i + 2].x,
                         cubics[i + 2].y);
        }
        // The current point moves to the requested end even if no curve was added, so later
        // relative commands stay in place.
        cx = to.x, cy = to.y;
        break;
      }
      case 'Z':
        cairo_close_path(cr);
        cx = sx, cy = sy;
        cairo_move_to(cr, cx, cy);  // a following command starts from the subpath's start
        break;
      default: return;
    }
    previous = upper;
  }
}

// Applies `m` after the current matrix when the product stays usable: Cairo
// refuses singular or overflowing matrices by putting the whole context in an
// error state, so nested tiny or huge scales are skipped instead.
bool SafeTransform(cairo_t* cr, const cairo_matrix_t& m) {
  cairo_matrix_t ctm, product;
  cairo_get_matrix(cr, &ctm);
  // Cairo applies the first operand first, so m acts in the current user space and the old matrix
  // then takes the result to the device.
  cairo_matrix_multiply(&product, &m, &ctm);
  const double det = product.xx * product.yy - product.yx * product.xy;
  // The determinant is checked along with the entries because it can overflow while each entry is
  // still finite.
  const double values[] = {product.xx, product.yx, product.xy, product.yy, product.x0, product.y0, det};
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  if (!(std::fabs(det) > 1e-100)) return false;
  cairo_set_matrix(cr, &product);
  return true;
}

// An ellipse of radii (rx, ry) around (cx, cy) as a new closed sub-path, or
// nothing when the scale cannot be used.
void EllipseArc(cairo_t* cr, double cx, double cy, double rx, double ry, double from, double to) {
  cairo_save(cr);
  cairo_matrix_t m;
  cairo_matrix_init(&m, rx, 0, 0, ry, cx, cy);
  if (SafeTransform(cr, m)) cairo_arc(cr, 0, 0, 1, from, to);
  cairo_restore(cr);
}

// transform-list = (("matrix" | "translate" | "scale" | "rotate" | "skewX"
//                    | "skewY") "(" number* ")")*, applied left to right.
bool ApplyTransformList(cairo_t* cr, std::string_view t) {
  std::size_t at = 0;
  while (at < t.size()) {
    while (at < t.size() && IsSep(t[at])) ++at;
    if (at >= t.size()) break;
    const std::size_t open = t.find('(', at);
    const std::size_t close = t.find(')', at);
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
    std::string_view name = t.substr(at, open - at);
    while (!name.empty() && IsSep(name.back())) name.remove_suffix(1);
    NumberScanner args(t.substr(open + 1, close - open - 1));
    double v[6];
    int count = 0;
    while (count < 6 && !args.AtEnd() && args.Number(&v[count])) ++count;
    // Catches both unparsable text and more than six arguments.
    if (!args.AtEnd()) return false;
    cairo_matrix_t m;
    if (name == "matrix" && count == 6) {
      cairo_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if (name == "translate" && (count == 1 || count == 2)) {
      cairo_matrix_init_translate(&m, v[0], count == 2 ? v[1] : 0);
    } else if (name == "scale" && (count == 1 || count == 2)) {
      // A single factor scales both axes, whereas a single translate argument leaves y at 0.
      cairo_matrix_init_scale(&m, v[0], count == 2 ? v[1] : v[0]);
    } else if (name == "rotate" && (count == 1 || count == 3)) {
      const double cx = count == 3 ? v[1] : 0, cy = count == 3 ? v[2] : 0;
      // Each Cairo call is applied before what the matrix already holds, so a point is first moved
      // by (-cx,-cy), then rotated, then moved back. rotate(90 10 10) therefore leaves (10,10)
      // fixed.
      cairo_matrix_init_translate(&m, cx, cy);
      cairo_matrix_rotate(&m, v[0] * std::numbers::pi / 180);
      cairo_matrix_translate(&m, -cx, -cy);
    } else if (name == "skewX" && count == 1) {
      cairo_matrix_init(&m, 1, 0, std::tan(v[0] * std::numbers::pi / 180), 1, 0, 0);
    } else if (name == "skewY" && count == 1) {
      cairo_matrix_init(&m, 1, std::tan(v[0] * std::numbers::pi / 180), 0, 1, 0, 0);
    } else {
      return false;
    }
    // Each accepted entry acts inside the previous ones: under "translate(10) scale(2)" the point
    // x=3 is doubled to 6 and then shifted to 16.
    if (!SafeTransform(cr, m)) return false;  // singular or overflowing: nothing to draw
    at = close + 1;
  }
  return true;
}

// The inherited properties.
struct Style {
  SvgPaint fill{SvgPaintType::COLOR, {0, 0, 0, 1}, {}};
  SvgPaint stroke;
  ColorF color{0, 0, 0, 1};
  double stroke_width = 1;
  double fill_opacity = 1;
  double stroke_opacity = 1;
  bool even_odd = false;
  cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
  cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
  double miter_limit = 4;
  std::vector<double> dashes;
  double dash_offset = 0;
};

// One element's declared properties: its style attribute's declarations win
// over its presentation attributes.
class Declarations {
 public:
  explicit Declarations(const SvgElement& e) : element_(e) {
    std::string style;
    if (SUCCEEDED(e.GetAttributeValue("style", &style))) {
      std::string_view rest = style;
      while (!rest.empty()) {
        const std::size_t semi = rest.find(';');
        const std::string_view decl = rest.substr(0, semi);
        const std::size_t colon = decl.find(':');
        if (colon != std::string_view::npos) {
          // Trim returns owned strings, needed because `style` is a local that ends with the
          // constructor.
          style_.emplace_back(Trim(decl.substr(0, colon)), Trim(decl.substr(colon + 1)));
        }
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
      }
    }
  }
  bool Has(std::string_view name) const {
    std::string v;
    return Get(name, &v);
  }
  // The value of a property, or false when neither declares it (or it is "inherit").
  bool Get(std::string_view name, std::string* value) const {
    // Searched from the back so that the last of several duplicate declarations wins.
    for (auto it = style_.rbegin(); it != style_.rend(); ++it) {
      if (it->first == name) {
        *value = it->second;
        // An "inherit" in the style attribute ends the search here; the presentation attribute is
        // not consulted, since the style declaration outranks it.
        return *value != "inherit";
      }
    }
    return SUCCEEDED(element_.GetAttributeValue(name, value)) && *value != "inherit";
  }

 private:
  static std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n')) s.remove_suffix(1);
    return std::string(s);
  }
  // Held by reference, so the element must outlive this object.
  const SvgElement& element_;
  std::vector<std::pair<std::string, std::string>> style_;
};

// Yields the fallback when the property is undeclared, is "inherit" or does not parse. Passing the
// inherited value as fallback therefore gives inheritance for free.
double Number(const Declarations& d, std::string_view name, double fallback) {
  std::string v;
  SvgLength length;
  if (!d.Get(name, &v) || !svg::ParseLength(v, &length)) return fallback;
  return length.value;
}

double Opacity(const Declarations& d, std::string_view name) {
  return std::clamp(Number(d, name, 1.0), 0.0, 1.0);
}

// On entry *s holds the parent's values; a property that is not declared, or is "inherit", leaves
// its field as it was.
void Inherit(const Declarations& d, Style* s) {
  std::string v;
  if (d.Get("color", &v)) svg::ParseColor(v, &s->color);
  if (d.Get("fill", &v)) svg::ParsePaint(v, &s->fill);
  if (d.Get("stroke", &v)) svg::ParsePaint(v, &s->stroke);
  s->stroke_width = Number(d, "stroke-width", s->stroke_width);
  // Opacity falls back to 1, so without the Has test an undeclared property would reset the
  // inherited value.
  if (d.Has("fill-opacity")) s->fill_opacity = Opacity(d, "fill-opacity");
  if (d.Has("stroke-opacity")) s->stroke_opacity = Opacity(d, "stroke-opacity");
  if (d.Get("fill-rule", &v)) s->even_odd = v == "evenodd";
  if (d.Get("stroke-linecap", &v)) {
    s->cap = v == "round" ? CAIRO_LINE_CAP_ROUND : v == "square" ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT;
  }
  if (d.Get("stroke-linejoin", &v)) {
    s->join = v == "round" ? CAIRO_LINE_JOIN_ROUND : v == "bevel" ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER;
  }
  // Cairo's miter limit is a ratio of miter length to line width, which is never below 1.
  s->miter_limit = std::max(1.0, Number(d, "stroke-miterlimit", s->miter_limit));
  if (d.Get("stroke-dasharray", &v)) {
    s->dashes.clear();
    NumberScanner in(v);
    double x, total = 0;
    bool valid = v != "none";
    while (valid && !in.AtEnd()) {
      if (!in.Number(&x) || x < 0) {
        valid = false;
        break;
      }
      s->dashes.push_back(x);
      total += x;
    }
    // Cairo puts the context in an error state for negative or all-zero dashes, so such lists
    // become a solid line.
    if (!valid || !(total > 0)) {
      s->dashes.clear();
    } else if (s->dashes.size() % 2 == 1) {
      const std::size_t n = s->dashes.size();
      for (std::size_t i = 0; i < n; ++i) s->dashes.push_back(s->dashes[i]);
    }
  }
  s->dash_offset = Number(d, "stroke-dashoffset", s->dash_offset);
}

// The paint's colour, or false when it paints nothing.
bool PaintColor(const SvgPaint& paint, const Style& s, ColorF* color) {
  switch (paint.GetPaintType()) {
    case SvgPaintType::COLOR: *color = paint.GetColor(); return true;
    case SvgPaintType::CURRENT_COLOR: *color = s.color; return true;
    default: return false;
  }
}

// Adds the element's geometry to the current path, in user space, without painting it. False means
// there is nothing to draw. *fillable is cleared for a line, which encloses no area.
bool Shape(cairo_t* cr, const SvgElement& e, const Declarations& d, bool* fillable) {
  const std::string& tag = e.GetTagName();
  *fillable = true;
  auto num = [&](std::string_view name, double fallback = 0) { return Number(d, name, fallback); };
  if (tag == "path") {
    std::string data;
    if (!d.Get("d", &data)) return false;
    PathData(cr, data);
  } else if (tag == "rect") {
    const double x = num("x"), y = num("y"), w = num("width"), h = num("height");
    if (!(w > 0) || !(h > 0)) return false;
    std::string v;
    // -1 marks an undeclared radius, which then takes the other's value; with neither declared
    // both end at 0 and the corners are square.
    double rx = d.Get("rx", &v) ? num("rx") : -1, ry = d.Get("ry", &v) ? num("ry") : -1;
    if (rx < 0) rx = ry;
    if (ry < 0) ry = rx;
    // Clamping comes after the copy, so each radius meets its own limit: rx=10 on a 12 by 40
    // rectangle gives rx 6 and ry 10.
    rx = std::min(std::max(rx, 0.0), w / 2);
    ry = std::min(std::max(ry, 0.0), h / 2);
    if (rx > 0 && ry > 0) {
      // Starts at the left end of the top edge; the arcs then run clockwise on screen from the top
      // right corner, joined by straight edges.
      cairo_move_to(cr, x + rx, y);
      EllipseArc(cr, x + w - rx, y + ry, rx, ry, -std::numbers::pi / 2, 0);
      EllipseArc(cr, x + w - rx, y + h - ry, rx, ry, 0, std::numbers::pi / 2);
      EllipseArc(cr, x + rx, y + h - ry, rx, ry, std::numbers::pi / 2, std::numbers::pi);
      EllipseArc(cr, x + rx, y + ry, rx, ry, std::numbers::pi, 1.5 * std::numbers::pi);
      cairo_close_path(cr);
    } else {
      cairo_rectangle(cr, x, y, w, h);
    }
  } else if (tag == "circle" || tag == "ellipse") {
    const double rx = tag == "circle" ? num("r") : num("rx"), ry = tag == "circle" ? num("r") : num("ry");
    if (!(rx > 0) || !(ry > 0)) return false;
    // Drops any current point so that no line is drawn from it to the start of the arc.
    cairo_new_sub_path(cr);
    EllipseArc(cr, num("cx"), num("cy"), rx, ry, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
  } else if (tag == "line") {
    *fillable = false;
    cairo_move_to(cr, num("x1"), num("y1"));
    cairo_line_to(cr, num("x2"), num("y2"));
  } else if (tag == "polyline" || tag == "polygon") {
    std::string points;
    if (!d.Get("points", &points)) return false;
    NumberScanner in(points);
    double x, y;
    bool first = true;
    // Stops at the first incomplete pair and keeps the points before it: "0,0 10,0 10" gives two
    // points.
    while (in.Number(&x) && in.Number(&y)) {
      if (first) cairo_move_to(cr, x, y);
      else cairo_line_to(cr, x, y);
      first = false;
    }
    if (first) return false;
    if (tag == "polygon") cairo_close_path(cr);
  } else {
    return false;
  }
  return true;
}

void Render(cairo_t* cr, const SvgElement& e, Style style, int depth);

// Each call copies the style, so one child's declarations do not leak to its siblings.
void RenderChildren(cairo_t* cr, const SvgElement& e, const Style& style, int depth) {
  for (const std::shared_ptr<SvgElement>& child : e.children()) Render(cr, *child, style, depth + 1);
}

void Render(cairo_t* cr, const SvgElement& e, Style style, int depth) {
  // Bounds the recursion, and with it the stack, for deeply nested documents; elements below this
  // depth are not drawn.
  if (depth > 64) return;
  const std::string& tag = e.GetTagName();
  const bool container = tag == "g" || tag == "svg";
  const bool shape = tag == "path" || tag == "rect" || tag == "circle" || tag == "ellipse" || tag == "line" ||
                     tag == "polyline" || tag == "polygon";
  if (!container && !shape) return;  // defs, title, gradients...: not drawn
  const Declarations d(e);
  std::string v;
  if (d.Get("display", &v) && v == "none") return;
  Inherit(d, &style);
  // Each exit from here on must restore, or this element's matrix and paint settings would carry
  // over to its siblings.
  cairo_save(cr);
  if (d.Get("transform", &v) && !ApplyTransformList(cr, v)) {
    cairo_restore(cr);
    return;
  }
  const double opacity = d.Has("opacity") ? Opacity(d, "opacity") : 1.0;
  if (opacity <= 0) {
    cairo_restore(cr);
    return;
  }
  const bool group = opacity < 1;
  // Draws the element into a temporary layer that is blended once at the end. Applying the opacity
  // to each paint instead would let the fill show through an overlapping stroke, or one child
  // through another.
  if (group) cairo_push_group(cr);
  if (container) {
    RenderChildren(cr, e, style, depth);
  } else {
    cairo_new_path(cr);
    bool fillable = true;
    if (Shape(cr, e, d, &fillable)) {
      ColorF c;
      if (fillable && PaintColor(style.fill, style, &c)) {
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * style.fill_opacity);
        cairo_set_fill_rule(cr, style.even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        // Keeps the path for the stroke, which is painted second and so covers the inner half of
        // its width over the fill.
        cairo_fill_preserve(cr);
      }
      if (style.stroke_width > 0 && PaintColor(style.stroke, style, &c)) {
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * style.stroke_opacity);
        cairo_set_line_width(cr, style.stroke_width);
        cairo_set_line_cap(cr, style.cap);
        cairo_set_line_join(cr, style.join);
        cairo_set_miter_limit(cr, style.miter_limit);
        cairo_set_dash(cr, style.dashes.empty() ? nullptr : style.dashes.data(),
                       static_cast<int>(style.dashes.size()), style.dash_offset);
        cairo_stroke_preserve(cr);
      }
    }
    // The path is not part of the state that cairo_restore brings back, so it is cleared here
    // before the next element.
    cairo_new_path(cr);
  }
  if (group) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, opacity);
  }
  cairo_restore(cr);
}

}  // namespace

// Draws in the caller's current user space, with the viewport's corner at the origin, and restores
// the graphics state on the way out. The caller's current path is discarded.
void RenderSvgDocument(cairo_t* cr, const SvgDocument& document) {
  const std::shared_ptr<SvgElement>& root = document.root();
  if (!root) return;
  const SizeF viewport = document.GetViewportSize();
  // A missing, unreadable or negative size counts as 100%. Width "50%" in a viewport 200 wide
  // gives 100, while an absolute length is taken as it is.
  auto extent = [&](const char* name, float whole) {
    SvgLength length{100, SvgLengthUnits::PERCENTAGE};
    if (FAILED(root->GetAttributeValue(name, &length)) || !(length.value >= 0)) {
      length = {100, SvgLengthUnits::PERCENTAGE};
    }
    return length.units == SvgLengthUnits::PERCENTAGE ? whole * length.value / 100.0 : double{length.value};
  };
  const double width = extent("width", viewport.width), height = extent("height", viewport.height);
  if (!(width > 0) || !(height > 0)) return;
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, width, height);
  // Clips before the viewBox transform, since the rectangle is in viewport units.
  cairo_clip(cr);
  std::string view_box;
  if (SUCCEEDED(root->GetAttributeValue("viewBox", &view_box))) {
    NumberScanner in(view_box);
    double b[4];
    // Requires exactly four numbers. Any other list is ignored, and the content is drawn without
    // viewBox scaling.
    if (in.Number(&b[0]) && in.Number(&b[1]) && in.Number(&b[2]) && in.Number(&b[3]) && in.AtEnd()) {
      if (!(b[2] > 0) || !(b[3] > 0)) {  // a zero or negative viewBox disables rendering
        cairo_restore(cr);
        return;
      }
      std::string aspect;
      double sx = width / b[2], sy = height / b[3];
      double tx = 0, ty = 0;
      if (FAILED(root->GetAttributeValue("preserveAspectRatio", &aspect)) || aspect.find("none") == std::string::npos) {
        // xMidYMid meet: uniform, centred.
        sx = sy = std::min(sx, sy);
        tx = (width - b[2] * sx) / 2;
        ty = (height - b[3] * sy) / 2;
      }
      cairo_matrix_t m;
      // Subtracts the scaled viewBox origin so that its corner lands at (tx,ty). For "10 0 20 20"
      // in a 100 by 40 viewport the scale is min(5,2) = 2 and tx is 30, so the x offset is 10 and
      // x=10 maps to 30.
      cairo_matrix_init(&m, sx, 0, 0, sy, tx - b[0] * sx, ty - b[1] * sy);
      if (!SafeTransform(cr, m)) {
        cairo_restore(cr);
        return;
      }
    }
  }
  Render(cr, *root, Style{}, 0);
  cairo_restore(cr);
}

// Fills *coverage with width * height bytes, top row first and without row padding, holding the
// drawing's alpha; colours do not survive in an A8 surface. The vector is left as it was on
// failure.
HRESULT RasterizeSvgCoverage(const SvgDocument& document, std::uint32_t width, std::uint32_t height,
                             std::vector<std::uint8_t>* coverage) {
  if (coverage == nullptr || width == 0 || height == 0 || width > kMaximumBitmapSize || height > kMaximumBitmapSize) {
    return E_INVALIDARG;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(width), static_cast<int>(height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return E_OUTOFMEMORY;
  }
  cairo_t* cr = cairo_create(surface);
  RenderSvgDocument(cr, document);
  // Context errors are sticky, so this one check covers all the drawing, but it must come before
  // the context is destroyed.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  HRESULT result = status == CAIRO_STATUS_SUCCESS ? S_OK : E_FAIL;
  if (SUCCEEDED(result)) {
    try {
      coverage->resize(std::size_t{width} * height);
      const std::uint8_t* data = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      for (std::uint32_t y = 0; y < height; ++y) {
        // Copied row by row because Cairo's stride may exceed the width, while the output is
        // tightly packed.
        std::memcpy(coverage->data() + std::size_t{y} * width, data + static_cast<std::size_t>(y) * stride, width);
      }
    } catch (const std::bad_alloc&) {
      result = E_OUTOFMEMORY;
    }
  }
  cairo_surface_destroy(surface);
  return result;
}

}  // namespace d2d
