// Questions to a laid-out page: the element or link at a point, an element's box, the text
// offset nearest a point and the text model's offset of a point in a text node.
#include "browser/layout_impl.h"

#include <algorithm>
#include <string>

#include "ui/window.h"

namespace nux::browser {

using namespace detail;

Element* PageLayout::Impl::ElementAt(long x, long y, long scrollX, long scrollY) const {
  // Text fixed in the view first (it stands in front of the page), by the point in the view.
  const long vx = x - scrollX, vy = y - scrollY;
  for (int pass = hasFixed_ ? 0 : 1; pass < 2; ++pass) {
    const bool fixed = pass == 0;
    const long px = fixed ? vx : x, py = fixed ? vy : y;
    for (const TextBox& t : boxes_) {
      if (t.fixed == fixed && t.node && px >= t.box.left && px < t.box.right && py >= t.box.top &&
          py < t.box.bottom && t.node->parent())
        return t.node->parent();
    }
  }
  if (page_ && page_->root()) {
    litehtml::element::ptr el = page_->root()->get_element_by_point(int(x), int(y), int(vx), int(vy));
    for (litehtml::element* e = el.get(); e; e = e->parent().get()) {
      auto it = ourOf_.find(e);
      if (it != ourOf_.end()) return it->second;
    }
  }
  return doc_->body();
}

bool PageLayout::Impl::BoxOf(const Element* element, RECT& box) const {
  auto it = lhOf_.find(element);
  if (it == lhOf_.end()) return false;
  litehtml::element* el = it->second;
  // The border box: litehtml places an element by its content box.
  litehtml::position p = el->get_placement();
  box = RECT{p.x - el->padding_left() - el->border_left(), p.y - el->padding_top() - el->border_top(),
             p.right() + el->padding_right() + el->border_right(),
             p.bottom() + el->padding_bottom() + el->border_bottom()};
  if (el->get_display() == litehtml::display_inline) {
    litehtml::position::vector parts;
    el->get_inline_boxes(parts);
    // Inline boxes are relative to the content box of the block that holds the element.
    litehtml::element::ptr holder = el->parent();
    while (holder && holder->get_display() == litehtml::display_inline) holder = holder->parent();
    if (!parts.empty() && holder) {
      litehtml::position hp = holder->get_placement();
      RECT u{parts[0].x, parts[0].y, parts[0].right(), parts[0].bottom()};
      for (const auto& q : parts) {
        u.left = std::min<LONG>(u.left, q.x);
        u.top = std::min<LONG>(u.top, q.y);
        u.right = std::max<LONG>(u.right, q.right());
        u.bottom = std::max<LONG>(u.bottom, q.bottom());
      }
      OffsetRect(&u, hp.x, hp.y);
      box = u;
    }
  }
  return true;
}

size_t PageLayout::Impl::ModelOffset(const Node* node, size_t offset) const {
  const TextModel& model = doc_->Text();
  auto it = segmentsOf_.find(node);
  if (it == segmentsOf_.end()) return model.length();
  const auto& segs = model.segments();
  size_t best = std::string::npos;
  for (size_t index : it->second) {
    const TextModel::Segment& s = segs[index];
    if (s.kind == TextModel::Kind::Verbatim) {
      if (offset < s.from) return best == std::string::npos ? s.start : best;
      if (offset <= s.from + s.length) return s.start + (offset - s.from);
      best = s.start + s.length;
    } else if (s.kind == TextModel::Kind::Collapsed) {
      if (offset <= s.from) return best == std::string::npos ? s.start : best;
      if (offset < s.to) return s.start;
      best = s.start + s.length;
    }
  }
  return best == std::string::npos ? model.length() : best;
}

size_t PageLayout::Impl::OffsetAt(long x, long y) const {
  // The text piece on the line under the point, else the nearest piece above or below.
  const TextBox* hit = nullptr;
  long bestDistance = 0;
  bool sameLine = false;
  for (const TextBox& t : boxes_) {
    if (!t.node) continue;
    const bool onLine = y >= t.box.top && y < t.box.bottom;
    long dx = x < t.box.left ? t.box.left - x : x >= t.box.right ? x - t.box.right + 1 : 0;
    long dy = y < t.box.top ? t.box.top - y : y >= t.box.bottom ? y - t.box.bottom + 1 : 0;
    if (onLine) {
      if (!sameLine || dx < bestDistance) {
        hit = &t;
        bestDistance = dx;
        sameLine = true;
      }
    } else if (!sameLine) {
      long d = dy * 4096 + dx;
      if (!hit || d < bestDistance) {
        hit = &t;
        bestDistance = d;
      }
    }
  }
  if (!hit) return x <= 0 && y <= 0 ? 0 : doc_->Text().length();
  const size_t index = size_t(hit - boxes_.data());
  size_t k = 0;
  if (!sameLine && y < hit->box.top) {
    k = 0;
  } else if (!sameLine) {
    k = hit->text.size();
  } else {
    k = CharAt(index, x - hit->box.left);
  }
  return ModelOffset(hit->node, hit->offset + k);
}

int PageLayout::Impl::Measure(Font* font, const std::u16string& text) {
  HGDIOBJ old = SelectObject(measure_, font->handle);
  SIZE size{};
  GetTextExtentPoint32W(measure_, text.c_str(), int(text.size()), &size);
  SelectObject(measure_, old);
  return size.cx;
}

size_t PageLayout::Impl::CharAt(size_t index, long dx) const {
  const TextBox& t = boxes_[index];
  Font* font = FontOfPiece(index);
  if (!font || dx <= 0) return 0;
  auto* self = const_cast<Impl*>(this);
  int previous = 0;
  for (size_t k = 1; k <= t.text.size(); ++k) {
    int w = self->Measure(font, t.text.substr(0, k));
    if (dx < (previous + w + 1) / 2) return k - 1;
    previous = w;
  }
  return t.text.size();
}

}  // namespace nux::browser
