// Wide-string run-time functions, the 8-bit extensions and the printf-style formatter.
#include "base/wstr.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "base/codepage.h"
#include "base/textcase.h"

// ---- wide strings -----------------------------------------------------------------

size_t wcslen(const char16_t* s) {
  // Walks to the terminator and counts the units before it, so an empty string gives 0.
  const char16_t* p = s;
  while (*p) ++p;
  return size_t(p - s);
}

// Stops after max units even when no terminator has been seen, so s needs only max readable units.
size_t wcsnlen(const char16_t* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

// The terminator is copied by the loop condition itself, which is why the body is empty; dst must
// hold wcslen(src) + 1 units.
char16_t* wcscpy(char16_t* dst, const char16_t* src) {
  char16_t* d = dst;
  while ((*d++ = *src++) != 0) {
  }
  return dst;
}

// Copies at most count units and zero-fills the rest up to count; when src has count or more
// units, dst is left without a terminator.
char16_t* wcsncpy(char16_t* dst, const char16_t* src, size_t count) {
  size_t i = 0;
  for (; i < count && src[i]; ++i) dst[i] = src[i];
  for (; i < count; ++i) dst[i] = 0;
  return dst;
}

// Finds the end of dst and copies src there, terminator included; dst needs room for both strings
// plus one unit.
char16_t* wcscat(char16_t* dst, const char16_t* src) {
  wcscpy(dst + wcslen(dst), src);
  return dst;
}

// Appends at most count units of src after the current text of dst.
char16_t* wcsncat(char16_t* dst, const char16_t* src, size_t count) {
  char16_t* d = dst + wcslen(dst);
  size_t i = 0;
  for (; i < count && src[i]; ++i) d[i] = src[i];
  // The terminator is always written after the appended units, so dst needs room for count + 1
  // units past its current length.
  d[i] = 0;
  return dst;
}

// Units are compared as unsigned char16_t values; a string that is a prefix of the other sorts
// first because its 0 is the smaller unit.
int wcscmp(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

// Returns the sign of the first differing unit within count units; count 0 gives 0.
int wcsncmp(const char16_t* a, const char16_t* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    // Reached only when the units are equal, so a 0 here means both strings ended together.
    if (a[i] == 0) return 0;
  }
  return 0;
}

// The run-time folds to lower case before comparing, so '_' sorts before the letters. Every
// letter has its case ("Ä" is "ä"), a character at a time.
int _wcsicmp(const char16_t* a, const char16_t* b) { return _wcsnicmp(a, b, SIZE_MAX); }

// Each unit is passed through nux::FoldChar before comparing, and the sign follows the folded
// values.
int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    char16_t ca = nux::FoldChar(a[i]), cb = nux::FoldChar(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
    // Only reached when the folded units are equal, so both strings ended at this position.
    if (ca == 0) return 0;
  }
  return 0;
}

// In the classic locale collation is the order of the code units.
int wcscoll(const char16_t* a, const char16_t* b) { return wcscmp(a, b); }
// Case-insensitive collation reduces to _wcsicmp in the same way.
int _wcsicoll(const char16_t* a, const char16_t* b) { return _wcsicmp(a, b); }

// Tests for c before testing for the end, so searching for 0 returns the terminator instead of
// null.
const char16_t* wcschr(const char16_t* s, char16_t c) {
  for (;; ++s) {
    if (*s == c) return s;
    if (*s == 0) return nullptr;
  }
}
// The non-const overload shares the const search and casts the result back.
char16_t* wcschr(char16_t* s, char16_t c) { return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(s), c)); }

// Keeps the last match seen; because c is tested before the end, c 0 yields the terminator.
const char16_t* wcsrchr(const char16_t* s, char16_t c) {
  const char16_t* found = nullptr;
  for (;; ++s) {
    if (*s == c) found = s;
    if (*s == 0) return found;
  }
}
char16_t* wcsrchr(char16_t* s, char16_t c) {
  return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(s), c));
}

// An empty needle matches at the start of s.
const char16_t* wcsstr(const char16_t* s, const char16_t* find) {
  if (*find == 0) return s;
  size_t n = wcslen(find);
  for (; *s; ++s) {
    // The first-unit test avoids calling wcsncmp at every position; wcsncmp stops at the end of s,
    // since its 0 differs from the needle's unit.
    if (*s == *find && wcsncmp(s, find, n) == 0) return s;
  }
  return nullptr;
}
char16_t* wcsstr(char16_t* s, const char16_t* find) {
  return const_cast<char16_t*>(wcsstr(static_cast<const char16_t*>(s), find));
}

// Returns the first unit of s that occurs anywhere in set, or null; an empty set never matches.
const char16_t* wcspbrk(const char16_t* s, const char16_t* set) {
  for (; *s; ++s) {
    for (const char16_t* p = set; *p; ++p) {
      if (*s == *p) return s;
    }
  }
  return nullptr;
}
char16_t* wcspbrk(char16_t* s, const char16_t* set) {
  return const_cast<char16_t*>(wcspbrk(static_cast<const char16_t*>(s), set));
}

// Counts the leading run of s whose units all occur in set: for s "  ab" and set " " the result is
// 2.
size_t wcsspn(const char16_t* s, const char16_t* set) {
  size_t n = 0;
  for (; s[n]; ++n) {
    const char16_t* p = set;
    while (*p && *p != s[n]) ++p;
    // The inner scan reached the end of set, so s[n] is not in set and the run ends here.
    if (*p == 0) break;
  }
  return n;
}

// The opposite of wcsspn: counts units up to the first one found in set; with an empty set it
// returns wcslen(s).
size_t wcscspn(const char16_t* s, const char16_t* set) {
  size_t n = 0;
  for (; s[n]; ++n) {
    const char16_t* p = set;
    while (*p && *p != s[n]) ++p;
    if (*p != 0) break;
  }
  return n;
}

// Reentrant tokenizer: the first call passes s, later calls pass null and resume from *context,
// which the caller keeps between calls; s is modified by writing 0 over one delimiter per token.
char16_t* wcstok(char16_t* s, const char16_t* delimiters, char16_t** context) {
  if (s == nullptr) s = *context;
  if (s == nullptr) return nullptr;
  // Leading delimiters are skipped, so a run of delimiters never yields an empty token: "a,,b"
  // with "," gives "a", then "b", then null.
  s += wcsspn(s, delimiters);
  // No token is left; context stays on the terminator so later calls keep returning null.
  if (*s == 0) {
    *context = s;
    return nullptr;
  }
  char16_t* end = s + wcscspn(s, delimiters);
  // A token ending at a delimiter has that delimiter overwritten with 0 and the next search starts
  // after it; at the end of the string context stays on the terminator.
  if (*end) {
    *end = 0;
    *context = end + 1;
  } else {
    *context = end;
  }
  return s;
}

// The copy comes from std::malloc, so it is released with free; returns null for null input or
// when allocation fails.
char16_t* _wcsdup(const char16_t* s) {
  if (s == nullptr) return nullptr;
  size_t n = wcslen(s) + 1;
  auto* copy = static_cast<char16_t*>(std::malloc(n * sizeof(char16_t)));
  if (copy) std::memcpy(copy, s, n * sizeof(char16_t));
  return copy;
}

// The case change is done in place by nux over the whole length.
char16_t* _wcsupr(char16_t* s) {
  nux::UpperInPlace(s, wcslen(s));
  return s;
}

char16_t* _wcslwr(char16_t* s) {
  nux::LowerInPlace(s, wcslen(s));
  return s;
}

// Swaps units from both ends toward the middle; with an odd length the middle unit stays where it
// is.
char16_t* _wcsrev(char16_t* s) {
  size_t n = wcslen(s);
  for (size_t i = 0; i < n / 2; ++i) {
    char16_t t = s[i];
    s[i] = s[n - 1 - i];
    s[n - 1 - i] = t;
  }
  return s;
}

namespace {

template <typename CharT>
size_t Length(const CharT* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Shared by the _s copy functions: count limits how much of src is taken, and _TRUNCATE asks for
// cutting instead of failing. Once dst is usable, it is always left terminated.
template <typename CharT>
errno_t CopyS(CharT* dst, size_t size, const CharT* src, size_t count) {
  // With no buffer nothing can be written, so this error leaves dst untouched.
  if (dst == nullptr || size == 0) return EINVAL;
  if (src == nullptr) {
    dst[0] = 0;
    return EINVAL;
  }
  size_t n = 0;
  while (n < count && src[n]) ++n;
  // n >= size means the text plus its terminator does not fit. Example: size 4 and src "hello"
  // give ERANGE and an empty dst, or "hel" and STRUNCATE with _TRUNCATE.
  if (n >= size) {
    if (count == _TRUNCATE) {
      // src has at least size units here, so reading the first size - 1 stays inside it.
      for (size_t i = 0; i + 1 < size; ++i) dst[i] = src[i];
      dst[size - 1] = 0;
      return STRUNCATE;
    }
    dst[0] = 0;
    return ERANGE;
  }
  for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  dst[n] = 0;
  return 0;
}

// Appends src to the terminated text already in dst; on any error dst is emptied.
template <typename CharT>
errno_t CatS(CharT* dst, size_t size, const CharT* src) {
  if (dst == nullptr || size == 0) return EINVAL;
  size_t used = 0;
  while (used < size && dst[used]) ++used;
  if (used == size || src == nullptr) {
    dst[0] = 0;
    return EINVAL;
  }
  size_t n = Length(src);
  // Example: size 8 and dst "abc" accept src "defg" (3 + 4 = 7 < 8), but src "defgh" makes 8 and
  // fails with ERANGE.
  if (used + n >= size) {
    dst[0] = 0;
    return ERANGE;
  }
  // i <= n copies src's terminator as well.
  for (size_t i = 0; i <= n; ++i) dst[used + i] = src[i];
  return 0;
}

// Parses an integer as strtol does: white space, a sign, "0x" for base 16 or 0, digits.
// Returns the magnitude (saturated at UINT64_MAX, with *overflow) and sets *negative;
// *end points past the digits, or at the start when there are none.
template <typename CharT>
uint64_t ParseInteger(const CharT* s, const CharT** end, int base, bool* negative, bool* overflow) {
  const CharT* start = s;
  *negative = false;
  *overflow = false;
  // The C white-space set: space, and tab through carriage return.
  auto isSpace = [](CharT c) { return c == ' ' || (c >= 9 && c <= 13); };
  while (isSpace(*s)) ++s;
  if (*s == '+' || *s == '-') {
    *negative = *s == '-';
    ++s;
  }
  // An invalid base reports no digits at all: *end goes back to start.
  if (base < 0 || base == 1 || base > 36) {
    *end = start;
    errno = EINVAL;
    return 0;
  }
  // 99 is above every valid base, so any non-digit ends the digit loop.
  auto digit = [](CharT c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
  };
  // The prefix is taken only when a hex digit follows: with base 0, "0xz" falls to base 8 and
  // parses the single digit 0, with *end just after it.
  if ((base == 0 || base == 16) && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && digit(s[2]) < 16) {
    s += 2;
    base = 16;
  } else if (base == 0) {
    // A leading 0 alone selects octal, so "017" is 15 and "09" stops after the 0.
    base = s[0] == '0' ? 8 : 10;
  }
  uint64_t value = 0;
  const CharT* digits = s;
  for (; digit(*s) < base; ++s) {
    uint64_t d = uint64_t(digit(*s));
    // Checks, before multiplying, that value * base + d cannot exceed UINT64_MAX; once it
    // overflows, value stays at UINT64_MAX while the remaining digits are still consumed, so *end
    // lands after all of them.
    if (value > (UINT64_MAX - d) / uint64_t(base)) {
      *overflow = true;
      value = UINT64_MAX;
    } else if (!*overflow) {
      value = value * uint64_t(base) + d;
    }
  }
  *end = s == digits ? start : s;
  return value;
}

// The negative range is one larger than the positive one, so a magnitude of max + 1 maps straight
// to min. For int, "-2147483648" gives INT_MIN without ERANGE, while "2147483648" gives INT_MAX
// with ERANGE.
template <typename CharT, typename Signed>
Signed ToSigned(const CharT* s, CharT** end, int base) {
  bool negative, overflow;
  const CharT* stop;
  uint64_t mag = ParseInteger(s, &stop, base, &negative, &overflow);
  // *end is set even on a range error, pointing past every digit.
  if (end) *end = const_cast<CharT*>(stop);
  constexpr uint64_t maxPos = uint64_t(std::numeric_limits<Signed>::max());
  if (negative) {
    if (overflow || mag > maxPos + 1) {
      errno = ERANGE;
      return std::numeric_limits<Signed>::min();
    }
    return mag == maxPos + 1 ? std::numeric_limits<Signed>::min() : Signed(-Signed(mag));
  }
  if (overflow || mag > maxPos) {
    errno = ERANGE;
    return std::numeric_limits<Signed>::max();
  }
  return Signed(mag);
}

// The range check uses the magnitude only, and a leading '-' then negates in the unsigned type:
// "-1" gives the type's maximum without ERANGE.
template <typename CharT, typename Unsigned>
Unsigned ToUnsigned(const CharT* s, CharT** end, int base) {
  bool negative, overflow;
  const CharT* stop;
  uint64_t mag = ParseInteger(s, &stop, base, &negative, &overflow);
  if (end) *end = const_cast<CharT*>(stop);
  if (overflow || mag > uint64_t(std::numeric_limits<Unsigned>::max())) {
    errno = ERANGE;
    return std::numeric_limits<Unsigned>::max();
  }
  return negative ? Unsigned(-Unsigned(mag)) : Unsigned(mag);
}

// Digits of a number in a radix (2 to 36), lower-case as the run-time writes them.
template <typename CharT>
CharT* ToText(uint64_t magnitude, bool negative, CharT* buffer, int radix) {
  // An out-of-range radix yields an empty string, not an error.
  if (radix < 2 || radix > 36) {
    buffer[0] = 0;
    return buffer;
  }
  // 64 binary digits is the most a uint64_t needs, so 72 leaves room.
  char digits[72];
  int n = 0;
  // The do-while writes "0" for a zero magnitude; digits come out least significant first and are
  // copied back in reverse, so 255 in radix 16 gives "ff".
  do {
    int d = int(magnitude % uint64_t(radix));
    digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
    magnitude /= uint64_t(radix);
  } while (magnitude);
  CharT* p = buffer;
  if (negative) *p++ = '-';
  while (n) *p++ = CharT(digits[--n]);
  *p = 0;
  return buffer;
}

template <typename CharT>
CharT* SignedToText(int64_t value, CharT* buffer, int radix, uint64_t unsignedMask) {
  // Only radix 10 writes a sign; other radixes show the bits of the value's own width.
  if (radix == 10 && value < 0) return ToText(uint64_t(0) - uint64_t(value), true, buffer, radix);
  // Example: _itoa(-1, b, 16) masks to 0xFFFFFFFF and writes "ffffffff", while radix 10 writes
  // "-1".
  return ToText(uint64_t(value) & unsignedMask, false, buffer, radix);
}

}  // namespace

// A count of SIZE_MAX - 1 takes all of src up to its terminator.
errno_t wcscpy_s(char16_t* dst, size_t size, const char16_t* src) { return CopyS(dst, size, src, SIZE_MAX - 1); }
errno_t wcsncpy_s(char16_t* dst, size_t size, const char16_t* src, size_t count) {
  return CopyS(dst, size, src, count);
}
errno_t wcscat_s(char16_t* dst, size_t size, const char16_t* src) { return CatS(dst, size, src); }

// errno is set only on a range or base error; it is never cleared on success.
LONG wcstol(const char16_t* s, char16_t** end, int base) { return ToSigned<char16_t, LONG>(s, end, base); }
ULONG wcstoul(const char16_t* s, char16_t** end, int base) { return ToUnsigned<char16_t, ULONG>(s, end, base); }
LONGLONG _wcstoi64(const char16_t* s, char16_t** end, int base) {
  return ToSigned<char16_t, LONGLONG>(s, end, base);
}
ULONGLONG _wcstoui64(const char16_t* s, char16_t** end, int base) {
  return ToUnsigned<char16_t, ULONGLONG>(s, end, base);
}

double wcstod(const char16_t* s, char16_t** end) {
  // The number's characters are all ASCII; anything else ends it.
  std::string narrow;
  size_t n = wcslen(s);
  narrow.reserve(n);
  // Each non-ASCII unit becomes '\x01', which no number contains, so the narrow copy keeps the
  // same length and offsets map one-to-one back to s.
  for (size_t i = 0; i < n; ++i) narrow.push_back(s[i] < 0x80 ? char(s[i]) : '\x01');
  char* stop = nullptr;
  double value = std::strtod(narrow.c_str(), &stop);
  // stop points into narrow, so its offset from narrow's start is the offset in s; when nothing
  // parses, strtod leaves stop at the start and *end is s.
  if (end) *end = const_cast<char16_t*>(s) + (stop - narrow.c_str());
  return value;
}

// These take base 10 and no end pointer; out-of-range text saturates with errno set, as in wcstol.
int _wtoi(const char16_t* s) { return ToSigned<char16_t, int>(s, nullptr, 10); }
LONG _wtol(const char16_t* s) { return ToSigned<char16_t, LONG>(s, nullptr, 10); }
LONGLONG _wtoi64(const char16_t* s) { return ToSigned<char16_t, LONGLONG>(s, nullptr, 10); }
double _wtof(const char16_t* s) { return wcstod(s, nullptr); }

// The 32-bit forms mask to 32 bits, so a negative value in radix 16 shows exactly eight digits.
char16_t* _itow(int value, char16_t* buffer, int radix) { return SignedToText(value, buffer, radix, 0xFFFFFFFFu); }
char16_t* _ltow(LONG value, char16_t* buffer, int radix) { return SignedToText(value, buffer, radix, 0xFFFFFFFFu); }
char16_t* _ultow(ULONG value, char16_t* buffer, int radix) { return ToText(value, false, buffer, radix); }
char16_t* _i64tow(LONGLONG value, char16_t* buffer, int radix) {
  return SignedToText(value, buffer, radix, UINT64_MAX);
}
char16_t* _ui64tow(ULONGLONG value, char16_t* buffer, int radix) { return ToText(value, false, buffer, radix); }

// ASCII white space only.
int iswspace(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }
int iswdigit(char16_t c) { return c >= u'0' && c <= u'9'; }
int iswxdigit(char16_t c) {
  return iswdigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
// Letter classes of every character, as Unicode has them.
int iswupper(char16_t c) { return nux::IsUpperCodePoint(c) ? 1 : 0; }
int iswlower(char16_t c) { return nux::IsLowerCodePoint(c) ? 1 : 0; }
int iswalpha(char16_t c) { return nux::IsLetterCodePoint(c) ? 1 : 0; }
int iswalnum(char16_t c) { return iswalpha(c) || iswdigit(c); }
// C0 controls, DEL and the C1 range.
int iswcntrl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
// Printable ASCII that is neither letter nor digit; the Latin-1 symbols 0xA1 to 0xBF except 0xAA,
// 0xB5 and 0xBA, which Unicode classes as letters; and the multiplication and division signs.
int iswpunct(char16_t c) {
  return (c > 0x20 && c < 0x7F && !iswalnum(c)) || (c >= 0xA1 && c <= 0xBF && c != 0xAA && c != 0xB5 && c != 0xBA) ||
         c == 0xD7 || c == 0xF7;
}
char16_t towupper(char16_t c) { return nux::UpperChar(c); }
char16_t towlower(char16_t c) { return nux::LowerChar(c); }

// ---- 8-bit strings ----------------------------------------------------------------

int _stricmp(const char* a, const char* b) { return _strnicmp(a, b, SIZE_MAX); }

// Each byte is lowered through nux::LowerAnsiChar and compared as unsigned char, so bytes above
// 0x7F sort after ASCII.
int _strnicmp(const char* a, const char* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    unsigned char ca = static_cast<unsigned char>(nux::LowerAnsiChar(a[i]));
    unsigned char cb = static_cast<unsigned char>(nux::LowerAnsiChar(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

// Collation in the classic locale reduces to the case-insensitive byte comparison.
int _stricoll(const char* a, const char* b) { return _stricmp(a, b); }

// 8-bit text is in the ANSI code page: its letters have their case too.
char* _strupr(char* s) {
  for (char* p = s; *p; ++p) *p = nux::UpperAnsiChar(*p);
  return s;
}

char* _strlwr(char* s) {
  for (char* p = s; *p; ++p) *p = nux::LowerAnsiChar(*p);
  return s;
}

// Reverses bytes in place, so a multi-byte character has its bytes reversed too.
char* _strrev(char* s) {
  size_t n = std::strlen(s);
  for (size_t i = 0; i < n / 2; ++i) {
    char t = s[i];
    s[i] = s[n - 1 - i];
    s[n - 1 - i] = t;
  }
  return s;
}

// Allocated with std::malloc and released with free; null input or a failed allocation gives null.
char* _strdup(const char* s) {
  if (s == nullptr) return nullptr;
  size_t n = std::strlen(s) + 1;
  auto* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, s, n);
  return copy;
}

// The narrow _s functions share the same templates as the wide ones.
errno_t strcpy_s(char* dst, size_t size, const char* src) { return CopyS(dst, size, src, SIZE_MAX - 1); }
errno_t strncpy_s(char* dst, size_t size, const char* src, size_t count) { return CopyS(dst, size, src, count); }
errno_t strcat_s(char* dst, size_t size, const char* src) { return CatS(dst, size, src); }

// Same masks as the wide forms: 32 bits for int and LONG, all 64 for LONGLONG.
char* _itoa(int value, char* buffer, int radix) { return SignedToText(value, buffer, radix, 0xFFFFFFFFu); }
char* _ltoa(LONG value, char* buffer, int radix) { return SignedToText(value, buffer, radix, 0xFFFFFFFFu); }
char* _ultoa(ULONG value, char* buffer, int radix) { return ToText(value, false, buffer, radix); }
char* _i64toa(LONGLONG value, char* buffer, int radix) { return SignedToText(value, buffer, radix, UINT64_MAX); }
char* _ui64toa(ULONGLONG value, char* buffer, int radix) { return ToText(value, false, buffer, radix); }
// Base 10, saturating with ERANGE on overflow.
LONGLONG _atoi64(const char* s) { return ToSigned<char, LONGLONG>(s, nullptr, 10); }

// ---- the formatter ----------------------------------------------------------------

namespace {

// Maps each character type to the other width, so the formatter can name the type of a %S or %C
// argument.
template <typename CharT>
struct Other;
template <>
struct Other<char> {
  using type = char16_t;
};
template <>
struct Other<char16_t> {
  using type = char;
};

// Converts between widths through the ANSI code page in nux; the result replaces the contents of
// out.
void Convert(const char* s, size_t n, std::u16string* out) { *out = nux::AnsiToWide(std::string_view(s, n)); }
void Convert(const char16_t* s, size_t n, std::string* out) { *out = nux::WideToAnsi(std::u16string_view(s, n)); }

template <typename CharT>
void Pad(std::basic_string<CharT>& out, size_t count, CharT c) {
  out.append(count, c);
}

// Appends `body` within `width`, on the left or the right.
template <typename CharT>
void AppendField(std::basic_string<CharT>& out, const std::basic_string<CharT>& body, int width, bool left) {
  // A width of zero or less means no padding, and a body longer than the width is never cut. With
  // width 5 and body "ab", right alignment gives "   ab".
  size_t w = width > 0 ? size_t(width) : 0;
  if (!left && body.size() < w) Pad(out, w - body.size(), CharT(' '));
  out += body;
  if (left && body.size() < w) Pad(out, w - body.size(), CharT(' '));
}

// Length modifiers as parsed; for integer conversions kLongDouble reads 64 bits just as kLong64
// does.
enum class Size { kDefault, kChar, kShort, kLong32, kLong64, kPointer, kLongDouble, kWide, kNarrow };

// A precision of -1 means none was given; a width of 0 means no padding.
struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;
  Size size = Size::kDefault;
};

// bits holds the argument already widened to 64 bits (sign-extended for d and i); a negative value
// is split into a sign prefix and a magnitude.
template <typename CharT>
void FormatInteger(std::basic_string<CharT>& out, const Spec& spec, CharT conv, uint64_t bits, bool isSigned) {
  bool negative = false;
  uint64_t mag = bits;
  if (isSigned && int64_t(bits) < 0) {
    negative = true;
    // 0 - bits gives the magnitude even for INT64_MIN, whose negation as int64_t would overflow.
    mag = uint64_t(0) - bits;
  }
  unsigned base = 10;
  if (conv == 'o') base = 8;
  if (conv == 'x' || conv == 'X' || conv == 'p') base = 16;
  const char* digitSet = (conv == 'X' || conv == 'p') ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string digits;
  // A zero magnitude makes no digits here; the default precision 1 then supplies "0", while an
  // explicit precision 0 prints no digits for zero.
  while (mag) {
    digits.insert(digits.begin(), digitSet[mag % base]);
    mag /= base;
  }
  int precision = spec.precision;
  // %p always shows every hex digit of a pointer, for example 16 on a 64-bit build.
  if (conv == 'p') precision = int(sizeof(void*) * 2);
  if (precision < 0) precision = 1;
  if (digits.size() < size_t(precision)) digits.insert(0, size_t(precision) - digits.size(), '0');
  std::string prefix;
  if (negative) {
    prefix = "-";
  } else if (isSigned && spec.plus) {
    prefix = "+";
  } else if (isSigned && spec.space) {
    prefix = " ";
  }
  // The 0x prefix is added only for nonzero values; %#o instead ensures a leading 0 digit, so zero
  // with precision 0 still prints "0".
  if (spec.alt && bits != 0) {
    if (conv == 'x') prefix += "0x";
    if (conv == 'X') prefix += "0X";
  }
  if (spec.alt && conv == 'o' && (digits.empty() || digits[0] != '0')) digits.insert(digits.begin(), '0');
  // The 0 flag pads between the sign and the digits, unless a precision or '-' is given.
  if (spec.zero && !spec.left && spec.precision < 0) {
    size_t total = prefix.size() + digits.size();
    // Example: "%08d" of -42 has a total of 3, so five zeros go in, giving "-0000042".
    if (total < size_t(spec.width)) digits.insert(0, size_t(spec.width) - total, '0');
  }
  std::basic_string<CharT> body;
  for (char c : prefix) body += CharT(c);
  for (char c : digits) body += CharT(c);
  AppendField(out, body, spec.width, spec.left);
}

// Rebuilds the flags, width and precision as a narrow printf format and lets snprintf convert; the
// length modifier is dropped because the argument is always read as double.
template <typename CharT>
void FormatFloat(std::basic_string<CharT>& out, const Spec& spec, CharT conv, double value) {
  std::string f = "%";
  if (spec.left) f += '-';
  if (spec.plus) f += '+';
  if (spec.space) f += ' ';
  if (spec.alt) f += '#';
  if (spec.zero) f += '0';
  if (spec.width > 0) f += std::to_string(spec.width);
  if (spec.precision >= 0) {
    f += '.';
    f += std::to_string(spec.precision);
  }
  f += char(conv);
  char small[128];
  // A stack buffer is tried first; snprintf returns the full length, so a cut result is redone
  // into a string of exactly that size plus the terminator.
  int n = std::snprintf(small, sizeof small, f.c_str(), value);
  std::string text;
  // On an encoding error nothing is appended.
  if (n < 0) return;
  if (size_t(n) < sizeof small) {
    text.assign(small, size_t(n));
  } else {
    text.resize(size_t(n) + 1);
    std::snprintf(text.data(), text.size(), f.c_str(), value);
    text.resize(size_t(n));
  }
  // Each byte is widened through unsigned char so none is sign-extended into char16_t.
  for (char c : text) out += CharT(static_cast<unsigned char>(c));
}

// Walks the format once, copying literal units and reading one argument per conversion plus one
// per '*'. args is a pointer, so the caller's list is advanced by what was consumed.
template <typename CharT>
std::basic_string<CharT> FormatImpl(const CharT* format, va_list* args) {
  using OtherT = typename Other<CharT>::type;
  std::basic_string<CharT> out;
  // A null format gives an empty string.
  if (format == nullptr) return out;
  const CharT* p = format;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    // Kept so that unknown or unfinished conversions can be copied out verbatim.
    const CharT* specStart = p;
    ++p;
    if (*p == '%') {
      out += CharT('%');
      ++p;
      continue;
    }
    Spec spec;
    // Flags may repeat and come in any order before the width.
    for (;; ++p) {
      if (*p == '-') {
        spec.left = true;
      } else if (*p == '+') {
        spec.plus = true;
      } else if (*p == ' ') {
        spec.space = true;
      } else if (*p == '#') {
        spec.alt = true;
      } else if (*p == '0') {
        spec.zero = true;
      } else {
        break;
      }
    }
    if (*p == '*') {
      // A negative '*' width means left alignment with its absolute value; INT_MIN has no positive
      // counterpart, so it becomes INT_MAX.
      spec.width = va_arg(*args, int);
      if (spec.width < 0) {
        spec.left = true;
        spec.width = spec.width == INT_MIN ? INT_MAX : -spec.width;
      }
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') {
        // Digits stop adding once the value passes 100000000, so the width stays inside int; the
        // rest of the digits are still skipped.
        spec.width = spec.width > 100000000 ? spec.width : spec.width * 10 + (*p - '0');
        ++p;
      }
    }
    if (*p == '.') {
      ++p;
      // A '.' with no digits means precision 0.
      spec.precision = 0;
      if (*p == '*') {
        spec.precision = va_arg(*args, int);
        // A negative '*' precision counts as none given.
        if (spec.precision < 0) spec.precision = -1;
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') {
          spec.precision = spec.precision > 100000000 ? spec.precision : spec.precision * 10 + (*p - '0');
          ++p;
        }
      }
    }
    // Length modifiers.
    if (*p == 'h') {
      ++p;
      spec.size = Size::kShort;
      if (*p == 'h') {
        ++p;
        spec.size = Size::kChar;
      }
    } else if (*p == 'l') {
      ++p;
      spec.size = Size::kLong32;
      if (*p == 'l') {
        ++p;
        spec.size = Size::kLong64;
      }
    } else if (*p == 'L') {
      ++p;
      spec.size = Size::kLongDouble;
    } else if (*p == 'w') {
      ++p;
      spec.size = Size::kWide;
    } else if (*p == 'j' || *p == 'q') {
      ++p;
      spec.size = Size::kLong64;
    } else if (*p == 'z' || *p == 't') {
      ++p;
      spec.size = Size::kPointer;
    } else if (*p == 'I') {
      if (p[1] == '6' && p[2] == '4') {
        p += 3;
        spec.size = Size::kLong64;
      } else if (p[1] == '3' && p[2] == '2') {
        p += 3;
        spec.size = Size::kLong32;
      } else {
        ++p;
        spec.size = Size::kPointer;
      }
    }
    CharT conv = *p;
    if (conv == 0) {
      // An incomplete conversion at the end is written as it stands.
      out.append(specStart, p);
      break;
    }
    ++p;
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        bool isSigned = conv == 'd' || conv == 'i';
        uint64_t bits;
        // Char and short arguments are promoted to int, so those sizes read an unsigned int and
        // truncate it back. %hhd of 255 becomes int8_t -1 and prints "-1".
        switch (spec.size) {
          case Size::kLong64:
          case Size::kLongDouble:
            bits = va_arg(*args, uint64_t);
            break;
          case Size::kPointer:
            bits = uint64_t(va_arg(*args, uintptr_t));
            // A signed pointer-sized value is sign-extended through intptr_t, so %zd keeps the
            // sign of a negative value.
            if (isSigned) bits = uint64_t(int64_t(intptr_t(bits)));
            break;
          default: {
            unsigned v = va_arg(*args, unsigned);
            if (spec.size == Size::kShort) {
              bits = isSigned ? uint64_t(int64_t(int16_t(v))) : uint64_t(uint16_t(v));
            } else if (spec.size == Size::kChar) {
              bits = isSigned ? uint64_t(int64_t(int8_t(v))) : uint64_t(uint8_t(v));
            } else {
              // Plain and l sizes read an unsigned int; d and i sign-extend it so FormatInteger
              // sees the sign.
              bits = isSigned ? uint64_t(int64_t(int32_t(v))) : uint64_t(v);
            }
            break;
          }
        }
        FormatInteger(out, spec, conv, bits, isSigned);
        break;
      }
      case 'p': {
        // %p ignores #, + and space; FormatInteger then uses upper-case hex at full pointer width
        // for conv 'p'.
        Spec s = spec;
        s.alt = false;
        s.plus = s.space = false;
        FormatInteger(out, s, CharT('p'), uint64_t(uintptr_t(va_arg(*args, void*))), false);
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        // Float arguments are promoted to double, so every size reads a double.
        FormatFloat(out, spec, conv, va_arg(*args, double));
        break;
      case 'c':
      case 'C': {
        // Which kind the argument is: the format's own for %c, the other for %C; h forces
        // narrow, l and w wide.
        bool argWide = (conv == 'c') == (sizeof(CharT) == 2);
        if (spec.size == Size::kShort) argWide = false;
        if (spec.size == Size::kLong32 || spec.size == Size::kWide) argWide = true;
        // Characters arrive promoted to unsigned int; one of the other width goes through Convert,
        // and the body holds whatever that produces.
        unsigned v = va_arg(*args, unsigned);
        std::basic_string<CharT> body;
        if (argWide == (sizeof(CharT) == 2)) {
          body.assign(1, CharT(v));
        } else {
          OtherT c = OtherT(v);
          Convert(&c, 1, &body);
        }
        AppendField(out, body, spec.width, spec.left);
        break;
      }
      case 's':
      case 'S': {
        bool argWide = (conv == 's') == (sizeof(CharT) == 2);
        if (spec.size == Size::kShort) argWide = false;
        if (spec.size == Size::kLong32 || spec.size == Size::kWide) argWide = true;
        const void* ptr = va_arg(*args, const void*);
        // The precision limits how many units are read from the argument, so the argument need not
        // be terminated within that many.
        size_t limit = spec.precision >= 0 ? size_t(spec.precision) : SIZE_MAX;
        std::basic_string<CharT> body;
        if (ptr == nullptr) {
          const char* nullText = "(null)";
          // A null pointer prints "(null)", also cut to the precision: %.3s gives "(nu".
          for (size_t i = 0; nullText[i] && i < limit; ++i) body += CharT(nullText[i]);
        } else if (argWide == (sizeof(CharT) == 2)) {
          const CharT* s = static_cast<const CharT*>(ptr);
          size_t n = 0;
          while (n < limit && s[n]) ++n;
          body.assign(s, n);
        } else {
          const OtherT* s = static_cast<const OtherT*>(ptr);
          size_t n = 0;
          while (n < limit && s[n]) ++n;
          Convert(s, n, &body);
          // The precision first bounds the units read in the argument's width, then the converted
          // text is cut again to that many units of the format's width.
          if (body.size() > limit) body.resize(limit);
        }
        AppendField(out, body, spec.width, spec.left);
        break;
      }
      // The pointer argument is read and discarded so the later conversions still get their own
      // arguments.
      case 'n':
        // Writing through %n is not supported (the Windows run-time refuses it too).
        (void)va_arg(*args, void*);
        break;
      default:
        // An unknown conversion is written as it stands.
        out.append(specStart, p);
        break;
    }
  }
  return out;
}

// Copies formatted text into a caller's buffer. `terminateOnTruncation` chooses between the
// standard (terminated) and the Windows (unterminated) behaviour when it does not fit.
template <typename CharT>
int Emit(const std::basic_string<CharT>& text, CharT* buffer, size_t count, bool terminateOnTruncation) {
  // The text fits with its terminator: it is copied whole and its length returned.
  if (text.size() < count) {
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(CharT));
    return int(text.size());
  }
  // Exactly count units: the Windows form writes them all without a terminator and still returns
  // the length.
  if (text.size() == count && !terminateOnTruncation) {
    std::memcpy(buffer, text.data(), count * sizeof(CharT));
    return int(count);
  }
  // Otherwise the text is cut and -1 returned. With count 4 and "hello", the standard form writes
  // "hel" plus a terminator, and the Windows form writes "hell".
  if (count > 0 && buffer != nullptr) {
    if (terminateOnTruncation) {
      std::memcpy(buffer, text.data(), (count - 1) * sizeof(CharT));
      buffer[count - 1] = 0;
    } else {
      std::memcpy(buffer, text.data(), count * sizeof(CharT));
    }
  }
  return -1;
}

// The counted forms of either width (_vsnwprintf, _vsnprintf): a NULL buffer with no room asks
// for the length; text that does not fit is cut without a terminator (-1).
template <typename CharT>
int CountedPrintf(CharT* buffer, size_t count, const CharT* format, va_list args) {
  // A null buffer is allowed only with count 0, which is the length query.
  if (format == nullptr || (buffer == nullptr && count > 0)) {
    errno = EINVAL;
    return -1;
  }
  // FormatV works on a copy of args, so the list passed in is not advanced.
  std::basic_string<CharT> s = nux::FormatV(format, args);
  if (buffer == nullptr) return int(s.size());
  return Emit(s, buffer, count, false);
}

// The length the formatted text would have (_vscwprintf, _vscprintf).
template <typename CharT>
int PrintfLength(const CharT* format, va_list args) {
  // Only a null format fails; the text is formatted in full just to measure it.
  if (format == nullptr) return -1;
  return int(nux::FormatV(format, args).size());
}

// The secure forms of either width (swprintf_s, sprintf_s): the whole text, or an empty buffer
// and ERANGE when it does not fit.
template <typename CharT>
int SecurePrintf(CharT* buffer, size_t count, const CharT* format, va_list args) {
  if (buffer == nullptr || count == 0 || format == nullptr) {
    errno = EINVAL;
    return -1;
  }
  std::basic_string<CharT> s = nux::FormatV(format, args);
  // A size of count or more leaves no room for the terminator.
  if (s.size() >= count) {
    buffer[0] = 0;
    errno = ERANGE;
    return -1;
  }
  std::memcpy(buffer, s.c_str(), (s.size() + 1) * sizeof(CharT));
  return int(s.size());
}

}  // namespace

namespace nux {

// Works on a va_copy so the caller's va_list is unchanged and can be used again.
std::u16string FormatV(const char16_t* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  std::u16string s = FormatImpl(format, &copy);
  va_end(copy);
  return s;
}

std::string FormatV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  std::string s = FormatImpl(format, &copy);
  va_end(copy);
  return s;
}

std::u16string Format(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string s = FormatImpl(format, &args);
  va_end(args);
  return s;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = FormatImpl(format, &args);
  va_end(args);
  return s;
}

// Consumes from the caller's list directly, so it ends up past the arguments used.
std::u16string FormatFromList(const char16_t* format, va_list* args) { return FormatImpl(format, args); }
std::string FormatFromList(const char* format, va_list* args) { return FormatImpl(format, args); }

}  // namespace nux

// Standard semantics through Emit: the text is always terminated when count > 0, and -1 means it
// was cut; count 0 writes nothing and returns -1.
int vswprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args) {
  if (buffer == nullptr || format == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return Emit(nux::FormatV(format, args), buffer, count, true);
}

int swprintf(char16_t* buffer, size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vswprintf(buffer, count, format, args);
  va_end(args);
  return n;
}

// With no size, the whole text and its terminator are copied, so buffer must be large enough for
// them.
int swprintf(char16_t* buffer, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string s = nux::FormatV(format, args);
  va_end(args);
  std::memcpy(buffer, s.c_str(), (s.size() + 1) * sizeof(char16_t));
  return int(s.size());
}

// Windows counted semantics: an exact fit has no terminator, and longer text is cut to count units
// with -1.
int _vsnwprintf(char16_t* buffer, size_t count, const char16_t* format, va_list args) {
  return CountedPrintf(buffer, count, format, args);
}

int _snwprintf(char16_t* buffer, size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vsnwprintf(buffer, count, format, args);
  va_end(args);
  return n;
}

// Returns the formatted length without its terminator, or -1 for a null format.
int _vscwprintf(const char16_t* format, va_list args) { return PrintfLength(format, args); }

int _scwprintf(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vscwprintf(format, args);
  va_end(args);
  return n;
}

// On failure buffer holds an empty string whenever it is usable, and the return is -1.
int swprintf_s(char16_t* buffer, size_t count, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = SecurePrintf(buffer, count, format, args);
  va_end(args);
  return n;
}

// The narrow counterpart of _vsnwprintf, with the same length query and truncation rules.
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args) {
  return CountedPrintf(buffer, count, format, args);
}

int _snprintf(char* buffer, size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vsnprintf(buffer, count, format, args);
  va_end(args);
  return n;
}

// The narrow length query, formatting the text in full to measure it.
int _vscprintf(const char* format, va_list args) { return PrintfLength(format, args); }

int _scprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = _vscprintf(format, args);
  va_end(args);
  return n;
}

// The narrow counterpart of swprintf_s: the whole text, or an empty buffer and ERANGE.
int sprintf_s(char* buffer, size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = SecurePrintf(buffer, count, format, args);
  va_end(args);
  return n;
}
