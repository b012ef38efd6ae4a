// The translation of the engine's SQL dialect to SQLite: a statement or a criteria expression
// translated whole, a statement's values handed to an earlier translation of its shape, the
// checked form of a write, and the quoting of names and texts. The tokens, expressions,
// statements, LIKE and field types are in jetsql_*.cpp.
#include "dao/jetsql.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "dao/jetsql_internal.h"

namespace nux::dao {

using namespace jet;

// Declared noreturn in the header, so callers such as the catch in Translate may end in it with no
// value to return.
void ThrowJet(long code, std::u16string message) { throw JetError{code, std::move(message)}; }

// Works on the UTF-8 bytes. A double quote is one byte in UTF-8 and never part of a longer
// sequence, so doubling each one is enough. For example, a"b becomes "a""b".
std::string QuoteName(std::u16string_view name) {
  std::string out = "\"";
  for (char c : nux::ToUtf8(name)) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The same rule for single quotes, as an SQL string literal: O'Hara becomes 'O''Hara'.
std::string QuoteText(std::u16string_view text) {
  std::string out = "'";
  for (char c : nux::ToUtf8(text)) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Parses the whole text first, then resolves the column marks in every SQL form and in each
// written value, since WriteSql builds the final Insert or Update from writeValues and writeWhere,
// not from sql. ResolveColumns leaves an empty form unchanged.
Statement Translate(std::u16string_view jetSql, CurrencyColumn isCurrency, const void* context) {
  try {
    Statement st = TranslateText(jetSql);
    for (std::string* sql :
         {&st.sql, &st.rowSql, &st.blockSql, &st.keysWithColumnsSql, &st.writeWhere, &st.typeSql}) {
      ResolveColumns(*sql, st.table, isCurrency, context);
    }
    for (std::string& value : st.writeValues) ResolveColumns(value, st.table, isCurrency, context);
    return st;
  } catch (const std::out_of_range&) {
    // A number too large for its place (a TOP count, a field size).
    ThrowJet(kErrInvalidArgument, u"Invalid argument.");
  }
}

// The views point into the caller's strings, which outlive the call.
std::vector<Literal> ReuseParams(const Statement& model, const std::vector<std::u16string>& values) {
  std::vector<std::u16string_view> views(values.begin(), values.end());
  return ReuseParams(model, views.data(), views.size());
}

std::vector<Literal> ReuseParams(const Statement& model, const std::u16string_view* values, size_t count) {
  std::vector<Literal> params;
  ReuseParams(model, values, count, params);
  return params;
}

// Each model parameter names by source which string or number of the new text it takes, and its
// use says what to derive from it. A source outside 0..count-1 throws out_of_range, so a parameter
// with no source, such as a date's, cannot be refilled.
void ReuseParams(const Statement& model, const std::u16string_view* values, size_t count, std::vector<Literal>& params) {
  // Assigned over the values there are: their texts keep their room.
  params.assign(model.params.begin(), model.params.end());
  for (Literal& l : params) {
    if (l.source < 0 || size_t(l.source) >= count) throw std::out_of_range("ReuseParams: no such value");
    const std::u16string_view text = values[l.source];
    std::u16string derived;
    switch (l.use) {
      case Literal::AsWritten:
        if (l.kind == Literal::Text) {
          l.text = text;
        } else {
          // The kind comes from the new text, not from the model: 12 gives Integer 12, 1.5 gives
          // Real 1.5.
          Literal n = NumberValue(std::u16string(text));
          l.kind = n.kind;
          l.integer = n.integer;
          l.real = n.real;
        }
        break;
      case Literal::PatternText:
        LikeLiteral(text, l.text);
        break;
      case Literal::PatternPrefix:
        // PatternPrefix takes the text before the trailing wildcard. PatternPrefixEnd takes
        // PrefixEnd of that, the range's upper bound, just as Comparison does when it first
        // translates 'abc*'.
        PrefixPattern(text, derived);
        l.text = derived;
        break;
      case Literal::PatternPrefixEnd:
        PrefixPattern(text, derived);
        l.text = PrefixEnd(derived);
        break;
    }
  }
}

// A value is wrapped as check(value, 'declaration') only when its column's declaration is known.
// Value k belongs to the k-th named column, or for an Insert without a list to the k-th of
// tableColumns. A value past the table's columns has no column and goes unchecked.
std::string WriteSql(const Statement& st, const char* check, const std::vector<std::u16string>& tableColumns,
                     const std::string* (*declOf)(const void* context, std::u16string_view column),
                     const void* context) {
  const bool named = !st.writeColumns.empty();
  auto value = [&](size_t k) {
    const std::u16string* column = named ? &st.writeColumns[k] : (k < tableColumns.size() ? &tableColumns[k] : nullptr);
    const std::string* decl = column ? declOf(context, *column) : nullptr;
    if (!decl) return st.writeValues[k];
    return std::string(check) + "(" + st.writeValues[k] + ", " + QuoteText(nux::FromUtf8(*decl)) + ")";
  };
  std::string list;
  if (st.kind == Statement::Insert) {
    for (size_t k = 0; k < st.writeValues.size(); ++k) list += (k ? ", " : "") + value(k);
    std::string columns;
    for (size_t k = 0; k < st.writeColumns.size(); ++k) columns += (k ? ", " : "") + QuoteName(st.writeColumns[k]);
    return "INSERT INTO " + QuoteName(st.table) + (named ? " (" + columns + ")" : "") + " VALUES (" + list + ")";
  }
  // Any kind other than Insert is written as an Update. Each value is paired with its named
  // column, and writeWhere is appended as it stands.
  for (size_t k = 0; k < st.writeValues.size(); ++k) {
    list += (k ? ", " : "") + QuoteName(st.writeColumns[k]) + " = " + value(k);
  }
  return "UPDATE " + QuoteName(st.table) + " SET " + list + st.writeWhere;
}

// Parses one expression with totals refused, so SUM(x) is reported as an undefined function. An
// empty text and text left after the expression are syntax errors (3077). An unknown function
// becomes 3085 with its name, and a broken string gets its own message.
Criteria TranslateCriteria(std::u16string_view criteria, std::u16string_view table, CurrencyColumn isCurrency,
                           const void* context) {
  const std::u16string syntax = u"Syntax error (missing operator) in expression.";
  Parser p(criteria, Lex(criteria, kErrSyntaxInExpression, syntax));
  p.allowAggregates = false;
  if (p.AtEnd()) ThrowJet(kErrSyntaxInExpression, syntax);
  Value v;
  try {
    v = p.Expression();
  } catch (const ExprFail& f) {
    if (!f.function.empty()) ThrowJet(kErrUndefinedFunction, u"Undefined function '" + f.function + u"' in expression.");
    ThrowJet(kErrSyntaxInExpression, f.badString ? u"Syntax error in string in expression." : syntax);
  }
  if (!p.AtEnd()) ThrowJet(kErrSyntaxInExpression, syntax);
  ResolveColumns(v.sql, table, isCurrency, context);
  // The parameters keep the order the parser met them in, matching the ?n marks in sql.
  return Criteria{v.sql, std::move(p.params)};
}

}  // namespace nux::dao
