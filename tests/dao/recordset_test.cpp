// Dynaset navigation, values of every field type, and the writes of the bookmark store.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dao_test_support.h"

namespace {

using daotest::Catch;
using daotest::Text;
using daotest::Utf8;

// A store shaped as the bookmark database: made through a table definition with indexes.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = daotest::Win(dir_.path() + "/Bookmark.mdb");
    db_.Create(path_.c_str(), u";LANGID=0x0409;CP=1252;COUNTRY=0");
    CDaoTableDef td(&db_);
    td.Create(u"Bookmark");
    td.CreateField(u"ID", dbLong, 4, dbAutoIncrField);
    td.CreateField(u"PID", dbLong, 4, dbUpdatableField);
    td.CreateField(u"MID", dbLong, 4, dbUpdatableField);
    td.CreateField(u"Title", dbText, 128, dbUpdatableField);
    td.CreateField(u"Note", dbMemo, 0, dbUpdatableField);
    td.CreateField(u"Type", dbByte, 1, dbUpdatableField);
    td.CreateField(u"StartChar", dbLong, 4, dbUpdatableField);
    td.CreateField(u"EndChar", dbLong, 4, dbUpdatableField);
    for (const char16_t* field : {u"ID", u"PID", u"MID"}) {
      CDaoIndexFieldInfo fieldInfo;
      fieldInfo.m_strName = field;
      fieldInfo.m_bDescending = FALSE;
      CDaoIndexInfo index;
      index.m_strName = field;
      index.m_pFieldInfos = &fieldInfo;
      index.m_nFields = 1;
      index.m_bPrimary = CStringW(field) == u"ID";
      index.m_bUnique = index.m_bPrimary;
      td.CreateIndex(index);
    }
    td.Append();
    td.Close();
  }

  // Adds a record as the store does; returns the ID read between AddNew and Update.
  long Add(long pid, long mid, const char16_t* title) {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, u"SELECT * FROM Bookmark WHERE MID=0 AND PID=0", 0);
    rs.AddNew();
    rs.SetFieldValue(u"MID", COleVariant(mid));
    rs.SetFieldValue(u"PID", COleVariant(pid));
    rs.SetFieldValue(u"Title", title);
    rs.SetFieldValue(u"Note", u" ");
    long id = rs.GetFieldValue(u"ID").lVal;
    rs.Update();
    rs.Close();
    return id;
  }

  nuxtest::TempDir dir_;
  std::u16string path_;
  CDaoDatabase db_;
};

TEST_F(Store, TableDefinitionKeepsFieldsInOrderAndTheIndexes) {
  CDaoTableDef td(&db_);
  td.Open(u"bookmark");
  ASSERT_EQ(td.GetFieldCount(), 8);
  const struct {
    const char* name;
    short type;
    long size;
  } fields[] = {{"ID", dbLong, 4},  {"PID", dbLong, 4}, {"MID", dbLong, 4},       {"Title", dbText, 128},
                {"Note", dbMemo, 0}, {"Type", dbByte, 1}, {"StartChar", dbLong, 4}, {"EndChar", dbLong, 4}};
  for (short i = 0; i < 8; ++i) {
    CDaoFieldInfo info;
    td.GetFieldInfo(i, info);
    EXPECT_EQ(Utf8(info.m_strName.GetString()), fields[i].name);
    EXPECT_EQ(info.m_nType, fields[i].type);
    EXPECT_EQ(info.m_lSize, fields[i].size);
  }
  CDaoFieldInfo id;
  td.GetFieldInfo(u"id", id);
  EXPECT_TRUE(id.m_lAttributes & dbAutoIncrField);
  ASSERT_EQ(td.GetIndexCount(), 3);
  for (const char16_t* name : {u"ID", u"PID", u"MID"}) {
    CDaoIndexInfo info;
    td.GetIndexInfo(name, info);
    EXPECT_EQ(info.m_nFields, 1);
    EXPECT_EQ(Utf8(info.m_pFieldInfos[0].m_strName.GetString()), Utf8(name));
    bool primary = CStringW(name) == u"ID";
    EXPECT_EQ(info.m_bPrimary, primary ? TRUE : FALSE);
    EXPECT_EQ(info.m_bUnique, primary ? TRUE : FALSE);
  }
  EXPECT_EQ(td.GetRecordCount(), 0);
  // An index on a field the table does not have, or a second one of a name, fails.
  CDaoIndexFieldInfo missing;
  missing.m_strName = u"Nope";
  CDaoIndexInfo bad;
  bad.m_strName = u"Nope";
  bad.m_pFieldInfos = &missing;
  bad.m_nFields = 1;
  EXPECT_EQ(Catch([&] { td.CreateIndex(bad); }).code, 3265);
  missing.m_strName = u"MID";
  bad.m_strName = u"mid";
  EXPECT_EQ(Catch([&] { td.CreateIndex(bad); }).code, 3284);
  CDaoTableDef again(&db_);
  again.Create(u"BOOKMARK");
  again.CreateField(u"A", dbLong, 4);
  EXPECT_EQ(Catch([&] { again.Append(); }).code, 3010);
}

TEST_F(Store, AddNewGivesTheNewIdBeforeUpdateAndRecordsJoinTheSet) {
  EXPECT_EQ(Add(0, 17, u"Sirius"), 1);
  EXPECT_EQ(Add(1, 17, u"first mark"), 2);
  EXPECT_EQ(Add(1, 17, u"second mark"), 3);

  CDaoRecordset rs(&db_);
  rs.Open(dbOpenDynaset, u"SELECT * FROM Bookmark WHERE MID=17 AND PID<>0", 0);
  EXPECT_EQ(rs.GetRecordCount(), 2);
  rs.AddNew();
  rs.SetFieldValue(u"MID", 17);
  rs.SetFieldValue(u"PID", 1);
  rs.SetFieldValue(u"Title", u"third");
  EXPECT_EQ(rs.GetFieldValue(u"ID").lVal, 4);
  EXPECT_EQ(rs.GetFieldValue(u"Note").vt, VT_NULL);
  rs.Update();
  EXPECT_EQ(rs.GetRecordCount(), 3);
  EXPECT_EQ(Utf8(Text(rs.GetFieldValue(u"Title"))), "first mark");  // the current record stays
  rs.MoveLast();
  EXPECT_EQ(Utf8(Text(rs.GetFieldValue(u"TITLE"))), "third");

  // A deleted record leaves the set; ids are not given again.
  rs.Delete();
  EXPECT_TRUE(rs.IsDeleted());
  EXPECT_EQ(Catch([&] { rs.GetFieldValue(u"ID"); }).code, 3167);
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_EQ(rs.GetRecordCount(), 2);
  EXPECT_EQ(Add(0, 18, u"Vega"), 5);
}

TEST_F(Store, EditUpdateAndExecute) {
  Add(0, 17, u"Sirius");
  Add(1, 17, u"mark");
  {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, u"SELECT * FROM Bookmark WHERE ID=2", 0);
    rs.Edit();
    rs.SetFieldValue(u"Title", u"renamed");
    rs.SetFieldValue(u"Type", COleVariant(BYTE(4)));
    EXPECT_EQ(Utf8(Text(rs.GetFieldValue(u"Title"))), "renamed");  // the edit buffer shows
    rs.Update();
    EXPECT_EQ(Utf8(Text(rs.GetFieldValue(u"Title"))), "renamed");
    COleVariant type = rs.GetFieldValue(u"Type");
    EXPECT_EQ(type.vt, VT_UI1);
    EXPECT_EQ(type.bVal, 4);
    // Update without AddNew or Edit, and a field the table does not have.
    EXPECT_EQ(Catch([&] { rs.Update(); }).code, 3020);
    rs.Edit();
    EXPECT_EQ(Catch([&] { rs.SetFieldValue(u"Nope", 1); }).code, 3265);
    rs.CancelUpdate();
    // A title longer than the field's 128 characters.
    rs.Edit();
    rs.SetFieldValue(u"Title", std::u16string(129, u'x').c_str());
    EXPECT_EQ(Catch([&] { rs.Update(); }).code, 3163);
  }
  db_.Execute(u"UPDATE Bookmark SET StartChar = 10, EndChar = 20 WHERE MID=17 AND PID<>0", dbFailOnError);
  EXPECT_EQ(db_.GetRecordsAffected(), 1);
  db_.Execute(u"DELETE * FROM Bookmark WHERE MID=17", dbFailOnError);
  EXPECT_EQ(db_.GetRecordsAffected(), 2);
  EXPECT_EQ(Catch([&] { db_.Execute(u"SELECT * FROM Bookmark"); }).code, 3065);
  EXPECT_EQ(Catch([&] { db_.Execute(u"SELEC * FROM Bookmark"); }).code, 3129);
  EXPECT_EQ(Catch([&] { db_.Execute(u"DELETE FROM Nowhere"); }).code, 3078);
  // A duplicate key of a unique index.
  db_.Execute(u"INSERT INTO Bookmark (ID, PID, MID) VALUES (40, 0, 1)");
  EXPECT_EQ(Catch([&] { db_.Execute(u"INSERT INTO Bookmark (ID, PID, MID) VALUES (40, 0, 2)"); }).code, 3022);
}

TEST_F(Store, NavigationOverTheSet) {
  for (int i = 1; i <= 5; ++i) Add(0, i, u"t");
  CDaoRecordset empty(&db_);
  empty.Open(dbOpenDynaset, u"SELECT * FROM Bookmark WHERE MID=99", 0);
  EXPECT_TRUE(empty.IsBOF());
  EXPECT_TRUE(empty.IsEOF());
  EXPECT_EQ(empty.GetRecordCount(), 0);
  EXPECT_EQ(empty.GetAbsolutePosition(), -1);
  for (auto move : {&CDaoRecordset::MoveFirst, &CDaoRecordset::MoveLast, &CDaoRecordset::MoveNext,
                    &CDaoRecordset::MovePrev}) {
    daotest::DaoError error = Catch([&] { (empty.*move)(); });
    EXPECT_EQ(error.code, 3021);
    EXPECT_EQ(Utf8(error.message), "No current record.");
  }
  EXPECT_EQ(Catch([&] { empty.GetFieldValue(u"ID"); }).code, 3021);

  CDaoRecordset rs(&db_);
  rs.Open(dbOpenDynaset, u"SELECT * FROM Bookmark ORDER BY MID DESC", 0);
  EXPECT_FALSE(rs.IsBOF());
  EXPECT_EQ(rs.GetRecordCount(), 5);
  EXPECT_EQ(rs.GetFieldValue(u"MID").lVal, 5);
  rs.MovePrev();
  EXPECT_TRUE(rs.IsBOF());
  EXPECT_EQ(rs.GetAbsolutePosition(), -1);
  EXPECT_EQ(Catch([&] { rs.MovePrev(); }).code, 3021);
  rs.MoveNext();
  EXPECT_EQ(rs.GetFieldValue(u"mid").lVal, 5);
  rs.MoveLast();
  EXPECT_EQ(rs.GetAbsolutePosition(), 4);
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_EQ(Catch([&] { rs.MoveNext(); }).code, 3021);
  rs.MovePrev();
  EXPECT_EQ(rs.GetFieldValue(u"MID").lVal, 1);
  rs.SetAbsolutePosition(2);
  EXPECT_EQ(rs.GetFieldValue(u"MID").lVal, 3);
  EXPECT_EQ(Catch([&] { rs.SetAbsolutePosition(5); }).code, 3001);
  rs.Move(-1);
  EXPECT_EQ(rs.GetFieldValue(u"MID").lVal, 4);
  EXPECT_EQ(Catch([&] { rs.GetFieldValue(u"Nope"); }).code, 3265);
  EXPECT_EQ(rs.GetFieldCount(), 8);
  // Another writer's deletion shows when the record is read again.
  db_.Execute(u"DELETE FROM Bookmark WHERE MID=2");
  rs.MoveNext();
  rs.MoveNext();
  EXPECT_TRUE(rs.IsDeleted());
}

TEST_F(Store, FindOverALargeSetFollowsTheSetsOrder) {
  db_.BeginTrans();
  for (int i = 1; i <= 200; ++i) {
    db_.Execute(CStringW(nux::Format(u"INSERT INTO Bookmark (PID, MID, Title) VALUES (%d, %d, 'x')", i % 7, i).c_str()));
  }
  db_.CommitTrans();
  CDaoRecordset rs(&db_);
  rs.Open(dbOpenDynaset, u"SELECT * FROM Bookmark ORDER BY MID DESC", 0);
  ASSERT_EQ(rs.GetRecordCount(), 200);
  EXPECT_TRUE(rs.FindFirst(u"MID <= 150 AND PID = 0"));
  EXPECT_EQ(rs.GetFieldValue(u"MID").lVal, 147);
  EXPECT_TRUE(rs.FindNext(u"MID <= 150 AND PID = 0"));
  EXPECT_EQ(rs.GetFieldValue(u"MID").lVal, 140);
  EXPECT_TRUE(rs.FindLast(u"PID = 0"));
  EXPECT_EQ(rs.GetFieldValue(u"MID").lVal, 7);
  EXPECT_FALSE(rs.FindFirst(u"MID > 500"));
  EXPECT_EQ(rs.GetFieldValue(u"MID").lVal, 7);
}

// A scan reads its records a block at a time; what is written meanwhile, through this
// connection or another one, still shows, and a record removed under the scan is passed over.
TEST_F(Store, ScanSeesWritesMadeWhileItRuns) {
  db_.BeginTrans();
  for (int i = 1; i <= 200; ++i) {
    db_.Execute(CStringW(nux::Format(u"INSERT INTO Bookmark (PID, MID, Title) VALUES (0, %d, 't%d')", i, i).c_str()));
  }
  db_.CommitTrans();
  CDaoDatabase other;
  other.Open(path_.c_str());
  CDaoRecordset rs(&db_);
  rs.Open(dbOpenDynaset, u"SELECT * FROM Bookmark ORDER BY MID", 0);
  std::vector<long> seen;
  int deleted = 0;
  for (int step = 0; step < 400 && !rs.IsEOF(); ++step) {
    if (rs.IsDeleted()) {
      ++deleted;
      EXPECT_EQ(Catch([&] { rs.GetFieldValue(u"MID"); }).code, 3167);
    } else {
      const long mid = rs.GetFieldValue(u"MID").lVal;
      seen.push_back(mid);
      const std::string title = Utf8(Text(rs.GetFieldValue(u"Title")));
      EXPECT_EQ(title, mid == 12 ? "changed" : "t" + std::to_string(mid)) << mid;
      if (mid == 10) {
        // Records of the block already read: one changed, one removed.
        db_.Execute(u"UPDATE Bookmark SET Title = 'changed' WHERE MID = 12", dbFailOnError);
        db_.Execute(u"DELETE FROM Bookmark WHERE MID = 14", dbFailOnError);
        // Another connection removes one the scan has not read yet.
        other.Execute(u"DELETE FROM Bookmark WHERE MID = 150", dbFailOnError);
      }
    }
    rs.MoveNext();
  }
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_EQ(deleted, 2);
  std::vector<long> expected;
  for (long i = 1; i <= 200; ++i)
    if (i != 14 && i != 150) expected.push_back(i);
  EXPECT_EQ(seen, expected);
  // Back over the removed ones, and a jump into the middle.
  rs.MovePrev();
  EXPECT_EQ(rs.GetFieldValue(u"MID").lVal, 200);
  rs.SetAbsolutePosition(13);
  EXPECT_EQ(rs.GetFieldValue(u"MID").lVal, 15);
  other.Close();
}

// On a database opened exclusively, a look-up by one value reads its first record alone; the
// rest of its set is read when a move, a count or a search asks, and is the set the query
// selected when it was opened, whatever was written since.
class ExclusiveStore : public Store {
 protected:
  void SetUp() override {
    Store::SetUp();
    for (int i = 1; i <= 6; ++i) Add(i % 2 ? 7 : 8, i, u"t");  // PID 7: MID 1, 3, 5
    db_.Close();
    db_.Open(path_.c_str(), TRUE, FALSE);
  }
  void Open(CDaoRecordset& rs) {
    rs.Open(dbOpenDynaset, u"SELECT * FROM Bookmark WHERE PID = 7", 0);
    ASSERT_FALSE(rs.IsBOF() && rs.IsEOF());
    ASSERT_EQ(rs.GetFieldValue(u"MID").lVal, 1);
  }
};

TEST_F(ExclusiveStore, LookUpReadsTheRestOfItsSetWhenAsked) {
  struct Case {
    const char* what;
    void (*ask)(CDaoRecordset& rs);
    long position;  // afterwards; -2: at the end
    long mid;
  };
  const Case cases[] = {
      {"count", [](CDaoRecordset& rs) { EXPECT_EQ(rs.GetRecordCount(), 3); }, 0, 1},
      {"next", [](CDaoRecordset& rs) { rs.MoveNext(); }, 1, 3},
      {"last", [](CDaoRecordset& rs) { rs.MoveLast(); }, 2, 5},
      {"move", [](CDaoRecordset& rs) { rs.Move(2); }, 2, 5},
      {"position", [](CDaoRecordset& rs) { rs.SetAbsolutePosition(1); }, 1, 3},
      {"find", [](CDaoRecordset& rs) { EXPECT_TRUE(rs.FindFirst(u"MID = 5")); }, 2, 5},
      {"past the end", [](CDaoRecordset& rs) { rs.Move(3); }, -2, 0},
      {"first", [](CDaoRecordset& rs) { rs.MoveFirst(); }, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDaoRecordset rs(&db_);
    Open(rs);
    EXPECT_EQ(rs.GetAbsolutePosition(), 0);
    c.ask(rs);
    if (c.position == -2) {
      EXPECT_TRUE(rs.IsEOF());
      EXPECT_EQ(rs.GetAbsolutePosition(), -1);
    } else {
      EXPECT_FALSE(rs.IsEOF());
      EXPECT_EQ(rs.GetAbsolutePosition(), c.position);
      EXPECT_EQ(rs.GetFieldValue(u"MID").lVal, c.mid);
    }
    EXPECT_EQ(rs.GetRecordCount(), 3);
    rs.MoveLast();
    EXPECT_EQ(rs.GetFieldValue(u"MID").lVal, 5);
  }
  // The only record of a look-up: nothing follows it.
  CDaoRecordset one(&db_);
  one.Open(dbOpenDynaset, u"SELECT * FROM Bookmark WHERE MID = 4", 0);
  EXPECT_FALSE(one.IsEOF());
  one.MoveNext();
  EXPECT_TRUE(one.IsEOF());
  EXPECT_EQ(one.GetRecordCount(), 1);
}

TEST_F(ExclusiveStore, LookUpKeepsItsSetThroughWrites) {
  // Another recordset adds a matching record and a statement removes the second one: the set
  // is still the one opened, and the removed record shows as deleted.
  CDaoRecordset rs(&db_);
  Open(rs);
  Add(7, 9, u"new");
  db_.Execute(u"DELETE FROM Bookmark WHERE MID = 3");
  EXPECT_EQ(rs.GetRecordCount(), 3);
  rs.MoveNext();
  EXPECT_TRUE(rs.IsDeleted());
  rs.MoveNext();
  EXPECT_EQ(rs.GetFieldValue(u"MID").lVal, 5);
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  rs.Close();

  // A record added in a transaction that is rolled back is in the set, and gone when read.
  db_.BeginTrans();
  db_.Execute(u"INSERT INTO Bookmark (PID, MID, Title) VALUES (7, 10, 'x')");
  CDaoRecordset inside(&db_);
  Open(inside);
  db_.Rollback();
  EXPECT_EQ(inside.GetRecordCount(), 4);  // 1, 5, 9 and the one rolled back
  inside.MoveLast();
  EXPECT_TRUE(inside.IsDeleted());

  // Its own edit and delete.
  CDaoRecordset own(&db_);
  Open(own);
  own.Edit();
  own.SetFieldValue(u"Title", u"edited");
  own.Update();
  EXPECT_EQ(Utf8(Text(own.GetFieldValue(u"Title"))), "edited");
  own.Delete();
  EXPECT_TRUE(own.IsDeleted());
  own.MoveNext();
  EXPECT_EQ(own.GetFieldValue(u"MID").lVal, 5);
  EXPECT_EQ(own.GetRecordCount(), 2);
  own.Close();

  // A write whose statement the connection keeps, made twice while a look-up's set is still to
  // be read: the records it adds are not in the set (5 and 9 are).
  const LPCWSTR insert = u"INSERT INTO Bookmark (PID, MID, Title) VALUES (7, 11, 'kept')";
  db_.Execute(insert);
  CDaoRecordset kept(&db_);
  kept.Open(dbOpenDynaset, u"SELECT * FROM Bookmark WHERE PID = 7", 0);
  EXPECT_EQ(kept.GetFieldValue(u"MID").lVal, 5);
  db_.Execute(insert);
  db_.Execute(insert);
  EXPECT_EQ(kept.GetRecordCount(), 3);  // 5, 9 and the first 11
  kept.MoveLast();
  EXPECT_EQ(kept.GetFieldValue(u"MID").lVal, 11);
  kept.MovePrev();
  EXPECT_EQ(kept.GetFieldValue(u"MID").lVal, 9);
}

// A look-up's first record is read when its fields are asked for: another look-up of the same
// statement, a write and a search in between leave it the record (and the values) it was
// opened on, and a new look-up sees the write.
TEST_F(ExclusiveStore, FirstRecordStaysTheOneOpenedOn) {
  auto lookUp = [&](CDaoRecordset& rs, long pid) {
    rs.Open(dbOpenDynaset, CStringW(nux::Format(u"SELECT * FROM Bookmark WHERE PID = %d", int(pid)).c_str()), 0);
  };
  auto title = [](CDaoRecordset& rs) { return Utf8(Text(rs.GetFieldValue(u"Title"))); };
  CDaoRecordset first(&db_);
  CDaoRecordset second(&db_);
  lookUp(first, 7);
  lookUp(second, 8);
  EXPECT_EQ(first.GetFieldValue(u"MID").lVal, 1);
  EXPECT_EQ(second.GetFieldValue(u"MID").lVal, 2);
  EXPECT_EQ(title(first), "t");
  db_.Execute(u"UPDATE Bookmark SET Title = 'changed' WHERE MID = 2");
  EXPECT_EQ(title(second), "t");
  EXPECT_EQ(second.GetFieldValue(u"PID").lVal, 8);
  CDaoRecordset third(&db_);
  lookUp(third, 8);
  EXPECT_EQ(title(third), "changed");
  EXPECT_TRUE(first.FindFirst(u"MID = 5"));
  EXPECT_EQ(first.GetFieldValue(u"MID").lVal, 5);
  first.MoveFirst();
  EXPECT_EQ(first.GetFieldValue(u"MID").lVal, 1);
  EXPECT_EQ(second.GetRecordCount(), 3);
  // The database closes with a look-up on its first record.
  CDaoRecordset fourth(&db_);
  lookUp(fourth, 7);
  db_.Close();
  EXPECT_FALSE(fourth.IsOpen());
  EXPECT_NE(Catch([&] { fourth.GetFieldValue(u"MID"); }).code, 0);
}

// Whatever runs a statement on the connection while a look-up sits on its first record (a
// table definition, a scan, a look-up of the same statement, a write of its own, a transaction,
// a full statement cache, a change of the tables) leaves the look-up on that record, with its
// values, and the look-up's own writes and moves read the file again.
TEST_F(ExclusiveStore, FirstRecordSurvivesEveryOtherStatement) {
  struct Case {
    const char* what;
    void (*between)(CDaoDatabase& db, CDaoRecordset& rs);
    const char* title;  // of the look-up's current record afterwards
    long mid;
  };
  const Case cases[] = {
      {"table definition", [](CDaoDatabase& db, CDaoRecordset&) {
         CDaoTableDef td(&db);
         td.Open(u"Bookmark");
         EXPECT_EQ(td.GetRecordCount(), 6);
         EXPECT_EQ(db.GetTableDefCount(), 1);
       }, "first", 1},
      {"scan", [](CDaoDatabase& db, CDaoRecordset&) {
         CDaoRecordset all(&db);
         all.Open(dbOpenDynaset, u"SELECT * FROM Bookmark ORDER BY MID DESC", 0);
         long n = 0;
         for (; !all.IsEOF(); all.MoveNext()) n += all.GetFieldValue(u"MID").lVal;
         EXPECT_EQ(n, 21);
       }, "first", 1},
      {"same statement", [](CDaoDatabase& db, CDaoRecordset&) {
         CDaoRecordset other(&db);
         other.Open(dbOpenDynaset, u"SELECT * FROM Bookmark WHERE PID = 8", 0);
         EXPECT_EQ(other.GetFieldValue(u"MID").lVal, 2);
         other.Requery();
         EXPECT_EQ(other.GetFieldValue(u"MID").lVal, 2);
       }, "first", 1},
      {"requery", [](CDaoDatabase& db, CDaoRecordset& rs) {
         db.Execute(u"UPDATE Bookmark SET Title = 'again' WHERE MID = 1");
         rs.Requery();
       }, "again", 1},
      {"edit", [](CDaoDatabase&, CDaoRecordset& rs) {
         rs.Edit();
         rs.SetFieldValue(u"Title", u"edited");
         rs.Update();
       }, "edited", 1},
      {"add", [](CDaoDatabase&, CDaoRecordset& rs) {
         rs.AddNew();
         rs.SetFieldValue(u"PID", COleVariant(7L));
         rs.SetFieldValue(u"MID", COleVariant(9L));
         rs.Update();
         EXPECT_EQ(rs.GetRecordCount(), 4);
       }, "first", 1},
      {"transaction", [](CDaoDatabase& db, CDaoRecordset&) {
         db.BeginTrans();
         db.Execute(u"UPDATE Bookmark SET Title = 'undone' WHERE MID = 1");
         db.Rollback();
       }, "first", 1},
      {"full statement cache", [](CDaoDatabase& db, CDaoRecordset&) {
         for (int i = 0; i < 300; ++i) {
           db.Execute(CStringW(nux::Format(u"UPDATE Bookmark SET Note = 'n' WHERE MID = %d", 100 + i).c_str()));
         }
       }, "first", 1},
      {"new table", [](CDaoDatabase& db, CDaoRecordset&) {
         db.Execute(u"CREATE TABLE Other (A LONG)");
         db.Execute(u"DROP TABLE Other");
       }, "first", 1},
      {"delete", [](CDaoDatabase&, CDaoRecordset& rs) {
         rs.Delete();
         rs.MoveNext();
       }, "t", 3},
  };
  db_.Execute(u"UPDATE Bookmark SET Title = 'first' WHERE MID = 1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, u"SELECT * FROM Bookmark WHERE PID = 7", 0);
    c.between(db_, rs);
    EXPECT_EQ(rs.GetFieldValue(u"MID").lVal, c.mid);
    EXPECT_EQ(Utf8(Text(rs.GetFieldValue(u"Title"))), c.title);
    EXPECT_EQ(rs.GetFieldValue(u"PID").lVal, 7);
    rs.Close();
    // The store as it was for the next case (the last deletes).
    db_.Execute(u"DELETE FROM Bookmark WHERE MID > 6");
    db_.Execute(u"UPDATE Bookmark SET Title = 'first' WHERE MID = 1");
  }
}

// The state a closed recordset leaves to the thread's next one (its statement and table)
// serves no other file: the same text on a database reopened on another file, and on a second
// database, reads that file's table; a thread's spare state goes with the thread after its
// database closed.
TEST_F(ExclusiveStore, KeptStateServesNoOtherFile) {
  const std::u16string otherPath = daotest::Win(dir_.path() + "/Other.mdb");
  {
    CDaoDatabase other;
    other.Create(otherPath.c_str());
    other.Execute(u"CREATE TABLE Bookmark (PID LONG, Title TEXT(20), MID LONG)");
    other.Execute(u"INSERT INTO Bookmark VALUES (7, 'other', 42)");
  }
  auto lookUp = [](CDaoDatabase& db) {
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, u"SELECT * FROM Bookmark WHERE PID = 7", 0);
    std::string got = Utf8(Text(rs.GetFieldValue(u"Title"))) + "/" + std::to_string(rs.GetFieldValue(u"MID").lVal) +
                      "/" + std::to_string(rs.GetFieldCount());
    return got;
  };
  EXPECT_EQ(lookUp(db_), "t/1/8");
  db_.Close();
  db_.Open(otherPath.c_str(), TRUE, FALSE);
  EXPECT_EQ(lookUp(db_), "other/42/3");
  CDaoDatabase second;
  second.Open(path_.c_str(), TRUE, TRUE);
  EXPECT_EQ(lookUp(second), "t/1/8");
  EXPECT_EQ(lookUp(db_), "other/42/3");
  std::string fromThread;
  std::thread worker([&] {
    CDaoRecordset rs(&second);
    rs.Open(dbOpenDynaset, u"SELECT * FROM Bookmark WHERE PID = 8", 0);
    fromThread = std::to_string(rs.GetFieldValue(u"MID").lVal);
    rs.Close();
    second.Close();
  });
  worker.join();
  EXPECT_EQ(fromThread, "2");
}

// A write from another thread reads the rest of a pending look-up's row ids; the look-up's
// own thread asks meanwhile where it stands (begin, end, position, count) and gets its set.
TEST_F(ExclusiveStore, PendingSetAskedWhileAnotherThreadWrites) {
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::thread writer([&] {
    for (int i = 0; !done.load() && i < 20000; ++i) {
      db_.Execute(CStringW(nux::Format(u"UPDATE Bookmark SET Note = '%d' WHERE MID = 6", i).c_str()));
    }
  });
  for (int i = 0; i < 300; ++i) {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, u"SELECT * FROM Bookmark WHERE PID = 7", 0);
    for (int k = 0; k < 20; ++k) {
      if (rs.IsBOF() || rs.IsEOF() || rs.GetAbsolutePosition() != 0) ++wrong;
    }
    if (rs.GetRecordCount() != 3) ++wrong;
  }
  done = true;
  writer.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Read-only and exclusive (as the library opens its content): look-ups share one read
// transaction, which gives way to the caller's own transactions and ends with Close.
TEST_F(ExclusiveStore, ReadOnlyLookUpsAndTransactions) {
  db_.Close();
  db_.Open(path_.c_str(), TRUE, TRUE);
  auto lookUp = [&](long mid) {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, CStringW(nux::Format(u"SELECT * FROM Bookmark WHERE MID = %d", int(mid)).c_str()), 0);
    return rs.IsEOF() ? -1L : rs.GetFieldValue(u"PID").lVal;
  };
  EXPECT_EQ(lookUp(1), 7);
  db_.BeginTrans();
  EXPECT_EQ(lookUp(2), 8);
  db_.CommitTrans();
  EXPECT_EQ(lookUp(3), 7);
  EXPECT_NE(Catch([&] { db_.CommitTrans(); }).code, 0);  // no transaction of the caller's
  EXPECT_EQ(lookUp(99), -1);
  db_.Close();
  CDaoDatabase again;
  again.Open(path_.c_str(), TRUE, FALSE);
  again.Execute(u"DELETE FROM Bookmark WHERE MID = 1");
  again.Close();
}

TEST(FieldValues, EveryFieldTypeReadsAsItsVariantType) {
  nuxtest::TempDir dir;
  std::u16string path = daotest::Win(dir.path() + "/types.mdb");
  CDaoDatabase db;
  db.Create(path.c_str());
  db.Execute(u"CREATE TABLE T (L LONG, S SHORT, B BYTE, Y BIT, C CURRENCY, D DATETIME, R SINGLE, F DOUBLE, "
             u"X TEXT(20), M MEMO, N LONG, O LONGBINARY)");
  db.Execute(u"INSERT INTO T VALUES (-7, -5, 200, TRUE, 12.5, #3/5/2007 14:30#, 2.5, 3, '  Sirius  ', 'long text', "
             u"NULL, NULL)");
  CDaoRecordset rs(&db);
  rs.Open(dbOpenDynaset, u"SELECT * FROM T", 0);
  struct Case {
    const char16_t* field;
    VARTYPE vt;
    const char* text;
  };
  const Case cases[] = {
      {u"L", VT_I4, "-7"},   {u"S", VT_I2, "-5"},          {u"B", VT_UI1, "200"},
      {u"Y", VT_BOOL, "True"}, {u"C", VT_CY, "12.5"},       {u"D", VT_DATE, "3/5/2007 2:30:00 PM"},
      {u"R", VT_R4, "2.5"},  {u"F", VT_R8, "3"},           {u"X", VT_BSTR, "  Sirius  "},
      {u"M", VT_BSTR, "long text"}, {u"N", VT_NULL, ""},   {u"O", VT_NULL, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.field));
    COleVariant v;
    rs.GetFieldValue(c.field, v);
    EXPECT_EQ(v.vt, c.vt);
    EXPECT_EQ(Utf8(Text(v)), c.text);
  }
  COleVariant y = rs.GetFieldValue(u"Y");
  EXPECT_EQ(y.boolVal, VARIANT_TRUE);
  // Values written through a recordset come back with their types; bytes as a byte array.
  rs.Edit();
  const BYTE bytes[] = {1, 2, 3};
  rs.SetFieldValue(u"O", COleVariant(bytes, 3));
  rs.SetFieldValue(u"D", COleVariant::FromDate(39146.0));
  CY cy;
  cy.int64 = -1;
  rs.SetFieldValue(u"C", COleVariant(cy));
  rs.SetFieldValue(u"X", COleVariant(42));
  rs.Update();
  COleVariant o = rs.GetFieldValue(u"O");
  ASSERT_EQ(o.vt, VT_ARRAY | VT_UI1);
  EXPECT_EQ(o.parray->rgsabound[0].cElements, 3u);
  EXPECT_EQ(static_cast<BYTE*>(o.parray->pvData)[2], 3);
  EXPECT_EQ(rs.GetFieldValue(u"D").date, 39146.0);
  EXPECT_EQ(rs.GetFieldValue(u"C").cyVal.int64, -1);
  EXPECT_EQ(Utf8(Text(rs.GetFieldValue(u"X"))), "42");
  rs.Edit();
  rs.SetFieldValue(u"L", u"not a number");
  EXPECT_EQ(Catch([&] { rs.Update(); }).code, 3421);
}

}  // namespace

namespace {

// A statement's values are checked against their columns as a recordset's Update checks them:
// the same value fails alike on both roads, and a failed statement writes nothing.
TEST(FieldValues, StatementsAndUpdatesRefuseAValueItsColumnCannotHold) {
  nuxtest::TempDir dir;
  std::u16string path = daotest::Win(dir.path() + "/fit.mdb");
  CDaoDatabase db;
  db.Create(path.c_str());
  db.Execute(u"CREATE TABLE T (L LONG, S SHORT, B BYTE, Y BIT, C CURRENCY, R SINGLE, X TEXT(5), M MEMO, D DATETIME)");
  const std::u16string mib(1 << 20, u'x');
  struct Case {
    const char16_t* column;
    std::u16string sql;  // the value as a statement writes it
    COleVariant value;   // the same value as a program sets it
    long code;
    const char* stored;  // what is read back when it was taken
  };
  const Case cases[] = {
      {u"X", u"'abcde'", COleVariant(u"abcde"), 0, "abcde"},  // exactly the field's size
      {u"X", u"'abcdef'", COleVariant(u"abcdef"), 3163, nullptr},
      {u"X", u"'" + mib + u"'", COleVariant(mib.c_str()), 3163, nullptr},
      {u"X", u"123456", COleVariant(LONG(123456)), 3163, nullptr},
      {u"X", u"12345", COleVariant(LONG(12345)), 0, "12345"},
      {u"M", u"'" + mib + u"'", COleVariant(mib.c_str()), 0, nullptr},
      {u"L", u"'abc'", COleVariant(u"abc"), 3421, nullptr},
      {u"L", u"'12'", COleVariant(u"12"), 0, "12"},
      {u"L", u"99999999999", COleVariant(99999999999.0), 3349, nullptr},
      {u"L", u"2147483647", COleVariant(LONG(2147483647)), 0, "2147483647"},
      {u"L", u"-2147483648", COleVariant(LONG(-2147483647 - 1)), 0, "-2147483648"},
      {u"L", u"2.5", COleVariant(2.5), 0, "2"},  // rounded to even, as the run-time rounds
      {u"S", u"32768", COleVariant(LONG(32768)), 3349, nullptr},
      {u"S", u"-32768", COleVariant(LONG(-32768)), 0, "-32768"},
      {u"B", u"256", COleVariant(LONG(256)), 3349, nullptr},
      {u"B", u"-1", COleVariant(LONG(-1)), 3349, nullptr},
      {u"B", u"255", COleVariant(LONG(255)), 0, "255"},
      {u"Y", u"'abc'", COleVariant(u"abc"), 3421, nullptr},
      {u"Y", u"5", COleVariant(LONG(5)), 0, "True"},
      {u"R", u"1e39", COleVariant(1e39), 3349, nullptr},
      {u"C", u"5", COleVariant(LONG(5)), 0, "5"},
      // A text that reads as a date is the date; another text is no date.
      {u"D", u"'2020-01-02'", COleVariant(u"2020-01-02"), 0, "1/2/2020"},
      {u"D", u"'1/2/2020'", COleVariant(u"1/2/2020"), 0, "1/2/2020"},
      {u"D", u"#1/2/2020#", COleVariant(43832.0), 0, "1/2/2020"},
      {u"D", u"'someday'", COleVariant(u"someday"), 3421, nullptr},
      {u"D", u"'2020-13-45'", COleVariant(u"2020-13-45"), 3421, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.column) + " = " + Utf8(c.sql.substr(0, 20)));
    for (int road = 0; road < 3; ++road) {
      db.Execute(u"DELETE FROM T");
      daotest::DaoError error;
      if (road == 0) {
        error = Catch([&] { db.Execute((u"INSERT INTO T (" + std::u16string(c.column) + u") VALUES (" + c.sql + u")").c_str()); });
      } else if (road == 1) {
        db.Execute(u"INSERT INTO T (L) VALUES (NULL)");
        error = Catch([&] { db.Execute((u"UPDATE T SET " + std::u16string(c.column) + u" = " + c.sql).c_str()); });
      } else {
        CDaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, u"SELECT * FROM T", 0);
        rs.AddNew();
        rs.SetFieldValue(c.column, c.value);
        error = Catch([&] { rs.Update(); });
      }
      SCOPED_TRACE(road);
      EXPECT_EQ(error.code, c.code) << Utf8(error.message);
      CDaoRecordset rs(&db);
      rs.Open(dbOpenDynaset, (u"SELECT " + std::u16string(c.column) + u" FROM T").c_str(), 0);
      if (c.code != 0) {
        // Nothing was written: no record, or the one record as it was.
        EXPECT_TRUE(rs.IsEOF() || rs.GetFieldValue(c.column).vt == VT_NULL);
      } else if (c.stored) {
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_EQ(Utf8(Text(rs.GetFieldValue(c.column))), c.stored);
      }
    }
  }
  // A statement on many records fails whole: the first records keep their values.
  db.Execute(u"DELETE FROM T");
  db.Execute(u"INSERT INTO T (L, X) VALUES (1, 'ab')");
  db.Execute(u"INSERT INTO T (L, X) VALUES (2, 'abcde')");
  EXPECT_EQ(Catch([&] { db.Execute(u"UPDATE T SET X = X & 'x'"); }).code, 3163);
  CDaoRecordset rs(&db);
  rs.Open(dbOpenDynaset, u"SELECT X FROM T ORDER BY L", 0);
  EXPECT_EQ(daotest::Column(rs, u"X"), (std::vector<std::string>{"ab", "abcde"}));
  // Values in the columns' order, without a list of names.
  EXPECT_EQ(Catch([&] { db.Execute(u"INSERT INTO T VALUES (1, 2, 3, 0, 4, 5, 'abcdef', 'm', NULL)"); }).code, 3163);
  EXPECT_EQ(Catch([&] { db.Execute(u"INSERT INTO T VALUES ('x', 2, 3, 0, 4, 5, 'abc', 'm', NULL)"); }).code, 3421);
}

}  // namespace

namespace {

// A currency column holds its amount in ten-thousandths: statements and recordsets store it so,
// and every expression of a statement reads it in currency units, as a recordset does.
class CurrencyValues : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.path() + "/cy.mdb";
    db_.Create(daotest::Win(file_).c_str());
    db_.Execute(u"CREATE TABLE T (K LONG, C CURRENCY, L LONG)");
  }
  // Three records written by a recordset, three by statements.
  void Seed() {
    db_.Execute(u"DELETE FROM T");
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, u"SELECT * FROM T", 0);
    CY five;
    five.int64 = 50000;
    const COleVariant values[] = {COleVariant(five), COleVariant(2.5), COleVariant(-1.2345)};
    for (long k = 1; k <= 3; ++k) {
      rs.AddNew();
      rs.SetFieldValue(u"K", COleVariant(k));
      rs.SetFieldValue(u"C", values[k - 1]);
      rs.Update();
    }
    rs.Close();
    db_.Execute(u"INSERT INTO T (K, C) VALUES (4, 5)");
    db_.Execute(u"INSERT INTO T (K, C) VALUES (5, 0.0001)");
    db_.Execute(u"INSERT INTO T (K, C) VALUES (6, NULL)");
  }
  // "K=C" of every record, C read by a recordset as a currency value.
  std::vector<std::string> State() {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, u"SELECT K, C FROM T ORDER BY K", 0);
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      COleVariant c = rs.GetFieldValue(u"C");
      EXPECT_TRUE(c.vt == VT_CY || c.vt == VT_NULL) << c.vt;
      out.push_back(Utf8(Text(rs.GetFieldValue(u"K"))) + "=" + Utf8(Text(c)));
    }
    return out;
  }
  std::vector<std::string> Query(const char16_t* sql, const char16_t* column) {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, sql, 0);
    return daotest::Column(rs, column);
  }

  nuxtest::TempDir dir_;
  std::string file_;
  CDaoDatabase db_;
};

using Rows = std::vector<std::string>;

TEST_F(CurrencyValues, StatementsAndRecordsetsAgreeOnTheAmount) {
  const Rows seeded = {"1=5", "2=2.5", "3=-1.2345", "4=5", "5=0.0001", "6="};
  struct Write {
    const char16_t* sql;
    Rows state;
  };
  const Write writes[] = {
      {u"UPDATE T SET C = C", seeded},
      {u"UPDATE T SET C = C + 1", {"1=6", "2=3.5", "3=-0.2345", "4=6", "5=1.0001", "6="}},
      {u"UPDATE T SET C = 2.5 WHERE C = 5", {"1=2.5", "2=2.5", "3=-1.2345", "4=2.5", "5=0.0001", "6="}},
      {u"UPDATE T SET C = C * 2 WHERE C > 2.5", {"1=10", "2=2.5", "3=-1.2345", "4=10", "5=0.0001", "6="}},
      {u"UPDATE T SET C = C / 4 - C WHERE K <= 2", {"1=-3.75", "2=-1.875", "3=-1.2345", "4=5", "5=0.0001", "6="}},
      {u"UPDATE T SET C = -C, L = C WHERE K = 1", {"1=-5", "2=2.5", "3=-1.2345", "4=5", "5=0.0001", "6="}},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(Utf8(w.sql));
    Seed();
    db_.Execute(w.sql);
    EXPECT_EQ(State(), w.state);
  }
  Seed();
  db_.Execute(u"UPDATE T SET L = C * 10000");
  EXPECT_EQ(Query(u"SELECT L FROM T ORDER BY K", u"L"), (Rows{"50000", "25000", "-12345", "50000", "1", ""}));

  struct Read {
    const char16_t* sql;
    Rows values;  // of column V, or K where the query has no V
  };
  const Read reads[] = {
      {u"SELECT K FROM T WHERE C = 5 ORDER BY K", {"1", "4"}},
      {u"SELECT K FROM T WHERE C = 0.0001", {"5"}},
      {u"SELECT K FROM T WHERE C = 50000", {}},
      {u"SELECT K FROM T WHERE C < 0 OR C >= 2.5 ORDER BY K", {"1", "2", "3", "4"}},
      {u"SELECT K FROM T WHERE C BETWEEN 0.0001 AND 2.5 ORDER BY K", {"2", "5"}},
      {u"SELECT K FROM T WHERE C IN (2.5, -1.2345) ORDER BY K", {"2", "3"}},
      {u"SELECT K FROM T WHERE C * 2 = 10 ORDER BY K", {"1", "4"}},
      {u"SELECT K FROM T WHERE C IS NOT NULL ORDER BY C, K", {"3", "5", "2", "1", "4"}},
      {u"SELECT K FROM T WHERE K < 6 ORDER BY C DESC, K DESC", {"4", "1", "2", "5", "3"}},
      {u"SELECT C * 2 AS V FROM T WHERE K = 3", {"-2.469"}},
      {u"SELECT C + 0.0001 AS V FROM T WHERE K = 5", {"0.0002"}},
      {u"SELECT C AS V FROM T WHERE K = 2", {"2.5"}},
      {u"SELECT K & ':' & C AS V FROM T WHERE K IN (1, 3)", {"1:5", "3:-1.2345"}},
  };
  Seed();
  for (const Read& r : reads) {
    SCOPED_TRACE(Utf8(r.sql));
    const bool hasV = std::u16string_view(r.sql).find(u" AS V ") != std::u16string_view::npos;
    EXPECT_EQ(Query(r.sql, hasV ? u"V" : u"K"), r.values);
  }
  // A plain column is the currency value itself.
  CDaoRecordset rs(&db_);
  rs.Open(dbOpenDynaset, u"SELECT C FROM T WHERE C = 2.5", 0);
  ASSERT_FALSE(rs.IsEOF());
  EXPECT_EQ(rs.GetFieldValue(u"C").vt, VT_CY);
  EXPECT_EQ(rs.GetFieldValue(u"C").cyVal.int64, 25000);
  rs.Close();

  // FindFirst criteria read the column as statements do.
  rs.Open(dbOpenDynaset, u"SELECT * FROM T ORDER BY K", 0);
  struct Find {
    const char16_t* criteria;
    const char* k;  // nullptr: nothing found
  };
  const Find finds[] = {{u"C = 2.5", "2"}, {u"C > 4 AND K > 1", "4"}, {u"C + 1 < 0", "3"}, {u"C = 50000", nullptr}};
  for (const Find& f : finds) {
    SCOPED_TRACE(Utf8(f.criteria));
    const bool found = rs.FindFirst(f.criteria);
    EXPECT_EQ(found, f.k != nullptr);
    if (found && f.k) {
      EXPECT_EQ(Utf8(Text(rs.GetFieldValue(u"K"))), f.k);
    }
  }
}

// The stored form is the one recordsets have always written, so files already written read the
// same; a table made after a statement was run is translated for its own columns.
TEST_F(CurrencyValues, StoredFilesKeepTheirForm) {
  Seed();
  db_.Execute(u"UPDATE T SET C = C + 1 WHERE K = 4");
  db_.Close();
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &raw), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT typeof(C), C FROM T WHERE K IN (1, 4) ORDER BY K", -1, &s, nullptr), SQLITE_OK);
    Rows stored;
    while (sqlite3_step(s) == SQLITE_ROW) {
      stored.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) + " " +
                       reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
    }
    sqlite3_finalize(s);
    EXPECT_EQ(stored, (Rows{"integer 50000", "integer 60000"}));
    // A record written by a recordset of an earlier build.
    ASSERT_EQ(sqlite3_exec(raw, "INSERT INTO T (K, C) VALUES (7, 123456)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
  db_.Open(daotest::Win(file_).c_str());
  EXPECT_EQ(Query(u"SELECT K FROM T WHERE C = 12.3456", u"K"), (Rows{"7"}));
  EXPECT_EQ(State().back(), "7=12.3456");

  // The same statement, once on a text column and then on a currency column of that name.
  db_.Execute(u"CREATE TABLE U (K LONG, C TEXT(10))");
  db_.Execute(u"INSERT INTO U (K, C) VALUES (1, '5')");
  EXPECT_EQ(Query(u"SELECT K FROM U WHERE C = 5", u"K"), (Rows{"1"}));
  db_.Execute(u"DROP TABLE U");
  db_.Execute(u"CREATE TABLE U (K LONG, C CURRENCY)");
  db_.Execute(u"INSERT INTO U (K, C) VALUES (1, 5)");
  EXPECT_EQ(Query(u"SELECT K FROM U WHERE C = 5", u"K"), (Rows{"1"}));
}

}  // namespace
