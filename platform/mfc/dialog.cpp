// CDialog and the dialog data exchange.
#include "mfc/dialog.h"

#include <cstdlib>

#include "mfc/afxwin.h"
#include "res/templates.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

namespace {
// Set while a dialog is made: an explicit ShowWindow during its creation happened.
constexpr UINT kExplicitShowFlag = 0x0100;
}  // namespace

CDialog::CDialog() = default;

// The help id defaults to the template id.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_pParentWnd(pParentWnd), m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate) {}

CDialog::CDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd) : m_pParentWnd(pParentWnd) {
  // An integer resource id passed as a pointer is kept as m_nIDTemplate, and a real string is
  // copied. A null name leaves both unset.
  if (IS_INTRESOURCE(lpszTemplateName))
    m_nIDTemplate = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  else if (lpszTemplateName)
    m_strTemplateName = lpszTemplateName;
}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : CDialog(nux::WideArg(lpszTemplateName).get(), pParentWnd) {}

CDialog::~CDialog() = default;

// A stored name takes priority; otherwise the numeric id is returned in the pointer form that
// resource lookups accept.
LPCWSTR CDialog::TemplateName() const {
  if (!m_strTemplateName.empty()) return m_strTemplateName.c_str();
  return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(m_nIDTemplate));
}

// Makes the dialog window from the template for both modeless and modal use. If that fails, it
// returns FALSE and leaves no window behind.
BOOL CDialog::CreateFromTemplate(HWND hWndParent) {
  HINSTANCE hInst = AfxGetResourceHandle();
  auto tpl = nux::res::LoadDialogTemplate(hInst, TemplateName());
  if (!tpl) return FALSE;
  const bool templateVisible = (tpl->style & WS_VISIBLE) != 0;
  // The window is created hidden so it cannot appear before initialisation; visibility is decided
  // after creation.
  tpl->style &= ~WS_VISIBLE;
  // Clears flags left over from an earlier creation, so WF_SHOWNINIT only records a show that
  // happens during this one.
  m_nFlags = (m_nFlags | WF_INITDIALOG) & ~(WF_SHOWNINIT | kExplicitShowFlag);
  // The hook attaches this object to the window being created; the check below detects a window
  // that did not end up attached to it.
  AfxHookWindowCreate(this);
  HWND hWnd = nux::ui::CreateDialogFromTemplate(hInst, *tpl, hWndParent, &AfxDlgProc, 0);
  AfxUnhookWindowCreate();
  const bool explicitShow = (m_nFlags & WF_SHOWNINIT) != 0;
  m_nFlags &= ~(WF_INITDIALOG | WF_SHOWNINIT);
  if (hWnd == nullptr || m_hWnd != hWnd) {
    if (hWnd != nullptr && ::IsWindow(hWnd)) ::DestroyWindow(hWnd);
    return FALSE;
  }
  // When something already showed the window during creation, that is remembered for DoModal;
  // otherwise a template marked visible is shown now.
  if (explicitShow) {
    m_nFlags |= kExplicitShowFlag;
  } else if (templateVisible) {
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  }
  return TRUE;
}

// Clearing the name makes TemplateName use the id. A null parent keeps the one given to the
// constructor.
BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  m_nIDTemplate = nIDTemplate;
  m_strTemplateName.clear();
  if (m_nIDHelp == 0) m_nIDHelp = nIDTemplate;
  if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
  return CreateFromTemplate(CWnd::HwndOf(m_pParentWnd));
}

BOOL CDialog::Create(LPCWSTR lpszTemplateName, CWnd* pParentWnd) {
  if (IS_INTRESOURCE(lpszTemplateName)) return Create(UINT(LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName))), pParentWnd);
  m_strTemplateName = lpszTemplateName ? lpszTemplateName : u"";
  if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
  return CreateFromTemplate(CWnd::HwndOf(m_pParentWnd));
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
  return Create(nux::WideArg(lpszTemplateName).get(), pParentWnd);
}

INT_PTR CDialog::DoModal() {
  // The owner: the given parent's top-level window, else the main window.
  HWND hWndParent = CWnd::HwndOf(m_pParentWnd);
  if (hWndParent == nullptr) {
    CWnd* pMain = AfxGetMainWnd();
    if (pMain != nullptr && pMain != this) hWndParent = pMain->m_hWnd;
  }
  while (hWndParent != nullptr && (::GetWindowLongW(hWndParent, GWL_STYLE) & WS_CHILD)) hWndParent = ::GetParent(hWndParent);
  bool enableParent = false;
  // The owner is disabled only if it was enabled, and only then is it re-enabled afterwards.
  if (hWndParent != nullptr && ::IsWindowEnabled(hWndParent)) {
    ::EnableWindow(hWndParent, FALSE);
    enableParent = true;
  }
  // -1 is returned when creation fails or nothing sets a result.
  m_nModalResult = -1;
  m_nFlags |= WF_CONTINUEMODAL;
  INT_PTR result = -1;
  if (CreateFromTemplate(hWndParent)) {
    // EndDialog called during initialisation has already cleared WF_CONTINUEMODAL, so the loop is
    // skipped and the recorded result is used.
    if (m_nFlags & WF_CONTINUEMODAL) {
      // MLF_SHOWONIDLE lets the loop show the dialog when it goes idle, unless it was already
      // shown explicitly during creation.
      DWORD flags = (m_nFlags & kExplicitShowFlag) ? 0 : MLF_SHOWONIDLE;
      if (GetStyle() & DS_NOIDLEMSG) flags |= MLF_NOIDLEMSG;
      RunModalLoop(flags);
    }
    result = m_nModalResult;
    if (m_hWnd != nullptr) {
      ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
  }
  // Both modal flags are cleared, so the object can be reused for another DoModal or Create.
  m_nFlags &= ~(WF_CONTINUEMODAL | kExplicitShowFlag);
  // The owner gets the input back before the dialog goes, so activation returns to it.
  if (enableParent) ::EnableWindow(hWndParent, TRUE);
  if (hWndParent != nullptr && m_hWnd != nullptr && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hWndParent);
  if (m_hWnd != nullptr) DestroyWindow();
  return result;
}

void CDialog::PreInitDialog() {}

// PreInitDialog runs before the default dialog handling, which goes on to reach OnInitDialog.
LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  PreInitDialog();
  // The dialog manager calls OnInitDialog through the dialog procedure.
  return Default();
}

BOOL CDialog::OnInitDialog() {
  // Loads member values into the controls; TRUE asks the dialog manager to set the default focus.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // When validation fails, the dialog stays open.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int nResult) {
  // A running modal loop is told to stop, and ::EndDialog also ends it for the dialog manager.
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(nResult);
  m_nModalResult = nResult;
  if (m_hWnd != nullptr) ::EndDialog(m_hWnd, nResult);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl != nullptr) ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // Only keyboard messages aimed at the dialog or one of its children go to IsDialogMessageW,
  // which handles Tab, Enter and Escape navigation.
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  if (m_hWnd == nullptr || (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))) return FALSE;
  return ::IsDialogMessageW(m_hWnd, pMsg);
}

// ---- data exchange -----------------------------------------------------------------------

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

// Remembers the control so that Fail can put the focus back on it. An id with no matching control
// throws.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  if (h == nullptr) AfxThrowNotSupportedException();
  m_idLastControl = h;
  return h;
}

void CDataExchange::Fail() {
  // Focus and selection are moved only when saving, so the user sees which field is wrong; the
  // throw happens in both directions.
  if (m_bSaveAndValidate && m_idLastControl != nullptr) {
    ::SetFocus(m_idLastControl);
    if (::SendMessageW(m_idLastControl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
      ::SendMessageW(m_idLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // An already attached control is skipped, so repeated UpdateData calls do not subclass it again.
  if (rControl.m_hWnd != nullptr) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(h)) AfxThrowNotSupportedException();
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CStringW& value) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  // A temporary CWnd is wrapped around the control's handle and is detached before it is
  // destroyed, because the control belongs to the dialog.
  CWnd item(h);
  if (pDX->m_bSaveAndValidate)
    item.GetWindowText(value);
  else
    item.SetWindowText(static_cast<LPCWSTR>(value));
  item.m_hWnd = nullptr;
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CStringA& value) {
  CStringW wide(value);
  DDX_Text(pDX, nIDC, wide);
  // The narrow value is assigned from the wide text only when saving; when loading it stays
  // unchanged.
  if (pDX->m_bSaveAndValidate) value = wide;
}

namespace {

// When loading, the value is written as text, signed or unsigned by isSigned. When saving, text
// that does not parse shows a message and Fail throws before value is assigned.
template <typename T>
void ExchangeNumber(CDataExchange* pDX, int nIDC, T& value, bool isSigned) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (!pDX->m_bSaveAndValidate) {
    ::SetDlgItemInt(pDX->m_pDlgWnd->m_hWnd, nIDC, static_cast<UINT>(value), isSigned);
    return;
  }
  (void)h;
  BOOL ok = FALSE;
  UINT got = ::GetDlgItemInt(pDX->m_pDlgWnd->m_hWnd, nIDC, &ok, isSigned);
  if (!ok) {
    AfxMessageBoxW(isSigned ? u"Please enter an integer." : u"Please enter a positive integer.", MB_ICONEXCLAMATION);
    pDX->Fail();
  }
  value = static_cast<T>(got);
}

}  // namespace

// int is exchanged as signed, so -5 shows as -5; UINT text must be a non-negative number.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) { ExchangeNumber(pDX, nIDC, value, true); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { ExchangeNumber(pDX, nIDC, value, false); }

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // The check state is copied as the button reports it, with no translation in either direction.
  if (pDX->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessageW(h, BM_GETCHECK, 0, 0));
  else
    ::SendMessageW(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}
