// CMenu: a menu handle with its wrapper. An object owns its menu (DestroyMenu at destruction)
// unless it came from FromHandle (temporary) or was given back with Detach. All members are
// inline, so the A/W spellings of the window system's menu calls work in any unit.
#pragma once

#include "base/codepage.h"
#include "mfc/cstring.h"
#include "mfc/object.h"
#include "ui/ui.h"

class CWnd;

class CMenu : public CObject {
  DECLARE_DYNCREATE(CMenu)

 public:
  // Derived code may read this directly; it is null when the object holds no menu.
  HMENU m_hMenu = nullptr;

  CMenu() = default;
  ~CMenu() override;
  // Copying is disabled because two owners of one handle would both destroy the menu.
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  // This implicit conversion lets a CMenu be passed wherever the window system wants an HMENU.
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const;
  static CMenu* PASCAL FromHandle(HMENU hMenu);
  static void PASCAL DeleteTempMap();
  BOOL Attach(HMENU hMenu);
  HMENU Detach();
  // Two wrappers compare equal when they hold the same handle, even if they are different objects.
  BOOL operator==(const CMenu& menu) const { return m_hMenu == menu.m_hMenu; }
  BOOL operator!=(const CMenu& menu) const { return m_hMenu != menu.m_hMenu; }

  BOOL CreateMenu() { return Attach(::CreateMenu()); }
  BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
  // A menu resource of the current resource module.
  BOOL LoadMenu(UINT nIDResource) { return LoadMenuResource(MAKEINTRESOURCEW(nIDResource)); }
  BOOL LoadMenu(LPCWSTR lpszResourceName) { return LoadMenuResource(lpszResourceName); }
  // The temporary that holds the widened name lives until LoadMenuResource returns, which is as
  // long as the pointer is needed.
  BOOL LoadMenu(LPCSTR lpszResourceName) { return LoadMenuResource(nux::WideArg(lpszResourceName)); }
  BOOL LoadMenuResource(LPCWSTR lpszResourceName);
  BOOL DestroyMenu();

  // This form passes no item text.
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0) { return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, nullptr); }
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCWSTR lpszNewItem) {
    return ::AppendMenuW(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
  }
  // The narrow overloads pass their text to the A calls unchanged instead of converting it here.
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
    return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
  }
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0) {
    return ::InsertMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, nullptr);
  }
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCWSTR lpszNewItem) {
    return ::InsertMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
  }
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
    return ::InsertMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
  }
  BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0) {
    return ::ModifyMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, nullptr);
  }
  BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCWSTR lpszNewItem) {
    return ::ModifyMenuW(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
  }
  BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
    return ::ModifyMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
  }
  // RemoveMenu and DeleteMenu act on this object's handle, and nFlags says whether nPosition is a
  // position or an id.
  BOOL RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
  BOOL DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }

  int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
  UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
  UINT GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
  // The return value is the count reported by the window system call.
  int GetMenuString(UINT nIDItem, LPWSTR lpString, int nMaxCount, UINT nFlags) const {
    return ::GetMenuStringW(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
  }
  int GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const {
    return ::GetMenuStringA(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
  }
  int GetMenuString(UINT nIDItem, CStringW& rString, UINT nFlags) const {
    // The first call, with no buffer and a size of 0, only measures the text. For example, "Open"
    // gives n = 4, and the buffer then gets 5 slots, including the terminator.
    int n = ::GetMenuStringW(m_hMenu, nIDItem, nullptr, 0, nFlags);
    int got = ::GetMenuStringW(m_hMenu, nIDItem, rString.GetBuffer(n + 1), n + 1, nFlags);
    // rString's length is set to what the second call actually copied, so a failed call leaves it
    // empty.
    rString.ReleaseBuffer(got);
    return got;
  }
  // The result is the length of the converted ANSI string, which can differ from the wide count,
  // or 0 when the wide call gives 0.
  int GetMenuString(UINT nIDItem, CStringA& rString, UINT nFlags) const {
    CStringW wide;
    int got = GetMenuString(nIDItem, wide, nFlags);
    rString = CStringA(wide);
    return got > 0 ? rString.GetLength() : 0;
  }
  BOOL GetMenuItemInfo(UINT uItem, LPMENUITEMINFOW lpMenuItemInfo, BOOL fByPos = FALSE) const {
    return ::GetMenuItemInfoW(m_hMenu, uItem, fByPos, lpMenuItemInfo);
  }
  BOOL GetMenuItemInfo(UINT uItem, LPMENUITEMINFOA lpMenuItemInfo, BOOL fByPos = FALSE) const {
    return ::GetMenuItemInfoA(m_hMenu, uItem, fByPos, lpMenuItemInfo);
  }
  BOOL SetMenuItemInfo(UINT uItem, LPCMENUITEMINFOW lpMenuItemInfo, BOOL fByPos = FALSE) {
    return ::SetMenuItemInfoW(m_hMenu, uItem, fByPos, lpMenuItemInfo);
  }
  // The result comes from FromHandle, so per the ownership rule above this object does not own the
  // submenu and should not be kept.
  CMenu* GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable) { return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable); }
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck) { return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck); }
  // With fByPos FALSE, uItem is a command id; with TRUE, it is a position.
  BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE) { return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos); }
  // Without a display the command comes from the menu script (nux::testing::QueueMenuChoice).
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
};
