// The engine's LIKE: patterns with * ? # and [sets] compiled and matched without case in the
// order of text, the literal text of a pattern without wildcards, and the prefix of a pattern
// "abc*" with the end of its range, so that an index can answer it.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/textcase.h"
#include "dao/jetsql_internal.h"

namespace nux::dao {

namespace jet {

bool PrefixPattern(std::u16string_view pattern, std::u16string& prefix) {
  if (pattern.size() < 2 || pattern.back() != u'*') return false;
  if (!LikeLiteral(pattern.substr(0, pattern.size() - 1), prefix) || prefix.empty()) return false;
  // [x] sets are left to the pattern, and so are prefixes whose range misses texts that begin
  // with them.
  return prefix.size() == pattern.size() - 1 && nux::CollationPrefixRangeHolds(prefix);
}

std::u16string PrefixEnd(const std::u16string& prefix) { return nux::CollationPrefixEnd(prefix); }

}  // namespace jet

namespace {

// A pattern is matched against the folded composed form of the value (the one case helper's
// FoldCase), as every other comparison of text is: "Straße" matches 'STRASSE*' and 'stra?e',
// a decomposed "ä" matches 'ä*'. The value's folded units come in groups, one a character
// of the value (one for "ß", which folds to "ss"): '?', '#' and sets take one whole group,
// and a run of plain characters (folded alike) must begin and end between groups.
struct PatternItem {
  enum Kind { Any, One, Digit, Text, Set } kind;
  std::u16string text;  // Text: the run folded
  bool negate = false;
  std::vector<std::pair<std::u16string, std::u16string>> ranges;  // the lower bound first
  // Set: whether each ASCII character is in it (the negation applied), decided once.
  std::vector<bool> ascii;
};

}  // namespace

struct LikePattern {
  std::vector<PatternItem> items;
};

namespace {

// Is the character g (a folded group) within lo..hi in the order of text? A range of letters
// holds their accented forms too ("ä" is in [a-z]), as the engine's order has them there.
// All three are folded already.
bool InRange(std::u16string_view g, const std::u16string& lo, const std::u16string& hi) {
  if (g == lo || g == hi) return true;
  if (lo == hi) return false;  // equal texts have equal foldings
  return nux::CollateFolded(g, lo) >= 0 && nux::CollateFolded(g, hi) <= 0;
}

std::u16string FoldedChar(char16_t c) { return nux::FoldCase(std::u16string_view(&c, 1)); }

std::vector<PatternItem> CompilePattern(std::u16string_view p) {
  std::vector<PatternItem> out;
  std::u16string run;  // plain characters not yet folded
  auto endRun = [&] {
    if (run.empty()) return;
    PatternItem item{PatternItem::Text, nux::FoldCase(run), false, {}, {}};
    run.clear();
    if (!item.text.empty()) out.push_back(std::move(item));
  };
  for (size_t i = 0; i < p.size(); ++i) {
    const char16_t c = p[i];
    if (c != u'*' && c != u'?' && c != u'#' && c != u'[') {
      run.push_back(c);
      continue;
    }
    size_t close = c == u'[' ? p.find(u']', i + 1) : 0;
    if (c == u'[' && close == std::u16string_view::npos) {
      run.push_back(c);  // an unclosed bracket is an ordinary character
      continue;
    }
    if (c == u'[' && close == i + 2 && p[i + 1] != u'!') {
      // [x] is the character x, as in a pattern without wildcards (LikeLiteral).
      run.push_back(p[i + 1]);
      i = close;
      continue;
    }
    endRun();
    PatternItem item{PatternItem::One, {}, false, {}, {}};
    if (c == u'*') {
      if (!out.empty() && out.back().kind == PatternItem::Any) continue;
      item.kind = PatternItem::Any;
    } else if (c == u'#') {
      item.kind = PatternItem::Digit;
    } else if (c == u'[') {
      // [abc], [a-z], [!...]; a '-' first or last in the set is itself ("[a-]": a or -).
      item.kind = PatternItem::Set;
      size_t j = i + 1;
      if (j < close && p[j] == u'!') {
        item.negate = true;
        ++j;
      }
      // A '-' that stands first or last in the set is the character itself.
      for (; j < close; ++j) {
        std::u16string lo = FoldedChar(p[j]);
        if (j + 2 < close && p[j + 1] == u'-') {
          std::u16string hi = FoldedChar(p[j + 2]);
          if (nux::CollateFolded(hi, lo) < 0) std::swap(lo, hi);
          item.ranges.push_back({lo, hi});
          j += 2;
        } else {
          item.ranges.push_back({lo, lo});
        }
      }
      i = close;
      item.ascii.resize(128);
      for (char16_t a = 0; a < 128; ++a) {
        const std::u16string_view g(&a, 1);
        bool in = false;
        for (const auto& r : item.ranges) in = in || InRange(g, r.first, r.second);
        item.ascii[a] = in != item.negate;
      }
    }
    out.push_back(std::move(item));
  }
  endRun();
  return out;
}

// The value folded, with where each of its characters' groups begins.
struct FoldedValue {
  std::u16string units;
  std::vector<size_t> source;  // of each unit, its character in the value (one more at the end)
  bool Boundary(size_t k) const { return k == 0 || k >= units.size() || source[k] != source[k - 1]; }
  size_t GroupEnd(size_t k) const {
    size_t e = k + 1;
    while (e < units.size() && source[e] == source[k]) ++e;
    return e;
  }
};

// Matches one item at unit si; the unit after it, or npos.
size_t Step(const PatternItem& item, const FoldedValue& v, size_t si) {
  constexpr size_t npos = std::u16string::npos;
  const size_t n = v.units.size();
  if (!v.Boundary(si)) return npos;
  if (item.kind == PatternItem::Text) {
    const size_t len = item.text.size();
    if (n - si < len || v.units.compare(si, len, item.text) != 0 || !v.Boundary(si + len)) return npos;
    return si + len;
  }
  if (si >= n) return npos;
  const size_t e = v.GroupEnd(si);
  const std::u16string_view g(v.units.data() + si, e - si);
  switch (item.kind) {
    case PatternItem::One: return e;
    case PatternItem::Digit: return g.size() == 1 && g[0] >= u'0' && g[0] <= u'9' ? e : npos;
    case PatternItem::Set: {
      if (g.size() == 1 && g[0] < 128) return item.ascii[g[0]] ? e : npos;
      bool in = false;
      for (const auto& r : item.ranges) {
        if (InRange(g, r.first, r.second)) {
          in = true;
          break;
        }
      }
      return in != item.negate ? e : npos;
    }
    default: return npos;
  }
}

// Matching with one backtracking point, the last '*' seen: each stretch between two '*' is
// matched at its earliest place, which is never worse, as a later '*' can skip what follows.
bool MatchCompiled(const std::vector<PatternItem>& pat, const FoldedValue& v) {
  constexpr size_t npos = std::u16string::npos;
  const size_t n = v.units.size();
  size_t pi = 0, si = 0;
  size_t starP = npos, starS = 0;
  // After a '*', a run of plain characters can only match where its text stands: the places
  // between are skipped.
  auto seek = [&](size_t from) {
    if (pi >= pat.size() || pat[pi].kind != PatternItem::Text) return from;
    return v.units.find(pat[pi].text, from);
  };
  for (;;) {
    if (pi < pat.size() && pat[pi].kind == PatternItem::Any) {
      starP = pi++;
      starS = si = seek(si);
      if (si == npos) return false;
      continue;
    }
    if (pi == pat.size()) {
      if (si == n) return true;
    } else {
      const size_t next = Step(pat[pi], v, si);
      if (next != npos) {
        si = next;
        ++pi;
        continue;
      }
    }
    if (starP == npos || starS >= n) return false;
    pi = starP + 1;
    si = starS = seek(starS + 1);
    if (si == npos) return false;
  }
}

}  // namespace

std::shared_ptr<const LikePattern> CompileLike(std::u16string_view pattern) {
  auto p = std::make_shared<LikePattern>();
  p->items = CompilePattern(pattern);
  return p;
}

bool LikeMatch(std::u16string_view value, const LikePattern& pattern) {
  thread_local FoldedValue v;
  v.units = nux::FoldCase(value, &v.source);
  return MatchCompiled(pattern.items, v);
}

bool LikeMatch(std::u16string_view value, std::u16string_view pattern) {
  // A pattern without wildcards is an equality, in the order of text, as the statements
  // translate it.
  std::u16string literal;
  if (LikeLiteral(pattern, literal)) return nux::Collate(value, literal) == 0;
  return LikeMatch(value, *CompileLike(pattern));
}

bool LikeLiteral(std::u16string_view pattern, std::u16string& literal) {
  bool plain = true;
  for (char16_t c : pattern) {
    if (c == u'*' || c == u'?' || c == u'#' || c == u'[') {
      plain = false;
      break;
    }
  }
  if (plain) {
    literal.assign(pattern);
    return true;
  }
  literal.clear();
  for (size_t i = 0; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    if (c == u'*' || c == u'?' || c == u'#') return false;
    if (c == u'[') {
      size_t close = pattern.find(u']', i + 1);
      if (close == std::u16string_view::npos) {
        literal.push_back(c);
        continue;
      }
      // [x] is the character x; any other set is a wildcard.
      if (close != i + 2 || pattern[i + 1] == u'!') return false;
      literal.push_back(pattern[i + 1]);
      i = close;
      continue;
    }
    literal.push_back(c);
  }
  return true;
}

}  // namespace nux::dao
