// Nodes, elements and the document: the tree, its queries and its edits.
#include "browser/dom.h"

#include <filesystem>
#include <iterator>

#include "base/codepage.h"
#include "browser/html_internal.h"
#include "browser/textmodel.h"
#include "browser/url.h"
#include "fs/path.h"
#include "fs/wholefile.h"

namespace nux::browser {

using detail::TagOf;

namespace {

// A node outside any document gets mode 0, so its fragments are parsed in standards mode.
int QuirksOf(const Document* doc) { return doc != nullptr ? doc->quirksMode() : 0; }

// Folds only ASCII letters, so two names that differ only in case outside A–Z compare unequal.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Calls f(element) for every element of the subtree in document order until f returns false.
template <class F>
void ForEachElement(Element* root, F f) {
  if (!root) return;
  std::vector<std::pair<Element*, size_t>> stack;
  // The root itself is visited first, so a false from f on the root ends the walk before any child
  // is looked at.
  if (!f(root)) return;
  stack.push_back({root, 0});
  while (!stack.empty()) {
    // Each stack entry pairs an element with the index of its next child to visit, which gives
    // document order without recursion.
    auto& [el, next] = stack.back();
    if (next >= el->childNodes().size()) {
      stack.pop_back();
      continue;
    }
    Node* child = el->childNodes()[next++].get();
    // Text and comment children are skipped, but their index has already been advanced.
    if (!child->IsElement()) continue;
    if (!f(child->AsElement())) return;
    stack.push_back({child->AsElement(), 0});
  }
}

}  // namespace

// ---- nodes --------------------------------------------------------------------------------

Element* Node::AsElement() { return IsElement() ? static_cast<Element*>(this) : nullptr; }
const Element* Node::AsElement() const { return IsElement() ? static_cast<const Element*>(this) : nullptr; }

// A linear scan of the parent's children, so callers that loop over siblings pay for it on each
// call.
int Node::IndexInParent() const {
  if (!parent_) return -1;
  const auto& kids = parent_->children_;
  for (size_t i = 0; i < kids.size(); ++i)
    if (kids[i].get() == this) return int(i);
  return -1;
}

// Walks up from `other` through its parents, so a node counts as containing itself.
bool Node::Contains(const Node* other) const {
  for (const Node* n = other; n; n = n->parent_)
    if (n == this) return true;
  return false;
}

void Node::SetData(std::u16string text) {
  data_ = std::move(text);
  if (doc_) doc_->Touch();
}

// A node is deleted on its last release whether or not it still has a parent.
void Node::Release() {
  if (--refs_ == 0) Destroy(this);
}

// Works through a list instead of recursing, so a deeply nested subtree needs no call frame per
// level.
void Node::Destroy(Node* node) {
  std::vector<Node*> work{node};
  while (!work.empty()) {
    Node* n = work.back();
    work.pop_back();
    if (Element* e = n->AsElement()) {
      for (Ref<Node>& child : e->children_) {
        // Detach takes the parent's reference out by hand, so the count is lowered here and not by
        // a Ref destructor.
        Node* c = child.Detach();
        c->parent_ = nullptr;
        if (--c->refs_ == 0)
          work.push_back(c);
        else
          SetOwnerDocument(c, nullptr);  // survives on its own: no longer part of a document
      }
      e->children_.clear();
    }
    delete n;
  }
}

struct TreeAccess {
  static void SetDoc(Node* n, Document* d) { n->doc_ = d; }
};

void SetOwnerDocument(Node* node, Document* doc) {
  // Stops at once when the top node already has `doc`, which assumes its whole subtree agrees with
  // it.
  if (!node || node->ownerDocument() == doc) return;
  std::vector<Node*> work{node};
  while (!work.empty()) {
    Node* n = work.back();
    work.pop_back();
    TreeAccess::SetDoc(n, doc);
    if (Element* e = n->AsElement())
      for (const auto& c : e->childNodes()) work.push_back(c.get());
  }
}

// ---- elements -----------------------------------------------------------------------------

Element::Element(std::u16string tagName, int tag, Namespace ns)
    : Node(NodeType::Element), tagName_(std::move(tagName)), tag_(tag), ns_(ns) {}

Ref<Element> Element::Create(std::u16string tagName, Namespace ns) {
  // Names are stored in capitals; for example "span" becomes "SPAN" before its tag code is looked
  // up.
  for (char16_t& c : tagName) c = UpperAscii(c);
  int tag = TagOf(tagName);
  return Ref<Element>(new Element(std::move(tagName), tag, ns));
}

namespace {
// Node's constructor is protected, so text and comment nodes are made through this derived type.
struct PlainNode : Node {
  explicit PlainNode(NodeType t) : Node(t) {}
};
}  // namespace

Ref<Node> Element::CreateText(std::u16string text) {
  Ref<Node> n(new PlainNode(NodeType::Text));
  n->data_ = std::move(text);
  return n;
}

Ref<Node> Element::CreateComment(std::u16string text) {
  Ref<Node> n(new PlainNode(NodeType::Comment));
  n->data_ = std::move(text);
  return n;
}

// Returns the first match; the pointer points into the attribute list and lasts only until that
// list changes.
const std::u16string* Element::FindAttribute(std::u16string_view name, bool caseSensitive) const {
  for (const Attribute& a : attrs_)
    if (caseSensitive ? a.name == name : EqualNoCase(a.name, name)) return &a.value;
  return nullptr;
}

std::u16string Element::GetAttribute(std::u16string_view name) const {
  const std::u16string* v = FindAttribute(name);
  return v ? *v : std::u16string();
}

void Element::SetAttribute(std::u16string_view name, std::u16string value, bool caseSensitive) {
  for (Attribute& a : attrs_) {
    // A match without case keeps the existing name's spelling and place and changes only the
    // value.
    if (caseSensitive ? a.name == name : EqualNoCase(a.name, name)) {
      a.value = std::move(value);
      if (ownerDocument()) ownerDocument()->Touch();
      return;
    }
  }
  // A new attribute keeps the name as it was passed and goes last.
  attrs_.push_back({std::u16string(name), std::move(value)});
  if (ownerDocument()) ownerDocument()->Touch();
}

bool Element::RemoveAttribute(std::u16string_view name, bool caseSensitive) {
  for (size_t i = 0; i < attrs_.size(); ++i) {
    if (caseSensitive ? attrs_[i].name == name : EqualNoCase(attrs_[i].name, name)) {
      attrs_.erase(attrs_.begin() + long(i));
      if (ownerDocument()) ownerDocument()->Touch();
      return true;
    }
  }
  return false;
}

std::vector<Element*> Element::Children() const {
  std::vector<Element*> out;
  for (const auto& c : children_)
    if (c->IsElement()) out.push_back(c->AsElement());
  return out;
}

// A child that already has a parent is first taken out of that parent's list, so a node never
// stands in two lists.
void Element::Adopt(Node* child) {
  if (child->parent_) {
    int i = child->IndexInParent();
    if (i >= 0) child->parent_->RemoveChild(size_t(i));
  }
  child->parent_ = this;
  SetOwnerDocument(child, ownerDocument());
}

void Element::Disown(Node* child) {
  child->parent_ = nullptr;
  if (child->refs_ > 1) SetOwnerDocument(child, nullptr);  // someone keeps it beyond the tree
}

void Element::AppendChild(Ref<Node> child) { InsertChild(children_.size(), std::move(child)); }

void Element::InsertChild(size_t index, Ref<Node> child) {
  if (!child || child.get() == this) return;
  // An extra reference keeps the child alive while Adopt removes it from its old parent.
  Ref<Node> keep = child;
  Adopt(child.get());
  // The clamp comes after Adopt because moving a child within the same parent shortens the list;
  // for example, with [A,B,C], InsertChild(3, A) removes A, clamps 3 to 2 and gives [B,C,A].
  if (index > children_.size()) index = children_.size();
  children_.insert(children_.begin() + long(index), std::move(child));
  if (ownerDocument()) ownerDocument()->Touch();
}

Ref<Node> Element::RemoveChild(size_t index) {
  if (index >= children_.size()) return {};
  Ref<Node> child = std::move(children_[index]);
  children_.erase(children_.begin() + long(index));
  Disown(child.get());
  if (ownerDocument()) ownerDocument()->Touch();
  return child;
}

bool Element::ReplaceChildren(std::vector<ChildReplacement> replacements) {
  size_t added = 0;
  // All checks run before anything is changed, so a false return leaves the tree untouched.
  for (size_t r = 0; r < replacements.size(); ++r) {
    const ChildReplacement& rep = replacements[r];
    // Indexes must strictly ascend and each must name an existing child.
    if (rep.index >= children_.size() || (r > 0 && rep.index <= replacements[r - 1].index)) return false;
    for (const auto& n : rep.nodes)
      if (!n || n->parent_ != nullptr || n->Contains(this)) return false;
    added += rep.nodes.size();
  }
  if (replacements.empty()) return true;
  std::vector<Ref<Node>> kids;
  // The final size is the old count, minus one per replaced child, plus the new nodes; for
  // example, 5 children with replacements of 3 nodes and of none give 5 - 2 + 3 = 6.
  kids.reserve(children_.size() - replacements.size() + added);
  size_t r = 0;
  for (size_t i = 0; i < children_.size(); ++i) {
    // `r` walks the sorted replacements alongside the children, so the merge is a single pass.
    if (r == replacements.size() || replacements[r].index != i) {
      kids.push_back(std::move(children_[i]));
      continue;
    }
    Disown(children_[i].get());
    for (auto& n : replacements[r].nodes) {
      n->parent_ = this;
      SetOwnerDocument(n.get(), ownerDocument());
      kids.push_back(std::move(n));
    }
    ++r;
  }
  children_ = std::move(kids);  // the replaced children go here, unless someone holds them
  if (ownerDocument()) ownerDocument()->Touch();
  return true;
}

void Element::RemoveChildren(size_t from, size_t to) {
  if (to > children_.size()) to = children_.size();
  if (from >= to) return;
  // The children are moved out before the erase, so their references stay alive until Disown has
  // run on each.
  std::vector<Ref<Node>> gone(std::make_move_iterator(children_.begin() + long(from)),
                              std::make_move_iterator(children_.begin() + long(to)));
  children_.erase(children_.begin() + long(from), children_.begin() + long(to));
  for (auto& c : gone) Disown(c.get());
  if (ownerDocument()) ownerDocument()->Touch();
}

std::vector<Ref<Node>> Element::TakeChildren() {
  std::vector<Ref<Node>> gone = std::move(children_);
  // A moved-from vector is valid but unspecified, so it is cleared explicitly.
  children_.clear();
  for (auto& c : gone) {
    c->parent_ = nullptr;
    SetOwnerDocument(c.get(), nullptr);
  }
  if (ownerDocument()) ownerDocument()->Touch();
  return gone;
}

std::u16string Element::InnerHTML() const {
  std::u16string out;
  detail::SerializeChildren(*this, out);
  return out;
}

std::u16string Element::InnerHTML(std::vector<size_t>& childStarts) const {
  std::u16string out;
  detail::SerializeChildren(*this, out, &childStarts);
  return out;
}

bool Element::ParseClosedFragment(std::u16string_view html, std::vector<Ref<Node>>& nodes) const {
  // An empty element of a name of its own after the markup: it stands last among the
  // fragment's nodes, empty, only when nothing was left open (an open element would take it in,
  // a formatting element would be opened again around it, an open table would put it before).
  static constexpr std::u16string_view kEnd = u"<nux-fragment-end></nux-fragment-end>";
  std::u16string marked;
  marked.reserve(html.size() + kEnd.size());
  marked.append(html);
  marked.append(kEnd);
  // The parse context is this element, and the mode comes from its document.
  nodes = detail::ParseFragment(marked, this, QuirksOf(ownerDocument()));
  const Element* last = nodes.empty() ? nullptr : nodes.back()->AsElement();
  // The marker only counts when it comes back as the last node, empty and without attributes; any
  // other outcome means the markup left something open.
  if (!last || last->tagName() != u"NUX-FRAGMENT-END" || !last->childNodes().empty() || !last->attributes().empty()) {
    nodes.clear();
    return false;
  }
  nodes.pop_back();
  return true;
}

std::u16string Element::OuterHTML() const {
  std::u16string out;
  detail::SerializeNode(*this, out);
  return out;
}

void Element::SetInnerHTML(std::u16string_view html) {
  // Parsing happens before the old children are cleared, while this element still has its current
  // contents as the context.
  std::vector<Ref<Node>> nodes = detail::ParseFragment(html, this, QuirksOf(ownerDocument()));
  ClearChildren();
  children_.reserve(nodes.size());
  // Parsed nodes have no parent yet, so they are linked in directly, with a single Touch at the
  // end instead of one per InsertChild.
  for (auto& n : nodes) {
    n->parent_ = this;
    SetOwnerDocument(n.get(), ownerDocument());
    children_.push_back(std::move(n));
  }
  if (ownerDocument()) ownerDocument()->Touch();
}

bool Element::SetOuterHTML(std::u16string_view html) {
  Element* p = parent();
  if (!p) return false;
  // Keeps this element alive until the method returns, after the parent's reference is dropped by
  // RemoveChild.
  Ref<Element> self(this);
  size_t at = size_t(IndexInParent());
  // The replacement markup is parsed in the parent's context, because that is where its nodes will
  // stand.
  std::vector<Ref<Node>> nodes = detail::ParseFragment(html, p, QuirksOf(ownerDocument()));
  p->RemoveChild(at);
  // The nodes go in one after another from the old index; for example, three nodes replacing the
  // child at 2 end up at 2, 3 and 4.
  for (auto& n : nodes) p->InsertChild(at++, std::move(n));
  return true;
}

bool Element::InsertAdjacentHTML(Adjacent where, std::u16string_view html) {
  Element* p = parent();
  if ((where == Adjacent::BeforeBegin || where == Adjacent::AfterEnd) && !p) return false;
  // Markup placed outside the element is parsed in the parent's context, and markup placed inside
  // is parsed in this element's context.
  const Element* context = (where == Adjacent::BeforeBegin || where == Adjacent::AfterEnd) ? p : this;
  std::vector<Ref<Node>> nodes = detail::ParseFragment(html, context, QuirksOf(ownerDocument()));
  Element* into = (where == Adjacent::BeforeBegin || where == Adjacent::AfterEnd) ? p : this;
  size_t at = 0;
  switch (where) {
    case Adjacent::BeforeBegin: at = size_t(IndexInParent()); break;
    case Adjacent::AfterBegin: at = 0; break;
    case Adjacent::BeforeEnd: at = children_.size(); break;
    // After the element: with this element at index 2 of its parent, the nodes go in from 3.
    case Adjacent::AfterEnd: at = size_t(IndexInParent()) + 1; break;
  }
  for (auto& n : nodes) into->InsertChild(at++, std::move(n));
  return true;
}

std::u16string Element::InnerText() const { return TextModel(this).text(); }

void Element::SetInnerText(std::u16string_view text) {
  ClearChildren();
  size_t start = 0;
  // The loop runs one step past the end so that the last segment is flushed; for example, "a\r\nb"
  // gives text "a", BR, text "b", and "\n\n" gives two BRs and no text.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\n' && text[i] != u'\r') continue;
    if (i > start) AppendChild(CreateText(std::u16string(text.substr(start, i - start))));
    if (i == text.size()) break;
    // A CR followed by LF counts as a single break.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    AppendChild(Create(u"BR"));
    start = i + 1;
  }
}

void Element::ScrollIntoView(bool alignTop) {
  if (ownerDocument()) ownerDocument()->ScrollIntoView(this, alignTop);
}

// ---- document -----------------------------------------------------------------------------

Document::Document(std::u16string url) : url_(std::move(url)) {}

Document::~Document() {
  // The extension goes first, while the rest of the document is still whole.
  extension_.reset();
  // Live ranges that outlive the document find their document pointer cleared.
  for (TextRange* r : ranges_) r->doc_ = nullptr;
  ranges_.clear();
  selection_ = Ref<TextRange>();
  current_ = Ref<Event>();
  scrollTarget_ = Ref<Element>();
  scrollPending_ = Ref<Element>();
  if (root_) {
    Node* r = root_.Detach();
    // The same rule as in Destroy: the root is deleted only when the document held its last
    // reference, and otherwise it lives on with no document.
    if (--r->refs_ == 0)
      Node::Destroy(r);
    else
      SetOwnerDocument(r, nullptr);
  }
}

void Document::Release() {
  if (--refs_ == 0) delete this;
}

void Document::SetRoot(Ref<Element> root) {
  root_ = std::move(root);
  SetOwnerDocument(root_.get(), this);
  Touch();
}

Ref<Document> Document::CreateBlank(std::u16string url) { return ParseHtml(u"", std::move(url)); }

Ref<Document> Document::Parse(std::string_view bytes, std::u16string url) {
  Ref<Document> doc(new Document(std::move(url)));
  // ParseDocument writes the detected quirks mode straight into the document, before SetRoot marks
  // the tree as owned by it.
  doc->SetRoot(detail::ParseDocument(detail::DecodeToUtf8(bytes), &doc->quirksMode_));
  return doc;
}

Ref<Document> Document::ParseHtml(std::u16string_view html, std::u16string url) {
  Ref<Document> doc(new Document(std::move(url)));
  doc->SetRoot(detail::ParseDocument(detail::Utf16ToUtf8(html), &doc->quirksMode_));
  return doc;
}

Ref<Document> Document::LoadFile(std::u16string_view winPath) {
  std::string linuxPath = nux::fs::ToLinuxPath(winPath);
  // A path that cannot be mapped to a Linux path gives a null document.
  if (linuxPath.empty()) return {};
  std::u16string full = nux::fs::FullPath(winPath);
  // When the full path cannot be worked out, the URL is built from the path as given.
  return LoadLinuxFile(linuxPath, FileUrlFromPath(full.empty() ? std::u16string(winPath) : full));
}

Ref<Document> Document::LoadLinuxFile(const std::string& linuxPath, std::u16string url) {
  std::string bytes;
  // Any result other than a complete read, for example a file that is too large or one that cannot
  // be opened, gives a null document.
  if (nux::fs::ReadWholeFile(linuxPath, nux::fs::kPageFileLimit, bytes) != nux::fs::WholeFile::kRead) return {};
  return Parse(bytes, std::move(url));
}

Element* Document::head() const {
  if (!root_) return nullptr;
  // Only the root's direct children are searched.
  for (Element* e : root_->Children())
    if (e->Is(u"HEAD")) return e;
  return nullptr;
}

Element* Document::body() const {
  if (!root_) return nullptr;
  // The first BODY or FRAMESET child is taken, whichever comes first.
  for (Element* e : root_->Children())
    if (e->Is(u"BODY") || e->Is(u"FRAMESET")) return e;
  return nullptr;
}

std::u16string Document::title() const {
  std::u16string raw;
  ForEachElement(root_.get(), [&](Element* e) {
    if (!e->Is(u"TITLE")) return true;
    for (const auto& c : e->childNodes())
      if (c->IsText()) raw += c->data();
    // Returning false stops the walk, so only the first TITLE is read.
    return false;
  });
  std::u16string out;
  bool space = false;
  for (char16_t c : raw) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f') {
      // Runs of whitespace become one space, and leading and trailing whitespace are dropped; for
      // example, "  My\n  Page " becomes "My Page".
      space = !out.empty();
      continue;
    }
    if (space) out += u' ';
    space = false;
    out += c;
  }
  return out;
}

void Document::SetTitle(std::u16string_view title) {
  Element* found = nullptr;
  ForEachElement(root_.get(), [&](Element* e) {
    if (e->Is(u"TITLE")) found = e;
    return found == nullptr;
  });
  if (!found) {
    Element* h = head();
    // Without a TITLE and without a HEAD, nothing is changed.
    if (!h) return;
    Ref<Element> t = Element::Create(u"TITLE");
    found = t.get();
    h->AppendChild(t);
  }
  // ClearChildren and AppendChild each Touch the document.
  found->ClearChildren();
  found->AppendChild(Element::CreateText(std::u16string(title)));
}

Element* Document::GetElementById(std::u16string_view id) const {
  Element* found = nullptr;
  ForEachElement(root_.get(), [&](Element* e) {
    const std::u16string* v = e->FindAttribute(u"id");
    // The attribute name is matched without case, while the value comparison is exact; the first
    // match ends the walk.
    if (v && *v == id) found = e;
    return found == nullptr;
  });
  return found;
}

std::vector<Element*> Document::GetElementsByName(std::u16string_view name) const {
  std::vector<Element*> out;
  ForEachElement(root_.get(), [&](Element* e) {
    const std::u16string* v = e->FindAttribute(u"name");
    if (v && *v == name) out.push_back(e);
    return true;
  });
  return out;
}

std::vector<Element*> Document::GetElementsByTagName(std::u16string_view tag) const {
  std::vector<Element*> out;
  bool all = tag == u"*";
  ForEachElement(root_.get(), [&](Element* e) {
    if (all || EqualNoCase(e->tagName(), tag)) out.push_back(e);
    return true;
  });
  return out;
}

std::vector<Element*> Document::All() const { return GetElementsByTagName(u"*"); }

std::vector<Element*> Document::Anchors() const {
  std::vector<Element*> out;
  ForEachElement(root_.get(), [&](Element* e) {
    // Having the attribute is enough, even when its value is empty.
    if (e->Is(u"A") && (e->FindAttribute(u"name") || e->FindAttribute(u"id"))) out.push_back(e);
    return true;
  });
  return out;
}

std::vector<Element*> Document::Links() const {
  std::vector<Element*> out;
  ForEachElement(root_.get(), [&](Element* e) {
    if ((e->Is(u"A") || e->Is(u"AREA")) && e->FindAttribute(u"href")) out.push_back(e);
    return true;
  });
  return out;
}

std::u16string Document::ResolveUrl(std::u16string_view href) const { return nux::browser::ResolveUrl(url_, href); }

void Document::ScrollTo(long x, long y) {
  scrollPending_ = Ref<Element>();
  long maxX = 0, maxY = 0;
  if (view_ && view_->ScrollLimit(maxX, maxY)) {
    // The upper limit is applied before the lower one, so a negative limit still results in 0; for
    // example, with maxY 300, y 500 becomes 300 and y -5 becomes 0.
    x = x > maxX ? maxX : x;
    y = y > maxY ? maxY : y;
  }
  scrollX_ = x < 0 ? 0 : x;
  scrollY_ = y < 0 ? 0 : y;
  // An explicit scroll clears both the pending element and the target.
  scrollTarget_ = Ref<Element>();
  if (view_) view_->Scrolled();
}

void Document::ScrollIntoView(Element* element, bool) {
  if (!element || element->ownerDocument() != this) return;
  // While the view is not laid out, the element is only recorded, and its position is worked out
  // when scrollX or scrollY is next read.
  if (view_ && !view_->LaidOut()) {
    scrollPending_ = element;
    scrollTarget_ = element;
    view_->DocumentChanged();  // the view paints again, and asks for the position then
    return;
  }
  PlaceInView(element);
}

void Document::PlaceInView(Element* element) {
  // ScrollTo drops scrollTarget_ and scrollPending_, which may be the only other holders of the
  // element.
  Ref<Element> keep(element);
  long box[4] = {0, 0, 0, 0};
  if (view_ && view_->ElementBox(element, box)) {
    ScrollTo(0, box[1]);
  } else {
    TextModel model(body(), element);
    scrollX_ = 0;
    scrollY_ = long(model.LineOf(model.ProbeStart())) * kLineHeight;
  }
  // The target is set after ScrollTo, because ScrollTo clears it.
  scrollTarget_ = element;
}

void Document::ResolveScroll() const {
  if (!scrollPending_) return;
  // The pending element is taken out first, so a nested read of the scroll position during
  // placement finds nothing pending.
  Ref<Element> element = std::move(scrollPending_);
  scrollPending_ = Ref<Element>();
  // An element taken out of the page since leaves the position as it was.
  Node* top = element.get();
  while (top->parent()) top = top->parent();
  // scrollPending_ is mutable, and the const_cast lets these const getters place the element
  // lazily.
  if (element->ownerDocument() == this && top == root_.get()) const_cast<Document*>(this)->PlaceInView(element.get());
}

const TextModel& Document::Text() const {
  // The model is rebuilt from the body only when the document's version has moved since it was
  // last built.
  if (!text_ || textVersion_ != version_) {
    text_ = std::make_unique<TextModel>(body());
    textVersion_ = version_;
  }
  return *text_;
}

Ref<TextRange> Document::CreateRange() {
  Ref<TextRange> r(new TextRange(this));
  // A new range starts out covering the whole body text.
  r->Set(0, Text().length());
  return r;
}

TextRange& Document::Selection() {
  // The selection is created on first use and lives as long as the document.
  if (!selection_) selection_ = Ref<TextRange>(new TextRange(this));
  return *selection_;
}

bool Document::HasSelection() const { return selection_ && !selection_->collapsed(); }

void Document::ClearSelection() {
  if (selection_) selection_->Collapse(true);
}

void Document::RegisterRange(TextRange* range) { ranges_.push_back(range); }

void Document::UnregisterRange(TextRange* range) {
  for (size_t i = 0; i < ranges_.size(); ++i) {
    if (ranges_[i] == range) {
      ranges_.erase(ranges_.begin() + long(i));
      return;
    }
  }
}

// Positions up to start keep their value, positions from end on shift by delta, and positions
// inside the changed span collapse to start; for example, with start 10, end 20 and delta -5, 8
// stays 8, 15 becomes 10 and 25 becomes 20.
void Document::ShiftRanges(TextRange* except, size_t start, size_t end, long delta) {
  for (TextRange* r : ranges_) {
    if (r == except) continue;
    auto move = [&](size_t p) -> size_t {
      if (p <= start) return p;
      if (p >= end) return size_t(long(p) + delta);
      return start;
    };
    r->start_ = move(r->start_);
    r->end_ = move(r->end_);
  }
}

unsigned Document::AddListener(Listener listener) {
  // Cookies start at 1 and count up, so each one handed out is unique until the counter wraps.
  unsigned cookie = nextCookie_++;
  listeners_.push_back({cookie, std::move(listener)});
  return cookie;
}

void Document::RemoveListener(unsigned cookie) {
  for (size_t i = 0; i < listeners_.size(); ++i) {
    if (listeners_[i].first == cookie) {
      listeners_.erase(listeners_.begin() + long(i));
      return;
    }
  }
}

bool Document::Fire(const Ref<Event>& event) {
  if (!event) return true;
  // Keeps the document alive while listeners run, even if one of them drops the last outside
  // reference.
  Ref<Document> keep(this);
  // The previous event is restored afterwards, so nested firing sees the right current event.
  Ref<Event> previous = current_;
  current_ = event;
  std::vector<unsigned> cookies;
  // The cookies are taken up front, so a listener added during firing is not called this round,
  // and one removed before its turn is skipped.
  for (const auto& l : listeners_) cookies.push_back(l.first);
  for (unsigned cookie : cookies) {
    for (const auto& l : listeners_) {
      if (l.first != cookie) continue;
      Listener call = l.second;  // the listener may remove itself
      call(*event);
      break;
    }
  }
  current_ = previous;
  // Only an explicit False cancels; Unset and True both let the default action go ahead.
  return event->returnValue != Event::Return::False;
}

}  // namespace nux::browser
