// Markup of nodes, as the control writes innerHTML and outerHTML. The form is fixed so that
// writing the markup back and reading it again gives the same text (stored bookmark positions
// are offsets into it):
//  - tag names in capitals; attributes in their order, names as they were written;
//  - a value made only of letters, digits and "-", "_", ".", ":" stands unquoted; any other
//    non-empty value is put in double quotes with "&" as "&amp;" and '"' as "&quot;"; an
//    attribute with an empty value is written as its bare name;
//  - text with "&", "<", ">" and the no-break space as "&amp;", "&lt;", "&gt;", "&nbsp;";
//    other characters as they are; the text of SCRIPT, STYLE and the other raw-text elements
//    as it stands;
//  - in text and in attribute values, every character that the parser would not read back as
//    it stands is a numeric reference: the carriage return as "&#13;" (the parser turns a raw
//    CR, and CR LF, into LF: written raw, a CR taken from "&#13;" would be lost at the next
//    parse and every later offset would move), and the controls and noncharacters that it
//    reads as U+FFFD (see CarryOf); a character no markup carries is written as the U+FFFD
//    that any markup of it would give;
//  - comments as "<!--text-->"; void elements (BR, IMG, INPUT, ...) without an end tag;
//  - a PRE, LISTING or TEXTAREA whose text begins with a line feed gets an extra one, since
//    the parser drops the first;
//  - nothing after a PLAINTEXT start tag is markup to the parser, so neither its end tag nor
//    the end tags of the elements around it are written.
// The rules of raw text, void elements, the first line feed and PLAINTEXT are HTML's: they
// hold for HTML elements, not for the elements of an <svg> or <math> island, whatever their
// names (an SVG STYLE's text is ordinary text there).
#include "browser/html_internal.h"

namespace nux::browser::detail {

namespace {

bool SimpleValue(std::u16string_view v) {
  if (v.empty()) return false;
  for (char16_t c : v) {
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
              c == u'_' || c == u'.' || c == u':';
    if (!ok) return false;
  }
  return true;
}

// Appends text with the characters that are not carried as themselves written as references
// (or as U+FFFD), and those below '?' or above '~' that `escape` names as it says ("&", "<",
// ">", '"', the no-break space).
// With `index`, the index into `text` of each unit appended is appended to it.
template <class Escape>
void AppendCarried(std::u16string_view text, std::u16string& out, Escape escape,
                   std::vector<size_t>* index = nullptr) {
  size_t run = 0;
  auto copyRun = [&](size_t to) {
    out.append(text.substr(run, to - run));
    if (index != nullptr)
      for (size_t k = run; k < to; ++k) index->push_back(k);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= u'?' && c < 0x7F) continue;  // letters and most punctuation: never escaped
    const char16_t* rep = escape(c);
    if (rep == nullptr && !MayNeedCarrying(c)) continue;
    size_t units = 1;
    char32_t cp = c;
    if (rep == nullptr) {
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        units = 2;
      }
      if (CarryOf(cp) == Carry::Self) {
        i += units - 1;
        continue;
      }
    }
    copyRun(i);
    const size_t before = out.size();
    if (rep != nullptr)
      out += rep;
    else if (CarryOf(cp) == Carry::Reference)
      AppendReference(cp, out);
    else
      out += u'\uFFFD';
    if (index != nullptr) index->insert(index->end(), out.size() - before, i);
    i += units - 1;
    run = i + 1;
  }
  copyRun(text.size());
}

void AppendAttributeValue(std::u16string_view v, std::u16string& out) {
  out += u'"';
  AppendCarried(v, out, [](char16_t c) -> const char16_t* {
    return c == u'&' ? u"&amp;" : c == u'"' ? u"&quot;" : nullptr;
  });
  out += u'"';
}

void OpenTag(const Element& e, std::u16string& out) {
  out += u'<';
  out += e.tagName();
  for (const Attribute& a : e.attributes()) {
    out += u' ';
    out += a.name;
    if (a.value.empty()) continue;
    out += u'=';
    if (SimpleValue(a.value))
      out += a.value;
    else
      AppendAttributeValue(a.value, out);
  }
  out += u'>';
}

bool NeedsLeadingNewline(const Element& e) {
  if (!DropsLeadingNewline(e)) return false;
  const auto& kids = e.childNodes();
  return !kids.empty() && kids.front()->IsText() && !kids.front()->data().empty() && kids.front()->data()[0] == u'\n';
}

// Writes the node (or only its children) without recursion.
void Write(const Node& start, bool childrenOnly, std::u16string& out, std::vector<size_t>* childStarts = nullptr) {
  struct Item {
    const Element* element;
    size_t next;
  };
  std::vector<Item> stack;
  bool plain = false;  // a PLAINTEXT start tag was written: no end tags from here on
  auto enter = [&](const Node& n) {
    switch (n.type()) {
      case NodeType::Text: {
        const Element* p = n.parent();
        if (p && HoldsRawText(*p))
          out += n.data();
        else
          AppendEscapedText(n.data(), out);
        break;
      }
      case NodeType::Comment:
        out += u"<!--";
        out += n.data();
        out += u"-->";
        break;
      case NodeType::Element: {
        const Element& e = *n.AsElement();
        OpenTag(e, out);
        if (IsVoidElement(e)) break;
        if (IsPlaintext(e)) plain = true;
        if (NeedsLeadingNewline(e)) out += u'\n';
        stack.push_back({&e, 0});
        break;
      }
    }
  };
  if (childrenOnly) {
    const Element& e = *start.AsElement();
    if (HoldsRawText(e)) {
      for (const auto& k : e.childNodes())
        if (!k->IsElement()) out += k->data();
      return;
    }
    stack.push_back({&e, 0});
  } else {
    enter(start);
  }
  while (!stack.empty()) {
    Item& top = stack.back();
    if (top.next < top.element->childNodes().size()) {
      const Node& child = *top.element->childNodes()[top.next++];
      if (childStarts && childrenOnly && stack.size() == 1) childStarts->push_back(out.size());
      enter(child);
      continue;
    }
    if (childrenOnly && stack.size() == 1) break;  // the element itself stays unwritten
    if (!plain) {
      out += u"</";
      out += top.element->tagName();
      out += u'>';
    }
    stack.pop_back();
  }
}

}  // namespace

namespace {
const char16_t* TextReference(char16_t c) {
  switch (c) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    case u'\u00A0': return u"&nbsp;";
    default: return nullptr;
  }
}
}  // namespace

void AppendEscapedText(std::u16string_view text, std::u16string& out) { AppendCarried(text, out, TextReference); }

void AppendOpenTag(const Element& element, std::u16string& out) { OpenTag(element, out); }
void AppendCloseTag(const Element& element, std::u16string& out) {
  if (IsVoidElement(element)) return;
  out += u"</";
  out += element.tagName();
  out += u'>';
}

void SerializeNode(const Node& node, std::u16string& out) { Write(node, false, out); }
void SerializeChildren(const Element& element, std::u16string& out, std::vector<size_t>* childStarts) {
  if (childStarts) childStarts->clear();
  Write(element, true, out, childStarts);
}

}  // namespace nux::browser::detail

namespace nux::browser {

std::u16string TextMarkup(std::u16string_view data, std::vector<size_t>* dataIndex) {
  std::u16string out;
  if (dataIndex != nullptr) dataIndex->clear();
  detail::AppendCarried(data, out, detail::TextReference, dataIndex);
  if (dataIndex != nullptr) dataIndex->push_back(data.size());
  return out;
}

}  // namespace nux::browser
