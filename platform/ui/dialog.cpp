// Dialogs from templates, DefDlgProc, the modal loop and the dialog manager's keyboard.
#include "ui/dialog.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include "base/codepage.h"
#include "base/errors.h"
#include "base/textcase.h"
#include "base/wstr.h"
#include "gdi/gdi.h"
#include "res/resources.h"
#include "ui/sysparams.h"
#include "ui/wm_internal.h"

using namespace nux::ui::detail;

namespace nux::ui::detail {
namespace {

struct DialogData : ControlData {
  // Pixel size of one horizontal and one vertical base unit. A dialog unit is a quarter of cx
  // across and an eighth of cy down (see toPixels and MapDialogRect). {8, 16} stays in force when
  // the template names no font.
  SIZE baseUnits{8, 16};
  HFONT font = nullptr;
  // The destructor deletes `font` only while this is true. CreateFromTemplate sets it right after
  // creating the template's font.
  bool ownsFont = false;
  // The child that held the focus when the dialog was last deactivated. WM_ACTIVATE and
  // WM_SETFOCUS give the focus back to it while it still exists and is still inside the dialog.
  HWND savedFocus = nullptr;
  // Answered by DM_GETDEFID and so used by Enter in IsDialogMessageW. It changes through
  // DM_SETDEFID, or through a BS_DEFPUSHBUTTON button in the template; the last such button wins.
  int defId = IDOK;
  // EndDialog sets `ended` and `result`; RunDialogModal and DialogEnded read them. Setting them
  // never destroys the window.
  bool ended = false;
  bool modal = false;  // inside RunDialogModal
  INT_PTR result = 0;
  ~DialogData() override {
    if (ownsFont && font) DeleteObject(font);
  }
};

// These hand the dialog procedure, its character set and the prepared data to DefDlg's
// WM_NCCREATE. CreateWindowExW is called with no creation parameter, so this is the only route.
// Being thread_local, creations on different threads cannot see each other's values.
thread_local DLGPROC t_pendingProc = nullptr;
thread_local bool t_pendingAnsi = false;
thread_local std::shared_ptr<DialogData> t_pendingData;

// Allocated and never deleted, so the mutex and the factory stay usable even while static objects
// are destroyed at exit.
std::mutex& FactoryMutex() {
  static auto* m = new std::mutex();
  return *m;
}
nux::ui::DialogItemFactory& Factory() {
  static auto* f = new nux::ui::DialogItemFactory();
  return *f;
}

// Null for an unknown window and for a window whose control data is of another type. The
// dynamic_pointer_cast is what tells a dialog apart, and IsDialogWindow relies on that.
std::shared_ptr<DialogData> DataOf(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return nullptr;
  Lock lock(Mutex());
  return std::dynamic_pointer_cast<DialogData>(w->control);
}

// Reads the dialog's extra bytes at `offset`, for example DWLP_DLGPROC or DWLP_MSGRESULT.
LONG_PTR Extra(HWND hwnd, int offset) { return GetWindowLongPtrW(hwnd, offset); }

// Hidden or disabled children fail this test even with WS_TABSTOP. Tab navigation and the initial
// focus therefore pass over them.
bool IsTabStop(HWND h) {
  LONG s = GetWindowLongW(h, GWL_STYLE);
  return (s & WS_TABSTOP) && (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

// Walks the children in GW_CHILD / GW_HWNDNEXT order and returns null when none qualifies.
HWND FirstTabStop(HWND dialog) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsTabStop(c)) return c;
  return nullptr;
}

// The direct child of the dialog that contains `h`.
HWND DialogChildOf(HWND dialog, HWND h) {
  // The loop climbs parents until the parent is `dialog`. For `h` equal to the dialog itself, or
  // outside it, the walk runs past the top and yields null.
  while (h && GetParent(h) != dialog) {
    h = GetParent(h);
  }
  return h;
}

}  // namespace

bool IsDialogWindow(HWND hwnd) { return DataOf(hwnd) != nullptr; }

void RegisterDialogClass() {
  // The standard dialog class name, with DefDlgProcW as its procedure and DLGWINDOWEXTRA extra
  // bytes. DefDlg later grows the extra area by one byte to hold the character-set flag.
  RegisterSystemClass(u"#32770", DefDlgProcW, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, nullptr, nullptr);
}

}  // namespace nux::ui::detail

namespace {

// Calls the dialog procedure; returns whether it handled the message and its result.
bool CallDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool argsAnsi, LRESULT* result) {
  // A null procedure (none stored) leaves every message to DefDlg's default handling.
  auto proc = reinterpret_cast<DLGPROC>(Extra(hwnd, DWLP_DLGPROC));
  if (!proc) return false;
  auto w = Find(hwnd);
  bool procAnsi = false;
  if (w) {
    Lock lock(Mutex());
    // The dialog procedure's character set rides in the spare byte of the extra area.
    procAnsi = w->extra.size() > static_cast<size_t>(DLGWINDOWEXTRA) ? w->extra[DLGWINDOWEXTRA] != 0 : false;
  }
  // Reuse the text conversion of window procedures by treating the DLGPROC as a WNDPROC
  // (same signature and calling convention here).
  LRESULT r = CallProcWith(reinterpret_cast<WNDPROC>(proc), procAnsi, hwnd, msg, wParam, lParam, argsAnsi);
  // For these messages the procedure's return value is itself the answer: a brush, or the
  // set-the-focus flag of WM_INITDIALOG, and zero means unhandled. For any other message a nonzero
  // return only means "handled", and the answer comes from DWLP_MSGRESULT.
  switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
      *result = r;
      return r != 0;
    default:
      break;
  }
  if (!r) return false;
  *result = Extra(hwnd, DWLP_MSGRESULT);
  return true;
}

LRESULT DefDlg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool argsAnsi) {
  // The procedure is stored at WM_NCCREATE, ahead of the CallDlgProc below. The dialog procedure
  // therefore receives this message and every later one.
  if (msg == WM_NCCREATE) {
    auto w = Find(hwnd);
    if (w) {
      Lock lock(Mutex());
      // The extra area may be shorter than DLGWINDOWEXTRA + 1, for instance for a template class
      // with fewer extra bytes. It is widened with zeros so the procedure slot and the spare flag
      // byte both fit.
      if (w->extra.size() < DLGWINDOWEXTRA + 1) w->extra.resize(DLGWINDOWEXTRA + 1, 0);
      auto proc = t_pendingProc;
      // Stored byte-wise at DWLP_DLGPROC, where Extra (GetWindowLongPtrW) reads it back.
      std::memcpy(w->extra.data() + DWLP_DLGPROC, &proc, sizeof(proc));
      w->extra[DLGWINDOWEXTRA] = t_pendingAnsi ? 1 : 0;
      // Outside CreateFromTemplate (a "#32770" window made directly) there is no pending data, so
      // a default DialogData with 8x16 base units is attached.
      w->control = t_pendingData ? t_pendingData : std::make_shared<DialogData>();
    }
    // Consumed here, so a later dialog window created on this thread without setting it starts
    // with no procedure.
    t_pendingProc = nullptr;
  }
  LRESULT handled = 0;
  // The dialog procedure gets the first look; everything below runs only for messages it leaves
  // unhandled.
  if (CallDlgProc(hwnd, msg, wParam, lParam, argsAnsi, &handled)) return handled;
  auto data = DataOf(hwnd);
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The background brush is asked of the dialog itself through WM_CTLCOLORDLG, so the dialog
      // procedure can supply it. A null answer falls back to the button-face colour, and returning
      // 1 reports the background as erased.
      auto brush = reinterpret_cast<HBRUSH>(SendMessageW(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
      if (!brush) brush = GetSysColorBrush(COLOR_BTNFACE);
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(dc, &r, brush);
      return 1;
    }
    case WM_CLOSE: {
      // Closing acts like Escape: a posted IDCANCEL click. A Cancel button that exists but is
      // disabled blocks it. With no Cancel button the command still goes out, with a null lParam.
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_ACTIVATE:
      if (data) {
        // On deactivation the focused descendant is remembered. On activation the focus goes back
        // to it, else to the first tab stop, else to the dialog itself.
        if (LOWORD(wParam) == WA_INACTIVE) {
          HWND f = GetFocus();
          if (f && IsChild(hwnd, f)) data->savedFocus = f;
        } else {
          HWND f = data->savedFocus;
          if (f && IsWindow(f) && IsChild(hwnd, f))
            SetFocus(f);
          else if (HWND first = FirstTabStop(hwnd))
            SetFocus(first);
          else
            SetFocus(hwnd);
        }
      }
      return 0;
    case WM_SETFOCUS: {
      // Same order as activation, except that with no saved focus and no tab stop the focus stays
      // on the dialog.
      HWND f = data ? data->savedFocus : nullptr;
      if (f && IsWindow(f) && IsChild(hwnd, f))
        SetFocus(f);
      else if (HWND first = FirstTabStop(hwnd))
        SetFocus(first);
      return 0;
    }
    case WM_NEXTDLGCTL: {
      // A nonzero LOWORD(lParam) means wParam is the target window. Otherwise wParam picks the
      // direction, with nonzero meaning the previous tab stop.
      HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                   : GetNextDlgTabItem(hwnd, GetFocus(), wParam ? TRUE : FALSE);
      if (target) SetFocus(target);
      return 0;
    }
    case DM_GETDEFID:
      // The high word is always DC_HASDEFID for a dialog, so callers always find a default id. It
      // is IDOK unless changed.
      return data ? MAKELONG(data->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID:
      if (data) data->defId = static_cast<int>(wParam);
      return TRUE;
    case WM_SETFONT:
      // Only remembered for WM_GETFONT; the children are not told here. CreateFromTemplate sends
      // each item its own WM_SETFONT.
      if (data) data->font = reinterpret_cast<HFONT>(wParam);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(data ? data->font : nullptr);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    // Unhandled, WM_INITDIALOG returns 0, which keeps CreateFromTemplate from moving the focus to
    // the first tab stop.
    case WM_INITDIALOG:
    case WM_COMMAND:
      return 0;
    default:
      // The default procedure of the caller's form is used, so text arguments are read as they
      // were passed.
      return argsAnsi ? DefWindowProcA(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

std::u16string FaceOf(const nux::res::DialogTemplate& t) { return t.faceName; }

// Returns null when the class window cannot be made, when an item fails without DS_NOFAILCREATE,
// or when the dialog procedure destroys the dialog during WM_INITDIALOG.
HWND CreateFromTemplate(HINSTANCE instance, const nux::res::DialogTemplate& tpl, HWND parent, DLGPROC proc,
                        LPARAM initParam, bool ansiProc) {
  auto data = std::make_shared<DialogData>();
  if (tpl.hasFont) {
    data->baseUnits = nux::ui::DialogBaseUnitsFor(FaceOf(tpl), tpl.pointSize, tpl.weight ? tpl.weight : FW_NORMAL,
                                                  tpl.italic);
    HDC ic = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
    // A negative height asks for the character height. At 96 dpi an 8-point face gives -MulDiv(8,
    // 96, 72) = -11, since 10.67 rounds to 11.
    int height = -MulDiv(tpl.pointSize, GetDeviceCaps(ic, 90 /*LOGPIXELSY*/), 72);
    DeleteDC(ic);
    data->font = CreateFontW(height, 0, 0, 0, tpl.weight ? tpl.weight : FW_NORMAL, tpl.italic, 0, 0, DEFAULT_CHARSET, 0,
                             0, 0, 0, tpl.faceName.c_str());
    data->ownsFont = true;
  }
  // Both edges are converted from unit positions, not from a width, so controls that touch in
  // units also touch in pixels. With base units {6, 13}, item (10, 20, 50, 14) becomes left 15,
  // top 33 (32.5 rounded), right 90, bottom 55.
  auto toPixels = [&](int x, int y, int cx, int cy) {
    return RECT{MulDiv(x, data->baseUnits.cx, 4), MulDiv(y, data->baseUnits.cy, 8),
                MulDiv(x + cx, data->baseUnits.cx, 4), MulDiv(y + cy, data->baseUnits.cy, 8)};
  };
  DWORD style = tpl.style;
  DWORD exStyle = tpl.exStyle;
  // DS_CONTROL turns the dialog into a caption-less child that tab navigation can enter
  // (WS_EX_CONTROLPARENT).
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    style |= WS_CHILD;
    exStyle |= WS_EX_CONTROLPARENT;
  }
  // The template gives the client area. AdjustWindowRectEx grows it to the outer frame, and its
  // negative left/top shift the window so the client area lands at the template's origin.
  RECT client = toPixels(tpl.x, tpl.y, tpl.cx, tpl.cy);
  RECT frame{0, 0, client.right - client.left, client.bottom - client.top};
  AdjustWindowRectEx(&frame, style & ~WS_VISIBLE, tpl.menu.present, exStyle);
  int x = client.left + frame.left, y = client.top + frame.top;
  int cx = frame.right - frame.left, cy = frame.bottom - frame.top;
  // DS_CENTER centres the frame on the work area of the parent's monitor, or of the primary
  // monitor without a parent. Parent-relative placement is then skipped.
  if (style & DS_CENTER) {
    RECT work;
    MONITORINFO mi{sizeof(mi), {}, {}, 0};
    HMONITOR mon = parent ? MonitorFromWindow(parent, MONITOR_DEFAULTTOPRIMARY) : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    GetMonitorInfoW(mon, &mi);
    work = mi.rcWork;
    x = work.left + ((work.right - work.left) - cx) / 2;
    y = work.top + ((work.bottom - work.top) - cy) / 2;
  } else if (parent && !(style & DS_ABSALIGN) && !(style & WS_CHILD)) {
    POINT o{0, 0};
    ClientToScreen(parent, &o);
    x += o.x;
    y += o.y;
  }
  std::u16string cls = u"#32770";
  // An ordinal class maps to a predefined class name. An unknown ordinal or an empty name falls
  // back to the dialog class.
  if (tpl.windowClass.present) {
    cls = tpl.windowClass.isOrdinal ? nux::res::PredefinedClassName(tpl.windowClass.ordinal) : tpl.windowClass.text;
    if (cls.empty()) cls = u"#32770";
  }
  // Set only around CreateWindowExW and cleared right after, so no other window picks them up. The
  // window is created hidden; it is shown at the end if the template says WS_VISIBLE, or by
  // RunDialogModal once idle.
  t_pendingProc = proc;
  t_pendingAnsi = ansiProc;
  t_pendingData = data;
  HWND dlg = CreateWindowExW(exStyle, cls.c_str(), tpl.title.c_str(), style & ~WS_VISIBLE, x, y, cx, cy, parent,
                             nullptr, instance, nullptr);
  t_pendingProc = nullptr;
  t_pendingData.reset();
  if (!dlg) return nullptr;
  if (!(style & WS_CHILD)) {
    // A dialog whose owner cannot be seen (hidden, minimised, off the screen) would open where
    // nobody finds it: it goes to the middle of the active window or of the work area. Every
    // top-level dialog stands whole on the work area.
    POINT at = parent && !(style & DS_CENTER) && !nux::ui::WindowOnScreen(parent)
                   ? nux::ui::DialogPlacement(dlg, parent)
                   : nux::ui::KeepInWorkArea(parent, x, y, cx, cy);
    // The window is moved only when the chosen point differs; its size and Z order stay.
    if (at.x != x || at.y != y) SetWindowPos(dlg, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  {
    // A dialog of a class of its own (CLASS in the template) keeps the dialog data too.
    auto w = Find(dlg);
    Lock lock(Mutex());
    // Only an empty slot is filled, so a dialog that already received data at WM_NCCREATE keeps it
    // and DataOf works either way.
    if (w && !w->control) w->control = data;
  }
  // The dialog learns its font before any item exists, so WM_GETFONT already answers while the
  // items are being created.
  if (data->font) SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(data->font), FALSE);
  for (const auto& item : tpl.items) {
    RECT r = toPixels(item.x, item.y, item.cx, item.cy);
    std::u16string itemClass = item.ClassName();
    std::u16string title;
    if (item.title.present && !item.title.isOrdinal) title = item.title.text;
    // An ordinal title becomes "#" and its decimal number, for instance ordinal 101 gives "#101".
    if (item.title.present && item.title.isOrdinal) title = u"#" + nux::AnsiToWide(std::to_string(item.title.ordinal));
    HWND ctl = nullptr;
    DWORD itemStyle = item.style | WS_CHILD;
    // With WS_EX_NOPARENTNOTIFY the items send no WM_PARENTNOTIFY to the dialog.
    DWORD itemEx = item.exStyle | WS_EX_NOPARENTNOTIFY;
    // The three-dimensional look of dialogs: a bordered edit gets a sunken client edge instead.
    if (nux::UpperAscii(itemClass.empty() ? u' ' : itemClass[0]) == u'E' && itemClass.size() == 4 &&
        FindClass(itemClass) == FindClass(u"Edit") && (itemStyle & WS_BORDER)) {
      itemStyle &= ~WS_BORDER;
      itemEx |= WS_EX_CLIENTEDGE;
    }
    // A registered class is created directly, with the item's creation data as lpParam and the low
    // 16 bits of its id as the control id. Any other class goes to the item factory.
    if (FindClass(itemClass)) {
      const void* creation = item.creationData.empty() ? nullptr : item.creationData.data();
      ctl = CreateWindowExW(itemEx, itemClass.c_str(), title.c_str(), itemStyle,
                            r.left, r.top, r.right - r.left, r.bottom - r.top, dlg,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id & 0xFFFF)), instance,
                            const_cast<void*>(creation));
    } else {
      // The factory is copied under the lock and called outside it. A factory that creates windows
      // or installs a new factory therefore cannot block on FactoryMutex.
      nux::ui::DialogItemFactory f;
      {
        std::lock_guard<std::mutex> g(FactoryMutex());
        f = Factory();
      }
      if (f) ctl = f(dlg, item, r);
    }
    // One failed item destroys the whole dialog unless the template has DS_NOFAILCREATE, in which
    // case the item is simply left out.
    if (!ctl) {
      if (!(tpl.style & DS_NOFAILCREATE)) {
        DestroyWindow(dlg);
        return nullptr;
      }
      continue;
    }
    if (data->font) SendMessageW(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(data->font), FALSE);
    // Only a "Button" item of type BS_DEFPUSHBUTTON sets the default id, using the id from the
    // template.
    if ((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && itemClass == u"Button") data->defId = static_cast<int>(item.id);
  }
  HWND first = FirstTabStop(dlg);
  // The procedure receives the first tab stop and the caller's initParam. A nonzero answer means
  // "set the focus for me". The procedure may destroy the dialog here, which IsWindow detects.
  LRESULT focus = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
  if (!IsWindow(dlg)) return nullptr;
  if (focus && first && IsWindow(first)) {
    SetFocus(first);
  }
  if (style & WS_VISIBLE) {
    ShowWindow(dlg, SW_SHOWNORMAL);
  }
  return dlg;
}

std::optional<nux::res::DialogTemplate> LoadTemplate(HINSTANCE instance, LPCWSTR name) {
  return nux::res::LoadDialogTemplate(instance, name);
}

// Both forms create a dialog here; a dialog made by an A function has an A dialog procedure.
HWND CreateDialogFrom(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM initParam, bool ansi) {
  // A template that cannot be loaded yields null and no window.
  auto tpl = LoadTemplate(instance, name);
  if (!tpl) return nullptr;
  return CreateFromTemplate(instance, *tpl, parent, proc, initParam, ansi);
}

// A dialog item's text through the window text calls of the caller's form, so the item's
// procedure sees WM_SETTEXT and WM_GETTEXT as the caller sent them.
template <class Char>
BOOL SetItemText(HWND dialog, int id, const Char* text) {
  // The character type picks the A or W call at compile time. A missing item gives FALSE.
  HWND h = GetDlgItem(dialog, id);
  if (!h) return FALSE;
  if constexpr (sizeof(Char) == 1)
    return SetWindowTextA(h, text);
  else
    return SetWindowTextW(h, text);
}

template <class Char>
UINT GetItemText(HWND dialog, int id, Char* buffer, int maxCount) {
  HWND h = GetDlgItem(dialog, id);
  // A missing item still leaves an empty string in a buffer with room, and returns 0.
  if (!h) {
    if (buffer && maxCount > 0) buffer[0] = 0;
    return 0;
  }
  if constexpr (sizeof(Char) == 1)
    return static_cast<UINT>(GetWindowTextA(h, buffer, maxCount));
  else
    return static_cast<UINT>(GetWindowTextW(h, buffer, maxCount));
}

}  // namespace

// argsAnsi records whether text arguments arrive as ANSI; CallDlgProc and the default case of
// DefDlg convert or forward accordingly.
LRESULT DefDlgProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefDlg(hwnd, msg, wParam, lParam, false); }
LRESULT DefDlgProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefDlg(hwnd, msg, wParam, lParam, true); }

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM initParam) {
  return CreateDialogFrom(instance, name, parent, proc, initParam, false);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM initParam) {
  // Passing true marks the dialog procedure as ANSI; the template name itself is looked up in wide
  // form.
  return CreateDialogFrom(instance, nux::WideArg(name), parent, proc, initParam, true);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM initParam) {
  HWND dlg = CreateDialogParamW(instance, name, parent, proc, initParam);
  // -1 when the dialog cannot be created; otherwise the value given to EndDialog, or -1 when the
  // dialog is destroyed without it.
  if (!dlg) return -1;
  return nux::ui::RunDialogModal(dlg);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM initParam) {
  HWND dlg = CreateDialogParamA(instance, name, parent, proc, initParam);
  if (!dlg) return -1;
  return nux::ui::RunDialogModal(dlg);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  // Only a dialog with DialogData can be ended. Other windows fail with
  // ERROR_INVALID_WINDOW_HANDLE.
  auto data = DataOf(dialog);
  if (!data) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  data->ended = true;
  data->result = result;
  // A modal dialog gives its owner back the input at once, before it is destroyed.
  HWND owner = GetWindow(dialog, GW_OWNER);
  if (owner && data->modal) EnableWindow(owner, TRUE);
  // The window is not destroyed here. The posted WM_NULL wakes GetMessageW in RunDialogModal, so
  // its loop sees `ended` and destroys the dialog. A modeless dialog must be destroyed by its
  // caller.
  PostMessageW(dialog, WM_NULL, 0, 0);
  return TRUE;
}

namespace {

// The mnemonic of a control's text: the character after a single '&' ("&&" is a plain '&').
char16_t MnemonicOf(const std::u16string& text) {
  // "&Save" gives 'S', "Fish && &Chips" gives 'C', and "A&&B" gives 0. A final lone '&' gives 0,
  // because the loop stops before the last character.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    return text[i + 1];
  }
  return 0;
}

// Unlike IsTabStop this needs no WS_TABSTOP, so labels and group boxes can answer mnemonics.
bool UsableControl(HWND h) {
  LONG s = GetWindowLongW(h, GWL_STYLE);
  return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

// The control whose mnemonic is `ch` (without case), searched from the one after the focus
// round through the dialog's controls, as the dialog manager does.
HWND FindMnemonic(HWND dialog, char16_t ch) {
  std::vector<HWND> all;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) all.push_back(c);
  if (all.empty()) return nullptr;
  HWND cur = DialogChildOf(dialog, GetFocus());
  auto it = std::find(all.begin(), all.end(), cur);
  // With the focus outside the dialog, the start is the last child, so the search begins at the
  // first. With 4 children and the focus on index 2, the order is 3, 0, 1, then 2 itself last.
  size_t start = it == all.end() ? all.size() - 1 : static_cast<size_t>(it - all.begin());
  const char16_t wanted[1] = {ch};
  for (size_t k = 1; k <= all.size(); ++k) {
    HWND c = all[(start + k) % all.size()];
    if (!UsableControl(c)) continue;
    LRESULT code = SendMessageW(c, WM_GETDLGCODE, 0, 0);
    // Only buttons and statics carry mnemonics here.
    if (!(code & (DLGC_BUTTON | DLGC_STATIC))) continue;
    char16_t cls[16] = {};
    GetClassNameW(c, cls, 16);
    // SS_NOPREFIX means '&' is shown literally, so such a label has no mnemonic. The bit is tested
    // only for the Static class, since style bits belong to their class.
    if ((GetWindowLongW(c, GWL_STYLE) & SS_NOPREFIX) && nux::EqualNoCase(cls, u"Static")) continue;
    int n = GetWindowTextLengthW(c);
    // Empty texts and texts over 1024 characters are skipped. The buffer holds n + 1 units for the
    // terminator and is then cut to the length actually copied.
    if (n <= 0 || n > 1024) continue;
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(c, text.data(), n + 1)));
    char16_t m = MnemonicOf(text);
    if (m && nux::EqualNoCase(std::u16string_view(&m, 1), std::u16string_view(wanted, 1))) return c;
  }
  return nullptr;
}

// Acts on a control reached by its mnemonic: a label or a group box hands the focus to the
// next control that takes it; a push button is pressed; a check box or radio button gets the
// focus and is pressed.
void ActOnMnemonic(HWND control) {
  LRESULT code = SendMessageW(control, WM_GETDLGCODE, 0, 0);
  // A label passes the focus forward through later siblings only, without wrapping. With no usable
  // non-static control after it, nothing happens.
  if (code & DLGC_STATIC) {
    for (HWND c = GetWindow(control, GW_HWNDNEXT); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (!UsableControl(c)) continue;
      if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) continue;
      SetFocus(c);
      if (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(c, EM_SETSEL, 0, -1);
      return;
    }
    return;
  }
  // Push buttons are pressed without taking the focus; check boxes and radio buttons take it
  // first.
  if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) SetFocus(control);
  SendMessageW(control, BM_CLICK, 0, 0);
}

}  // namespace

BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  // FALSE only for messages outside this dialog and its descendants. Every other message is
  // consumed, either handled here or translated and dispatched below, so a caller must not
  // dispatch it again after TRUE.
  if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    // The message goes along with WM_GETDLGCODE so the control can claim this particular key.
    LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    switch (msg->wParam) {
      case VK_TAB:
        // A control that wants Tab gets it through the normal dispatch at the end.
        if (code & (DLGC_WANTTAB | DLGC_WANTMESSAGE)) break;
        {
          bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
          HWND next = GetNextDlgTabItem(dialog, GetFocus(), back ? TRUE : FALSE);
          if (next) {
            SetFocus(next);
            // An edit reached by Tab has its whole text selected, as the dialog manager does.
            if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
          }
        }
        // Tab is consumed even when there is no tab stop to move to.
        return TRUE;
      case VK_RETURN: {
        if (code & DLGC_WANTMESSAGE) break;
        // Enter stays with controls that want all keys, and with multi-line edits that set
        // ES_WANTRETURN.
        if ((code & DLGC_WANTALLKEYS) || (GetWindowLongW(msg->hwnd, GWL_STYLE) & ES_WANTRETURN &&
                                          (GetWindowLongW(msg->hwnd, GWL_STYLE) & ES_MULTILINE)))
          break;
        int id;
        HWND focus = GetFocus();
        LRESULT fcode = focus ? SendMessageW(focus, WM_GETDLGCODE, 0, 0) : 0;
        // A focused push button inside the dialog is the one pressed; otherwise the default id
        // applies, and IDOK without one. With the focus on a check box and defId IDOK, the dialog
        // gets WM_COMMAND(IDOK, BN_CLICKED).
        if (focus && (fcode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsChild(dialog, focus)) {
          id = GetDlgCtrlID(focus);
        } else {
          LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
          id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        }
        HWND button = GetDlgItem(dialog, id);
        // A disabled target swallows Enter. A missing button still sends the command, with a null
        // lParam.
        if (button && !IsWindowEnabled(button)) return TRUE;
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
      }
      case VK_ESCAPE: {
        if (code & DLGC_WANTMESSAGE) break;
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        // Escape mirrors WM_CLOSE in DefDlg but sends the command instead of posting it.
        if (cancel && !IsWindowEnabled(cancel)) return TRUE;
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return TRUE;
      }
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        // Arrows move within the focus's group, unless the control wants them itself.
        if (code & (DLGC_WANTARROWS | DLGC_WANTMESSAGE)) break;
        HWND focus = GetFocus();
        if (!focus || !IsChild(dialog, focus)) break;
        bool back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
        // Labels and group boxes are passed over: they take no input.
        HWND next = GetNextDlgGroupItem(dialog, focus, back ? TRUE : FALSE);
        // The walk stops at the first non-static member, on return to the focus (every other
        // member is a static), or after 1024 steps.
        for (int guard = 0; next && next != focus && guard < 1024; ++guard) {
          if (!(SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) break;
          next = GetNextDlgGroupItem(dialog, next, back ? TRUE : FALSE);
        }
        if (next && next != focus) {
          SetFocus(next);
          LRESULT ncode = SendMessageW(next, WM_GETDLGCODE, 0, 0);
          // An automatic radio button reached so is chosen, as a click would.
          if ((ncode & DLGC_RADIOBUTTON) && (GetWindowLongW(next, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageW(next, BM_CLICK, 0, 0);
          else if (ncode & DLGC_HASSETSEL)
            SendMessageW(next, EM_SETSEL, 0, -1);
        }
        return TRUE;
      }
      default:
        break;
    }
  }
  if (msg->message == WM_SYSCHAR || msg->message == WM_CHAR) {
    // Mnemonics: Alt and the letter anywhere; the letter alone where the focus takes no
    // characters (a button, say).
    char16_t ch = static_cast<char16_t>(msg->wParam);
    // Space and control characters never count as mnemonics, and neither does a lone surrogate
    // half.
    bool candidate = ch > u' ' && !(ch >= 0xD800 && ch <= 0xDFFF);
    if (candidate && msg->message == WM_CHAR) {
      LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
      // WM_CHAR is a mnemonic only where the focused control does not take characters. WM_SYSCHAR
      // (Alt plus a letter) always is.
      candidate = !(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE));
    }
    if (candidate) {
      if (HWND target = FindMnemonic(dialog, ch)) {
        ActOnMnemonic(target);
        return TRUE;
      }
    }
  }
  // The Tab, Enter and Escape characters that follow a key already acted on are dropped unless the
  // control takes them, so the control never receives them.
  if (msg->message == WM_CHAR && (msg->wParam == u'\t' || msg->wParam == u'\r' || msg->wParam == 0x1B)) {
    LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (!(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_WANTTAB))) return TRUE;
  }
  // Everything left is translated and dispatched here, which is why the result is TRUE.
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_CHAR || msg->message == WM_SYSCHAR) {
    // The low byte is converted through the ANSI code page into one UTF-16 unit. A copy carries
    // it, so the caller's MSG is left unchanged. A byte that converts to nothing becomes 0, which
    // is never a mnemonic.
    std::u16string w = nux::AnsiToWide(std::string(1, static_cast<char>(msg->wParam & 0xFF)));
    MSG copy = *msg;
    copy.wParam = w.empty() ? 0 : w[0];
    return IsDialogMessageW(dialog, &copy);
  }
  return IsDialogMessageW(dialog, msg);
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  auto data = DataOf(dialog);
  if (!data || !rect) return FALSE;
  // Each coordinate is converted on its own, as in toPixels. With the default {8, 16} units, {4,
  // 8, 8, 16} becomes {8, 16, 16, 32}.
  rect->left = MulDiv(rect->left, data->baseUnits.cx, 4);
  rect->right = MulDiv(rect->right, data->baseUnits.cx, 4);
  rect->top = MulDiv(rect->top, data->baseUnits.cy, 8);
  rect->bottom = MulDiv(rect->bottom, data->baseUnits.cy, 8);
  return TRUE;
}

// Fixed at the default base units, not measured from any font.
LONG GetDialogBaseUnits() { return MAKELONG(8, 16); }

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> stops;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (IsTabStop(c) || c == DialogChildOf(dialog, control)) stops.push_back(c);
  if (stops.empty()) return nullptr;
  HWND cur = DialogChildOf(dialog, control);
  auto it = std::find(stops.begin(), stops.end(), cur);
  size_t n = stops.size();
  // With `control` null or outside the dialog, forward starts at n - 1 and finds the first stop,
  // and backward starts at 0 and finds the last. For stops A, B, C with the focus on C, forward
  // wraps to A.
  size_t start = it == stops.end() ? (previous ? 0 : n - 1) : static_cast<size_t>(it - stops.begin());
  for (size_t k = 1; k <= n; ++k) {
    size_t i = previous ? (start + n - k) % n : (start + k) % n;
    if (IsTabStop(stops[i])) return stops[i];
  }
  // With no other usable stop, the result is the control's own dialog child, which may be null.
  return cur;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  // The controls of one group: from a WS_GROUP control up to the next one.
  std::vector<HWND> all;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) all.push_back(c);
  HWND cur = DialogChildOf(dialog, control);
  auto it = std::find(all.begin(), all.end(), cur);
  if (it == all.end()) return nullptr;
  size_t i = static_cast<size_t>(it - all.begin());
  size_t begin = i;
  while (begin > 0 && !(GetWindowLongW(all[begin], GWL_STYLE) & WS_GROUP)) --begin;
  size_t end = i + 1;
  while (end < all.size() && !(GetWindowLongW(all[end], GWL_STYLE) & WS_GROUP)) ++end;
  size_t n = end - begin;
  // For children [Label(group), R1(group), R2, R3, OK(group)] with the focus on R2, begin = 1 and
  // n = 3. Forward tries R3 and then R1; backward tries R1 and then R3.
  for (size_t k = 1; k < n; ++k) {
    size_t j = begin + (previous ? (i - begin + n - k) % n : (i - begin + k) % n);
    LONG s = GetWindowLongW(all[j], GWL_STYLE);
    if ((s & WS_VISIBLE) && !(s & WS_DISABLED)) return all[j];
  }
  return cur;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) { return SetItemText(dialog, id, text); }
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) { return SetItemText(dialog, id, text); }

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int maxCount) { return GetItemText(dialog, id, buffer, maxCount); }
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int maxCount) { return GetItemText(dialog, id, buffer, maxCount); }

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The signed form reads the bits as int, so 0xFFFFFFFF shows as "-1". The text goes through the
  // ANSI call.
  std::string s = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemTextA(dialog, id, s.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  char buf[64];
  if (translated) *translated = FALSE;
  // An empty or missing item yields 0 with *translated FALSE, as does every rejected text below.
  if (!GetDlgItemTextA(dialog, id, buf, sizeof(buf))) return 0;
  char* p = buf;
  while (*p == ' ') ++p;
  bool neg = false;
  if (isSigned && *p == '-') {
    neg = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<unsigned>(*p - '0');
    // Parsing stops as soon as the value exceeds 32 bits, so long digit strings cannot wrap
    // around.
    if (v > 0xFFFFFFFFull) return 0;
    ++p;
  }
  while (*p == ' ') ++p;
  if (*p) return 0;
  // The signed range is -2147483648 to 2147483647. "-5" gives v = 5 and returns 0xFFFFFFFB.
  if (isSigned && v > (neg ? 0x80000000ull : 0x7FFFFFFFull)) return 0;
  if (translated) *translated = TRUE;
  return neg ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = GetDlgItem(dialog, id);
  // A missing item gives 0, which looks the same as a control answering 0.
  return h ? SendMessageW(h, msg, wParam, lParam) : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = GetDlgItem(dialog, id);
  return h ? SendMessageA(h, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND h = GetDlgItem(dialog, id);
  if (!h) return FALSE;
  // The button's answer is ignored; TRUE means only that the item exists.
  SendMessageW(h, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND h = GetDlgItem(dialog, id);
  return h ? static_cast<UINT>(SendMessageW(h, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  // Every existing id from first to last is set, checked only for `check`. A `check` outside the
  // range clears them all, and missing ids are skipped.
  for (int id = first; id <= last; ++id) {
    HWND h = GetDlgItem(dialog, id);
    if (h) SendMessageW(h, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

namespace nux::ui {

namespace {

RECT WorkAreaNear(HWND hwnd) {
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  HMONITOR mon = hwnd && IsWindow(hwnd) ? MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY)
                                        : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  // The window's monitor, else the primary one. If the monitor info cannot be read, the system
  // work area is used.
  if (!GetMonitorInfoW(mon, &mi)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &mi.rcWork, 0);
  return mi.rcWork;
}

}  // namespace

bool WindowOnScreen(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd) || !IsWindowVisible(hwnd) || IsIconic(hwnd)) return false;
  RECT r{}, work = WorkAreaNear(hwnd), both{};
  if (!GetWindowRect(hwnd, &r)) return false;
  if (!IntersectRect(&both, &r, &work)) return false;
  // Enough of it for a person to see: 50 x 50 pixels, or all of a smaller window (the corner a
  // window manager leaves on the screen of a window placed beyond its edge is not).
  const LONG seenX = both.right - both.left, seenY = both.bottom - both.top;
  // A 300x200 window with only a 40-pixel-wide strip inside the work area fails. A 30x20 window
  // lying wholly inside passes.
  return seenX >= std::min<LONG>(r.right - r.left, 50) && seenY >= std::min<LONG>(r.bottom - r.top, 50);
}

POINT KeepInWorkArea(HWND near, int x, int y, int cx, int cy) {
  RECT work = WorkAreaNear(near);
  // Right and bottom are clamped before left and top, so a window larger than the work area ends
  // at its left and top edges. With a work area of 0..1920, x = 1800 and cx = 300 become x = 1620.
  if (x + cx > work.right) x = work.right - cx;
  if (y + cy > work.bottom) y = work.bottom - cy;
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  return POINT{x, y};
}

POINT DialogPlacement(HWND dialog, HWND owner) {
  RECT self{};
  GetWindowRect(dialog, &self);
  const int cx = self.right - self.left, cy = self.bottom - self.top;
  HWND around = nullptr;
  // The owner, or the nearest of its own owners that a person can see (a box of a helper
  // window kept off the screen opens over the window that owns the helper).
  for (HWND o = owner; o && !around; o = GetWindow(o, GW_OWNER))
    if (WindowOnScreen(o)) around = o;
  // With no visible owner, the active window is used if it is visible and is not the dialog
  // itself. Failing both, the dialog is centred on the owner's work area.
  if (!around) {
    HWND active = GetActiveWindow();
    if (active && active != dialog && WindowOnScreen(active)) around = active;
  }
  RECT area = WorkAreaNear(around ? around : owner);
  if (around) GetWindowRect(around, &area);
  int x = area.left + ((area.right - area.left) - cx) / 2;
  int y = area.top + ((area.bottom - area.top) - cy) / 2;
  return KeepInWorkArea(around ? around : owner, x, y, cx, cy);
}

HWND CreateDialogFromTemplate(HINSTANCE instance, const nux::res::DialogTemplate& tpl, HWND parent, DLGPROC proc,
                              LPARAM initParam, bool ansiProc) {
  // The entry point for a template already in memory rather than loaded from resources.
  return CreateFromTemplate(instance, tpl, parent, proc, initParam, ansiProc);
}

INT_PTR RunDialogModal(HWND dialog) {
  auto data = DataOf(dialog);
  if (!data) return -1;
  data->modal = true;
  HWND owner = GetWindow(dialog, GW_OWNER);
  // The owner is disabled only if it was enabled, and re-enabled at the end under that same
  // condition. EndDialog may already have re-enabled it.
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  MSG m;
  bool quit = false;
  // The loop runs until EndDialog or until the dialog is destroyed. In the second case the result
  // is -1.
  while (!data->ended && IsWindow(dialog)) {
    // PeekMessageW only looks, without removing, to detect an empty queue before GetMessageW
    // blocks.
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      // The queue ran empty: a dialog not shown yet appears now, and the owner hears of the idle.
      if (!(GetWindowLongW(dialog, GWL_STYLE) & WS_VISIBLE)) ShowWindow(dialog, SW_SHOWNORMAL);
      if (owner) SendMessageW(owner, WM_ENTERIDLE, 0 /*MSGF_DIALOGBOX*/, reinterpret_cast<LPARAM>(dialog));
      // If WM_ENTERIDLE ended the dialog, the loop leaves now rather than blocking in GetMessageW.
      if (data->ended) break;
    }
    // WM_QUIT ends the loop. It is posted again after cleanup, with its exit code, so the caller's
    // own loop also sees it.
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      quit = true;
      break;
    }
    // IsDialogMessageW refuses messages for other windows; they are dispatched here as usual.
    if (!IsDialogMessageW(dialog, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  INT_PTR result = data->ended ? data->result : -1;
  if (owner && ownerWasEnabled) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (quit) PostQuitMessage(static_cast<int>(m.wParam));
  return result;
}

// For callers that run their own loop on a dialog ended with EndDialog. It returns false while the
// dialog is still running.
bool DialogEnded(HWND dialog, INT_PTR* result) {
  auto data = DataOf(dialog);
  if (!data || !data->ended) return false;
  if (result) *result = data->result;
  return true;
}

SIZE DialogBaseUnitsFor(const std::u16string& face, int pointSize, int weight, bool italic) {
  HDC ic = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
  int dpi = ic ? GetDeviceCaps(ic, 90 /*LOGPIXELSY*/) : 96;
  if (dpi <= 0) dpi = 96;
  HFONT font = CreateFontW(-MulDiv(pointSize, dpi, 72), 0, 0, 0, weight, italic ? 1 : 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                           0, face.c_str());
  SIZE units{0, 0};
  if (ic && font) {
    HGDIOBJ old = SelectObject(ic, font);
    TEXTMETRICW tm{};
    SIZE ext{0, 0};
    static const char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The average width of the 52 letters, rounded: ext.cx / 26 is twice the average, and (+1) / 2
    // halves it. For ext.cx = 312 this gives (12 + 1) / 2 = 6. The height is tmHeight.
    if (GetTextMetricsW(ic, &tm) && GetTextExtentPoint32W(ic, kAlphabet, 52, &ext)) {
      units.cx = (ext.cx / 26 + 1) / 2;
      units.cy = tm.tmHeight;
    }
    SelectObject(ic, old);
  }
  if (font) DeleteObject(font);
  if (ic) DeleteDC(ic);
  // The fallback scales the usual 6x13 of an 8-point face. At 10 points this gives cx = 8 (7.5
  // rounded) and cy = 16, and each is at least 1.
  if (units.cx <= 0 || units.cy <= 0) {
    // Without text metrics: the usual figures of an 8-point sans-serif face at 96 dpi, scaled.
    units.cx = std::max(1, MulDiv(6, pointSize, 8));
    units.cy = std::max(1, MulDiv(13, pointSize, 8));
  }
  return units;
}

void SetDialogItemFactory(DialogItemFactory factory) {
  // Replaces the factory under the lock. CreateFromTemplate calls it only for item classes that
  // are not registered, and a factory that tests false leaves such items uncreated.
  std::lock_guard<std::mutex> g(FactoryMutex());
  Factory() = std::move(factory);
}

}  // namespace nux::ui
