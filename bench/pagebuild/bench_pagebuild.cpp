// Benchmark of building a page in the browser host (CNUXBrowser::SetHTML): the record read
// from the content database, the path prefix of its addresses removed, the body set from the
// page text, the bookmark marks read from "Bookmark.mdb" and put in, the search marks put
// in, each pass reading and writing the body. Pages are generated reference text with links,
// bold runs, tables and entities; per MiB, 5 search words hit 2,000 times and 200 bookmarks
// lie on the page (the 2 MiB page has twice of each). Goals, and the program exits non-zero
// when one is missed:
//  1. the whole build of the 1 MiB page costs at most 2x gumbo's parse of the same HTML
//     alone (one parse and the marks), measured in turn in this run;
//  2. the build is linear: the 2 MiB page costs at most 2.1x the 1 MiB page (twice, within
//     5%).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench_root.h"
#include "bench_timing.h"
#include "reference_page.h"
#include "browserhost/NUXBrowser.h"
#include "base/codepage.h"
#include "browser/input.h"
#include "fs/root.h"
#include "testing/testing.h"

__attribute__((init_priority(101))) benchroot::EarlyRoot g_root("pagebuild");

namespace {

using benchpage::kSearchWords;
using benchpage::MakeBody;
using benchtiming::Figure;

// A browser host showing one page, its content database and its bookmarks.
class Bench {
 public:
  Bench() {
    CRect rect(0, 0, 800, 600);
    parent_.CreateEx(0, AfxRegisterWndClass(0), u"bench", WS_POPUP, rect, nullptr, 0);
    browser_.CreateChild(&parent_, WS_CHILD, rect, 1, u"about:blank");
    nux::testing::PumpMessages();
  }
  ~Bench() {
    browser_.DestroyWindow();
    parent_.DestroyWindow();
  }

  void Prepare(size_t bytes, int hits, int bookmarks, const char16_t* store) {
    const std::string body = MakeBody(bytes, hits);
    html_ = "<html><head><title>Bench</title></head><body>" + body + "</body></html>";
    page_ = CString(nux::FromUtf8(body));

    // The record in a content database, read and shown the way the main window does.
    CString contentPath;
    contentPath.Format(u"C:\\content%u.mdb", unsigned(bytes >> 20));
    content_.Create(contentPath);
    content_.Execute(u"CREATE TABLE SV_MODULE (ID LONG PRIMARY KEY, proper_name TEXT(100), HTML MEMO)");
    {
      CDaoRecordset rs(&content_);
      rs.Open(dbOpenDynaset, u"SELECT * FROM SV_MODULE");
      rs.AddNew();
      rs.SetFieldValue(u"ID", 1L);
      rs.SetFieldValue(u"proper_name", u"Bench");
      rs.SetFieldValue(u"HTML", static_cast<LPCWSTR>(page_));
      rs.Update();
      rs.Close();
    }
    // The bookmarks: each over a whole paragraph's text, spread over the page, at positions
    // of the page as the browser writes it.
    browser_.InitBookmarks(store, TRUE);
    Show();
    const CString clean = browser_.GetBodyHTML();
    std::vector<long> starts;
    for (int at = clean.Find(u"<P class=Text>"); at >= 0; at = clean.Find(u"<P class=Text>", at + 1))
      starts.push_back(at + 14);
    const size_t step = std::max<size_t>(starts.size() / size_t(bookmarks), 1);
    for (int i = 0; i < bookmarks && size_t(i) * step < starts.size(); ++i) {
      long id = browser_.AddBookmark(u"bench", u"");
      long start = starts[size_t(i) * step];
      long end = clean.Find(u"</P>", int(start));
      CDaoRecordset rs(browser_.GetBookmarkDatabase());
      CString sql;
      sql.Format(u"SELECT * FROM Bookmark WHERE ID=%li", id);
      rs.Open(dbOpenDynaset, sql);
      rs.Edit();
      rs.SetFieldValue(u"Type", BYTE(1 + i % 6));
      rs.SetFieldValue(u"StartChar", start);
      rs.SetFieldValue(u"EndChar", end);
      rs.Update();
      rs.Close();
    }
    for (const char* w : kSearchWords) terms_.Add(CString(nux::FromUtf8(w)));
  }

  double Gumbo() const { return benchpage::GumboAlone(html_); }

  // One repetition of the whole build: the search terms set and the record shown.
  double Build() {
    return benchtiming::CpuSeconds([&] {
      browser_.SetSearchTerms(terms_);
      Show();
    });
  }
  double SetBody() {
    return benchtiming::CpuSeconds([&] { browser_.SetBodyHTML(page_); });
  }

  // The marks of the page as built.
  void Count(int& searchMarks, int& bookmarkMarks) {
    browser_.SetSearchTerms(terms_);
    browser_.Refresh();
    const CString built = browser_.GetBodyHTML();
    for (int at = built.Find(BROWSER_SEARCH_START); at >= 0; at = built.Find(BROWSER_SEARCH_START, at + 1))
      ++searchMarks;
    for (int at = built.Find(u"<SPAN class=Bookmark"); at >= 0; at = built.Find(u"<SPAN class=Bookmark", at + 1))
      ++bookmarkMarks;
  }

  void Close() {
    browser_.DeleteAllBookmarks();
    content_.Close();
  }

 private:
  void Show() {
    CDaoRecordset rs(&content_);
    rs.Open(dbOpenDynaset, u"SELECT * FROM SV_MODULE WHERE ID=1");
    browser_.SetHTML(&rs, u"proper_name", u"HTML", u"../../");
    rs.Close();
  }

  CWnd parent_;
  CNUXBrowser browser_;
  CDaoDatabase content_;
  std::string html_;
  CString page_;
  CStringArray terms_;
};

}  // namespace

int main() {
  if (g_root.path.empty()) return 2;
  benchtiming::CountingWarmUp() = 0;  // pages of a megabyte: no warm-up round when counting
  bool ok = true;
  {
    Bench a, b;
    a.Prepare(1 << 20, 2000, 200, u"C:\\Bookmark1.mdb");
    b.Prepare(2 << 20, 4000, 400, u"C:\\Bookmark2.mdb");
    // The two pages' builds in turn, each beside gumbo's parse of its page.
    const std::vector<Figure> f = benchtiming::InTurn({[&] { return a.Gumbo(); }, [&] { return a.Build(); },
                                                       [&] { return b.Build(); }, [&] { return b.Gumbo(); },
                                                       [&] { return a.SetBody(); }, [&] { return b.SetBody(); }});
    int marks[4] = {};
    a.Count(marks[0], marks[1]);
    b.Count(marks[2], marks[3]);
    std::printf("1 MiB: %d search marks, %d bookmark marks; 2 MiB: %d search marks, %d bookmark marks\n", marks[0],
                marks[1], marks[2], marks[3]);
    benchtiming::Info("1 MiB: gumbo alone (ms)", f[0].Scaled(1e3));
    benchtiming::Info("1 MiB: page build (ms)", f[1].Scaled(1e3));
    benchtiming::Info("1 MiB: body set alone (ms)", f[4].Scaled(1e3));
    benchtiming::Info("2 MiB: gumbo alone (ms)", f[3].Scaled(1e3));
    benchtiming::Info("2 MiB: page build (ms)", f[2].Scaled(1e3));
    benchtiming::Info("2 MiB: body set alone (ms)", f[5].Scaled(1e3));
    // Both ratios are judged on the instructions counted under callgrind.
    benchtiming::CountInChild("pagebuild");
    ok &= benchtiming::Check("page build of 1 MiB / gumbo alone", benchtiming::Ratio(f[1], f[0]), 2.0);
    ok &= benchtiming::Check("page build, 2 MiB / 1 MiB", benchtiming::Ratio(f[2], f[1]), 2.1);
    a.Close();
    b.Close();
  }
  return ok ? 0 : 1;
}
