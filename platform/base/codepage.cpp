// Conversions between UTF-16 and the 8-bit code pages: Windows-1252 (the ANSI code page),
// 850 (the OEM code page) and UTF-8.
#include "base/codepage.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/errors.h"

namespace {

// Windows-1252, bytes 0x80-0x9F. The five bytes the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the C1 control of the same value, so every byte round-trips.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

// Code page 850, bytes 0x80-0xFF; 0x00-0x7F are ASCII.
const char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

enum class Page { k1252, k850, kUtf8, kUnknown };

// Maps a Windows code page number to one of the supported conversions. CP_ACP and CP_THREAD_ACP
// resolve to Windows-1252 and CP_OEMCP to 850, so the "current" code pages are fixed and not read
// from any locale. Any other number gives kUnknown, which the public entry points reject with
// ERROR_INVALID_PARAMETER.
Page PageOf(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case 1252:
      return Page::k1252;
    case CP_OEMCP:
    case 850:
      return Page::k850;
    case CP_UTF8:
      return Page::kUtf8;
    default:
      return Page::kUnknown;
  }
}

// In Windows-1252 only bytes 0x80-0x9F differ from Latin-1, so every other byte is its own code
// point (0xE9 gives U+00E9). A byte in that range indexes the 32-entry table at b - 0x80.
char16_t Cp1252ToWide(unsigned char b) {
  return (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : char16_t(b);
}

// Bytes below 0x80 are ASCII. Higher bytes index the 128-entry table at b - 0x80.
char16_t Cp850ToWide(unsigned char b) { return b < 0x80 ? char16_t(b) : kCp850High[b - 0x80]; }

// Returns the byte for c, or -1 when the code page has none.
int WideToCp1252(char16_t c) {
  // Code points 0x00-0x7F and 0xA0-0xFF are the same byte. Only characters from the 0x80-0x9F
  // table need the linear search, where the first matching index i gives byte 0x80 + i.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == c) return 0x80 + i;
  }
  return -1;
}

// In 850 every non-ASCII character needs the table search. The first match at index i gives byte
// 0x80 + i, and no match gives -1.
int WideToCp850(char16_t c) {
  if (c < 0x80) return c;
  for (int i = 0; i < 128; ++i) {
    if (kCp850High[i] == c) return 0x80 + i;
  }
  return -1;
}

// The surrogate ranges, used by EncodeUtf8 to join a pair or to reject a lone unit.
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Decodes UTF-8 into UTF-16. Each maximal invalid subsequence becomes one U+FFFD; `invalid`
// tells whether there was any.
std::u16string DecodeUtf8(const unsigned char* s, size_t n, bool* invalid) {
  std::u16string out;
  // Each input byte yields at most one UTF-16 unit, because a four-byte sequence gives two units.
  // So n is an upper bound.
  out.reserve(n);
  bool bad = false;
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // need is the count of continuation bytes still to come. cp collects the payload bits,
    // starting from the lead byte's low bits.
    int need;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms. They fall to the else
    // branch like any other invalid lead byte.
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;  // no overlong forms
      if (b == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      out.push_back(0xFFFD);
      bad = true;
      ++i;
      continue;
    }
    size_t j = i + 1;
    int got = 0;
    while (got < need && j < n) {
      unsigned char c = s[j];
      // Only the second byte has the narrowed range chosen above. Every later continuation byte
      // must be 0x80-0xBF.
      unsigned char l = got == 0 ? lo : 0x80, h = got == 0 ? hi : 0xBF;
      // The byte that breaks the sequence is not consumed, so the next pass reads it as the start
      // of a new character.
      if (c < l || c > h) break;
      cp = (cp << 6) | (c & 0x3F);
      ++j;
      ++got;
    }
    // A truncated or broken sequence turns everything consumed so far into a single U+FFFD. For
    // example, E2 82 41 gives U+FFFD and then 'A'.
    if (got < need) {
      out.push_back(0xFFFD);
      bad = true;
      i = j;
      continue;
    }
    // Code points above the BMP become a surrogate pair. For U+1F600: cp - 0x10000 = 0xF600, high
    // = 0xD800 + (0xF600 >> 10) = 0xD83D, low = 0xDC00 + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(char16_t(0xD800 + (cp >> 10)));
      out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
    i = j;
  }
  if (invalid) *invalid = bad;
  return out;
}

// The thresholds 0x80, 0x800 and 0x10000 choose one to four bytes. For example, U+00E9 gives C3
// A9. Callers here pass only BMP units, combined pairs or U+FFFD.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// Encodes UTF-16 as UTF-8; lone surrogates become U+FFFD and set `invalid`.
std::string EncodeUtf8(const char16_t* s, size_t n, bool* invalid) {
  std::string out;
  // n is only a lower bound here, since a non-ASCII unit takes two or three bytes.
  out.reserve(n);
  bool bad = false;
  for (size_t i = 0; i < n; ++i) {
    char16_t c = s[i];
    // A high surrogate directly followed by a low one is combined. D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600, which becomes F0 9F 98 80.
    if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
      char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
      AppendUtf8(out, cp);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendUtf8(out, 0xFFFD);
      bad = true;
    } else {
      AppendUtf8(out, c);
    }
  }
  if (invalid) *invalid = bad;
  return out;
}

std::u16string SingleByteToWide(Page page, const unsigned char* s, size_t n) {
  // There is one output unit per byte, so the output length equals the input length.
  // OemToCharBuffA and WideArg's counted form depend on this.
  std::u16string out(n, u'\0');
  // Any page but k850 uses the 1252 table. Callers pass only k850 or k1252.
  for (size_t i = 0; i < n; ++i) out[i] = page == Page::k850 ? Cp850ToWide(s[i]) : Cp1252ToWide(s[i]);
  return out;
}

std::string WideToSingleByte(Page page, const char16_t* s, size_t n, char defaultChar, bool* usedDefault) {
  // The length is kept here too: an unmappable character becomes defaultChar instead of being
  // dropped. A surrogate pair therefore becomes two default characters.
  std::string out(n, '\0');
  bool used = false;
  for (size_t i = 0; i < n; ++i) {
    int b = page == Page::k850 ? WideToCp850(s[i]) : WideToCp1252(s[i]);
    if (b < 0) {
      used = true;
      out[i] = defaultChar;
    } else {
      out[i] = char(b);
    }
  }
  if (usedDefault) *usedDefault = used;
  return out;
}

}  // namespace

// Validates the arguments, converts the whole input into a temporary string, and then either
// reports the size or copies it out. flags matters only for MB_ERR_INVALID_CHARS with UTF-8.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLen, LPWSTR dst, int dstLen) {
  Page page = PageOf(codePage);
  // Rejects an unsupported code page, a null or empty source, lengths below -1, a negative output
  // size, a null output with a non-zero size, and a source and destination at the same address.
  if (page == Page::kUnknown || src == nullptr || srcLen == 0 || srcLen < -1 || dstLen < 0 ||
      (dstLen > 0 && dst == nullptr) ||
      (dst != nullptr && static_cast<const void*>(src) == static_cast<const void*>(dst))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminating NUL is included, so "ab" gives n = 3 and a result of 3 units, NUL
  // included.
  size_t n = srcLen == -1 ? std::strlen(src) + 1 : size_t(srcLen);
  const auto* bytes = reinterpret_cast<const unsigned char*>(src);
  std::u16string wide;
  if (page == Page::kUtf8) {
    bool invalid = false;
    wide = DecodeUtf8(bytes, n, &invalid);
    // Without MB_ERR_INVALID_CHARS, invalid bytes become U+FFFD and the call succeeds.
    if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    wide = SingleByteToWide(page, bytes, n);
  }
  // A size query: dst may be null and nothing is written.
  if (dstLen == 0) return int(wide.size());
  // A short buffer gets nothing written, not even a partial result. No terminator is ever added
  // beyond what the source counted.
  if (wide.size() > size_t(dstLen)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, wide.data(), wide.size() * sizeof(char16_t));
  return int(wide.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLen, LPSTR dst, int dstLen,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  (void)flags;
  Page page = PageOf(codePage);
  // Besides the checks MultiByteToWideChar makes, UTF-8 output refuses a default character and the
  // used-default out-parameter.
  if (page == Page::kUnknown || src == nullptr || srcLen == 0 || srcLen < -1 || dstLen < 0 ||
      (dstLen > 0 && dst == nullptr) ||
      (dst != nullptr && static_cast<const void*>(src) == static_cast<const void*>(dst)) ||
      (page == Page::kUtf8 && (defaultChar != nullptr || usedDefaultChar != nullptr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = 0;
  // The wide strlen, with the terminator counted.
  if (srcLen == -1) {
    while (src[n] != 0) ++n;
    ++n;
  } else {
    n = size_t(srcLen);
  }
  std::string bytes;
  if (page == Page::kUtf8) {
    // Lone surrogates become U+FFFD here with no error reported.
    bytes = EncodeUtf8(src, n, nullptr);
  } else {
    bool used = false;
    // The substitute is the first byte of defaultChar, or '?' when none is given. *usedDefaultChar
    // is TRUE when any character had no byte.
    bytes = WideToSingleByte(page, src, n, defaultChar ? defaultChar[0] : '?', &used);
    if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  }
  if (dstLen == 0) return int(bytes.size());
  if (bytes.size() > size_t(dstLen)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, bytes.data(), bytes.size());
  return int(bytes.size());
}

// Converts exactly length bytes from 850, NUL bytes included, and adds no terminator.
BOOL OemToCharBuffW(LPCSTR src, LPWSTR dst, DWORD length) {
  if (src == nullptr || dst == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (DWORD i = 0; i < length; ++i) dst[i] = Cp850ToWide(static_cast<unsigned char>(src[i]));
  return TRUE;
}

// Characters with no 850 byte become '?', and the caller cannot tell that this happened.
BOOL CharToOemBuffW(LPCWSTR src, LPSTR dst, DWORD length) {
  if (src == nullptr || dst == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (DWORD i = 0; i < length; ++i) {
    int b = WideToCp850(src[i]);
    dst[i] = b < 0 ? '?' : char(b);
  }
  return TRUE;
}

// The 8-bit twins go through the wide form: ANSI text is widened before it becomes OEM text,
// and OEM text is made wide and then ANSI. Either may work in place (src == dst).
BOOL OemToCharBuffA(LPCSTR src, LPSTR dst, DWORD length) {
  if (src == nullptr || dst == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // src is converted in full into `wide` before dst is touched, which allows src == dst.
  std::u16string wide(length, u'\0');
  OemToCharBuffW(src, wide.data(), length);
  const std::string ansi = nux::WideToAnsi(wide);
  // WideToAnsi gives exactly one byte per unit, so ansi holds exactly length bytes.
  std::memcpy(dst, ansi.data(), length);
  return TRUE;
}

BOOL CharToOemBuffA(LPCSTR src, LPSTR dst, DWORD length) {
  if (src == nullptr || dst == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The whole source is widened before dst is written, which allows in-place use.
  const std::u16string wide = nux::AnsiToWide(std::string_view(src, length));
  return CharToOemBuffW(wide.c_str(), dst, length);
}

namespace nux {

// These helpers report no errors. Bad input is replaced (U+FFFD or '?') as noted in the header.
std::string ToUtf8(std::u16string_view text) { return EncodeUtf8(text.data(), text.size(), nullptr); }

std::u16string FromUtf8(std::string_view text) {
  return DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr);
}

std::u16string AnsiToWide(std::string_view text) {
  return SingleByteToWide(Page::k1252, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::string WideToAnsi(std::u16string_view text) {
  return WideToSingleByte(Page::k1252, text.data(), text.size(), '?', nullptr);
}

std::u16string OemToWide(std::string_view text) {
  return SingleByteToWide(Page::k850, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::string WideToOem(std::u16string_view text) {
  return WideToSingleByte(Page::k850, text.data(), text.size(), '?', nullptr);
}

// IS_INTRESOURCE marks a resource id rather than text. It is stored in pass_ unchanged, so get()
// returns the caller's value. A null text leaves every member unset, and get() gives null.
WideArg::WideArg(LPCSTR text) {
  if (text && IS_INTRESOURCE(text)) {
    pass_ = reinterpret_cast<LPCWSTR>(text);
  } else if (text) {
    wide_ = AnsiToWide(text);
    text_ = true;
  }
}

WideArg::WideArg(LPCSTR text, int length) {
  if (!text) return;
  // A non-negative length takes exactly that many bytes, embedded NULs included.
  wide_ = AnsiToWide(length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length)));
  text_ = true;
}

// Converts the whole text first and then truncates by bytes. Since there is one byte per
// character, a cut never splits a character. For "abcd" with size 3 it writes "ab" and a NUL and
// returns 2.
size_t CopyAnsiOut(std::u16string_view text, LPSTR buffer, size_t size, bool* whole) {
  const std::string narrow = WideToAnsi(text);
  size_t n = 0;
  if (buffer && size > 0) {
    n = std::min(narrow.size(), size - 1);
    std::memcpy(buffer, narrow.data(), n);
    buffer[n] = '\0';
  }
  // The whole text fits only with room for its terminator. "abcd" needs a size of 5.
  if (whole) *whole = buffer && size > narrow.size();
  return n;
}

}  // namespace nux
