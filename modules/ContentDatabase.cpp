/*
 * Maps a module template code to its content module, and quotes text so it can sit inside a quoted
 * SQL literal.
 */
#include "ContentDatabase.h"

#include <string_view>

// Case-insensitive; any code starting with DC counts as a dictionary (for example "dctb"), and an
// unknown code gives None.
ContentModule ModuleOfTemplate(const CString& code) {
  CString upper = code;
  upper.MakeUpper();
  if (upper == u"DICT" || upper.Left(2) == u"DC") return ContentModule::Dictionary;
  if (upper == u"PGAL" || upper == u"PGGG") return ContentModule::PictureGallery;
  if (upper == u"RECB" || upper == u"RBPG") return ContentModule::ReferenceBook;
  if (upper == u"HLPW" || upper == u"HLPS") return ContentModule::Help;
  if (upper == u"ENC" || upper == u"ASO") return ContentModule::Encyclopaedia;
  return ContentModule::None;
}

CString SqlLikeValue(const CString& value) {
  std::u16string quoted;
  AppendSqlLikeValue(quoted, value);
  return CString(quoted.c_str(), int(quoted.size()));
}

// Example: O'Neil finds the quote at 1, appends "O'" plus another quote, keeps "Neil", and the
// rest is appended to give O''Neil.
void AppendSqlLikeValue(std::u16string& sql, const CString& value) {
  // The runs between quotes go in whole; each quote is doubled.
  std::u16string_view rest(value.GetString(), size_t(value.GetLength()));
  for (size_t quote; (quote = rest.find(u'\'')) != std::u16string_view::npos; rest.remove_prefix(quote + 1)) {
    sql.append(rest.substr(0, quote + 1));
    sql += u'\'';
  }
  sql.append(rest);
}
