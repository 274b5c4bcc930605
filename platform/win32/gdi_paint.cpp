// GDI painting on paint DCs: the objects, the per-DC record of one paint and
// its hand-over at EndPaint; and layered-window opacity.
#include "platform/win32/gdi_paint.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/win32/internal.h"
#include "platform/win32/present.h"

namespace win32 {

namespace {

// Drawing calls on a paint DC are recorded as a list of operations, which ClosePaintRecord hands
// to the installed rasterizer. OpenPaintRecord must come first, since the drawing calls fail on a
// DC without a record. SelectPaintObject stores handles in the record, and each drawing call looks
// them up and copies colour, width or font into its operation, so deleting an object later does
// not change what was recorded. Window opacity is kept apart from this, by window, under the same
// mutex.
struct PaintObject {
  enum class Kind { Brush, Pen, Font };
  Kind kind = Kind::Brush;
  COLORREF color = 0;
  bool hollow = false;  // a hollow brush or a null pen
  int width = 1;
  int height = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  std::wstring face;
};

// The state of one paint. A null pen draws a black one-pixel frame, a null brush fills nothing,
// and a null font gives text 16 pixels high.
struct PaintRecord {
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  int bk_mode = OPAQUE;
  COLORREF text_color = 0;
  std::vector<GdiPaintOp> ops;
};

// The hollow brush: a stock object, never freed.
PaintObject MakeObject(PaintObject::Kind kind, COLORREF color) {
  PaintObject o;
  o.kind = kind;
  o.color = color;
  return o;
}

// Its address is its handle. It is not in g_objects, so Object and DeletePaintObject compare
// against it before they search there.
PaintObject g_hollow_brush = [] {
  PaintObject o;
  o.hollow = true;
  return o;
}();

// Where the window system's lock is needed too, that one is taken first and this one inside it.
std::mutex g_mu;
// The handle is the object's own address, which the unique_ptr keeps fixed when the map rehashes.
std::unordered_map<HGDIOBJ, std::unique_ptr<PaintObject>> g_objects;
std::unordered_map<HDC, PaintRecord> g_records;
std::unordered_map<HWND, BYTE> g_alpha;
GdiRasterizer g_rasterizer = nullptr;

GdiPaintOp MakeOp(GdiPaintOp::Kind kind, const RECT& rect, COLORREF color, int width) {
  GdiPaintOp op;
  op.kind = kind;
  op.rect = rect;
  op.color = color;
  op.width = width;
  return op;
}

// Caller holds g_mu.
const PaintObject* Object(HGDIOBJ handle) {
  if (handle == &g_hollow_brush) return &g_hollow_brush;
  const auto it = g_objects.find(handle);
  return it == g_objects.end() ? nullptr : it->second.get();
}

// Locks g_mu itself, so callers must not hold it.
HGDIOBJ Add(PaintObject object) {
  auto owned = std::make_unique<PaintObject>(std::move(object));
  HGDIOBJ handle = owned.get();
  std::lock_guard lock(g_mu);
  g_objects.emplace(handle, std::move(owned));
  return handle;
}

// Caller holds g_mu, and the pointer is good only while it does. Null means the DC is not in a
// paint.
PaintRecord* Record(HDC hdc) {
  const auto it = g_records.find(hdc);
  return it == g_records.end() ? nullptr : &it->second;
}

}  // namespace

HBRUSH CreateSolidBrush(COLORREF color) { return Add(MakeObject(PaintObject::Kind::Brush, color)); }

HPEN CreatePen(int style, int width, COLORREF color) {
  PaintObject pen = MakeObject(PaintObject::Kind::Pen, color);
  pen.hollow = style == PS_NULL;
  // A width of 0 or less becomes one pixel.
  pen.width = std::max(width, 1);
  return Add(std::move(pen));
}

HGDIOBJ GetStockObject(int index) { return index == HOLLOW_BRUSH ? &g_hollow_brush : nullptr; }

HFONT CreateFontW(int height, int, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                  LPCWSTR face) {
  PaintObject font = MakeObject(PaintObject::Kind::Font, 0);
  // Heights -16 and 16 both give 16. Height 0 is kept, and DrawTextW replaces it with its default.
  font.height = height < 0 ? -height : height;
  font.weight = weight <= 0 ? FW_NORMAL : weight;
  font.italic = italic != 0;
  if (face != nullptr) font.face = face;
  return Add(std::move(font));
}

// The answer tells whether the object belongs to this layer, not whether it was selected. On a DC
// without a record it is still true, with a null previous, so SelectObject does not go on to treat
// a brush as a bitmap.
bool SelectPaintObject(HDC hdc, HGDIOBJ object, HGDIOBJ* previous) {
  std::lock_guard lock(g_mu);
  const PaintObject* o = Object(object);
  if (o == nullptr) return false;
  PaintRecord* record = Record(hdc);
  *previous = nullptr;
  if (record == nullptr) return true;
  // The object's kind picks the slot, so selecting a pen leaves the brush and font alone. The
  // hollow stock object has the default kind and goes to the brush.
  HGDIOBJ* slot = o->kind == PaintObject::Kind::Pen ? &record->pen
                  : o->kind == PaintObject::Kind::Font ? &record->font
                                                        : &record->brush;
  *previous = *slot;
  *slot = object;
  return true;
}

bool DeletePaintObject(HGDIOBJ object) {
  std::lock_guard lock(g_mu);
  // Answers true without freeing anything, which also stops DeleteObject from searching its
  // bitmaps.
  if (object == &g_hollow_brush) return true;
  if (g_objects.erase(object) == 0) return false;
  // A record that still selects it forgets it.
  for (auto& [dc, record] : g_records) {
    // A later object may be allocated at the freed address. A slot left as it was would then
    // select that object unasked.
    for (HGDIOBJ* slot : {&record.pen, &record.brush, &record.font}) {
      if (*slot == object) *slot = nullptr;
    }
  }
  return true;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  std::lock_guard lock(g_mu);
  PaintRecord* record = Record(hdc);
  const PaintObject* o = Object(brush);
  if (record == nullptr || rect == nullptr || o == nullptr || o->kind != PaintObject::Kind::Brush) return 0;
  // A hollow brush counts as success but records nothing.
  if (!o->hollow) record->ops.push_back(MakeOp(GdiPaintOp::Kind::Fill, *rect, o->color, 0));
  return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  std::lock_guard lock(g_mu);
  PaintRecord* record = Record(hdc);
  if (record == nullptr) return FALSE;
  const RECT r{left, top, right, bottom};
  const PaintObject* brush = Object(record->brush);
  // The fill is recorded before the frame because operations are drawn in order and the outline
  // must end up on top.
  if (brush != nullptr && !brush->hollow) record->ops.push_back(MakeOp(GdiPaintOp::Kind::Fill, r, brush->color, 0));
  const PaintObject* pen = Object(record->pen);
  if (pen == nullptr) {
    // The default pen: black, one pixel.
    record->ops.push_back(MakeOp(GdiPaintOp::Kind::Frame, r, 0, 1));
  } else if (!pen->hollow) {
    record->ops.push_back(MakeOp(GdiPaintOp::Kind::Frame, r, pen->color, pen->width));
  }
  return TRUE;
}

int SetBkMode(HDC hdc, int mode) {
  std::lock_guard lock(g_mu);
  PaintRecord* record = Record(hdc);
  if (record == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(record->bk_mode, mode);
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  std::lock_guard lock(g_mu);
  PaintRecord* record = Record(hdc);
  if (record == nullptr) return 0xFFFFFFFF;
  return std::exchange(record->text_color, color);
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
  std::lock_guard lock(g_mu);
  PaintRecord* record = Record(hdc);
  if (record == nullptr || text == nullptr || rect == nullptr) return 0;
  // A negative count reads up to the terminating 0. Otherwise exactly count characters are read,
  // so the text must hold that many.
  const std::wstring s = count < 0 ? std::wstring(text) : std::wstring(text, static_cast<std::size_t>(count));
  GdiPaintOp op = MakeOp(GdiPaintOp::Kind::Text, *rect, record->text_color, 0);
  op.text = s;
  op.format = format;
  const PaintObject* font = Object(record->font);
  // No font, or a font of height 0, gives 16, which keeps font_height above 0 for the rasterizer.
  op.font_height = font != nullptr && font->height > 0 ? font->height : 16;
  if (font != nullptr) {
    op.font_weight = font->weight;
    op.italic = font->italic;
    op.font_face = font->face;
  }
  const int height = op.font_height;
  record->ops.push_back(std::move(op));
  return height;
}

void SetGdiRasterizer(GdiRasterizer rasterizer) {
  std::lock_guard lock(g_mu);
  g_rasterizer = rasterizer;
}

void OpenPaintRecord(HDC hdc) {
  std::lock_guard lock(g_mu);
  // Replaces any record the DC still has, so a paint starts with no selections and no operations.
  g_records[hdc] = PaintRecord{};
}

void ClosePaintRecord(HWND hwnd, HDC hdc) {
  std::vector<GdiPaintOp> ops;
  GdiRasterizer rasterizer = nullptr;
  {
    // The operations are moved out and the record erased under the lock; the rasterizer runs after
    // it is released and may call back into this layer.
    std::lock_guard lock(g_mu);
    const auto it = g_records.find(hdc);
    if (it == g_records.end()) return;
    ops = std::move(it->second.ops);
    g_records.erase(it);
    rasterizer = g_rasterizer;
  }
  int width = 0;
  int height = 0;
  // The record is already gone here, so an early return drops the paint and the rasterizer is not
  // called.
  if (ops.empty() || rasterizer == nullptr || !GetClientSizeInPixels(hwnd, &width, &height)) return;
  rasterizer(hwnd, width, height, ops);
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF, BYTE alpha, DWORD flags) {
  detail::Lock lock(detail::Sys().mu);
  const detail::Window* w = detail::Find(hwnd);
  if (w == nullptr || (w->ex_style & WS_EX_LAYERED) == 0) return FALSE;
  // Without LWA_ALPHA the call succeeds and the stored alpha stays as it was.
  if ((flags & LWA_ALPHA) == 0) return TRUE;
  {
    std::lock_guard objects(g_mu);
    g_alpha[hwnd] = alpha;
  }
  // Called with g_mu released, because a backend that asks LayeredAlpha for the new value would
  // otherwise block on it.
  if (detail::Sys().backend) detail::Sys().backend->WindowChanged(hwnd, WindowChange::Opacity);
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
  {
    detail::Lock lock(detail::Sys().mu);
    const detail::Window* w = detail::Find(hwnd);
    if (w == nullptr || (w->ex_style & WS_EX_LAYERED) == 0) return FALSE;
  }
  std::lock_guard lock(g_mu);
  const auto it = g_alpha.find(hwnd);
  if (key != nullptr) *key = 0;
  // A layered window whose alpha was never set answers 255 with flags 0. Each output pointer may
  // be null.
  if (alpha != nullptr) *alpha = it == g_alpha.end() ? 255 : it->second;
  if (flags != nullptr) *flags = it == g_alpha.end() ? 0 : LWA_ALPHA;
  return TRUE;
}

BYTE LayeredAlpha(HWND hwnd) {
  std::lock_guard lock(g_mu);
  const auto it = g_alpha.find(hwnd);
  return it == g_alpha.end() ? 255 : it->second;
}

}  // namespace win32
