// nuxsql [--password PW] [--create] [--tables] FILE [STATEMENT...]
//
// Runs statements of the database engine's dialect on a database through the database layer,
// as the library runs its own: the statements given after the file, else those of standard
// input. A statement ends at a ';' outside quotes and brackets, or at the end of its text: it
// may run over several lines, and one line or argument may hold several. A SELECT prints its
// records as tab-separated text under a header line of the field names (a Null is \N, so that
// it differs from the empty text; a backslash in a value is \\, and tabs and line ends are
// \t, \r and \n); the results of several SELECTs are parted by an empty line. --tables lists
// every table's fields with their types, through the tables' definitions. --create makes a
// new database (with the password, when one is given) before the statements run. The password
// may come from the environment variable NUXSQL_PASSWORD instead of the command line (where
// other users' process lists would show it). A failure prints the engine's error number and
// text (and, for standard input, the line its statement starts on) and ends the program with
// status 1; nothing after it runs. A statement holding a NUL
// character or longer than kMaxStatement is refused whole (status 1), and a byte-order mark at
// the start of standard input is skipped.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <iostream>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "com/com.h"
#include "dao/dao.h"
#include "fs/path.h"

namespace {

const char kUsage[] =
    "usage: nuxsql [--password PW] [--create] [--tables] FILE [STATEMENT...]\n"
    "Runs statements of the database engine's SQL dialect on FILE: the STATEMENTs given,\n"
    "else those read from standard input. A statement ends at a ';' or at the end of the\n"
    "input, and may run over several lines.\n"
    "A SELECT prints its records tab-separated, under a header line of its field names.\n"
    "In the fields a Null is printed as \\N, the empty text as nothing; a backslash is \\\\,\n"
    "a tab \\t, a line feed \\n and a carriage return \\r.\n"
    "  --password PW  the database's password; NUXSQL_PASSWORD in the environment gives it\n"
    "                 without showing it on the command line\n"
    "  --create       makes a new database FILE (with the password) first\n"
    "  --tables       lists every table's fields and their types\n"
    "Example: NUXSQL_PASSWORD=secret nuxsql --tables Content.mdb\n"
    "         nuxsql Content.mdb \"SELECT ID_TPL, COUNT(*) FROM SV_MODULE GROUP BY ID_TPL\"\n";

struct Failure {
  long code;
  std::string text;
};

// The longest statement read (a statement with a long memo value fits).
constexpr size_t kMaxStatement = 16u << 20;

// Splits text into statements: each ends at a ';' outside quotes ('...', "...") and
// brackets ([...]), or at the end of the text. Fed piece by piece (a line of standard input at
// a time), it keeps an unfinished statement for the next piece.
class Statements {
 public:
  // Adds text that follows the text added before. Finished statements are handed to `run`
  // with the number of the line they start on.
  template <typename Run>
  void Add(std::string_view text, Run&& run) {
    for (char c : text) {
      if (current_.empty() && !tooLong_ && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
        if (c == '\n') ++line_;
        continue;  // blanks before a statement
      }
      if (current_.empty() && !tooLong_) start_ = line_;
      if (c == '\n') ++line_;
      if (quote_) {
        if (c == quote_) quote_ = 0;  // a doubled quote closes and opens again
      } else if (c == '\'' || c == '"') {
        quote_ = c;
      } else if (c == '[') {
        quote_ = ']';
      } else if (c == ';') {
        Finish(run);
        continue;
      }
      if (current_.size() >= kMaxStatement) {
        tooLong_ = true;
        continue;
      }
      current_.push_back(c);
    }
  }
  // The end of the text: its last statement, when it has one.
  template <typename Run>
  void End(Run&& run) {
    Finish(run);
  }

 private:
  template <typename Run>
  void Finish(Run&& run) {
    if (tooLong_) {
      throw Failure{0, "line " + std::to_string(start_) + ": the statement is longer than " +
                           std::to_string(kMaxStatement) + " bytes; it was not run"};
    }
    std::string statement = std::move(current_);
    current_.clear();
    quote_ = 0;
    tooLong_ = false;
    if (statement.find_first_not_of(" \t\r\n") != std::string::npos) run(statement, start_);
  }

  std::string current_;
  char quote_ = 0;
  size_t line_ = 1;
  size_t start_ = 1;
  bool tooLong_ = false;
};

// Runs a call of the database layer; its exception becomes a Failure.
template <typename F>
void Dao(F&& body) {
  try {
    body();
  } catch (CDaoException* e) {
    Failure f{e->m_pErrorInfo ? e->m_pErrorInfo->m_lErrorCode : 0, ""};
    WCHAR text[1024];
    if (e->GetErrorMessage(text, 1024)) f.text = nux::ToUtf8(text);
    e->Delete();
    throw f;
  } catch (CException* e) {
    WCHAR text[1024];
    Failure f{0, e->GetErrorMessage(text, 1024) ? nux::ToUtf8(text) : "the database layer failed"};
    e->Delete();
    throw f;
  }
}

// A file name as typed on this system, or a Windows path as the layer knows it.
std::u16string DatabasePath(const std::string& file) {
  const bool windows = file.size() >= 3 && file[1] == ':' && (file[2] == '\\' || file[2] == '/');
  if (windows) return nux::FromUtf8(file);
  std::string absolute = file;
  if (file.empty() || file[0] != '/') {
    std::vector<char> cwd(4096);
    if (getcwd(cwd.data(), cwd.size())) absolute = std::string(cwd.data()) + "/" + file;
  }
  return nux::fs::ToWindowsPath(absolute);
}

// A field's value as text: \N for Null; a backslash and the control characters that would
// break the lines and columns written as escapes.
std::string FieldText(const COleVariant& value) {
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return "\\N";
  std::u16string text;
  if (value.vt == VT_BSTR) {
    text.assign(value.bstrVal, SysStringLen(value.bstrVal));
  } else if (value.vt == (VT_ARRAY | VT_UI1)) {
    return "<binary>";
  } else {
    COleVariant copy(value);
    copy.ChangeType(VT_BSTR);
    text.assign(copy.bstrVal, SysStringLen(copy.bstrVal));
  }
  std::string out;
  for (char c : nux::ToUtf8(text)) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

bool IsSelect(const std::u16string& sql) {
  size_t i = sql.find_first_not_of(u" \t\r\n(");
  if (i == std::u16string::npos || sql.size() - i < 6) return false;
  std::u16string word = sql.substr(i, 6);
  for (char16_t& c : word) c = nux::UpperAscii(c);
  return word == u"SELECT" && (sql.size() == i + 6 || !iswalnum(sql[i + 6]));
}

void RunSelect(CDaoDatabase& db, const std::u16string& sql, std::string& out) {
  Dao([&] {
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, sql.c_str(), 0);
    const short fields = rs.GetFieldCount();
    std::string header;
    for (short k = 0; k < fields; ++k) {
      CDaoFieldInfo info;
      rs.GetFieldInfo(k, info);
      if (k) header += '\t';
      header += nux::ToUtf8(info.m_strName.GetString());
    }
    out += header + "\n";
    while (!rs.IsEOF()) {
      std::string line;
      for (short k = 0; k < fields; ++k) {
        COleVariant value;
        rs.GetFieldValue(k, value);
        if (k) line += '\t';
        line += FieldText(value);
      }
      out += line + "\n";
      rs.MoveNext();
    }
    rs.Close();
  });
}

// The name of a field type as the engine's data definition writes it; a text with its size.
std::string TypeName(const CDaoFieldInfo& info) {
  switch (info.m_nType) {
    case dbBoolean: return "BIT";
    case dbByte: return "BYTE";
    case dbInteger: return "SHORT";
    case dbLong: return (info.m_lAttributes & dbAutoIncrField) ? "COUNTER" : "LONG";
    case dbCurrency: return "CURRENCY";
    case dbSingle: return "SINGLE";
    case dbDouble: return "DOUBLE";
    case dbDate: return "DATETIME";
    case dbBinary: return "BINARY";
    case dbText: return "TEXT(" + std::to_string(info.m_lSize) + ")";
    case dbLongBinary: return "LONGBINARY";
    case dbMemo: return "MEMO";
    case dbGUID: return "GUID";
    default: return "type " + std::to_string(info.m_nType);
  }
}

// Every table's fields, read through the tables' definitions: a line a field.
void ListTables(CDaoDatabase& db, std::string& out) {
  Dao([&] {
    out += "Table\tField\tType\tRequired\n";
    const short tables = db.GetTableDefCount();
    for (short t = 0; t < tables; ++t) {
      const CStringW name = db.GetTableDefName(t);
      CDaoTableDef def(&db);
      def.Open(name.GetString());
      const short fields = def.GetFieldCount();
      for (short k = 0; k < fields; ++k) {
        CDaoFieldInfo info;
        def.GetFieldInfo(k, info, AFX_DAO_ALL_INFO);
        out += nux::ToUtf8(name.GetString()) + "\t" + nux::ToUtf8(info.m_strName.GetString()) + "\t" + TypeName(info) +
               "\t" + (info.m_bRequired ? "yes" : "no") + "\n";
      }
      def.Close();
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::string password, file;
  bool create = false, tables = false, passwordGiven = false;
  std::vector<std::string> statements;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (file.empty() && arg == "--password") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "nuxsql: --password needs a value (or give it in NUXSQL_PASSWORD)\n%s", kUsage);
        return 2;
      }
      password = argv[++i];
      passwordGiven = true;
    } else if (file.empty() && arg.rfind("--password=", 0) == 0) {
      password = arg.substr(11);
      passwordGiven = true;
    } else if (file.empty() && arg == "--create") {
      create = true;
    } else if (file.empty() && arg == "--tables") {
      tables = true;
    } else if (file.empty() && (arg == "--help" || arg == "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (file.empty() && arg == "--version") {
      std::printf("nuxsql %s\n", NUX_VERSION);
      return 0;
    } else if (file.empty() && arg.size() > 1 && arg[0] == '-' && arg != "--") {
      std::fprintf(stderr, "nuxsql: unknown option %s\n%s", arg.c_str(), kUsage);
      return 2;
    } else if (file.empty()) {
      file = arg == "--" && i + 1 < argc ? argv[++i] : arg;
    } else {
      statements.push_back(arg);
    }
  }
  if (file.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The command line wins over the environment.
  if (!passwordGiven) {
    const char* fromEnvironment = std::getenv("NUXSQL_PASSWORD");
    if (fromEnvironment) password = fromEnvironment;
  }
  // With --tables alone, nothing is read from standard input.
  const bool fromInput = statements.empty() && !tables;

  AfxDaoInit();
  int status = 0;
  {
    CDaoDatabase db;
    const std::u16string path = DatabasePath(file);
    const std::u16string connect = nux::FromUtf8(password.empty() ? std::string() : ";pwd=" + password);
    try {
      if (create) {
        Dao([&] { db.Create(path.c_str(), (std::u16string(dbLangGeneral) + connect).c_str()); });
      } else {
        Dao([&] { db.Open(path.c_str(), FALSE, FALSE, connect.c_str()); });
      }
      bool firstResult = true;
      auto print = [&](const std::string& out) {
        if (!firstResult) std::fputs("\n", stdout);
        firstResult = false;
        std::fputs(out.c_str(), stdout);
        std::fflush(stdout);
      };
      if (tables) {
        std::string out;
        ListTables(db, out);
        print(out);
      }
      // A statement must reach the database whole: text after a NUL character would be cut
      // off on the way (a condition lost turns a DELETE of one record into one of all).
      auto run = [&](const std::string& statement, size_t lineNumber) {
        if (statement.find('\0') != std::string::npos) {
          const std::string where = lineNumber ? "line " + std::to_string(lineNumber) + ": " : std::string();
          throw Failure{0, where + "the statement holds a NUL character; it was not run"};
        }
        std::u16string sql = nux::FromUtf8(statement);
        try {
          if (IsSelect(sql)) {
            std::string out;
            RunSelect(db, sql, out);
            print(out);
          } else {
            Dao([&] { db.Execute(sql.c_str()); });
          }
        } catch (Failure& f) {
          // Of several statements read from the input, the failed one is named by its line.
          if (lineNumber) f.text += " (the statement from line " + std::to_string(lineNumber) + ")";
          throw;
        }
      };
      if (fromInput) {
        Statements reader;
        std::vector<char> buffer(64 * 1024);
        bool first = true;
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), stdin)) > 0) {
          std::string_view chunk(buffer.data(), n);
          if (first && chunk.substr(0, 3) == "\xEF\xBB\xBF") chunk.remove_prefix(3);  // a byte-order mark
          first = false;
          reader.Add(chunk, run);
        }
        reader.End(run);
      } else {
        for (const std::string& text : statements) {
          Statements reader;
          auto runArgument = [&](const std::string& statement, size_t) { run(statement, 0); };
          reader.Add(text, runArgument);
          reader.End(runArgument);
        }
      }
    } catch (const Failure& f) {
      std::fflush(stdout);
      if (f.code) std::fprintf(stderr, "nuxsql: error %ld: %s\n", f.code, f.text.c_str());
      else std::fprintf(stderr, "nuxsql: %s\n", f.text.c_str());
      status = 1;
    }
    db.Close();
  }
  AfxDaoTerm();
  return status;
}
