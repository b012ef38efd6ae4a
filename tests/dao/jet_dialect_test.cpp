// The SQL texts and criteria the library issues, run unchanged against a content database.
#include <gtest/gtest.h>

#include "dao/jetsql.h"
#include "dao_test_support.h"

namespace {

using daotest::Catch;
using daotest::Column;

// Fixture for one content database shared by the whole suite. SetUpTestSuite builds the file once
// and TearDownTestSuite drops it. Each test opens its own CDaoDatabase on that file in SetUp, and
// Query runs a statement on that connection.
class JetDialect : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. Every test therefore reads the same records, and
  // the expected values in the cases below depend on what CreateContentDatabase puts in the file.
  static void SetUpTestSuite() {
    dir_ = new nuxtest::TempDir;
    // The library is given the path in the form daotest::Win produces from the temporary
    // directory's path, not the raw directory path.
    path_ = daotest::Win(dir_->path() + "/content.mdb");
    daotest::CreateContentDatabase(path_, u"");
  }
  // Deletes the directory object made in SetUpTestSuite and resets the pointer, so no stale
  // pointer is left once the suite is over.
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Opened anew for each test. By the CDaoDatabase::Open argument order (name, exclusive,
  // read-only), the file is opened shared and read-only, so no test can change the records the
  // others expect.
  void SetUp() override { db_.Open(path_.c_str(), FALSE, TRUE); }

  // Opens a dynaset on the test's connection and collects the named column of each record, in the
  // set's order. An error from Open or from reading the column propagates out, which is why the
  // tests wrap calls in Catch.
  std::vector<std::string> Query(const std::u16string& sql, const char16_t* column) {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenDynaset, sql.c_str(), 0);
    return Column(rs, column);
  }

  // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite.
  static nuxtest::TempDir* dir_;
  static std::u16string path_;
  // Per test: each test's fixture object opens its own connection in SetUp.
  CDaoDatabase db_;
};
// Definitions of the suite's static members, which start empty until SetUpTestSuite fills them.
nuxtest::TempDir* JetDialect::dir_ = nullptr;
std::u16string JetDialect::path_;

// One statement, the column to read from its records, and the values expected in record order. An
// empty vector means the statement must succeed and select nothing.
struct QueryCase {
  const char16_t* sql;
  const char16_t* column;
  std::vector<std::string> expected;
};

// Each case runs on its own. A failure is labelled with its SQL by SCOPED_TRACE, and error code 0
// means Catch saw no error.
TEST_F(JetDialect, QueriesSelectTheRecordsInTheirOrder) {
  // As a cross-check, the grouped counts add up to the total: 1 + 1 + 4 + 1 + 1 + 1 = 9, the
  // COUNT(*) result. The four are IDs 1, 2, 3 and 9, whose ID_TPL is 'dict' regardless of case.
  const QueryCase cases[] = {
      // Look-ups: LIKE without wildcards ignores case; '*' matches by pattern in table order.
      {u"SELECT * FROM SV_LookUp_Table_Ref WHERE ID_QBZ_SV LIKE 'ndso31'", u"ID_QBZ_SV", {"NDSO31"}},
      {u"SELECT * FROM SV_LookUp_Table_Ref WHERE ID_QBZ_SV LIKE 'N*'", u"ID_QBZ_SV", {"NSTR1001", "NDSO31", "NCMT9"}},
      {u"SELECT * FROM SV_LookUp_Table_Lang WHERE ID_QBZ_SV LIKE 'NDSO31'", u"proper_name", {"Andromeda Galaxy"}},
      {u"SELECT * FROM SV_LookUp_Table_Ref WHERE ID_QBZ_SV LIKE 'nobody'", u"ID_QBZ_SV", {}},
      // Pages and the dictionary's default order (without case: betelgeuse sorts second).
      {u"SELECT * FROM SV_MODULE WHERE ID_TPL LIKE 'dict' ORDER BY proper_name ASC", u"ID", {"1", "2", "3", "9"}},
      {u"SELECT * FROM SV_MODULE WHERE ID_TPL LIKE 'DICT' ORDER BY proper_name ASC", u"proper_name",
       {"Andromeda Galaxy", "betelgeuse", "Sirius", "Zeta Reticuli"}},
      {u"SELECT * FROM SV_Module WHERE ID_QBZ_SV LIKE 'DICT2'", u"ID", {"2"}},
      {u"SELECT * FROM SV_MODULE WHERE ID=5", u"ID_QBZ_SV", {"pgal1"}},
      // Totals of the content: the templates' pages counted, DICT and dict one template.
      {u"SELECT COUNT(*) AS N FROM SV_MODULE", u"N", {"9"}},
      {u"SELECT Count(ID) AS N FROM SV_MODULE WHERE [File] IS NOT NULL", u"N", {"2"}},
      {u"SELECT ID_TPL, COUNT(*) AS N FROM SV_MODULE GROUP BY ID_TPL ORDER BY ID_TPL", u"N", {"1", "1", "4", "1", "1", "1"}},
      {u"SELECT * FROM SV_Module WHERE ID=-1", u"ID", {}},
      {u"SELECT * FROM SV_MODULE WHERE File LIKE 'm42.jpg'", u"ID", {"5"}},
      {u"SELECT * FROM SV_MODULE WHERE FILE like 'M31.JPG'", u"ID", {"1"}},
      {u"SELECT * FROM SV_Module WHERE ID_TPL LIKE 'dctb' ORDER BY proper_name", u"proper_name",
       {"Table of Constellations"}},
      {u"SELECT * FROM SV_MODULE WHERE ID_TPL LIKE 'dict' ORDER BY DC_ADC_DE", u"DC_ADC_DE",
       {"Andromedagalaxie", "Beteigeuze", "Sirius", "Zeta Reticuli"}},
      {u"SELECT * FROM SV_MODULE WHERE ID_TPL LIKE 'dict' ORDER BY DC_ADC_FR", u"ID", {"1", "2", "3", "9"}},
      // Search statements with module filters.
      {u"SELECT * FROM SV_MODULE WHERE ([SearchText] LIKE '*SUN*') AND (([SearchText] LIKE '*MOON*') OR "
       u"([SearchText] LIKE '*STAR*'))",
       u"ID",
       {"1"}},
      {u"SELECT * FROM SV_MODULE WHERE (SV_MODULE LIKE 'dict' OR SV_MODULE LIKE 'recb') AND (([SearchText] LIKE "
       u"'*STAR*')) ORDER BY proper_name ASC",
       u"ID",
       {"1", "6", "3", "9"}},
      {u"SELECT * FROM SV_MODULE WHERE (SV_MODULE LIKE '~~~~') AND (([SearchText] LIKE '*STAR*')) ORDER BY "
       u"proper_name ASC",
       u"ID",
       {}},
      {u"SELECT * FROM SV_MODULE WHERE proper_name LIKE '~~~~'", u"ID", {}},
      {u"SELECT * FROM SV_MODULE WHERE [SearchText] NOT LIKE '*STAR*' ORDER BY ID", u"ID", {"2", "5", "7"}},
      {u"SELECT * FROM SV_MODULE WHERE SearchText LIKE '~~~~~~~~~~'", u"ID", {}},
      // Wildcards: % and _ are plain characters; ?, #, [set], [!set] and [x] as the engine has them.
      {u"SELECT * FROM SV_MODULE WHERE SearchText LIKE '100%*'", u"ID", {"7"}},
      {u"SELECT * FROM SV_MODULE WHERE SearchText LIKE '*F_T*'", u"ID", {"7"}},
      {u"SELECT * FROM SV_MODULE WHERE SearchText LIKE '%'", u"ID", {}},
      {u"SELECT * FROM SV_MODULE WHERE ID_QBZ_SV LIKE 'dict[1-3]'", u"ID", {"1", "2", "3"}},
      {u"SELECT * FROM SV_MODULE WHERE ID_QBZ_SV LIKE 'dict[!1-3]'", u"ID", {"9"}},
      {u"SELECT * FROM SV_MODULE WHERE ID_QBZ_SV LIKE 'dict#'", u"ID", {"1", "2", "3", "9"}},
      {u"SELECT * FROM SV_MODULE WHERE ID_QBZ_SV LIKE 'D?CT1'", u"ID", {"1"}},
      {u"SELECT * FROM SV_MODULE WHERE ID_QBZ_SV LIKE '[dp][ig]*1'", u"ID", {"1", "5"}},
      {u"SELECT * FROM SV_MODULE WHERE ID_QBZ_SV LIKE 'dic[t]1'", u"ID", {"1"}},
      // Texts that differ only in their values share a translation: each still gets its own.
      {u"SELECT * FROM SV_MODULE WHERE ID_QBZ_SV LIKE 'dic[t]2'", u"ID", {"2"}},
      {u"SELECT * FROM SV_MODULE WHERE ID_QBZ_SV LIKE 'dict[2-3]'", u"ID", {"2", "3"}},
      {u"SELECT * FROM SV_MODULE WHERE DC_ADC_EN LIKE 'sir*'", u"ID", {"3"}},
      {u"SELECT * FROM SV_MODULE WHERE DC_ADC_EN LIKE 'ZET*'", u"ID", {"9"}},
      {u"SELECT * FROM SV_MODULE WHERE ID=7", u"ID_QBZ_SV", {"help1"}},
      {u"SELECT TOP 2 * FROM SV_MODULE ORDER BY ID", u"ID", {"1", "2"}},
      {u"SELECT TOP 3 * FROM SV_MODULE ORDER BY ID", u"ID", {"1", "2", "3"}},
      {u"SELECT * FROM SV_MODULE WHERE ID_QBZ_SV LIKE 'DCTB*'", u"ID", {"4"}},
      {u"SELECT * FROM SV_MODULE WHERE DC_ADC_EN LIKE 'zeta r*' OR DC_ADC_EN LIKE 'A*'", u"ID", {"1", "9"}},
      // NULL matches nothing, not even '*'.
      {u"SELECT * FROM SV_MODULE WHERE DC_ADC_FR LIKE '*'", u"ID", {"2", "3", "9"}},
      {u"SELECT * FROM SV_MODULE WHERE DC_ADC_FR NOT LIKE 'x*' ORDER BY ID", u"ID", {"2", "3", "9"}},
      // Comparisons of text without case; brackets, DESC, NOT, IS NULL.
      {u"SELECT * FROM SV_MODULE WHERE proper_name >= 'M' ORDER BY proper_name", u"ID", {"6", "5", "3", "4", "7", "9"}},
      {u"SELECT * FROM SV_MODULE WHERE SV_MODULE = 'DICT' ORDER BY ID", u"ID", {"1", "2", "3", "4", "9"}},
      {u"SELECT [ID], [proper_name] FROM [SV_MODULE] WHERE [ID] < 3 ORDER BY [ID] DESC", u"proper_name",
       {"betelgeuse", "Andromeda Galaxy"}},
      {u"SELECT * FROM SV_MODULE WHERE NOT (ID > 2) ORDER BY ID", u"ID", {"1", "2"}},
      {u"select * from sv_module where html is null or searchtext is null order by id", u"ID", {"4", "8"}},
      {u"SELECT * FROM SV_MODULE WHERE ID BETWEEN 3 AND 5 AND ID_TPL IN ('dict', 'PGAL') ORDER BY ID", u"ID",
       {"3", "5"}},
      // The navigation trees and the database tree control.
      {u"SELECT ID,PID,Title FROM HP_Nav_Tree WHERE PID=0 ORDER BY ID ASC", u"TITLE", {"Help"}},
      {u"SELECT ID,PID,Title FROM PG_NavTree WHERE PID=1 ORDER BY Title ASC", u"Title",
       {"Galaxies", "Nebulae", "nova remnants"}},
      {u"SELECT ID,PID,Title FROM PG_NavTree WHERE PID=1 AND Title LIKE 'n*' ORDER BY ID ASC", u"ID", {"2", "3"}},
      {u"Select PID from HP_Nav_Tree order by PID ASC", u"PID", {"0", "1", "1"}},
      {u"Select PID from PG_NavTree WHERE ID > 1 order by PID ASC", u"PID", {"1", "1", "1"}},
      {u"Select * from HP_Nav_Tree order by ID ASC", u"ID", {"1", "2", "3"}},
      {u"SELECT * FROM HP_Nav_Tree WHERE ID_TA_HTML LIKE 'help1'", u"ID", {"1", "2"}},
      {u"SELECT * FROM PG_NavTree WHERE ID=2", u"ID_TA_HTML", {"pgal1"}},
      {u"SELECT * FROM HP_Nav_Tree WHERE ID=2 ORDER BY ID ASC", u"Title", {"Searching"}},
      {u"SELECT * FROM RB_NavTree WHERE ID=1", u"Title", {"Reference"}},
      // Literals written into the statement's text keep their quotes (select list, ORDER BY).
      {u"SELECT 'it''s' AS Q FROM SV_MODULE WHERE ID = 1", u"Q", {"it's"}},
      {u"SELECT \"say \"\"hi\"\"\" AS Q FROM SV_MODULE WHERE ID = 1", u"Q", {"say \"hi\""}},
      {u"SELECT ID FROM SV_MODULE WHERE ID < 3 ORDER BY proper_name & 'it''s' DESC", u"ID", {"2", "1"}},
      // Two-digit years: 00 to 29 are 2000 to 2029, 30 to 99 are 1930 to 1999.
      {u"SELECT #1/1/29# AS D FROM SV_MODULE WHERE ID = 1", u"D", {"47119"}},
      {u"SELECT #1/1/30# AS D FROM SV_MODULE WHERE ID = 1", u"D", {"10959"}},
      {u"SELECT #1/1/99# AS D FROM SV_MODULE WHERE ID = 1", u"D", {"36161"}},
      {u"SELECT #1/1/00# AS D FROM SV_MODULE WHERE ID = 1", u"D", {"36526"}},
      {u"SELECT * FROM SV_MODULE WHERE ID = 1 AND #12/31/29# > #1/1/30#", u"ID", {"1"}},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(daotest::Utf8(c.sql));
    std::vector<std::string> got;
    // If the statement raises, the assignment never happens and got stays empty. The case then
    // fails on both the code and the values.
    daotest::DaoError error = Catch([&] { got = Query(c.sql, c.column); });
    EXPECT_EQ(error.code, 0) << daotest::Utf8(error.message);
    EXPECT_EQ(got, c.expected);
  }
}

// One refused text with the engine's error code. The message is compared only when given, so a
// case can pin the code alone.
struct ErrorCase {
  const char16_t* sql;
  long code;
  const char16_t* message;  // nullptr: only the code is checked
};

// Only the error matters here. The column name "ID" is never reached, because each case fails
// while the recordset is opened.
TEST_F(JetDialect, RefusedStatementsRaiseTheEnginesErrors) {
  const ErrorCase cases[] = {
      // An object id holding a quote cuts the string short.
      {u"SELECT * FROM SV_LookUp_Table_Ref WHERE ID_QBZ_SV LIKE 'o'brien'", 3075,
       u"Syntax error in string in query expression 'ID_QBZ_SV LIKE 'o'brien''."},
      {u"SELECT * FROM SV_LookUp_Table_Lang WHERE ID_QBZ_SV LIKE 'it's'", 3075, nullptr},
      {u"SELECT * FROM SV_MODULE WHERE ID = 1 junk", 3075,
       u"Syntax error (missing operator) in query expression 'ID = 1 junk'."},
      {u"SELECT * FROM SV_MODULE WHERE ID = ", 3075, nullptr},
      {u"SELECT * FROM SV_MODULE WHERE Nope = 1", 3061, u"Too few parameters. Expected 1."},
      {u"SELECT Nope FROM SV_MODULE", 3061, nullptr},
      {u"SELECT * FROM NoTable", 3078,
       u"The database engine cannot find the input table or query 'NoTable'. Make sure it exists and that its name "
       u"is spelled correctly."},
      // A text that is no SELECT is taken as a table's name.
      {u"SELEC * FROM SV_MODULE", 3078, nullptr},
      {u"SELECT * FROM SV_MODULE ORDER proper_name", 3138, u"Syntax error in ORDER BY clause."},
      {u"SELECT * FROM", 3131, u"Syntax error in FROM clause."},
      {u"SELECT * FROM SV_MODULE WHERE Nope(ID) = 1", 3085, u"Undefined function 'Nope' in expression."},
      {u"SELECT TOP 99999999999999999999 * FROM SV_MODULE", 3001, nullptr},
      // Totals where the engine refuses them: beside a column not grouped, in a condition, over '*'.
      {u"SELECT ID, MAX(ID) FROM SV_MODULE", 3122, nullptr},
      {u"SELECT * FROM SV_MODULE WHERE ID = Max(ID)", 3096, nullptr},
      {u"SELECT * FROM SV_MODULE ORDER BY Sum(ID)", 3123, nullptr},
      {u"SELECT * FROM SV_MODULE WHERE ID > 1 HAVING ID > 2", 3123, nullptr},
      {u"SELECT Stdev(ID) FROM SV_MODULE", 3085, u"Undefined function 'Stdev' in expression."},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(daotest::Utf8(c.sql));
    daotest::DaoError error = Catch([&] { Query(c.sql, u"ID"); });
    EXPECT_EQ(error.code, c.code) << daotest::Utf8(error.message);
    // The message is compared as UTF-8, so a mismatch prints as readable text.
    if (c.message) {
      EXPECT_EQ(daotest::Utf8(error.message), daotest::Utf8(c.message));
    }
  }
}

// `found` is FindFirst's result. `id` is the current record's ID afterwards, checked on a miss as
// well as on a hit.
struct FindCase {
  const char16_t* criteria;
  bool found;
  const char* id;  // the current record afterwards
};

// FindFirst searches from the start of the set in the set's order, whatever the current record is.
// A miss leaves the current record where it was.
TEST_F(JetDialect, FindFirstMovesToTheFirstMatchInTheSetsOrder) {
  const FindCase cases[] = {
      {u"proper_name >= 'b'", true, "2"},
      {u"proper_name >= 'S'", true, "3"},
      {u"proper_name >= 'zz'", false, "9"},  // no match: the position stays
      {u"DC_ADC_EN LIKE 'sir*'", true, "3"},
      {u"DC_ADC_EN LIKE '*'", true, "1"},
      {u"DC_ADC_FR LIKE '*'", true, "2"},
      {u"ID=9", true, "9"},
      {u"ID = 3", true, "3"},
      {u"ID_TPL LIKE 'dict' AND ID > 2", true, "3"},
  };
  CDaoRecordset rs(&db_);
  // Ordered by proper_name, this set holds IDs 1, 2, 3 and 9 (Andromeda Galaxy, betelgeuse,
  // Sirius, Zeta Reticuli), at positions 0 to 3.
  rs.Open(dbOpenDynaset, u"SELECT * FROM SV_MODULE WHERE ID_TPL LIKE 'dict' ORDER BY proper_name ASC", 0);
  for (const FindCase& c : cases) {
    SCOPED_TRACE(daotest::Utf8(c.criteria));
    // Starting each case at the last record (ID 9) separates the two outcomes. A hit such as
    // proper_name >= 'b' must land on ID 2, the first match, while a miss such as >= 'zz' must
    // leave the record at 9.
    rs.MoveLast();
    EXPECT_EQ(rs.FindFirst(c.criteria), c.found ? TRUE : FALSE);
    EXPECT_EQ(daotest::Utf8(daotest::Text(rs.GetFieldValue(u"ID"))), c.id);
  }
  // All four records match 'dict', so FindFirst gives position 0 and FindNext gives position 1.
  ASSERT_TRUE(rs.FindFirst(u"SV_MODULE LIKE 'dict'"));
  EXPECT_EQ(rs.GetAbsolutePosition(), 0);
  ASSERT_TRUE(rs.FindNext(u"SV_MODULE LIKE 'dict'"));
  EXPECT_EQ(rs.GetAbsolutePosition(), 1);
  // Among IDs 1, 2, 3 and 9, the last with ID < 4 is 3, at position 2. FindPrev from there reaches
  // ID 2 at position 1.
  ASSERT_TRUE(rs.FindLast(u"ID < 4"));
  EXPECT_EQ(rs.GetAbsolutePosition(), 2);
  ASSERT_TRUE(rs.FindPrev(u"ID < 4"));
  EXPECT_EQ(rs.GetAbsolutePosition(), 1);
  // ID 9 lies after the current position, so a backward search misses and the position stays at 1.
  EXPECT_FALSE(rs.FindPrev(u"ID = 9"));
  EXPECT_EQ(rs.GetAbsolutePosition(), 1);
}

// The set holds only PID, sorted. One record sorts before the PID = 1 rows, so the first match is
// at position 1. A PID that no record has makes FindFirst return false.
TEST_F(JetDialect, FindOnTheTreesParentSet) {
  CDaoRecordset rs(&db_);
  rs.Open(dbOpenDynaset, u"Select PID from PG_NavTree order by PID ASC", 0);
  EXPECT_TRUE(rs.FindFirst(u"PID = 1"));
  EXPECT_EQ(rs.GetAbsolutePosition(), 1);
  EXPECT_FALSE(rs.FindFirst(u"PID = 4"));
}

// A criteria text that fails to parse or names nothing raises the engine's error. Checking
// position 0 after each case shows the failed search left the first record current.
TEST_F(JetDialect, BadCriteriaRaiseErrors) {
  const ErrorCase cases[] = {
      {u"Nope = 1", 3070, u"The database engine does not recognize 'Nope' as a valid field name or expression."},
      {u"ID = ", 3077, nullptr},
      {u"proper_name >= 'it's'", 3077, nullptr},
      {u"", 3077, nullptr},
      {u"ID = Max(ID)", 3085, u"Undefined function 'Max' in expression."},
  };
  CDaoRecordset rs(&db_);
  // Ordered by ID, so the record current after Open, at position 0, is the one each failed search
  // must leave in place.
  rs.Open(dbOpenDynaset, u"SELECT * FROM SV_MODULE ORDER BY ID", 0);
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(daotest::Utf8(c.sql));
    daotest::DaoError error = Catch([&] { rs.FindFirst(c.sql); });
    EXPECT_EQ(error.code, c.code) << daotest::Utf8(error.message);
    if (c.message) {
      EXPECT_EQ(daotest::Utf8(error.message), daotest::Utf8(c.message));
    }
    EXPECT_EQ(rs.GetAbsolutePosition(), 0);
  }
}

// Calls the matcher directly, with no database. Each case states whether a value matches a pattern
// under the rules the comments inside the table give.
TEST(JetLike, PatternsMatchAsTheEngineDoes) {
  struct Case {
    const char16_t* value;
    const char16_t* pattern;
    bool match;
  };
  // Several cases need backtracking. For "abcabd" with "*abd", the first "ab" fails at 'c', so '*'
  // must stretch further until "abd" matches at the end.
  const Case cases[] = {
      {u"Andromeda", u"andromeda", true}, {u"Andromeda", u"AND*", true},   {u"Andromeda", u"*MED*", true},
      {u"Andromeda", u"*x*", false},      {u"", u"*", true},               {u"", u"?", false},
      {u"abc", u"a?c", true},             {u"ac", u"a?c", false},          {u"a1c", u"a#c", true},
      {u"abc", u"a#c", false},            {u"b", u"[a-c]", true},          {u"B", u"[a-c]", true},
      {u"d", u"[a-c]", false},            {u"d", u"[!a-c]", true},         {u"a*b", u"a[*]b", true},
      {u"axb", u"a[*]b", false},          {u"100%", u"100%", true},        {u"100x", u"100%", false},
      {u"a_b", u"a_b", true},             {u"axb", u"a_b", false},         {u"aaab", u"*a*b", true},
      {u"abcabd", u"*abd", true},         {u"abab", u"*ab", true},           {u"ab", u"*ab*ab", false},
      {u"xaxbxc", u"*x?*c", true},        {u"Fuß Fuss", u"*SS*ß", true},     {u"Fuß", u"*S", false},         {u"mississippi", u"*sip*", true}, {u"[x", u"[x", true},
      // Every letter has its case; accents are kept apart; ranges follow the order of text.
      {u"Ärger", u"ärger", true},         {u"ÉCLIPSE", u"é*", true},       {u"Eclipse", u"é*", false},
      {u"Øresund", u"ø?esund", true},     {u"Arger", u"ärger", false},     {u"ä", u"[a-z]", true},
      {u"Ä", u"[!a-z]", false},           {u"5", u"[a-z]", false},         {u"Straße", u"STRA?E", true},
      {u"STRASSE", u"straße", true},      {u"STRAẞE", u"straße", true},     {u"Ǆ", u"ǆ", true},
      // ß is ss in plain characters (and [ß], which is the character ß), and one character for
      // '?' and sets.
      {u"STRASSE", u"straße*", true},     {u"Straße", u"*SS*", true},       {u"Straße", u"stras?e", false},
      {u"Straße", u"stra[r-t]e", true},  {u"Strasse", u"stra[ß-ß]e", false},
      {u"Straße", u"stra[ß]e", true},     {u"Strasse", u"stra[ß]e", true}, {u"Großer Hund", u"*GROSSER*", true},
      // Decomposed text matches as composed, in the value and in the pattern.
      {u"A\u0308rger", u"ä?ger", true},   {u"A\u0308rger", u"a*", false},  {u"Ärger", u"a\u0308r*", true},
      // A letter with marks no composed letter holds is one character, in whatever order its
      // marks are written (both orders are the same text).
      {u"q\u0323\u0301x", u"q*", false},  {u"q\u0301\u0323x", u"q*", false}, {u"q\u0323\u0301x", u"?x", true},
      {u"q\u0301\u0323x", u"?x", true},   {u"q\u0323\u0301x", u"q??x", false}, {u"q\u0301\u0323x", u"Q\u0323\u0301*", true},
      {u"q\u0301 x", u"*[!a-z]x", true},  {u"xq\u0301", u"*[!a-z]", false},
      // Characters the order of text ignores count, in the equality and in its widened form.
      {u"ab", u"a\x07b", false},          {u"ab", u"a\x07b*", false},      {u"a\x07b", u"a\x07b", true},
      {u"a\x07b", u"a\x07b*", true},      {u"", u"\x7f", false},           {u"", u"\x7f*", false},
      {u"\x7f", u"\x7f", true},           {u"\x7f", u"\x01", false},       {u"a\u00ADb", u"ab", false},
      // '#' is every digit 0-9 and nothing else; '-' first or last in a set is itself.
      {u"0", u"#", true},  {u"1", u"#", true},  {u"2", u"#", true},  {u"3", u"#", true},  {u"4", u"#", true},
      {u"5", u"#", true},  {u"6", u"#", true},  {u"7", u"#", true},  {u"8", u"#", true},  {u"9", u"#", true},
      {u"x", u"#", false}, {u"/", u"#", false}, {u":", u"#", false}, {u"12", u"#", false}, {u"\u0663", u"#", false},
      {u"a", u"[a-]", true},              {u"-", u"[a-]", true},              {u"b", u"[a-]", false},
      {u"-", u"[-a]", true},              {u"b", u"[!a-]", true},             {u"-", u"[!a-]", false},
  };
  // A failure message shows both the value and the pattern in UTF-8.
  for (const Case& c : cases) {
    EXPECT_EQ(nux::dao::LikeMatch(c.value, c.pattern), c.match)
        << daotest::Utf8(c.value) << " LIKE " << daotest::Utf8(c.pattern);
  }
}

// Translate turns the engine's statement into SQL that selects rowids, plus a statement that reads
// one record by rowid.
TEST(JetTranslate, LiteralPatternsBecomeEqualitiesThatUseAnIndex) {
  // Values become parameters, so that look-ups of different ids share one statement.
  nux::dao::Statement st = nux::dao::Translate(u"SELECT * FROM SV_LookUp_Table_Ref WHERE ID_QBZ_SV LIKE 'NDSO31'");
  // A pattern without wildcards becomes an equality under the NUXTEXT collation, with the value
  // passed as ?1 and not written into the text.
  EXPECT_EQ(st.sql,
            "SELECT rowid FROM \"SV_LookUp_Table_Ref\" WHERE (\"ID_QBZ_SV\" COLLATE NUXTEXT = ?1) ORDER BY rowid");
  EXPECT_EQ(st.rowSql, "SELECT * FROM \"SV_LookUp_Table_Ref\" WHERE rowid = ?1");
  ASSERT_EQ(st.params.size(), 1u);
  EXPECT_EQ(st.params[0].text, u"NDSO31");
  // A different id produces the same SQL text, which shows that the value lives only in the
  // parameters.
  EXPECT_EQ(nux::dao::Translate(u"SELECT * FROM SV_LookUp_Table_Ref WHERE ID_QBZ_SV LIKE 'plnt4'").sql, st.sql);

  // [*] is a set holding a literal star, so the pattern has no wildcard left and its parameter is
  // the plain text a*b.
  st = nux::dao::Translate(u"SELECT * FROM SV_MODULE WHERE File LIKE 'a[*]b'");
  ASSERT_EQ(st.params.size(), 1u);
  EXPECT_EQ(st.params[0].text, u"a*b");
  // A prefix pattern is bounded by a range the index can seek.
  st = nux::dao::Translate(u"SELECT * FROM SV_MODULE WHERE DC_ADC_EN LIKE 'Sir*'");
  // For 'Sir*' the seek range runs from "Sir" (?2) up to, but not including, "Sir" followed by
  // U+FFFF (?3). Inside that range, nux_like with ?1 still decides each row.
  EXPECT_NE(st.sql.find("\"DC_ADC_EN\" COLLATE NUXTEXT >= ?2 AND \"DC_ADC_EN\" COLLATE NUXTEXT < ?3 AND "
                        "nux_like(\"DC_ADC_EN\", ?1)"),
            std::string::npos)
      << st.sql;
  ASSERT_EQ(st.params.size(), 3u);
  EXPECT_EQ(st.params[1].text, u"Sir");
  EXPECT_EQ(st.params[2].text, u"Sir\uFFFF");
}

}  // namespace

namespace {

TEST_F(JetDialect, LongAndDeepConditionsRunAsOneFlatList) {
  std::u16string ands, ors, deep = u"ID = 5";
  // The AND chain, "ID <> 1000" through "ID <> 1199", excludes no record. The OR chain, "ID =
  // 1000" through "ID = 1198" and then "ID = 3", matches only record 3. Its operator is lowercase
  // "or". The deep condition is "ID = 5" wrapped in 200 bracket pairs.
  for (int i = 0; i < 200; ++i) {
    ands += (i ? u" AND " : u"") + (u"ID <> " + nux::FromUtf8(std::to_string(1000 + i)));
    ors += (i ? u" or " : u"") + (u"ID = " + nux::FromUtf8(std::to_string(i < 199 ? 1000 + i : 3)));
    deep = u"(" + deep + u")";
  }
  // 200 terms of one operator, 200 brackets deep, and both at once.
  EXPECT_EQ(Query(u"SELECT * FROM SV_MODULE WHERE " + ands + u" AND ID < 3 ORDER BY ID", u"ID"),
            (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Query(u"SELECT * FROM SV_MODULE WHERE " + ors, u"ID"), (std::vector<std::string>{"3"}));
  EXPECT_EQ(Query(u"SELECT * FROM SV_MODULE WHERE " + deep, u"ID"), (std::vector<std::string>{"5"}));
  // The deep condition selects 5 and the OR chain selects 3, so their union in ID order is 3, 5.
  EXPECT_EQ(Query(u"SELECT * FROM SV_MODULE WHERE " + deep + u" OR (" + ors + u") ORDER BY ID", u"ID"),
            (std::vector<std::string>{"3", "5"}));
  CDaoRecordset rs(&db_);
  rs.Open(dbOpenDynaset, u"SELECT * FROM SV_MODULE ORDER BY ID", 0);
  // The same long texts also work as criteria, not only inside a statement.
  EXPECT_TRUE(rs.FindFirst(deep.c_str()));
  EXPECT_TRUE(rs.FindFirst(ors.c_str()));

  // A chain of one operator is one bracket pair, not one a term.
  // Comparisons with numbers keep a number column's index usable; texts compare in their order.
  nux::dao::Criteria c = nux::dao::TranslateCriteria(u"a = 1 AND b = -2 AND c = '3' OR d = #1/2/2003#");
  EXPECT_EQ(c.sql, "(((\"a\" = ?1) AND (\"b\" = (-?2)) AND (\"c\" COLLATE NUXTEXT = ?3)) OR (\"d\" = ?4))");
  EXPECT_EQ(nux::dao::TranslateCriteria(u"((((a = 'x'))))").sql, "(\"a\" COLLATE NUXTEXT = ?1)");
  // Text deeper than the parser takes is refused as too complex, not a crash.
  std::u16string tooDeep = std::u16string(5000, u'(') + u"ID = 1" + std::u16string(5000, u')');
  EXPECT_EQ(Catch([&] { Query(u"SELECT * FROM SV_MODULE WHERE " + tooDeep, u"ID"); }).code, 3360);
  std::u16string nots;
  for (int i = 0; i < 5000; ++i) nots += u"NOT ";
  EXPECT_EQ(Catch([&] { rs.FindFirst((nots + u"ID = 1").c_str()); }).code, 3360);
}

}  // namespace

namespace {

// A table whose name holds a quote: its name is written into the layer's own look-ups.
TEST(JetNames, ATableNameWithAQuoteIsFoundAndItsCounterCounts) {
  // Uses its own new database instead of the fixture's, because it creates a table and writes to
  // it.
  nuxtest::TempDir dir;
  const std::u16string path = daotest::Win(dir.path() + "/names.mdb");
  CDaoDatabase db;
  db.Create(path.c_str());
  // Inside square brackets, the apostrophes are part of the table's name.
  db.Execute(u"CREATE TABLE [O'Brien's] (ID COUNTER, Name TEXT(20))");
  db.Execute(u"INSERT INTO [O'Brien's] (Name) VALUES ('one')");
  CDaoRecordset rs(&db);
  rs.Open(dbOpenDynaset, u"SELECT * FROM [O'Brien's]", 0);
  // After AddNew and before Update, the COUNTER field already holds 2, the value after the one row
  // inserted above.
  rs.AddNew();
  EXPECT_EQ(rs.GetFieldValue(u"ID").lVal, 2);
  rs.SetFieldValue(u"Name", u"two");
  rs.Update();
  rs.Close();
  // The name is written in lowercase here, so the table must be found without regard to case. Both
  // rows come back in ID order.
  rs.Open(dbOpenDynaset, u"SELECT * FROM [o'brien's] ORDER BY ID", 0);
  EXPECT_EQ(Column(rs, u"Name"), (std::vector<std::string>{"one", "two"}));
}

}  // namespace
