// The statements of the engine's SQL dialect: SELECT, INSERT, UPDATE, DELETE, CREATE TABLE and
// INDEX, DROP TABLE and INDEX, each read from the tokens and written as the SQLite statements
// that do the same, with the engine's error for each clause that cannot be read. A SELECT of one
// table becomes a dynaset's row-id query; one with totals, groups or joined tables becomes a
// snapshot's whole query; a subquery of IN is read by the same grammar.
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "dao/dao.h"
#include "dao/impl.h"
#include "dao/jetsql_internal.h"

namespace nux::dao::jet {

namespace {

std::u16string Trimmed(std::u16string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == u' ' || s[a] == u'\t' || s[a] == u'\r' || s[a] == u'\n')) ++a;
  while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t' || s[b - 1] == u'\r' || s[b - 1] == u'\n' || s[b - 1] == u';')) --b;
  return std::u16string(s.substr(a, b - a));
}

// Runs an expression parse inside a clause; failures become the engine's errors that quote the
// clause's expression text (from `from` up to the clause end).
template <typename F>
Value ClauseExpression(Parser& p, F&& parse) {
  size_t start = p.Pos();
  try {
    return parse();
  } catch (const ExprFail& f) {
    if (!f.function.empty()) ThrowJet(kErrUndefinedFunction, u"Undefined function '" + f.function + u"' in expression.");
    // The expression text runs to ORDER BY or the end of the statement.
    std::u16string_view rest = p.Source().substr(start);
    std::u16string upper;
    for (char16_t c : rest) upper.push_back(nux::UpperAscii(c));
    size_t order = upper.find(u" ORDER BY ");
    if (!f.badString && order != std::u16string::npos) rest = rest.substr(0, order);
    std::u16string text = Trimmed(rest);
    if (f.badString) ThrowJet(kErrSyntaxInQueryExpression, u"Syntax error in string in query expression '" + text + u"'.");
    ThrowJet(kErrSyntaxInQueryExpression, u"Syntax error (missing operator) in query expression '" + text + u"'.");
  }
}

const std::u16string kInvalidStatement =
    u"Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'.";

void ExpectEnd(Parser& p) {
  p.Op(u";");
  if (!p.AtEnd()) ThrowJet(kErrCharactersAfterEnd, u"Characters found after end of SQL statement.");
}

const std::u16string kSelectError =
    u"The SELECT statement includes a reserved word or an argument name that is misspelled or missing, or the "
    u"punctuation is incorrect.";
const std::u16string kJoinError = u"Syntax error in JOIN operation.";

// How deep subqueries and the brackets of joins may nest.
constexpr int kMaxQueryNesting = 32;

// Whether a clause's expression may end here: at the end of the statement, before one of the
// clauses that follow it, or at the bracket that closes a subquery.
bool ClauseEnds(const Parser& p, bool nested) {
  return p.AtEnd() || p.IsOp(u";") || p.IsKeyword("ORDER") || p.IsKeyword("GROUP") || p.IsKeyword("HAVING") ||
         (nested && p.IsOp(u")"));
}

// What follows a clause's expression that does not end there: a missing operator, or the rest
// of a string that a quote in a value cut short.
[[noreturn]] void ClauseFails(const Parser& p) {
  for (size_t k = 0; p.Peek(k).kind != Tok::End; ++k) {
    if (p.Peek(k).kind == Tok::BadString) throw ExprFail{true, {}};
  }
  throw ExprFail{false, {}};
}

std::string WhereClause(Parser& p, bool* equality = nullptr, bool nested = false) {
  if (equality) *equality = false;
  if (!p.Keyword("WHERE")) return "";
  Value w = ClauseExpression(p, [&] {
    Value v = p.Expression();
    if (!ClauseEnds(p, nested)) ClauseFails(p);
    return v;
  });
  if (equality) *equality = w.equality;
  return " WHERE " + w.sql;
}

// Words that end a table's part of a FROM clause, which are no alias.
bool ClauseWord(const std::u16string& word) {
  for (const char* w : {"WHERE", "GROUP", "HAVING", "ORDER", "INNER", "LEFT", "RIGHT", "JOIN", "ON", "OUTER", "UNION"}) {
    if (EqualNoCase(word, w)) return true;
  }
  return false;
}

// Whether an alias follows a table's name ("AS a", or the alias alone), looking `k` tokens on;
// `k` is moved past it.
bool SkipAlias(const Parser& p, size_t& k) {
  if (p.IsKeyword("AS", k)) {
    k += 2;
    return true;
  }
  const Token& t = p.Peek(k);
  if (t.kind == Tok::Bracket || (t.kind == Tok::Name && !ClauseWord(t.text))) {
    ++k;
    return true;
  }
  return false;
}

// Whether the FROM clause of the SELECT the parser stands in joins tables: it opens with a
// bracket (the engine writes nested joins so) or names a second table.
bool JoinedFrom(const Parser& p) {
  int depth = 0;
  size_t k = 0;
  for (;; ++k) {
    const Token& t = p.Peek(k);
    if (t.kind == Tok::End) return false;
    if (t.kind == Tok::Op && t.text == u"(") {
      ++depth;
    } else if (t.kind == Tok::Op && t.text == u")") {
      if (depth-- == 0) return false;
    } else if (depth == 0 && t.kind == Tok::Name && EqualNoCase(t.text, "FROM")) {
      break;
    }
  }
  ++k;
  if (p.IsOp(u"(", k)) return true;
  ++k;  // the table
  SkipAlias(p, k);
  return p.IsOp(u",", k) || p.IsKeyword("INNER", k) || p.IsKeyword("LEFT", k) || p.IsKeyword("RIGHT", k) ||
         p.IsKeyword("JOIN", k);
}

// SQLite joins to the right itself from 3.39 on; before, the sides are swapped.
bool NativeRightJoin() { return sqlite3_libversion_number() >= 3039000; }

std::string FromJoins(Parser& p, std::u16string& first, int depth);

// One table of a FROM clause with its alias, or a bracketed join.
std::string FromItem(Parser& p, std::u16string& first, int depth) {
  if (p.Op(u"(")) {
    if (depth >= kMaxQueryNesting) ThrowJet(kErrQueryTooComplex, u"Query is too complex.");
    std::string inner = FromJoins(p, first, depth + 1);
    if (!p.Op(u")")) ThrowJet(kErrSyntaxInJoin, kJoinError);
    return "(" + inner + ")";
  }
  std::u16string name = p.Name();
  if (name.empty()) ThrowJet(kErrSyntaxInFrom, u"Syntax error in FROM clause.");
  if (first.empty()) first = name;
  std::u16string alias;
  if (p.Keyword("AS")) {
    alias = p.Name();
    if (alias.empty()) ThrowJet(kErrSyntaxInFrom, u"Syntax error in FROM clause.");
  } else if (p.Peek().kind == Tok::Bracket || (p.Peek().kind == Tok::Name && !ClauseWord(p.Peek().text))) {
    alias = p.Name();
  }
  return QuoteName(name) + (alias.empty() ? "" : " AS " + QuoteName(alias));
}

// The tables of a FROM clause: a list, or joins (INNER, LEFT or RIGHT [OUTER] JOIN ... ON),
// each join's left side possibly a bracketed join.
std::string FromJoins(Parser& p, std::u16string& first, int depth) {
  std::string left = FromItem(p, first, depth);
  bool compound = false;
  for (;;) {
    if (p.Op(u",")) {
      left += ", " + FromItem(p, first, depth);
      compound = true;
      continue;
    }
    const char* kind = nullptr;
    if (p.Keyword("INNER")) {
      kind = "INNER";
    } else if (p.Keyword("LEFT")) {
      p.Keyword("OUTER");
      kind = "LEFT";
    } else if (p.Keyword("RIGHT")) {
      p.Keyword("OUTER");
      kind = "RIGHT";
    } else if (p.IsKeyword("JOIN")) {
      ThrowJet(kErrSyntaxInJoin, kJoinError);  // the engine wants the join's kind
    } else {
      return left;
    }
    if (!p.Keyword("JOIN")) ThrowJet(kErrSyntaxInJoin, kJoinError);
    std::string right = FromItem(p, first, depth);
    if (!p.Keyword("ON")) ThrowJet(kErrSyntaxInJoin, kJoinError);
    Value on = ClauseExpression(p, [&] { return p.Expression(); });
    if (std::string(kind) == "RIGHT" && !NativeRightJoin()) {
      left = right + " LEFT JOIN " + (compound ? "(" + left + ")" : left) + " ON " + on.sql;
    } else {
      left += std::string(" ") + kind + " JOIN " + right + " ON " + on.sql;
    }
    compound = true;
  }
}

// A SELECT read up to its end (or to the bracket that closes it, `nested`), each clause as
// SQLite reads it.
struct SelectParts {
  long top = -1;
  std::string columns;      // the select list
  std::string typeColumns;  // for each item, the column whose type it has, or NULL
  bool typed = false;       // some item is a total of a column
  bool star = false;
  std::u16string table;     // the first table named
  std::string from;
  bool joined = false;
  std::string where;
  bool byOneValue = false;
  std::string group, having, order;
  bool ordered = false;
  bool grouped = false;  // totals: GROUP BY, HAVING or an aggregate function
};

std::u16string Written(const ColumnRef& c) { return c.qualifier.empty() ? c.name : c.qualifier + u"." + c.name; }

// Whether a column read outside the totals is one the records are grouped by.
bool Grouped(const ColumnRef& c, const std::vector<ColumnRef>& groupColumns) {
  for (const ColumnRef& g : groupColumns) {
    if (!SameName(g.name, c.name)) continue;
    if (g.qualifier.empty() || c.qualifier.empty() || SameName(g.qualifier, c.qualifier)) return true;
  }
  return false;
}

SelectParts ParseSelectParts(Parser& p, bool nested) {
  SelectParts q;
  p.Keyword("ALL");
  if (p.IsKeyword("DISTINCT") || p.IsKeyword("DISTINCTROW")) {
    ThrowJet(kErrSyntaxInSelect, u"DISTINCT is not supported by dynasets of this database layer.");
  }
  if (p.Keyword("TOP")) {
    const Token& n = p.Next();
    if (n.kind != Tok::Number) ThrowJet(kErrSyntaxInSelect, kSelectError);
    q.top = std::stol(nux::ToUtf8(n.text));
    p.reusable = false;  // the count is part of the statement's text
  }
  q.joined = JoinedFrom(p);
  const bool keepQualifiers = p.keepQualifiers;
  const bool inlineLiterals = p.inlineLiterals;
  p.keepQualifiers = q.joined || nested;
  std::vector<ColumnRef> selected;  // read outside totals by the select list
  p.inlineLiterals = true;
  if (p.Op(u"*")) {
    q.star = true;
    q.columns = "*";
  } else {
    int exprNumber = 1000;
    do {
      // table.* stands for all columns of the one table.
      if ((p.Peek().kind == Tok::Name || p.Peek().kind == Tok::Bracket) && p.IsOp(u".", 1) && p.IsOp(u"*", 2)) {
        std::u16string table = p.Name();
        p.Next();
        p.Next();
        if (!q.columns.empty()) q.columns += ", ", q.typeColumns += ", ";
        q.columns += p.keepQualifiers ? QuoteName(table) + ".*" : "*";
        q.typeColumns += "NULL";
        q.star = true;
        continue;
      }
      if (p.IsKeyword("FROM") || p.AtEnd()) ThrowJet(kErrSyntaxInSelect, kSelectError);
      Value v;
      p.bareColumns.clear();
      try {
        v = p.Expression();
      } catch (const ExprFail& f) {
        if (!f.function.empty()) ThrowJet(kErrUndefinedFunction, u"Undefined function '" + f.function + u"' in expression.");
        ThrowJet(kErrSyntaxInSelect, kSelectError);
      }
      selected.insert(selected.end(), p.bareColumns.begin(), p.bareColumns.end());
      std::u16string alias;
      if (p.Keyword("AS")) {
        alias = p.Name();
        if (alias.empty()) ThrowJet(kErrSyntaxInSelect, kSelectError);
      } else if (!v.isColumn) {
        alias = u"Expr" + nux::FromUtf8(std::to_string(exprNumber++));
      }
      if (!q.columns.empty()) q.columns += ", ", q.typeColumns += ", ";
      q.columns += v.isColumn ? Unmarked(v.sql) : v.sql;
      if (!alias.empty()) q.columns += " AS " + QuoteName(alias);
      q.typeColumns += v.isColumn ? Unmarked(v.sql) : v.typeSource.empty() ? "NULL" : v.typeSource;
      q.typed = q.typed || !v.typeSource.empty();
    } while (p.Op(u","));
  }
  p.inlineLiterals = false;
  if (!p.Keyword("FROM")) ThrowJet(kErrSyntaxInSelect, kSelectError);
  q.from = FromJoins(p, q.table, 0);
  const bool aggregateBefore = p.aggregate;
  const size_t whereStart = p.IsKeyword("WHERE") ? p.Peek(1).pos : p.Pos();
  q.where = WhereClause(p, &q.byOneValue, nested);
  if (p.aggregate && !aggregateBefore) {
    // Totals are of the records the condition selects: they cannot be part of it.
    std::u16string text(p.Source().substr(whereStart, p.Pos() - whereStart));
    while (!text.empty() && text.back() == u' ') text.pop_back();
    ThrowJet(kErrAggregateInWhere, u"Cannot have aggregate function in WHERE clause (" + text + u").");
  }
  std::vector<ColumnRef> groupColumns;
  if (p.Keyword("GROUP")) {
    if (!p.Keyword("BY")) ThrowJet(kErrSyntaxInSelect, kSelectError);
    do {
      p.bareColumns.clear();
      Value v = ClauseExpression(p, [&] { return p.Expression(); });
      groupColumns.insert(groupColumns.end(), p.bareColumns.begin(), p.bareColumns.end());
      // Texts fall into one group when = finds them equal.
      q.group += (q.group.empty() ? " GROUP BY " : ", ") + (v.isNumber ? v.sql : "(" + v.sql + ")" + Collate());
    } while (p.Op(u","));
    if (!ClauseEnds(p, nested)) ThrowJet(kErrSyntaxInSelect, kSelectError);
  }
  std::vector<ColumnRef> later;  // read outside totals by HAVING and ORDER BY
  if (p.Keyword("HAVING")) {
    p.bareColumns.clear();
    Value v = ClauseExpression(p, [&] {
      Value h = p.Expression();
      if (!ClauseEnds(p, nested)) ClauseFails(p);
      return h;
    });
    later.insert(later.end(), p.bareColumns.begin(), p.bareColumns.end());
    q.having = " HAVING " + v.sql;
  }
  q.ordered = p.IsKeyword("ORDER");
  if (p.Keyword("ORDER")) {
    if (!p.Keyword("BY")) ThrowJet(kErrSyntaxInOrderBy, u"Syntax error in ORDER BY clause.");
    p.inlineLiterals = true;
    p.bareColumns.clear();
    do {
      Value v;
      try {
        v = p.Expression();
      } catch (const ExprFail& f) {
        if (!f.function.empty()) ThrowJet(kErrUndefinedFunction, u"Undefined function '" + f.function + u"' in expression.");
        ThrowJet(kErrSyntaxInOrderBy, u"Syntax error in ORDER BY clause.");
      }
      bool desc = false;
      if (p.Keyword("DESC")) desc = true;
      else p.Keyword("ASC");
      q.order += (q.order.empty() ? " ORDER BY " : ", ") + (v.isColumn ? v.sql : "(" + v.sql + ")") + Collate() +
                 (desc ? " DESC" : " ASC");
    } while (p.Op(u","));
    later.insert(later.end(), p.bareColumns.begin(), p.bareColumns.end());
    p.inlineLiterals = false;
    if (!p.AtEnd() && !p.IsOp(u";") && !(nested && p.IsOp(u")"))) {
      ThrowJet(kErrSyntaxInOrderBy, u"Syntax error in ORDER BY clause.");
    }
  }
  q.grouped = !q.group.empty() || !q.having.empty() || (!nested && p.aggregate);
  if (q.grouped && !nested) {
    // A group's records differ in every column they are not grouped by: such a column has no one
    // value for the group, and the engine refuses to pick one.
    if (q.star) ThrowJet(kErrGroupOnStar, u"Cannot group on fields selected with '*'.");
    for (const std::vector<ColumnRef>* list : {&selected, &later}) {
      for (const ColumnRef& c : *list) {
        if (!Grouped(c, groupColumns)) {
          ThrowJet(kErrNotPartOfAggregate, u"You tried to execute a query that does not include the specified expression '" +
                                               Written(c) + u"' as part of an aggregate function.");
        }
      }
    }
  }
  p.keepQualifiers = keepQualifiers;
  p.inlineLiterals = inlineLiterals;
  return q;
}

Statement ParseSelect(Parser& p) {
  Statement st;
  st.kind = Statement::Select;
  SelectParts q = ParseSelectParts(p, false);
  ExpectEnd(p);
  st.table = q.table;
  st.reusable = p.reusable;
  st.params = std::move(p.params);
  const long top = q.top;
  if (q.joined || q.grouped) {
    // Its records are copied when a recordset opens it; one more than a result may hold tells
    // that there are too many.
    st.snapshot = true;
    const long limit = top >= 0 && top <= kMaxResultRecords ? top : kMaxResultRecords + 1;
    st.sql = "SELECT " + q.columns + " FROM " + q.from + q.where + q.group + q.having + q.order + " LIMIT " +
             std::to_string(limit);
    if (q.typed && !q.star) st.typeSql = "SELECT " + q.typeColumns + " FROM " + q.from;
    return st;
  }
  const std::string& columns = q.columns;
  // Records without an order come in the order they were stored; ties keep that order too.
  std::string order = q.order + (q.order.empty() ? " ORDER BY rowid" : ", rowid");
  std::string table = QuoteName(st.table);
  st.sql = "SELECT rowid FROM " + q.from + q.where + order + (top >= 0 ? " LIMIT " + std::to_string(top) : "");
  st.rowSql = "SELECT " + columns + " FROM " + table + " WHERE rowid = ?1";
  st.blockSql = "SELECT rowid, " + columns + " FROM " + table + " WHERE rowid IN (";
  for (int k = 1; k <= kReadAhead; ++k) st.blockSql += (k > 1 ? ", ?" : "?") + std::to_string(k);
  st.blockSql += ")";
  if (q.byOneValue && !q.ordered && top < 0) {
    st.keysWithColumnsSql = "SELECT rowid, " + columns + " FROM " + q.from + q.where + order;
  }
  return st;
}

Statement ParseInsert(Parser& p) {
  Statement st;
  st.kind = Statement::Insert;
  const std::u16string error = u"Syntax error in INSERT INTO statement.";
  if (!p.Keyword("INTO")) ThrowJet(kErrSyntaxInInsert, error);
  st.table = p.Name();
  if (st.table.empty()) ThrowJet(kErrSyntaxInInsert, error);
  std::string columns;
  if (p.Op(u"(")) {
    do {
      std::u16string c = p.ColumnName();
      if (c.empty()) ThrowJet(kErrSyntaxInInsert, error);
      columns += (columns.empty() ? "" : ", ") + QuoteName(c);
      st.writeColumns.push_back(c);
    } while (p.Op(u","));
    if (!p.Op(u")")) ThrowJet(kErrSyntaxInInsert, error);
  }
  if (!p.Keyword("VALUES") || !p.Op(u"(")) ThrowJet(kErrSyntaxInInsert, error);
  std::string values;
  do {
    Value v = ClauseExpression(p, [&] { return p.Expression(); });
    values += (values.empty() ? "" : ", ") + v.sql;
    st.writeValues.push_back(v.sql);
  } while (p.Op(u","));
  if (!p.Op(u")")) ThrowJet(kErrSyntaxInInsert, error);
  ExpectEnd(p);
  st.reusable = p.reusable;
  st.params = std::move(p.params);
  st.sql = "INSERT INTO " + QuoteName(st.table) + (columns.empty() ? "" : " (" + columns + ")") + " VALUES (" + values + ")";
  return st;
}

Statement ParseUpdate(Parser& p) {
  Statement st;
  st.kind = Statement::Update;
  const std::u16string error = u"Syntax error in UPDATE statement.";
  st.table = p.Name();
  if (st.table.empty() || !p.Keyword("SET")) ThrowJet(kErrSyntaxInUpdate, error);
  std::string sets;
  do {
    std::u16string c = p.ColumnName();
    if (c.empty() || !p.Op(u"=")) ThrowJet(kErrSyntaxInUpdate, error);
    Value v = ClauseExpression(p, [&] { return p.Expression(); });
    sets += (sets.empty() ? "" : ", ") + QuoteName(c) + " = " + v.sql;
    st.writeColumns.push_back(c);
    st.writeValues.push_back(v.sql);
  } while (p.Op(u","));
  std::string where = WhereClause(p);
  st.writeWhere = where;
  ExpectEnd(p);
  st.reusable = p.reusable;
  st.params = std::move(p.params);
  st.sql = "UPDATE " + QuoteName(st.table) + " SET " + sets + where;
  return st;
}

Statement ParseDelete(Parser& p) {
  Statement st;
  st.kind = Statement::Delete;
  // DELETE [*] FROM t, DELETE t.* FROM t
  if (!p.Op(u"*") && !p.IsKeyword("FROM")) {
    p.Name();
    if (!p.Op(u".") || !p.Op(u"*")) ThrowJet(kErrSyntaxInFrom, u"Syntax error in FROM clause.");
  }
  if (!p.Keyword("FROM")) ThrowJet(kErrSyntaxInFrom, u"Syntax error in FROM clause.");
  st.table = p.Name();
  if (st.table.empty()) ThrowJet(kErrSyntaxInFrom, u"Syntax error in FROM clause.");
  std::string where = WhereClause(p);
  ExpectEnd(p);
  st.reusable = p.reusable;
  st.params = std::move(p.params);
  st.sql = "DELETE FROM " + QuoteName(st.table) + where;
  return st;
}

// Field type names of the data definition statements.
bool DdlType(std::u16string_view word, short& type, bool& autoIncrement) {
  struct Entry {
    const char* name;
    short type;
    bool autoInc;
  };
  static const Entry types[] = {
      {"TEXT", dbText, false},       {"VARCHAR", dbText, false},     {"CHAR", dbText, false},
      {"STRING", dbText, false},     {"MEMO", dbMemo, false},        {"LONGTEXT", dbMemo, false},
      {"LONG", dbLong, false},       {"INTEGER", dbLong, false},     {"INT", dbLong, false},
      {"COUNTER", dbLong, true},     {"AUTOINCREMENT", dbLong, true}, {"SHORT", dbInteger, false},
      {"SMALLINT", dbInteger, false}, {"BYTE", dbByte, false},       {"TINYINT", dbByte, false},
      {"DOUBLE", dbDouble, false},   {"FLOAT", dbDouble, false},     {"SINGLE", dbSingle, false},
      {"REAL", dbSingle, false},     {"CURRENCY", dbCurrency, false}, {"MONEY", dbCurrency, false},
      {"DATETIME", dbDate, false},   {"DATE", dbDate, false},        {"TIME", dbDate, false},
      {"BIT", dbBoolean, false},     {"YESNO", dbBoolean, false},    {"LOGICAL", dbBoolean, false},
      {"LONGBINARY", dbLongBinary, false}, {"OLEOBJECT", dbLongBinary, false}, {"BINARY", dbBinary, false},
  };
  for (const Entry& e : types) {
    if (EqualNoCase(word, e.name)) {
      type = e.type;
      autoIncrement = e.autoInc;
      return true;
    }
  }
  return false;
}

Statement ParseCreate(Parser& p) {
  Statement st;
  bool unique = p.Keyword("UNIQUE");
  if (!unique && p.Keyword("TABLE")) {
    st.kind = Statement::CreateTable;
    const std::u16string error = u"Syntax error in CREATE TABLE statement.";
    st.table = p.Name();
    if (st.table.empty() || !p.Op(u"(")) ThrowJet(kErrSyntaxInCreateTable, error);
    std::string columns;
    do {
      if (p.Keyword("CONSTRAINT")) {
        p.Name();
        bool isPrimary = p.Keyword("PRIMARY");
        if (isPrimary ? !p.Keyword("KEY") : !p.Keyword("UNIQUE")) ThrowJet(kErrSyntaxInCreateTable, error);
        if (!p.Op(u"(")) ThrowJet(kErrSyntaxInCreateTable, error);
        std::string list;
        do {
          std::u16string c = p.Name();
          if (c.empty()) ThrowJet(kErrSyntaxInCreateTable, error);
          list += (list.empty() ? "" : ", ") + QuoteName(c);
        } while (p.Op(u","));
        if (!p.Op(u")")) ThrowJet(kErrSyntaxInCreateTable, error);
        columns += std::string(", ") + (isPrimary ? "PRIMARY KEY (" : "UNIQUE (") + list + ")";
        continue;
      }
      std::u16string name = p.Name();
      short type;
      bool autoInc;
      if (name.empty() || p.Peek().kind != Tok::Name || !DdlType(p.Peek().text, type, autoInc)) {
        ThrowJet(kErrSyntaxInCreateTable, error);
      }
      p.Next();
      long size = type == dbText ? 255 : 0;
      if (p.Op(u"(")) {
        const Token& n = p.Next();
        if (n.kind != Tok::Number || !p.Op(u")")) ThrowJet(kErrSyntaxInCreateTable, error);
        size = std::stol(nux::ToUtf8(n.text));
      }
      bool notNull = false, isPrimary = false, isUnique = false;
      while (true) {
        if (p.Keyword("NOT")) {
          if (!p.Keyword("NULL")) ThrowJet(kErrSyntaxInCreateTable, error);
          notNull = true;
        } else if (p.Keyword("PRIMARY")) {
          if (!p.Keyword("KEY")) ThrowJet(kErrSyntaxInCreateTable, error);
          isPrimary = true;
        } else if (p.Keyword("UNIQUE")) {
          isUnique = true;
        } else {
          break;
        }
      }
      std::string decl = QuoteName(name) + " " + ColumnDecl(type, size, autoInc);
      if (!autoInc && isPrimary) decl += " PRIMARY KEY";
      if (isUnique) decl += " UNIQUE";
      if (notNull) decl += " NOT NULL";
      columns += (columns.empty() ? "" : ", ") + decl;
    } while (p.Op(u","));
    if (!p.Op(u")")) ThrowJet(kErrSyntaxInCreateTable, error);
    ExpectEnd(p);
    st.sql = "CREATE TABLE " + QuoteName(st.table) + " (" + columns + ")";
    return st;
  }
  if (p.Keyword("INDEX")) {
    st.kind = Statement::CreateIndex;
    const std::u16string error = u"Syntax error in CREATE INDEX statement.";
    std::u16string index = p.Name();
    if (index.empty() || !p.Keyword("ON")) ThrowJet(kErrSyntaxInIndex, error);
    st.table = p.Name();
    if (st.table.empty() || !p.Op(u"(")) ThrowJet(kErrSyntaxInIndex, error);
    std::string list;
    do {
      std::u16string c = p.Name();
      if (c.empty()) ThrowJet(kErrSyntaxInIndex, error);
      bool desc = p.Keyword("DESC");
      if (!desc) p.Keyword("ASC");
      list += (list.empty() ? "" : ", ") + QuoteName(c) + (desc ? " DESC" : " ASC");
    } while (p.Op(u","));
    if (!p.Op(u")")) ThrowJet(kErrSyntaxInIndex, error);
    if (p.Keyword("WITH")) {
      do {
        if (p.Keyword("PRIMARY")) {
          unique = true;
        } else if (p.Keyword("DISALLOW") || p.Keyword("IGNORE")) {
          if (!p.Keyword("NULL")) ThrowJet(kErrSyntaxInIndex, error);
        } else {
          ThrowJet(kErrSyntaxInIndex, error);
        }
      } while (true && (p.IsKeyword("PRIMARY") || p.IsKeyword("DISALLOW") || p.IsKeyword("IGNORE")));
    }
    ExpectEnd(p);
    st.sql = std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + QuoteName(st.table + u":" + index) +
             " ON " + QuoteName(st.table) + " (" + list + ")";
    return st;
  }
  ThrowJet(kErrInvalidStatement, kInvalidStatement);
}

Statement ParseDrop(Parser& p) {
  Statement st;
  if (p.Keyword("TABLE")) {
    st.kind = Statement::DropTable;
    st.table = p.Name();
    if (st.table.empty()) ThrowJet(kErrInvalidStatement, kInvalidStatement);
    ExpectEnd(p);
    st.sql = "DROP TABLE " + QuoteName(st.table);
    return st;
  }
  if (p.Keyword("INDEX")) {
    st.kind = Statement::DropIndex;
    std::u16string index = p.Name();
    if (index.empty() || !p.Keyword("ON")) ThrowJet(kErrSyntaxInIndex, u"Syntax error in DROP INDEX statement.");
    st.table = p.Name();
    ExpectEnd(p);
    st.sql = "DROP INDEX " + QuoteName(st.table + u":" + index);
    return st;
  }
  ThrowJet(kErrInvalidStatement, kInvalidStatement);
}

}  // namespace

std::string SubquerySql(Parser& p) {
  if (p.subqueryDepth >= kMaxQueryNesting) ThrowJet(kErrQueryTooComplex, u"Query is too complex.");
  // Its totals and columns are its own: the statement's grouping is not checked against them.
  struct Depth {
    explicit Depth(int& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
    int& depth;
  } nested(p.subqueryDepth);
  SelectParts q = ParseSelectParts(p, true);
  return "SELECT " + q.columns + " FROM " + q.from + q.where + q.group + q.having + q.order +
         (q.top >= 0 ? " LIMIT " + std::to_string(q.top) : "");
}

Statement TranslateText(std::u16string_view jetSql) {
  // Errors of the tokens themselves (an unclosed bracket, a stray character) are reported as
  // the engine reports a statement it cannot read.
  Parser p(jetSql, Lex(jetSql, kErrInvalidStatement, kInvalidStatement));
  if (p.Keyword("SELECT")) return ParseSelect(p);
  if (p.Keyword("INSERT")) return ParseInsert(p);
  if (p.Keyword("UPDATE")) return ParseUpdate(p);
  if (p.Keyword("DELETE")) return ParseDelete(p);
  if (p.Keyword("CREATE")) return ParseCreate(p);
  if (p.Keyword("DROP")) return ParseDrop(p);
  ThrowJet(kErrInvalidStatement, kInvalidStatement);
}

}  // namespace nux::dao::jet
