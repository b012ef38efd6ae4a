/*
 * Runs the bookmarks window: it binds a tree control to the page browser's bookmark store, keeps
 * the tree's selection in step with the page shown, and turns a user's selection into a jump in
 * the main window plus the note shown in the edit. When the window changes the selection itself,
 * it first sets m_nSelHandling to 0, so OnSelchangedTree only updates the entry buttons and skips
 * saving or navigating. The note edit is tied to one bookmark id in m_lNoteID. SaveNote writes the
 * edit back to that id on each handled selection change and on destroy, and the paths that delete
 * records reset the id to -1. Initialisation sets the tree's source and order before its first
 * fill, and the window appears from a one-shot timer.
 */
#include "Bookmark.h"

#include "config/EngineConfig.h"
#include "Globals.h"
#include "NUXSV.h"
#include "util/NUXUtils.h"
#include "RenameDlg.h"
#include "util/Report.h"
#include "util/VariantText.h"
#include "ui/msgbox.h"

namespace {

// The store's table and id order, shared by the first binding in OnInitDialog and the rebinding
// after delete-all, so both read the same rows.
const char16_t kTable[] = u"Bookmark";
const char16_t kIdOrder[] = u"ID ASC";

}  // namespace

BEGIN_MESSAGE_MAP(CBookmark, CNUXDialog)
  ON_NOTIFY(TVN_SELCHANGED, IDC_BM_TREE, &CBookmark::OnSelchangedTree)
  ON_WM_DESTROY()
  ON_WM_TIMER()
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CBookmark, CNUXDialog)
  ON_EVENT(CBookmark, IDC_BM_CLOSE, -600, CBookmark::OnClickClose, VTS_NONE)
  ON_EVENT(CBookmark, IDC_BM_ADD, -600, CBookmark::OnClickAdd, VTS_NONE)
  ON_EVENT(CBookmark, IDC_BM_DELETE, -600, CBookmark::OnClickDelete, VTS_NONE)
  ON_EVENT(CBookmark, IDC_BM_RENAME, -600, CBookmark::OnClickRename, VTS_NONE)
  ON_EVENT(CBookmark, IDC_BM_HELP, -600, CBookmark::OnClickHelp, VTS_NONE)
  ON_EVENT(CBookmark, IDC_BM_DELETEALL, -600, CBookmark::OnClickDeleteAll, VTS_NONE)
  ON_EVENT(CBookmark, IDC_BM_TYPE1 + 0, -600, CBookmark::OnClickType1, VTS_NONE)
  ON_EVENT(CBookmark, IDC_BM_TYPE1 + 1, -600, CBookmark::OnClickType2, VTS_NONE)
  ON_EVENT(CBookmark, IDC_BM_TYPE1 + 2, -600, CBookmark::OnClickType3, VTS_NONE)
  ON_EVENT(CBookmark, IDC_BM_TYPE1 + 3, -600, CBookmark::OnClickType4, VTS_NONE)
  ON_EVENT(CBookmark, IDC_BM_TYPE1 + 4, -600, CBookmark::OnClickType5, VTS_NONE)
  ON_EVENT(CBookmark, IDC_BM_TYPE1 + 5, -600, CBookmark::OnClickType6, VTS_NONE)
  ON_EVENT(CBookmark, IDC_BM_BACKGROUND, -605, CBookmark::OnBackMouseDown, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
  ON_EVENT(CBookmark, IDC_BM_BACKGROUND, -606, CBookmark::OnBackMouseMove, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
  ON_EVENT(CBookmark, IDC_BM_BACKGROUND, -607, CBookmark::OnBackMouseUp, VTS_I2 VTS_I2 VTS_I4 VTS_I4)
END_EVENTSINK_MAP()

CBookmark::CBookmark(CWnd* pParent)
    : CNUXDialog(IDD_BOOKMARK, pParent), m_pBrowser(nullptr), m_nSelHandling(1), m_nSortMode(0), m_lNoteID(-1) {}

CBookmark::~CBookmark() = default;

void CBookmark::DoDataExchange(CDataExchange* pDX) {
  CNUXDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BM_NOTE, m_editNote);
  DDX_Control(pDX, IDC_BM_TREE, m_Tree);
  DDX_Control(pDX, IDC_BM_RENAME, m_btnRename);
  DDX_Control(pDX, IDC_BM_DELETE, m_btnDelete);
  // The six type boxes sit on consecutive ids, so m_chkType[i] is the box of type i + 1.
  for (int i = 0; i < 6; ++i) DDX_Control(pDX, IDC_BM_TYPE1 + i, m_chkType[i]);
}

BOOL CBookmark::OnInitDialog() {
  CNUXDialog::OnInitDialog();
  KeepInWorkAreaOff();
  m_editNote.SetFontAndColors(u"MS Sans Serif", 12, 400, SwapRGB(0xFFFFFF), SwapRGB(0x4B4A4A), SwapRGB(0x666666),
                              SwapRGB(0xCCCCCC));
  // Without a browser (or its store) the tree stays empty and unbound.
  CDaoDatabase* store = m_pBrowser != nullptr ? m_pBrowser->GetBookmarkDatabase() : nullptr;
  m_Tree.Init(store, kTable, u"", kIdOrder, u"MS Sans Serif", 80, 1);
  m_Tree.SetBitmaps(IDB_BM_TREE_CLOSED, IDB_BM_TREE_OPEN, IDB_BM_TREE_LEAF);
  m_Tree.SetColors(SwapRGB(0xADADAD), SwapRGB(0xCCCCCC), SwapRGB(0xFDB86D), SwapRGB(0x32343C), SwapRGB(0x626262),
                   SwapRGB(0x444444));
  // Sets the position-then-title order and, through SelectAndRefresh, gives the tree its first
  // fill.
  SetSortOrder(2);
  // Rename and delete stay off until a bookmark is selected.
  SetEntryButtons(0);
  UpdateTypeChecks();
  UpdateNoteEdit();
  // The window is shown only on this timer; Refresh then selects the node of the page shown.
  SetTimer(kShowTimer, kShowDelay, nullptr);
  return TRUE;
}

void CBookmark::SetEntryButtons(short nState) {
  m_btnRename.SetState(nState);
  m_btnDelete.SetState(nState);
}

void CBookmark::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kShowTimer) {
    // Killed first so the show and the refresh happen once; other timer ids just pass to the base.
    KillTimer(kShowTimer);
    ShowWindow(SW_SHOW);
    Refresh();
  }
  CNUXDialog::OnTimer(nIDEvent);
}

void CBookmark::Refresh() {
  // A selection made here must not send the browser to a bookmark, which would move it off the
  // page it shows.
  m_nSelHandling = 0;
  const long node = m_pBrowser != nullptr ? m_pBrowser->GetBookmarkNodeID() : 0;
  if (node > 0) {
    // When GetParentID already equals the node, the current selection is left as it is.
    if (m_Tree.GetParentID() != node) m_Tree.SelectID(node, TRUE);
  } else {
    m_Tree.ClearSelection();
  }
  m_nSelHandling = 1;
}

void CBookmark::SelectAndRefresh(long lID) {
  m_nSelHandling = 0;
  // The tree is emptied and refilled from the root so that rows added, renamed or deleted in the
  // store appear.
  m_Tree.DeleteAll();
  m_Tree.Fill(TVI_ROOT);
  if (lID > 0) {
    m_Tree.SelectID(lID, TRUE);
  } else {
    m_Tree.ClearSelection();
  }
  m_nSelHandling = 1;
}

void CBookmark::SetSortOrder(int nMode) {
  if (nMode == 1) {
    m_Tree.SetOrder(u"Title ASC");
  } else if (nMode == 2 || nMode == 3) {
    m_Tree.SetOrder(u"StartChar ASC, Title ASC");
  }
  // The mode is kept even when it names no order and the tree keeps its order.
  m_nSortMode = nMode;
  // Reselects what was selected before the refill; for example, mode 1 with entry 7 selected
  // orders by title, refills, and selects 7 again.
  SelectAndRefresh(m_Tree.GetSelectedID());
}

void CBookmark::SelectType(int nType) {
  SetCurrentBookmarkType(BYTE(nType));
  UpdateTypeChecks();
}

void CBookmark::UpdateTypeChecks() {
  const int current = GetCurrentBookmarkType();
  // Only the box of the current type is checked: type 3 checks m_chkType[2]; a type outside 1 to 6
  // leaves all six unchecked.
  for (int i = 0; i < 6; ++i) m_chkType[i].SetCheck(current == i + 1 ? 1 : 0);
}

void CBookmark::UpdateNoteEdit() {
  // Does nothing while the edit has no window yet.
  if (m_editNote.GetSafeHwnd()) m_editNote.SetReadOnly(m_lNoteID == -1);
}

void CBookmark::SaveNote() {
  // Nothing is written while no bookmark's note is shown or there is no browser.
  if (m_lNoteID == -1 || m_pBrowser == nullptr) return;
  CString note;
  m_editNote.GetWindowText(note);
  m_pBrowser->SetBookmarkNote(m_lNoteID, note);
}

void CBookmark::OnSelchangedTree(NMHDR*, LRESULT* pResult) {
  if (pResult != nullptr) *pResult = 0;
  // This guard runs UpdateNoteEdit on every return path below, early ones included, so the edit's
  // read-only state always follows m_lNoteID.
  struct NoteEditAfter {
    CBookmark* self;
    ~NoteEditAfter() { self->UpdateNoteEdit(); }
  } after{this};
  const long id = m_Tree.GetSelectedID();
  // The buttons follow the selection even while the window changes it itself.
  SetEntryButtons(id > 0 ? 1 : 0);
  if (!m_nSelHandling) return;
  // The note of the previously shown bookmark is written before m_lNoteID moves to the new one.
  SaveNote();
  if (id < 0 || m_pBrowser == nullptr) {
    m_lNoteID = -1;
    return;
  }
  // A bookmark of another content record opens that record's page; one of the page shown only
  // jumps within it.
  const long contentID = m_pBrowser->GetBookmarkContentID(id);
  if (contentID != m_pBrowser->m_lContentID) {
    CString module;
    CDaoDatabase* content = GetContentDatabase();
    if (content == nullptr) return;
    try {
      CDaoRecordset rs(content);
      CString sql;
      // The content id is numeric, so it goes into the statement without quoting.
      sql.Format(u"SELECT * FROM SV_Module WHERE ID=%li", contentID);
      rs.Open(dbOpenDynaset, sql, 0);
      rs.MoveFirst();
      CVariantText value;
      rs.GetFieldValue(u"SV_MODULE", value);
      module = value.ToString();
      // Upper-cased so that any casing of "enc" opens the encyclopaedia.
      module.MakeUpper();
      rs.Close();
    } catch (CException* e) {
      ReportException(e, u"CBookmark::OnSelchangedTree");
      return;
    }
    // The anchor is set first; then the encyclopaedia or the dictionary window opens the record,
    // e.g. content 42 gives the condition "ID=42".
    m_pBrowser->SetBookmarkAnchor(id);
    if (module == u"ENC") {
      NUXSV_OpenEncyclop();
    } else {
      CString condition;
      condition.Format(u"ID=%li", contentID);
      NUXSV_OpenAstroDict(nullptr, condition, nullptr);
    }
  } else {
    m_pBrowser->GoToBookmark(id);
  }
  // The note is read and bound only once the navigation code above has run without returning.
  m_editNote.SetWindowText(m_pBrowser->GetBookmarkNote(id));
  m_lNoteID = id;
}

void CBookmark::OnClickAdd() {
  if (m_pBrowser == nullptr) return;
  // With text selected in the page, a bookmark of the current type is added and selected;
  // otherwise an untitled node is inserted and the tree refilled with nothing selected.
  if (m_pBrowser->HasSelection()) {
    const long id = m_pBrowser->AddBookmarkFromSelection(GetCurrentBookmarkType());
    SelectAndRefresh(id);
  } else if (m_pBrowser->InsertBookmarkNode(0, u"") != 0) {
    SelectAndRefresh(-1);
  }
}

void CBookmark::OnClickDelete() {
  if (m_pBrowser == nullptr) return;
  const long id = m_Tree.GetSelectedID();
  // The neighbour is read before the delete, while the entry still stands in the tree: the next
  // entry, else the previous one.
  long neighbour = m_Tree.GetNextID();
  if (neighbour <= 0) neighbour = m_Tree.GetPrevID();
  if (!m_pBrowser->DeleteBookmark(id)) return;
  // A note shown for a record that went (the entry, or a bookmark of the node) must not be
  // written back later, into nothing or into a record that takes its id.
  if (m_lNoteID != -1 && (m_lNoteID == id || m_pBrowser->GetBookmarkContentID(m_lNoteID) == 0)) {
    m_lNoteID = -1;
    m_editNote.SetWindowText(u"");
  }
  UpdateNoteEdit();
  // Refills at the neighbour, then clears the selection without navigating, so nothing stays
  // selected and the entry buttons are off.
  SelectAndRefresh(neighbour);
  m_nSelHandling = 0;
  m_Tree.ClearSelection();
  m_nSelHandling = 1;
  SetEntryButtons(0);
}

void CBookmark::OnClickRename() {
  if (m_pBrowser == nullptr) return;
  const long id = m_Tree.GetSelectedID();
  if (id <= 0) return;
  CRenameDlg dialog(this, m_Tree.GetSelectedText(), m_pBrowser->GetBookmarkType(id));
  // A result above 0 counts as accepted; the title and type are written only then.
  if (dialog.DoModalPlaced(u"Rename") > 0) {
    m_pBrowser->RenameBookmark(id, dialog.GetTitle(), dialog.GetType());
    // Refills to show the new title and order, then sets the anchor and refreshes the browser's
    // page.
    SelectAndRefresh(id);
    m_pBrowser->SetBookmarkAnchor(id);
    m_pBrowser->Refresh();
  }
}

void CBookmark::OnClickHelp() {
  CString condition;
  // The help page's id comes from the configuration string, giving a condition such as
  // "ID=<value>".
  condition.Format(u"ID=%s", static_cast<LPCWSTR>(theEngineConfig.GetString(u"BookmarkHelpID")));
  NUXSV_OpenAstroDict(nullptr, condition, nullptr);
}

void CBookmark::OnClickDeleteAll() {
  // The default button is No, so Enter alone does not delete.
  if (MessageBox(theEngineConfig.GetString(u"DelAllBookmarks"), theEngineConfig.GetString(u"Notice"),
                 MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2) != IDYES) {
    return;
  }
  if (m_pBrowser == nullptr) return;
  m_pBrowser->DeleteAllBookmarks();
  // The note shown went with the store; a new bookmark may take its id.
  m_lNoteID = -1;
  m_editNote.SetWindowText(u"");
  UpdateNoteEdit();
  m_Tree.DeleteAll();
  // After the delete-all the tree is bound to the store again before Refresh selects the page's
  // node.
  m_Tree.SetSource(m_pBrowser->GetBookmarkDatabase(), kTable, u"", kIdOrder);
  SetEntryButtons(0);
  Refresh();
}

void CBookmark::OnClickClose() { OnClose(); }

void CBookmark::OnDestroy() {
  // The note is saved while the edit still has its window and text.
  SaveNote();
  CNUXDialog::OnDestroy();
}

// Dragging the background moves the window.
void CBookmark::OnBackMouseDown(short, short, long x, long y) { StartMove(int(x), int(y)); }
void CBookmark::OnBackMouseMove(short, short, long x, long y) { MoveTo(int(x), int(y)); }
void CBookmark::OnBackMouseUp(short, short, long, long) { StopMove(); }
