// The web-browser control: navigation on the message loop with its events, link clicks,
// the commands of ExecWB, printing through the spool folder, keys and the control window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codepage.h"
#include "browser/html_com.h"
#include "browser/input.h"
#include "browser/print.h"
#include "browser/textmodel.h"
#include "browser/webbrowser.h"
#include "registry/registry.h"
#include "test_support.h"
#include "testing/testing.h"
#include "memory/memory.h"
#include "ui/clipboard.h"
#include "ui/msgbox.h"
#include "ui_handler.h"

namespace b = nux::browser;

namespace {

// Unwraps a VT_BYREF|VT_VARIANT one level, then returns the BSTR's text with its length from
// SysStringLen. Any other type, a null inner pointer or a null BSTR gives an empty string, so
// events without a URL record nothing after the space.
std::u16string VarText(const VARIANT& v) {
  const VARIANT* p = v.vt == (VT_BYREF | VT_VARIANT) ? v.pvarVal : &v;
  if (!p || p->vt != VT_BSTR || !p->bstrVal) return {};
  return std::u16string(p->bstrVal, SysStringLen(p->bstrVal));
}

// Records the control's events; can cancel BeforeNavigate2.
class EventSink final : public IDispatch {
 public:
  // The count is only tracked and the object is never deleted, because the sink is a fixture
  // member. TearDown expects it back at 1, so every reference the connection point takes must be
  // released by Unadvise.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  // Only IUnknown and IDispatch are answered. This is enough for Advise, which queries the sink
  // before it calls Invoke with event DISPIDs.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  // No type information is offered: events arrive by DISPID through Invoke, never by name.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Each event is recorded as its DISPID in decimal, so "250", "252" and "259" in the expectations
  // are BeforeNavigate2, NavigateComplete2 and DocumentComplete. DISPPARAMS holds the arguments
  // last-first. For BeforeNavigate2, rgvarg[6] is the browser, [5] the URL, [3] the target frame
  // and [0] the by-reference cancel flag. A link with target ENGINE is therefore recorded as "250
  // <url> [ENGINE]".
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    std::u16string what = nux::FromUtf8(std::to_string(id));
    if (id == DISPID_BEFORENAVIGATE2) {
      EXPECT_EQ(p->cArgs, 7u);
      EXPECT_EQ(p->rgvarg[6].vt, VT_DISPATCH);
      what += u" " + VarText(p->rgvarg[5]) + u" [" + VarText(p->rgvarg[3]) + u"]";
      EXPECT_EQ(p->rgvarg[0].vt, VT_BYREF | VT_BOOL);
      // Writing through the by-reference flag is how the control learns to drop the navigation.
      // The cancel test shows that afterwards no completion follows and no document is made.
      if (cancel) *p->rgvarg[0].pboolVal = VARIANT_TRUE;
    } else if (id == DISPID_DOCUMENTCOMPLETE || id == DISPID_NAVIGATECOMPLETE2) {
      // Both completion events carry (browser, URL), so rgvarg[0] is the URL.
      EXPECT_EQ(p->cArgs, 2u);
      what += u" " + VarText(p->rgvarg[0]);
      if (id == DISPID_DOCUMENTCOMPLETE && control) {
        // The document is there when its completion is reported.
        VARIANT doc;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        // A property get with no arguments: the document must already exist inside the
        // DocumentComplete handler, not only after it returns.
        control->Invoke(DISPID_DOCUMENT, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &doc, nullptr, nullptr);
        EXPECT_EQ(doc.vt, VT_DISPATCH);
        EXPECT_NE(doc.pdispVal, nullptr);
        VariantClear(&doc);
      }
    } else {
      // Every other event, such as the print template's 225 and 226, must carry exactly one
      // argument.
      EXPECT_EQ(p->cArgs, 1u);
    }
    events.push_back(what);
    return S_OK;
  }
  // The count starts at 1 for the fixture's own hold on the sink.
  ULONG refs = 1;
  bool cancel = false;
  // The sink uses this to read DISPID_DOCUMENT back while DocumentComplete runs.
  IDispatch* control = nullptr;
  std::vector<std::u16string> events;
};

class Control : public ::testing::Test {
 protected:
  // Builds a visible 400×300 popup host with the control filling it, and checks that the control's
  // IDispatch and its child window resolve to one WebBrowser. The sink is then attached through
  // the DWebBrowserEvents2 connection point, and the template page is written under the platform
  // root.
  void SetUp() override {
    nux::testing::ResetUi();
    parent_ = CreateWindowExW(0, u"Static", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_TRUE(parent_);
    control_ = b::CreateWebBrowser(parent_, RECT{0, 0, 400, 300}, 100, WS_CHILD | WS_VISIBLE, &window_);
    ASSERT_TRUE(control_);
    browser_ = b::WebBrowserOf(control_);
    // The same object must be reachable from the COM side and from the window handle.
    ASSERT_EQ(browser_, b::WebBrowserOf(window_));
    IConnectionPointContainer* cpc = nullptr;
    ASSERT_EQ(control_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)), S_OK);
    ASSERT_EQ(cpc->FindConnectionPoint(DIID_DWebBrowserEvents2, &point_), S_OK);
    cpc->Release();
    // This is set before Advise so that even the first DocumentComplete can query the document.
    sink_.control = control_;
    ASSERT_EQ(point_->Advise(&sink_, &cookie_), S_OK);
    // The root path "drive_c/..." is the page seen as "C:\Program Files\Sv\HTML\tpl.htm". The
    // anchor named "there" and the relative link with target ENGINE are used by the anchor and
    // click tests.
    root_.Write("drive_c/Program Files/Sv/HTML/tpl.htm",
                "<html><head><title>Tpl</title></head><body><p>Template <a name=there>here</a> "
                "<a href=\"SVID,7\" target=ENGINE>link</a></p></body></html>");
  }
  // The sink is unadvised before the control is released, so the connection point gives back its
  // reference and the sink's count can return to 1. Then the host window is destroyed.
  void TearDown() override {
    if (point_) {
      point_->Unadvise(cookie_);
      point_->Release();
    }
    if (control_) control_->Release();
    // parent_ is null when a test has already destroyed the host itself.
    if (parent_) DestroyWindow(parent_);
    nux::testing::ResetUi();
    EXPECT_EQ(sink_.refs, 1u);
  }
  // Arguments are given in call order and reversed, because DISPPARAMS lists them last-first. For
  // example {cmd, opt, in, out} becomes rgvarg[0]=out through rgvarg[3]=cmd. No named arguments
  // are passed, and the VARIANTs are not cleared here.
  HRESULT Call(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result = nullptr) {
    std::vector<VARIANT> rev(args.rbegin(), args.rend());
    DISPPARAMS p{rev.data(), nullptr, UINT(rev.size()), 0};
    return control_->Invoke(id, GUID_NULL, 0, flags, &p, result, nullptr, nullptr);
  }
  // The returned BSTR belongs to the caller, who must VariantClear it.
  static VARIANT Str(const char16_t* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
  }
  static VARIANT Long(long n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = LONG(n);
    return v;
  }
  // Calls Navigate(URL, Flags, TargetFrameName, PostData, Headers). Flags is passed by reference
  // to a local I4 holding navNoHistory|navNoReadFromCache, and the last three are VT_EMPTY. Only
  // the URL's BSTR needs freeing.
  HRESULT Navigate(const char16_t* url) {
    VARIANT u = Str(url), flags = Long(navNoHistory | navNoReadFromCache), empty;
    VariantInit(&empty);
    VARIANT byref;
    VariantInit(&byref);
    byref.vt = VT_BYREF | VT_VARIANT;
    byref.pvarVal = &flags;
    HRESULT hr = Call(DISPID_NAVIGATE, DISPATCH_METHOD, {u, byref, empty, empty, empty});
    VariantClear(&u);
    return hr;
  }
  // This is empty until a navigation has completed, and it stays at the old address while a new
  // load is only queued.
  std::u16string Location() {
    VARIANT r;
    Call(DISPID_LOCATIONURL, DISPATCH_PROPERTYGET, {}, &r);
    std::u16string s = VarText(r);
    VariantClear(&r);
    return s;
  }
  // Both in and out are wrapped as VT_BYREF|VT_VARIANT. A null pointer becomes a by-reference
  // VARIANT pointing nowhere, and the zoom and copy calls rely on the control accepting that.
  HRESULT Exec(long cmd, long opt, VARIANT* in, VARIANT* out) {
    VARIANT vin, vout;
    VariantInit(&vin);
    VariantInit(&vout);
    vin.vt = vout.vt = VT_BYREF | VT_VARIANT;
    vin.pvarVal = in;
    vout.pvarVal = out;
    return Call(DISPID_EXECWB, DISPATCH_METHOD, {Long(cmd), Long(opt), vin, vout});
  }
  // Reads lVal without checking vt; an unknown command is expected to give 0.
  long Status(long cmd) {
    VARIANT r;
    Call(DISPID_QUERYSTATUSWB, DISPATCH_METHOD, {Long(cmd)}, &r);
    return r.lVal;
  }

  nuxtest::ScopedPlatformRoot root_;
  HWND parent_ = nullptr, window_ = nullptr;
  IDispatch* control_ = nullptr;
  b::WebBrowser* browser_ = nullptr;
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
  EventSink sink_;
};

TEST_F(Control, NavigatesOnTheMessageLoopWithItsEventsInOrder) {
  EXPECT_EQ(Location(), u"");
  EXPECT_EQ(browser_->document(), nullptr);
  ASSERT_EQ(Navigate(u"C:\\Program Files\\Sv\\HTML\\tpl.htm"), S_OK);
  const std::u16string url = u"file:///C:/Program%20Files/Sv/HTML/tpl.htm";
  // BeforeNavigate2 fires inside the Navigate call, but the load itself waits for the message
  // loop. So the control is busy while LocationURL is still empty.
  EXPECT_EQ(sink_.events, std::vector<std::u16string>{u"250 " + url + u" []"});  // at once
  EXPECT_TRUE(browser_->busy());
  EXPECT_EQ(Location(), u"");
  // Pumping runs the load: NavigateComplete2 comes before DocumentComplete, and only then does the
  // location change.
  nux::testing::PumpMessages();
  EXPECT_EQ(sink_.events, (std::vector<std::u16string>{u"250 " + url + u" []", u"252 " + url, u"259 " + url}));
  EXPECT_FALSE(browser_->busy());
  EXPECT_EQ(Location(), url);
  ASSERT_TRUE(browser_->document());
  EXPECT_EQ(browser_->document()->title(), u"Tpl");

  // A newer navigation replaces one still pending; a "file:" URL with an anchor scrolls to it.
  sink_.events.clear();
  // The about:blank request is still queued when the anchor URL replaces it. That gives 4 events:
  // two BeforeNavigate2, then one completion pair, for the anchor URL only.
  ASSERT_EQ(Navigate(u"about:blank"), S_OK);
  ASSERT_EQ(Navigate(u"file:///C:/Program%20Files/Sv/HTML/tpl.htm#there"), S_OK);
  nux::testing::PumpMessages();
  ASSERT_EQ(sink_.events.size(), 4u);
  EXPECT_EQ(sink_.events[3], u"259 " + url + u"#there");
  // "there" is the page's only named anchor, so it is Anchors()[0].
  EXPECT_EQ(browser_->document()->scrollTarget(), browser_->document()->Anchors()[0]);

  ASSERT_EQ(Navigate(u"about:blank"), S_OK);
  nux::testing::PumpMessages();
  EXPECT_EQ(Location(), u"about:blank");
  EXPECT_EQ(b::BodyHtml(*browser_->document()), u"");

  // A mail address is no document: the page stays, nothing completes.
  sink_.events.clear();
  // A mailto: address raises BeforeNavigate2 and nothing else: the location, the document and
  // busy() are left as they were.
  ASSERT_EQ(Navigate(u"mailto:info@example.com"), S_OK);
  nux::testing::PumpMessages();
  EXPECT_EQ(sink_.events, std::vector<std::u16string>{u"250 mailto:info@example.com []"});
  EXPECT_EQ(Location(), u"about:blank");
  EXPECT_FALSE(browser_->busy());

  // A file that cannot be read gives an empty document at its address.
  ASSERT_EQ(Navigate(u"C:\\missing.htm"), S_OK);
  // An unreadable file still completes, with its file URL as the location and an empty body.
  nux::testing::PumpMessages();
  EXPECT_EQ(Location(), u"file:///C:/missing.htm");
  EXPECT_EQ(b::BodyText(*browser_->document()), u"");
}

TEST_F(Control, BeforeNavigate2CancelsLoadsAndLinkClicks) {
  // Cancelling in the first event stops the whole load: one event, not busy, no document.
  sink_.cancel = true;
  ASSERT_EQ(Navigate(u"C:\\Program Files\\Sv\\HTML\\tpl.htm"), S_OK);
  nux::testing::PumpMessages();
  EXPECT_EQ(sink_.events.size(), 1u);
  EXPECT_FALSE(browser_->busy());
  EXPECT_EQ(browser_->document(), nullptr);

  sink_.cancel = false;
  Navigate(u"C:\\Program Files\\Sv\\HTML\\tpl.htm");
  nux::testing::PumpMessages();
  sink_.events.clear();
  // The page's only link is the relative "SVID,7" link with target ENGINE.
  b::Element* link = browser_->document()->Links()[0];
  sink_.cancel = true;
  // The click resolves the href against the page's folder and raises BeforeNavigate2 at once, with
  // the target in brackets. navigatedTo gives that resolved address even though the sink cancels.
  b::ClickOutcome click = b::Click(link);
  EXPECT_EQ(click.navigatedTo, u"file:///C:/Program%20Files/Sv/HTML/SVID,7");
  EXPECT_EQ(sink_.events, std::vector<std::u16string>{u"250 file:///C:/Program%20Files/Sv/HTML/SVID,7 [ENGINE]"});
  // After a cancelled click the loop adds nothing, and the page stays.
  nux::testing::PumpMessages();
  EXPECT_EQ(sink_.events.size(), 1u);
  EXPECT_EQ(Location(), u"file:///C:/Program%20Files/Sv/HTML/tpl.htm");

  sink_.cancel = false;  // let it go: the control loads the link's address
  b::Click(browser_->document()->Links()[0]);
  nux::testing::PumpMessages();
  EXPECT_EQ(Location(), u"file:///C:/Program%20Files/Sv/HTML/SVID,7");
}

TEST_F(Control, ExecWBZoomCopyAndSelectionCommands) {
  Navigate(u"C:\\Program Files\\Sv\\HTML\\tpl.htm");
  nux::testing::PumpMessages();
  // A zoom of 4 is applied and echoed into out.
  VARIANT in = Long(4), out;
  VariantInit(&out);
  EXPECT_EQ(Exec(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, &out), S_OK);
  EXPECT_EQ(browser_->zoom(), 4);
  EXPECT_EQ(out.lVal, 4);
  in = Long(7);
  // A value of 7 is refused with E_INVALIDARG and the earlier zoom of 4 stays; a null out is
  // accepted.
  EXPECT_EQ(Exec(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, nullptr), E_INVALIDARG);
  EXPECT_EQ(browser_->zoom(), 4);

  // Copy is supported but only enabled while the document has a selection.
  EXPECT_EQ(Status(OLECMDID_COPY), OLECMDF_SUPPORTED);
  ASSERT_TRUE(b::SelectText(*browser_->document(), u"Template here"));
  EXPECT_EQ(Status(OLECMDID_COPY), OLECMDF_SUPPORTED | OLECMDF_ENABLED);
  EXPECT_EQ(Exec(OLECMDID_COPY, OLECMDEXECOPT_PROMPTUSER, nullptr, nullptr), S_OK);
  EXPECT_EQ(browser_->copiedText(), u"Template here");
  // The copy is on the clipboard.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE copied = GetClipboardData(CF_UNICODETEXT);
  // A null handle from GetClipboardData compares as an empty string instead of being locked.
  EXPECT_EQ(std::u16string(copied ? static_cast<const char16_t*>(GlobalLock(copied)) : u""), u"Template here");
  if (copied) GlobalUnlock(copied);
  CloseClipboard();
  EXPECT_EQ(Exec(OLECMDID_CLEARSELECTION, OLECMDEXECOPT_PROMPTUSER, nullptr, nullptr), S_OK);
  EXPECT_FALSE(browser_->document()->HasSelection());
  EXPECT_EQ(Status(OLECMDID_PRINT), OLECMDF_SUPPORTED | OLECMDF_ENABLED);
  // An unknown command gives status 0 and OLECMDERR_E_NOTSUPPORTED from ExecWB.
  EXPECT_EQ(Status(9999), 0);
  EXPECT_EQ(Exec(9999, 0, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED);

  // An I4 of 1 put into AddressBar reads back as VARIANT_TRUE; r.boolVal is read without checking
  // vt.
  VARIANT on = Long(1), r;
  EXPECT_EQ(Call(DISPID_ADDRESSBAR, DISPATCH_PROPERTYPUT, {on}), S_OK);
  EXPECT_EQ(Call(DISPID_ADDRESSBAR, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  // An unknown DISPID given to Invoke gives DISP_E_MEMBERNOTFOUND.
  EXPECT_EQ(Call(12345, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
}

TEST_F(Control, PrintsBetweenTheTemplateEventsWithTheUsersPageSetup) {
  Navigate(u"C:\\Program Files\\Sv\\HTML\\tpl.htm");
  nux::testing::PumpMessages();
  HKEY key = nullptr;
  // Page setup is read from this per-user key. header "&w&b &p / &P" comes out as "Tpl |  |  1 /
  // 1": the title, separators, then page 1 of 1 pages.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Internet Explorer\\PageSetup", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  auto set = [&](const char16_t* name, std::u16string value) {
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(char16_t)));
  };
  set(u"header", u"&w&b &p / &P");
  set(u"margin_left", u"0.98425");
  RegCloseKey(key);

  sink_.events.clear();
  // Printing raises 225 at once and stays in progress until the printer dialog is answered on the
  // loop. In that time a second print is disabled and the status loses OLECMDF_ENABLED.
  ASSERT_EQ(Exec(OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER, nullptr, nullptr), S_OK);
  EXPECT_EQ(sink_.events, std::vector<std::u16string>{u"225"});
  EXPECT_TRUE(browser_->printing());
  EXPECT_EQ(Exec(OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER, nullptr, nullptr), OLECMDERR_E_DISABLED);
  EXPECT_EQ(Status(OLECMDID_PRINT), OLECMDF_SUPPORTED);
  // The queued IDOK answers the dialog shown while pumping. After that, 226 follows and one spool
  // job is written.
  nux::ui::QueueMessageBoxAnswer(IDOK);
  nux::testing::PumpMessages();
  EXPECT_EQ(sink_.events, (std::vector<std::u16string>{u"225", u"226"}));
  EXPECT_FALSE(browser_->printing());
  ASSERT_EQ(b::SpoolJobs().size(), 1u);
  std::string job = nuxtest::ReadFile(b::SpoolJobs()[0]);
  EXPECT_NE(job.find("[H] Tpl |  |  1 / 1\n"), std::string::npos);
  // No footer is set, so the default one holds the page's URL.
  EXPECT_NE(job.find("[F] file:///C:/Program%20Files/Sv/HTML/tpl.htm |  | "), std::string::npos);  // default footer
  // margin_left is passed through as its text, and top keeps its default of 0.750000.
  EXPECT_NE(job.find("Margins: left=0.98425 top=0.750000"), std::string::npos);
  EXPECT_EQ(b::LastPrintJob(), b::SpoolJobs()[0]);

  // Cancelled in the printer dialog: the template still comes and goes, no job.
  nux::ui::QueueMessageBoxAnswer(IDCANCEL);
  // Each print or preview adds one 225/226 pair (2 events make 4, then 6) even when no job is
  // written.
  ASSERT_EQ(Exec(OLECMDID_PRINT, OLECMDEXECOPT_PROMPTUSER, nullptr, nullptr), S_OK);
  nux::testing::PumpMessages();
  EXPECT_EQ(sink_.events.size(), 4u);
  EXPECT_EQ(b::SpoolJobs().size(), 1u);
  // A preview writes no job either.
  ASSERT_EQ(Exec(OLECMDID_PRINTPREVIEW, OLECMDEXECOPT_PROMPTUSER, nullptr, nullptr), S_OK);
  nux::testing::PumpMessages();
  EXPECT_EQ(sink_.events.size(), 6u);
  EXPECT_EQ(b::SpoolJobs().size(), 1u);
}

TEST_F(Control, KeysToTheWindowReachTheDocumentAndTheWindowEndsTheControl) {
  Navigate(u"about:blank");
  nux::testing::PumpMessages();
  std::vector<std::u16string> seen;
  // Each event is recorded as "type:keyCode".
  browser_->document()->AddListener([&](b::Event& e) { seen.push_back(e.type + u":" + nux::FromUtf8(std::to_string(e.keyCode))); });
  SetFocus(window_);
  // One unshifted press of A gives keydown 65, keypress 97 and keyup 65, in that order.
  nux::testing::KeyPress('A');
  nux::testing::PumpMessages();
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"keydown:65", u"keypress:97", u"keyup:65"}));

  // The host's UI handler sees each key first and may take it.
  nuxtest::TestHandler handler;
  // The handler takes keydown and keyup of B, but the keypress (98) still reaches the document's
  // listeners.
  handler.takeKey = 'B';
  // The document's dispatch and its ICustomDoc are both released once the handler is set; the
  // document keeps its own reference to the handler.
  IDispatch* disp = b::GetDocumentDispatch(browser_->document());
  ICustomDoc* custom = nullptr;
  ASSERT_EQ(disp->QueryInterface(IID_ICustomDoc, reinterpret_cast<void**>(&custom)), S_OK);
  custom->SetUIHandler(&handler);
  custom->Release();
  disp->Release();
  seen.clear();
  nux::testing::KeyDown('B');
  nux::testing::KeyUp('B');
  nux::testing::PumpMessages();
  EXPECT_EQ(seen, std::vector<std::u16string>{u"keypress:98"});  // down and up went to the handler

  // The extra reference keeps the control alive after its window ends, so WebBrowserOf(keep) can
  // still be asked.
  IDispatch* keep = control_;
  keep->AddRef();
  DestroyWindow(window_);
  EXPECT_EQ(b::WebBrowserOf(keep)->window(), nullptr);
  EXPECT_EQ(b::WebBrowserOf(keep)->document(), nullptr);
  keep->Release();
  // Destroying the window drops the document, and with it the document's last reference to the
  // handler.
  EXPECT_EQ(handler.refs, 0u);  // the document went with the window and let the handler go
}

// The control's own keys do what the toolbar's copy does: Ctrl+C puts the selection on the
// clipboard, Ctrl+A selects the whole page (and Ctrl+C then copies all of it); C alone copies
// nothing.
TEST_F(Control, CtrlCCopiesTheSelectionAndCtrlASelectsAll) {
  Navigate(u"C:\\Program Files\\Sv\\HTML\\tpl.htm");
  nux::testing::PumpMessages();
  // Returns an empty string when the clipboard cannot be opened or holds no Unicode text.
  auto clipboard = [] {
    std::u16string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
      text = static_cast<const char16_t*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return text;
  };
  // Control is held down around one press, then the loop is pumped so the copy has run before the
  // clipboard is read.
  auto ctrl = [](UINT vk) {
    nux::testing::KeyDown(VK_CONTROL);
    nux::testing::KeyPress(vk);
    nux::testing::KeyUp(VK_CONTROL);
    nux::testing::PumpMessages();
  };
  // Emptying first means the plain C check cannot pass on a leftover copy.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  SetFocus(window_);
  ASSERT_TRUE(b::SelectText(*browser_->document(), u"Template here"));
  nux::testing::KeyPress('C');
  nux::testing::PumpMessages();
  EXPECT_EQ(clipboard(), u"");
  ctrl('C');
  EXPECT_EQ(clipboard(), u"Template here");
  ctrl('A');
  ASSERT_TRUE(browser_->document()->HasSelection());
  const std::u16string all = browser_->document()->Selection().Text();
  // Select-all must reach beyond the earlier selection while still containing it.
  EXPECT_NE(all, u"Template here");
  EXPECT_NE(all.find(u"Template here"), std::u16string::npos);
  ctrl('C');
  EXPECT_EQ(clipboard(), all);
}

// A long page is read and parsed beside the message loop: the load's message only starts it,
// the window goes on with its messages, and the page is put in place with its events in the
// same order when the worker is done. A newer navigation, or the window's end, drops it.
TEST_F(Control, ParsesALongPageBesideTheLoopWithItsEventsInOrder) {
  std::string body;
  for (int i = 0; i < 3000; ++i)
    body += "<p class=Text>Gr\xC3\xB6\xC3\x9F" "e und \xC3\x9C" "bersicht der Stra\xC3\x9F" "e " + std::to_string(i) +
            " &mdash; \xC3\xA9toile filante</p>\n";
  root_.Write("drive_c/long.htm", "<html><head><title>Lange Stra\xC3\x9F" "e</title></head><body>" + body +
                                      "<p><a name=ende>Ende</a></p></body></html>");
  // The page must be at least 128 << 10 = 131072 bytes.
  ASSERT_GE(body.size(), size_t(128) << 10);
  const std::u16string url = u"file:///C:/long.htm#ende";
  // Removes and dispatches only one load message, so the test can stop right after the parse has
  // begun. It returns false when no load is queued.
  auto dispatchLoad = [] {
    MSG m;
    if (!PeekMessageW(&m, nullptr, b::WebBrowser::kLoadMessage, b::WebBrowser::kLoadMessage, PM_REMOVE)) return false;
    DispatchMessageW(&m);
    return true;
  };

  ASSERT_EQ(Navigate(u"C:\\long.htm#ende"), S_OK);
  ASSERT_TRUE(dispatchLoad());
  // The load's message has begun the parse and returned: nothing is shown or reported yet.
  EXPECT_EQ(sink_.events, std::vector<std::u16string>{u"250 " + url + u" []"});
  EXPECT_TRUE(browser_->busy());
  EXPECT_EQ(browser_->document(), nullptr);
  nux::testing::PumpMessages();
  EXPECT_EQ(sink_.events, (std::vector<std::u16string>{u"250 " + url + u" []", u"252 " + url, u"259 " + url}));
  EXPECT_FALSE(browser_->busy());
  EXPECT_EQ(Location(), url);
  b::Document* doc = browser_->document();
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->title(), u"Lange Stra\u00DFe");
  // 3001 is the 3000 generated paragraphs plus the one holding the "ende" anchor.
  EXPECT_EQ(doc->GetElementsByTagName(u"P").size(), 3001u);
  // The UTF-8 bytes are decoded and &mdash; becomes U+2014 in the body text.
  EXPECT_NE(b::BodyText(*doc).find(u"Gr\u00F6\u00DFe und \u00DCbersicht der Stra\u00DFe 2999 \u2014 \u00E9toile"),
            std::u16string::npos);
  ASSERT_EQ(doc->Anchors().size(), 1u);
  EXPECT_EQ(doc->scrollTarget(), doc->Anchors()[0]);

  // A newer navigation while the long page is parsed: only the newer one is shown and reported.
  sink_.events.clear();
  ASSERT_EQ(Navigate(u"C:\\long.htm"), S_OK);
  ASSERT_TRUE(dispatchLoad());
  // The second Navigate comes while the long parse runs. The long page's only trace is its
  // BeforeNavigate2, and its parsed result is never shown.
  ASSERT_EQ(Navigate(u"C:\\Program Files\\Sv\\HTML\\tpl.htm"), S_OK);
  nux::testing::PumpMessages();
  const std::u16string tpl = u"file:///C:/Program%20Files/Sv/HTML/tpl.htm";
  EXPECT_EQ(sink_.events, (std::vector<std::u16string>{u"250 file:///C:/long.htm []", u"250 " + tpl + u" []",
                                                       u"252 " + tpl, u"259 " + tpl}));
  EXPECT_EQ(browser_->document()->title(), u"Tpl");
  EXPECT_FALSE(browser_->busy());

  // The window ends while the worker parses: the page goes with its worker, nothing is reported.
  sink_.events.clear();
  ASSERT_EQ(Navigate(u"C:\\long.htm"), S_OK);
  ASSERT_TRUE(dispatchLoad());
  // Destroying the host ends the child control's window too. parent_ is cleared so TearDown does
  // not destroy it again.
  DestroyWindow(parent_);
  parent_ = nullptr;
  nux::testing::PumpMessages();
  // Only the BeforeNavigate2 raised by Navigate itself remains; the worker's page is dropped
  // without a completion event.
  EXPECT_EQ(sink_.events, std::vector<std::u16string>{u"250 file:///C:/long.htm []"});
}

}  // namespace
