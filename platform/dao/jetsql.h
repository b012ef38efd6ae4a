// The SQL dialect of the desktop database engine, translated to SQLite.
//
// A small parser reads the engine's SQL (tokens, expressions, SELECT, INSERT, UPDATE, DELETE,
// CREATE/DROP TABLE and INDEX) and writes the SQLite statements that do the same:
//  - names may be [bracketed]; table and column names have no case;
//  - LIKE uses the engine's wildcards: * any text, ? one character, # one digit 0-9, [abc],
//    [a-z], [!...] (a '-' first or last in a set is itself); it compares without case, % and _
//    are plain characters, and NULL matches nothing; a pattern without wildcards becomes an
//    equality, so that an index answers it, and agrees with the wildcards' own matching (what
//    'abc' finds, 'abc*' finds too);
//  - =, <>, <, <=, >, >=, BETWEEN, IN and ORDER BY compare texts in the order of kTextCollation:
//    without case for every letter, with accents kept apart, "ß" as "ss", decomposed letters as
//    composed ones; texts are equal only when their foldings are (nux::Collate);
//  - INSERT and UPDATE check each value against its column's declaration (WriteSql);
//  - a SELECT of one table is a dynaset over its records; a SELECT with totals (COUNT, SUM,
//    AVG, MIN, MAX, FIRST, LAST), GROUP BY or HAVING, or over several tables joined (INNER,
//    LEFT and RIGHT JOIN ... ON, in the engine's nested brackets, or a list), is a snapshot: its
//    records are copied when a recordset opens it, and it cannot be updated. A column of a
//    select list, HAVING or ORDER BY that is neither grouped nor inside a total is refused, as
//    the engine refuses it (3122); groups compare their texts as = does;
//  - x IN (SELECT ...) is a subquery of the same dialect;
//  - IIf, Nz, Len, Left, Mid, Right, UCase, LCase, Trim, LTrim, RTrim and Format of dates
//    are the engine's functions (UCase and LCase change every letter, ß stays ß);
//  - 'text' and "text" are strings, #date# literals are dates, TRUE is -1;
//  - & joins texts, \ divides whole numbers, MOD is the remainder.
// A SELECT becomes two queries: one for the row ids of the records it selects, in its order,
// and one that reads a record's columns by row id, so that recordsets can move freely.
//
// Errors are thrown as JetError with the engine's error number and message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com/oleauto.h"

namespace nux::dao {

struct JetError {
  long code;
  std::u16string message;
};

// Error numbers used by the layer.
enum : long {
  kErrInvalidArgument = 3001,
  kErrNoCurrentRecord = 3021,
  kErrUpdateWithoutEdit = 3020,
  kErrDuplicateKey = 3022,
  kErrFileNotFound = 3024,
  kErrReadOnly = 3027,
  kErrNotValidPassword = 3031,
  kErrInvalidPath = 3044,
  kErrFileInUse = 3045,
  kErrTooFewParameters = 3061,
  kErrCannotExecuteSelect = 3065,
  kErrUnknownFieldInExpression = 3070,
  kErrSyntaxInQueryExpression = 3075,
  kErrSyntaxInExpression = 3077,
  kErrTableNotFound = 3078,
  kErrUndefinedFunction = 3085,
  kErrInvalidStatement = 3129,
  kErrSyntaxInFrom = 3131,
  kErrSyntaxInInsert = 3134,
  kErrSyntaxInOrderBy = 3138,
  kErrSyntaxInSelect = 3141,
  kErrCharactersAfterEnd = 3142,
  kErrSyntaxInUpdate = 3144,
  kErrFieldTooSmall = 3163,
  kErrRecordDeleted = 3167,
  kErrDatabaseExists = 3204,
  kErrLocked = 3218,
  kErrItemNotFound = 3265,
  kErrSyntaxInCreateTable = 3290,
  kErrSyntaxInIndex = 3289,
  kErrUnrecognizedFormat = 3343,
  kErrNumericOverflow = 3349,
  kErrQueryTooComplex = 3360,
  kErrTypeConversion = 3421,
  kErrObjectInvalid = 3420,
  kErrTableExists = 3010,
  kErrAggregateInWhere = 3096,
  kErrNotPartOfAggregate = 3122,
  kErrGroupOnStar = 3123,
  kErrSyntaxInJoin = 3135,
  kErrNotUpdatable = 3326,
  kErrEngine = 3000,
};

[[noreturn]] void ThrowJet(long code, std::u16string message);

// The name under which each connection knows the order of text (case-insensitive,
// accent-sensitive, the general language order). Text columns are declared with it and every
// comparison, LIKE and ORDER BY on text uses it, so indexes, seeks and ordered scans agree.
inline constexpr const char* kTextCollation = "NUXTEXT";

// The values written in a statement's text. They are bound as parameters ?1, ?2 ... so
// that statements differing only in their values share one prepared statement.
struct Literal {
  enum Kind { Text, Integer, Real } kind = Text;
  std::u16string text;
  int64_t integer = 0;
  double real = 0;
  // Where the value comes from: the how-manieth string or number of the text (-1: none), and
  // what was made of it. Statements that differ only in their values are translated once.
  enum Use { AsWritten, PatternText, PatternPrefix, PatternPrefixEnd } use = AsWritten;
  int source = -1;
};
inline constexpr int kFirstLiteralParam = 1;
inline constexpr int kReadAhead = 64;
// The most records a snapshot (a join or totals) holds: a query that selects more fails with
// "System resource exceeded." instead of filling the disk.
inline constexpr long kMaxResultRecords = 10'000'000;

struct PreparedForms;  // what the database layer keeps with a statement it has run

struct Statement {
  enum Kind { Select, Insert, Update, Delete, CreateTable, CreateIndex, DropTable, DropIndex };
  Kind kind = Select;
  std::u16string table;           // the table the statement is on
  std::string sql;                // Select: the row-id query; others: the statement
  std::string rowSql;             // Select: the columns of one record, ?1 = its row id
  // Select: the row ids with the columns of up to kReadAhead records, ?1.. = their row ids (the
  // ones not bound are NULL and match nothing), for reading a scan's records a block at a time.
  std::string blockSql;
  // Select: for a condition that picks records by one value (a look-up), the row ids with
  // the columns (rowid first), so that the first record needs no second query; else empty.
  std::string keysWithColumnsSql;
  std::vector<std::string> more;  // further statements (the indexes of CREATE TABLE)
  // Insert and Update: the columns written (Insert without a list: none, the table's columns
  // in their order) and each one's value as SQL, so that the database can check every value
  // against its column's declaration (WriteSql).
  std::vector<std::u16string> writeColumns;
  std::vector<std::string> writeValues;
  std::string writeWhere;  // Update: its " WHERE ..." clause
  // Select: a snapshot (see above): `sql` is the whole query, whose records a recordset copies
  // when it opens; rowSql and blockSql are empty. `typeSql`, when not empty, selects for each
  // field of the query the column whose type it has (NULL for none), so that a total of a
  // column (MIN, MAX, FIRST, LAST) is declared as the column is.
  bool snapshot = false;
  std::string typeSql;
  std::vector<Literal> params;    // of `sql`
  bool reusable = false;          // every value is a parameter that comes from the text
  // Filled by the database that translated the statement, so that running it again looks
  // nothing up by its text.
  mutable std::shared_ptr<PreparedForms> prepared;
  bool Writes() const { return kind != Select; }
};

// Whether the table declares the column CURRENCY. Such a column stores its value in
// ten-thousandths, a 64-bit integer (as a recordset writes it); every expression of a
// translation reads it through nux_cy, in currency units, so that arithmetic, comparisons with
// literals and ordering see the amount. A plain select-list column reads the stored value.
using CurrencyColumn = bool (*)(const void* context, std::u16string_view table, std::u16string_view column);

// Translates one statement; throws JetError for text the engine would refuse. Without
// `isCurrency`, no column is taken for a currency column.
Statement Translate(std::u16string_view jetSql, CurrencyColumn isCurrency = nullptr, const void* context = nullptr);

// The statement's shape: its tokens with each string and number replaced by a mark of its
// kind. Statements of one shape translate alike but for their values. Empty when the text
// cannot be read (Translate then reports why). `values` receives the strings and numbers.
// `firstString`, when given, receives where the first string's text lies (after its opening
// quote, up to its closing quote) and its quote character.
struct StringSpan {
  size_t begin = 0;
  size_t end = 0;
  char16_t quote = 0;
};
std::u16string ShapeOf(std::u16string_view jetSql, std::vector<std::u16string>& values,
                       StringSpan* firstString = nullptr);
// The mark of a string in a shape: how it can be used as a LIKE pattern.
char16_t PatternMark(std::u16string_view text);
// The parameters of `model` (a reusable statement) for the values of another text of its shape.
std::vector<Literal> ReuseParams(const Statement& model, const std::vector<std::u16string>& values);
std::vector<Literal> ReuseParams(const Statement& model, const std::u16string_view* values, size_t count);
// The same into `params`, whose room is reused.
void ReuseParams(const Statement& model, const std::u16string_view* values, size_t count, std::vector<Literal>& params);

// The SQL of an Insert or Update whose every value passes through `check` (the name of an SQL
// function taking the value and its column's declaration) when its column's declaration is
// known: `declOf` gives it for a column name (nullptr: unknown, the value goes unchecked), and
// `tableColumns` are the table's columns in order, for an Insert without a column list.
std::string WriteSql(const Statement& st, const char* check, const std::vector<std::u16string>& tableColumns,
                     const std::string* (*declOf)(const void* context, std::u16string_view column),
                     const void* context);

// Translates a criteria expression (FindFirst) into an SQLite expression.
struct Criteria {
  std::string sql;
  std::vector<Literal> params;
};
Criteria TranslateCriteria(std::u16string_view criteria, std::u16string_view table = {},
                           CurrencyColumn isCurrency = nullptr, const void* context = nullptr);

// A name as an SQLite identifier: "name" with inner quotes doubled, in UTF-8.
std::string QuoteName(std::u16string_view name);
std::string QuoteText(std::u16string_view text);

// The engine's LIKE: true when the value matches the pattern, without case.
bool LikeMatch(std::u16string_view value, std::u16string_view pattern);
// The same with a pattern compiled once, for matching many values.
struct LikePattern;
std::shared_ptr<const LikePattern> CompileLike(std::u16string_view pattern);
bool LikeMatch(std::u16string_view value, const LikePattern& pattern);
// A text that reads as a date (m/d/y or y-m-d, optionally with a time, as in a #...# literal):
// the date's value; false for any other text.
bool ParseDateText(std::u16string_view text, double& out);

// The text a pattern stands for when it has no wildcards ([*] and the like are literal
// characters); false when it has some.
bool LikeLiteral(std::u16string_view pattern, std::u16string& literal);

// Field types of the engine (dbBoolean ... dbMemo) and their SQLite column declarations.
std::string ColumnDecl(short dbType, long size, bool autoIncrement);
struct DeclInfo {
  short dbType;  // 0 when the declaration is not known
  VARTYPE vt;    // VT_EMPTY when not known: the value's own storage class decides
  long size;
};
DeclInfo ParseDecl(std::string_view decl);

}  // namespace nux::dao
