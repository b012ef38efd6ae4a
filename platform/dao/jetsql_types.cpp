// The engine's field types (dbBoolean ... dbMemo) as SQLite column declarations, and a
// declaration read back as its field type, variant type and size.
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/codepage.h"
#include "dao/dao.h"
#include "dao/jetsql_internal.h"

namespace nux::dao {

using jet::Collate;

// Maps a field type to the SQLite declaration that ParseDecl reads back as the same type. A text
// size outside 1..255 becomes 255: size 50 gives VARCHAR(50), while 0 or 300 give VARCHAR(255).
// Text and memo carry Collate(), so their comparisons use the dialect's collation. An
// auto-increment long becomes the table's INTEGER PRIMARY KEY. Any other type number throws the
// invalid-argument error.
std::string ColumnDecl(short dbType, long size, bool autoIncrement) {
  switch (dbType) {
    case dbBoolean: return "BIT";
    case dbByte: return "TINYINT";
    case dbInteger: return "SMALLINT";
    case dbLong: return autoIncrement ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "INTEGER";
    case dbCurrency: return "CURRENCY";
    case dbSingle: return "REAL";
    case dbDouble: return "DOUBLE";
    case dbDate: return "DATETIME";
    case dbText: return "VARCHAR(" + std::to_string(size > 0 && size <= 255 ? size : 255) + ")" + Collate();
    case dbMemo: return "LONGTEXT" + Collate();
    case dbBinary:
    case dbLongBinary: return "BLOB";
    case dbGUID: return "GUID";
    default: ThrowJet(kErrInvalidArgument, u"Invalid argument.");
  }
}

// Takes the first word after leading spaces, made of letters and digits and upper-cased, and the
// number after the first '('. For example, "varchar(50) COLLATE x" gives VARCHAR with size 50.
DeclInfo ParseDecl(std::string_view decl) {
  std::string word;
  size_t i = 0;
  while (i < decl.size() && decl[i] == ' ') ++i;
  while (i < decl.size() && ((decl[i] >= 'A' && decl[i] <= 'Z') || (decl[i] >= 'a' && decl[i] <= 'z') ||
                             (decl[i] >= '0' && decl[i] <= '9'))) {
    word.push_back(nux::UpperAscii(decl[i++]));
  }
  long size = 0;
  size_t open = decl.find('(', i);
  // atol stops at the first non-digit, so "(50)" yields 50. Text with no bracket leaves the size
  // at 0.
  if (open != std::string_view::npos) size = std::atol(std::string(decl.substr(open + 1)).c_str());
  struct Entry {
    const char* name;
    short type;
    VARTYPE vt;
  };
  static const Entry table[] = {
      {"BIT", dbBoolean, VT_BOOL},        {"YESNO", dbBoolean, VT_BOOL},      {"LOGICAL", dbBoolean, VT_BOOL},
      {"BOOLEAN", dbBoolean, VT_BOOL},    {"TINYINT", dbByte, VT_UI1},        {"BYTE", dbByte, VT_UI1},
      {"SMALLINT", dbInteger, VT_I2},     {"SHORT", dbInteger, VT_I2},        {"INTEGER", dbLong, VT_I4},
      {"INT", dbLong, VT_I4},             {"LONG", dbLong, VT_I4},            {"COUNTER", dbLong, VT_I4},
      {"BIGINT", dbLong, VT_I4},          {"CURRENCY", dbCurrency, VT_CY},    {"MONEY", dbCurrency, VT_CY},
      {"REAL", dbSingle, VT_R4},          {"SINGLE", dbSingle, VT_R4},        {"DOUBLE", dbDouble, VT_R8},
      {"FLOAT", dbDouble, VT_R8},         {"NUMERIC", dbDouble, VT_R8},       {"NUMBER", dbDouble, VT_R8},
      {"DATETIME", dbDate, VT_DATE},      {"DATE", dbDate, VT_DATE},          {"TIME", dbDate, VT_DATE},
      {"TIMESTAMP", dbDate, VT_DATE},     {"VARCHAR", dbText, VT_BSTR},       {"CHAR", dbText, VT_BSTR},
      {"NVARCHAR", dbText, VT_BSTR},      {"TEXT", dbText, VT_BSTR},          {"STRING", dbText, VT_BSTR},
      {"LONGTEXT", dbMemo, VT_BSTR},      {"MEMO", dbMemo, VT_BSTR},          {"CLOB", dbMemo, VT_BSTR},
      {"BLOB", dbLongBinary, VT_ARRAY | VT_UI1}, {"LONGBINARY", dbLongBinary, VT_ARRAY | VT_UI1},
      {"BINARY", dbBinary, VT_ARRAY | VT_UI1},   {"OLEOBJECT", dbLongBinary, VT_ARRAY | VT_UI1},
      {"GUID", dbGUID, VT_BSTR},  // held as its braced text
  };
  for (const Entry& e : table) {
    if (word == e.name) {
      long s = size;
      // A text column declared without a size is read as 255, the same default ColumnDecl writes.
      if (e.type == dbText && s <= 0) s = 255;
      if (e.type != dbText) {
        // Types other than text ignore any declared size. They take theirs from this table,
        // indexed by the type's number. Numbers of 13 and above give 0, except GUID, which gives
        // 16.
        static const long fixed[] = {0, 1, 1, 2, 4, 8, 4, 8, 8, 0, 0, 0, 0};
        s = e.type < 13 ? fixed[e.type] : (e.type == dbGUID ? 16 : 0);
      }
      return {e.type, e.vt, s};
    }
  }
  // An unknown or empty word gives field type 0, which GetFieldInfo reports as text.
  return {0, VT_EMPTY, 0};
}

}  // namespace nux::dao
