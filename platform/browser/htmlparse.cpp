// From bytes to our tree: decoding of the file bytes, gumbo's parse, and the copy of gumbo's
// tree into nodes of our own. Every walk is iterative, so deep nesting cannot exhaust the stack.
#include <gumbo.h>

#include <array>
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/codepage.h"
#include "browser/html_internal.h"

namespace nux::browser::detail {

namespace {

struct TagTables {
  std::array<std::u16string, GUMBO_TAG_LAST + 1> names;
  std::array<uint8_t, GUMBO_TAG_LAST + 1> flags{};
  TagTables() {
    for (int t = 0; t < GUMBO_TAG_LAST; ++t) {
      const char* n = gumbo_normalized_tagname(static_cast<GumboTag>(t));
      std::u16string s;
      for (const char* p = n; p && *p; ++p) s += char16_t(UpperAscii(*p));
      names[t] = std::move(s);
    }
  }
};

enum : uint8_t { kVoid = 1, kRaw = 2, kBlock = 4, kHidden = 8, kPre = 16 };

const TagTables& Tables() {
  static const TagTables tables = [] {
    TagTables t;
    auto mark = [&](std::initializer_list<GumboTag> tags, uint8_t flag) {
      for (GumboTag g : tags) t.flags[g] |= flag;
    };
    mark({GUMBO_TAG_AREA, GUMBO_TAG_BASE, GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_BR, GUMBO_TAG_COL,
          GUMBO_TAG_EMBED, GUMBO_TAG_FRAME, GUMBO_TAG_HR, GUMBO_TAG_IMG, GUMBO_TAG_INPUT, GUMBO_TAG_KEYGEN,
          GUMBO_TAG_LINK, GUMBO_TAG_META, GUMBO_TAG_PARAM, GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK, GUMBO_TAG_WBR,
          GUMBO_TAG_MENUITEM, GUMBO_TAG_IMAGE},
         kVoid);
    mark({GUMBO_TAG_SCRIPT, GUMBO_TAG_STYLE, GUMBO_TAG_XMP, GUMBO_TAG_IFRAME, GUMBO_TAG_NOEMBED,
          GUMBO_TAG_NOFRAMES, GUMBO_TAG_PLAINTEXT},
         kRaw);
    mark({GUMBO_TAG_P, GUMBO_TAG_DIV, GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5,
          GUMBO_TAG_H6, GUMBO_TAG_UL, GUMBO_TAG_OL, GUMBO_TAG_LI, GUMBO_TAG_DL, GUMBO_TAG_DT, GUMBO_TAG_DD,
          GUMBO_TAG_TABLE, GUMBO_TAG_TR, GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_CAPTION, GUMBO_TAG_THEAD,
          GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_PRE, GUMBO_TAG_ADDRESS,
          GUMBO_TAG_CENTER, GUMBO_TAG_FORM, GUMBO_TAG_FIELDSET, GUMBO_TAG_LEGEND, GUMBO_TAG_HR, GUMBO_TAG_LISTING,
          GUMBO_TAG_XMP, GUMBO_TAG_PLAINTEXT, GUMBO_TAG_DIR, GUMBO_TAG_MENU, GUMBO_TAG_ARTICLE,
          GUMBO_TAG_SECTION, GUMBO_TAG_NAV, GUMBO_TAG_ASIDE, GUMBO_TAG_HEADER, GUMBO_TAG_FOOTER,
          GUMBO_TAG_MAIN, GUMBO_TAG_FIGURE, GUMBO_TAG_FIGCAPTION, GUMBO_TAG_BODY, GUMBO_TAG_HTML,
          GUMBO_TAG_FRAMESET, GUMBO_TAG_DETAILS, GUMBO_TAG_SUMMARY, GUMBO_TAG_HGROUP},
         kBlock);
    mark({GUMBO_TAG_HEAD, GUMBO_TAG_TITLE, GUMBO_TAG_SCRIPT, GUMBO_TAG_STYLE, GUMBO_TAG_TEMPLATE,
          GUMBO_TAG_META, GUMBO_TAG_LINK, GUMBO_TAG_BASE, GUMBO_TAG_NOFRAMES, GUMBO_TAG_NOEMBED},
         kHidden);
    mark({GUMBO_TAG_PRE, GUMBO_TAG_LISTING, GUMBO_TAG_XMP, GUMBO_TAG_PLAINTEXT, GUMBO_TAG_TEXTAREA}, kPre);
    return t;
  }();
  return tables;
}

bool Flag(int tag, uint8_t f) { return tag >= 0 && tag <= GUMBO_TAG_LAST && (Tables().flags[tag] & f); }

void AppendUtf8(std::u16string& out, const char* s, size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  const unsigned char* e = p + n;
  size_t start = out.size();
  out.resize(start + n);  // never more code units than bytes
  char16_t* o = out.data() + start;
  while (p < e) {
    unsigned c = *p;
    if (c < 0x80) {
      *o++ = char16_t(c);
      ++p;
      continue;
    }
    unsigned cp = 0xFFFD;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra > 0 && e - p > extra) {
      unsigned v = c & (0x3F >> extra);
      bool ok = true;
      for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        v = (v << 6) | (p[i] & 0x3F);
      }
      if (ok && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
        cp = v;
        p += extra + 1;
      } else {
        ++p;
      }
    } else {
      ++p;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *o++ = char16_t(0xD800 + (cp >> 10));
      *o++ = char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = char16_t(cp);
    }
  }
  out.resize(size_t(o - out.data()));
}

std::u16string FromGumbo(const char* s) { return Utf8ToUtf16(s ? std::string_view(s) : std::string_view()); }

Ref<Element> MakeElement(const GumboNode* g) {
  const GumboElement& ge = g->v.element;
  std::u16string name;
  if (ge.tag != GUMBO_TAG_UNKNOWN) {
    name = TagName(ge.tag);
  } else {
    GumboStringPiece piece = ge.original_tag;
    gumbo_tag_from_original_text(&piece);
    for (size_t i = 0; i < piece.length; ++i) name += char16_t(UpperAscii(piece.data[i]));
    if (name.empty()) name = u"UNKNOWN";
  }
  Ref<Element> el = Element::Create(std::move(name), Namespace(ge.tag_namespace));
  for (unsigned i = 0; i < ge.attributes.length; ++i) {
    const auto* a = static_cast<const GumboAttribute*>(ge.attributes.data[i]);
    std::u16string aname;
    if (a->original_name.length)
      AppendUtf8(aname, a->original_name.data, a->original_name.length);
    else
      aname = FromGumbo(a->name);
    el->SetAttribute(aname, FromGumbo(a->value), true);
  }
  return el;
}

// gumbo puts the text that stands just before "</form>" after the form instead of at its end
// (it takes the form off its stack before the pending text goes in). A comment of our own in
// front of each "</form" end tag makes that text go in first; the comments are left out of
// our tree.
//
// Where an end tag stands is the tokenizer's to say: "</form" in a comment, an attribute value,
// a script (also one whose text is wrapped in "<!--"), RCDATA or a CDATA section is text. So a
// guard goes in front of every "</form" followed by a blank, "/" or ">", and the parse tells
// which guards stood where it read markup: a guard it read as a comment of its own, at its own
// place, was read in the data state, and the "</form" after it is an end tag. A guard read in
// any other way stood inside something else, and the input is parsed again without it. A
// comment read in the data state changes neither the tokenizer's state nor the tree builder's
// mode, so once every guard is read as a comment, the parse is that of the page itself with
// those comments added: the input changes nowhere else, and writing a page back never grows it.
//
// The guard is a bogus comment ("<?" up to the first ">"): it holds neither "--" nor "<!", so
// inside a comment, a script in any of its states, RCDATA, raw text or a CDATA section it is
// plain text and changes nothing after it. Only where a ">" ends what it stands in (a bogus
// comment, a doctype, a tag) does it change how the rest of that one token is read.
constexpr std::string_view kFormGuard = "<?nux-form-guard-7f3a>";
constexpr std::string_view kFormGuardData = "?nux-form-guard-7f3a";
// A guard read in another way may change how what follows it is read (a ">" in it ends a
// bogus comment early, and the end tag after it may run over quotes), so after a parse only
// the guards known not to stand before an end tag go: the first one not read as a comment
// (everything before it was read as in the page), and those read as the text of a comment, a
// script or other text (the contexts it changes nothing in). The others are tried again.
// After this many parses only the guards before the first one not read as a comment are kept
// (they are known to be right), and one more parse follows.
constexpr int kMaxGuardedParses = 4;

bool TagNameEnds(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>'; }

class FormGuards {
 public:
  explicit FormGuards(std::string_view in) : in_(in) {
    for (size_t i = 0; (i = in.find("</", i)) != std::string_view::npos; i += 2) {
      if (in.size() - i < 7 || !TagNameEnds(in[i + 6])) continue;
      if (LowerAscii(in[i + 2]) == 'f' && LowerAscii(in[i + 3]) == 'o' && LowerAscii(in[i + 4]) == 'r' &&
          LowerAscii(in[i + 5]) == 'm')
        places_.push_back(i);
    }
    Build();
  }

  // The input with the guards in it.
  std::string_view text() const { return places_.empty() ? in_ : std::string_view(text_); }

  // Marks the guards that the parse read as comments of their own (kRead) and those it read as
  // text inside a comment or a text (kText); true when it read them all as comments.
  bool Check(const GumboNode* document) {
    if (places_.empty()) return true;
    std::fill(read_.begin(), read_.end(), char(kUnread));
    std::vector<const GumboNode*> work{document};
    while (!work.empty()) {
      const GumboNode* n = work.back();
      work.pop_back();
      const GumboVector* kids = n->type == GUMBO_NODE_DOCUMENT ? &n->v.document.children
                                : (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) ? &n->v.element.children
                                                                                                      : nullptr;
      if (kids) {
        for (unsigned i = 0; i < kids->length; ++i) work.push_back(static_cast<const GumboNode*>(kids->data[i]));
      } else if (size_t k = Index(n); k != kNone) {
        read_[k] = kRead;
      } else if (n->v.text.text && std::strstr(n->v.text.text, kFormGuardData.data() + 1) != nullptr) {
        // Guards inside this comment or text: those whose place lies in its stretch of input.
        const size_t from = n->v.text.start_pos.offset, to = from + n->v.text.original_text.length;
        for (auto it = std::lower_bound(at_.begin(), at_.end(), from); it != at_.end() && *it < to; ++it)
          if (read_[size_t(it - at_.begin())] == kUnread) read_[size_t(it - at_.begin())] = kText;
      }
    }
    return std::find_if(read_.begin(), read_.end(), [](char r) { return r != kRead; }) == read_.end();
  }

  // After a parse that did not read every guard as a comment: drops the guards known to stand
  // where no end tag is (see kMaxGuardedParses), or, with `last`, every guard from the first
  // one not read as a comment on.
  void DropUnread(bool last) {
    std::vector<size_t> kept;
    bool first = true;
    for (size_t k = 0; k < places_.size(); ++k) {
      if (read_[k] != kRead) {
        if (last) break;
        const bool known = first || read_[k] == kText;
        first = false;
        if (known) continue;
      }
      kept.push_back(places_[k]);
    }
    places_ = std::move(kept);
    Build();
  }

  // True for a comment that is one of the guards.
  bool IsGuard(const GumboNode* comment) const { return Index(comment) != kNone; }

 private:
  static constexpr size_t kNone = size_t(-1);
  enum : char { kUnread, kRead, kText };

  // The guard a comment node is, by its place in the text; kNone for every other node.
  size_t Index(const GumboNode* n) const {
    if (n->type != GUMBO_NODE_COMMENT || places_.empty() || !n->v.text.text || kFormGuardData != n->v.text.text)
      return kNone;
    auto it = std::lower_bound(at_.begin(), at_.end(), size_t(n->v.text.start_pos.offset));
    return it != at_.end() && *it == n->v.text.start_pos.offset ? size_t(it - at_.begin()) : kNone;
  }

  void Build() {
    text_.clear();
    at_.clear();
    read_.assign(places_.size(), kUnread);
    if (places_.empty()) return;
    text_.reserve(in_.size() + places_.size() * kFormGuard.size());
    size_t copied = 0;
    for (size_t place : places_) {
      text_.append(in_.substr(copied, place - copied));
      at_.push_back(text_.size());
      text_ += kFormGuard;
      copied = place;
    }
    text_.append(in_.substr(copied));
  }

  std::string_view in_;
  std::vector<size_t> places_;  // where a guard goes in the input, ascending
  std::vector<size_t> at_;      // where each stands in text_
  std::vector<char> read_;      // how the last parse read it (kUnread, kRead, kText)
  std::string text_;
};

// Copies the children of a gumbo element (or document) below `into`.
void CopyChildren(const GumboVector& children, Element* into, const FormGuards& guards) {
  struct Item {
    const GumboVector* kids;
    unsigned next;
    Element* target;
  };
  std::vector<Item> stack{{&children, 0, into}};
  while (!stack.empty()) {
    Item& top = stack.back();
    if (top.next >= top.kids->length) {
      stack.pop_back();
      continue;
    }
    const auto* g = static_cast<const GumboNode*>(top.kids->data[top.next++]);
    Element* target = top.target;
    switch (g->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA: {
        std::u16string t;
        const char* s = g->v.text.text;
        AppendUtf8(t, s, std::strlen(s));
        // Adjacent texts are one node, as a re-parse of their serialisation would give.
        const auto& kids = target->childNodes();
        if (!kids.empty() && kids.back()->IsText()) {
          Node* last = kids.back().get();
          last->SetData(last->data() + t);
        } else {
          target->AppendChild(Element::CreateText(std::move(t)));
        }
        break;
      }
      case GUMBO_NODE_COMMENT:
        if (guards.IsGuard(g)) break;
        target->AppendChild(Element::CreateComment(FromGumbo(g->v.text.text)));
        break;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        Ref<Element> el = MakeElement(g);
        Element* raw = el.get();
        target->AppendChild(std::move(el));
        stack.push_back({&g->v.element.children, 0, raw});
        break;
      }
      case GUMBO_NODE_DOCUMENT:
        break;
    }
  }
}

// gumbo's own allocation leaves some fields unset where a fragment is parsed (the document's
// quirks mode is set only by the initial insertion mode, which a fragment parse skips), and
// the parse then depends on whatever the memory held. Every block it gets is zeroed: the
// quirks mode reads as "no quirks", and the same input always gives the same tree.
//
// A fragment is parsed in the quirks mode of the document it goes into, as a browser parses
// innerHTML (in quirks mode a <TABLE> does not end an open <P>): gumbo's first block after its
// output record is the document node, whose mode is set in that block when it is handed out.
// The parse checks afterwards that the block set was the document's.
//
// gumbo's blocks come from an arena that lives for one parse: a parse makes hundreds of
// thousands of small blocks (nodes, attribute vectors, text buffers that grow), and handing each
// back to malloc one by one cost more than the parse. A block is zeroed as it is handed out, not
// its whole chunk beforehand: a short fragment uses a few kilobytes of a chunk of a megabyte,
// and memory malloc hands back again is not zero. A block gumbo frees is kept until the parse's
// end, which at most doubles what gumbo holds (its buffers grow by doubling).
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { Clear(); }

  void* Allocate(size_t size) {
    size = (size + kAlign - 1) & ~(kAlign - 1);
    if (size == 0) size = kAlign;
    if (size > kChunk / 4) return Own(size, true);
    if (size > left_) {
      void* chunk = Own(kChunk, false);
      if (chunk == nullptr) return nullptr;
      next_ = static_cast<char*>(chunk);
      left_ = kChunk;
    }
    void* block = next_;
    next_ += size;
    left_ -= size;
    std::memset(block, 0, size);
    return block;
  }
  void Clear() {
    for (void* c : chunks_) std::free(c);
    chunks_.clear();
    next_ = nullptr;
    left_ = 0;
  }

 private:
  static constexpr size_t kAlign = alignof(std::max_align_t);
  static constexpr size_t kChunk = size_t(1) << 20;
  // A chunk (zeroed block by block as it is handed out), or a large block of its own (zeroed).
  void* Own(size_t size, bool zeroed) {
    chunks_.reserve(chunks_.size() + 1);
    void* c = zeroed ? std::calloc(1, size) : std::malloc(size);
    if (c != nullptr) chunks_.push_back(c);
    return c;
  }
  std::vector<void*> chunks_;
  char* next_ = nullptr;
  size_t left_ = 0;
};

struct Allocation {
  int quirksMode = GUMBO_DOCTYPE_NO_QUIRKS;
  int count = 0;
  void* documentNode = nullptr;
  Arena arena;
};

void* ZeroedAllocate(void* userdata, size_t size) {
  auto* a = static_cast<Allocation*>(userdata);
  void* block = a->arena.Allocate(size);
  if (block != nullptr && a->count++ == 1 && size == sizeof(GumboNode)) {
    static_cast<GumboNode*>(block)->v.document.doc_type_quirks_mode = GumboQuirksModeEnum(a->quirksMode);
    a->documentNode = block;
  }
  return block;
}
// Blocks go back with the arena, when the parse's Allocation ends.
void Deallocate(void*, void*) {}

// Every option gumbo reads, set here rather than taken from its defaults.
GumboOptions Options(GumboTag fragmentContext, GumboNamespaceEnum fragmentNamespace, Allocation* allocation) {
  GumboOptions options;
  options.allocator = ZeroedAllocate;
  options.deallocator = Deallocate;
  options.userdata = allocation;
  options.tab_stop = 8;
  options.stop_on_first_error = false;
  options.max_errors = 0;  // errors are not collected
  options.fragment_context = fragmentContext;
  options.fragment_namespace = fragmentNamespace;
  return options;
}

GumboOutput* RunGumbo(const GumboOptions& options, std::string_view utf8) {
  auto* allocation = static_cast<Allocation*>(options.userdata);
  allocation->count = 0;
  allocation->documentNode = nullptr;
  allocation->arena.Clear();  // an earlier output, if any, is destroyed already
  GumboOutput* out = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
  if (out == nullptr) throw std::bad_alloc();
  return out;
}

// The parse of the input with its form guards, each read as a comment of its own.
GumboOutput* RunGuarded(const GumboOptions& options, FormGuards& guards) {
  for (int parse = 1;; ++parse) {
    GumboOutput* out = RunGumbo(options, guards.text());
    if (guards.Check(out->document)) return out;
    gumbo_destroy_output(&options, out);
    guards.DropUnread(parse >= kMaxGuardedParses);
  }
}

}  // namespace

int TagOf(std::u16string_view name) {
  char buf[32];
  if (name.size() >= sizeof buf) return GUMBO_TAG_UNKNOWN;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] > 0x7F) return GUMBO_TAG_UNKNOWN;
    buf[i] = LowerAscii(char(name[i]));
  }
  return gumbo_tagn_enum(buf, unsigned(name.size()));
}

const std::u16string& TagName(int tag) {
  static const std::u16string empty;
  if (tag < 0 || tag >= GUMBO_TAG_UNKNOWN) return empty;
  return Tables().names[tag];
}

bool IsBlockTag(int tag) { return Flag(tag, kBlock); }
bool IsHiddenTag(int tag) { return Flag(tag, kHidden); }
bool IsPreformattedTag(int tag) { return Flag(tag, kPre); }

bool IsVoidElement(const Element& e) { return e.IsHtml() && Flag(e.tag(), kVoid); }
bool HoldsRawText(const Element& e) { return e.IsHtml() && Flag(e.tag(), kRaw); }
bool DropsLeadingNewline(const Element& e) {
  return e.IsHtml() && (e.tag() == GUMBO_TAG_PRE || e.tag() == GUMBO_TAG_LISTING || e.tag() == GUMBO_TAG_TEXTAREA);
}
bool IsPlaintext(const Element& e) { return e.IsHtml() && e.tag() == GUMBO_TAG_PLAINTEXT; }

Carry CarryOf(char32_t c) {
  if (c == 0) return Carry::Replaced;
  // Tab, line feed and form feed stand as they are; a raw carriage return reads as a line feed.
  if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\f' ? Carry::Self : Carry::Reference;
  if (c < 0x7F) return Carry::Self;
  if (c <= 0x9F) {
    // References to 0x80-0x9F give the Windows-1252 characters of those codes, except these.
    return c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D ? Carry::Reference
                                                                                      : Carry::Replaced;
  }
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return Carry::Replaced;
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return Carry::Reference;
  return Carry::Self;
}

void AppendReference(char32_t c, std::u16string& out) {
  char buf[16];
  const int n = std::snprintf(buf, sizeof buf, "&#%u;", unsigned(c));
  out.append(buf, buf + n);
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  AppendUtf8(out, text.data(), text.size());
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  // Written through a pointer into room for the longest form (3 bytes per unit; a pair of
  // surrogates takes 4 for its 2 units), then cut to what was written.
  std::string out;
  out.resize(text.size() * 3);
  char* o = out.data();
  const char16_t* p = text.data();
  const char16_t* const e = p + text.size();
  while (p < e) {
    unsigned c = *p++;
    if (c < 0x80) {
      *o++ = char(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && p < e && *p >= 0xDC00 && *p <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unsigned(*p++) - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x800) {
      *o++ = char(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      *o++ = char(0xE0 | (c >> 12));
      *o++ = char(0x80 | ((c >> 6) & 0x3F));
    } else {
      *o++ = char(0xF0 | (c >> 18));
      *o++ = char(0x80 | ((c >> 12) & 0x3F));
      *o++ = char(0x80 | ((c >> 6) & 0x3F));
    }
    *o++ = char(0x80 | (c & 0x3F));
  }
  out.resize(size_t(o - out.data()));
  return out;
}

namespace {

bool ValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* e = p + s.size();
  while (p < e) {
    unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || c == 0xC0 || c == 0xC1 || e - p <= extra) return false;
    for (int i = 1; i <= extra; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    p += extra + 1;
  }
  return true;
}

// The charset a meta tag in the first bytes names, in small letters; "" when none.
std::string MetaCharset(std::string_view bytes) {
  std::string head(bytes.substr(0, 2048));
  for (char& c : head) c = LowerAscii(c);
  size_t pos = 0;
  while ((pos = head.find("charset", pos)) != std::string::npos) {
    pos += 7;
    size_t p = pos;
    while (p < head.size() && (head[p] == ' ' || head[p] == '\t')) ++p;
    if (p >= head.size() || head[p] != '=') continue;
    ++p;
    while (p < head.size() && (head[p] == ' ' || head[p] == '"' || head[p] == '\'')) ++p;
    size_t q = p;
    while (q < head.size() && (std::isalnum(static_cast<unsigned char>(head[q])) || head[q] == '-' || head[q] == '_'))
      ++q;
    if (q > p) return head.substr(p, q - p);
  }
  return {};
}

std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
  std::u16string w;
  w.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    w += bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
  }
  return Utf16ToUtf8(w);
}

}  // namespace

std::string DecodeToUtf8(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return Utf16BytesToUtf8(bytes.substr(2), false);
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return Utf16BytesToUtf8(bytes.substr(2), true);
  std::string charset = MetaCharset(bytes);
  bool utf8;
  if (charset == "utf-8" || charset == "utf8")
    utf8 = true;
  else if (!charset.empty())
    utf8 = false;  // windows-1252, iso-8859-1 and the like: read as the ANSI code page
  else
    utf8 = ValidUtf8(bytes);
  if (utf8) return std::string(bytes);
  return Utf16ToUtf8(nux::AnsiToWide(bytes));
}

Ref<Element> ParseDocument(std::string_view utf8, int* quirksMode) {
  Allocation allocation;
  const GumboOptions options = Options(GUMBO_TAG_LAST, GUMBO_NAMESPACE_HTML, &allocation);
  FormGuards guards(utf8);
  GumboOutput* out = RunGuarded(options, guards);
  if (quirksMode != nullptr) *quirksMode = out->document->v.document.doc_type_quirks_mode;
  Ref<Element> html = MakeElement(out->root);
  CopyChildren(out->root->v.element.children, html.get(), guards);
  // gumbo's output goes with the arena: no walk that hands each block back.
  return html;
}

std::vector<Ref<Node>> ParseFragment(std::u16string_view html, const Element* context, int quirksMode) {
  Allocation allocation;
  allocation.quirksMode = quirksMode == GUMBO_DOCTYPE_QUIRKS || quirksMode == GUMBO_DOCTYPE_LIMITED_QUIRKS
                              ? quirksMode
                              : GUMBO_DOCTYPE_NO_QUIRKS;
  // The context's tag and namespace: an element of another namespace sets the rules of foreign
  // content; an HTML element gumbo does not know parses as a DIV would.
  GumboTag tag = GUMBO_TAG_DIV;
  GumboNamespaceEnum ns = GUMBO_NAMESPACE_HTML;
  if (context != nullptr) {
    ns = GumboNamespaceEnum(context->ns());
    const int t = context->tag();
    if (t >= 0 && t < GUMBO_TAG_UNKNOWN)
      tag = GumboTag(t);
    else if (ns != GUMBO_NAMESPACE_HTML)
      tag = GUMBO_TAG_UNKNOWN;
  }
  const GumboOptions options = Options(tag, ns, &allocation);
  const std::string utf8 = Utf16ToUtf8(html);
  FormGuards guards(utf8);
  GumboOutput* out = RunGuarded(options, guards);
  if (allocation.documentNode != out->document && allocation.quirksMode != GUMBO_DOCTYPE_NO_QUIRKS) {
    // Not the block we set (another gumbo): parse again with every block zeroed, which
    // reads as no quirks; still the same tree for the same input.
    gumbo_destroy_output(&options, out);
    allocation.quirksMode = GUMBO_DOCTYPE_NO_QUIRKS;
    out = RunGuarded(options, guards);
  }
  Ref<Element> holder = Element::Create(u"DIV");
  CopyChildren(out->root->v.element.children, holder.get(), guards);
  // gumbo's output goes with the arena: no walk that hands each block back.
  return holder->TakeChildren();
}

}  // namespace nux::browser::detail
