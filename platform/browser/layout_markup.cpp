// Our tree as markup for litehtml: each element marked with its number, text and attribute
// values escaped as our own parser reads them back, where each of the body's children starts
// (a first part of a long page is cut there); and what style text may do to where elements stand.
#include "browser/layout_impl.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "base/codepage.h"
#include "base/textcase.h"
#include "browser/html_internal.h"

namespace nux::browser {

using namespace detail;

namespace {

// HTML's void and raw-text elements (an element of an <svg> or <math> island is neither,
// whatever its name).
bool IsVoid(const Element& e) {
  if (!e.IsHtml()) return false;
  const std::u16string& tag = e.tagName();
  static const char16_t* const kVoid[] = {u"AREA", u"BASE", u"BASEFONT", u"BGSOUND", u"BR", u"COL", u"EMBED",
                                          u"FRAME", u"HR", u"IMG", u"INPUT", u"ISINDEX", u"KEYGEN", u"LINK",
                                          u"META", u"PARAM", u"SOURCE", u"TRACK", u"WBR"};
  for (const char16_t* v : kVoid)
    if (tag == v) return true;
  return false;
}

bool IsRawText(const Element& e) {
  if (!e.IsHtml()) return false;
  const std::u16string& tag = e.tagName();
  return tag == u"SCRIPT" || tag == u"STYLE" || tag == u"XMP" || tag == u"NOEMBED" || tag == u"NOFRAMES" ||
         tag == u"IFRAME" || tag == u"PLAINTEXT" || tag == u"NOSCRIPT";
}

// Writes the code point as UTF-8 at `to`; the bytes written.
size_t PutUtf8(char* to, char32_t c) {
  if (c < 0x80) {
    to[0] = char(c);
    return 1;
  }
  if (c < 0x800) {
    to[0] = char(0xC0 | (c >> 6));
    to[1] = char(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    to[0] = char(0xE0 | (c >> 12));
    to[1] = char(0x80 | ((c >> 6) & 0x3F));
    to[2] = char(0x80 | (c & 0x3F));
    return 3;
  }
  to[0] = char(0xF0 | (c >> 18));
  to[1] = char(0x80 | ((c >> 12) & 0x3F));
  to[2] = char(0x80 | ((c >> 6) & 0x3F));
  to[3] = char(0x80 | (c & 0x3F));
  return 4;
}

// Text or an attribute value (to go in double quotes) as markup for litehtml's parser, which
// reads it as the document model's own parser does: what it would not read back as it stands
// goes as a reference, or as U+FFFD where no markup carries it (see detail::CarryOf). A carriage
// return goes raw: the page shows it as the line break it reads it as.
void AppendEscaped(std::string& out, std::u16string_view text, bool attribute) {
  char buf[1024];
  size_t n = 0;
  auto put = [&](std::string_view s) {
    std::memcpy(buf + n, s.data(), s.size());
    n += s.size();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (n > sizeof buf - 16) {
      out.append(buf, n);
      n = 0;
    }
    const char16_t c = text[i];
    if (c >= u'?' && c < 0x7F) {  // letters and most punctuation
      buf[n++] = char(c);
      continue;
    }
    switch (c) {
      case u'&': put("&amp;"); continue;
      case u'<': put(attribute ? "<" : "&lt;"); continue;
      case u'>': put(attribute ? ">" : "&gt;"); continue;
      case u'"': put(attribute ? "&quot;" : "\""); continue;
      case u'\r': buf[n++] = '\r'; continue;
      default: break;
    }
    char32_t cp = c;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[++i] - 0xDC00);
    switch (detail::MayNeedCarrying(c) ? detail::CarryOf(cp) : detail::Carry::Self) {
      case detail::Carry::Self: n += PutUtf8(buf + n, cp); break;
      case detail::Carry::Reference: n += size_t(std::snprintf(buf + n, 16, "&#%u;", unsigned(cp))); break;
      case detail::Carry::Replaced: n += PutUtf8(buf + n, 0xFFFD); break;
    }
  }
  out.append(buf, n);
}

// Attribute names that markup can carry as they are.
bool PlainName(std::u16string_view name) {
  if (name.empty()) return false;
  for (char16_t c : name)
    if (c <= u' ' || c == u'"' || c == u'\'' || c == u'>' || c == u'/' || c == u'=' || c == u'<' || c >= 0x7F)
      return false;
  return true;
}

}  // namespace

namespace detail {

unsigned StyleReach(std::string_view text) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  auto at = [&](size_t i, std::string_view word) {
    if (i + word.size() > text.size()) return false;
    for (size_t k = 0; k < word.size(); ++k)
      if (lower(text[i + k]) != word[k]) return false;
    return true;
  };
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
  auto blanks = [&](size_t i) {
    while (i < text.size() && blank(text[i])) ++i;
    return i;
  };
  auto nameChar = [&](char c) {
    c = lower(c);
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  };
  // The sign of the value (one of up to four) at i: -1 below zero, 1 above, 0 zero or no number;
  // `next` is where the value ends.
  auto sign = [&](size_t i, size_t& next) {
    int s = 1;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) s = text[i++] == '-' ? -1 : 1;
    bool nonzero = false, number = false;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) {
      number = true;
      nonzero = nonzero || (text[i] >= '1' && text[i] <= '9');
      ++i;
    }
    while (i < text.size() && !blank(text[i]) && text[i] != ';' && text[i] != '}' && text[i] != '"' &&
           text[i] != '\'' && text[i] != '!' && text[i] != '<')
      ++i;
    next = i;
    return number && nonzero ? s : 0;
  };
  // The characters a look starts at.
  static const auto kStarts = [] {
    std::array<bool, 256> t{};
    for (char c : std::string_view(":pPmMtTbB")) t[static_cast<unsigned char>(c)] = true;
    return t;
  }();
  unsigned reach = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!kStarts[static_cast<unsigned char>(text[i])]) continue;
    const char c = lower(text[i]);
    if (c == ':') {
      if (at(i + 1, "last-") || at(i + 1, "nth-last-") || at(i + 1, "only-")) reach |= kReachesBack;
      continue;
    }
    if (i > 0 && nameChar(text[i - 1])) continue;
    enum { kPosition, kMargin, kMarginTop, kMarginBottom, kTop, kBottom } property;
    size_t j;
    if (c == 'p' && at(i, "position")) {
      property = kPosition, j = i + 8;
    } else if (c == 'm' && at(i, "margin")) {
      if (at(i + 6, "-top"))
        property = kMarginTop, j = i + 10;
      else if (at(i + 6, "-bottom"))
        property = kMarginBottom, j = i + 13;
      else
        property = kMargin, j = i + 6;
    } else if (c == 't' && at(i, "top")) {
      property = kTop, j = i + 3;
    } else if (c == 'b' && at(i, "bottom")) {
      property = kBottom, j = i + 6;
    } else {
      continue;
    }
    j = blanks(j);
    if (j >= text.size() || text[j] != ':') continue;
    j = blanks(j + 1);
    if (property == kPosition) {
      if (at(j, "absolute") || at(j, "fixed")) reach |= kReachesBack;
      continue;
    }
    int signs[4] = {0, 0, 0, 0};
    int count = 0;
    for (; count < 4 && j < text.size() && text[j] != ';' && text[j] != '}' && text[j] != '"' && text[j] != '!';
         ++count) {
      size_t next = j;
      signs[count] = sign(j, next);
      j = blanks(std::max(next, j + 1));
    }
    bool up = false;
    switch (property) {
      case kMargin: up = signs[0] < 0 || (count >= 3 ? signs[2] < 0 : false); break;
      case kMarginTop: case kMarginBottom: case kTop: up = signs[0] < 0; break;
      case kBottom: up = signs[0] > 0; break;
      case kPosition: break;
    }
    if (up) reach |= kReachesBack | kPullsUp;
    if (reach == (kReachesBack | kPullsUp)) break;
  }
  return reach;
}

}  // namespace detail

void PageLayout::Impl::Serialised() {
  if (serialised_ == doc_->version() && !html_.empty()) return;
  elements_.clear();
  textNodes_.clear();
  cuts_.clear();
  html_.clear();
  html_.reserve(1 << 16);
  bodyEnd_ = 0;
  Serialise(doc_->documentElement(), html_);
  const unsigned reach = StyleReach(html_);
  reachesBack_ = (reach & kReachesBack) != 0;
  pullsUp_ = (reach & kPullsUp) != 0;
  // A style sheet in the body (a STYLE element, a LINK to one).
  if (const Element* body = doc_->body()) {
    auto at = std::find(elements_.begin(), elements_.end(), body);
    for (; at != elements_.end() && !reachesBack_; ++at)
      if ((*at)->Is(u"STYLE") || (*at)->Is(u"LINK")) reachesBack_ = true;
  }
  serialised_ = doc_->version();
}

void PageLayout::Impl::Serialise(const Element* root, std::string& out) {
  struct Frame {
    const Element* element;
    size_t next;
  };
  std::vector<Frame> stack;
  const Element* body = doc_->body();
  auto open = [&](const Element* e) {
    std::u16string tag = nux::ToLower(e->tagName());
    out += '<';
    out += nux::ToUtf8(tag);
    for (const Attribute& a : e->attributes()) {
      if (!PlainName(a.name)) continue;
      out += ' ';
      out += nux::ToUtf8(nux::ToLower(a.name));
      out += "=\"";
      AppendEscaped(out, a.value, true);
      out += '"';
    }
    out += ' ';
    out += kMarker;
    out += "=\"";
    out += std::to_string(elements_.size());
    out += "\">";
    elements_.push_back(const_cast<Element*>(e));
    // The parser drops a line break just after these start tags: keep one that is text.
    if (detail::DropsLeadingNewline(*e) && !e->childNodes().empty() &&
        e->childNodes()[0]->IsText() && !e->childNodes()[0]->data().empty() && e->childNodes()[0]->data()[0] == u'\n')
      out += '\n';
  };
  open(root);
  if (IsVoid(*root)) return;
  stack.push_back({root, 0});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next >= f.element->childNodes().size()) {
      if (f.element == body) bodyEnd_ = out.size();
      out += "</";
      out += nux::ToUtf8(nux::ToLower(f.element->tagName()));
      out += '>';
      stack.pop_back();
      continue;
    }
    // Where each of the body's children starts, and where the body's content ends: a first
    // part of a long page is the markup up to one of these, closed.
    if (f.element == body && (f.next < f.element->childNodes().size())) cuts_.push_back(out.size());
    const Node* child = f.element->childNodes()[f.next++].get();
    if (child->IsText()) {
      textNodes_.push_back(const_cast<Node*>(child));
      if (IsRawText(*f.element))
        out += nux::ToUtf8(child->data());
      else
        AppendEscaped(out, child->data(), false);
    } else if (const Element* e = child->AsElement()) {
      open(e);
      if (!IsVoid(*e)) stack.push_back({e, 0});
    }
  }
}

}  // namespace nux::browser
