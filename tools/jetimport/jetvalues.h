// The values of a Jet row as the file stores them, decoded without the reader library's own
// conversions: text in the file's code page or in Jet 4's UTF-16 (compressed or not), GUIDs in
// their braced form, Decimal numbers exactly, and the header of a memo or OLE value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace nux::jetimport {

// Jet 4 (and later) text: UTF-16LE, or "compressed" when it begins FF FE (then a 0x00 byte
// switches between one byte a character and two).
std::u16string DecodeUnicodeText(const unsigned char* p, size_t n);
// The same text as UTF-8 (a lone surrogate becomes U+FFFD), appended to `out`.
void DecodeUnicodeTextUtf8(const unsigned char* p, size_t n, std::string& out);

// Jet 3 text in the file's code page (0 taken as Windows-1252). Empty when the code page is
// unknown to the system; `ok` says so.
std::u16string DecodeCodePageText(const unsigned char* p, size_t n, unsigned codePage, bool& ok);

// A replication id (16 bytes) as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::u16string GuidText(const unsigned char* p);

// A Decimal value (17 bytes: sign, then the 96..128-bit magnitude) at the column's scale, as the
// exact decimal text ("-12.5000") and as the nearest double.
struct DecimalValue {
  std::string text;
  double value = 0;
  bool whole = false;     // no fraction digits
  int64_t integer = 0;    // the value when it is whole and fits
  bool fitsInteger = false;
};
std::optional<DecimalValue> DecodeDecimal(const unsigned char* p, size_t n, int scale);

// The 12-byte header in front of a memo or OLE value.
struct LongValueHeader {
  enum Kind { Inline, OnePage, Chain } kind = Inline;
  uint32_t length = 0;    // bytes of data
  uint32_t pageRow = 0;   // the first row holding data: page << 8 | row
};
std::optional<LongValueHeader> DecodeLongValueHeader(const unsigned char* p, size_t n);

}  // namespace nux::jetimport
