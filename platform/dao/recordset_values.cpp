// Values between SQLite and VARIANTs: a column read into a variant (text decoded from UTF-8),
// and a variant converted and bound as the column it is written to stores it.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "dao/recordset_internal.h"

namespace nux::dao {

namespace {

// A text column as a BSTR, decoded from the database's UTF-8 straight into the string (a
// malformed sequence gives U+FFFD, as the engine's own conversion does).
BSTR TextOf(sqlite3_value* value) {
  const auto* p = static_cast<const unsigned char*>(sqlite3_value_text(value));
  const size_t bytes = size_t(sqlite3_value_bytes(value));
  std::u16string wide;
  size_t i = 0;
  while (i < bytes && p[i] < 0x80) ++i;
  if (i == bytes) {
    BSTR b = SysAllocStringLen(nullptr, UINT(bytes));
    if (!b) AfxThrowMemoryException();
    for (size_t k = 0; k < bytes; ++k) b[k] = OLECHAR(p[k]);
    return b;
  }
  wide.reserve(bytes);
  for (size_t k = 0; k < i; ++k) wide.push_back(char16_t(p[k]));
  while (i < bytes) {
    unsigned char c = p[i];
    char32_t cp = 0xFFFD;
    size_t length = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c < 0xE0) {
      length = 2;
    } else if (c >= 0xE0 && c < 0xF0) {
      length = 3;
    } else if (c >= 0xF0 && c < 0xF5) {
      length = 4;
    }
    if (length > 1) {
      bool valid = i + length <= bytes;
      char32_t v = c & (0xFF >> (length + 1));
      for (size_t k = 1; valid && k < length; ++k) {
        valid = (p[i + k] & 0xC0) == 0x80;
        v = (v << 6) | (p[i + k] & 0x3F);
      }
      static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (valid && v >= kMin[length] && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
        cp = v;
      } else {
        length = 1;
      }
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      wide.push_back(char16_t(0xD800 + (cp >> 10)));
      wide.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      wide.push_back(char16_t(cp));
    }
    i += length;
  }
  BSTR b = SysAllocStringLen(wide.data(), UINT(wide.size()));
  if (!b) AfxThrowMemoryException();
  return b;
}

}  // namespace

void ReadColumn(sqlite3_stmt* s, int column, const DeclInfo& decl, VARIANT& out) {
  ClearValue(out);
  // The column is fetched from the statement once; reading the value is then a plain read (the
  // connection is used under the database's lock alone).
  sqlite3_value* value = sqlite3_column_value(s, column);
  int storage = sqlite3_value_type(value);
  if (storage == SQLITE_NULL) {
    out.vt = VT_NULL;
    return;
  }
  VARTYPE vt = decl.vt;
  if (vt == VT_EMPTY) {
    switch (storage) {
      case SQLITE_INTEGER: {
        sqlite3_int64 v = sqlite3_value_int64(value);
        vt = (v >= INT32_MIN && v <= INT32_MAX) ? VARTYPE(VT_I4) : VARTYPE(VT_R8);
        break;
      }
      case SQLITE_FLOAT: vt = VT_R8; break;
      case SQLITE_BLOB: vt = VT_ARRAY | VT_UI1; break;
      default: vt = VT_BSTR; break;
    }
  }
  bool numeric = storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
  if (vt != VT_BSTR && vt != (VT_ARRAY | VT_UI1) && !numeric) vt = VT_BSTR;  // a text where a number belongs
  switch (vt) {
    case VT_BSTR:
      out.vt = VT_BSTR;
      out.bstrVal = TextOf(value);
      return;
    case VT_I4:
      out.vt = VT_I4;
      out.lVal = LONG(sqlite3_value_int64(value));
      return;
    case VT_I2:
      out.vt = VT_I2;
      out.iVal = SHORT(sqlite3_value_int64(value));
      return;
    case VT_UI1:
      out.vt = VT_UI1;
      out.bVal = BYTE(sqlite3_value_int64(value));
      return;
    case VT_BOOL:
      out.vt = VT_BOOL;
      out.boolVal = sqlite3_value_int64(value) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      return;
    case VT_R4:
      out.vt = VT_R4;
      out.fltVal = FLOAT(sqlite3_value_double(value));
      return;
    case VT_R8:
      out.vt = VT_R8;
      out.dblVal = sqlite3_value_double(value);
      return;
    case VT_DATE:
      out.vt = VT_DATE;
      out.date = sqlite3_value_double(value);
      return;
    case VT_CY:
      out.vt = VT_CY;
      out.cyVal.int64 = storage == SQLITE_INTEGER ? sqlite3_value_int64(value)
                                                  : LONGLONG(std::llround(sqlite3_value_double(value) * 10000.0));
      return;
    default: {
      if (storage != SQLITE_BLOB) {
        out.vt = VT_BSTR;
        out.bstrVal = TextOf(value);
        return;
      }
      int bytes = sqlite3_value_bytes(value);
      SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes));
      if (!psa) AfxThrowMemoryException();
      if (bytes) std::memcpy(psa->pvData, sqlite3_value_blob(value), size_t(bytes));
      out.vt = VT_ARRAY | VT_UI1;
      out.parray = psa;
      return;
    }
  }
}

StoredValue ForColumn(const VARIANT& value, const DeclInfo* decl) {
  StoredValue out;
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return out;
  VARTYPE target = decl ? decl->vt : VARTYPE(VT_EMPTY);
  if (target == VT_EMPTY) target = value.vt;
  const std::u16string conversion = u"Data type conversion error.";
  // A value the column's type cannot hold (a number too large, or too small) overflows it.
  auto convert = [&](VARIANT& to, VARTYPE vt) {
    VariantInit(&to);
    const HRESULT hr = VariantChangeType(&to, &value, 0, vt);
    if (hr == DISP_E_OVERFLOW) ThrowJet(kErrNumericOverflow, u"Numeric field overflow.");
    if (hr != S_OK) ThrowJet(kErrTypeConversion, conversion);
  };
  if (target == (VT_ARRAY | VT_UI1)) {
    if (value.vt == (VT_ARRAY | VT_UI1) && value.parray) {
      out.kind = StoredValue::Blob;
      out.blob = value.parray->pvData;
      out.blobSize = size_t(value.parray->rgsabound[0].cElements);
      return out;
    }
    target = VT_BSTR;
  }
  if (target == VT_BSTR) {
    VARIANT text;
    convert(text, VT_BSTR);
    UINT length = SysStringLen(text.bstrVal);
    if (decl && decl->dbType == dbText && decl->size > 0 && long(length) > decl->size) {
      VariantClear(&text);
      ThrowJet(kErrFieldTooSmall, u"The field is too small to accept the amount of data you attempted to add. Try "
                                  u"inserting or pasting less data.");
    }
    out.kind = StoredValue::Text;
    out.text.assign(text.bstrVal ? text.bstrVal : u"", length);
    VariantClear(&text);
    return out;
  }
  if (target == VT_CY) {
    VARIANT cy;
    convert(cy, VT_CY);
    out.kind = StoredValue::Integer;
    out.integer = cy.cyVal.int64;
    return out;
  }
  if (target == VT_DATE && value.vt == VT_BSTR && value.bstrVal) {
    // A text that reads as a date is that date, as the engine converts it.
    double date = 0;
    if (ParseDateText(std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal)), date)) {
      out.kind = StoredValue::Real;
      out.real = date;
      return out;
    }
  }
  if (target == VT_R4 || target == VT_R8 || target == VT_DATE) {
    VARIANT d;
    convert(d, VT_R8);
    const double v = d.dblVal;
    // An infinity or a value that is not a number fits no column: it overflows it, whatever
    // its type, as a single too large for its four bytes does.
    if (!std::isfinite(v) || (target == VT_R4 && std::fabs(v) > double(FLT_MAX))) {
      ThrowJet(kErrNumericOverflow, u"Numeric field overflow.");
    }
    out.kind = StoredValue::Real;
    out.real = v;
    return out;
  }
  // Whole numbers: long, integer, byte, yes/no.
  VARIANT n;
  convert(n, target == VT_BOOL ? VARTYPE(VT_BOOL) : VARTYPE(VT_I4));
  LONG v = target == VT_BOOL ? (n.boolVal ? -1 : 0) : n.lVal;
  if ((target == VT_UI1 && (v < 0 || v > 255)) || (target == VT_I2 && (v < -32768 || v > 32767))) {
    ThrowJet(kErrNumericOverflow, u"Numeric field overflow.");
  }
  out.kind = StoredValue::Integer;
  out.integer = v;
  return out;
}

void BindValue(sqlite3_stmt* s, int index, const VARIANT& value, const ColumnSchema* column) {
  const StoredValue v = ForColumn(value, column ? &column->decl : nullptr);
  switch (v.kind) {
    case StoredValue::Null: sqlite3_bind_null(s, index); return;
    case StoredValue::Integer: sqlite3_bind_int64(s, index, v.integer); return;
    case StoredValue::Real: sqlite3_bind_double(s, index, v.real); return;
    case StoredValue::Text:
      sqlite3_bind_text16(s, index, v.text.data(), int(v.text.size() * 2), SQLITE_TRANSIENT);
      return;
    case StoredValue::Blob: sqlite3_bind_blob(s, index, v.blob, int(v.blobSize), SQLITE_TRANSIENT); return;
  }
}

}  // namespace nux::dao
