// Decoding of the values a Jet row stores: text, GUIDs, Decimal numbers, long-value headers.
#include "jetvalues.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/codepage.h"

namespace nux::jetimport {

namespace {

// Appends n / 2 little-endian UTF-16 units, low byte first; an odd last byte is dropped, because
// the loop needs both bytes of a pair.
void AppendUtf16(std::u16string& out, const unsigned char* p, size_t n) {
  const size_t at = out.size();
  out.resize(at + n / 2);
  char16_t* o = out.data() + at;
  for (size_t i = 0; i + 1 < n; i += 2) *o++ = char16_t(p[i] | (p[i + 1] << 8));
}

// Each byte becomes the code unit of the same value, which is how Latin-1 maps onto the first 256
// code points.
void AppendLatin1(std::u16string& out, const unsigned char* p, size_t n) {
  const size_t at = out.size();
  out.resize(at + n);
  char16_t* o = out.data() + at;
  for (size_t i = 0; i < n; ++i) o[i] = char16_t(p[i]);
}

uint32_t Le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// Text starting with FF FE is in the compressed form; anything else is read as plain UTF-16LE. For
// example, FF FE 61 62 gives "ab": at i == n the one-byte segment from 2 to 4 is flushed.
std::u16string DecodeUnicodeText(const unsigned char* p, size_t n) {
  std::u16string out;
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    // Compressed: segments of one-byte characters and of UTF-16 ones, each ended by a 0x00.
    out.reserve(n);
    // The first segment after the FF FE mark is always one-byte text.
    bool compressed = true;
    size_t start = 2;
    // Letting i reach n flushes the last segment, which has no closing 0x00.
    for (size_t i = 2; i <= n; ++i) {
      if (i < n && p[i] != 0x00) continue;
      if (compressed) {
        AppendLatin1(out, p + start, i - start);
      } else {
        AppendUtf16(out, p + start, i - start);
      }
      compressed = !compressed;
      // Skips the 0x00 that ended the segment.
      start = i + 1;
    }
    return out;
  }
  AppendUtf16(out, p, n);
  return out;
}

namespace {

// The writers below write through a pointer into room made beforehand: at most two bytes a
// Latin-1 character, three a UTF-16 unit (four a surrogate pair).
char* PutUtf8(char* o, char32_t c) {
  // Picks one to four bytes by the size of the code point; for example U+00DF becomes C3 9F.
  if (c < 0x80) {
    *o++ = char(c);
  } else if (c < 0x800) {
    *o++ = char(0xC0 | (c >> 6));
    *o++ = char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *o++ = char(0xE0 | (c >> 12));
    *o++ = char(0x80 | ((c >> 6) & 0x3F));
    *o++ = char(0x80 | (c & 0x3F));
  } else {
    *o++ = char(0xF0 | (c >> 18));
    *o++ = char(0x80 | ((c >> 12) & 0x3F));
    *o++ = char(0x80 | ((c >> 6) & 0x3F));
    *o++ = char(0x80 | (c & 0x3F));
  }
  return o;
}

// Returns the pointer just past what it wrote, so the caller can keep writing from there.
char* Latin1ToUtf8(const unsigned char* p, size_t n, char* o) {
  size_t i = 0;
  while (i < n) {
    // Runs of ASCII, eight bytes at a time, are copied as they are.
    size_t ascii = i;
    while (ascii + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + ascii, 8);
      // If any of the eight bytes has its top bit set, the fast path stops and the byte-by-byte
      // loop finds the exact end of the ASCII run.
      if (word & 0x8080808080808080ull) break;
      ascii += 8;
    }
    while (ascii < n && p[ascii] < 0x80) ++ascii;
    std::memcpy(o, p + i, ascii - i);
    o += ascii - i;
    i = ascii;
    // A byte of 0x80 or more becomes two bytes; for example 0xDF becomes 0xC0|3, 0x80|0x1F, that
    // is C3 9F.
    if (i < n) {
      *o++ = char(0xC0 | (p[i] >> 6));
      *o++ = char(0x80 | (p[i] & 0x3F));
      ++i;
    }
  }
  return o;
}

// Reads n / 2 little-endian units, so an odd last byte is ignored.
char* Utf16ToUtf8(const unsigned char* p, size_t n, char* o) {
  const size_t units = n / 2;
  for (size_t i = 0; i < units; ++i) {
    char32_t c = char32_t(p[2 * i] | (p[2 * i + 1] << 8));
    if (c < 0x80) {
      *o++ = char(c);
      continue;
    }
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      const char32_t low = char32_t(p[2 * i + 2] | (p[2 * i + 3] << 8));
      if (low >= 0xDC00 && low < 0xE000) {
        // For example, D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // A surrogate left without its pair becomes U+FFFD.
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
    o = PutUtf8(o, c);
  }
  return o;
}

}  // namespace

// Appends to out without clearing it. It makes 2n bytes of room first, the most the writers can
// need, and then trims to what was written.
void DecodeUnicodeTextUtf8(const unsigned char* p, size_t n, std::string& out) {
  const size_t at = out.size();
  out.resize(at + 2 * n);
  char* const begin = out.data() + at;
  char* o = begin;
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
    bool compressed = true;
    size_t start = 2;
    // When start equals n, memchr searches zero bytes and gives null, so the last empty segment is
    // handled; the loop ends once start passes n.
    while (start <= n) {
      const void* zero = std::memchr(p + start, 0, n - start);
      const size_t end = zero ? size_t(static_cast<const unsigned char*>(zero) - p) : n;
      o = compressed ? Latin1ToUtf8(p + start, end - start, o) : Utf16ToUtf8(p + start, end - start, o);
      compressed = !compressed;
      start = end + 1;
    }
  } else {
    o = Utf16ToUtf8(p, n, o);
  }
  out.resize(at + size_t(o - begin));
}

// Code pages 0 and 1252 go through AnsiToWide; any other goes through iconv as "CP<n>". ok is
// false when iconv does not know the name or the conversion fails, and the result is then empty.
std::u16string DecodeCodePageText(const unsigned char* p, size_t n, unsigned codePage, bool& ok) {
  ok = true;
  const std::string_view bytes(reinterpret_cast<const char*>(p), n);
  if (codePage == 0 || codePage == 1252) return nux::AnsiToWide(bytes);
  char name[32];
  std::snprintf(name, sizeof name, "CP%u", codePage);
  iconv_t cd = iconv_open("UTF-16LE", name);
  if (cd == iconv_t(-1)) {
    ok = false;
    return {};
  }
  // Four bytes of UTF-16LE for each input byte, plus four, is the room given to iconv.
  std::string wide(n * 4 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = n;
  char* out = wide.data();
  size_t outLeft = wide.size();
  const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
  iconv_close(cd);
  if (rc == size_t(-1)) {
    ok = false;
    return {};
  }
  std::u16string text;
  AppendUtf16(text, reinterpret_cast<const unsigned char*>(wide.data()), wide.size() - outLeft);
  return text;
}

// The first three groups are stored little-endian, so their bytes are reversed; the last eight
// come in order. For example, bytes 00 01 ... 0F give {03020100-0504-0706-0809-0A0B0C0D0E0F}.
std::u16string GuidText(const unsigned char* p) {
  static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  static const char digits[] = "0123456789ABCDEF";
  std::u16string out = u"{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back(u'-');
    out.push_back(char16_t(digits[p[order[i]] >> 4]));
    out.push_back(char16_t(digits[p[order[i]] & 15]));
  }
  out.push_back(u'}');
  return out;
}

std::optional<DecimalValue> DecodeDecimal(const unsigned char* p, size_t n, int scale) {
  // Only a 17-byte value is read: a sign byte, then 16 bytes of magnitude.
  if (n != 17 || scale < 0 || scale > 38) return std::nullopt;
  const bool negative = (p[0] & 0x80) != 0;
  // The magnitude is four 32-bit words, the most significant first, each little-endian.
  uint32_t words[4];
  for (int i = 0; i < 4; ++i) words[i] = Le32(p + 1 + 4 * i);
  // Its decimal digits, by repeated division of the 128-bit number by ten.
  std::string digits;
  bool zero = false;
  // Each pass divides the whole number by ten, most significant word first, and puts the remainder
  // in front as the next digit. A zero magnitude still gives the digit "0".
  while (!zero) {
    uint64_t remainder = 0;
    zero = true;
    for (uint32_t& w : words) {
      const uint64_t cur = (remainder << 32) | w;
      w = uint32_t(cur / 10);
      remainder = cur % 10;
      if (w) zero = false;
    }
    digits.insert(digits.begin(), char('0' + remainder));
  }
  while (digits.size() <= size_t(scale)) digits.insert(digits.begin(), '0');
  DecimalValue v;
  std::string whole = digits.substr(0, digits.size() - size_t(scale));
  std::string fraction = digits.substr(digits.size() - size_t(scale));
  // A zero with the sign bit set is written without a minus.
  const bool isZero = digits.find_first_not_of('0') == std::string::npos;
  v.text = (negative && !isZero ? "-" : "") + whole + (scale ? "." + fraction : "");
  v.value = std::strtod(v.text.c_str(), nullptr);
  v.whole = fraction.find_first_not_of('0') == std::string::npos;
  // At most 18 digits always fit in a signed 64-bit integer.
  if (v.whole && whole.size() <= 18) {
    v.integer = std::strtoll(whole.c_str(), nullptr, 10) * (negative ? -1 : 1);
    v.fitsInteger = true;
  }
  return v;
}

std::optional<LongValueHeader> DecodeLongValueHeader(const unsigned char* p, size_t n) {
  // The header takes 12 bytes. The top two bits of the first word choose the kind, and the low 30
  // bits hold the length.
  if (n < 12) return std::nullopt;
  const uint32_t word = Le32(p);
  LongValueHeader h;
  h.length = word & 0x3FFFFFFF;
  h.pageRow = Le32(p + 4);
  if (word & 0x80000000u) {
    h.kind = LongValueHeader::Inline;
    // Inline data follows the header, so length + 12 must not be more than n.
    if (size_t(h.length) + 12 > n) return std::nullopt;
  } else if (word & 0x40000000u) {
    h.kind = LongValueHeader::OnePage;
  } else {
    h.kind = LongValueHeader::Chain;
  }
  return h;
}

}  // namespace nux::jetimport
