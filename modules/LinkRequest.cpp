/*
 * Reads a link request's fixed-width block into an address and an upper-cased target, then
 * classifies the address. It becomes a shell link, an object menu (two comma fields, the first
 * SVID), or an internal page with an optional anchor. An internal address is first rewritten
 * relative to the HTML folder.
 */
#include "LinkRequest.h"

#include "ContentDatabase.h"
#include "util/NUXUtils.h"

namespace {

// Stops at limit characters or at a zero, whichever comes first, so a field that fills its whole
// width needs no terminator.
CString ReadField(const WCHAR* p, int limit) {
  int length = 0;
  while (length < limit && p[length] != 0) ++length;
  return CString(p, length);
}

// Folds a path character for comparison: ASCII letters upper-cased, "\" as "/".
WCHAR FoldPathChar(WCHAR c) {
  if (c == u'\\') return u'/';
  if (c >= u'a' && c <= u'z') return WCHAR(c - u'a' + u'A');
  return c;
}

}  // namespace

LinkRequest ReadLinkRequest(const WCHAR* pBlock) {
  LinkRequest request;
  if (pBlock == nullptr) return request;
  request.strAddress = ReadField(pBlock, LINK_ADDRESS_CHARS);
  request.strTarget = ReadField(pBlock + LINK_TARGET_OFFSET, LINK_TARGET_CHARS);
  request.strTarget.MakeUpper();
  return request;
}

BOOL IsShellAddress(const CString& address) {
  // Nonzero only when one of the three schemes is found at index 0.
  return FindFirstOfNoCase(address, 0, 3, u"mailto:", u"ftp://", u"http://") == 0 ? TRUE : FALSE;
}

CString RewriteInternalAddress(const CString& address, const CString& htmlFolder) {
  CString text = address;
  text.Replace(u"%20", u" ");
  text.Replace(u"\\", u"/");
  text.Replace(u"file:///", u"");
  const int n = htmlFolder.GetLength();
  // An empty folder, or a text shorter than the folder, is returned rewritten but with nothing cut
  // off.
  if (n == 0 || text.GetLength() < n) return text;
  for (int i = 0; i < n; ++i) {
    // Folder "C:\Html\" matches "c:/html/a.htm" here and leaves "a.htm"; the first mismatch keeps
    // the whole text.
    if (FoldPathChar(text[i]) != FoldPathChar(htmlFolder[i])) return text;
  }
  return text.Mid(n);
}

LinkAction ClassifyLink(const LinkRequest& request, const CString& htmlFolder) {
  LinkAction action;
  if (IsShellAddress(request.strAddress)) {
    action.kind = LinkAction::Shell;
    return action;
  }
  // A target that is neither empty nor ENGINE leaves the action as constructed.
  if (!request.strTarget.IsEmpty() && request.strTarget != u"ENGINE") return action;

  CFieldSplitter hash(RewriteInternalAddress(request.strAddress, htmlFolder));
  hash.SetSeparator(u"#");
  const CString file = hash.GetField(1);
  CFieldSplitter comma(file);
  comma.SetSeparator(u",");
  // With exactly two comma fields the link is never a page: "svid,NSTR12" opens the object menu of
  // NSTR12, and any other first word gives the default action.
  if (comma.GetCount() == 2) {
    CString word = comma.GetField(1);
    word.MakeUpper();
    if (word == u"SVID") {
      action.kind = LinkAction::ObjectMenu;
      action.strObjectId = comma.GetField(2);
    }
    return action;
  }
  action.kind = LinkAction::Page;
  action.strFile = file;
  // An anchor is taken only when a single "#" splits the address into exactly two fields.
  if (hash.GetCount() == 2) {
    action.bAnchor = TRUE;
    action.strAnchor = hash.GetField(2);
  }
  return action;
}

// The file name is escaped by SqlLikeValue before it goes into the quoted LIKE pattern.
CString FileCondition(const CString& file) { return u"FILE like '" + SqlLikeValue(file) + u"'"; }
