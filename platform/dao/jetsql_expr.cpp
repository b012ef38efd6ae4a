// The expressions of the engine's SQL dialect: the parser's grammar from OR down to names,
// literals and functions, each written as the SQLite expression that does the same; the
// literals' values; and the columns an expression reads, resolved once the table is known.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "base/textcase.h"
#include "com/oleauto.h"
#include "dao/jetsql_internal.h"

namespace nux::dao {

namespace jet {

// Reads a number, '/' or '-', a number, any one character, and a number. A first number above 31
// is a year (y-m-d). Otherwise the text is m/d/y, with two-digit years below 30 in the 2000s and
// 30 to 99 in the 1900s: 1/2/29 is 2029-01-02, and 1/2/85 is 1985-01-02. Any text after the date
// must begin as a time h:m, or the date fails.
bool ParseDateLiteral(std::u16string_view text, double& out) {
  std::string s = nux::ToUtf8(text);
  int a = 0, b = 0, c = 0, h = 0, mi = 0, se = 0;
  char sep = 0;
  int consumed = 0;
  if (std::sscanf(s.c_str(), "%d%c%d%*c%d%n", &a, &sep, &b, &c, &consumed) < 4 || (sep != '/' && sep != '-')) {
    return false;
  }
  int year, month, day;
  if (a > 31) {
    year = a, month = b, day = c;
  } else {
    month = a, day = b, year = c;
    if (year < 30) year += 2000;
    else if (year < 100) year += 1900;
  }
  std::string rest = s.substr(size_t(consumed));
  if (!rest.empty()) {
    char ampm[3] = {};
    int n = std::sscanf(rest.c_str(), " %d:%d:%d %2s", &h, &mi, &se, ampm);
    if (n < 2) {
      n = std::sscanf(rest.c_str(), " %d:%d %2s", &h, &mi, ampm);
      se = 0;
    }
    if (n < 2) return false;
    // With seconds given, 3:00:00 PM gives hour 15, and 12:00:00 AM gives hour 0.
    if ((ampm[0] == 'P' || ampm[0] == 'p') && h < 12) h += 12;
    if ((ampm[0] == 'A' || ampm[0] == 'a') && h == 12) h = 0;
  }
  // Zeroed, so the fields not set here (day of week, milliseconds) are 0; VarDateFromUdate turns
  // the fields into the date's OLE Automation value.
  UDATE u{};
  u.st.wYear = WORD(year);
  u.st.wMonth = WORD(month);
  u.st.wDay = WORD(day);
  u.st.wHour = WORD(h);
  u.st.wMinute = WORD(mi);
  u.st.wSecond = WORD(se);
  return VarDateFromUdate(&u, 0, &out) == S_OK;
}

// A text with no '.', 'e' or 'E' and at most 18 characters is an Integer. Such a text always fits
// int64, so stoll cannot overflow on it. Any other text is a Real: 123 gives Integer 123, while
// 1.5 and a 20-digit number give Real.
Literal NumberValue(const std::u16string& text) {
  std::string n = Utf8(text);
  Literal l;
  bool whole = n.find_first_of(".eE") == std::string::npos && n.size() < 19;
  if (whole) {
    l.kind = Literal::Integer;
    l.integer = std::stoll(n);
  } else {
    l.kind = Literal::Real;
    l.real = std::strtod(n.c_str(), nullptr);
  }
  return l;
}

namespace {
// The name inside a quoted SQLite identifier (QuoteName), its inner quotes undoubled.
std::string UnquotedName(const std::string& quoted) {
  std::string name;
  // Skips the outer quotes; at an inner quote it keeps one and steps over its double, so "a""b"
  // gives a"b.
  for (size_t k = 1; k + 1 < quoted.size(); ++k) {
    name.push_back(quoted[k]);
    if (quoted[k] == '"') ++k;
  }
  return name;
}
}  // namespace

// Strips every column mark, giving SQL that reads columns as stored, without nux_cy; Function uses
// it for a total's typeSource.
std::string Unmarked(const std::string& sql) {
  std::string out;
  out.reserve(sql.size());
  for (char c : sql) {
    if (c != kColumnMark) out.push_back(c);
  }
  return out;
}

// Rewrites each column mark and the QuoteName identifier after it, or two such identifiers joined
// by a dot, into that identifier. The identifier is wrapped as nux_cy(...) when isCurrency calls
// its column currency. It returns at once when there is no mark, so SQL that has been resolved
// already is left as it is.
void ResolveColumns(std::string& sql, std::u16string_view table, CurrencyColumn isCurrency, const void* context) {
  if (sql.find(kColumnMark) == std::string::npos) return;
  std::string out;
  out.reserve(sql.size() + 16);
  size_t i = 0;
  while (i < sql.size()) {
    if (sql[i] != kColumnMark) {
      out.push_back(sql[i++]);
      continue;
    }
    // The mark is followed by a quoted name whose inner quotes are doubled (QuoteName).
    size_t end = i + 2;
    // Scans to the closing quote. A quote followed by another is a doubled inner quote, and both
    // are stepped over, so "a""b" ends at its last quote.
    while (end < sql.size() && !(sql[end] == '"' && (end + 1 >= sql.size() || sql[end + 1] != '"'))) {
      end += sql[end] == '"' ? 2 : 1;
    }
    std::string quoted = sql.substr(i + 1, end + 1 - (i + 1));
    std::string name = UnquotedName(quoted);
    std::string qualifier;
    // A qualified column, "table"."column": the column's table is the one named (an alias
    // names none, and its columns are read as they are stored).
    if (end + 2 < sql.size() && sql[end + 1] == '.' && sql[end + 2] == '"') {
      size_t second = end + 3;
      while (second < sql.size() && !(sql[second] == '"' && (second + 1 >= sql.size() || sql[second + 1] != '"'))) {
        second += sql[second] == '"' ? 2 : 1;
      }
      qualifier = name;
      const std::string column = sql.substr(end + 2, second + 1 - (end + 2));
      name = UnquotedName(column);
      quoted += "." + column;
      end = second;
    }
    // An unqualified column belongs to the statement's table, and a qualified one to its
    // qualifier. For example, with T.Price declared CURRENCY, the marked "T"."Price" becomes
    // nux_cy("T"."Price").
    std::u16string owner = qualifier.empty() ? std::u16string(table) : nux::FromUtf8(qualifier);
    if (isCurrency && isCurrency(context, owner, nux::FromUtf8(name))) {
      out += "nux_cy(" + quoted + ")";
    } else {
      out += quoted;
    }
    // Continues after the closing quote; the mark itself is never copied.
    i = end + 1;
  }
  sql = std::move(out);
}

Value Parser::Sql(std::string s) {
  Value v;
  v.sql = std::move(s);
  return v;
}

// With inlineLiterals the text is written quoted into the SQL. The statement then stops being
// reusable, since its SQL changes with its values. Otherwise the text becomes a parameter that
// keeps its source and use for ReuseParams.
Value Parser::TextLiteral(const std::u16string& text, int source, Literal::Use use) {
  if (inlineLiterals) {
    reusable = false;
    return Sql(QuoteText(text));
  }
  Literal l;
  l.kind = Literal::Text;
  l.text = text;
  l.source = source;
  l.use = use;
  return Param(std::move(l));
}

// isNumber is set in both forms, so comparisons with this value leave the other side uncollated.
Value Parser::NumberLiteral(const std::u16string& text, int source) {
  Value v;
  if (inlineLiterals) {
    reusable = false;
    v = Sql(Utf8(text));
  } else {
    Literal l = NumberValue(text);
    l.source = source;
    v = Param(std::move(l));
  }
  v.isNumber = true;
  return v;
}

// Always clears reusable: a date's value is computed rather than taken from a string or number of
// the text, so its Literal has source -1. %.17g keeps every bit of the double when it is written
// inline.
Value Parser::RealLiteral(double d) {
  reusable = false;
  Value v;
  if (inlineLiterals) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    v = Sql(buf);
  } else {
    Literal l;
    l.kind = Literal::Real;
    l.real = d;
    v = Param(std::move(l));
  }
  v.isNumber = true;
  return v;
}

// Parameter index n is written ?(n+kFirstLiteralParam): the first pushed is ?1 and the third is
// ?3. v.param keeps the index, so DropParam can take it back.
Value Parser::Param(Literal l) {
  int source = l.source;
  params.push_back(std::move(l));
  Value v = Sql("?" + std::to_string(kFirstLiteralParam + int(params.size()) - 1));
  v.param = int(params.size()) - 1;
  v.source = source;
  return v;
}
// Drops a pattern's parameter that the statement does not use after all.
void Parser::DropParam(const Value& v) {
  // Only the last parameter can be dropped. LIKE calls this right after reading its pattern, then
  // adds the literal, which therefore takes the same ?n.
  if (v.param >= 0 && v.param == int(params.size()) - 1) params.pop_back();
}

std::string Parser::Collated(const Value& v) {
  // A bare column takes the collation directly. Any other expression is bracketed first, so the
  // clause applies to all of it and not just its last term.
  return v.isColumn ? v.sql + Collate() : "(" + v.sql + ")" + Collate();
}
// The left side of a comparison: in the order of text, unless it is compared with numbers
// only, where no order of text applies and a number column's own index must stay usable.
std::string Parser::Compared(const Value& left, std::initializer_list<const Value*> others) {
  bool numbers = true;
  for (const Value* v : others) numbers = numbers && v->isNumber;
  return numbers || left.isNumber ? left.sql : Collated(left);
}

// Counts one level of nesting while it lives; too deep a text fails as too complex.
struct Parser::Nesting {
  // Undoes its own increment before throwing 3360, since a constructor that throws runs no
  // destructor. Copying is deleted so that each level is undone exactly once.
  explicit Nesting(int& depth) : depth_(depth) {
    if (++depth_ > kMaxExpressionDepth) {
      --depth_;
      ThrowJet(kErrQueryTooComplex, u"Query is too complex.");
    }
  }
  ~Nesting() { --depth_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  int& depth_;
};

// A chain of one operator is one flat list, "(a OR b OR c)", so that long conditions do not
// nest (SQLite's parser has a bounded stack).
Value Parser::Or() {
  Value left = And();
  // Only peeks, so a single operand comes back whole, with flags such as isColumn and equality. A
  // list is a new Value without them.
  if (!IsKeyword("OR")) return left;
  std::string list = "(" + left.sql;
  while (Keyword("OR")) list += " OR " + And().sql;
  return Sql(list + ")");
}

Value Parser::And() {
  Value left = Not();
  if (!IsKeyword("AND")) return left;
  std::string list = "(" + left.sql;
  while (Keyword("AND")) list += " AND " + Not().sql;
  return Sql(list + ")");
}

Value Parser::Not() {
  // Each NOT recurses, so it counts one level: a long run of NOTs fails as too complex before it
  // can exhaust the stack.
  if (Keyword("NOT")) {
    Nesting nested(depth_);
    Value inner = Not();
    return Sql("(NOT " + inner.sql + ")");
  }
  return Comparison();
}

Value Parser::Comparison() {
  Value left = Concat();
  static const char16_t* const ops[] = {u"=", u"<>", u"!=", u"<", u">", u"<=", u">="};
  for (const char16_t* op : ops) {
    if (Op(op)) {
      Value right = Concat();
      // != is written <>, so both spellings give the same SQL.
      std::string o = (op[0] == u'!') ? "<>" : Utf8(op);
      Value v = Sql("(" + Compared(left, {&right}) + " " + o + " " + right.sql + ")");
      // equality is set only for column = something, never when the column stands on the right.
      v.equality = o == "=" && left.isColumn;
      return v;
    }
  }
  bool negate = false;
  // NOT is taken here only when LIKE, BETWEEN or IN follows it. Both tokens are checked before NOT
  // is consumed, and any other NOT is left for the caller.
  if (IsKeyword("NOT") && (IsKeyword("LIKE", 1) || IsKeyword("BETWEEN", 1) || IsKeyword("IN", 1))) {
    ++i_;
    negate = true;
  }
  if (Keyword("LIKE")) {
    Value pattern = Concat();
    std::string test;
    std::u16string literal;
    std::u16string prefix;
    // A pattern without wildcards becomes a collated equality. The pattern's parameter is dropped,
    // and the literal takes its number with use PatternText, so that ReuseParams derives it again.
    // For example, x LIKE '[*]' tests x = '*'.
    if (pattern.isString && LikeLiteral(pattern.text, literal)) {
      DropParam(pattern);
      test = "(" + Collated(left) + " = " + TextLiteral(literal, pattern.source, Literal::PatternText).sql + ")";
    } else if (pattern.isString && left.isColumn && PrefixPattern(pattern.text, prefix)) {
      // "abc*": the range of texts that begin so lets an index find them; the pattern
      // itself still decides.
      std::u16string upper = PrefixEnd(prefix);
      std::string low = TextLiteral(prefix, pattern.source, Literal::PatternPrefix).sql;
      std::string high = TextLiteral(upper, pattern.source, Literal::PatternPrefixEnd).sql;
      // For Name LIKE 'ab*', ?1 is 'ab*' for nux_like, ?2 is the prefix 'ab', and ?3 is PrefixEnd
      // of it. All three share the pattern's source.
      test = "(" + Collated(left) + " >= " + low + " AND " + Collated(left) + " < " + high + " AND nux_like(" +
             left.sql + ", " + pattern.sql + "))";
    } else {
      // Anything else, including a pattern that is not a string or a left side that is not a
      // column, is matched by nux_like for each row.
      test = "nux_like(" + left.sql + ", " + pattern.sql + ")";
    }
    Value v = Sql(negate ? "(NOT " + test + ")" : test);
    // Set only for the equality form: a column left side, a non-empty literal, and no nux_like
    // call.
    v.equality = !negate && left.isColumn && pattern.isString && !literal.empty() && test.find(" = ") != std::string::npos &&
                 test.find("nux_like") == std::string::npos;
    return v;
  }
  if (Keyword("BETWEEN")) {
    Value low = Concat();
    // Concat does not parse AND, so this AND is BETWEEN's own and never reaches And.
    if (!Keyword("AND")) throw ExprFail{false, {}};
    Value high = Concat();
    return Sql(std::string("(") + Compared(left, {&low, &high}) + (negate ? " NOT" : "") + " BETWEEN " + low.sql +
               " AND " + high.sql + ")");
  }
  if (Keyword("IN")) {
    if (!Op(u"(")) throw ExprFail{false, {}};
    if (Keyword("SELECT")) {
      // A subquery: its values are compared as the list's would be, texts without case.
      std::string query = SubquerySql(*this);
      if (!Op(u")")) throw ExprFail{false, {}};
      // A number on the left keeps its own order; anything else is collated.
      return Sql(std::string("(") + (left.isNumber ? left.sql : Collated(left)) + (negate ? " NOT" : "") + " IN (" +
                 query + "))");
    }
    std::string list;
    bool numbers = true;
    do {
      Value item = Concat();
      numbers = numbers && item.isNumber;
      if (!list.empty()) list += ", ";
      list += item.sql;
    } while (Op(u","));
    if (!Op(u")")) throw ExprFail{false, {}};
    // As with =, collation is skipped when the left side or every item is a number.
    std::string tested = numbers || left.isNumber ? left.sql : Collated(left);
    return Sql(std::string("(") + tested + (negate ? " NOT" : "") + " IN (" + list + "))");
  }
  if (negate) throw ExprFail{false, {}};
  if (Keyword("IS")) {
    bool isNot = Keyword("NOT");
    if (!Keyword("NULL")) throw ExprFail{false, {}};
    return Sql("(" + left.sql + (isNot ? " IS NOT NULL)" : " IS NULL)"));
  }
  return left;
}

Value Parser::Concat() {
  Value left = Additive();
  while (Op(u"&")) {
    Value right = Additive();
    // IFNULL on each side makes Null an empty text, so 'a' & NULL is 'a', where || alone would
    // give NULL.
    left = Sql("(IFNULL(" + left.sql + ", '') || IFNULL(" + right.sql + ", ''))");
  }
  return left;
}

Value Parser::Additive() {
  Value left = Modulo();
  while (IsOp(u"+") || IsOp(u"-")) {
    std::string op = Utf8(Next().text);
    Value right = Modulo();
    left = Sql("(" + left.sql + " " + op + " " + right.sql + ")");
  }
  return left;
}

Value Parser::Modulo() {
  Value left = IntDivide();
  while (Keyword("MOD")) {
    Value right = IntDivide();
    // Both sides are truncated first: 7.9 MOD 2 is 7 % 2, which is 1.
    left = Sql("(CAST(" + left.sql + " AS INTEGER) % CAST(" + right.sql + " AS INTEGER))");
  }
  return left;
}

Value Parser::IntDivide() {
  Value left = Multiply();
  while (Op(u"\\")) {
    Value right = Multiply();
    left = Sql("(CAST(" + left.sql + " AS INTEGER) / CAST(" + right.sql + " AS INTEGER))");
  }
  return left;
}

Value Parser::Multiply() {
  Value left = Unary();
  while (IsOp(u"*") || IsOp(u"/")) {
    bool divide = Next().text == u"/";
    Value right = Unary();
    // / divides as real numbers: 7 / 2 gives 3.5 rather than SQLite's integer 3.
    left = Sql(divide ? "(CAST(" + left.sql + " AS REAL) / " + right.sql + ")" : "(" + left.sql + " * " + right.sql + ")");
  }
  return left;
}

Value Parser::Unary() {
  // Each sign counts one nesting level. Only a negated number stays a number, so -5 still leaves
  // comparisons uncollated, and + is dropped.
  if (IsOp(u"-") || IsOp(u"+")) {
    Nesting nested(depth_);
    if (Op(u"-")) {
      Value inner = Unary();
      Value v = Sql("(-" + inner.sql + ")");
      v.isNumber = inner.isNumber;
      return v;
    }
    Op(u"+");
    return Unary();
  }
  return Primary();
}

Value Parser::Primary() {
  const Token& t = Peek();
  switch (t.kind) {
    case Tok::String: {
      ++i_;
      // ordinal_ gives the token's place among the text's strings and numbers, stored as the
      // literal's source. v.text keeps the raw text, so LIKE can inspect the pattern.
      Value v = TextLiteral(t.text, ordinal_[i_ - 1]);
      v.isString = true;
      v.text = t.text;
      return v;
    }
    case Tok::BadString:
      throw ExprFail{true, {}};
    case Tok::Number:
      ++i_;
      return NumberLiteral(t.text, ordinal_[i_ - 1]);
    case Tok::Date: {
      double d;
      // A #date# becomes its OLE Automation date value as a Real, which makes the statement not
      // reusable.
      if (!ParseDateLiteral(t.text, d)) throw ExprFail{false, {}};
      ++i_;
      return RealLiteral(d);
    }
    case Tok::BadDate:
      throw ExprFail{false, {}};
    case Tok::Op:
      if (Op(u"(")) {
        // Every compound expression is written inside its own brackets already: the
        // text's brackets add none, however deep they are.
        Nesting nested(depth_);
        Value inner = Expression();
        if (!Op(u")")) throw ExprFail{false, {}};
        return inner;
      }
      throw ExprFail{false, {}};
    case Tok::Name:
      if (EqualNoCase(t.text, "NULL")) {
        ++i_;
        return Sql("NULL");
      }
      if (EqualNoCase(t.text, "TRUE") || EqualNoCase(t.text, "YES") || EqualNoCase(t.text, "ON")) {
        ++i_;
        // TRUE, YES and ON are -1, and FALSE, NO and OFF are 0, as plain SQL numbers rather than
        // parameters.
        return Sql("-1");
      }
      if (EqualNoCase(t.text, "FALSE") || EqualNoCase(t.text, "NO") || EqualNoCase(t.text, "OFF")) {
        ++i_;
        return Sql("0");
      }
      // A reserved word can never be read as a column: it fails the expression.
      if (IsReserved(t.text)) throw ExprFail{false, {}};
      // A name directly followed by "(" is a function call.
      if (IsOp(u"(", 1)) return Function();
      [[fallthrough]];
    case Tok::Bracket: {
      std::u16string qualifier;
      std::u16string name = ColumnName(&qualifier);
      // Columns outside every total and subquery are collected in bareColumns, for the check that
      // each one is grouped.
      if (aggregateDepth_ == 0 && subqueryDepth == 0) bareColumns.push_back(ColumnRef{qualifier, name});
      // The column mark lets ResolveColumns decide later, once the table is known, whether the
      // column is read through nux_cy. A qualifier is written only when keepQualifiers is set.
      Value v = Sql(keepQualifiers && !qualifier.empty() ? kColumnMark + QuoteName(qualifier) + "." + QuoteName(name)
                                                         : kColumnMark + QuoteName(name));
      v.isColumn = true;
      return v;
    }
    case Tok::End:
      break;
  }
  throw ExprFail{false, {}};
}

// The engine's aggregate functions. Those SQLite has the like of are translated (FIRST and
// LAST are the layer's own: the value of a group's first or last record, Null included); the
// statistics (STDEV, VAR ...) are not offered and are refused by name, as the engine refuses a
// function it does not know.
bool Parser::IsAggregate(std::u16string_view name) {
  static const char* const aggregates[] = {"AVG", "COUNT", "FIRST", "LAST", "MAX", "MIN",
                                           "STDEV", "STDEVP", "SUM", "VAR", "VARP"};
  for (const char* a : aggregates) {
    if (EqualNoCase(name, a)) return true;
  }
  return false;
}

Value Parser::Function() {
  std::u16string name = Next().text;
  const bool aggregateCall = IsAggregate(name);
  Op(u"(");
  std::vector<Value> args;
  if (aggregateCall) {
    static const char* const offered[] = {"AVG", "COUNT", "FIRST", "LAST", "MAX", "MIN", "SUM"};
    const char* sqlName = nullptr;
    for (const char* a : offered) {
      if (EqualNoCase(name, a)) sqlName = a;
    }
    // A total that is not offered (STDEV ...) or not allowed here, as in a criteria, fails with
    // its name, which is reported as an undefined function.
    if (!sqlName || !allowAggregates) throw ExprFail{false, name};
    if (aggregateDepth_ > 0) throw ExprFail{false, {}};  // a total of totals
    // aggregate marks the statement as having totals, which makes it a snapshot; totals inside a
    // subquery do not count.
    if (subqueryDepth == 0) aggregate = true;
    // COUNT(*) is handled before the star could be read as an operator.
    if (std::strcmp(sqlName, "COUNT") == 0 && IsOp(u"*") && IsOp(u")", 1)) {
      Next();
      Next();
      return Sql("count(*)");
    }
    ++aggregateDepth_;
    Value arg;
    try {
      // aggregateDepth_ is restored on any failure, so that a total inside this argument is still
      // refused and a caught failure leaves the count right.
      arg = Expression();
    } catch (...) {
      --aggregateDepth_;
      throw;
    }
    --aggregateDepth_;
    if (!Op(u")")) throw ExprFail{false, {}};
    std::string f = std::strcmp(sqlName, "FIRST") == 0 ? "nux_first"
                    : std::strcmp(sqlName, "LAST") == 0 ? "nux_last"
                                                        : std::string(sqlName);
    // MIN and MAX order texts as comparisons do; numbers keep their own order.
    const bool ordered = std::strcmp(sqlName, "MIN") == 0 || std::strcmp(sqlName, "MAX") == 0;
    Value v = Sql(f + "(" + (ordered ? Collated(arg) : arg.sql) + ")");
    if (arg.isColumn && std::strcmp(sqlName, "AVG") != 0 && std::strcmp(sqlName, "SUM") != 0 &&
        std::strcmp(sqlName, "COUNT") != 0) {
      // MIN, MAX, FIRST and LAST of a bare column take that column's type, named without its mark
      // so it reads the stored column. AVG, SUM and COUNT produce new numbers and get none.
      v.typeSource = Unmarked(arg.sql);
    }
    return v;
  }
  if (!IsOp(u")")) {
    do {
      args.push_back(Expression());
    } while (Op(u","));
  }
  if (!Op(u")")) throw ExprFail{false, {}};
  // Checks that the count of arguments lies from minArgs to maxArgs, then writes f(arg, ...).
  auto call = [&](const char* f, size_t minArgs, size_t maxArgs) {
    if (args.size() < minArgs || args.size() > maxArgs) throw ExprFail{false, {}};
    std::string s = std::string(f) + "(";
    for (size_t k = 0; k < args.size(); ++k) s += (k ? ", " : "") + args[k].sql;
    return Sql(s + ")");
  };
  // UCase and LCase change every letter (SQLite's UPPER and LOWER know only A to Z).
  if (EqualNoCase(name, "UCASE")) return call("nux_ucase", 1, 1);
  if (EqualNoCase(name, "LCASE")) return call("nux_lcase", 1, 1);
  if (EqualNoCase(name, "LEN")) return call("LENGTH", 1, 1);
  if (EqualNoCase(name, "TRIM")) return call("TRIM", 1, 1);
  if (EqualNoCase(name, "LTRIM")) return call("LTRIM", 1, 1);
  if (EqualNoCase(name, "RTRIM")) return call("RTRIM", 1, 1);
  if (EqualNoCase(name, "NZ")) {
    // Nz(x) is read as Nz(x, ''), so Null becomes an empty text.
    if (args.size() == 1) args.push_back(Sql("''"));
    return call("IFNULL", 2, 2);
  }
  if (EqualNoCase(name, "IIF")) {
    // The engine's truth: a value other than 0 and Null.
    if (args.size() != 3) throw ExprFail{false, {}};
    return Sql("(CASE WHEN " + args[0].sql + " THEN " + args[1].sql + " ELSE " + args[2].sql + " END)");
  }
  if (EqualNoCase(name, "FORMAT")) return call("nux_format", 1, 2);
  // MID and SUBSTR both count from 1, so the arguments pass unchanged.
  if (EqualNoCase(name, "MID")) return call("SUBSTR", 2, 3);
  if (EqualNoCase(name, "LEFT")) {
    if (args.size() != 2) throw ExprFail{false, {}};
    return Sql("SUBSTR(" + args[0].sql + ", 1, " + args[1].sql + ")");
  }
  if (EqualNoCase(name, "RIGHT")) {
    if (args.size() != 2) throw ExprFail{false, {}};
    // SUBSTR with a negative start counts from the end: Right('hello', 3) is SUBSTR('hello',
    // -(3)), which is 'llo'. A count of 0 or less gives ''.
    return Sql("(CASE WHEN " + args[1].sql + " > 0 THEN SUBSTR(" + args[0].sql + ", -(" + args[1].sql + ")) ELSE '' END)");
  }
  // Any other name fails with its name and is reported as an undefined function (3085).
  throw ExprFail{false, name};
}

bool Parser::IsReserved(std::u16string_view word) {
  // Compared without case; a bare name equal to one of these is never read as a column or a
  // function.
  static const char* const reserved[] = {"SELECT", "FROM", "WHERE", "ORDER", "BY", "AND", "OR", "NOT", "LIKE",
                                         "IS", "BETWEEN", "IN", "ASC", "DESC", "INSERT", "INTO", "VALUES",
                                         "UPDATE", "SET", "DELETE", "MOD", "AS"};
  for (const char* r : reserved) {
    if (EqualNoCase(word, r)) return true;
  }
  return false;
}

}  // namespace jet

// Follows exactly the rules of a #...# literal in a statement.
bool ParseDateText(std::u16string_view text, double& out) { return jet::ParseDateLiteral(text, out); }

}  // namespace nux::dao
