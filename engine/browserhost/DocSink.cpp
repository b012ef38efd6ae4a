/*
 * Turns HTML document events into messages to an owner window. CDocSink registers itself as an
 * IDispatch on the document's HTMLDocumentEvents connection point in Advise, and the document then
 * calls Invoke with a DISPID per event. Key and click handlers fetch the current event object from
 * the document's window and write a returnValue that lets the event proceed or cancels it. For
 * clicks, GetLinkAttribute finds the href and target on the clicked element or its nearest
 * ancestor, and FillBrowserLink packs them into a fixed-size BROWSERLINK sent to the owner.
 */
#include "browserhost/DocSink.h"

#include <cstring>

namespace {

// A VARIANT that clears itself.
struct AutoVariant {
  VARIANT v;
  AutoVariant() { VariantInit(&v); }
  ~AutoVariant() { VariantClear(&v); }
  AutoVariant(const AutoVariant&) = delete;
  AutoVariant& operator=(const AutoVariant&) = delete;
};

// Uses SysStringLen rather than stopping at the first null character; a null BSTR gives an empty
// string.
CString BstrText(BSTR b) { return b != nullptr ? CString(b, int(SysStringLen(b))) : CString(); }

// Upper-cases the tag so the comparisons with "IMG" and "BODY" do not depend on the page's case; a
// failed read gives an empty string.
CString TagNameOf(IHTMLElement* element) {
  BSTR tag = nullptr;
  if (FAILED(element->get_tagName(&tag))) return CString();
  CString text = BstrText(tag);
  SysFreeString(tag);
  text.MakeUpper();
  return text;
}

// Only VT_EMPTY, VT_NULL and a null or zero-length BSTR count as empty; a number, even 0, counts
// as a value.
bool IsEmptyValue(const VARIANT& v) {
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return true;
  if (v.vt == VT_BSTR) return v.bstrVal == nullptr || SysStringLen(v.bstrVal) == 0;
  return false;
}

CString VariantToText(const VARIANT& v) {
  if (v.vt == VT_BSTR) return BstrText(v.bstrVal);
  VARIANT tmp;
  VariantInit(&tmp);
  if (FAILED(VariantChangeType(&tmp, &v, 0, VT_BSTR))) return CString();
  CString text = BstrText(tmp.bstrVal);
  VariantClear(&tmp);
  return text;
}

// Copies at most room - 1 characters and always terminates, so room must be at least 1. With room
// 256, a 300-character URL keeps 255 characters and the terminator; null text gives an empty
// string.
void CopyBounded(WCHAR* dest, size_t room, LPCWSTR text) {
  size_t n = 0;
  if (text != nullptr)
    while (n + 1 < room && text[n] != 0) ++n;
  if (n) std::memcpy(dest, text, n * sizeof(WCHAR));
  dest[n] = 0;
}

}  // namespace

// Zeroing first leaves every byte after each terminator zero; the URL is cut at 255 characters and
// the target at 127.
void FillBrowserLink(BROWSERLINK& link, LPCWSTR url, LPCWSTR target) {
  std::memset(&link, 0, sizeof link);
  CopyBounded(link.szURL, 256, url);
  CopyBounded(link.szTarget, 128, target);
}

BOOL GetLinkAttribute(IHTMLElement* pElement, LPCWSTR lpszName, VARIANT* pValue) {
  if (pElement == nullptr || lpszName == nullptr || pValue == nullptr) return FALSE;
  // Walks up from the element; each step reads the attribute afresh.
  CString name(lpszName);
  name.MakeUpper();
  BSTR bname = SysAllocString(name);
  IHTMLElement* element = pElement;
  // The extra reference lets the loop release whichever element it holds at the end, the caller's
  // own included.
  element->AddRef();
  BOOL found = FALSE;
  while (element != nullptr) {
    CString tag = TagNameOf(element);
    VariantClear(pValue);
    if (FAILED(element->getAttribute(bname, 0, pValue))) break;
    // An IMG's HREF is discarded so the search goes on to the parent; an image inside an anchor
    // therefore yields the anchor's href.
    if (tag == u"IMG" && name == u"HREF") VariantClear(pValue);
    if (!IsEmptyValue(*pValue)) {
      found = TRUE;
      break;
    }
    IHTMLElement* parent = nullptr;
    if (FAILED(element->get_parentElement(&parent)) || parent == nullptr) break;
    element->Release();
    element = parent;
    // The BODY element is reached but never read, so neither it nor anything above it can supply
    // the attribute.
    if (TagNameOf(element) == u"BODY") break;
  }
  if (element != nullptr) element->Release();
  SysFreeString(bname);
  // On failure the caller's VARIANT is left cleared rather than holding a value from a partial
  // step.
  if (!found) VariantClear(pValue);
  return found;
}

// The creator owns the first reference; m_hrAdvise stays CONNECT_E_CANNOTCONNECT until Advise
// succeeds.
CDocSink::CDocSink()
    : m_pDoc(nullptr),
      m_nRefs(1),
      m_pConnection(nullptr),
      m_hrAdvise(CONNECT_E_CANNOTCONNECT),
      m_dwCookie(0),
      m_pOwner(nullptr) {}

CDocSink::~CDocSink() {
  if (m_pConnection != nullptr) {
    // A cookie of zero marks a failed or absent advise, so no Unadvise is attempted for it.
    if (m_dwCookie != 0) m_pConnection->Unadvise(m_dwCookie);
    m_pConnection->Release();
    m_pConnection = nullptr;
  }
  if (m_pDoc != nullptr) m_pDoc->Release();
}

HRESULT CDocSink::Advise(IHTMLDocument2* pDoc) {
  // Calling Advise again first drops the old connection; passing null then returns E_POINTER and
  // leaves the sink detached.
  if (m_pConnection != nullptr) {
    if (m_dwCookie != 0) m_pConnection->Unadvise(m_dwCookie);
    m_pConnection->Release();
    m_pConnection = nullptr;
    m_dwCookie = 0;
  }
  if (m_pDoc != nullptr) m_pDoc->Release();
  m_pDoc = pDoc;
  if (m_pDoc == nullptr) return E_POINTER;
  m_pDoc->AddRef();
  IConnectionPointContainer* container = nullptr;
  HRESULT hr = m_pDoc->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (FAILED(hr) || container == nullptr) return FAILED(hr) ? hr : E_NOINTERFACE;
  hr = container->FindConnectionPoint(DIID_HTMLDocumentEvents, &m_pConnection);
  container->Release();
  if (FAILED(hr) || m_pConnection == nullptr) {
    m_pConnection = nullptr;
    return FAILED(hr) ? hr : E_NOINTERFACE;
  }
  // The cookie is what the destructor and the next Advise need for Unadvise.
  m_hrAdvise = m_pConnection->Advise(static_cast<IDispatch*>(this), &m_dwCookie);
  if (FAILED(m_hrAdvise)) m_dwCookie = 0;
  return m_hrAdvise;
}

// Reads window.event from the document's parent window, the event being dispatched now; on TRUE
// the caller must release it.
BOOL CDocSink::GetEvent(IHTMLEventObj** ppEvent) {
  if (ppEvent == nullptr) return FALSE;
  *ppEvent = nullptr;
  if (m_pDoc == nullptr) return FALSE;
  IHTMLWindow2* window = nullptr;
  if (FAILED(m_pDoc->get_parentWindow(&window)) || window == nullptr) return FALSE;
  HRESULT hr = window->get_event(ppEvent);
  window->Release();
  if (FAILED(hr)) *ppEvent = nullptr;
  return *ppEvent != nullptr;
}

HRESULT CDocSink::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  *ppvObject = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
  *ppvObject = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG CDocSink::AddRef() { return ULONG(++m_nRefs); }

ULONG CDocSink::Release() {
  long n = --m_nRefs;
  if (n == 0) delete this;
  return ULONG(n);
}

// No type information is offered; callers reach the sink only by DISPID through Invoke.
HRESULT CDocSink::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT CDocSink::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT CDocSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT CDocSink::Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* pVarResult, EXCEPINFO*,
                         UINT*) {
  // A call without a result VARIANT is refused before any event is handled.
  if (pVarResult == nullptr) return E_POINTER;
  switch (dispIdMember) {
    case DISPID_HTMLDOCUMENTEVENTS_ONCLICK:
      OnClick();
      return S_OK;
    case DISPID_HTMLDOCUMENTEVENTS_ONKEYDOWN:
      OnKeyEvent(WM_BROWSER_KEYDOWN);
      return S_OK;
    case DISPID_HTMLDOCUMENTEVENTS_ONKEYPRESS:
      OnKeyEvent(WM_BROWSER_KEYPRESS);
      return S_OK;
    case DISPID_HTMLDOCUMENTEVENTS_ONKEYUP:
      OnKeyEvent(WM_BROWSER_KEYUP);
      return S_OK;
    case DISPID_HTMLDOCUMENTEVENTS_ONMOUSEDOWN:
      if (m_pOwner != nullptr) m_pOwner->SendMessage(WM_BROWSER_MOUSEDOWN, 0, 0);
      return S_OK;
    case DISPID_HTMLDOCUMENTEVENTS_ONMOUSEUP:
      if (m_pOwner != nullptr) m_pOwner->SendMessage(WM_BROWSER_MOUSEUP, 0, 0);
      return S_OK;
    case DISPID_HTMLDOCUMENTEVENTS_ONDBLCLICK:
    case DISPID_HTMLDOCUMENTEVENTS_ONMOUSEMOVE:
    case DISPID_HTMLDOCUMENTEVENTS_ONREADYSTATECHANGE:
      return S_OK;
    default:
      // DISPIDs in this range are acknowledged with S_OK and no action; any other unknown DISPID
      // gets DISP_E_MEMBERNOTFOUND.
      if (DWORD(dispIdMember) >= 0x80010004u && DWORD(dispIdMember) <= 0x8001000Du) return S_OK;
      return DISP_E_MEMBERNOTFOUND;
  }
}

void CDocSink::OnKeyEvent(UINT message) {
  IHTMLEventObj* event = nullptr;
  if (!GetEvent(&event)) return;
  long keyCode = 0;
  VARIANT_BOOL shift = VARIANT_FALSE, control = VARIANT_FALSE, alt = VARIANT_FALSE;
  event->get_keyCode(&keyCode);
  event->get_shiftKey(&shift);
  event->get_ctrlKey(&control);
  event->get_altKey(&alt);
  // Shift, Ctrl and Alt become bits 1, 2 and 4, so Ctrl+Shift gives 3; the key code travels in
  // lParam.
  WPARAM state = (shift ? 1 : 0) | (control ? 2 : 0) | (alt ? 4 : 0);
  LRESULT result = m_pOwner != nullptr ? m_pOwner->SendMessage(message, state, LPARAM(keyCode)) : 0;
  VARIANT ret;
  VariantInit(&ret);
  ret.vt = VT_BOOL;
  // An owner result of 0, or no owner at all, lets the key event proceed; any non-zero result
  // cancels it.
  ret.boolVal = result == 0 ? VARIANT_TRUE : VARIANT_FALSE;
  event->put_returnValue(ret);
  event->Release();
}

void CDocSink::OnClick() {
  IHTMLEventObj* event = nullptr;
  if (!GetEvent(&event)) return;
  IHTMLElement* element = nullptr;
  if (FAILED(event->get_srcElement(&element)) || element == nullptr) {
    event->Release();
    return;
  }
  AutoVariant href;
  // The href may come from an ancestor, for example the anchor around a clicked span.
  if (GetLinkAttribute(element, u"href", &href.v)) {
    CString url = VariantToText(href.v);
    if (!url.IsEmpty()) {
      AutoVariant targetValue;
      CString target;
      if (GetLinkAttribute(element, u"target", &targetValue.v)) target = VariantToText(targetValue.v);
      // A trailing '#' is dropped: "page.htm#" becomes "page.htm", and a bare "#" becomes an empty
      // URL that is still sent.
      if (!url.IsEmpty() && url[url.GetLength() - 1] == u'#') url.Delete(url.GetLength() - 1);
      if (m_pOwner != nullptr) {
        BROWSERLINK link;
        FillBrowserLink(link, url, target);
        // The link lives on the stack; SendMessage returns only after the owner has handled it, so
        // the pointer stays valid throughout.
        m_pOwner->SendMessage(WM_BROWSER_LINK, 0, reinterpret_cast<LPARAM>(&link));
        VARIANT ret;
        VariantInit(&ret);
        ret.vt = VT_BOOL;
        ret.boolVal = VARIANT_FALSE;
        // The browser's own navigation is cancelled only when an owner received the link.
        event->put_returnValue(ret);
      }
    }
  }
  element->Release();
  event->Release();
}
