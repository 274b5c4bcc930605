// Bitmaps, icons and cursors made from pixels, the standard cursors, program
// resources by type and id, device contexts that select bitmaps, and the
// layered-window update.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/win32/gdi.h"
#include "platform/win32/desktop.h"
#include "platform/win32/gdi_paint.h"
#include "platform/win32/internal.h"
#include "platform/win32/present.h"
#include "platform/win32/window.h"

namespace win32 {
using namespace detail;

namespace {

// Bitmaps, icons, resources and device contexts live in tables behind one mutex. Bitmap, icon and
// DC handles are counter values used as keys, while a resource handle is a pointer to its entry.
// Pixels are copied from a bitmap into an icon by CreateIconIndirect, from registered bytes into
// an icon by LoadImageW, and from the bitmap selected in a DC to a window by UpdateLayeredWindow.
// DeleteObject and SelectObject offer their object to the paint layer first and turn to these
// tables only when it declines.
struct Bitmap {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 32;
  std::vector<std::uint8_t> pixels;  // 32-bit: BGRA rows top to bottom; 1-bit: one byte per pixel
};

struct Icon {
  IconPixels info;
  std::vector<std::uint8_t> bgra;
  bool shared = false;  // standard and resource icons are never destroyed
};

struct Resource {
  int type = 0;
  int id = 0;
  std::vector<std::uint8_t> data;
  int icon_width = 0;
  int icon_height = 0;
};

struct Dc {
  HWND hwnd = nullptr;
  HGDIOBJ selected = nullptr;
};

// Guards the tables below and g_next. It is not recursive, so NextHandle and AddIcon leave the
// locking to their callers.
std::mutex g_mu;
std::unordered_map<HBITMAP, std::unique_ptr<Bitmap>> g_bitmaps;
std::unordered_map<HICON, std::unique_ptr<Icon>> g_icons;
std::map<int, HICON> g_standard;
// Keyed by type, then id. The unique_ptr keeps a Resource at one address while the map changes,
// because FindResourceW hands out that address. Registering the same pair again frees the old
// entry, and pointers got from it end there.
std::map<std::pair<int, int>, std::unique_ptr<Resource>> g_resources;
std::map<int, HICON> g_resource_icons;
std::unordered_map<HDC, Dc> g_dcs;
std::uintptr_t g_next = 0x50000;

// The number a numeric resource name or type stands for.
int TypeId(LPCWSTR type) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(type)); }

// Caller holds g_mu. One counter serves bitmaps, icons and DCs, so their handles never share a
// value while it runs; the first one is 0x50010.
template <typename H>
H NextHandle() {
  return reinterpret_cast<H>(g_next += 0x10);
}

HICON AddIcon(std::unique_ptr<Icon> icon) {
  HICON h = NextHandle<HICON>();
  g_icons[h] = std::move(icon);
  return h;
}

}  // namespace

namespace detail {

HCURSOR StandardCursor(int id, bool icon) {
  // IDC_ARROW .. IDC_UPARROW, IDC_SIZENWSE .. IDC_HELP (but 32647), and IDI_APPLICATION.
  bool known = icon ? id == 32512 : ((id >= 32512 && id <= 32516) || (id >= 32642 && id <= 32651 && id != 32647));
  if (!known) return nullptr;
  std::lock_guard lock(g_mu);
  // Id 32512 is valid both as a cursor and as an icon, so icons are stored under the negated id:
  // the cursor under 32512, the icon under -32512.
  int key = icon ? -id : id;
  auto it = g_standard.find(key);
  if (it != g_standard.end()) return it->second;
  auto entry = std::make_unique<Icon>();
  entry->info.is_icon = icon;
  entry->info.standard_id = id;
  entry->info.width = entry->info.height = 32;
  entry->shared = true;
  HICON h = AddIcon(std::move(entry));
  g_standard[key] = h;
  return h;
}

}  // namespace detail

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount != 32 || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return nullptr;
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return nullptr;
  // The height is widened before it is negated, because the lowest 32-bit value has no positive
  // 32-bit counterpart. A height of -200 becomes 200.
  std::int64_t width = h.biWidth, height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  if (width > 16384 || height > 16384) return nullptr;
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->width = static_cast<int>(width);
  bitmap->height = static_cast<int>(height);
  bitmap->pixels.assign(static_cast<std::size_t>(width * height * 4), 0);
  // The address stays good when the bitmap moves into the table: the unique_ptr moves, not the
  // pixel buffer, and nothing resizes the buffer later.
  if (bits) *bits = bitmap->pixels.data();
  std::lock_guard lock(g_mu);
  HBITMAP handle = NextHandle<HBITMAP>();
  g_bitmaps[handle] = std::move(bitmap);
  return handle;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || planes != 1) return nullptr;
  if (bits_per_pixel != 1 && bits_per_pixel != 32) return nullptr;
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bits_per_pixel = static_cast<int>(bits_per_pixel);
  std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (bits_per_pixel == 32) {
    bitmap->pixels.assign(count * 4, 0);
    if (bits) std::memcpy(bitmap->pixels.data(), bits, count * 4);
  } else {
    // Rows of a 1-bit bitmap are padded to 16 bits.
    bitmap->pixels.assign(count, 0);
    if (bits) {
      const auto* src = static_cast<const std::uint8_t*>(bits);
      // Width 16 gives (16 + 15) / 16 * 2 = 2 bytes a row, and width 17 gives 4.
      std::size_t stride = ((static_cast<std::size_t>(width) + 15) / 16) * 2;
      // The leftmost pixel is the highest bit of its byte. For x = 10 this reads byte 1 of the row
      // and shifts it right by 7 - 2 = 5.
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          bitmap->pixels[static_cast<std::size_t>(y) * width + x] = (src[y * stride + x / 8] >> (7 - x % 8)) & 1;
    }
  }
  std::lock_guard lock(g_mu);
  HBITMAP handle = NextHandle<HBITMAP>();
  g_bitmaps[handle] = std::move(bitmap);
  return handle;
}

BOOL DeleteObject(HGDIOBJ object) {
  // Runs before g_mu is taken, so the two layers' mutexes are not held together here.
  if (DeletePaintObject(object)) return TRUE;
  std::lock_guard lock(g_mu);
  return g_bitmaps.erase(static_cast<HBITMAP>(object)) ? TRUE : FALSE;
}

// Only the colour bitmap is read, and it must be a 32-bit one; the mask is not looked at.
HICON CreateIconIndirect(const ICONINFO* info) {
  if (!info || !info->hbmColor) return nullptr;
  std::lock_guard lock(g_mu);
  auto it = g_bitmaps.find(info->hbmColor);
  if (it == g_bitmaps.end() || it->second->bits_per_pixel != 32) return nullptr;
  const Bitmap& color = *it->second;
  auto icon = std::make_unique<Icon>();
  icon->info.width = color.width;
  icon->info.height = color.height;
  icon->info.is_icon = info->fIcon != FALSE;
  // An icon's hotspot is its centre, 16,16 for 32 x 32 pixels; a cursor takes the caller's.
  icon->info.hot_x = info->fIcon ? color.width / 2 : static_cast<int>(info->xHotspot);
  icon->info.hot_y = info->fIcon ? color.height / 2 : static_cast<int>(info->yHotspot);
  icon->bgra = color.pixels;  // a copy: the caller deletes its bitmaps afterwards
  return AddIcon(std::move(icon));
}

BOOL DestroyIcon(HICON icon) {
  std::lock_guard lock(g_mu);
  auto it = g_icons.find(icon);
  if (it == g_icons.end()) return FALSE;
  // A shared icon answers TRUE but stays, because g_standard or g_resource_icons will hand out the
  // same handle again.
  if (!it->second->shared) g_icons.erase(it);
  return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

bool DescribeIcon(HICON icon, IconPixels* out) {
  std::lock_guard lock(g_mu);
  auto it = g_icons.find(icon);
  if (it == g_icons.end() || !out) return false;
  *out = it->second->info;
  return true;
}

bool CopyIconPixels(HICON icon, IconPixels* info, std::vector<std::uint8_t>* bgra) {
  std::lock_guard lock(g_mu);
  auto it = g_icons.find(icon);
  // Standard cursors and icons have a size but no pixels, so the empty buffer is what tells them
  // apart.
  if (it == g_icons.end() || !info || !bgra || it->second->bgra.empty()) return false;
  *info = it->second->info;
  *bgra = it->second->bgra;
  return true;
}

bool RegisterResource(LPCWSTR type_name, int id, const void* data, std::size_t size) {
  // Null data is accepted with size 0 and registers an empty resource.
  if ((!data && size) || !IS_INTRESOURCE(type_name)) return false;
  int type = TypeId(type_name);
  auto r = std::make_unique<Resource>();
  r->type = type;
  r->id = id;
  r->data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
  std::lock_guard lock(g_mu);
  g_resources[{type, id}] = std::move(r);
  return true;
}

bool RegisterIconResource(int id, int width, int height, const void* bgra_premultiplied) {
  if (width <= 0 || height <= 0 || width > 1024 || height > 1024 || !bgra_premultiplied) return false;
  std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  // RegisterResource locks g_mu itself, so the lock below may only be taken after it returns.
  if (!RegisterResource(RT_ICON, id, bgra_premultiplied, bytes)) return false;
  std::lock_guard lock(g_mu);
  Resource& r = *g_resources[{TypeId(RT_ICON), id}];
  r.icon_width = width;
  r.icon_height = height;
  // The next LoadImageW builds an icon from the new pixels. The old icon stays in g_icons, so
  // handles already given out keep working.
  g_resource_icons.erase(id);
  return true;
}

HRSRC FindResourceW(HMODULE, LPCWSTR name, LPCWSTR type) {
  if (!IS_INTRESOURCE(name) || !IS_INTRESOURCE(type)) return nullptr;
  std::lock_guard lock(g_mu);
  // The key is type first, then name, the reverse of the parameter order.
  auto it = g_resources.find({TypeId(type), TypeId(name)});
  return it == g_resources.end() ? nullptr : it->second.get();
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource; }

void* LockResource(HGLOBAL resource) {
  if (!resource) return nullptr;
  // Points into the stored bytes, not at a copy, and lasts until the same type and id are
  // registered again.
  return static_cast<Resource*>(resource)->data.data();
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (!resource) return 0;
  return static_cast<DWORD>(static_cast<Resource*>(resource)->data.size());
}

// The requested size is ignored: the icon has the size it was registered with. Repeated loads of
// an id share one handle.
HANDLE LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int, int, UINT) {
  if (type != IMAGE_ICON || !IS_INTRESOURCE(name)) return nullptr;
  int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
  std::lock_guard lock(g_mu);
  auto cached = g_resource_icons.find(id);
  if (cached != g_resource_icons.end()) return cached->second;
  auto it = g_resources.find({TypeId(RT_ICON), id});
  // Width 0 marks RT_ICON bytes registered through RegisterResource alone. Their pixel size is
  // unknown, so no icon can be made.
  if (it == g_resources.end() || it->second->icon_width == 0) return nullptr;
  auto icon = std::make_unique<Icon>();
  icon->info.width = it->second->icon_width;
  icon->info.height = it->second->icon_height;
  icon->info.is_icon = true;
  icon->bgra = it->second->data;
  icon->shared = true;
  HICON h = AddIcon(std::move(icon));
  g_resource_icons[id] = h;
  return h;
}

int GetDeviceCaps(HDC, int index) {
  return index == LOGPIXELSX || index == LOGPIXELSY ? static_cast<int>(GetDpiForSystem()) : 0;
}

// Each call adds a new entry, even for the same window, and it stays until ReleaseDC or DeleteDC
// removes it.
HDC GetDC(HWND hwnd) {
  std::lock_guard lock(g_mu);
  HDC h = NextHandle<HDC>();
  g_dcs[h] = Dc{hwnd, nullptr};
  return h;
}

int ReleaseDC(HWND, HDC hdc) {
  std::lock_guard lock(g_mu);
  return g_dcs.erase(hdc) ? 1 : 0;
}

HDC CreateCompatibleDC(HDC) { return GetDC(nullptr); }
BOOL DeleteDC(HDC hdc) { return ReleaseDC(nullptr, hdc); }

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  // True means the paint layer knows the object and has dealt with it; bitmaps go on to the table
  // below.
  if (HGDIOBJ previous = nullptr; SelectPaintObject(hdc, object, &previous)) return previous;
  std::lock_guard lock(g_mu);
  auto it = g_dcs.find(hdc);
  if (it == g_dcs.end()) return nullptr;
  HGDIOBJ old = it->second.selected;
  // The handle is stored unchecked, so a caller can put back the placeholder 1 it was given. No
  // bitmap has that handle, and UpdateLayeredWindow then answers FALSE.
  it->second.selected = object;
  // Selecting into a fresh DC answers a stock object; any non-null value serves.
  return old ? old : reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(1));
}

BOOL UpdateLayeredWindow(HWND hwnd, HDC, const POINT* position, const SIZE* size, HDC src, const POINT* src_point,
                         COLORREF, const BLENDFUNCTION*, DWORD) {
  // The pixels are copied here under g_mu so that the window calls further down can run without
  // it.
  std::vector<std::uint8_t> frame;
  int width = 0, height = 0;
  {
    std::lock_guard lock(g_mu);
    auto dc = g_dcs.find(src);
    if (dc == g_dcs.end()) return FALSE;
    // Looked up by handle again, so a bitmap deleted while still selected is not found and the
    // update fails.
    auto bm = g_bitmaps.find(static_cast<HBITMAP>(dc->second.selected));
    if (bm == g_bitmaps.end() || bm->second->bits_per_pixel != 32) return FALSE;
    const Bitmap& b = *bm->second;
    int sx = src_point ? src_point->x : 0, sy = src_point ? src_point->y : 0;
    width = size ? size->cx : b.width;
    height = size ? size->cy : b.height;
    // The source rectangle must lie wholly inside the bitmap; it is not clipped. With a bitmap 100
    // wide, sx = 20 and width = 90 reach 110 and are refused.
    if (sx < 0 || sy < 0 || width <= 0 || height <= 0 || sx + width > b.width || sy + height > b.height) return FALSE;
    frame.resize(static_cast<std::size_t>(width) * height * 4);
    // Copied row by row because the bitmap may be wider than the frame. With b.width = 10, sx = 2
    // and sy = 1, the first row starts at byte (1 * 10 + 2) * 4 = 48.
    for (int y = 0; y < height; ++y)
      std::memcpy(&frame[static_cast<std::size_t>(y) * width * 4],
                  &b.pixels[(static_cast<std::size_t>(sy + y) * b.width + sx) * 4], static_cast<std::size_t>(width) * 4);
  }
  RECT r;
  if (!GetWindowRect(hwnd, &r)) return FALSE;
  int x = position ? position->x : r.left, y = position ? position->y : r.top;
  // The window is moved and sized before the frame is presented, without changing its stacking
  // order or activating it.
  SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  return PresentFrame(hwnd, frame.data(), width, height, width * 4) ? TRUE : FALSE;
}

}  // namespace win32
