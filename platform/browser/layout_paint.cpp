// Painting a laid-out page: by the body's blocks on view (or litehtml's whole walk), and the
// selection over it in the system's highlight colours (inverted on a dark page).
#include "browser/layout_impl.h"

#include <algorithm>
#include <vector>

#include "ui/sysparams.h"

namespace nux::browser {

using namespace detail;

namespace {

// How far a block's text may paint beyond its box (glyphs taller than a tight line).
constexpr int kInkOverflow = 16;

}  // namespace

namespace detail {

COLORREF Colour(const litehtml::web_color& c) { return RGB(c.red, c.green, c.blue); }

void FillSolid(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  if (right <= left || bottom <= top) return;
  RECT r{left, top, right, bottom};
  COLORREF old = SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}

}  // namespace detail

void PageLayout::Impl::Paint(HDC dc, int x, int y, long scrollX, long scrollY, const RECT& clip, bool selection) {
  FillSolid(dc, clip.left, clip.top, clip.right, clip.bottom, page_ ? canvas_ : RGB(255, 255, 255));
  if (!page_) return;
  int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  dc_ = dc;
  // Fixed elements stand in the view, whose top left corner is at (x, y) of the DC.
  view_ = POINT{x, y};
  const int ox = x - int(scrollX), oy = y - int(scrollY);
  litehtml::position lhClip(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  if (!paintByBlocks_ || !DrawVisibleBlocks(dc, ox, oy, lhClip))
    page_->draw(reinterpret_cast<litehtml::uint_ptr>(dc), ox, oy, &lhClip);
  if (selection && doc_->HasSelection()) PaintSelection(dc, ox, oy, clip);
  dc_ = nullptr;
  view_ = POINT{0, 0};
  RestoreDC(dc, saved);
}

bool PageLayout::Impl::DrawVisibleBlocks(HDC dc, int ox, int oy, const litehtml::position& clip) {
  auto it = lhOf_.find(doc_->body());
  if (it == lhOf_.end() || !page_->root() || anyPositioned_) return false;
  litehtml::element* body = it->second;
  const size_t count = body->get_children_count();
  if (count < 64 || reach_.size() != count || rise_.size() != count) return false;
  const auto hdc = reinterpret_cast<litehtml::uint_ptr>(dc);
  litehtml::element::ptr root = page_->root();
  root->draw(hdc, ox, oy, &clip);
  const litehtml::position rootPos = root->get_position();
  body->draw(hdc, rootPos.x + ox, rootPos.y + oy, &clip);
  const litehtml::position bp = body->get_placement();
  const int bx = bp.x + ox, by = bp.y + oy;
  // Blocks in the flow follow each other down the page: start at the first one that reaches
  // the clip, by the lowest point of the blocks so far (blanks between blocks are not placed).
  const size_t first =
      size_t(std::lower_bound(reach_.begin(), reach_.end(), clip.y - by - kInkOverflow) - reach_.begin());
  // A block is on view when its highest and lowest points (what it holds included) take in
  // rows of the clip. None after a block is when none of them reaches up to the clip's
  // bottom: a negative margin may lift a block, or a float, above the blocks before it.
  const long clipTop = long(clip.y) - by, clipBottom = long(clip.bottom()) - by;  // body coordinates
  std::vector<litehtml::element*> shown;
  for (size_t i = first; i < count; ++i) {
    if (long(rise_[i]) - kInkOverflow > clipBottom) break;
    if (long(ownReach_[i]) + kInkOverflow < clipTop || long(ownRise_[i]) - kInkOverflow > clipBottom) continue;
    litehtml::element::ptr c = body->get_child(int(i));
    if (!c || c->skip() || !c->is_visible()) continue;
    shown.push_back(c.get());
  }
  // The passes of the body's children as litehtml's walk makes them.
  for (litehtml::element* c : shown) {
    if (!c->is_inline_box() && c->get_float() == litehtml::float_none) c->draw(hdc, bx, by, &clip);
    if (c->get_float() == litehtml::float_none && c->get_display() != litehtml::display_inline_block)
      c->draw_children(hdc, bx, by, &clip, litehtml::draw_block, 0);
  }
  for (litehtml::element* c : shown) {
    if (c->get_float() != litehtml::float_none) {
      c->draw(hdc, bx, by, &clip);
      c->draw_stacking_context(hdc, bx, by, &clip, false);
    } else if (c->get_display() != litehtml::display_inline_block) {
      c->draw_children(hdc, bx, by, &clip, litehtml::draw_floats, 0);
    }
  }
  for (litehtml::element* c : shown) {
    if (c->get_float() != litehtml::float_none) continue;
    if (c->is_inline_box()) {
      c->draw(hdc, bx, by, &clip);
      if (c->get_display() == litehtml::display_inline_block) {
        c->draw_stacking_context(hdc, bx, by, &clip, false);
        continue;
      }
    }
    if (c->get_display() != litehtml::display_inline_block) c->draw_children(hdc, bx, by, &clip, litehtml::draw_inlines, 0);
  }
  return true;
}

void PageLayout::Impl::PaintSelection(HDC dc, int ox, int oy, const RECT& clip) {
  TextRange& sel = doc_->Selection();
  const size_t s = sel.start(), e = sel.end();
  const COLORREF back = GetSysColor(COLOR_HIGHLIGHT), fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
  for (size_t i = 0; i < boxes_.size(); ++i) {
    const TextBox& t = boxes_[i];
    if (!t.node || t.text.empty()) continue;
    if (t.box.bottom + oy <= clip.top || t.box.top + oy >= clip.bottom) continue;
    if (ModelOffset(t.node, t.offset + t.text.size()) <= s || ModelOffset(t.node, t.offset) >= e) continue;
    size_t k0 = 0, k1 = t.text.size();
    while (k0 < k1 && ModelOffset(t.node, t.offset + k0 + 1) <= s) ++k0;
    while (k1 > k0 && ModelOffset(t.node, t.offset + k1 - 1) >= e) --k1;
    if (k0 >= k1) continue;
    Font* font = FontOfPiece(i);
    if (!font) continue;
    const int x0 = k0 ? Measure(font, t.text.substr(0, k0)) : 0;
    const int x1 = Measure(font, t.text.substr(0, k1));
    const int left = t.box.left + ox + x0, top = t.box.top + oy;
    // On a dark page the highlight colour would hardly show: the selection is inverted there,
    // which reads on any colour. The page's colour is taken at the box's top-left corner.
    const COLORREF under = GetPixel(dc, left, top);
    if (under != CLR_INVALID &&
        GetRValue(under) * 299 + GetGValue(under) * 587 + GetBValue(under) * 114 < 96 * 1000) {
      PatBlt(dc, left, top, x1 - x0, t.box.bottom - t.box.top, DSTINVERT);
      continue;
    }
    FillSolid(dc, left, top, t.box.left + ox + x1, t.box.bottom + oy, back);
    std::u16string part = t.text.substr(k0, k1 - k0);
    HGDIOBJ old = SelectObject(dc, font->handle);
    SetTextColor(dc, fore);
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, left, top, part.c_str(), int(part.size()));
    SelectObject(dc, old);
  }
}

}  // namespace nux::browser
