// The statements of the engine's SQL dialect: SELECT, INSERT, UPDATE, DELETE, CREATE TABLE and
// INDEX, DROP TABLE and INDEX, each read from the tokens and written as the SQLite statements
// that do the same, with the engine's error for each clause that cannot be read.
#include <string>
#include <utility>

#include "dao/dao.h"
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

std::string WhereClause(Parser& p, bool* equality = nullptr) {
  if (equality) *equality = false;
  if (!p.Keyword("WHERE")) return "";
  Value w = ClauseExpression(p, [&] {
    Value v = p.Expression();
    // The condition must end the statement or meet its ORDER BY: what follows is a missing
    // operator, or the rest of a string that a quote in a value cut short.
    if (!p.AtEnd() && !p.IsOp(u";") && !p.IsKeyword("ORDER") && !p.IsKeyword("GROUP") && !p.IsKeyword("HAVING")) {
      for (size_t k = 0; p.Peek(k).kind != Tok::End; ++k) {
        if (p.Peek(k).kind == Tok::BadString) throw ExprFail{true, {}};
      }
      throw ExprFail{false, {}};
    }
    return v;
  });
  if (equality) *equality = w.equality;
  return " WHERE " + w.sql;
}

Statement ParseSelect(Parser& p) {
  Statement st;
  st.kind = Statement::Select;
  long top = -1;
  p.Keyword("ALL");
  if (p.IsKeyword("DISTINCT") || p.IsKeyword("DISTINCTROW")) {
    ThrowJet(kErrSyntaxInSelect, u"DISTINCT is not supported by dynasets of this database layer.");
  }
  if (p.Keyword("TOP")) {
    const Token& n = p.Next();
    if (n.kind != Tok::Number) ThrowJet(kErrSyntaxInSelect, U16("The SELECT statement includes a reserved word or an argument name that is misspelled or missing, or the punctuation is incorrect."));
    top = std::stol(nux::ToUtf8(n.text));
    p.reusable = false;  // the count is part of the statement's text
  }
  std::string columns;
  const std::u16string selectError =
      u"The SELECT statement includes a reserved word or an argument name that is misspelled or missing, or the punctuation is incorrect.";
  p.inlineLiterals = true;
  if (p.Op(u"*")) {
    columns = "*";
  } else {
    int exprNumber = 1000;
    do {
      // table.* stands for all columns of the one table.
      if ((p.Peek().kind == Tok::Name || p.Peek().kind == Tok::Bracket) && p.IsOp(u".", 1) && p.IsOp(u"*", 2)) {
        p.Next();
        p.Next();
        p.Next();
        if (!columns.empty()) columns += ", ";
        columns += "*";
        continue;
      }
      if (p.IsKeyword("FROM") || p.AtEnd()) ThrowJet(kErrSyntaxInSelect, selectError);
      Value v;
      try {
        v = p.Expression();
      } catch (const ExprFail& f) {
        if (!f.function.empty()) ThrowJet(kErrUndefinedFunction, u"Undefined function '" + f.function + u"' in expression.");
        ThrowJet(kErrSyntaxInSelect, selectError);
      }
      std::u16string alias;
      if (p.Keyword("AS")) {
        alias = p.Name();
        if (alias.empty()) ThrowJet(kErrSyntaxInSelect, selectError);
      } else if (!v.isColumn) {
        alias = u"Expr" + nux::FromUtf8(std::to_string(exprNumber++));
      }
      if (!columns.empty()) columns += ", ";
      columns += v.isColumn ? Unmarked(v.sql) : v.sql;
      if (!alias.empty()) columns += " AS " + QuoteName(alias);
    } while (p.Op(u","));
  }
  p.inlineLiterals = false;
  if (!p.Keyword("FROM")) ThrowJet(kErrSyntaxInSelect, selectError);
  st.table = p.Name();
  if (st.table.empty()) ThrowJet(kErrSyntaxInFrom, u"Syntax error in FROM clause.");
  if (p.Keyword("AS")) {
    if (p.Name().empty()) ThrowJet(kErrSyntaxInFrom, u"Syntax error in FROM clause.");
  }
  if (p.IsOp(u",") || p.IsKeyword("JOIN") || p.IsKeyword("INNER") || p.IsKeyword("LEFT") || p.IsKeyword("RIGHT")) {
    ThrowJet(kErrSyntaxInFrom, u"Syntax error in FROM clause.");
  }
  bool byOneValue = false;
  std::string where = WhereClause(p, &byOneValue);
  if (p.IsKeyword("GROUP") || p.IsKeyword("HAVING")) {
    // Groups are totals of several records, which a dynaset does not hold (see IsAggregate).
    ThrowJet(kErrSyntaxInSelect, u"GROUP BY and HAVING are not supported by dynasets of this database layer.");
  }
  std::string order;
  bool ordered = p.IsKeyword("ORDER");
  if (p.Keyword("ORDER")) {
    if (!p.Keyword("BY")) ThrowJet(kErrSyntaxInOrderBy, u"Syntax error in ORDER BY clause.");
    p.inlineLiterals = true;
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
      order += (order.empty() ? " ORDER BY " : ", ") + (v.isColumn ? v.sql : "(" + v.sql + ")") + Collate() +
               (desc ? " DESC" : " ASC");
    } while (p.Op(u","));
    if (!p.AtEnd() && !p.IsOp(u";")) ThrowJet(kErrSyntaxInOrderBy, u"Syntax error in ORDER BY clause.");
  }
  ExpectEnd(p);
  // Records without an order come in the order they were stored; ties keep that order too.
  order += order.empty() ? " ORDER BY rowid" : ", rowid";
  std::string table = QuoteName(st.table);
  st.reusable = p.reusable;
  st.params = std::move(p.params);
  st.sql = "SELECT rowid FROM " + table + where + order + (top >= 0 ? " LIMIT " + std::to_string(top) : "");
  st.rowSql = "SELECT " + columns + " FROM " + table + " WHERE rowid = ?1";
  st.blockSql = "SELECT rowid, " + columns + " FROM " + table + " WHERE rowid IN (";
  for (int k = 1; k <= kReadAhead; ++k) st.blockSql += (k > 1 ? ", ?" : "?") + std::to_string(k);
  st.blockSql += ")";
  if (byOneValue && !ordered && top < 0) {
    st.keysWithColumnsSql = "SELECT rowid, " + columns + " FROM " + table + where + order;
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
