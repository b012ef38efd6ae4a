// Menu handles and their items.
#include "ui/menu.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/errors.h"
#include "res/templates.h"
#include "ui/wm_internal.h"

#ifndef ERROR_MENU_ITEM_NOT_FOUND
// Defined only when the platform headers lack it. GetInfo reports this code when the menu exists
// but no item matches.
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#endif

namespace {

// One menu entry. type holds MFT_ bits (MFT_SEPARATOR marks a separator) and state holds MF_ state
// bits. A non-null sub makes the entry a popup, and a popup entry's id is never matched by a
// command search.
struct Item {
  UINT type = MFT_STRING;
  UINT state = 0;
  UINT id = 0;
  HMENU sub = nullptr;
  ULONG_PTR data = 0;
  std::u16string text;
  HBITMAP bitmap = nullptr;
};

// popup is true for CreatePopupMenu menus and built submenus, and false for CreateMenu and
// LoadMenu bars. items are kept in display order, so an MF_BYPOSITION index is an index into this
// vector.
struct Menu {
  bool popup = true;
  std::vector<Item> items;
};

// Recursive because public functions hold the lock while calling helpers that lock again. For
// example, GetSystemMenu calls CreatePopupMenu and AppendMenuW, and DeleteMenu calls DestroyTree
// under its guard.
std::recursive_mutex g_mutex;
// The registry of live menus, keyed by handle. A handle absent here is invalid, and Get returns
// null for it.
std::map<HMENU, std::shared_ptr<Menu>> g_menus;
// Each window's system menu, built lazily by GetSystemMenu and dropped when reverted or when that
// menu is destroyed.
std::map<HWND, HMENU> g_systemMenus;
std::map<HWND, HMENU> g_menuBars;
// Commands queued by QueueMenuChoice, taken front first, one per TrackPopupMenu call on any menu.
std::deque<UINT> g_choices;
// Handles start here and step by 4, so they are never null and are not handed out twice. A
// destroyed menu's handle therefore stays invalid.
uintptr_t g_next = 0x30000;

using Guard = std::lock_guard<std::recursive_mutex>;

// Callers must hold g_mutex. The pointer is owned by g_menus and stays valid only until that menu
// is erased.
Menu* Get(HMENU h) {
  auto it = g_menus.find(h);
  return it == g_menus.end() ? nullptr : it->second.get();
}

// Example: the first call yields handle 0x30000, the next 0x30004.
HMENU Make(bool popup) {
  Guard g(g_mutex);
  HMENU h = reinterpret_cast<HMENU>(g_next);
  g_next += 4;
  auto m = std::make_shared<Menu>();
  m->popup = popup;
  g_menus[h] = m;
  return h;
}

// Finds an item by position or by command (searching submenus); returns its menu and index.
bool Locate(HMENU h, UINT item, UINT flags, Menu** menu, size_t* index) {
  Menu* m = Get(h);
  if (!m) return false;
  // By position only the given menu is indexed; positions never descend into submenus.
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return false;
    *menu = m;
    *index = item;
    return true;
  }
  // By command, this menu's own items are searched first, so an id here wins over the same id
  // nested deeper. Popup entries and separators never match.
  for (size_t i = 0; i < m->items.size(); ++i) {
    if (!m->items[i].sub && !(m->items[i].type & MFT_SEPARATOR) && m->items[i].id == item) {
      *menu = m;
      *index = i;
      return true;
    }
  }
  // Submenus are then searched depth first in item order, and the first match returns. An
  // unregistered submenu handle fails at the Get check and the search moves on.
  for (auto& it : m->items)
    if (it.sub && Locate(it.sub, item, flags, menu, index)) return true;
  return false;
}

// Translates the MF_ flags of AppendMenu, InsertMenu and ModifyMenu into an Item. Text is kept
// only for string items; bitmap and owner-drawn items keep empty text and a null bitmap.
Item FromFlags(UINT flags, UINT_PTR idOrPopup, const std::u16string* text) {
  Item it;
  if (flags & MF_SEPARATOR) {
    it.type = MFT_SEPARATOR;
  } else {
    // Only these layout bits reach type. Other flags, such as MF_BYPOSITION and MF_POPUP, are not
    // stored in the item.
    it.type = flags & (MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
    if (text && !(flags & (MF_BITMAP | MF_OWNERDRAW))) it.text = *text;
  }
  it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  // With MF_POPUP the argument is a submenu handle and id stays 0. Otherwise it is truncated to a
  // UINT command id.
  if (flags & MF_POPUP)
    it.sub = reinterpret_cast<HMENU>(idOrPopup);
  else
    it.id = static_cast<UINT>(idOrPopup);
  return it;
}

// Submenu handles are collected before erasing, because erasing drops the shared_ptr and frees m.
// Unknown or already destroyed handles stop at the null check. The caller holds g_mutex.
void DestroyTree(HMENU h) {
  Menu* m = Get(h);
  if (!m) return;
  std::vector<HMENU> subs;
  for (auto& it : m->items)
    if (it.sub) subs.push_back(it.sub);
  g_menus.erase(h);
  for (HMENU s : subs) DestroyTree(s);
}

// Turns resource template items into a menu, recursing so that a popup item's children become a
// popup submenu before the item itself is added.
HMENU Build(const std::vector<nux::res::MenuItem>& items, bool popup) {
  HMENU h = Make(popup);
  for (const auto& mi : items) {
    Item it;
    it.text = mi.text;
    it.id = mi.id;
    // A nonzero explicit state from the template wins; otherwise the state bits are taken from the
    // item's flags.
    it.state = mi.state ? mi.state : (mi.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT));
    if (mi.IsSeparator() || (mi.type & MFT_SEPARATOR)) {
      it.type = MFT_SEPARATOR;
      it.text.clear();
    } else {
      it.type = mi.type & ~MFT_SEPARATOR;
    }
    if (mi.IsPopup()) it.sub = Build(mi.children, true);
    // The lock is taken per item rather than around the whole build; Make locks on its own.
    Guard g(g_mutex);
    Get(h)->items.push_back(std::move(it));
  }
  return h;
}

// The text argument of AppendMenu, InsertMenu and ModifyMenu is text only for a string item; a
// bitmap or owner-drawn item's argument is a handle or data, which no A function widens.
LPCSTR ItemTextA(UINT flags, LPCSTR text) { return (flags & (MF_BITMAP | MF_OWNERDRAW)) ? nullptr : text; }

// With append, position is ignored. With position -1, or a position or command that cannot be
// found, the item goes at the end of the given menu. A command found inside a submenu places the
// new item there, before the match.
BOOL Insert(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const std::u16string* text, bool append) {
  Guard g(g_mutex);
  Menu* m = Get(menu);
  if (!m) return SetLastError(ERROR_INVALID_MENU_HANDLE), FALSE;
  Item it = FromFlags(flags, idOrPopup, text);
  if (append) {
    m->items.push_back(std::move(it));
    return TRUE;
  }
  Menu* target = m;
  size_t index = m->items.size();
  if (position != static_cast<UINT>(-1)) {
    if (!Locate(menu, position, flags & MF_BYPOSITION, &target, &index)) {
      target = m;
      index = m->items.size();
    }
  }
  // Example: for items [A,B,C], MF_BYPOSITION with position 1 inserts before B, giving
  // [A,new,B,C].
  target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(it));
  return TRUE;
}

// The whole item is replaced, so its item data is lost. A submenu it linked stays registered but
// is no longer reachable from this item.
BOOL Modify(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const std::u16string* text) {
  Guard g(g_mutex);
  Menu* target;
  size_t index;
  if (!Locate(menu, position, flags & MF_BYPOSITION, &target, &index)) return FALSE;
  target->items[index] = FromFlags(flags, idOrPopup, text);
  return TRUE;
}

// Shared by the W and A forms; convert turns the stored UTF-16 text into the caller's character
// type. Only fields named in fMask are written.
template <class INFO, class CH>
BOOL GetInfo(HMENU menu, UINT item, BOOL byPosition, INFO* info, std::basic_string<CH> (*convert)(const std::u16string&)) {
  if (!info) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Guard g(g_mutex);
  Menu* target;
  size_t index;
  // Checked apart from Locate so that a bad handle and a missing item set different last-error
  // codes.
  if (!Get(menu)) return SetLastError(ERROR_INVALID_MENU_HANDLE), FALSE;
  if (!Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &target, &index))
    return SetLastError(ERROR_MENU_ITEM_NOT_FOUND), FALSE;
  const Item& it = target->items[index];
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it.type;
  if (info->fMask & MIIM_STATE) info->fState = it.state;
  if (info->fMask & MIIM_ID) info->wID = it.sub ? it.id : it.id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it.sub;
  if (info->fMask & MIIM_DATA) info->dwItemData = it.data;
  if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
    if (!(it.type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW))) {
      std::basic_string<CH> t = convert(it.text);
      // At most cch-1 characters are copied, the buffer is always terminated, and cch then holds
      // the copied count. Example: for text "Open" with cch 3, "Op" is copied and cch becomes 2.
      if (info->dwTypeData && info->cch > 0) {
        size_t n = std::min<size_t>(t.size(), info->cch - 1);
        std::memcpy(info->dwTypeData, t.data(), n * sizeof(CH));
        info->dwTypeData[n] = 0;
        info->cch = static_cast<UINT>(n);
      } else {
        info->cch = static_cast<UINT>(t.size());
      }
    } else if (info->fMask & MIIM_STRING) {
      info->cch = 0;
    }
  }
  return TRUE;
}

std::u16string Same(const std::u16string& s) { return s; }
std::string ToAnsi(const std::u16string& s) { return nux::WideToAnsi(s); }

}  // namespace

HMENU CreateMenu() { return Make(false); }
HMENU CreatePopupMenu() { return Make(true); }

// Any system-menu entry naming this handle is dropped too, so GetSystemMenu builds a fresh menu
// for that window.
BOOL DestroyMenu(HMENU menu) {
  Guard g(g_mutex);
  if (!Get(menu)) return SetLastError(ERROR_INVALID_MENU_HANDLE), FALSE;
  DestroyTree(menu);
  for (auto it = g_systemMenus.begin(); it != g_systemMenus.end();)
    it = it->second == menu ? g_systemMenus.erase(it) : std::next(it);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  Guard g(g_mutex);
  return Get(menu) != nullptr;
}

// A resource menu is built as a bar (popup false), while its nested popups become popup submenus.
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name) {
  auto tpl = nux::res::LoadMenuTemplate(instance, name);
  if (!tpl) return nullptr;
  return Build(tpl->items, false);
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) { return LoadMenuW(instance, nux::WideArg(name)); }

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  // For bitmap and owner-drawn items the text argument is not read, and an empty string is passed
  // on instead.
  std::u16string t = (text && !(flags & (MF_BITMAP | MF_OWNERDRAW))) ? std::u16string(text) : std::u16string();
  return Insert(menu, static_cast<UINT>(-1), flags, idOrPopup, &t, true);
}

// ItemTextA keeps WideArg from converting a handle or data value as if it were text.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  return AppendMenuW(menu, flags, idOrPopup, nux::WideArg(ItemTextA(flags, text)));
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  std::u16string t = (text && !(flags & (MF_BITMAP | MF_OWNERDRAW))) ? std::u16string(text) : std::u16string();
  return Insert(menu, position, flags, idOrPopup, &t, false);
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  return InsertMenuW(menu, position, flags, idOrPopup, nux::WideArg(ItemTextA(flags, text)));
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  std::u16string t = (text && !(flags & (MF_BITMAP | MF_OWNERDRAW))) ? std::u16string(text) : std::u16string();
  return Modify(menu, position, flags, idOrPopup, &t);
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  return ModifyMenuW(menu, position, flags, idOrPopup, nux::WideArg(ItemTextA(flags, text)));
}

// A removed popup item's submenu stays registered, and its handle remains the caller's to destroy.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  Guard g(g_mutex);
  Menu* target;
  size_t index;
  if (!Locate(menu, position, flags & MF_BYPOSITION, &target, &index)) return FALSE;
  target->items.erase(target->items.begin() + static_cast<std::ptrdiff_t>(index));
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  Guard g(g_mutex);
  Menu* target;
  size_t index;
  if (!Locate(menu, position, flags & MF_BYPOSITION, &target, &index)) return FALSE;
  HMENU sub = target->items[index].sub;
  target->items.erase(target->items.begin() + static_cast<std::ptrdiff_t>(index));
  // The submenu is destroyed after the erase, still under the same recursive guard.
  if (sub) DestroyTree(sub);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  Guard g(g_mutex);
  Menu* m = Get(menu);
  if (!m) return SetLastError(ERROR_INVALID_MENU_HANDLE), -1;
  return static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
  Guard g(g_mutex);
  Menu* m = Get(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
  const Item& it = m->items[position];
  // A popup entry reports -1 even though its stored id is 0.
  if (it.sub) return static_cast<UINT>(-1);
  return it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  Guard g(g_mutex);
  Menu* m = Get(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  return m->items[position].sub;
}

// For a popup item, only the low byte of state|type is kept, plus MF_POPUP and the submenu's item
// count from bit 8 up. Example: a submenu with 3 items contributes 3 << 8 = 0x300.
UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Guard g(g_mutex);
  Menu* target;
  size_t index;
  if (!Locate(menu, item, flags & MF_BYPOSITION, &target, &index)) return static_cast<UINT>(-1);
  const Item& it = target->items[index];
  UINT s = it.state | it.type;
  if (it.sub) {
    Menu* sm = Get(it.sub);
    s = (s & 0xFF) | MF_POPUP | ((sm ? static_cast<UINT>(sm->items.size()) : 0) << 8);
  }
  return s;
}

namespace {
// An item's text in the caller's form; without a buffer, its length.
template <class CH>
int GetString(HMENU menu, UINT item, CH* buffer, int maxCount, UINT flags,
              std::basic_string<CH> (*convert)(const std::u16string&)) {
  // Returns 0 when the item cannot be found, which is also the result for an empty text.
  Guard g(g_mutex);
  Menu* target;
  size_t index;
  if (!Locate(menu, item, flags & MF_BYPOSITION, &target, &index)) return 0;
  std::basic_string<CH> t = convert(target->items[index].text);
  // Without a buffer, returns the length in the caller's units; for the A form, that is the
  // converted string's size.
  if (!buffer || maxCount <= 0) return static_cast<int>(t.size());
  // Example: text "Close" with maxCount 4 copies "Clo", terminates it, and returns 3.
  int n = std::min<int>(static_cast<int>(t.size()), maxCount - 1);
  std::memcpy(buffer, t.data(), n * sizeof(CH));
  buffer[n] = 0;
  return n;
}
}  // namespace

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags) {
  return GetString<char16_t>(menu, item, buffer, maxCount, flags, Same);
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags) {
  return GetString<char>(menu, item, buffer, maxCount, flags, ToAnsi);
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
  return GetInfo<MENUITEMINFOW, char16_t>(menu, item, byPosition, info, Same);
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info) {
  return GetInfo<MENUITEMINFOA, char>(menu, item, byPosition, info, ToAnsi);
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (!info) return FALSE;
  Guard g(g_mutex);
  Menu* target;
  size_t index;
  if (!Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &target, &index)) return FALSE;
  Item& it = target->items[index];
  // type is applied before the text check below, so making an item a separator or bitmap in the
  // same call skips the text.
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) it.type = info->fType;
  if (info->fMask & MIIM_STATE) it.state = info->fState;
  if (info->fMask & MIIM_ID) it.id = info->wID;
  if (info->fMask & MIIM_SUBMENU) it.sub = info->hSubMenu;
  if (info->fMask & MIIM_DATA) it.data = info->dwItemData;
  // dwTypeData is read as a null-terminated string; cch is not consulted.
  if ((info->fMask & (MIIM_STRING | MIIM_TYPE)) && info->dwTypeData && !(it.type & (MFT_SEPARATOR | MFT_BITMAP)))
    it.text = info->dwTypeData;
  return TRUE;
}

// When the item is missing, the new item is appended to the given menu; otherwise it goes before
// the match, which may lie in a submenu. Fields not in fMask keep the Item defaults: a string item
// with id 0.
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
  if (!info) return FALSE;
  Guard g(g_mutex);
  Menu* m = Get(menu);
  if (!m) return FALSE;
  Menu* target = m;
  size_t index = m->items.size();
  if (!Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &target, &index)) {
    target = m;
    index = m->items.size();
  }
  Item it;
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) it.type = info->fType;
  if (info->fMask & MIIM_STATE) it.state = info->fState;
  if (info->fMask & MIIM_ID) it.id = info->wID;
  if (info->fMask & MIIM_SUBMENU) it.sub = info->hSubMenu;
  if (info->fMask & MIIM_DATA) it.data = info->dwItemData;
  if ((info->fMask & (MIIM_STRING | MIIM_TYPE)) && info->dwTypeData) it.text = info->dwTypeData;
  target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(it));
  return TRUE;
}

// Only the MF_GRAYED and MF_DISABLED bits change, and all other state bits stay. The previous pair
// is returned, 0 when the item was enabled. MF_BYPOSITION in enable selects the lookup.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  Guard g(g_mutex);
  Menu* target;
  size_t index;
  if (!Locate(menu, item, enable & MF_BYPOSITION, &target, &index)) return static_cast<UINT>(-1);
  Item& it = target->items[index];
  UINT old = it.state & (MF_GRAYED | MF_DISABLED);
  it.state = (it.state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

// Only MF_CHECKED changes. The previous check bit is returned, 0 when the item was unchecked.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  Guard g(g_mutex);
  Menu* target;
  size_t index;
  if (!Locate(menu, item, check & MF_BYPOSITION, &target, &index)) return static_cast<DWORD>(-1);
  Item& it = target->items[index];
  DWORD old = it.state & MF_CHECKED;
  it.state = (it.state & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

// Defaults are cleared only among this menu's direct items, but a command lookup may set
// MF_DEFAULT on an item inside a submenu. With item -1 the call only clears.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
  Guard g(g_mutex);
  Menu* m = Get(menu);
  if (!m) return FALSE;
  for (auto& it : m->items) it.state &= ~MF_DEFAULT;
  if (item == static_cast<UINT>(-1)) return TRUE;
  Menu* target;
  size_t index;
  if (!Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &target, &index)) return FALSE;
  target->items[index].state |= MF_DEFAULT;
  return TRUE;
}

// revert destroys the window's own system menu, and the next non-revert call builds a fresh one. A
// stored handle that has been destroyed is rebuilt as well.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) return nullptr;
  Guard g(g_mutex);
  auto it = g_systemMenus.find(hwnd);
  if (revert) {
    if (it != g_systemMenus.end()) {
      DestroyTree(it->second);
      g_systemMenus.erase(it);
    }
    return nullptr;
  }
  if (it != g_systemMenus.end() && Get(it->second)) return it->second;
  // A popup menu of SC_ commands; the separator carries no text.
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_STRING, SC_RESTORE, u"&Wiederherstellen");
  AppendMenuW(m, MF_STRING, SC_MOVE, u"&Verschieben");
  AppendMenuW(m, MF_STRING, SC_SIZE, u"&Gr\u00f6\u00dfe \u00e4ndern");
  AppendMenuW(m, MF_STRING, SC_MINIMIZE, u"Mi&nimieren");
  AppendMenuW(m, MF_STRING, SC_MAXIMIZE, u"Ma&ximieren");
  AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(m, MF_STRING, SC_CLOSE, u"&Schlie\u00dfen\tAlt+F4");
  g_systemMenus[hwnd] = m;
  return m;
}

// The menu bar handle lives in the GWL_ID slot, which child windows use for their control id. For
// that reason, child windows report no menu and SetMenu refuses them.
HMENU GetMenu(HWND hwnd) {
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  if (style & WS_CHILD) return nullptr;
  return reinterpret_cast<HMENU>(GetWindowLongPtrW(hwnd, GWL_ID));
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd) || (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) return FALSE;
  SetWindowLongPtrW(hwnd, GWL_ID, reinterpret_cast<LONG_PTR>(menu));
  // SWP_FRAMECHANGED recomputes the frame so the menu bar's share of the non-client area updates,
  // without moving, sizing, reordering or activating the window.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) { return RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE); }

// Position, alignment and the rectangle are ignored, since no menu is shown. The choice is taken
// under the lock, which is released before any message is sent.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int, int, int, HWND owner, const RECT*) {
  UINT cmd = 0;
  {
    Guard g(g_mutex);
    if (!Get(menu)) return SetLastError(ERROR_INVALID_MENU_HANDLE), FALSE;
    if (!g_choices.empty()) {
      cmd = g_choices.front();
      g_choices.pop_front();
    }
  }
  // The owner sees enter, init and exit in order, with the menu handle as WM_INITMENUPOPUP's
  // wParam. TPM_NONOTIFY suppresses all three.
  if (owner && !(flags & TPM_NONOTIFY)) {
    SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
    SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  }
  if (owner && !(flags & TPM_NONOTIFY)) SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
  // The command is returned, or 0 when no choice was queued.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(cmd);
  // Posted rather than sent, so WM_COMMAND arrives on the owner's next message retrieval, after
  // this call returns TRUE. A choice of 0 posts nothing.
  if (cmd && owner) PostMessageW(owner, WM_COMMAND, cmd, 0);
  return TRUE;
}

namespace nux::ui {

void QueueMenuChoice(UINT command) {
  Guard g(g_mutex);
  g_choices.push_back(command);
}

// Drops choices not yet consumed, so a later TrackPopupMenu sees a dismissal.
void ClearMenuChoices() {
  Guard g(g_mutex);
  g_choices.clear();
}

}  // namespace nux::ui
