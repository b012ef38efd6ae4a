// Splits a statement of the engine's SQL dialect into tokens (Lex), and gives a statement's
// shape (ShapeOf) by the same scanning in one pass, for the look-ups that reuse a translation.
#include <string>
#include <string_view>
#include <vector>

#include "dao/jetsql_internal.h"

namespace nux::dao {

namespace jet {

namespace {

// The scanning Lex and ShapeOf share; each works on the statement s from offset i.
size_t SkipBlanks(std::u16string_view s, size_t i) {
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\r' || s[i] == u'\n')) ++i;
  return i;
}

// Reads a string quoted with c whose opening quote stands just before i; a doubled quote stands
// for one. Leaves i behind the closing quote (or at the end) and says whether the string closed.
bool ReadQuoted(std::u16string_view s, size_t& i, char16_t c, std::u16string& text) {
  // Most strings hold no doubled quote: take them whole.
  size_t close = s.find(c, i);
  if (close != std::u16string_view::npos && (close + 1 >= s.size() || s[close + 1] != c)) {
    text.assign(s.substr(i, close - i));
    i = close + 1;
    return true;
  }
  while (i < s.size()) {
    if (s[i] == c) {
      if (i + 1 < s.size() && s[i + 1] == c) {
        text.push_back(c);
        i += 2;
        continue;
      }
      ++i;
      return true;
    }
    text.push_back(s[i++]);
  }
  return false;
}

// The end of the number that starts at i: digits, a fraction, an exponent.
size_t NumberEnd(std::u16string_view s, size_t i) {
  while (i < s.size() && Digit(s[i])) ++i;
  if (i < s.size() && s[i] == u'.') {
    ++i;
    while (i < s.size() && Digit(s[i])) ++i;
  }
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) ++j;
    if (j < s.size() && Digit(s[j])) {
      i = j;
      while (i < s.size() && Digit(s[i])) ++i;
    }
  }
  return i;
}

// The length of the operator at i: 2, 1, or 0 where none stands there.
size_t OperatorLength(std::u16string_view s, size_t i) {
  static const char16_t* const two[] = {u"<=", u">=", u"<>", u"!="};
  for (const char16_t* op : two) {
    if (i + 1 < s.size() && s[i] == op[0] && s[i + 1] == op[1]) return 2;
  }
  return std::u16string_view(u"=<>+-*/\\&(),.;").find(s[i]) == std::u16string_view::npos ? 0 : 1;
}

}  // namespace

std::vector<Token> Lex(std::u16string_view s, long syntaxCode, const std::u16string& syntaxMessage) {
  std::vector<Token> out;
  size_t i = 0;
  while (true) {
    i = SkipBlanks(s, i);
    if (i >= s.size()) break;
    size_t start = i;
    char16_t c = s[i];
    if (NameStart(c)) {
      while (i < s.size() && NameChar(s[i])) ++i;
      out.push_back({Tok::Name, std::u16string(s.substr(start, i - start)), start, i});
    } else if (c == u'[') {
      size_t close = s.find(u']', i + 1);
      if (close == std::u16string_view::npos) ThrowJet(syntaxCode, syntaxMessage);
      out.push_back({Tok::Bracket, std::u16string(s.substr(i + 1, close - i - 1)), start, close + 1});
      i = close + 1;
    } else if (c == u'\'' || c == u'"') {
      std::u16string text;
      ++i;
      const bool closed = ReadQuoted(s, i, c, text);
      out.push_back({closed ? Tok::String : Tok::BadString, text, start, i});
    } else if (c == u'#') {
      size_t close = s.find(u'#', i + 1);
      if (close == std::u16string_view::npos) {
        out.push_back({Tok::BadDate, std::u16string(s.substr(i + 1)), start, s.size()});
        i = s.size();
      } else {
        out.push_back({Tok::Date, std::u16string(s.substr(i + 1, close - i - 1)), start, close + 1});
        i = close + 1;
      }
    } else if (Digit(c) || (c == u'.' && i + 1 < s.size() && Digit(s[i + 1]))) {
      i = NumberEnd(s, i);
      out.push_back({Tok::Number, std::u16string(s.substr(start, i - start)), start, i});
    } else {
      const size_t n = OperatorLength(s, i);
      if (n == 0) ThrowJet(syntaxCode, syntaxMessage);
      out.push_back({Tok::Op, std::u16string(s.substr(i, n)), start, i + n});
      i += n;
    }
  }
  out.push_back({Tok::End, u"", s.size(), s.size()});
  return out;
}

}  // namespace jet

using namespace jet;

// The shape is the token sequence of Lex with every string and number replaced by its kind,
// each token followed by a blank. It is made in one pass without building the tokens: the
// look-ups shape their text at every call.
char16_t PatternMark(std::u16string_view text) {
  // Most values are plain text: no character that makes a pattern.
  bool plain = true;
  for (char16_t c : text) {
    if (c == u'*' || c == u'?' || c == u'#' || c == u'[') {
      plain = false;
      break;
    }
  }
  if (plain) return u'L';
  std::u16string scratch;
  return LikeLiteral(text, scratch) ? u'L' : PrefixPattern(text, scratch) ? u'P' : u'W';
}

std::u16string ShapeOf(std::u16string_view s, std::vector<std::u16string>& values, StringSpan* firstString) {
  values.clear();
  bool stringSeen = false;
  std::u16string shape;
  shape.reserve(s.size() + 8);
  size_t i = 0;
  while (true) {
    i = SkipBlanks(s, i);
    if (i >= s.size()) break;
    const size_t start = i;
    const char16_t c = s[i];
    if (NameStart(c)) {
      while (i < s.size() && NameChar(s[i])) ++i;
      shape.append(s.substr(start, i - start));
    } else if (c == u'[') {
      size_t close = s.find(u']', i + 1);
      if (close == std::u16string_view::npos) return u"";
      shape += u'[';
      shape.append(s.substr(i + 1, close - i - 1));
      shape += u']';
      i = close + 1;
    } else if (c == u'\'' || c == u'"') {
      std::u16string text;
      ++i;
      const bool closed = ReadQuoted(s, i, c, text);
      if (!closed) return u"";
      if (firstString && !stringSeen) {
        firstString->begin = start + 1;
        firstString->end = i - 1;
        firstString->quote = c;
      }
      stringSeen = true;
      // How a string can be used as a LIKE pattern is part of the shape.
      shape += u'\x01';
      shape += PatternMark(text);
      values.push_back(std::move(text));
    } else if (c == u'#') {
      size_t close = s.find(u'#', i + 1);
      if (close == std::u16string_view::npos) return u"";
      shape += u'#';
      shape.append(s.substr(i + 1, close - i - 1));
      shape += u'#';
      i = close + 1;
    } else if (Digit(c) || (c == u'.' && i + 1 < s.size() && Digit(s[i + 1]))) {
      i = NumberEnd(s, i);
      std::u16string_view number = s.substr(start, i - start);
      shape += u'\x02';
      shape += number.find_first_of(u".eE") == std::u16string_view::npos && number.size() < 19 ? u'I' : u'R';
      values.emplace_back(number);
    } else {
      const size_t n = OperatorLength(s, i);
      if (n == 0) return u"";
      shape.append(s.substr(i, n));
      i += n;
    }
    shape += u' ';
  }
  shape += u' ';  // the end of the statement
  return shape;
}

}  // namespace nux::dao
