// Letter case, folding and collation over ICU's C interface.
#include "base/textcase.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "base/codepage.h"

namespace nux {
namespace {

// Reads the code point at s[i] (a lone surrogate stands for itself) and its length in units.
char32_t CodePointAt(const char16_t* s, size_t n, size_t i, size_t* len) {
  char16_t c = s[i];
  if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(s[i + 1])) {
    *len = 2;
    return char32_t(U16_GET_SUPPLEMENTARY(c, s[i + 1]));
  }
  *len = 1;
  return c;
}

template <char32_t (*Map)(char32_t)>
void MapInPlace(char16_t* s, size_t n) {
  for (size_t i = 0; i < n;) {
    size_t len = 0;
    char32_t c = CodePointAt(s, n, i, &len);
    char32_t m = Map(c);
    if (m != c) {
      if (len == 1 && m <= 0xFFFF) {
        s[i] = char16_t(m);
      } else if (len == 2 && m > 0xFFFF) {
        s[i] = char16_t(U16_LEAD(m));
        s[i + 1] = char16_t(U16_TRAIL(m));
      }
    }
    i += len;
  }
}

// The code page layer's UTF-8 conversions (invalid bytes and lone surrogates become U+FFFD).
std::u16string Utf8ToUtf16(std::string_view s) { return nux::FromUtf8(s); }
std::string Utf16ToUtf8(std::u16string_view s) { return nux::ToUtf8(s); }

// Full case folding of one code point's units into out.
void FoldUnits(const char16_t* s, size_t len, std::u16string& out) {
  char16_t buffer[8];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = u_strFoldCase(buffer, 8, s, int32_t(len), U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status) || n < 0 || n > 8) {
    out.append(s, len);
    return;
  }
  out.append(buffer, size_t(n));
}

// ---- composed form (NFC) -------------------------------------------------------------
// Text is matched and ordered in its composed form: "a" + combining diaeresis is "ä". The
// normaliser works segment by segment (a segment starts at a character that never combines
// with what stands before it), so a segment's result can be mapped back to where it began.

const UNormalizer2* Nfc() {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* n = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status) || n == nullptr) throw std::runtime_error("the text normaliser is not available");
  return n;
}

bool IsAsciiText(std::u16string_view s) {
  for (char16_t c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// True when the text is already composed (the common case: no copy is made).
bool IsComposed(std::u16string_view s) {
  if (IsAsciiText(s)) return true;
  UErrorCode status = U_ZERO_ERROR;
  const UBool yes = unorm2_isNormalized(Nfc(), s.data(), int32_t(s.size()), &status);
  return U_SUCCESS(status) && yes;
}

// The composed form of one segment (a lone surrogate and anything ICU refuses stay as they are).
void ComposeUnits(const char16_t* s, size_t len, std::u16string& out) {
  char16_t buffer[64];
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = unorm2_normalize(Nfc(), s, int32_t(len), buffer, 64, &status);
  if (U_SUCCESS(status) && n >= 0 && n <= 64) {
    out.append(buffer, size_t(n));
    return;
  }
  std::u16string big(size_t(n > 0 ? n : 0), u'\0');
  status = U_ZERO_ERROR;
  n = unorm2_normalize(Nfc(), s, int32_t(len), big.data(), int32_t(big.size()), &status);
  if (U_FAILURE(status) || n < 0) {
    out.append(s, len);
    return;
  }
  out.append(big.data(), size_t(n));
}

struct CollatorClose {
  void operator()(UCollator* c) const { ucol_close(c); }
};

// One collator a thread: the root (general) order at secondary strength, which tells letters
// and accents apart and ignores case.
UCollator* ThreadCollator() {
  thread_local std::unique_ptr<UCollator, CollatorClose> collator;
  if (!collator) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("", &status);
    if (U_FAILURE(status) || c == nullptr) throw std::runtime_error("the text collation is not available");
    ucol_setStrength(c, UCOL_SECONDARY);
    collator.reset(c);
  }
  return collator.get();
}

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

char32_t UpperCodePoint(char32_t c) { return char32_t(u_toupper(UChar32(c))); }
char32_t LowerCodePoint(char32_t c) { return char32_t(u_tolower(UChar32(c))); }

char16_t UpperChar(char16_t c) {
  if (U16_IS_SURROGATE(c)) return c;
  UChar32 m = u_toupper(c);
  return m <= 0xFFFF ? char16_t(m) : c;
}

char16_t LowerChar(char16_t c) {
  if (U16_IS_SURROGATE(c)) return c;
  UChar32 m = u_tolower(c);
  return m <= 0xFFFF ? char16_t(m) : c;
}

bool IsUpperCodePoint(char32_t c) { return u_isUUppercase(UChar32(c)); }
bool IsLowerCodePoint(char32_t c) { return u_isULowercase(UChar32(c)); }
bool IsLetterCodePoint(char32_t c) { return u_isalpha(UChar32(c)); }

namespace {
// Each byte of the code page mapped through its character; built once from the code page's
// conversion and the character's mapping.
struct AnsiCase {
  char upper[256];
  char lower[256];
  AnsiCase() {
    for (int b = 0; b < 256; ++b) {
      char byte = char(b);
      upper[b] = lower[b] = byte;
      std::u16string wide = AnsiToWide(std::string_view(&byte, 1));
      if (wide.size() != 1) continue;
      auto back = [&](char16_t mapped) {
        if (mapped == wide[0]) return byte;
        std::u16string m(1, mapped);
        std::string narrow = WideToAnsi(m);
        return narrow.size() == 1 && AnsiToWide(narrow) == m ? narrow[0] : byte;
      };
      upper[b] = back(UpperChar(wide[0]));
      lower[b] = back(LowerChar(wide[0]));
    }
  }
};
const AnsiCase& AnsiCaseTable() {
  static const AnsiCase table;
  return table;
}
}  // namespace

char UpperAnsiChar(char c) {
  if (c >= 'a' && c <= 'z') return char(c - 32);
  if (static_cast<unsigned char>(c) < 0x80) return c;
  return AnsiCaseTable().upper[static_cast<unsigned char>(c)];
}

char LowerAnsiChar(char c) {
  if (c >= 'A' && c <= 'Z') return char(c + 32);
  if (static_cast<unsigned char>(c) < 0x80) return c;
  return AnsiCaseTable().lower[static_cast<unsigned char>(c)];
}

void UpperInPlace(char16_t* s, size_t n) { MapInPlace<UpperCodePoint>(s, n); }
void LowerInPlace(char16_t* s, size_t n) { MapInPlace<LowerCodePoint>(s, n); }

std::u16string ToUpper(std::u16string_view s) {
  std::u16string out(s);
  UpperInPlace(out.data(), out.size());
  return out;
}

std::u16string ToLower(std::u16string_view s) {
  std::u16string out(s);
  LowerInPlace(out.data(), out.size());
  return out;
}

std::string ToUpperUtf8(std::string_view s) { return Utf16ToUtf8(ToUpper(Utf8ToUtf16(s))); }
std::string ToLowerUtf8(std::string_view s) { return Utf16ToUtf8(ToLower(Utf8ToUtf16(s))); }

std::u16string FoldCase(std::u16string_view s) { return FoldCase(s, nullptr); }

std::u16string FoldCase(std::u16string_view s, std::vector<size_t>* sourceIndex) {
  std::u16string out;
  out.reserve(s.size() + 4);
  if (sourceIndex) {
    sourceIndex->clear();
    sourceIndex->reserve(s.size() + 5);
  }
  // Text that is not in its composed form is composed first, one segment at a time; every
  // unit of a segment's result maps back to the segment's first unit, so a match never cuts
  // a character that was written decomposed. In text that is composed already, a mark that no
  // composed letter holds maps back to its letter alike, so both forms of a text have the same
  // characters.
  const bool composed = IsComposed(s);
  const UNormalizer2* nfc = Nfc();
  std::u16string segment;
  size_t letter = 0;  // composed text: where the character that the marks belong to begins
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    const char32_t cp = CodePointAt(s.data(), s.size(), i, &len);
    size_t before = out.size();
    char16_t c = s[i];
    if (c < 0x80 && (composed || i + 1 >= s.size() || s[i + 1] < 0x80)) {
      out.push_back((c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c);  // the common case, without ICU
      if (sourceIndex) sourceIndex->push_back(i);
      letter = i;
      ++i;
      continue;
    }
    if (composed) {
      FoldUnits(s.data() + i, len, out);
      if (i == 0 || unorm2_hasBoundaryBefore(nfc, UChar32(cp))) letter = i;
      if (sourceIndex) sourceIndex->insert(sourceIndex->end(), out.size() - before, letter);
      i += len;
      continue;
    } else {
      // The segment runs to the next character that starts one.
      size_t end = i + len;
      while (end < s.size()) {
        size_t next = 0;
        char32_t cp = CodePointAt(s.data(), s.size(), end, &next);
        if (unorm2_hasBoundaryBefore(nfc, UChar32(cp))) break;
        end += next;
      }
      segment.clear();
      ComposeUnits(s.data() + i, end - i, segment);
      for (size_t k = 0; k < segment.size();) {
        size_t n = 0;
        CodePointAt(segment.data(), segment.size(), k, &n);
        FoldUnits(segment.data() + k, n, out);
        k += n;
      }
      len = end - i;
    }
    if (sourceIndex) sourceIndex->insert(sourceIndex->end(), out.size() - before, i);
    i += len;
  }
  if (sourceIndex) sourceIndex->push_back(s.size());
  return out;
}

std::string FoldCaseUtf8(std::string_view s) { return Utf16ToUtf8(FoldCase(Utf8ToUtf16(s))); }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) { return CompareNoCase(a, b) == 0; }

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  // By the full foldings of the composed forms: "Straße" equals "STRASSE", and "a" with a
  // combining diaeresis equals "ä".
  UErrorCode status = U_ZERO_ERROR;
  int r = unorm_compare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()),
                        U_COMPARE_IGNORE_CASE | U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER, &status);
  if (U_FAILURE(status)) return Sign(a.compare(b));
  return Sign(r);
}

bool IsLetterOrDigit(char32_t c) {
  if (u_isalnum(UChar32(c))) return true;
  int8_t type = u_charType(UChar32(c));
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

char16_t FoldChar(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  if (U16_IS_SURROGATE(c)) return c;
  UChar32 m = u_foldCase(c, U_FOLD_CASE_DEFAULT);
  return m <= 0xFFFF ? char16_t(m) : c;
}

namespace {

// The folded composed form of a text: what "equal without case" compares. Two texts are equal
// in the order of text exactly when these forms are equal.
std::u16string MatchForm(std::u16string_view s) { return FoldCase(s, nullptr); }

int CollatorOrder(std::u16string_view a, std::u16string_view b) {
  UCollationResult r = ucol_strcoll(ThreadCollator(), a.data(), int32_t(a.size()), b.data(), int32_t(b.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

// ASCII letters folded, for the tie of two ASCII texts.
int AsciiFoldedOrder(std::u16string_view a, std::u16string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = FoldChar(a[i]), y = FoldChar(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// The order of text compares the folded composed forms (so "ß" is "ss", as the general order
// has them at this strength, and a decomposed "ä" is "ä") in the collator's order; texts the
// collator finds equal are then told apart by those forms themselves. So only texts whose
// forms are equal compare equal: characters the collator ignores (control characters, the
// soft hyphen) still count, and a text of them never equals the empty text.
int Collate(std::u16string_view a, std::u16string_view b) {
  if (IsAsciiText(a) && IsAsciiText(b)) {
    const int r = CollatorOrder(a, b);
    return r != 0 ? r : AsciiFoldedOrder(a, b);
  }
  return CollateFolded(MatchForm(a), MatchForm(b));
}

int CollateFolded(std::u16string_view a, std::u16string_view b) {
  const int r = CollatorOrder(a, b);
  if (r != 0) return r;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {

// The order of the ASCII characters, read from the collator once: 0 for characters it ignores,
// else each character's place (a letter and its capital share one). In the general order every
// ASCII character has one primary weight and the same secondary one, and none forms a
// contraction, so two ASCII texts compare as the sequences of their places: the common case of
// a database's keys, without the collator.
struct AsciiOrder {
  uint8_t place[128] = {};
  AsciiOrder() {
    UCollator* c = ThreadCollator();
    char16_t chars[128];
    int count = 0;
    for (int ch = 0; ch < 128; ++ch) {
      const char16_t one = char16_t(ch);
      if (ucol_strcoll(c, &one, 1, nullptr, 0) == UCOL_EQUAL) continue;  // ignorable
      chars[count++] = one;
    }
    std::sort(chars, chars + count, [&](char16_t x, char16_t y) { return ucol_strcoll(c, &x, 1, &y, 1) == UCOL_LESS; });
    int next = 0;
    for (int k = 0; k < count; ++k) {
      if (k == 0 || ucol_strcoll(c, &chars[k - 1], 1, &chars[k], 1) != UCOL_EQUAL) ++next;
      place[chars[k]] = uint8_t(next);
    }
  }
};

const AsciiOrder& TheAsciiOrder() {
  static const AsciiOrder order;
  return order;
}

// <0, 0, >0, or 2 when a text holds a character beyond ASCII.
int CollateAscii(std::string_view a, std::string_view b) {
  const uint8_t* place = TheAsciiOrder().place;
  size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && static_cast<unsigned char>(a[i]) < 0x80 && place[static_cast<unsigned char>(a[i])] == 0) ++i;
    while (j < b.size() && static_cast<unsigned char>(b[j]) < 0x80 && place[static_cast<unsigned char>(b[j])] == 0) ++j;
    const bool endA = i == a.size(), endB = j == b.size();
    if (endA || endB) {
      // The rest of the other text may still hold a character beyond ASCII.
      std::string_view rest = endA ? b.substr(j) : a.substr(i);
      for (char ch : rest) {
        if (static_cast<unsigned char>(ch) >= 0x80) return 2;
      }
      return endA && endB ? 0 : (endA ? -1 : 1);
    }
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    if (x >= 0x80 || y >= 0x80) return 2;
    if (place[x] != place[y]) {
      // The order is decided here, unless a later character is beyond ASCII (an accent that
      // combines with this one would change it).
      for (size_t k = i + 1; k < a.size(); ++k) {
        if (static_cast<unsigned char>(a[k]) >= 0x80) return 2;
      }
      for (size_t k = j + 1; k < b.size(); ++k) {
        if (static_cast<unsigned char>(b[k]) >= 0x80) return 2;
      }
      return place[x] < place[y] ? -1 : 1;
    }
    ++i;
    ++j;
  }
}

}  // namespace

int CollateUtf8(std::string_view a, std::string_view b) {
  const int fast = CollateAscii(a, b);
  if (fast == 0) {
    // Equal but for case or ignored characters: the folded texts decide, as in Collate.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      const char x = LowerAnsiChar(a[i]), y = LowerAnsiChar(b[i]);
      if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }
  if (fast != 2) return fast;
  return Collate(Utf8ToUtf16(a), Utf8ToUtf16(b));
}

std::string CollationKey(std::u16string_view s) {
  UCollator* c = ThreadCollator();
  const std::u16string form = MatchForm(s);
  std::string key(64, '\0');
  int32_t n = ucol_getSortKey(c, form.data(), int32_t(form.size()), reinterpret_cast<uint8_t*>(key.data()),
                              int32_t(key.size()));
  if (n > int32_t(key.size())) {
    key.resize(size_t(n));
    n = ucol_getSortKey(c, form.data(), int32_t(form.size()), reinterpret_cast<uint8_t*>(key.data()), n);
  }
  // The collator's key keeps its terminating zero byte (no other byte of it is zero), then the
  // folded form follows, high byte first, for the tie of texts the collator finds equal.
  key.resize(n > 0 ? size_t(n) : 0);
  for (char16_t u : form) {
    key.push_back(char(u >> 8));
    key.push_back(char(u & 0xFF));
  }
  return key;
}

std::u16string CollationPrefixEnd(std::u16string_view prefix) {
  // U+FFFF has the highest primary weight of the order: nothing written after the prefix
  // reaches it.
  std::u16string end(prefix);
  end.push_back(u'\uFFFF');
  return end;
}

namespace {

// The characters that stand before the last character of one of the order's contractions: a
// text ending with one of them may be joined with the next character into other weights.
struct ContractionStarts {
  std::vector<char32_t> chars;  // sorted
  ContractionStarts() {
    UErrorCode status = U_ZERO_ERROR;
    USet* set = uset_openEmpty();
    ucol_getContractionsAndExpansions(ThreadCollator(), set, nullptr, false, &status);
    const int32_t items = U_SUCCESS(status) ? uset_getItemCount(set) : 0;
    for (int32_t i = 0; i < items; ++i) {
      UChar32 first = 0, last = 0;
      char16_t text[64];
      UErrorCode itemStatus = U_ZERO_ERROR;
      const int32_t n = uset_getItem(set, i, &first, &last, text, 64, &itemStatus);
      if (U_FAILURE(itemStatus) || n <= 0) continue;  // a range of single characters: no contraction
      size_t len = 0;
      for (size_t k = 0; k < size_t(n); k += len) {
        const char32_t c = CodePointAt(text, size_t(n), k, &len);
        if (k + len < size_t(n)) chars.push_back(c);
      }
    }
    uset_close(set);
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  }
};

}  // namespace

bool CollationPrefixRangeHolds(std::u16string_view prefix) {
  // Texts are ordered by their foldings: the folded prefix's last character decides.
  const std::u16string form = MatchForm(prefix);
  if (form.empty()) return true;
  size_t at = form.size() - 1;
  if (at > 0 && U16_IS_TRAIL(form[at]) && U16_IS_LEAD(form[at - 1])) --at;
  size_t len = 0;
  const char32_t last = CodePointAt(form.data(), form.size(), at, &len);
  static const ContractionStarts starts;
  return !std::binary_search(starts.chars.begin(), starts.chars.end(), last);
}

}  // namespace nux
