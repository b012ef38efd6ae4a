/*
 * Helpers the tree panels share over a navigation table in the content database. InitNavTree
 * configures and fills a tree, and UpdateNavTree maps a page's object id to a row ID and selects
 * that row. NavTreeCondition goes the other way, from a selected ID to the display condition of
 * its page. Both look-ups do nothing when no content database is open, and they report DAO
 * exceptions under the caller's context.
 */
#include "NavTree.h"

#include "ContentDatabase.h"
#include "Globals.h"
#include "util/NUXUtils.h"
#include "util/Report.h"
#include "util/VariantText.h"

namespace {

enum { kPictureCollapsed = 190, kPictureExpanded = 188, kPictureLeaf = 189 };

// An ID stored in another type is converted to a 4-byte integer; one that cannot be converted
// reads as 0.
long ReadID(CDaoRecordset& rs) {
  COleVariant value;
  rs.GetFieldValue(u"ID", value);
  if (value.vt == VT_I4) return long(value.lVal);
  COleVariant number;
  return SUCCEEDED(VariantChangeType(&number, &value, 0, VT_I4)) ? long(number.lVal) : 0;
}

}  // namespace

void InitNavTree(CNUXTreeCtrl& tree, LPCWSTR lpszTable) {
  tree.SetBitmaps(kPictureCollapsed, kPictureExpanded, kPictureLeaf);
  tree.SetColors(SwapRGB(0xADADAD), SwapRGB(0xCCCCCC), SwapRGB(0xFDB86D), SwapRGB(0x32343C), SwapRGB(0x626262),
                 SwapRGB(0x444444));
  tree.Init(GetContentDatabase(), lpszTable, u"", u"ID ASC", u"Arial", 80, 1);
  tree.Refresh();
}

void UpdateNavTree(CNUXTreeCtrl& tree, LPCWSTR lpszTable, const CString& strObjectID, LPCWSTR lpszContext) {
  CDaoDatabase* db = GetContentDatabase();
  if (db == nullptr) return;
  CDaoRecordset rs(db);
  try {
    CString sql = CString(u"SELECT * FROM ") + lpszTable + u" WHERE ID_TA_HTML LIKE '" + SqlLikeValue(strObjectID) + u"'";
    rs.Open(dbOpenDynaset, sql, 0);
    // A page with no entry clears the selection rather than leaving the previous entry selected.
    if (rs.IsEOF()) {
      tree.ClearSelection();
    } else {
      const long id = ReadID(rs);
      // The tree is only touched when the ID differs. The suppression comes before SelectID so
      // that the panel's selection handler does not display the page again.
      if (id != tree.GetSelectedID()) {
        tree.SuppressSelChange();
        tree.SelectID(id, TRUE);
      }
    }
    rs.Close();
  } catch (CException* e) {
    ReportException(e, lpszContext);
  }
}

CString NavTreeCondition(LPCWSTR lpszQueryFormat, long nID, LPCWSTR lpszContext) {
  CDaoDatabase* db = GetContentDatabase();
  if (db == nullptr) return u"";
  CDaoRecordset rs(db);
  CString condition;
  try {
    CString sql;
    // The format must hold exactly one conversion for a long, such as %li.
    sql.Format(lpszQueryFormat, nID);
    rs.Open(dbOpenDynaset, sql, 0);
    if (!rs.IsEOF()) {
      CVariantText value;
      rs.GetFieldValue(u"ID_TA_HTML", value);
      // Only the first record found is used; its ID_TA_HTML becomes an escaped LIKE condition on
      // ID_QBZ_SV.
      condition = u"ID_QBZ_SV LIKE '" + SqlLikeValue(value.ToString()) + u"'";
    }
    rs.Close();
  } catch (CException* e) {
    ReportException(e, lpszContext);
  }
  return condition;
}
