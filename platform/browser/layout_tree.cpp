// litehtml's tree of a page: made from our markup (whole, or a long page's first part), laid
// out, and mapped back onto the document (elements by their marks, text pieces onto text nodes
// and the text model), with how far each of the body's blocks reaches.
#include "browser/layout_impl.h"

#include <litehtml/el_before_after.h>
#include <litehtml/el_text.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/codepage.h"
#include "browser/html_internal.h"
#include "browser/layout_internal.h"

namespace nux::browser {

using namespace detail;

namespace {

// A long page (this many children of the body, and four times the markup of the first try at
// least) is first laid out by its top part, as much markup as this and 16 bytes for every
// pixel of the view's height; four times as much when that does not reach the view's bottom.
constexpr size_t kFirstPartMinBlocks = 128;
constexpr size_t kFirstPartBytes = 16u << 10;

}  // namespace

namespace detail {

litehtml::context& Context() {
  static litehtml::context* context = [] {
    auto* c = new litehtml::context;
    c->load_master_stylesheet(detail::kDefaultStyleSheet);
    return c;
  }();
  return *context;
}

}  // namespace detail

void PageLayout::Impl::Build(const LayoutMedia& media) {
  Serialised();
  Create(media, html_.c_str(), false);
  if (page_) {
    CollectSegments();
    IndexText();
  }
}

std::unique_ptr<PageLayout::Impl> PageLayout::Impl::ForWhole(const LayoutMedia& media) {
  Serialised();
  auto whole = std::make_unique<Impl>(doc_);
  whole->serialised_ = serialised_;
  whole->html_ = html_;
  whole->cuts_ = cuts_;
  whole->bodyEnd_ = bodyEnd_;
  whole->elements_ = elements_;
  whole->textNodes_ = textNodes_;
  whole->reachesBack_ = reachesBack_;
  whole->pullsUp_ = pullsUp_;
  whole->paintByBlocks_ = paintByBlocks_;
  whole->textCopies_.reserve(textNodes_.size());
  for (const Node* n : textNodes_) whole->textCopies_.push_back(n->data());
  whole->CollectSegments();
  whole->Begin(media, false);
  return whole;
}

void PageLayout::Impl::LayOutWhole(const std::function<bool()>& stopped) {
  Parse(html_.c_str());
  if (stopped()) return;
  RenderPage(media_);
  if (stopped()) return;
  Map();
  if (stopped()) return;
  textCopies_.clear();
  textCopies_.shrink_to_fit();
  if (page_) IndexText();
  Place();
}

bool PageLayout::Impl::BuildFirst(const LayoutMedia& media, long bottom) {
  Serialised();
  const size_t blocks = cuts_.size();
  if (blocks < kFirstPartMinBlocks || bodyEnd_ < cuts_[0]) return false;
  // What follows the cut may change what stands above it: an element out of the flow may
  // stand anywhere, a style sheet in the body applies to all of it, and some selectors look
  // at the siblings after an element. Such a page is laid out whole (the style sheets it
  // links are looked at as the first part pulls them in).
  if (reachesBack_) return false;
  const size_t bodyBytes = bodyEnd_ - cuts_[0];
  size_t budget = kFirstPartBytes + size_t(std::max(0L, bottom)) * 16;
  while (budget * 4 <= bodyBytes) {
    const size_t count = size_t(std::upper_bound(cuts_.begin(), cuts_.end(), cuts_[0] + budget) - cuts_.begin());
    if (count >= blocks) break;
    std::string part(html_, 0, cuts_[count]);
    part += "</body></html>";
    Create(media, part.c_str(), true);
    if (!page_ || anyPositioned_ || sheetReachesBack_) break;
    Render(media);
    if (firstBottom_ >= bottom) return true;
    budget *= 4;
  }
  page_.reset();
  partial_ = false;
  return false;
}

void PageLayout::Impl::Render(const LayoutMedia& media) {
  RenderPage(media);
  Place();
}

void PageLayout::Impl::RenderPage(const LayoutMedia& media) {
  media_.width = media.width;
  media_.height = media.height;
  if (page_) page_->render(std::max(1, media.width));
}

void PageLayout::Impl::Place() {
  if (!page_) return;
  for (size_t i = 0; i < boxes_.size(); ++i) {
    litehtml::position p = pieces_[i]->get_placement();
    boxes_[i].box = RECT{p.x, p.y, p.x + p.width, p.y + p.height};
  }
  firstBottom_ = partial_ ? FirstPartBottom() : 0;
  // The lowest point that the body's children up to each reach, what overflows their boxes
  // included (floats, pictures; body content coordinates), and the highest point of each
  // child and of those after it.
  reach_.clear();
  ownReach_.clear();
  rise_.clear();
  ownRise_.clear();
  if (auto it = lhOf_.find(body_); it != lhOf_.end()) {
    litehtml::element* body = it->second;
    int lowest = std::numeric_limits<int>::min();
    const size_t count = body->get_children_count();
    rise_.resize(count);
    ownRise_.resize(count);
    for (size_t i = 0; i < count; ++i) {
      litehtml::element::ptr c = body->get_child(int(i));
      litehtml::size own;
      own.height = std::numeric_limits<int>::min();
      if (c && !c->skip()) c->calc_document_size(own);
      // Hidden and fixed elements give no size: their box's bottom stands for them.
      if (c && own.height == std::numeric_limits<int>::min()) {
        const litehtml::position& p = c->get_position();
        own.height = p.bottom() + c->margin_bottom() + c->padding_bottom() + c->border_bottom();
      }
      lowest = std::max(lowest, own.height);
      reach_.push_back(lowest);
      ownReach_.push_back(own.height);
      ownRise_[i] = rise_[i] = c && !c->skip() && c->is_visible() ? Highest(c.get(), pullsUp_ || sheetPullsUp_)
                                                                    : std::numeric_limits<int>::max();
    }
    for (size_t i = count; i-- > 1;) rise_[i - 1] = std::min(rise_[i - 1], rise_[i]);
  }
}

int PageLayout::Impl::Highest(litehtml::element* el, bool inside) {
  auto boxless = [](litehtml::element* e) { return e->get_display() == litehtml::display_inline; };
  if (!inside && !boxless(el)) return el->get_position().y - el->padding_top() - el->border_top();
  int highest = std::numeric_limits<int>::max();
  std::vector<std::pair<litehtml::element*, int>> work{{el, 0}};
  while (!work.empty()) {
    auto [e, y0] = work.back();
    work.pop_back();
    if (!e->is_visible()) continue;
    const litehtml::position& q = e->get_position();
    if (!boxless(e)) {
      highest = std::min(highest, y0 + q.y - e->padding_top() - e->border_top());
      if (!inside || e->get_overflow() != litehtml::overflow_visible) continue;
    }
    for (size_t i = 0, n = e->get_children_count(); i < n; ++i)
      if (litehtml::element::ptr k = e->get_child(int(i))) work.emplace_back(k.get(), y0 + q.y);
  }
  return highest;
}

void PageLayout::Impl::Create(const LayoutMedia& media, const char* html, bool partial) {
  Begin(media, partial);
  Parse(html);
  Map();
}

void PageLayout::Impl::Begin(const LayoutMedia& media, bool partial) {
  media_ = media;
  page_.reset();
  boxes_.clear();
  pieces_.clear();
  lhOf_.clear();
  ourOf_.clear();
  segmentsOf_.clear();
  hasFixed_ = false;
  anyPositioned_ = false;
  sheetReachesBack_ = false;
  sheetPullsUp_ = false;
  partial_ = partial;
  firstBottom_ = 0;
  url_ = base_ = doc_->url();
  root_ = doc_->documentElement();
  body_ = doc_->body();
}

void PageLayout::Impl::Map() {
  if (!page_) return;
  MapTree();
  // The canvas takes the root's background, or the body's when the root has none.
  canvas_ = RGB(255, 255, 255);
  for (const Element* e : {root_, body_}) {
    auto it = lhOf_.find(e);
    const litehtml::background* bg = it == lhOf_.end() ? nullptr : it->second->get_background(true);
    if (bg && bg->m_color.alpha > 0) {
      canvas_ = Colour(bg->m_color);
      break;
    }
  }
}

long PageLayout::Impl::FirstPartBottom() const {
  auto it = lhOf_.find(body_);
  if (it == lhOf_.end()) return 0;
  litehtml::element* body = it->second;
  const litehtml::position bp = body->get_placement();
  for (size_t i = body->get_children_count(); i-- > 0;) {
    litehtml::element::ptr c = body->get_child(int(i));
    if (!c || c->is_inline_box() || c->get_display() == litehtml::display_none || c->skip()) continue;
    return bp.y + c->get_position().y - c->margin_top() - c->padding_top() - c->border_top();
  }
  return 0;
}

void PageLayout::Impl::MapTree() {
  size_t cursorNode = 0, cursorOffset = 0;
  // Each element with whether it stands in an element fixed in the view.
  std::vector<std::pair<litehtml::element*, bool>> stack{{page_->root().get(), false}};
  while (!stack.empty()) {
    auto [el, fixed] = stack.back();
    stack.pop_back();
    if (!el) continue;
    if (el->is_positioned()) {
      anyPositioned_ = true;
      if (el->get_element_position() == litehtml::element_position_fixed) hasFixed_ = fixed = true;
    }
    if (const char* mark = el->get_attr(kMarker)) {
      size_t n = std::strtoul(mark, nullptr, 10);
      if (n < elements_.size()) {
        ourOf_.emplace(el, elements_[n]);
        lhOf_.emplace(elements_[n], el);
      }
    }
    if (auto* text = dynamic_cast<litehtml::el_text*>(el)) {
      litehtml::tstring piece;
      text->get_text(piece);
      TextBox box;
      box.text = nux::FromUtf8(piece);
      box.fixed = fixed;
      MatchPiece(box, cursorNode, cursorOffset);
      boxes_.push_back(std::move(box));
      pieces_.push_back(el);
      continue;
    }
    if (dynamic_cast<litehtml::el_before_after_base*>(el)) continue;  // generated content
    for (size_t i = el->get_children_count(); i-- > 0;) stack.emplace_back(el->get_child(int(i)).get(), fixed);
  }
}

bool PageLayout::Impl::MatchAt(const std::u16string& data, size_t offset, const std::u16string& piece, size_t& used) {
  size_t j = offset;
  for (size_t i = 0; i < piece.size(); ++i) {
    if (j >= data.size()) return false;
    if (piece[i] == data[j]) {
      ++j;
    } else if (piece[i] == u'\n' && data[j] == u'\r') {
      ++j;
      if (j < data.size() && data[j] == u'\n') ++j;
    } else if (piece[i] == 0xFFFD && detail::CarryOf(data[j]) == detail::Carry::Replaced) {
      ++j;
    } else {
      return false;
    }
  }
  used = j - offset;
  return true;
}

void PageLayout::Impl::MatchPiece(TextBox& box, size_t& node, size_t& offset) {
  while (node < textNodes_.size() && offset >= TextOf(node).size()) {
    ++node;
    offset = 0;
  }
  size_t used = 0;
  if (node < textNodes_.size() && MatchAt(TextOf(node), offset, box.text, used)) {
    box.node = textNodes_[node];
    box.offset = offset;
    offset += used;
    return;
  }
  // Text the parser moved or dropped: look a few text nodes further on.
  for (size_t n = node + 1; n < textNodes_.size() && n < node + 16; ++n) {
    if (MatchAt(TextOf(n), 0, box.text, used)) {
      box.node = textNodes_[n];
      box.offset = 0;
      node = n;
      offset = used;
      return;
    }
  }
}

void PageLayout::Impl::CollectSegments() {
  textSegments_.clear();
  const auto& segs = doc_->Text().segments();
  for (size_t i = 0; i < segs.size(); ++i)
    if (segs[i].kind != TextModel::Kind::Break && segs[i].node && segs[i].node->IsText())
      textSegments_.push_back(TextSegment{segs[i].node, i, segs[i].from});
}

void PageLayout::Impl::IndexText() {
  segmentsOf_.clear();
  // Segments in the model's order, each node's by where it starts in the node.
  std::stable_sort(textSegments_.begin(), textSegments_.end(),
                   [](const TextSegment& a, const TextSegment& b) { return a.from < b.from; });
  for (const TextSegment& t : textSegments_) segmentsOf_[t.node].push_back(t.index);
  textSegments_.clear();
  textSegments_.shrink_to_fit();
}

}  // namespace nux::browser
