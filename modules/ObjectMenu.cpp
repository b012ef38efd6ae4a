/*
 * Builds and runs a sky object's popup menu. BuildObjectMenu asks the look-up tables for the
 * object's kind, number and page numbers, and adds one page item for each module that has a page.
 * When asked, it also adds the object's own page, then the commands the kind offers after a
 * separator. Page items take ids from OBJECT_MENU_PAGE_BASE upward in step with entries, so
 * RunObjectMenuChoice can find a chosen page's id again. RunObjectMenuChoice then opens that page,
 * or posts the chosen command's message to the host.
 */
#include "ObjectMenu.h"


#include "ContentDatabase.h"
#include "config/EngineConfig.h"
#include "widgets/FlatMenu.h"
#include "util/NUXUtils.h"
#include "Globals.h"
#include "NUXSV.h"
#include "util/Report.h"
#include "mfc/afxwin.h"
#include "ui/msgbox.h"
#include "ui/window.h"

namespace {

// A decimal number as the run-time library reads one: blanks, a sign, the digits up to the
// first other character; 0 without digits, held at the limits of a long.
long DecimalNumber(const CString& text) {
  int i = 0;
  while (i < text.GetLength() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.GetLength() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // The value is held at 2^31 while reading, so a negative number can reach the lowest long; a
    // positive one is cut to 0x7FFFFFFF afterwards.
    if (value > 0x80000000LL) value = 0x80000000LL;
  }
  // For example, " -12x" gives -12 and "abc" gives 0.
  if (negative) value = -value;
  if (value > 0x7FFFFFFFLL) value = 0x7FFFFFFFLL;
  return long(value);
}

CString ProperName(const CString& id) {
  CString name;
  // The name stays empty when the look-up finds none.
  NUXSV_GetProperNamebySVID(id, &name);
  return name;
}

// Whether the content table has a page of that id.
BOOL HasOwnPage(const CString& objectId) {
  BOOL found = FALSE;
  CDaoRecordset rs(GetContentDatabase());
  try {
    CString sql = u"SELECT * FROM SV_Module WHERE ID_QBZ_SV LIKE '" + SqlLikeValue(objectId) + u"'";
    rs.Open(dbOpenDynaset, sql, 0);
    // Any record counts as a page; a database failure is reported and reads as no page.
    found = !(rs.IsBOF() && rs.IsEOF());
    rs.Close();
  } catch (CException* e) {
    ReportException(e, u"NUXSV_OpenLinkMenubySVID");
  }
  return found;
}

void AddEntry(ObjectMenuModel& menu, const CString& pageId, const char16_t* key) {
  ObjectMenuItem item;
  // The item id is the base plus the index the page id is about to take in entries.
  item.nID = UINT(OBJECT_MENU_PAGE_BASE + menu.entries.GetSize());
  item.strText = FormatEntryText(theEngineConfig.GetString(key), ProperName(pageId));
  menu.entries.Add(pageId);
  menu.items.push_back(item);
}

void ShowNotice(const char16_t* key) {
  CString text = theEngineConfig.GetString(key) + u"\n" + theEngineConfig.GetString(u"WebUpgrade");
  MessageBoxW(GetFocus(), text, theEngineConfig.GetString(u"Notice"), MB_ICONINFORMATION);
}

}  // namespace

void BuildObjectMenu(const CString& objectId, int nOwnPage, ObjectMenuModel& menu) {
  menu.strKind.Empty();
  menu.lNumber = 0;
  menu.items.clear();
  menu.entries.RemoveAll();
  int skyView = 0, dict = 0, pgal = 0, recb = 0, help = 0, spare = 0;
  // The look-up first empties the kind and zeroes every number, so a failed look-up leaves all of
  // them empty or 0.
  NUXSV_GetLookupTableRef(objectId, &menu.strKind, &skyView, &dict, &pgal, &recb, &help, &spare);
  menu.lNumber = skyView;
  if (menu.strKind.IsEmpty() && menu.lNumber == 0) {
    // Nothing in the look-up table: the id itself names kind and number (NSTR1234).
    menu.strKind = objectId.Left(4);
    // For example, "NSTR1234" gives kind "NSTR" and number 1234; an id of four characters or fewer
    // gives number 0.
    menu.lNumber = DecimalNumber(objectId.Mid(4));
  }

  // The object's own page comes first, under the Dict label, and only when nOwnPage is set and
  // SV_Module holds it.
  if (nOwnPage && HasOwnPage(objectId)) AddEntry(menu, objectId, u"Dict");
  CString pageId;
  if (dict != 0) {
    pageId.Format(u"dict%li", long(dict));
    AddEntry(menu, pageId, u"Dict");
  }
  if (pgal != 0) {
    pageId.Format(u"pgal%li", long(pgal));
    AddEntry(menu, pageId, u"PGal");
  }
  if (recb != 0) {
    pageId.Format(u"recb%li", long(recb));
    AddEntry(menu, pageId, u"RecB");
  }
  if (help != 0) {
    pageId.Format(u"help%li", long(help));
    AddEntry(menu, pageId, u"Help");
  }

  // Without a kind, the menu offers no commands.
  if (menu.strKind.IsEmpty()) return;
  CString composed;
  // Kind and number are joined again, for example NSTR and 1234 into "NSTR1234"; this id names the
  // command items.
  composed.Format(u"%s%li", static_cast<LPCWSTR>(menu.strKind), menu.lNumber);
  const CString name = ProperName(composed);
  bool first = true;
  for (const ObjectCommand& command : ObjectCommands()) {
    if (!KindOffersCommand(menu.strKind, command.nID)) continue;
    // A separator (id 0) goes before the first command only when page items precede it, and it
    // adds nothing to entries.
    if (first && menu.entries.GetSize() > 0) menu.items.push_back(ObjectMenuItem{0, CString()});
    first = false;
    menu.entries.Add(composed);
    menu.items.push_back(ObjectMenuItem{command.nID, FormatEntryText(theEngineConfig.GetString(command.pszKey), name)});
  }
}

int RunObjectMenuChoice(CWnd* pHost, UINT nChoice, const ObjectMenuModel& menu) {
  if (nChoice >= OBJECT_MENU_PAGE_BASE && nChoice <= OBJECT_MENU_PAGE_LAST) {
    const INT_PTR index = INT_PTR(nChoice - OBJECT_MENU_PAGE_BASE);
    // A page id beyond the built entries does nothing and returns 0.
    if (index >= menu.entries.GetSize()) return 0;
    CString condition = u"ID_QBZ_SV like '" + SqlLikeValue(menu.entries[index]) + u"'";
    NUXSV_OpenAstroDict(pHost, condition, nullptr);
    return 1;
  }
  // The kind goes into the buffer before any post, because the message carries only a pointer to
  // that buffer.
  SetObjectKindBuffer(menu.strKind);
  for (const ObjectCommand& command : ObjectCommands()) {
    if (command.nID != nChoice) continue;
    HWND host = pHost != nullptr ? pHost->GetSafeHwnd() : nullptr;
    // Without a host window there is nobody to tell (a null window would post to the thread).
    if (host != nullptr) PostMessageW(host, command.nMessage, WPARAM(menu.lNumber), reinterpret_cast<LPARAM>(GetObjectKindBuffer()));
  }
  // A posted command returns 0 like an unmatched choice; only an opened page returns 1.
  return 0;
}

void SetMenuStyle(CFlatMenu& menu) {
  menu.SetStyle(u"Arial", 8, RGB(0, 0, 0), RGB(0xA0, 0xA0, 0xA0), SwapRGB(0x262A3D), RGB(0xFF, 0xFF, 0xFF), RGB(0, 0, 0));
  menu.Init(AfxGetInstanceHandle(), -1);
}

// Each notice shows its own message followed by the web upgrade text, under the Notice title.
void ShowNoDictNotice() { ShowNotice(u"NoDictMessage"); }
void ShowNoRecBNotice() { ShowNotice(u"NoRecBMessage"); }
void ShowNoPGalNotice() { ShowNotice(u"NoPGalMessage"); }
