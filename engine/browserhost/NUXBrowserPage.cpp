// Page building: the record's page text put into the template's body, bookmark marks and
// search marks, and reading bookmark positions back from the shown page.
//
// Bookmark positions are UTF-16 indexes into the body's markup with every mark removed (the
// clean text). Search hits are marked only in rendered text: never inside a tag or a comment,
// across markup, inside a character reference such as "&amp;", or in the text of a script, a
// style sheet, a title, an edit or another element whose content is no rendered markup.
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "browserhost/NUXBrowser.h"
#include "base/textcase.h"
#include "browser/dom.h"
#include "browser/html_com.h"
#include "util/Report.h"
#include "util/NUXUtils.h"
#include "util/VariantText.h"


namespace {

constexpr std::u16string_view kSearchStart = BROWSER_SEARCH_START;
constexpr std::u16string_view kSearchEnd = BROWSER_SEARCH_END;
constexpr std::u16string_view kBookmarkEnd = BROWSER_BOOKMARK_END;

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// The text with a to z upper-cased (the comparison of the engine's FindNoCase).
std::u16string Folded(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = UpperAscii(c);
  return out;
}

std::u16string_view View(const CString& s) { return std::u16string_view(s.GetString(), size_t(s.GetLength())); }

bool ReferenceChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'#';
}

// When a character reference ("&name;", "&#123;") begins at `amp`: the index of its ";",
// else npos. Names are short; longer runs are no reference.
size_t ReferenceEnd(std::u16string_view text, size_t amp) {
  constexpr size_t kLongest = 12;
  if (amp >= text.size() || text[amp] != u'&') return std::u16string_view::npos;
  size_t i = amp + 1;
  while (i < text.size() && i - amp <= kLongest && ReferenceChar(text[i])) ++i;
  if (i < text.size() && i > amp + 1 && i - amp <= kLongest && text[i] == u';') return i;
  return std::u16string_view::npos;
}

// True when the stretch [hit, hit + length) cuts a character reference: it begins inside
// one, or ends inside one (a reference wholly inside the stretch is fine).
bool CutsReference(std::u16string_view text, size_t hit, size_t length) {
  constexpr size_t kLongest = 12;
  size_t from = hit > kLongest ? hit - kLongest : 0;
  for (size_t a = hit; a-- > from;) {
    if (text[a] == u'&') {
      size_t end = ReferenceEnd(text, a);
      if (end != std::u16string_view::npos && end >= hit) return true;
      break;
    }
    if (!ReferenceChar(text[a])) break;
  }
  for (size_t a = hit; a < hit + length; ++a) {
    if (text[a] != u'&') continue;
    size_t end = ReferenceEnd(text, a);
    if (end != std::u16string_view::npos && end >= hit + length) return true;
  }
  return false;
}

bool Blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
bool AsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool StartsNoCase(std::u16string_view s, size_t at, std::u16string_view upperWord) {
  if (at > s.size() || s.size() - at < upperWord.size()) return false;
  for (size_t i = 0; i < upperWord.size(); ++i)
    if (UpperAscii(s[at + i]) != upperWord[i]) return false;
  return true;
}

bool NameEnds(std::u16string_view s, size_t at) {
  return at >= s.size() || s[at] == u'>' || s[at] == u'/' || Blank(s[at]);
}

// From just past "<" or "</": the index just past the tag's ">" (the end of the text when the
// tag is not closed), reading the name and the attributes (quoted values may hold "<" and ">").
size_t SkipTag(std::u16string_view s, size_t i) {
  const size_t n = s.size();
  while (i < n && !Blank(s[i]) && s[i] != u'/' && s[i] != u'>') ++i;
  for (;;) {
    while (i < n && (Blank(s[i]) || s[i] == u'/')) ++i;
    if (i >= n) return n;
    if (s[i] == u'>') return i + 1;
    ++i;
    while (i < n && !Blank(s[i]) && s[i] != u'/' && s[i] != u'>' && s[i] != u'=') ++i;
    while (i < n && Blank(s[i])) ++i;
    if (i >= n || s[i] != u'=') continue;
    ++i;
    while (i < n && Blank(s[i])) ++i;
    if (i >= n) return n;
    if (s[i] == u'"' || s[i] == u'\'') {
      size_t close = s.find(s[i], i + 1);
      if (close == std::u16string_view::npos) return n;
      i = close + 1;
    } else {
      while (i < n && !Blank(s[i]) && s[i] != u'>') ++i;
    }
  }
}

// Elements whose text is no rendered markup: the text of the first group is raw (a script, a
// style sheet, a title, an edit's value) and runs to the element's end tag; the second group
// holds markup that a mark must not enter (a list box's options, pictures and formulas of
// another namespace, inert templates). PLAINTEXT takes the rest of the page.
constexpr std::u16string_view kRawText[] = {u"SCRIPT", u"STYLE", u"TITLE", u"TEXTAREA", u"XMP",
                                             u"IFRAME", u"NOEMBED", u"NOFRAMES"};
constexpr std::u16string_view kClosed[] = {u"SELECT", u"SVG", u"MATH", u"TEMPLATE"};

template <size_t N>
const std::u16string_view* NameAt(std::u16string_view s, size_t at, const std::u16string_view (&names)[N]) {
  for (const std::u16string_view& name : names)
    if (StartsNoCase(s, at, name) && NameEnds(s, at + name.size())) return &name;
  return nullptr;
}

// The stretches [from, to) of the page's markup that are rendered text, where a mark may go:
// everything but tags, comments, doctypes and the insides of the elements above.
std::vector<std::pair<size_t, size_t>> TextRuns(std::u16string_view s) {
  const size_t n = s.size(), npos = std::u16string_view::npos;
  std::vector<std::pair<size_t, size_t>> runs;
  size_t runStart = 0, i = 0;
  const std::u16string_view* closed = nullptr;  // inside this element of the second group
  int depth = 0;
  auto endRun = [&](size_t at) {
    if (closed == nullptr && at > runStart) runs.emplace_back(runStart, at);
  };
  while ((i = s.find(u'<', i)) != npos) {
    size_t tagStart = i;
    if (s.compare(i, 4, u"<!--") == 0) {
      size_t e = s.find(u"-->", i + 4);
      i = e == npos ? n : e + 3;
    } else if (i + 1 < n && (s[i + 1] == u'!' || s[i + 1] == u'?')) {
      size_t e = s.find(u'>', i + 2);
      i = e == npos ? n : e + 1;
    } else if (i + 2 < n && s[i + 1] == u'/' && AsciiLetter(s[i + 2])) {
      if (closed != nullptr && StartsNoCase(s, i + 2, *closed) && NameEnds(s, i + 2 + closed->size()) &&
          --depth == 0) {
        i = SkipTag(s, i + 2);
        closed = nullptr;
        runStart = i;
        continue;
      }
      i = SkipTag(s, i + 2);
    } else if (i + 1 < n && AsciiLetter(s[i + 1])) {
      endRun(tagStart);
      if (closed != nullptr) {
        if (StartsNoCase(s, i + 1, *closed) && NameEnds(s, i + 1 + closed->size())) ++depth;
        i = SkipTag(s, i + 1);
        continue;
      }
      if (StartsNoCase(s, i + 1, u"PLAINTEXT") && NameEnds(s, i + 10)) return runs;
      const std::u16string_view* raw = NameAt(s, i + 1, kRawText);
      const std::u16string_view* group = raw == nullptr ? NameAt(s, i + 1, kClosed) : nullptr;
      i = SkipTag(s, i + 1);
      if (raw != nullptr) {
        for (;;) {
          i = s.find(u"</", i);
          if (i == npos || (StartsNoCase(s, i + 2, *raw) && NameEnds(s, i + 2 + raw->size()))) break;
          i += 2;
        }
        if (i == npos) return runs;
        runStart = i;  // the end tag is read as a tag next
        continue;
      }
      if (group != nullptr) {
        closed = group;
        depth = 1;
        continue;
      }
      runStart = i;
      continue;
    } else {
      ++i;  // a "<" of the text
      continue;
    }
    endRun(tagStart);
    runStart = i;
  }
  endRun(n);
  return runs;
}

// A search word as it stands in the page's markup: the characters the markup writes as
// references written so ("AT&T" is "AT&amp;T" in the page).
std::u16string AsMarkup(std::u16string_view term) {
  std::u16string out;
  for (char16_t c : term) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'\u00A0': out += u"&nbsp;"; break;
      case u'\r': out += u"&#13;"; break;
      default: out += c;
    }
  }
  return out;
}

// Where the hits of a list of terms go, term after term, as if each term's marks were put into
// the text before the next term is searched (a later term finds no whole word across an
// earlier mark's markup, but may find one inside an earlier mark). The text is folded once,
// with a map back to its own characters, so a hit may differ from its term in case and in
// length ("Straße" for "STRASSE"); it must begin and end on whole characters of the text,
// lie inside one run of rendered text, cut no character reference and no earlier mark.
struct SearchHit {
  size_t from, to;
  size_t term;
};

// The hits in one run [runStart, runEnd) of rendered text, appended to `hits`; `map` and
// `bounds` are room the caller keeps from run to run.
void FindRunHits(std::u16string_view text, size_t runStart, size_t runEnd, const std::vector<std::u16string>& keys,
                 std::vector<SearchHit>& hits, std::vector<size_t>& map, std::vector<size_t>& bounds) {
  const std::u16string folded = nux::FoldCase(text.substr(runStart, runEnd - runStart), &map);
  bounds.clear();  // the starts and ends of the marks of earlier terms in this run, in order
  for (size_t t = 0; t < keys.size(); ++t) {
    const std::u16string& key = keys[t];
    if (key.size() > folded.size()) continue;
    const size_t first = hits.size();
    size_t pos = 0;
    for (;;) {
      const size_t hit = folded.find(key, pos);
      if (hit == std::u16string::npos) break;
      const size_t hitEnd = hit + key.size();
      pos = hit + 1;
      if ((hit > 0 && map[hit - 1] == map[hit]) || map[hitEnd - 1] == map[hitEnd]) continue;  // inside a character
      const size_t from = runStart + map[hit], to = runStart + map[hitEnd];
      if (CutsReference(text, from, to - from)) continue;
      auto b = std::upper_bound(bounds.begin(), bounds.end(), from);
      if (b != bounds.end() && *b < to) continue;  // across an earlier mark's start or end
      hits.push_back({from, to, t});
      pos = hitEnd;
    }
    if (hits.size() == first) continue;
    for (size_t i = first; i < hits.size(); ++i) {
      bounds.push_back(hits[i].from);
      bounds.push_back(hits[i].to);
    }
    std::sort(bounds.begin(), bounds.end());
  }
}

std::vector<SearchHit> FindSearchHits(std::u16string_view text, const std::vector<std::u16string>& keys) {
  std::vector<SearchHit> hits;
  std::vector<size_t> map, bounds;
  // A hit lies inside one run, so each run is folded and searched on its own: the markup
  // between the runs is never folded, and the map stays as small as the longest run.
  for (const auto& [runStart, runEnd] : TextRuns(text)) FindRunHits(text, runStart, runEnd, keys, hits, map, bounds);
  return hits;
}

// The text with the marks of the hits put in. At one index, ends go before starts (a mark
// ending where the next begins); of two marks starting there the earlier term's is the outer
// one, of two ending there the later term's is the inner one.
std::u16string PutSearchMarks(std::u16string_view text, const std::vector<SearchHit>& hits) {
  struct Edge {
    size_t pos;
    bool start;
    size_t term;
  };
  std::vector<Edge> edges;
  edges.reserve(hits.size() * 2);
  for (const SearchHit& h : hits) {
    edges.push_back({h.from, true, h.term});
    edges.push_back({h.to, false, h.term});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
    if (a.pos != b.pos) return a.pos < b.pos;
    if (a.start != b.start) return !a.start;
    return a.start ? a.term < b.term : a.term > b.term;
  });
  std::u16string out;
  out.reserve(text.size() + hits.size() * (kSearchStart.size() + kSearchEnd.size()));
  size_t copied = 0;
  for (const Edge& e : edges) {
    out.append(text.substr(copied, e.pos - copied));
    copied = e.pos;
    out += e.start ? kSearchStart : kSearchEnd;
  }
  out.append(text.substr(copied));
  return out;
}

// The search terms as the marks look for them: in their order, empty ones skipped, each as
// the markup writes it and by its full case folding, which also makes "ss" and "ß" alike
// ("Straße" folds to "strasse"). A term met before would only mark its hits a second time,
// inside the marks.
std::vector<std::u16string> SearchKeys(const CStringArray& terms) {
  std::vector<std::u16string> keys;
  for (INT_PTR i = 0; i < terms.GetSize(); ++i) {
    if (terms[i].IsEmpty()) continue;
    std::u16string key = nux::FoldCase(AsMarkup(View(terms[i])));
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
  }
  return keys;
}

// ---- the search marks put into the document's tree ----------------------------------------
//
// The marks of the shown page go straight into its tree: each text node with hits is split,
// and each hit's run of text wrapped in a mark element. The hits are those the markup path
// finds (FindRunHits on the node's text as the markup writes it, one node being one run of
// rendered text), and the tree is the one a parse of the marked markup gives, so the page is
// the same as when its markup is marked and parsed again, without the two passes over the
// whole page. Where a parse would not give that tree (text that a mark would leave, as text
// in a table is put before it; two text nodes in a row, which the markup joins into one run;
// a term holding a line feed, which could take the one the markup adds after <PRE>), the
// markup path marks the page instead.

namespace dom = nux::browser;

template <size_t N>
bool NamedIn(const std::u16string& upperName, const std::u16string_view (&names)[N]) {
  for (const std::u16string_view& name : names)
    if (upperName == name) return true;
  return false;
}

// Elements whose text a mark's markup would leave when parsed (a table's text goes before the
// table), or that hold no text of the body.
constexpr std::u16string_view kNoMarkHere[] = {u"TABLE", u"TBODY", u"THEAD", u"TFOOT", u"TR",
                                               u"COLGROUP", u"HTML", u"HEAD", u"FRAMESET"};

// The text needs references in the markup (or may: a quick test before the full one).
bool WrittenOtherwise(std::u16string_view text) {
  for (char16_t c : text)
    if (c == u'&' || c == u'<' || c == u'>' || c == u'\u00A0' || c < 0x20 || (c >= 0x7F && c <= 0x9F) || c >= 0xD800)
      return true;
  return false;
}

struct MarkEdge {
  size_t pos;
  bool start;
  size_t term;
  size_t hit;
};

// The starts and ends of the hits in the order their markup is written (as PutSearchMarks
// writes it); false when they do not nest.
bool OrderEdges(const std::vector<SearchHit>& hits, std::vector<MarkEdge>& edges) {
  edges.clear();
  for (size_t i = 0; i < hits.size(); ++i) {
    edges.push_back({hits[i].from, true, hits[i].term, i});
    edges.push_back({hits[i].to, false, hits[i].term, i});
  }
  std::sort(edges.begin(), edges.end(), [](const MarkEdge& a, const MarkEdge& b) {
    if (a.pos != b.pos) return a.pos < b.pos;
    if (a.start != b.start) return !a.start;
    return a.start ? a.term < b.term : a.term > b.term;
  });
  std::vector<size_t> open;
  for (const MarkEdge& e : edges) {
    if (e.start) {
      open.push_back(e.hit);
    } else {
      if (open.empty() || open.back() != e.hit) return false;
      open.pop_back();
    }
  }
  return open.empty();
}

struct TextMarks {
  dom::Element* parent;
  size_t index;  // of the text node among the parent's children
  std::vector<MarkEdge> edges;  // positions in the node's text
};

enum class TreeWalk { Done, UseMarkup };

// Finds the marks of every text node of the body in document order.
TreeWalk PlanTreeMarks(dom::Element* body, const std::vector<std::u16string>& keys, std::vector<TextMarks>& plans,
                       size_t& hitCount) {
  for (const std::u16string& key : keys)
    if (key.find(u'\n') != std::u16string::npos) return TreeWalk::UseMarkup;
  struct Frame {
    dom::Element* element;
    size_t next;
  };
  std::vector<Frame> stack{{body, 0}};
  std::vector<size_t> map, bounds, dataIndex;
  std::vector<SearchHit> hits;
  std::vector<MarkEdge> edges;
  while (!stack.empty()) {
    dom::Element* parent = stack.back().element;
    const size_t i = stack.back().next++;
    const auto& kids = parent->childNodes();
    if (i >= kids.size()) {
      stack.pop_back();
      continue;
    }
    dom::Node* node = kids[i].get();
    if (node->IsElement()) {
      dom::Element* e = node->AsElement();
      if (e->tagName() == u"PLAINTEXT") return TreeWalk::Done;  // nothing after its start tag is markup
      if (!NamedIn(e->tagName(), kRawText) && !NamedIn(e->tagName(), kClosed)) stack.push_back({e, 0});
      continue;
    }
    if (!node->IsText()) continue;
    if (i > 0 && kids[i - 1]->IsText()) return TreeWalk::UseMarkup;
    const std::u16string& data = node->data();
    const bool escaped = WrittenOtherwise(data);
    std::u16string markup;
    if (escaped) markup = dom::TextMarkup(data);
    const std::u16string_view run = escaped ? std::u16string_view(markup) : std::u16string_view(data);
    hits.clear();
    FindRunHits(run, 0, run.size(), keys, hits, map, bounds);
    if (hits.empty()) continue;
    if (parent->IsHtml() && NamedIn(parent->tagName(), kNoMarkHere)) return TreeWalk::UseMarkup;
    if (escaped) {
      dom::TextMarkup(data, &dataIndex);
      for (SearchHit& h : hits) {
        h.from = dataIndex[h.from];
        h.to = dataIndex[h.to];
      }
    }
    if (!OrderEdges(hits, edges)) return TreeWalk::UseMarkup;
    hitCount += hits.size();
    plans.push_back({parent, i, edges});
  }
  return TreeWalk::Done;
}

dom::Ref<dom::Element> SearchMarkElement() {
  dom::Ref<dom::Element> span = dom::Element::Create(u"SPAN");
  span->SetAttribute(u"class", u"Search", true);
  span->SetAttribute(u"ID", u"Search", true);
  return span;
}

// The pieces and marks that take a text node's place.
std::vector<dom::Ref<dom::Node>> MarkedPieces(const std::u16string& data, const std::vector<MarkEdge>& edges) {
  std::vector<dom::Ref<dom::Node>> nodes;
  std::vector<dom::Element*> open;
  size_t copied = 0;
  auto add = [&](dom::Ref<dom::Node> n) {
    if (open.empty())
      nodes.push_back(std::move(n));
    else
      open.back()->AppendChild(std::move(n));
  };
  auto text = [&](size_t to) {
    if (to > copied) add(dom::Element::CreateText(data.substr(copied, to - copied)));
    copied = to;
  };
  for (const MarkEdge& e : edges) {
    text(e.pos);
    if (e.start) {
      dom::Ref<dom::Element> span = SearchMarkElement();
      dom::Element* raw = span.get();
      add(std::move(span));
      open.push_back(raw);
    } else {
      open.pop_back();
    }
  }
  text(data.size());
  return nodes;
}

// Every planned text node replaced, each parent's children in one pass (a page of many lines
// straight in its body costs one pass over them, not one for every line with a hit).
void PutTreeMarks(std::vector<TextMarks>& plans) {
  std::stable_sort(plans.begin(), plans.end(), [](const TextMarks& a, const TextMarks& b) {
    return a.parent != b.parent ? std::less<dom::Element*>()(a.parent, b.parent) : a.index < b.index;
  });
  for (size_t first = 0; first < plans.size();) {
    dom::Element* parent = plans[first].parent;
    std::vector<dom::Element::ChildReplacement> replacements;
    size_t next = first;
    for (; next < plans.size() && plans[next].parent == parent; ++next)
      replacements.push_back(
          {plans[next].index, MarkedPieces(parent->childNodes()[plans[next].index]->data(), plans[next].edges)});
    parent->ReplaceChildren(std::move(replacements));
    first = next;
  }
}

// The decimal number at the start of the text (0 when none).
unsigned long LeadingNumber(std::u16string_view text) {
  unsigned long n = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    n = n * 10 + unsigned(c - u'0');
  }
  return n;
}

// Every occurrence of `what` removed, scanning on after each removal, as ReplaceAll with an
// empty replacement does, in one pass (pages hold many prefixed addresses).
void RemoveAll(CString& text, const CString& what) {
  std::u16string_view src = View(text), key = View(what);
  std::u16string out;
  size_t pos = 0;
  bool removed = false;
  for (;;) {
    size_t at = src.find(key, pos);
    if (at == std::u16string_view::npos) break;
    out.append(src.substr(pos, at - pos));
    pos = at + key.size();
    removed = true;
  }
  if (!removed) return;
  out.append(src.substr(pos));
  text = CString(out);
}

// True when `key` (upper case ASCII) stands at `at` in the text, compared without case.
bool StandsAt(std::u16string_view text, size_t at, std::u16string_view key) {
  if (at > text.size() || text.size() - at < key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (UpperAscii(text[at + i]) != key[i]) return false;
  return true;
}

// One bookmark mark as the page shows it: positions in the clean text.
struct ShownMark {
  long lID;
  unsigned long nType;
  long lStart;
  long lEnd;
};

// Walks marked page text tag by tag. It counts the characters of the clean text (the text
// with every bookmark and search mark taken out) and pairs each "</SPAN>" with the span it
// closes, as the document's parser does, so that a mark inside another mark (or beside a
// span of the page's own) ends where its own span ends. Returns the clean index that the
// marked index `stopAt` stands for (the clean length when it is past the end); the marks
// that close before `stopAt` go to `marks` when given.
long WalkMarks(std::u16string_view text, size_t stopAt, std::vector<ShownMark>* marks) {
  static constexpr std::u16string_view kMarkKey = u"<SPAN CLASS=BOOKMARK";
  static constexpr std::u16string_view kAnchorKey = u"<A NAME=BOOKMARK";
  static constexpr std::u16string_view kSearchKey = u"<SPAN CLASS=SEARCH ID=SEARCH>";
  static constexpr std::u16string_view kSpanEndKey = u"</SPAN>";
  static constexpr std::u16string_view kAnchorEndKey = u"</A>";
  enum class Kind { Page, Search, Bookmark };
  struct Open {
    Kind kind;
    size_t mark;  // index into `found` for a bookmark
  };
  std::vector<Open> open;
  std::vector<ShownMark> found;
  std::vector<bool> closed;
  long clean = 0;
  size_t i = 0;
  const size_t stop = std::min(stopAt, text.size());
  // A tag or comment of the page's own counts whole; quoted attribute values may hold ">".
  auto pageMarkup = [&](size_t from) {
    size_t j = from + 1;
    if (StandsAt(text, from, u"<!--")) {
      size_t e = text.find(u"-->", from + 4);
      j = e == std::u16string_view::npos ? text.size() : e + 3;
    } else {
      char16_t quote = 0;
      for (; j < text.size(); ++j) {
        char16_t c = text[j];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == u'"' || c == u'\'') {
          quote = c;
        } else if (c == u'>') {
          ++j;
          break;
        }
      }
    }
    return std::min(j, text.size());
  };
  while (i < stop) {
    if (text[i] != u'<') {
      ++i;
      ++clean;
      continue;
    }
    if (StandsAt(text, i, kMarkKey)) {
      // The start markup runs to the end of the picture's tag after the anchor.
      size_t anchorEnd = Folded(text.substr(i)).find(kAnchorEndKey);
      size_t close = anchorEnd == std::u16string::npos ? anchorEnd : text.find(u'>', i + anchorEnd + kAnchorEndKey.size());
      if (close == std::u16string_view::npos) {  // incomplete: page text from here on
        i = pageMarkup(i);
        continue;
      }
      std::u16string_view markup = text.substr(i, close + 1 - i);
      ShownMark m{0, LeadingNumber(markup.substr(kMarkKey.size())), clean, clean};
      size_t a = Folded(markup).find(kAnchorKey);
      if (a != std::u16string::npos) m.lID = long(LeadingNumber(markup.substr(a + kAnchorKey.size())));
      open.push_back({Kind::Bookmark, found.size()});
      found.push_back(m);
      closed.push_back(false);
      i = close + 1;
      continue;
    }
    if (StandsAt(text, i, kSearchKey)) {
      open.push_back({Kind::Search, 0});
      i += kSearchKey.size();
      continue;
    }
    if (StandsAt(text, i, kSpanEndKey) && !open.empty()) {
      const Open top = open.back();
      open.pop_back();
      if (top.kind == Kind::Page) {
        i += kSpanEndKey.size();
        clean += long(kSpanEndKey.size());
        continue;
      }
      if (top.kind == Kind::Bookmark) {
        found[top.mark].lEnd = clean;
        closed[top.mark] = true;
      }
      i += kSpanEndKey.size();
      continue;
    }
    if (StandsAt(text, i, u"<SPAN") && i + 5 < text.size() &&
        (text[i + 5] == u'>' || text[i + 5] == u' ' || text[i + 5] == u'/' || text[i + 5] == u'\t' ||
         text[i + 5] == u'\n' || text[i + 5] == u'\r'))
      open.push_back({Kind::Page, 0});
    size_t next = pageMarkup(i);
    clean += long(std::min(next, stop) - i);
    i = next;
  }
  if (marks != nullptr)
    for (size_t k = 0; k < found.size(); ++k)
      if (closed[k]) marks->push_back(found[k]);
  return clean;
}

}  // namespace

// ---- the text operations of the marks ----------------------------------------------------

void CNUXBrowser::InsertBookmarkMark(CString& text, long start, long end, UINT type, long id) {
  InsertBookmarkMarks(text, {CBookmarkMark{start, end, type, id}});
}

namespace {

// The bookmark start markup as the body's markup writes it back (the picture's name unquoted).
constexpr const char16_t* kBookmarkStartAsWritten = u"<SPAN class=Bookmark%u><A name=Bookmark%u></A><IMG SRC=BM%u.bmp>";

void InsertMarks(CString& text, const std::vector<CBookmarkMark>& marks, const char16_t* startFormat) {
  if (marks.empty()) return;
  // Inserting the marks one by one, each end before its start, puts a later insertion in
  // front of an earlier one at the same index; sorting the pieces by index and then by
  // descending order of insertion gives the same text in one pass.
  struct Piece {
    size_t pos;
    size_t order;
    CString markup;
  };
  const size_t length = size_t(text.GetLength());
  auto clamp = [length](long p) { return p < 0 ? size_t(0) : std::min(size_t(p), length); };
  std::vector<Piece> pieces;
  pieces.reserve(marks.size() * 2);
  size_t order = 0;
  size_t extra = 0;
  for (const CBookmarkMark& m : marks) {
    CString start;
    start.Format(startFormat, m.nType, unsigned(m.lID), m.nType);
    pieces.push_back({clamp(m.lEnd), order++, CString(BROWSER_BOOKMARK_END)});
    extra += start.GetLength() + kBookmarkEnd.size();
    pieces.push_back({clamp(m.lStart), order++, start});
  }
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
    return a.pos != b.pos ? a.pos < b.pos : a.order > b.order;
  });
  std::u16string_view src = View(text);
  std::u16string out;
  out.reserve(length + extra);
  size_t copied = 0;
  for (const Piece& p : pieces) {
    out.append(src.substr(copied, p.pos - copied));
    copied = p.pos;
    out.append(View(p.markup));
  }
  out.append(src.substr(copied));
  text = CString(out);
}

// The marks put into the body's tree as a parse of its marked markup would put them, by
// parsing only the markup of the children the marks fall in: `clean` is the body's markup and
// `starts` where each child's markup starts in it. The children a mark spans, and those next to
// each other, are parsed together, with the marks, in the body's context; each such part must
// leave nothing open for what follows it, as the markup of the children between does. False
// (and the tree as it was) when that cannot be done: the whole markup is to be parsed then. A
// form's parse leaves a mark of its own for later markup that a part's end does not show, and
// after a PLAINTEXT nothing ends: a page with either is parsed whole.
bool PutBookmarkMarksInTree(dom::Element* body, const CString& clean, const std::vector<size_t>& starts,
                            const std::vector<CBookmarkMark>& marks) {
  const size_t length = size_t(clean.GetLength());
  if (body == nullptr || marks.empty() || starts.empty() || starts.size() != body->childNodes().size() ||
      starts[0] != 0 || clean.Find(u"<PLAINTEXT") >= 0 || clean.Find(u"<FORM") >= 0)
    return false;
  auto clamp = [length](long p) { return p < 0 ? size_t(0) : std::min(size_t(p), length); };
  // The child whose markup holds the position (the last one for the end of the markup).
  auto childAt = [&](size_t pos) {
    return size_t(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1;
  };
  struct Part {
    size_t first, last;  // the children
    std::vector<CBookmarkMark> marks;
  };
  std::vector<std::pair<size_t, size_t>> spans;  // each mark's children, in the marks' order
  spans.reserve(marks.size());
  for (const CBookmarkMark& m : marks) {
    const size_t a = clamp(m.lStart), b = clamp(m.lEnd);
    const size_t from = std::min(a, b), to = std::max(a, b);
    // A mark's end just where a child starts closes in the child before it.
    spans.emplace_back(childAt(from), to > from ? childAt(to - 1) : childAt(from));
  }
  std::vector<size_t> order(marks.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return spans[x].first < spans[y].first; });
  std::vector<Part> parts;
  for (size_t i : order) {
    if (!parts.empty() && spans[i].first <= parts.back().last + 1) {
      parts.back().last = std::max(parts.back().last, spans[i].second);
    } else {
      parts.push_back({spans[i].first, spans[i].second, {}});
    }
  }
  // Each mark goes with its part, the marks of a part in their own order (the order decides
  // which of two marks at one position comes first).
  for (size_t i = 0; i < marks.size(); ++i) {
    for (Part& part : parts) {
      if (spans[i].first >= part.first && spans[i].second <= part.last) {
        part.marks.push_back(marks[i]);
        break;
      }
    }
  }
  std::vector<dom::Element::ChildReplacement> replacements;
  for (Part& part : parts) {
    const size_t from = starts[part.first];
    const size_t to = part.last + 1 < starts.size() ? starts[part.last + 1] : length;
    for (CBookmarkMark& m : part.marks) {
      m.lStart = long(clamp(m.lStart) - from);
      m.lEnd = long(clamp(m.lEnd) - from);
    }
    CString markup(std::u16string(View(clean).substr(from, to - from)));
    InsertMarks(markup, part.marks, BROWSER_BOOKMARK_START);
    std::vector<dom::Ref<dom::Node>> nodes;
    if (!body->ParseClosedFragment(View(markup), nodes)) return false;
    replacements.push_back({part.first, std::move(nodes)});
    for (size_t k = part.first + 1; k <= part.last; ++k) replacements.push_back({k, {}});
  }
  return body->ReplaceChildren(std::move(replacements));
}

}  // namespace

void CNUXBrowser::InsertBookmarkMarks(CString& text, const std::vector<CBookmarkMark>& marks) {
  InsertMarks(text, marks, BROWSER_BOOKMARK_START);
}

int CNUXBrowser::MarkSearchHits(CString& text, const CStringArray& terms) {
  const std::vector<std::u16string> keys = SearchKeys(terms);
  if (keys.empty()) return 0;
  const std::vector<SearchHit> hits = FindSearchHits(View(text), keys);
  if (hits.empty()) return 0;
  text = CString(PutSearchMarks(View(text), hits));
  return int(hits.size());
}

int CNUXBrowser::MarkSearchHitsInPage(const CStringArray& terms) {
  IHTMLElement* bodyObject = GetBody();
  if (bodyObject == nullptr) return 0;
  // The tree takes the marks only when a parse of its own markup gives it back; that holds
  // when its markup is the very markup it was parsed from. Otherwise the markup is marked and
  // parsed, as the marks must go into the page that writing the marked markup back gives.
  dom::Element* body = dom::ElementOf(bodyObject);
  bool ownForm = m_bBodyOwnForm;
  if (!ownForm && m_bBodySet && body != nullptr) ownForm = body->InnerHTML() == View(m_strBodySet);
  int count = -1;
  if (body != nullptr && ownForm) {
    dom::Ref<dom::Element> keep(body);
    const std::vector<std::u16string> keys = SearchKeys(terms);
    std::vector<TextMarks> plans;
    size_t hits = 0;
    if (keys.empty()) {
      count = 0;
    } else if (PlanTreeMarks(body, keys, plans, hits) == TreeWalk::Done) {
      PutTreeMarks(plans);
      count = int(hits);
    }
  }
  bodyObject->Release();
  if (count >= 0) return count;
  CString text = GetBodyHTML();
  count = MarkSearchHits(text, terms);
  SetBodyHTML(text);
  return count;
}

void CNUXBrowser::RemoveSearchMarks(CString& text) {
  // Each pass cuts every mark start with the first end after it; a mark inside another
  // (its start copied with the outer mark's text) goes in the next pass.
  const std::u16string startKey = Folded(kSearchStart), endKey = Folded(kSearchEnd);
  const size_t npos = std::u16string::npos;
  for (;;) {
    std::u16string_view src = View(text);
    const std::u16string upper = Folded(src);
    std::u16string out;
    size_t copied = 0;
    bool changed = false;
    for (;;) {
      size_t p = upper.find(startKey, copied);
      if (p == npos) break;
      size_t e = upper.find(endKey, p + startKey.size());
      if (e == npos) break;  // incomplete: the rest stays as it is
      out.append(src.substr(copied, p - copied));
      out.append(src.substr(p + startKey.size(), e - p - startKey.size()));
      copied = e + endKey.size();
      changed = true;
    }
    if (!changed) return;
    out.append(src.substr(copied));
    text = CString(out);
  }
}

void CNUXBrowser::WidenRangeOverLinks(const CString& text, long& start, long& end) {
  std::u16string_view s = View(text);
  const long length = long(s.size());
  auto at = [&](long i) { return i >= 0 && i < length ? s[size_t(i)] : char16_t(0); };
  auto nameEnds = [&](long i) {  // the tag name ends here (so "<ABBR" is no link)
    char16_t c = at(i);
    return c == 0 || c == u'>' || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
  };
  auto opensLink = [&](long i, bool anyCase) {
    return at(i) == u'<' && (anyCase ? UpperAscii(at(i + 1)) == u'A' : at(i + 1) == u'A') && nameEnds(i + 2);
  };
  auto closesLink = [&](long i, bool anyCase) {
    return at(i) == u'<' && at(i + 1) == u'/' && (anyCase ? UpperAscii(at(i + 2)) == u'A' : at(i + 2) == u'A') &&
           nameEnds(i + 3);
  };
  if (start < 0) start = 0;
  if (end > length) end = length;
  // A range that starts inside a link's text takes in the whole link (a mark's anchor cannot
  // sit inside another link).
  for (long j = std::min(start, length) - 1; j >= 0; --j) {
    if (closesLink(j, true)) break;
    if (opensLink(j, true)) {
      start = j;
      for (long k = j + 2; k + 4 <= length; ++k) {
        if (closesLink(k, true) && at(k + 3) == u'>') {
          if (end < k + 4) end = k + 4;
          break;
        }
      }
      break;
    }
  }
  // Ends of links that begin inside the range: the range starts no later than their link.
  long pos = start;
  for (long i = start; i < end; ++i) {
    if (!closesLink(i, false)) continue;
    for (long j = i - 1; j >= 0; --j) {
      if (opensLink(j, true)) {
        if (j < start) start = j;
        break;
      }
    }
    pos = i + 2;
    i = pos - 1;
  }
  // Starts of links inside the range: the range ends no earlier than just past their end.
  for (long i = pos; i < end; ++i) {
    if (!opensLink(i, false)) continue;
    for (long k = i + 2; k + 4 <= length; ++k) {
      if (closesLink(k, true) && at(k + 3) == u'>') {
        if (end < k + 4) end = k + 4;
        break;
      }
    }
    i += 1;
  }
}

// ---- the road of a page --------------------------------------------------------------------

BOOL CNUXBrowser::Bind(CDaoRecordset* pSet, LPCWSTR lpszTitleColumn, LPCWSTR lpszHTMLColumn,
                       LPCWSTR lpszPathPrefix) {
  if (pSet == nullptr) return FALSE;
  m_pContentDB = pSet->m_pDatabase;
  m_strContentQuery = pSet->GetSQL();
  m_strTitleColumn = lpszTitleColumn != nullptr ? lpszTitleColumn : u"";
  m_strHTMLColumn = lpszHTMLColumn != nullptr ? lpszHTMLColumn : u"";
  m_strPathPrefix = lpszPathPrefix != nullptr ? lpszPathPrefix : u"";
  try {
    long id = ReadLongField(*pSet, u"ID");
    CString title;
    if (!m_strTitleColumn.IsEmpty()) {
      CVariantText value;
      pSet->GetFieldValue(m_strTitleColumn, value);
      title = value.ToString();
    }
    m_lContentID = id;
    m_strContentTitle = title;
    return TRUE;
  } catch (CException* e) {
    ReportExceptionQuiet(e, u"CNUXBrowser::SyncBookmarks");
    return FALSE;
  }
}

CString CNUXBrowser::SetHTML(CDaoRecordset* pSet, LPCWSTR lpszTitleColumn, LPCWSTR lpszHTMLColumn,
                             LPCWSTR lpszPathPrefix) {
  // The page is built whether or not the bookmark store is open; without it the page only
  // has no bookmark marks.
  if (!Bind(pSet, lpszTitleColumn, lpszHTMLColumn, lpszPathPrefix)) return CString();
  try {
    CVariantText value;
    pSet->GetFieldValue(m_strHTMLColumn, value);
    CString text = value.ToString();
    if (!m_strPathPrefix.IsEmpty()) RemoveAll(text, m_strPathPrefix);
    SetPage(text);
    return text;
  } catch (CException* e) {
    ReportExceptionQuiet(e, u"CNUXBrowser::SetHTML");
    return CString();
  }
}

BOOL CNUXBrowser::SyncBookmarks(CDaoRecordset* pSet, LPCWSTR lpszTitleColumn, LPCWSTR lpszHTMLColumn,
                                LPCWSTR lpszPathPrefix) {
  if (!m_bBookmarksEnabled) return FALSE;
  return Bind(pSet, lpszTitleColumn, lpszHTMLColumn, lpszPathPrefix);
}

void CNUXBrowser::Refresh() {
  if (m_pContentDB == nullptr || m_strContentQuery.IsEmpty()) return;
  CDaoRecordset rs(m_pContentDB);
  rs.Open(dbOpenDynaset, m_strContentQuery);
  m_lContentID = -1;
  CString titleColumn = m_strTitleColumn, htmlColumn = m_strHTMLColumn, prefix = m_strPathPrefix;
  SetHTML(&rs, titleColumn, htmlColumn, prefix);
  rs.Close();
}

void CNUXBrowser::SetSearchTerms(const CStringArray& words) { m_aSearchTerms.Copy(words); }

void CNUXBrowser::SetPage(const CString& text) {
  if (m_bPrinting) return;
  if (m_bLoadPending) {
    m_strKeptPage = text;
    if (m_hWnd != nullptr) SetTimer(1, 25, nullptr);
    return;
  }
  const BOOL locked = m_hWnd != nullptr && LockWindowUpdate();
  ClearSelection();
  ScrollToTop();
  SetBodyHTML(text);
  {
    // What the passes know of the body holds while they run, however they end.
    struct BodySet {
      CNUXBrowser& host;
      ~BodySet() {
        host.m_strBodySet.Empty();
        host.m_bBodySet = false;
        host.m_bBodyOwnForm = false;
      }
    } bodySet{*this};
    m_strBodySet = text;
    m_bBodySet = true;
    m_bBodyOwnForm = false;
    MarkBookmarks();
    HighlightSearchTerms();
  }
  if (!m_strPendingAnchor.IsEmpty() && GoToAnchor(m_strPendingAnchor)) m_strPendingAnchor.Empty();
  if (CWnd* parent = GetNotifyParent()) parent->SendMessage(WM_BROWSER_PAGEREADY, m_nControlID, 0);
  if (locked) UnlockWindowUpdate();
}

void CNUXBrowser::MarkBookmarks() {
  if (!m_bBookmarksEnabled || m_pBookmarkDB == nullptr) return;
  IHTMLElement* body = GetBody();
  if (body == nullptr) return;
  dom::Ref<dom::Element> bodyElement(dom::ElementOf(body));
  body->Release();
  // The page is read and written back, so that the document holds the browser's own form of
  // it, to which the stored positions refer. Writing that form back and reading it again gives
  // the same text, so when marks follow they go into this text and the page is written once,
  // with them (only its parts that get marks, where that gives the same); the write-back alone
  // is left out when the text is what was just put in.
  std::vector<size_t> childStarts;
  CString text = bodyElement ? CString(bodyElement->InnerHTML(childStarts)) : GetBodyHTML();
  bool written = m_bBodySet && m_strBodySet == text;
  if (written) m_bBodyOwnForm = true;  // parsed from its own markup
  auto writeBack = [&] {
    if (written) return;
    SetBodyHTML(text);
    written = true;
    if (m_bBodySet) m_strBodySet = text;
  };
  std::vector<CBookmarkMark> marks;
  {
    CDaoRecordset rs(m_pBookmarkDB);
    CString sql;
    sql.Format(u"SELECT * FROM Bookmark WHERE MID=%li AND PID<>0 ORDER BY StartChar DESC", m_lContentID);
    try {
      rs.Open(dbOpenDynaset, sql);
    } catch (CException* e) {
      writeBack();
      ReportExceptionQuiet(e, u"CNUXBrowser::MarkBookmarks (1)");
      return;
    }
    if (rs.IsEOF()) {
      writeBack();
      return;
    }
    try {
      for (; !rs.IsEOF(); rs.MoveNext()) {
        CBookmarkMark m;
        m.lStart = ReadLongField(rs, u"StartChar");
        m.lEnd = ReadLongField(rs, u"EndChar");
        m.nType = UINT(ReadLongField(rs, u"Type") & 0xFF);
        m.lID = ReadLongField(rs, u"ID");
        marks.push_back(m);
      }
    } catch (CException* e) {
      writeBack();
      ReportExceptionQuiet(e, u"CNUXBrowser::MarkBookmarks (2)");
      return;
    }
  }
  if (text.GetLength() < 2) {
    writeBack();
    return;
  }
  CString clean;
  if (m_bBodySet && m_aSearchTerms.GetSize() > 0) clean = text;  // for the search pass's check
  if (!PutBookmarkMarksInTree(bodyElement.get(), text, childStarts, marks)) {
    InsertBookmarkMarks(text, marks);
    SetBodyHTML(text);
  }
  m_bBodyOwnForm = false;
  if (m_bBodySet && m_aSearchTerms.GetSize() > 0) {
    InsertMarks(clean, marks, kBookmarkStartAsWritten);
    m_strBodySet = clean;
  } else {
    m_strBodySet.Empty();
    m_bBodySet = false;
  }
}

void CNUXBrowser::HighlightSearchTerms() {
  if (m_aSearchTerms.GetSize() == 0) return;
  MarkSearchHitsInPage(m_aSearchTerms);
  ScrollToElement(u"Search");
  m_aSearchTerms.RemoveAll();
}

void CNUXBrowser::RetrieveBookmarks() { RetrieveBookmarks(nullptr); }

long CNUXBrowser::CleanIndex(const CString& text, long index) {
  return WalkMarks(View(text), index < 0 ? 0 : size_t(index), nullptr);
}

void CNUXBrowser::RetrieveBookmarks(const CBookmarkMark* pAdded) {
  if (m_pBookmarkDB == nullptr) return;
  // Every mark of the page with its place in the clean text, each start paired with the end
  // of its own span: search marks and spans of the page itself do not count, and a mark
  // inside another ends where it ends.
  const CString text = GetBodyHTML();
  std::vector<ShownMark> shown;
  WalkMarks(View(text), std::u16string_view::npos, &shown);
  CDaoRecordset rs(m_pBookmarkDB);
  CString sql;
  sql.Format(u"SELECT * FROM Bookmark WHERE MID=%li AND PID<>0", m_lContentID);
  try {
    rs.Open(dbOpenDynaset, sql);
  } catch (CException* e) {
    ReportExceptionQuiet(e, u"CNUXBrowser::RetrieveBookmarks (1)");
    return;
  }
  try {
    for (const ShownMark& m : shown) {
      CString criteria;
      criteria.Format(u"ID=%li", m.lID);
      if (!rs.FindFirst(criteria)) continue;
      long start = m.lStart, end = m.lEnd;
      // A document cannot show ranges that overlap (its parser closes the inner span first),
      // so a bookmark that already has its characters keeps them: only where they were never
      // read back do the shown ones count. The bookmark just added has its characters from
      // the selection itself.
      const long storedStart = ReadLongField(rs, u"StartChar"), storedEnd = ReadLongField(rs, u"EndChar");
      if (pAdded != nullptr && pAdded->lID == m.lID) {
        start = pAdded->lStart;
        end = pAdded->lEnd;
      } else if (storedStart != 0 || storedEnd != 0) {
        start = storedStart;
        end = storedEnd;
      }
      rs.Edit();
      rs.SetFieldValue(u"Type", BYTE(m.nType));
      rs.SetFieldValue(u"StartChar", start);
      rs.SetFieldValue(u"EndChar", end);
      rs.Update();
    }
  } catch (CException* e) {
    ReportExceptionQuiet(e, u"CNUXBrowser::RetrieveBookmarks (2)");
  }
  rs.Close();
}
