// A navigation level that opens wide: the tree's top level with 500 and with 5,000 entries, of
// which every tenth has a child, so that each entry is asked whether it has children. The table
// is built as the content's navigation tables are (ID key, an index on PID). Goals: 5,000
// entries take at most 10x the time of 500 to open the level (the tree emptied and filled from
// the table), and at most 12x to destroy the tree that holds it (a panel closed: each item's
// work stays the same); the program exits non-zero when one is missed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lists/NUXTreeCtrl.h"
#include "bench_timing.h"
#include "base/wstr.h"
#include "dao/dao.h"
#include "fs/path.h"
#include "bench_root.h"
#include "fs/root.h"
#include "mfc/afxwin.h"
#include "testing/testing.h"

namespace {

// The engine's configuration is built while the program loads: a root of its own first.
__attribute__((init_priority(101))) benchroot::EarlyRoot g_root("navtree");

void Build(CDaoDatabase& db, const std::string& file, int entries) {
  db.Create(nux::fs::ToWindowsPath(file).c_str(), dbLangGeneral);
  db.Execute(u"CREATE TABLE Nav (ID LONG PRIMARY KEY, PID LONG, Title TEXT(255), ID_TA_HTML TEXT(50))");
  db.Execute(u"CREATE INDEX PID ON Nav (PID)");
  db.BeginTrans();
  for (int i = 1; i <= entries; ++i) {
    db.Execute(nux::Format(u"INSERT INTO Nav VALUES (%d, 0, 'Eintrag %05d', 'p%d.htm')", i, i, i).c_str());
    if (i % 10 == 0) {
      db.Execute(nux::Format(u"INSERT INTO Nav VALUES (%d, %d, 'Unter %05d', 'c%d.htm')", 100000 + i, i, i, i).c_str());
    }
  }
  db.CommitTrans();
}

// A level of `entries` entries: its table, and a tree that shows it.
struct Level {
  Level(CWnd& parent, int entries) : parent(parent), entries(entries) {
    Build(db, g_root.path + "/nav" + std::to_string(entries) + ".mdb", entries);
    tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 300, 400), &parent, 1084);
    tree.Init(&db, u"Nav", u"", u"ID ASC", u"Arial", 80, 1);
  }
  ~Level() {
    tree.DestroyWindow();
    db.Close();
  }
  // Reads the level afresh: the tree emptied, then filled from the table.
  double Open() {
    const double t = benchtiming::CpuSeconds([&] { tree.Refresh(); });
    // Every entry, and a placeholder under each tenth.
    if (tree.GetCount() != size_t(entries + entries / 10)) {
      std::printf("the level of %d entries holds %zu items\n", entries, size_t(tree.GetCount()));
      std::exit(2);
    }
    return t;
  }
  // Destroys a tree that holds the level.
  double Destroy() {
    CNUXTreeCtrl other;
    other.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 300, 400), &parent, 1085);
    other.Init(&db, u"Nav", u"", u"ID ASC", u"Arial", 80, 1);
    other.Refresh();
    return benchtiming::CpuSeconds([&] { other.DestroyWindow(); });
  }
  CWnd& parent;
  int entries;
  CDaoDatabase db;
  CNUXTreeCtrl tree;
};

}  // namespace

int main() {
  nux::testing::UseVirtualClock(true);
  CWnd parent;
  parent.CreateExW(0, AfxRegisterWndClassW(0), u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr);
  bool met = true;
  {
    Level small(parent, 500), large(parent, 5000);
    // The two sizes in turn, so that a busy machine slows both alike.
    const std::vector<benchtiming::Figure> f =
        benchtiming::InTurn({[&] { return small.Open(); }, [&] { return large.Open(); },
                             [&] { return small.Destroy(); }, [&] { return large.Destroy(); }});
    benchtiming::Info("open a level of 500 entries (ms)", f[0].Scaled(1e3));
    benchtiming::Info("open a level of 5,000 entries (ms)", f[1].Scaled(1e3));
    benchtiming::Info("destroy a tree of 500 entries (ms)", f[2].Scaled(1e3));
    benchtiming::Info("destroy a tree of 5,000 entries (ms)", f[3].Scaled(1e3));
    // The instructions counted under callgrind are printed beside the times, which are judged:
    // the level's entries are asked for their children by index seeks, whose instructions grow
    // a little faster than the entries (opening 5,000 counts about 10.04x those of 500), while
    // the goal holds the time's growth, which a seek's cache misses and the fixed part keep
    // under it.
    benchtiming::CountInChild("navtree", false);
    // Opening has a part that does not grow with the level; destroying has none, so its work
    // growing with the entries is 10x, and a walk of the tree for each item 100x.
    met &= benchtiming::Check("open: 5,000 entries / 500 entries", benchtiming::Ratio(f[1], f[0]), 10.0);
    met &= benchtiming::Check("destroy: 5,000 entries / 500 entries", benchtiming::Ratio(f[3], f[2]), 12.0);
  }
  parent.DestroyWindow();
  return met ? 0 : 1;
}
