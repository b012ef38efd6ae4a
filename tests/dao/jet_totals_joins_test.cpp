// Totals, groups, joins, subqueries and the maintainer's functions of the engine's dialect, on a
// small database of German words with capitals, umlauts, ß and Nulls: each text's records, the
// errors the engine gives, and snapshots that cannot be updated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dao_test_support.h"

namespace {

using daotest::Catch;

class JetTotals : public ::testing::Test {
 protected:
  // Builds stars.mdb once, before the suite's first test, for every test to share. The rows are
  // chosen for the cases below: 1 and 2 differ only in the case of Ä, 3 and 4 are Straße and
  // STRASSE, 5 has no Sternbild, 6 has no Name, and Null Mag and Entdeckt values are spread over
  // several rows. Sternbild 4 (Leier) has no star, which the RIGHT JOIN and NOT IN cases rely on.
  static void SetUpTestSuite() {
    // Held by a static pointer so the folder outlives every test; TearDownTestSuite deletes it.
    dir_ = new nuxtest::TempDir;
    path_ = daotest::Win(dir_->path() + "/stars.mdb");
    CDaoDatabase db;
    // Created writable here and closed at the end, so the exclusive read-only open in each test's
    // SetUp is the only open on the file.
    db.Create(path_.c_str());
    const char16_t* statements[] = {
        u"CREATE TABLE Stern (ID LONG, Name TEXT(50), Sternbild LONG, Mag DOUBLE, Entdeckt DATETIME)",
        u"CREATE TABLE Sternbild (ID LONG, Name TEXT(50))",
        u"INSERT INTO Stern VALUES (1, 'Äquatorstern', 1, 0.5, #1/2/1850#)",
        u"INSERT INTO Stern VALUES (2, 'äquatorstern', 1, 1.5, NULL)",
        u"INSERT INTO Stern VALUES (3, 'Straße', 2, NULL, NULL)",
        u"INSERT INTO Stern VALUES (4, 'STRASSE', 2, 2.5, #12/31/1999 23:59:58#)",
        u"INSERT INTO Stern VALUES (5, 'Öse', NULL, 3, NULL)",
        u"INSERT INTO Stern VALUES (6, NULL, 3, NULL, NULL)",
        u"INSERT INTO Sternbild VALUES (1, 'Großer Bär')",
        u"INSERT INTO Sternbild VALUES (2, 'Fuhrmann')",
        u"INSERT INTO Sternbild VALUES (3, 'Schütze')",
        u"INSERT INTO Sternbild VALUES (4, 'Leier')",
    };
    // Runs in array order, so both CREATE TABLE statements come before the inserts that need them.
    for (const char16_t* s : statements) db.Execute(s);
    db.Close();
  }
  // Runs after the suite's last test; resetting the pointer leaves no dangling value for a later
  // run of the suite.
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // The content database is opened exclusively and read-only, as the library opens it.
  void SetUp() override { db_.Open(path_.c_str(), TRUE, TRUE); }

  // Every record, its fields parted by '|', a Null as "NULL".
  static std::vector<std::string> Rows(CDaoRecordset& rs) {
    // Reads from the current record to EOF, so the recordset is used up once this returns.
    std::vector<std::string> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row;
      for (short k = 0; k < rs.GetFieldCount(); ++k) {
        const COleVariant v = rs.GetFieldValue(k);
        // The bar goes only before fields after the first; a Null becomes the word NULL, so a Null
        // is told apart from empty text. Example: fields 5, Null gives "5|NULL".
        row += (k ? "|" : "") + (v.vt == VT_NULL ? std::string("NULL") : daotest::Utf8(daotest::Text(v)));
      }
      rows.push_back(row);
    }
    return rows;
  }
  // Any error from Open propagates to the caller, which wraps the call in Catch to turn it into a
  // code and message.
  std::vector<std::string> Query(const char16_t* sql) {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, sql, 0);
    return Rows(rs);
  }

  // Static because SetUpTestSuite and TearDownTestSuite are static; set once per suite.
  static nuxtest::TempDir* dir_;
  static std::u16string path_;
  // Opened per test in SetUp against path_.
  CDaoDatabase db_;
};
nuxtest::TempDir* JetTotals::dir_ = nullptr;
std::u16string JetTotals::path_;

// One statement and the rows it must give, in order, each formatted as Rows formats it.
struct RowsCase {
  const char16_t* sql;
  std::vector<std::string> rows;
};

TEST_F(JetTotals, StatementsSelectTheRecordsTheEngineSelects) {
  // Worked totals: Count(Name) is 5 because row 6 has a Null Name; COUNT(Mag) is 4 (0.5, 1.5, 2.5,
  // 3), SUM is 7.5, Avg is 7.5 / 4 = 1.875. Dates in the statements are month/day, so #1/2/1850#
  // reads back as 1/2/1850.
  const RowsCase cases[] = {
      // Totals over all records: Nulls are not counted, summed or averaged.
      {u"SELECT COUNT(*) FROM Stern", {"6"}},
      {u"SELECT Count(Name), COUNT(Mag), SUM(Mag), Avg(Mag) FROM Stern", {"5|4|7.5|1.875"}},
      {u"SELECT COUNT(*) AS N FROM Stern WHERE Name LIKE 'str*'", {"2"}},
      {u"SELECT SUM(Mag) FROM Stern WHERE ID > 100", {"NULL"}},
      // MIN and MAX of texts in the order of text (bytes would make them Straße and Öse).
      {u"SELECT MIN(Name), MAX(Name) FROM Stern WHERE ID IN (1, 3, 5)", {"Äquatorstern|Straße"}},
      // FIRST and LAST are the first and last record's values, Null included; a total of a
      // date column is a date.
      {u"SELECT FIRST(Mag), LAST(Mag), MAX(Entdeckt), Min(Entdeckt) FROM Stern",
       {"0.5|NULL|12/31/1999 11:59:58 PM|1/2/1850"}},
      // Groups: texts equal without case (and ß as ss) are one group; Null is a group of its own.
      {u"SELECT MIN(ID), COUNT(*) FROM Stern GROUP BY Name ORDER BY MIN(ID)", {"1|2", "3|2", "5|1", "6|1"}},
      {u"SELECT FIRST(ID), LAST(ID) FROM Stern GROUP BY Sternbild ORDER BY FIRST(ID)", {"1|2", "3|4", "5|5", "6|6"}},
      {u"SELECT MIN(ID) AS Erster FROM Stern GROUP BY Name HAVING COUNT(*) > 1 ORDER BY MIN(ID) DESC", {"3", "1"}},
      {u"SELECT Sternbild, SUM(Mag) FROM Stern WHERE Sternbild IS NOT NULL GROUP BY Sternbild ORDER BY Sternbild",
       {"1|2", "2|2.5", "3|NULL"}},
      // Joins, with tables named by aliases; the engine's nested brackets; a list of tables.
      {u"SELECT s.ID, b.Name FROM Stern AS s INNER JOIN Sternbild AS b ON s.Sternbild = b.ID ORDER BY s.ID",
       {"1|Großer Bär", "2|Großer Bär", "3|Fuhrmann", "4|Fuhrmann", "6|Schütze"}},
      {u"SELECT s.ID, b.Name FROM Stern s LEFT JOIN Sternbild b ON s.Sternbild = b.ID WHERE s.ID >= 5 ORDER BY s.ID",
       {"5|NULL", "6|Schütze"}},
      {u"SELECT b.Name, s.ID FROM Stern s RIGHT OUTER JOIN Sternbild b ON s.Sternbild = b.ID WHERE s.ID IS NULL",
       {"Leier|NULL"}},
      {u"SELECT s.ID, b.Name, t.Name FROM (Stern AS s INNER JOIN Sternbild AS b ON s.Sternbild = b.ID) "
       u"INNER JOIN Stern AS t ON (t.Sternbild = b.ID AND t.ID <> s.ID) WHERE s.ID < 3 ORDER BY s.ID",
       {"1|Großer Bär|äquatorstern", "2|Großer Bär|Äquatorstern"}},
      {u"SELECT COUNT(*) FROM Stern s INNER JOIN Sternbild b ON s.Sternbild = b.ID WHERE b.Name = 'GROSSER BÄR'", {"2"}},
      {u"SELECT s.ID FROM Stern s, Sternbild b WHERE s.Sternbild = b.ID AND b.Name LIKE 'SCH*'", {"6"}},
      {u"SELECT [Stern].[ID], [Sternbild].[ID] FROM Stern INNER JOIN Sternbild ON Stern.Sternbild = Sternbild.ID "
       u"WHERE Stern.ID = 3",
       {"3|2"}},
      // A join with totals: every constellation, its stars counted.
      {u"SELECT b.Name, COUNT(s.ID) AS Sterne FROM Sternbild b LEFT JOIN Stern s ON s.Sternbild = b.ID "
       u"GROUP BY b.Name ORDER BY b.Name",
       {"Fuhrmann|2", "Großer Bär|2", "Leier|0", "Schütze|1"}},
      {u"SELECT b.Name, MAX(s.Entdeckt) FROM Stern s INNER JOIN Sternbild b ON s.Sternbild = b.ID GROUP BY b.Name "
       u"ORDER BY b.Name",
       {"Fuhrmann|12/31/1999 11:59:58 PM", "Großer Bär|1/2/1850", "Schütze|NULL"}},
      // Subqueries: texts compared without case, IN and NOT IN, and one that reads the outer table.
      {u"SELECT ID FROM Stern WHERE Sternbild IN (SELECT ID FROM Sternbild WHERE Name LIKE '*Ü*') ORDER BY ID", {"6"}},
      {u"SELECT Name FROM Sternbild WHERE ID NOT IN (SELECT Sternbild FROM Stern WHERE Sternbild IS NOT NULL)",
       {"Leier"}},
      {u"SELECT ID FROM Stern WHERE Name IN (SELECT UCase(Name) FROM Stern WHERE ID = 3) ORDER BY ID", {"3", "4"}},
      {u"SELECT s.ID FROM Stern AS s WHERE s.ID IN (SELECT MAX(t.ID) FROM Stern AS t WHERE t.Sternbild = s.Sternbild)",
       {"2", "4", "6"}},
      // The maintainer's functions; UCase and LCase change every letter, ß stays ß.
      {u"SELECT IIf(Mag > 1, 'hell', 'schwach'), Nz(Mag, 0), Len(Name), Left(Name, 3), Mid(Name, 2, 3), "
       u"Right(Name, 2), UCase(Name), LCase(Name), Trim('  x ') FROM Stern WHERE ID = 3",
       {"schwach|0|6|Str|tra|ße|STRAßE|straße|x"}},
      {u"SELECT UCase(Name), LCase(Name), Len(Name) FROM Stern WHERE ID IN (1, 5, 6) ORDER BY ID",
       {"ÄQUATORSTERN|äquatorstern|12", "ÖSE|öse|3", "NULL|NULL|NULL"}},
      {u"SELECT Format(Entdeckt, 'yyyy-mm-dd hh:nn:ss'), Format(Entdeckt, 'dd.mm.yy'), Format(Entdeckt, 'Short Date'), "
       u"Format(Entdeckt, 'mmmm d, yyyy h:mm AM/PM'), Format(Entdeckt, 'ddd \\d\\e\\n d. mmm') FROM Stern WHERE ID = 4",
       {"1999-12-31 23:59:58|31.12.99|12/31/1999|December 31, 1999 11:59 PM|Fri den 31. Dec"}},
      {u"SELECT Format(Entdeckt, 'yyyy') FROM Stern WHERE ID IN (1, 2) ORDER BY ID", {"1850", "NULL"}},
      {u"SELECT Format(Entdeckt, 'mm:ss'), Format(Entdeckt, 'm/yy'), Format(Entdeckt, \"Long Time\") FROM Stern "
       u"WHERE ID = 4",
       {"59:58|12/99|11:59:58 PM"}},
      {u"SELECT ID FROM Stern WHERE UCase(Name) = 'ÖSE' AND Format(Nz(Entdeckt, 0), 'yyyy') = '1899'", {"5"}},
  };
  // SCOPED_TRACE labels each failure with its statement, and Catch keeps one failing case from
  // stopping the rest. When Query throws, rows keeps its empty value, so the row check fails as
  // well as the code check.
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(daotest::Utf8(c.sql));
    std::vector<std::string> rows;
    daotest::DaoError error = Catch([&] { rows = Query(c.sql); });
    EXPECT_EQ(error.code, 0) << daotest::Utf8(error.message);
    EXPECT_EQ(rows, c.rows);
  }
}

// Unaliased join columns are named by table, not alias (Stern.ID, not s.ID); unnamed expressions
// get Expr1000, Expr1001 in the order they appear.
TEST_F(JetTotals, FieldsAreNamedAsTheEngineNamesThem) {
  CDaoRecordset rs(&db_);
  rs.Open(dbOpenDynaset,
          u"SELECT s.ID, b.ID, COUNT(*), b.Name AS Bild, SUM(s.Mag) FROM Stern s INNER JOIN Sternbild b "
          u"ON s.Sternbild = b.ID GROUP BY s.ID, b.ID, b.Name ORDER BY s.ID");
  std::vector<std::string> names;
  for (short k = 0; k < rs.GetFieldCount(); ++k) {
    CDaoFieldInfo info;
    rs.GetFieldInfo(k, info);
    names.push_back(daotest::Utf8(info.m_strName.GetString()));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Stern.ID", "Sternbild.ID", "Expr1000", "Bild", "Expr1001"}));
  // With ORDER BY s.ID, the first record is star 1, whose Sternbild 1 is Großer Bär.
  EXPECT_EQ(daotest::Text(rs.GetFieldValue(u"Bild")), u"Großer Bär");
  // Lookup by name ignores case: sternbild.id finds the field Sternbild.ID, which is 1 on this
  // record.
  EXPECT_EQ(daotest::Text(rs.GetFieldValue(u"sternbild.id")), u"1");
}

// A statement the engine must refuse, the code it gives and, optionally, the exact message.
struct ErrorCase {
  const char16_t* sql;
  long code;
  const char16_t* message;  // nullptr: only the code is checked
};

// Only the error is checked; whatever Query would return is discarded.
TEST_F(JetTotals, TextsTheEngineRefusesRaiseItsErrors) {
  const ErrorCase cases[] = {
      {u"SELECT Name, COUNT(*) FROM Stern", 3122,
       u"You tried to execute a query that does not include the specified expression 'Name' as part of an aggregate "
       u"function."},
      {u"SELECT ID FROM Stern GROUP BY Name", 3122, nullptr},
      {u"SELECT Name FROM Stern GROUP BY Name ORDER BY ID", 3122, nullptr},
      {u"SELECT Name FROM Stern GROUP BY Name HAVING Mag > 1", 3122, nullptr},
      {u"SELECT s.Name FROM Stern s INNER JOIN Sternbild b ON s.Sternbild = b.ID GROUP BY b.Name", 3122,
       u"You tried to execute a query that does not include the specified expression 's.Name' as part of an "
       u"aggregate function."},
      {u"SELECT * FROM Stern GROUP BY Name", 3123, u"Cannot group on fields selected with '*'."},
      {u"SELECT ID FROM Stern WHERE COUNT(*) > 1", 3096, u"Cannot have aggregate function in WHERE clause (COUNT(*) > 1)."},
      {u"SELECT STDEV(Mag) FROM Stern", 3085, u"Undefined function 'STDEV' in expression."},
      {u"SELECT SUM(COUNT(*)) FROM Stern", 3141, nullptr},
      {u"SELECT IIf(Mag > 1, 'a') FROM Stern", 3141, nullptr},
      {u"SELECT ID FROM Stern WHERE IIf(Mag, 1) = 1", 3075, nullptr},
      {u"SELECT s.ID FROM Stern s JOIN Sternbild b ON s.Sternbild = b.ID", 3135, u"Syntax error in JOIN operation."},
      {u"SELECT s.ID FROM Stern s INNER JOIN Sternbild b", 3135, nullptr},
      {u"SELECT s.ID FROM (Stern s INNER JOIN Sternbild b ON s.Sternbild = b.ID", 3135, nullptr},
      {u"SELECT s.ID FROM Stern s INNER JOIN Nirgends n ON s.ID = n.ID", 3078, nullptr},
      {u"SELECT ID FROM Stern s INNER JOIN Sternbild b ON s.Sternbild = b.ID", 3079,
       u"The specified field 'ID' could refer to more than one table listed in the FROM clause of your SQL statement."},
      {u"SELECT ID FROM Stern WHERE ID IN (SELECT ID FROM Nirgends)", 3078, nullptr},
      {u"SELECT ID FROM Stern WHERE ID IN (SELECT FROM Sternbild)", 3141, nullptr},
      {u"SELECT ID FROM Stern WHERE ID IN (SELECT ID FROM Sternbild WHERE ID = 1 junk)", 3075, nullptr},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(daotest::Utf8(c.sql));
    daotest::DaoError error = Catch([&] { Query(c.sql); });
    EXPECT_EQ(error.code, c.code) << daotest::Utf8(error.message);
    // A null message means the case is checked by its code alone.
    if (c.message) {
      EXPECT_EQ(daotest::Utf8(error.message), daotest::Utf8(c.message));
    }
  }
}

// Subqueries and the brackets of joins nest only so deep: deeper text fails as too complex
// before it can exhaust the stack.
TEST_F(JetTotals, DeeplyNestedSubqueriesAndJoinsAreTooComplex) {
  // 201 nested subqueries in all: the leading one plus 200 from the loop. None of their brackets
  // is closed, yet the expected code is 3360, so the depth limit must stop parsing before the
  // missing brackets are reached.
  std::u16string subqueries = u"SELECT ID FROM Stern WHERE ID IN (";
  std::u16string joins = u"SELECT s.ID FROM ";
  for (int k = 0; k < 200; ++k) {
    subqueries += u"SELECT ID FROM Stern WHERE ID IN (";
    joins += u"(";
  }
  // Inside the 200 opening brackets sits the innermost table, Stern s.
  joins += u"Stern s";
  // Each join closes one bracket, so the 200 opened above are balanced and only the depth is at
  // fault.
  for (int k = 0; k < 200; ++k) joins += u" INNER JOIN Sternbild b ON s.Sternbild = b.ID)";
  for (const std::u16string& sql : {subqueries, joins}) {
    daotest::DaoError error = Catch([&] { Query(sql.c_str()); });
    EXPECT_EQ(error.code, 3360) << daotest::Utf8(error.message);
  }
  // Within the bounds they run.
  EXPECT_EQ(Query(u"SELECT ID FROM Stern WHERE ID IN (SELECT ID FROM Stern WHERE ID IN (SELECT MIN(ID) FROM Stern))"),
            std::vector<std::string>{"1"});
}

// A grouped or joined recordset is a snapshot: moving, finding and requerying work; writing
// through it is refused and changes nothing.
TEST(JetSnapshots, CannotBeUpdatedAndFollowTheirTablesOnRequery) {
  // A database of its own, opened writable by Create, because this test inserts and deletes rows.
  nuxtest::TempDir dir;
  const std::u16string path = daotest::Win(dir.path() + "/snap.mdb");
  CDaoDatabase db;
  db.Create(path.c_str());
  db.Execute(u"CREATE TABLE Wort (ID LONG, Text TEXT(20))");
  // Maß and MASS are one group (case ignored, ß as ss), so the grouped query first gives two
  // records (Maß/MASS and Muße) and the join gives three.
  for (const char16_t* insert : {u"INSERT INTO Wort VALUES (1, 'Maß')", u"INSERT INTO Wort VALUES (2, 'MASS')",
                                 u"INSERT INTO Wort VALUES (3, 'Muße')"}) {
    db.Execute(insert);
  }
  // The first statement groups and the second joins; both must yield read-only snapshots.
  for (const char16_t* sql : {u"SELECT Text, COUNT(*) AS N FROM Wort GROUP BY Text ORDER BY Text",
                              u"SELECT a.Text, b.ID AS N FROM Wort a INNER JOIN Wort b ON a.ID = b.ID ORDER BY a.ID"}) {
    SCOPED_TRACE(daotest::Utf8(sql));
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, sql);
    EXPECT_FALSE(rs.CanUpdate());
    EXPECT_FALSE(rs.CanAppend());
    // Each of Edit, AddNew and Delete is refused with 3326, and none changes the table.
    EXPECT_EQ(Catch([&] { rs.Edit(); }).code, 3326);
    EXPECT_EQ(Catch([&] { rs.AddNew(); }).code, 3326);
    EXPECT_EQ(Catch([&] { rs.Delete(); }).code, 3326);
    // The criteria's muße matches Muße because comparison ignores case.
    EXPECT_TRUE(rs.FindFirst(u"Text = 'muße'"));
    EXPECT_EQ(daotest::Text(rs.GetFieldValue(u"Text")), u"Muße");
    rs.MoveLast();
    rs.MovePrev();
    // Absolute positions count from 0, so the record before the last is count − 2. Example: the
    // grouped snapshot's 2 records put it at 0.
    EXPECT_EQ(rs.GetAbsolutePosition(), rs.GetRecordCount() - 2);
    // Inserted through the database, not the snapshot; only Requery makes the snapshot see it.
    db.Execute(u"INSERT INTO Wort VALUES (4, 'Fuß')");
    rs.Requery();
    std::vector<std::string> words;
    for (; !rs.IsEOF(); rs.MoveNext()) words.push_back(daotest::Utf8(daotest::Text(rs.GetFieldValue(u"Text"))));
    // sql[7] is 'T' only in "SELECT Text", the grouped query. After the insert, Fuß sorts first in
    // the groups (3 of them), while the join, ordered by ID, still starts at Maß and has 4
    // records.
    EXPECT_EQ(words.front(), sql[7] == u'T' ? "Fuß" : "Maß");
    EXPECT_EQ(words.size(), sql[7] == u'T' ? 3u : 4u);
    // Removes Fuß so the next statement and the count below start again from three rows.
    db.Execute(u"DELETE FROM Wort WHERE ID = 4");
  }
  CDaoRecordset check(&db);
  check.Open(dbOpenDynaset, u"SELECT COUNT(*) AS N FROM Wort");
  EXPECT_EQ(daotest::Text(check.GetFieldValue(u"N")), u"3");
  check.Close();
  // Snapshots opened again and again leave nothing behind on the connection.
  for (int i = 0; i < 600; ++i) {
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, u"SELECT MAX(ID) FROM Wort");
    ASSERT_EQ(daotest::Text(rs.GetFieldValue(0)), u"3");
  }
  EXPECT_EQ(db.GetTableDefCount(), 1);
}

}  // namespace
