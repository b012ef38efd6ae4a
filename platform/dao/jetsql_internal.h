// Internals of the translator of the engine's SQL dialect, shared by its source files
// (jetsql*.cpp): the tokens, the values an expression is translated to, the parser with its
// expression grammar, and the helpers of literals and LIKE patterns that several of them use.
// Not for use outside platform/dao.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "dao/jetsql.h"

namespace nux::dao::jet {

inline std::u16string U16(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// Keywords and function names are plain ASCII words.
inline bool EqualNoCase(std::u16string_view a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (nux::LowerAscii(a[i]) != nux::LowerAscii(char16_t(b[i]))) return false;
  }
  return true;
}

// How deep brackets, NOT and signs may nest in one expression. Deeper text is refused with the
// engine's error before it can exhaust the stack.
constexpr int kMaxExpressionDepth = 256;

// ---- tokens (jetsql_lexer.cpp) --------------------------------------------------
enum class Tok { End, Name, Bracket, String, BadString, Number, Date, BadDate, Op };

struct Token {
  Tok kind;
  std::u16string text;  // names, bracketed names and strings without their quotes; operators
  size_t pos;           // offset in the statement
  size_t end;
};

inline bool NameStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80; }
inline bool NameChar(char16_t c) { return NameStart(c) || (c >= u'0' && c <= u'9') || c == u'$'; }
inline bool Digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Splits a statement into tokens. Unterminated strings and dates become one bad token each
// that runs to the end, which the parser turns into the engine's error for the clause.
std::vector<Token> Lex(std::u16string_view s, long syntaxCode, const std::u16string& syntaxMessage);

// ---- expressions (jetsql_expr.cpp) ----------------------------------------------
// Thrown inside an expression; the clause that holds it turns it into the engine's error.
struct ExprFail {
  bool badString;
  std::u16string function;  // an unknown function's name
};

struct Value {
  std::string sql;
  int param = -1;   // the literal's parameter, when it is one
  int source = -1;  // the how-manieth string or number of the text it was written as
  bool equality = false;  // a comparison for equality (or a LIKE without wildcards)
  bool isColumn = false;
  bool isString = false;  // a string literal (its text in `text`)
  bool isNumber = false;  // a number or date literal, possibly signed
  std::u16string text;
  // MIN, MAX, FIRST and LAST of a plain column give a value of the column's type: the column
  // (as a select list reads it), so that a result's field is declared as the column is.
  std::string typeSource;
};

// A column an expression reads outside an aggregate function, as written.
struct ColumnRef {
  std::u16string qualifier;  // the table or alias before the dot; empty when none
  std::u16string name;
};

inline std::string Utf8(std::u16string_view s) { return nux::ToUtf8(s); }

// Parses the date of a #...# literal: m/d/y or y-m-d, optionally followed by a time.
bool ParseDateLiteral(std::u16string_view text, double& out);
// A number as written: an integer when it has no fraction or exponent and fits, else a real.
Literal NumberValue(const std::u16string& text);

inline std::string Collate() { return std::string(" COLLATE ") + kTextCollation; }

// A column read by an expression is written with this byte before its quoted name until the
// table's columns are known (ResolveColumns): a currency column is then read in currency units.
// UTF-8 text never holds the byte, so no name or inline text can be taken for it.
constexpr char kColumnMark = '\xFF';

// The column itself, as a plain select-list item reads it (its stored value and declaration).
std::string Unmarked(const std::string& sql);
// Each marked column of `sql` as the expression reads it: through nux_cy when the table
// declares it CURRENCY, else as it stands.
void ResolveColumns(std::string& sql, std::u16string_view table, CurrencyColumn isCurrency, const void* context);

// ---- LIKE patterns (jetsql_like.cpp) --------------------------------------------
// A pattern of plain characters followed by one '*': the characters; false otherwise.
bool PrefixPattern(std::u16string_view pattern, std::u16string& prefix);
// A text after all texts that begin with the prefix, in the collation's order.
std::u16string PrefixEnd(const std::u16string& prefix);

// ---- the parser (its expression grammar in jetsql_expr.cpp) ---------------------
class Parser {
 public:
  Parser(std::u16string_view source, std::vector<Token> tokens) : src_(source), t_(std::move(tokens)) {
    int n = 0;
    ordinal_.resize(t_.size(), -1);
    for (size_t k = 0; k < t_.size(); ++k) {
      if (t_[k].kind == Tok::String || t_[k].kind == Tok::Number) ordinal_[k] = n++;
    }
  }
  bool reusable = true;  // cleared when a value goes into the text itself

  // Column references keep the table or alias they are qualified with ("a"."x"): in joins and
  // subqueries, where it tells the tables apart. Elsewhere a statement reads one table, whose
  // name or alias the qualifier can only be.
  bool keepQualifiers = false;
  // An aggregate function was met at the statement's own level (not inside a subquery).
  bool aggregate = false;
  // Whether totals are offered at all: a criteria expression (FindFirst) tests one record, and
  // refuses them by name, as the engine refuses a function it does not know.
  bool allowAggregates = true;
  // The columns read outside aggregate functions at the statement's own level, since the
  // caller last cleared the list (a select list's item, a GROUP BY, a HAVING).
  std::vector<ColumnRef> bareColumns;
  // How deep in subqueries the parser is: their aggregates and columns are their own.
  int subqueryDepth = 0;

  // Literals go into the parameter list, except where their text matters to the statement's
  // shape (column lists, ORDER BY).
  std::vector<Literal> params;
  bool inlineLiterals = false;

  const Token& Peek(size_t ahead = 0) const { return t_[std::min(i_ + ahead, t_.size() - 1)]; }
  const Token& Next() { return t_[i_ < t_.size() - 1 ? i_++ : i_]; }
  bool AtEnd() const { return Peek().kind == Tok::End; }
  bool IsKeyword(const char* kw, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == Tok::Name && EqualNoCase(t.text, kw);
  }
  bool Keyword(const char* kw) {
    if (!IsKeyword(kw)) return false;
    ++i_;
    return true;
  }
  bool IsOp(const char16_t* op, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == Tok::Op && t.text == op;
  }
  bool Op(const char16_t* op) {
    if (!IsOp(op)) return false;
    ++i_;
    return true;
  }
  size_t Pos() const { return Peek().pos; }
  std::u16string_view Source() const { return src_; }

  // A table or column name (plain or bracketed); empty when the next token is none.
  std::u16string Name() {
    const Token& t = Peek();
    if (t.kind == Tok::Name || t.kind == Tok::Bracket) {
      ++i_;
      return t.text;
    }
    return u"";
  }

  // A column reference, possibly qualified ("table.column"): the column's name, and its
  // qualifier when asked for.
  std::u16string ColumnName(std::u16string* qualifier = nullptr) {
    std::u16string n = Name();
    if (!n.empty() && IsOp(u".") && (Peek(1).kind == Tok::Name || Peek(1).kind == Tok::Bracket)) {
      ++i_;
      if (qualifier) *qualifier = n;
      n = Name();
    }
    return n;
  }

  Value Expression() { return Or(); }

 private:
  static Value Sql(std::string s);
  Value TextLiteral(const std::u16string& text, int source = -1, Literal::Use use = Literal::AsWritten);
  Value NumberLiteral(const std::u16string& text, int source);
  Value RealLiteral(double d);
  Value Param(Literal l);
  void DropParam(const Value& v);
  static std::string Collated(const Value& v);
  static std::string Compared(const Value& left, std::initializer_list<const Value*> others);
  struct Nesting;

  // One level of precedence each, loosest first.
  Value Or();
  Value And();
  Value Not();
  Value Comparison();
  Value Concat();
  Value Additive();
  Value Modulo();
  Value IntDivide();
  Value Multiply();
  Value Unary();
  Value Primary();
  static bool IsAggregate(std::u16string_view name);
  Value Function();
  static bool IsReserved(std::u16string_view word);

  std::u16string_view src_;
  std::vector<Token> t_;
  std::vector<int> ordinal_;  // of each token: its place among the strings and numbers
  size_t i_ = 0;
  int depth_ = 0;
  int aggregateDepth_ = 0;  // inside the arguments of an aggregate function
};

// ---- statements (jetsql_statements.cpp) -----------------------------------------
// A subquery: the parser stands after its SELECT; it reads up to the closing bracket (which it
// leaves) and gives the SQLite SELECT.
std::string SubquerySql(Parser& p);
// One statement of the dialect as SQLite statements, its columns not yet resolved
// (ResolveColumns).
Statement TranslateText(std::u16string_view jetSql);

}  // namespace nux::dao::jet
