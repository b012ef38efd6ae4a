// The content database's queries, as the library's parts issue them, against the test content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/VariantText.h"
#include "dao/dao.h"
#include "nuxsv_env.h"

namespace nuxsvtest {
namespace {

// Each test gets the test content built afresh and opened exclusive and read-only with its
// password, so no case sees another test's changes.
class ContentQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildContentDatabase(u"C:\\Content.mdb");
    db.Open(u"C:\\Content.mdb", TRUE, TRUE, u";pwd=7C0E91AF3B58");
  }

  // The values of one column over the whole recordset, in its order.
  std::vector<std::string> Column(const char16_t* sql, const char16_t* column) {
    // A query that matches nothing leaves the recordset at its end at once, so the loop never runs
    // and the result is an empty vector.
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, sql, 0);
    std::vector<std::string> values;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      CVariantText v;
      // Column names are matched whatever their letter case: the cases ask for "PROPER_NAME",
      // "id_tpl" and "title" and still get values.
      rs.GetFieldValue(column, v);
      values.push_back(Utf8(v.ToString()));
    }
    return values;
  }

  // Declared before db, so it is set up before the database is opened and torn down after the
  // database is destroyed.
  nuxtest::ScopedPlatformRoot root;
  CDaoDatabase db;
};

using Rows = std::vector<std::string>;

// Each case runs one query text and compares one column over all rows in order; an empty Rows
// means the query must match nothing.
TEST_F(ContentQueries, TextsOfTheLibrary) {
  const struct {
    const char16_t* sql;
    const char16_t* column;
    Rows rows;
  } cases[] = {
      {u"SELECT * FROM SV_Module WHERE ID=5", u"proper_name", {"Andromedagalaxie"}},
      {u"SELECT * FROM SV_MODULE WHERE File LIKE 'M31.JPG'", u"ID_QBZ_SV", {"pgal7"}},
      {u"SELECT * FROM SV_MODULE WHERE FILE like 'halley.htm'", u"ID", {"8"}},
      {u"SELECT * FROM SV_MODULE WHERE ID_QBZ_SV like 'ncmt1'", u"PROPER_NAME",
       {"Halleyscher Komet"}},
      {u"SELECT * FROM SV_Module WHERE ID_QBZ_SV LIKE 'DICT3'", u"id_tpl", {"dict"}},
      {u"SELECT * FROM SV_MODULE WHERE ID_TPL LIKE 'dict' ORDER BY proper_name ASC", u"proper_name",
       {"Aldebaran", "Beteigeuze", "Halleyscher Komet", "Sirius"}},
      {u"SELECT * FROM SV_MODULE WHERE ID_TPL LIKE 'dict' ORDER BY DC_ADC_EN", u"DC_ADC_EN",
       {"Aldebaran", "Betelgeuse", "Halley's Comet", "Sirius"}},
      {u"SELECT * FROM SV_MODULE WHERE ID_TPL LIKE 'dict' ORDER BY DC_ADC_FR", u"DC_ADC_FR",
       {"Aldebaran", "B\u00e9telgeuse", "Com\u00e8te de Halley", "Sirius"}},
      {u"SELECT * FROM SV_Module WHERE ID_TPL LIKE 'dctb' ORDER BY proper_name", u"proper_name",
       {"Die hellsten Sterne"}},
      {u"SELECT * FROM SV_MODULE WHERE ID=3", u"SV_MODULE", {"dict"}},
      // The search: module filters, then the words' condition.
      {u"SELECT * FROM SV_MODULE WHERE SV_MODULE LIKE 'dict' OR SV_MODULE LIKE 'recb' OR  "
       u"(SearchText LIKE '*orion*') ORDER BY proper_name ASC",
       u"proper_name",
       {"Aldebaran", "Beteigeuze", "Die hellsten Sterne", "Halleyscher Komet", "Sirius", "Sternbild Orion"}},
      {u"SELECT * FROM SV_MODULE WHERE (SV_MODULE LIKE 'dict' OR SV_MODULE LIKE 'recb') AND "
       u"(SearchText LIKE '*orion*') ORDER BY proper_name ASC",
       u"proper_name",
       {"Beteigeuze", "Sternbild Orion"}},
      {u"SELECT * FROM SV_MODULE WHERE (SearchText LIKE '*stern*' AND NOT SearchText LIKE '*tabelle*') "
       u"ORDER BY ID ASC",
       u"ID",
       {"1"}},
      {u"SELECT * FROM SV_MODULE WHERE (SearchText LIKE '*100%*') ORDER BY ID ASC", u"ID", {"7"}},
      {u"SELECT * FROM SV_MODULE WHERE (SearchText LIKE '*76 Jahre*') ORDER BY ID ASC", u"ID", {"8"}},
      // The look-ups.
      {u"SELECT * FROM SV_LookUp_Table_Ref WHERE ID_QBZ_SV LIKE 'nstr1234'", u"SV_objectId_Lookup", {"1234"}},
      {u"SELECT * FROM SV_LookUp_Table_Ref WHERE ID_QBZ_SV LIKE 'NSTR12*'", u"SV_TypeId_Lookup", {"NSTR"}},
      {u"SELECT * FROM SV_LookUp_Table_Ref WHERE ID_QBZ_SV LIKE 'cnst6#'", u"RB_objectId_Lookup", {"1"}},
      {u"SELECT * FROM SV_LookUp_Table_Ref WHERE ID_QBZ_SV LIKE 'NS''TR'", u"ID_QBZ_SV", {}},
      {u"SELECT * FROM SV_LookUp_Table_Lang WHERE ID_QBZ_SV LIKE 'nstr70890'", u"proper_name", {"Barnard's Stern"}},
      // The navigation trees.
      {u"SELECT ID,PID,Title FROM RB_NavTree WHERE PID=0 ORDER BY Title", u"Title", {"Planeten", "Sternbilder"}},
      {u"SELECT ID,PID,Title FROM RB_NavTree WHERE PID=1 ORDER BY ID", u"title", {"Orion"}},
      {u"SELECT * FROM HP_Nav_Tree WHERE ID_TA_HTML LIKE 'HELP2'", u"ID", {"1", "2"}},
      {u"SELECT * FROM PG_NavTree WHERE ID=3", u"Title", {"Andromeda"}},
  };
  for (const auto& c : cases) {
    // Labels any failure with the query text, since every case runs in the same loop.
    SCOPED_TRACE(Utf8(CString(c.sql)));
    // A failing query throws an MFC exception by pointer; catching it and recording a failure lets
    // the remaining cases still run.
    try {
      EXPECT_EQ(Column(c.sql, c.column), c.rows);
    } catch (CException* e) {
      // 255 of the 256 characters are passed, so the message always ends with a zero.
      WCHAR message[256] = {};
      e->GetErrorMessage(message, 255);
      e->Delete();
      ADD_FAILURE() << Utf8(CString(message));
    }
  }
}

// Each value is pasted between the quotes of the same LIKE text. In these patterns '*' matches any
// run, '[n]' and '[!n]' a class and its negation, and a doubled quote one quote character. So
// 'NS''TR' looks for NS'TR and finds nothing. The value x' OR ID_QBZ_SV LIKE 'cnst60 ends the
// literal early, and the text becomes LIKE 'x' OR ID_QBZ_SV LIKE 'cnst60', which matches cnst60
// alone.
TEST_F(ContentQueries, OneTextWithManyValues) {
  // The look-ups run one text with another value each time; whatever the value holds, each
  // answers for its own value.
  const struct {
    const char16_t* value;
    Rows ids;
  } cases[] = {
      {u"NSTR1234", {"NSTR1234"}},
      {u"nstr91262", {"NSTR91262"}},
      {u"NSTR12*", {"NSTR1234"}},
      {u"*5", {"plnt5"}},
      {u"NSTR1234", {"NSTR1234"}},
      {u"", {}},
      {u"NS''TR", {}},
      {u"x' OR ID_QBZ_SV LIKE 'cnst60", {"cnst60"}},
      {u"[n]str1234", {"NSTR1234"}},
      {u"[!n]str1234", {}},
      {u"plnt5", {"plnt5"}},
  };
  for (const auto& c : cases) {
    std::u16string sql = std::u16string(u"SELECT * FROM SV_LookUp_Table_Ref WHERE ID_QBZ_SV LIKE '") + c.value + u"'";
    // Rows come back with the stored spelling: 'nstr91262' answers "NSTR91262".
    EXPECT_EQ(Column(sql.c_str(), u"ID_QBZ_SV"), c.ids) << Utf8(CString(sql.c_str()));
  }
}

// The texts cover accented letters, CJK characters, a character outside the 16-bit range stored as
// a surrogate pair, the empty text and the euro sign. Each text goes into both a TEXT and a MEMO
// column.
TEST(ContentTexts, KeepEveryCharacter) {
  nuxtest::ScopedPlatformRoot root;
  const char16_t* const texts[] = {u"Sirius", u"B\u00e9telgeuse \u00c4\u00d6\u00dc\u00df", u"\u7e54\u5973\u661f",
                                   u"\U0001D6FC Centauri", u"", u"a\u20ACb"};
  CDaoDatabase db;
  db.Create(u"C:\\texts.mdb");
  db.Execute(u"CREATE TABLE T (ID LONG, Name TEXT(100), Body MEMO)");
  int id = 0;
  for (const char16_t* t : texts) {
    std::u16string quoted;
    // Doubles any quote so that each text stays one SQL literal.
    for (const char16_t* p = t; *p; ++p) quoted += *p == u'\'' ? std::u16string(u"''") : std::u16string(1, *p);
    // The six texts get IDs 0 to 5. Each is a single digit built from '0' plus the counter.
    db.Execute((u"INSERT INTO T VALUES (" + std::u16string(1, char16_t(u'0' + id++)) + u", '" + quoted + u"', '" +
                quoted + u"')")
                   .c_str());
  }
  CDaoRecordset rs(&db);
  rs.Open(dbOpenDynaset, u"SELECT * FROM T ORDER BY ID", 0);
  // Ordering by ID returns the rows in the same order as the texts array.
  for (const char16_t* t : texts) {
    ASSERT_FALSE(rs.IsEOF());
    for (const char16_t* column : {u"Name", u"Body"}) {
      COleVariant v;
      rs.GetFieldValue(column, v);
      // Even the empty text must come back as a string, not as a null.
      ASSERT_EQ(v.vt, VT_BSTR);
      // The length is taken from the BSTR, so every UTF-16 unit is compared, both halves of a
      // surrogate pair included.
      EXPECT_EQ(std::u16string(v.bstrVal, SysStringLen(v.bstrVal)), std::u16string(t));
    }
    rs.MoveNext();
  }
}

// FindFirst searches the dynaset in its ORDER BY order. 'hal*' lands on ID 8 (Halleyscher Komet),
// and a pattern matching no row returns false.
TEST_F(ContentQueries, WordListSeek) {
  CDaoRecordset rs(&db);
  rs.Open(dbOpenDynaset, u"SELECT * FROM SV_MODULE WHERE ID_TPL LIKE 'dict' ORDER BY DC_ADC_DE", 0);
  ASSERT_TRUE(rs.FindFirst(u"DC_ADC_DE LIKE 'hal*'"));
  CVariantText v;
  rs.GetFieldValue(u"ID", v);
  EXPECT_EQ(Utf8(v.ToString()), "8");
  EXPECT_FALSE(rs.FindFirst(u"DC_ADC_DE LIKE 'zz*'"));
}

// The three queries fail in different ways: an unbalanced quote, a missing table and a missing
// column. Each must throw a CDaoException from Open rather than return an empty recordset.
TEST_F(ContentQueries, FailuresAreDatabaseExceptions) {
  for (const char16_t* sql : {u"SELECT * FROM SV_LookUp_Table_Ref WHERE ID_QBZ_SV LIKE 'NS'TR'",
                              u"SELECT * FROM SV_Missing WHERE ID=1", u"SELECT * FROM SV_MODULE WHERE Missing=1"}) {
    CDaoRecordset rs(&db);
    bool thrown = false;
    try {
      rs.Open(dbOpenDynaset, sql, 0);
    } catch (CDaoException* e) {
      thrown = true;
      e->Delete();
    }
    EXPECT_TRUE(thrown) << Utf8(CString(sql));
  }
}

}  // namespace
}  // namespace nuxsvtest
