// CWnd: handle maps, creation hook, the class library's window procedure, message routing
// and reflection, modal loops, and the thin wrappers that need more than one call.
#include "mfc/wnd.h"

#include <mutex>
#include <set>
#include <unordered_map>

#include "mfc/afxwin.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP);
// These four objects, like wndTop, hold only the special insert-after handles. They are made with
// the handle constructor, so they never enter the permanent map, and their destructor leaves any
// window alone.
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

// These are CWnd's own map entries: the four handlers that hand a parent's message on to the child
// control that sent it, and OnNcDestroy, which unbinds the object from its dying window. Messages
// not found in the map fall back to DefWindowProc through WindowProc.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_NCDESTROY()
  ON_WM_CTLCOLOR()
  ON_WM_DRAWITEM()
  ON_WM_MEASUREITEM()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

namespace {

// Bound objects of every thread (a window's messages run on its own thread, but any thread may
// look a handle up).
std::mutex& MapMutex() {
  // It is allocated and never freed, so it stays usable while other static objects are destroyed
  // at exit.
  static auto* m = new std::mutex;
  return *m;
}
// Maps each handle to its bound object, with one entry per handle. Attach refuses a handle that is
// already present, and Detach removes only its own entry. Every access holds MapMutex.
std::unordered_map<HWND, CWnd*>& Permanent() {
  static auto* map = new std::unordered_map<HWND, CWnd*>;
  return *map;
}

// Temporary objects of this thread, deleted at its idle time.
struct TempWnds {
  // Holds the wrapper objects that FromHandle made for handles with no bound object. They belong
  // to this thread and live only until the next Clear.
  std::unordered_map<HWND, CWnd*> map;
  void Clear() {
    // The map is moved out before anything is deleted, so a FromHandle reached while an object is
    // being deleted fills a fresh map instead of the one being walked.
    auto old = std::move(map);
    map.clear();
    for (auto& [h, w] : old) {
      // The borrowed handle is dropped first, so the destructor finds no handle and neither
      // destroys nor detaches the window.
      w->m_hWnd = nullptr;
      delete w;
    }
  }
  // Whatever is left is freed when the thread ends.
  ~TempWnds() { Clear(); }
};
thread_local TempWnds t_temps;

// The message being handled and how deep the dispatch is nested.
thread_local MSG t_lastMsg{};
// Counts nested AfxCallWndProc calls on this thread. A handler that sends a message to another
// window raises the count to 2 for that inner dispatch.
thread_local int t_dispatchDepth = 0;

// Creation hook state.
thread_local CWnd* t_pWndInit = nullptr;
// t_pWndInit is the object waiting to be bound to the next window created. The hook is installed
// by AfxHookWindowCreate and removed by AfxUnhookWindowCreate around each creation.
thread_local HHOOK t_hHook = nullptr;
// Set only when the hook actually bound the waiting object. AfxUnhookWindowCreate reads it and
// resets it.
thread_local bool t_hookBound = false;

// HCBT_CREATEWND arrives before the new window gets WM_NCCREATE or WM_CREATE. Binding here lets
// the object's handlers see the creation messages. t_pWndInit is cleared at once, so windows
// created during this creation, such as children made in OnCreate, are not bound to the same
// object.
LRESULT CbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && t_pWndInit != nullptr) {
    CWnd* pWnd = t_pWndInit;
    t_pWndInit = nullptr;
    HWND hWnd = reinterpret_cast<HWND>(wParam);
    if (pWnd->Attach(hWnd)) {
      pWnd->PreSubclassWindow();
      // AfxWndProc replaces the window's procedure. The one it had is kept in m_pfnSuper for
      // DefaultWindowProc, unless it already was AfxWndProc; storing that would make the default
      // path call back into AfxWndProc.
      auto old = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
      if (old != &AfxWndProc) pWnd->m_pfnSuper = old;
      t_hookBound = true;
    }
  }
  // The event is always passed on, so other hooks on the thread still see it.
  return ::CallNextHookEx(t_hHook, code, wParam, lParam);
}

}  // namespace

namespace nux::afx {
// Called by the DC temporaries when a dispatch ends (dc.cpp).
void DeleteTempDCsAbove(int depth);
// Lets the DC temporaries know how deep the current dispatch is.
int DispatchDepth() { return t_dispatchDepth; }
}  // namespace nux::afx

// ---- hook --------------------------------------------------------------------------------

void AFXAPI AfxHookWindowCreate(CWnd* pWnd) {
  // The hook is installed once per thread. A second call before unhooking only replaces the
  // waiting object. Each call must be paired with AfxUnhookWindowCreate after the create call, as
  // CreateExW does.
  if (t_hHook == nullptr) t_hHook = ::SetWindowsHookExW(WH_CBT, &CbtFilterHook, nullptr, ::GetCurrentThreadId());
  t_pWndInit = pWnd;
  t_hookBound = false;
}

// Also drops a waiting object that was never bound, for example when creation failed before
// HCBT_CREATEWND. Returns TRUE only if the hook did bind it.
BOOL AFXAPI AfxUnhookWindowCreate() {
  if (t_hHook != nullptr) {
    ::UnhookWindowsHookEx(t_hHook);
    t_hHook = nullptr;
  }
  t_pWndInit = nullptr;
  bool bound = t_hookBound;
  t_hookBound = false;
  return bound ? TRUE : FALSE;
}

// Points at the message this thread is dispatching now. Its time and point fields are zero.
const MSG* AFXAPI AfxGetCurrentMessage() { return &t_lastMsg; }

// ---- window procedure --------------------------------------------------------------------

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // The outer message is saved and later restored. A message sent from inside a handler then makes
  // Default() use the inner message, and the outer handler gets its own message back afterwards.
  MSG saved = t_lastMsg;
  t_lastMsg = MSG{hWnd, nMsg, wParam, lParam, 0, POINT{0, 0}};
  ++t_dispatchDepth;
  LRESULT result = 0;
  {
    // For the length of the call, the module state recorded at Attach is current, so resources and
    // AfxGetApp resolve to the window's own module.
    AFX_MAINTAIN_STATE2 state(pWnd->m_pModuleState);
    try {
      // A class-library exception thrown by a handler stops here instead of unwinding through the
      // system's caller. The message then gets the result that AfxProcessWndProcException chooses.
      result = pWnd->WindowProc(nMsg, wParam, lParam);
    } catch (CException* e) {
      result = AfxProcessWndProcException(e, &t_lastMsg);
    }
    // A class whose own WM_NCDESTROY handler did not reach CWnd::OnNcDestroy is unbound here.
    if (nMsg == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == pWnd) pWnd->UnbindAfterDestroy();
  }
  --t_dispatchDepth;
  t_lastMsg = saved;
  // Temporary DCs registered deeper than the depth just restored are deleted. For example, a GetDC
  // made during a top-level dispatch without a matching ReleaseDC is freed when the depth drops
  // back to 0.
  nux::afx::DeleteTempDCsAbove(t_dispatchDepth);
  return result;
}

// A result of -1 for WM_CREATE makes CreateWindowExW fail. Validating the window after a failed
// WM_PAINT keeps the same paint from being sent again and again.
LRESULT AFXAPI AfxProcessWndProcException(CException* e, const MSG* pMsg) {
  LRESULT result = 0;
  if (pMsg->message == WM_CREATE) result = -1;  // the creation fails
  if (pMsg->message == WM_PAINT) ::ValidateRect(pMsg->hwnd, nullptr);
  // A user exception was reported where it was raised; others are shown when they say what.
  if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) {
    WCHAR text[512];
    // The message box appears only when the exception yields a non-empty text within 512
    // characters.
    if (e->GetErrorMessage(text, 512) && text[0] != 0) AfxMessageBoxW(text, MB_ICONEXCLAMATION);
  }
  // The exception is freed here in every case.
  e->Delete();
  return result;
}

// Messages for a window with no bound object, such as after unbinding, go straight to
// DefWindowProcW, not to any procedure kept in an object.
LRESULT AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  if (pWnd == nullptr) return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
  return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// Only WM_INITDIALOG is handled here. FALSE for the rest lets the dialog manager do its default
// work. The result is OnInitDialog's, or TRUE when the window has no bound CDialog, which asks the
// system to set the focus.
INT_PTR AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM, LPARAM) {
  if (nMsg == WM_INITDIALOG) {
    auto* pDlg = DYNAMIC_DOWNCAST(CDialog, CWnd::FromHandlePermanent(hWnd));
    return pDlg ? pDlg->OnInitDialog() : TRUE;
  }
  return FALSE;
}

// ---- construction and handle maps --------------------------------------------------------

CWnd::CWnd() = default;

// Borrows a handle without entering the permanent map, so the destructor leaves that window alone.
CWnd::CWnd(HWND hWnd) : m_hWnd(hWnd) {}

// Destroying the window sends WM_NCDESTROY, which normally unbinds the object through OnNcDestroy
// or AfxCallWndProc. The second test still detaches the object if it stayed bound, for example
// when DestroyWindow failed.
CWnd::~CWnd() {
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
    // The object goes first: its window goes with it.
    CWnd::DestroyWindow();
  }
  if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) Detach();
}

HWND CWnd::GetSafeHwnd() const {
  // Callers use this through pointers that may be null (an optional parent).
  const CWnd* self = this;
  asm volatile("" : "+r"(self));
  // A null object yields a null handle.
  return self != nullptr ? self->m_hWnd : nullptr;
}

// A locked lookup that any thread may call. Returns null for a null handle or one with no bound
// object.
CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(MapMutex());
  auto it = Permanent().find(hWnd);
  return it == Permanent().end() ? nullptr : it->second;
}

// Returns the bound object if there is one. Otherwise it returns this thread's temporary wrapper
// for the handle, reused for the same handle until DeleteTempMap runs. Callers must not keep that
// pointer past the thread's idle time.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
  if (hWnd == nullptr) return nullptr;
  if (CWnd* p = FromHandlePermanent(hWnd)) return p;
  auto& temp = t_temps.map[hWnd];
  if (temp == nullptr) {
    temp = new CWnd;
    temp->m_hWnd = hWnd;
  }
  return temp;
}

// Clears only the calling thread's temporaries.
void PASCAL CWnd::DeleteTempMap() { t_temps.Clear(); }

// Fails for a null handle, for an object that already holds a handle, or for a handle another
// object has bound. The insert happens under the lock, so two threads cannot bind the same handle.
// Records the module state that is current now, which AfxCallWndProc makes current for every
// message.
BOOL CWnd::Attach(HWND hWndNew) {
  if (hWndNew == nullptr || m_hWnd != nullptr) return FALSE;
  {
    std::lock_guard<std::mutex> lock(MapMutex());
    auto [it, inserted] = Permanent().emplace(hWndNew, this);
    if (!inserted) return FALSE;
  }
  m_hWnd = hWndNew;
  m_pModuleState = AfxGetModuleState();
  return TRUE;
}

// Erases the entry only if it belongs to this object, so detaching a stale object cannot unbind
// another one that took the handle. Returns the old handle, or null if there was none.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h != nullptr) {
    std::lock_guard<std::mutex> lock(MapMutex());
    auto it = Permanent().find(h);
    if (it != Permanent().end() && it->second == this) Permanent().erase(it);
  }
  m_hWnd = nullptr;
  return h;
}

// The object is attached before the procedure is swapped, so messages arriving through AfxWndProc
// already find it. The window's existing procedure is kept for default handling.
BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!::IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  auto old = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  if (old != &AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

// Fails when pParent has no child with that id.
BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND hWndControl = ::GetDlgItem(CWnd::HwndOf(pParent), static_cast<int>(nID));
  return hWndControl != nullptr && SubclassWindow(hWndControl);
}

// The saved procedure goes back before the object detaches, so later messages stop reaching
// AfxWndProc. Returns the handle, or null when the object was not bound.
HWND CWnd::UnsubclassWindow() {
  if (m_hWnd == nullptr) return nullptr;
  if (m_pfnSuper != nullptr) ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// Called after binding and before the procedure swap, both from the creation hook and from
// SubclassWindow.
void CWnd::PreSubclassWindow() {}

// Called last by UnbindAfterDestroy, after the object has let go of its window.
void CWnd::PostNcDestroy() {}

// The saved procedure is restored only while AfxWndProc is still installed, so a procedure that
// something else put on top is not overwritten. Then the object detaches, releases any control
// site tied to it, and calls PostNcDestroy last.
void CWnd::UnbindAfterDestroy() {
  if (m_hWnd != nullptr && m_pfnSuper != nullptr &&
      reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC)) == &AfxWndProc) {
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  }
  m_pfnSuper = nullptr;
  Detach();
  nux::afx::ReleaseControlSite(this);
  PostNcDestroy();
}

// ---- creation ----------------------------------------------------------------------------

BOOL CWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  // A window with no class gets a shared class with double-clicks and the arrow cursor, registered
  // on first use.
  if (cs.lpszClass == nullptr) cs.lpszClass = AfxRegisterWndClassW(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW));
  return TRUE;
}

// PreCreateWindow may change any field, the class included, or cancel the creation. The hook is
// installed only for the CreateWindowExW call.
BOOL CWnd::CreateExW(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                     int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  CREATESTRUCTW cs{};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  // Windows are created under the instance handle of the current module.
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  if (!PreCreateWindow(cs)) return FALSE;
  AfxHookWindowCreate(this);
  HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  AfxUnhookWindowCreate();
  // Success requires that the hook bound this object to the new window. A window that was made but
  // not bound, for example because the object already held a handle, counts as a failure.
  return hWnd != nullptr && m_hWnd == hWnd;
}

// Turns the rectangle into position and size: {10, 20, 110, 70} gives x 10, y 20, width 100 and
// height 50. The child id travels in the menu slot.
BOOL CWnd::CreateExW(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                     CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  return CreateExW(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                   rect.bottom - rect.top, CWnd::HwndOf(pParentWnd),
                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

// Without a handle this returns FALSE. Unbinding happens later, during WM_NCDESTROY.
BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

// ---- message routing ---------------------------------------------------------------------

LRESULT CWnd::Default() { return DefWindowProc(t_lastMsg.message, t_lastMsg.wParam, t_lastMsg.lParam); }

// Calls the procedure saved at subclassing if there is one, and the system default otherwise.
LRESULT CWnd::DefaultWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper != nullptr) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// If OnWndMsg declines the message, the virtual DefWindowProc supplies the result.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// WM_COMMAND and WM_NOTIFY take the command route. Every other message is looked up in the map by
// its number. The seven WM_CTLCOLOR* messages share one WM_CTLCOLOR entry, and nCode says which
// one arrived: WM_CTLCOLORSTATIC gives 0x138 - 0x132 = 6. A FALSE return leaves *pResult
// untouched.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    result = 1;
  } else if (message == WM_NOTIFY) {
    auto* nmhdr = reinterpret_cast<NMHDR*>(lParam);
    // A notification with no sender handle counts as unhandled.
    if (nmhdr == nullptr || nmhdr->hwndFrom == nullptr || !OnNotify(wParam, lParam, &result)) return FALSE;
  } else {
    AFX_MSGCALL call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    UINT key = message;
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
      key = WM_CTLCOLOR;
      call.nCode = message - WM_CTLCOLORMSGBOX;
    }
    const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(GetMessageMap(), key, 0, 0);
    // No entry, or a handler that returns FALSE, means the message was not handled.
    if (entry == nullptr || !entry->pfn(this, call)) return FALSE;
    result = call.lResult;
  }
  if (pResult) *pResult = result;
  return TRUE;
}

// A null lParam means a menu or accelerator, and the code becomes CN_COMMAND. A control's
// notification is first offered to the control's own object. Only if that object declines does the
// parent route it by id and code.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
  int nCode = HIWORD(wParam);
  if (hWndCtrl == nullptr) {
    nCode = CN_COMMAND;  // menus and accelerators
  } else if (hWndCtrl != m_hWnd && ReflectLastMsg(hWndCtrl)) {
    return TRUE;  // the control handled its own notification
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

// Follows the same order as OnCommand: the sending control gets the message first. The route then
// gets a code packed as MAKELONG(low word of the notification code, WM_NOTIFY), and AFX_NOTIFY
// carries the header and the result pointer.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* nmhdr = reinterpret_cast<NMHDR*>(lParam);
  if (nmhdr->hwndFrom != m_hWnd && ReflectLastMsg(nmhdr->hwndFrom, pResult)) return TRUE;
  AFX_NOTIFY notify{pResult, reinterpret_cast<tagNMHDR*>(nmhdr)};
  return OnCmdMsg(static_cast<UINT>(nmhdr->idFrom), static_cast<int>(MAKELONG(LOWORD(nmhdr->code), WM_NOTIFY)),
                  &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Looks up the entry WM_REFLECT_BASE + message in the control's own map. WM_COMMAND and WM_NOTIFY
// must also match their notification code. The color messages share one reflected WM_CTLCOLOR
// entry, as in OnWndMsg. Any other message is not reflected.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  AFX_MSGCALL call;
  call.message = message;
  call.wParam = wParam;
  call.lParam = lParam;
  const AFX_MSGMAP* map = GetMessageMap();
  const AFX_MSGMAP_ENTRY* entry = nullptr;
  LRESULT local = 0;
  // The handler always has a place to store a result, even when the caller passed none.
  AFX_NOTIFY notify{pResult ? pResult : &local, nullptr};
  switch (message) {
    case WM_COMMAND:
      call.nCode = HIWORD(wParam);
      entry = AfxFindMessageEntry(map, WM_REFLECT_BASE + WM_COMMAND, call.nCode, 0);
      break;
    case WM_NOTIFY: {
      auto* nmhdr = reinterpret_cast<NMHDR*>(lParam);
      call.nCode = nmhdr->code;
      notify.pNMHDR = reinterpret_cast<tagNMHDR*>(nmhdr);
      call.pExtra = &notify;
      entry = AfxFindMessageEntry(map, WM_REFLECT_BASE + WM_NOTIFY, call.nCode, 0);
      // Returns here because a WM_NOTIFY handler writes its result through notify.pResult, so
      // call.lResult is not copied.
      if (entry == nullptr || !entry->pfn(this, call)) return FALSE;
      return TRUE;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      call.nCode = message - WM_CTLCOLORMSGBOX;
      entry = AfxFindMessageEntry(map, WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0);
      break;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
      entry = AfxFindMessageEntry(map, WM_REFLECT_BASE + message, 0, 0);
      break;
    default:
      return FALSE;
  }
  if (entry == nullptr || !entry->pfn(this, call)) return FALSE;
  if (pResult) *pResult = call.lResult;
  return TRUE;
}

// Only controls with a bound object can take a reflected message. The message used is the one this
// thread is dispatching now, so this is meaningful only inside a handler.
BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* pWnd = FromHandlePermanent(hWndChild);
  return pWnd != nullptr && pWnd->SendChildNotifyLastMsg(pResult);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
  return OnChildNotify(t_lastMsg.message, t_lastMsg.wParam, t_lastMsg.lParam, pResult);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers the message to its target window and then to each parent in turn. It stops at the first
// window that takes it, or after hWndStop. Windows with no bound object are skipped, but the walk
// continues past them.
BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  for (HWND h = pMsg->hwnd; h != nullptr; h = ::GetParent(h)) {
    CWnd* pWnd = FromHandlePermanent(h);
    if (pWnd != nullptr && pWnd->PreTranslateMessage(pMsg)) return TRUE;
    if (h == hWndStop) break;
  }
  return FALSE;
}

// Sends to each child in z-order. With bDeep it recurses into a child's own children through a
// CWnd on the stack that only borrows the handle and never enters the permanent map.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) const {
  for (HWND h = ::GetTopWindow(m_hWnd); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
    ::SendMessageW(h, message, wParam, lParam);
    if (bDeep && ::GetTopWindow(h) != nullptr) {
      CWnd child(h);
      child.SendMessageToDescendants(message, wParam, lParam, bDeep);
      child.m_hWnd = nullptr;
    }
  }
}

// ---- modal loop --------------------------------------------------------------------------

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

// The result is stored even when no loop is running. The posted WM_NULL matters because the loop
// may be waiting inside the pump and would not otherwise notice that the flag was cleared.
void CWnd::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wakes the loop
  }
}

int CWnd::RunModalLoop(DWORD dwFlags) {
  // A window is shown on idle only if it was hidden when the loop started.
  bool showOnIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  HWND hWndParent = ::GetParent(m_hWnd);
  m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
  // Counts idle passes since the last message that ends an idle period. WM_ENTERIDLE reaches the
  // parent only on the first pass, when the count is 0. WM_KICKIDLE carries the count each time. A
  // run of repeated mouse moves does not reset the count, so no second WM_ENTERIDLE is sent.
  LONG idleCount = 0;
  MSG msg;
  while (ContinueModal()) {
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      // The queue ran dry: show a dialog that is still hidden, then tell the owner.
      if (showOnIdle) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        showOnIdle = false;
      }
      if (!(dwFlags & MLF_NOIDLEMSG) && hWndParent != nullptr && idleCount == 0)
        ::SendMessageW(hWndParent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
      if (!(dwFlags & MLF_NOKICKIDLE) && m_hWnd != nullptr) SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount);
      ++idleCount;
      // A WM_KICKIDLE handler may end the loop. Checking here avoids then waiting in the pump.
      if (!ContinueModal()) break;
    }
    if (!AfxPumpMessage()) {
      // WM_QUIT ends the loop and goes back into the queue for the outer loop.
      ::PostQuitMessage(static_cast<int>(AfxGetCurrentPumpMessage()->wParam));
      m_nModalResult = -1;
      break;
    }
    // A copy is tested, taken right after the pump.
    MSG pumped = *AfxGetCurrentPumpMessage();
    if (AfxIsIdleMessage(&pumped)) idleCount = 0;
  }
  // Both flags are cleared on every way out, including WM_QUIT.
  m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
  return m_nModalResult;
}

// ---- data exchange -----------------------------------------------------------------------

void CWnd::DoDataExchange(CDataExchange*) {}

// bSaveAndValidate goes to CDataExchange unchanged. Only a CUserException turns into FALSE. Any
// other exception reaches the caller.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    // A validation failed; the exchange already told the user and put the focus there.
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

// ---- text --------------------------------------------------------------------------------

void PASCAL CWnd::ReadWindowText(HWND hWnd, CStringW& rString) {
  // A null handle gives an empty string.
  if (hWnd == nullptr) {
    rString.Empty();
    return;
  }
  int n = ::GetWindowTextLengthW(hWnd);
  // One extra slot is reserved for the terminator that GetWindowTextW writes. A reported length of
  // 5 reserves 6.
  LPWSTR buffer = rString.GetBuffer(n + 1);
  int got = ::GetWindowTextW(hWnd, buffer, n + 1);
  // The string takes the count actually copied, which can be less than the length reported
  // earlier.
  rString.ReleaseBuffer(got);
}

void PASCAL CWnd::ReadWindowText(HWND hWnd, CStringA& rString) {
  CStringW wide;
  ReadWindowText(hWnd, wide);
  rString = wide;
}

// A null caption is replaced by the application's name.
int CWnd::ShowMessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption, UINT nType) {
  CStringW caption = lpszCaption ? CStringW(lpszCaption) : AfxGetAppNameW();
  return ::MessageBoxW(m_hWnd, lpszText, caption, nType);
}

int CWnd::ShowMessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
  // A null text becomes an empty one.
  return ShowMessageBox(nux::WideArg(lpszText ? lpszText : "").get(), nux::WideArg(lpszCaption).get(), nType);
}

// ---- geometry and state ------------------------------------------------------------------

CWnd* CWnd::GetTopLevelParent() const {
  // Climbs while WS_CHILD is set. The result is the first window that is not a child, possibly
  // this one, as a bound or temporary object. A null handle gives null.
  HWND h = m_hWnd;
  while (h != nullptr && (::GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
  return FromHandle(h);
}

// A RECT is two POINTs in a row, left and top followed by right and bottom, so each corner is
// converted on its own.
void CWnd::ScreenToClient(LPRECT lpRect) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}

void CWnd::ClientToScreen(LPRECT lpRect) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(lpRect) + 1);
}

// A show that happens during dialog initialisation is recorded in WF_SHOWNINIT.
BOOL CWnd::ShowWindow(int nCmdShow) {
  if (m_nFlags & WF_INITDIALOG) m_nFlags |= WF_SHOWNINIT;
  return ::ShowWindow(m_hWnd, nCmdShow);
}

// A child is centred in its parent's client area and may reach past it: a 100x40 window in a
// 400x300 client goes to 150, 130. A top-level window is placed relative to pAlternateOwner, or to
// its owner when none is given.
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  RECT self;
  ::GetWindowRect(m_hWnd, &self);
  int w = self.right - self.left, h = self.bottom - self.top;
  DWORD style = GetStyle();
  RECT area{}, bounds{};
  if (style & WS_CHILD) {
    HWND parent = ::GetParent(m_hWnd);
    ::GetClientRect(parent, &area);
    bounds = area;
    RECT r{(area.left + area.right) / 2 - w / 2, (area.top + area.bottom) / 2 - h / 2, 0, 0};
    ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  HWND center = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
  // An owner that cannot be seen gives way to the active window or the work area; the window
  // stays whole on the work area.
  POINT at = nux::ui::DialogPlacement(m_hWnd, center);
  ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  (void)bounds;
}

// Returns FALSE and leaves the window untouched when nothing changes, for example when removing a
// bit that is not set. Otherwise it writes the new style. Only when nFlags is nonzero does it call
// SetWindowPos with those flags added, without moving, sizing, reordering or activating.
BOOL PASCAL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD style = static_cast<DWORD>(::GetWindowLongW(hWnd, GWL_STYLE));
  DWORD newStyle = (style & ~dwRemove) | dwAdd;
  if (style == newStyle) return FALSE;
  ::SetWindowLongW(hWnd, GWL_STYLE, static_cast<LONG>(newStyle));
  if (nFlags != 0)
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

// Works like ModifyStyle, but on the extended style.
BOOL PASCAL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  DWORD style = static_cast<DWORD>(::GetWindowLongW(hWnd, GWL_EXSTYLE));
  DWORD newStyle = (style & ~dwRemove) | dwAdd;
  if (style == newStyle) return FALSE;
  ::SetWindowLongW(hWnd, GWL_EXSTYLE, static_cast<LONG>(newStyle));
  if (nFlags != 0)
    ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
  return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) { return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags); }

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags);
}

// Fills in cbSize and the mask, so callers need not.
BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) const {
  lpScrollInfo->cbSize = sizeof(SCROLLINFO);
  lpScrollInfo->fMask = nMask;
  return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

// ---- painting, fonts, menus --------------------------------------------------------------

void CWnd::InvalidateRgn(CRgn* pRgn, BOOL bErase) {
  ::InvalidateRgn(m_hWnd, pRgn ? static_cast<HRGN>(pRgn->m_hObject) : nullptr, bErase);
}

// A null region object passes a null region.
BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
  return ::RedrawWindow(m_hWnd, lpRectUpdate, prgnUpdate ? static_cast<HRGN>(prgnUpdate->m_hObject) : nullptr,
                        flags);
}

// The DC comes wrapped as a temporary CDC. Release it with ReleaseDC on this same window, which
// also drops the wrapper.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }

CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }

// A null DC returns 0 without any call.
int CWnd::ReleaseDC(CDC* pDC) {
  if (pDC == nullptr) return 0;
  int result = ::ReleaseDC(m_hWnd, pDC->m_hDC);
  nux::afx::DeleteTempDC(pDC);
  return result;
}

CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint) { return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint)); }

// A null font sends a null handle.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : nullptr), bRedraw);
}

// The font comes as a wrapper from CFont::FromHandle, like the DCs and menus below.
CFont* CWnd::GetFont() const {
  return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
}

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }

BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

// ---- default handlers --------------------------------------------------------------------

int CWnd::OnCreate(CREATESTRUCTW*) { return static_cast<int>(Default()); }
int CWnd::OnCreate(CREATESTRUCTA*) { return static_cast<int>(Default()); }
// Each default handler ignores its arguments and passes the message being dispatched to
// DefWindowProc through Default(). Changing the arguments before calling the base version does not
// change what the default sees.
void CWnd::OnDestroy() { Default(); }

void CWnd::OnNcDestroy() {
  // The main window of a program going away ends the program's message loop.
  if (CWinThread* pThread = AfxGetThread(); pThread != nullptr && pThread->m_pMainWnd == this) {
    // Clears the pointer so the object is not used as the main window after it is gone.
    pThread->m_pMainWnd = nullptr;
    // Only an executable's module posts WM_QUIT. Inside a shared library the host's loop keeps
    // running.
    if (!AfxGetModuleState()->m_bDLL) ::PostQuitMessage(0);
  }
  // The default runs before unbinding, so the saved procedure still receives WM_NCDESTROY.
  Default();
  UnbindAfterDestroy();
}

void CWnd::OnPaint() { Default(); }
void CWnd::OnNcPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSizing(UINT, LPRECT) { Default(); }
void CWnd::OnMoving(UINT, LPRECT) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }

// A brush returned by the control's own reflected handler wins. Otherwise the default's result is
// used.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
  LRESULT result = 0;
  if (pWnd != nullptr && pWnd->m_hWnd != m_hWnd && ReflectLastMsg(pWnd->m_hWnd, &result))
    return reinterpret_cast<HBRUSH>(result);
  return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }

// Only scroll-bar controls are reflected. A window's own scroll bars arrive with a null control.
void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
  if (pScrollBar != nullptr && ReflectLastMsg(pScrollBar->m_hWnd)) return;
  Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar) {
  if (pScrollBar != nullptr && ReflectLastMsg(pScrollBar->m_hWnd)) return;
  Default();
}

// Menu items are not reflected, because their item handle is not a window.
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (lpDrawItemStruct != nullptr && lpDrawItemStruct->CtlType != ODT_MENU &&
      ReflectLastMsg(lpDrawItemStruct->hwndItem))
    return;
  Default();
}

// The structure has no window handle, so the control is found by its id under this window.
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  if (lpMeasureItemStruct != nullptr && lpMeasureItemStruct->CtlType != ODT_MENU) {
    HWND item = ::GetDlgItem(m_hWnd, static_cast<int>(lpMeasureItemStruct->CtlID));
    if (item != nullptr && ReflectLastMsg(item)) return;
  }
  Default();
}

void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnEnterIdle(UINT, CWnd*) { Default(); }
void CWnd::OnParentNotify(UINT, LPARAM) { Default(); }
void CWnd::OnEnterSizeMove() { Default(); }
void CWnd::OnExitSizeMove() { Default(); }

// ---- window classes, main window, message boxes -------------------------------------------

LPCWSTR AFXAPI AfxRegisterWndClassW(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  static std::mutex mutex;
  // The set is never freed, so each returned name stays valid. Equal parameters give the same
  // name, and the class is registered only once per instance.
  static auto* names = new std::set<std::u16string>;
  HINSTANCE hInst = AfxGetInstanceHandle();
  char buffer[128];
  // The name is built from the instance, the style and the three handles, so each distinct
  // combination gets its own class.
  std::snprintf(buffer, sizeof buffer, "Afx:%p:%x:%p:%p:%p", static_cast<void*>(hInst), nClassStyle,
                static_cast<void*>(hCursor), static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
  std::u16string name = nux::AnsiToWide(buffer);
  std::lock_guard<std::mutex> lock(mutex);
  auto it = names->insert(name).first;
  WNDCLASSW wc{};
  // A class registered earlier is reused. New classes use DefWindowProcW, which the creation hook
  // then saves as each window's default procedure.
  if (!::GetClassInfoW(hInst, it->c_str(), &wc)) {
    wc.style = nClassStyle;
    wc.lpfnWndProc = &::DefWindowProcW;
    wc.hInstance = hInst;
    wc.hIcon = hIcon;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.lpszClassName = it->c_str();
    ::RegisterClassW(&wc);
  }
  return it->c_str();
}

// The narrow copy is kept in a set of its own, so its pointer also stays valid.
LPCSTR AFXAPI AfxRegisterWndClassA(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  static std::mutex mutex;
  static auto* names = new std::set<std::string>;
  std::string name = nux::WideToAnsi(AfxRegisterWndClassW(nClassStyle, hCursor, hbrBackground, hIcon));
  std::lock_guard<std::mutex> lock(mutex);
  return names->insert(name).first->c_str();
}

// Returns null when the thread has no thread object.
CWnd* AFXAPI AfxGetMainWnd() {
  CWinThread* pThread = AfxGetThread();
  return pThread != nullptr ? pThread->GetMainWnd() : nullptr;
}

// When the current module has an application object, the box goes through its DoMessageBox.
// Otherwise a plain box is shown.
int AFXAPI AfxMessageBoxW(LPCWSTR lpszText, UINT nType, UINT nIDHelp) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
  return nux::afx::DefaultMessageBox(lpszText, nType);
}

int AFXAPI AfxMessageBoxA(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
  return AfxMessageBoxW(nux::WideArg(lpszText ? lpszText : ""), nType, nIDHelp);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CStringW text;
  text.LoadString(nIDPrompt);
  // A help id of UINT(-1) falls back to the prompt's own id: prompt 101 with -1 passes 101.
  return AfxMessageBoxW(text, nType, nIDHelp == UINT(-1) ? nIDPrompt : nIDHelp);
}
