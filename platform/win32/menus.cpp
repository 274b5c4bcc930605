// Menus kept as data: the toolkit draws its own menus, so native menus are
// only item lists that can be built, changed, queried and attached.
#include <algorithm>

#include "platform/win32/internal.h"
#include "platform/win32/window.h"

namespace win32 {
using namespace detail;

namespace {

// The pointer aims into Sys().menus, so the caller holds Sys().mu while using it and drops it once
// the menu is erased. An unknown handle gives null.
Menu* FindMenu(HMENU menu) {
  auto& menus = Sys().menus;
  auto it = menus.find(menu);
  return it == menus.end() ? nullptr : &it->second;
}

// By position only this menu is searched; by command the search goes depth first into submenus and
// the first match wins. A popup item itself is not matched by command, because MakeItem gives it a
// submenu handle instead of an id.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags) {
  Menu* m = FindMenu(menu);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
  for (MenuItem& i : m->items) {
    if (!(i.flags & MF_POPUP) && i.id == item) return &i;
    if (i.flags & MF_POPUP)
      if (MenuItem* inner = FindItem(i.submenu, item, flags)) return inner;
  }
  return nullptr;
}

HMENU NewMenu(bool popup) {
  Lock lock(Sys().mu);
  // The counter only moves up here, so handles stay distinct: a value of 3 gives 3 * 16 + 0x70000
  // = 0x70030.
  HMENU h = reinterpret_cast<HMENU>(Sys().next_menu++ * 16 + 0x70000);
  Sys().menus[h] = Menu{popup, {}};
  return h;
}

MenuItem MakeItem(UINT flags, UINT_PTR item, LPCWSTR text) {
  MenuItem i;
  // MF_BYPOSITION tells ModifyMenuW how to find the item and is no state of the item, so it is not
  // stored.
  i.flags = flags & ~MF_BYPOSITION;
  if (flags & MF_POPUP) i.submenu = reinterpret_cast<HMENU>(item);
  else i.id = item;
  if (text && !(flags & MF_SEPARATOR)) i.text = text;
  return i;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  Lock lock(Sys().mu);
  Menu* m = FindMenu(menu);
  if (!m) return FALSE;
  // The handles are copied because erasing the menu destroys its items and leaves m dangling.
  // Erasing before the recursion also ends a cycle, as a menu reached again is no longer found.
  // Each nested call locks Sys().mu again, which needs a re-entrant lock.
  std::vector<HMENU> subs;
  for (const MenuItem& i : m->items)
    if (i.submenu) subs.push_back(i.submenu);
  Sys().menus.erase(menu);
  for (HMENU s : subs) DestroyMenu(s);
  for (auto& [h, w] : Sys().windows)
    if (w->menu == menu) w->menu = nullptr;
  return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR text) {
  Lock lock(Sys().mu);
  Menu* m = FindMenu(menu);
  if (!m || ((flags & MF_POPUP) && !FindMenu(reinterpret_cast<HMENU>(item)))) return FALSE;
  m->items.push_back(MakeItem(flags, item, text));
  return TRUE;
}

// The whole item is replaced, so its checked and grayed state, text and id all come from the new
// arguments.
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text) {
  Lock lock(Sys().mu);
  MenuItem* i = FindItem(menu, position, flags);
  if (!i) return FALSE;
  *i = MakeItem(flags, item, text);
  return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  Lock lock(Sys().mu);
  MenuItem* i = FindItem(menu, item, check);
  // -1 marks a missing item, since 0 is the answer for one that was unchecked.
  if (!i) return static_cast<DWORD>(-1);
  DWORD old = i->flags & MF_CHECKED;
  i->flags = (i->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  Lock lock(Sys().mu);
  MenuItem* i = FindItem(menu, item, enable);
  if (!i) return -1;
  // The result is the old flag bits, not success: 0 means the item was enabled.
  UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(old);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Lock lock(Sys().mu);
  MenuItem* i = FindItem(menu, item, flags);
  if (!i) return 0xFFFFFFFFu;
  if (i->flags & MF_POPUP) {
    Menu* sub = FindMenu(i->submenu);
    UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
    // The submenu's item count sits above the low flag byte: 3 items with flags 0x10 give 0x310.
    return (count << 8) | (i->flags & 0xFF);
  }
  return i->flags;
}

int GetMenuItemCount(HMENU menu) {
  Lock lock(Sys().mu);
  Menu* m = FindMenu(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

HMENU GetSubMenu(HMENU menu, int position) {
  Lock lock(Sys().mu);
  if (position < 0) return nullptr;
  MenuItem* i = FindItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
  return i && (i->flags & MF_POPUP) ? i->submenu : nullptr;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int count, UINT flags) {
  Lock lock(Sys().mu);
  MenuItem* i = FindItem(menu, item, flags);
  if (!i) return 0;
  if (!buffer || count <= 0) return static_cast<int>(i->text.size());
  // One unit is kept for the terminator: "Open" with count 3 copies "Op" and returns 2.
  int n = std::min<int>(static_cast<int>(i->text.size()), count - 1);
  std::copy_n(i->text.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  {
    // This hold on the lock ends before SetWindowPos runs. The old menu is only detached and stays
    // in Sys().menus until DestroyMenu.
    Lock lock(Sys().mu);
    Window* w = Find(hwnd);
    if (!w || (w->style & WS_CHILD) || (menu && !FindMenu(menu))) return FALSE;
    w->menu = menu;
  }
  // The menu bar changes the frame, so the client area is computed again.
  return SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

HMENU GetMenu(HWND hwnd) {
  Lock lock(Sys().mu);
  Window* w = Find(hwnd);
  return w ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) { return IsWindow(hwnd); }

BOOL NativeMenuBarsShown() {
  System& s = Sys();
  return !s.backend || s.backend->ShowsNativeMenuBars() ? TRUE : FALSE;
}

}  // namespace win32
