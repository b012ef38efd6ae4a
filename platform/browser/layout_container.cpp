// litehtml's container over the platform's device contexts: fonts and their measures, text,
// list markers, pictures from the document's file addresses, backgrounds, borders, clipping,
// style sheets a page links, and the media a page is laid out for.
#include "browser/layout_impl.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/codepage.h"
#include "base/textcase.h"
#include "browser/url.h"
#include "fs/path.h"
#include "gdi/image.h"

namespace nux::browser {

using namespace detail;

namespace {

// Files a page pulls in (pictures, style sheets) are read up to this size.
constexpr std::uintmax_t kMaxResourceBytes = 32u << 20;

// Strips spaces, tabs and both kinds of quote from each end only, so "'Times New Roman'" gives
// Times New Roman with its inner blanks kept; a string made only of these characters gives an
// empty string.
std::u16string Trimmed(std::u16string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == u' ' || s[a] == u'\t' || s[a] == u'"' || s[a] == u'\'')) ++a;
  while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t' || s[b - 1] == u'"' || s[b - 1] == u'\'')) --b;
  return std::u16string(s.substr(a, b - a));
}

// The face of a CSS family list: the first family that is installed (or that the drawing
// layer knows by its Windows name); the generic families by the faces that stand for them.
std::u16string FaceFor(const std::string& families) {
  // Walks the comma-separated list left to right, and the first entry that matches wins. For
  // "Georgia, serif" it returns Georgia when that face is installed, else Times New Roman for
  // serif. A generic name is mapped before any availability check.
  std::u16string list = nux::FromUtf8(families);
  size_t start = 0;
  // `<=` lets an empty list, or an empty piece after a trailing comma, still be tried; an empty
  // family is never looked up and falls through.
  while (start <= list.size()) {
    size_t comma = list.find(u',', start);
    std::u16string family = Trimmed(std::u16string_view(list).substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start));
    std::u16string lower = nux::ToLower(family);
    if (lower == u"serif") return u"Times New Roman";
    if (lower == u"sans-serif" || lower == u"cursive" || lower == u"fantasy") return u"Arial";
    if (lower == u"monospace") return u"Courier New";
    if (!family.empty() && nux::gdi::FontFamilyAvailable(family)) return family;
    if (comma == std::u16string::npos) break;
    start = comma + 1;
  }
  // Used when no entry is generic and none is installed, including when the list is empty.
  return u"Times New Roman";
}

}  // namespace

namespace detail {

// Fails without throwing (the error_code overloads) for an empty path, anything but a regular
// file, a size error, a file over 32 MiB, or an open or read failure; `out` is only assigned on
// success.
bool ReadFileLimited(const std::string& linuxPath, std::string& out) {
  std::error_code ec;
  if (linuxPath.empty() || !std::filesystem::is_regular_file(linuxPath, ec)) return false;
  auto size = std::filesystem::file_size(linuxPath, ec);
  if (ec || size > kMaxResourceBytes) return false;
  std::ifstream in(linuxPath, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  out = std::move(buffer).str();
  return true;
}

}  // namespace detail

PageLayout::Impl::~Impl() {
  page_.reset();  // litehtml gives its fonts back first
  // Each cached picture owns its bitmap. Entries for pictures that could not be had keep a null
  // bitmap and are skipped.
  for (auto& [url, p] : pictures_)
    if (p.bitmap) DeleteObject(p.bitmap);
  if (measure_) DeleteDC(measure_);
}

litehtml::uint_ptr PageLayout::Impl::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                                litehtml::font_style italic, unsigned int decoration,
                                                litehtml::font_metrics* fm) {
  LOGFONTW lf{};
  // Scales the CSS size by the zoom level's percent, rounded by MulDiv and at least 1: size 16 at
  // level 4 (150%) gives 24, and at level 0 (70%) 11.2 rounds to 11. The negative height asks GDI
  // for the character height, not the cell height.
  const int px = std::max(1, MulDiv(size, ZoomPercent(media_.zoom), 100));
  lf.lfHeight = -px;
  lf.lfWeight = weight;
  lf.lfItalic = italic == litehtml::fontStyleItalic;
  lf.lfUnderline = (decoration & litehtml::font_decoration_underline) != 0;
  lf.lfStrikeOut = (decoration & litehtml::font_decoration_linethrough) != 0;
  std::u16string face = FaceFor(faceName ? faceName : "");
  // Copies at most LF_FACESIZE-1 units, so a long name is cut and the zeroed struct leaves it
  // terminated.
  for (size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i) lf.lfFaceName[i] = face[i];
  auto* font = new Font;
  font->handle = CreateFontIndirectW(&lf);
  // Metrics are taken on the measuring DC, and its previous font is put back afterwards.
  HGDIOBJ old = SelectObject(measure_, font->handle);
  TEXTMETRICW tm{};
  GetTextMetricsW(measure_, &tm);
  SelectObject(measure_, old);
  font->ascent = tm.tmAscent;
  font->descent = tm.tmDescent;
  font->height = tm.tmHeight;
  if (fm) {
    fm->ascent = tm.tmAscent;
    fm->descent = tm.tmDescent;
    // Line height adds the external leading. The x-height is estimated as half the ascent, at
    // least 1: ascent 19 gives 9.
    fm->height = tm.tmHeight + tm.tmExternalLeading;
    fm->x_height = std::max(1, tm.tmAscent / 2);
    // With an underline or strike-out, blanks are drawn so that the line runs on across them.
    fm->draw_spaces = lf.lfUnderline || lf.lfStrikeOut;
  }
  // litehtml holds the Font only as an opaque handle; delete_font frees it and its GDI font.
  return reinterpret_cast<litehtml::uint_ptr>(font);
}

void PageLayout::Impl::delete_font(litehtml::uint_ptr hFont) {
  auto* font = reinterpret_cast<Font*>(hFont);
  if (!font) return;
  if (font->handle) DeleteObject(font->handle);
  delete font;
}

// Widths are cached per font, keyed by the UTF-8 text, so a repeated word is measured once. A null
// font or null text measures 0.
int PageLayout::Impl::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
  auto* font = reinterpret_cast<Font*>(hFont);
  if (!font || !text) return 0;
  auto it = font->widths.find(text);
  if (it != font->widths.end()) return it->second;
  std::u16string wide = nux::FromUtf8(text);
  int w = Measure(font, wide);
  font->widths.emplace(text, w);
  return w;
}

void PageLayout::Impl::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                                 litehtml::web_color color, const litehtml::position& pos) {
  auto* font = reinterpret_cast<Font*>(hFont);
  HDC dc = reinterpret_cast<HDC>(hdc);
  // Returns before anything is selected into the DC, so empty text leaves the DC untouched.
  if (!font || !text || !*text) return;
  std::u16string wide = nux::FromUtf8(text);
  HGDIOBJ old = SelectObject(dc, font->handle);
  SetTextColor(dc, Colour(color));
  // Transparent mode keeps the background that draw_background painted under the glyphs.
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, pos.x, pos.y, wide.c_str(), int(wide.size()));
  SelectObject(dc, old);
}

void PageLayout::Impl::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
  HDC dc = reinterpret_cast<HDC>(hdc);
  // An image marker comes first; one that cannot be decoded falls back to the marker type's shape.
  if (!marker.image.empty()) {
    const Picture* p = PictureFor(marker.image, marker.baseurl ? marker.baseurl : "");
    if (p && p->ok) {
      DrawPicture(dc, *p, marker.pos.x, marker.pos.y, p->width, p->height);
      return;
    }
  }
  const litehtml::position& r = marker.pos;
  const COLORREF c = Colour(marker.color);
  switch (marker.marker_type) {
    case litehtml::list_style_type_none:
      return;
    case litehtml::list_style_type_square:
      FillSolid(dc, r.x, r.y, r.right(), r.bottom(), c);
      return;
    case litehtml::list_style_type_circle:
    case litehtml::list_style_type_disc: {
      // A round dot (or ring) in the marker's box, drawn scan line by scan line.
      const double radius = std::min(r.width, r.height) / 2.0;
      const double cx = r.x + r.width / 2.0, cy = r.y + r.height / 2.0;
      const double inner = marker.marker_type == litehtml::list_style_type_circle ? std::max(0.0, radius - 1.2) : -1;
      for (int py = r.y; py < r.bottom(); ++py) {
        const double dy = py + 0.5 - cy;
        for (int px = r.x; px < r.right(); ++px) {
          const double dx = px + 0.5 - cx;
          const double d2 = dx * dx + dy * dy;
          if (d2 <= radius * radius && (inner < 0 || d2 >= inner * inner)) FillSolid(dc, px, py, px + 1, py + 1, c);
        }
      }
      return;
    }
    // Every other marker type is drawn as a decimal number: index 3 gives "3.", its right edge at
    // the box's right and centred on the box by the font height.
    default: {
      // Numbered markers: the number and a full stop, right-aligned before the item.
      auto* font = reinterpret_cast<Font*>(marker.font);
      if (!font) return;
      std::u16string label = nux::FromUtf8(std::to_string(marker.index) + ".");
      int w = Measure(font, label);
      HGDIOBJ old = SelectObject(dc, font->handle);
      SetTextColor(dc, c);
      SetBkMode(dc, TRANSPARENT);
      TextOutW(dc, r.right() - w, r.y + r.height / 2 - font->height / 2, label.c_str(), int(label.size()));
      SelectObject(dc, old);
    }
  }
}

// Only warms the picture cache, so a later size or paint request finds the picture decoded.
void PageLayout::Impl::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
  if (src) PictureFor(src, baseurl ? baseurl : "");
}

void PageLayout::Impl::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) {
  const Picture* p = src ? PictureFor(src, baseurl ? baseurl : "") : nullptr;
  if (p && p->ok) {
    sz.width = p->width;
    sz.height = p->height;
    return;
  }
  // A picture that cannot be had keeps a place as a browser gives it: the box its width and
  // height attributes ask for (the layout applies them), else a small placeholder, so that
  // the text around it stays where it would be.
  sz.width = sz.height = kMissingPictureSize;
  if (src) missingImages_.insert(src);
}

void PageLayout::Impl::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
  HDC dc = reinterpret_cast<HDC>(hdc);
  const litehtml::position& c = bg.clip_box;
  // The colour fill is skipped only for a fully transparent colour.
  if (bg.color.alpha > 0) FillSolid(dc, c.x, c.y, c.right(), c.bottom(), Colour(bg.color));
  if (bg.image.empty()) return;
  const Picture* p = PictureFor(bg.image, bg.baseurl);
  if (!p || !p->ok) {
    // An image element whose picture is missing: a thin grey frame round its place.
    if (missingImages_.count(bg.image) && bg.repeat == litehtml::background_repeat_no_repeat && c.width > 2 &&
        c.height > 2) {
      const COLORREF frame = RGB(160, 160, 160);
      FillSolid(dc, c.x, c.y, c.right(), c.y + 1, frame);
      FillSolid(dc, c.x, c.bottom() - 1, c.right(), c.bottom(), frame);
      FillSolid(dc, c.x, c.y, c.x + 1, c.bottom(), frame);
      FillSolid(dc, c.right() - 1, c.y, c.right(), c.bottom(), frame);
    }
    return;
  }
  // A CSS background size overrides the picture's own size; a zero size in either direction draws
  // nothing.
  int w = bg.image_size.width > 0 ? bg.image_size.width : p->width;
  int h = bg.image_size.height > 0 ? bg.image_size.height : p->height;
  if (w <= 0 || h <= 0) return;
  // The saved DC state is restored at the end, so the clip to the box ends with this background.
  int saved = SaveDC(dc);
  IntersectClipRect(dc, c.x, c.y, c.right(), c.bottom());
  int x0 = bg.position_x, y0 = bg.position_y;
  const bool rx = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_x;
  const bool ry = bg.repeat == litehtml::background_repeat_repeat || bg.repeat == litehtml::background_repeat_repeat_y;
  // Moves the first tile back to the last tile start at or before the clip edge, keeping tiles
  // aligned with the position. For c.x=10, position 25 and w=20: (-15 % 20 + 20) % 20 = 5, so x0=5
  // and tiles fall at 5, 25, 45. The second modulo undoes C++'s negative remainder.
  if (rx) x0 = c.x - ((c.x - x0) % w + w) % w;
  if (ry) y0 = c.y - ((c.y - y0) % h + h) % h;
  // Without repeat in a direction the loop runs once, at the position itself, and the clip trims
  // the tile.
  for (int ty = y0; ty < c.bottom() && (ry || ty == y0); ty += h)
    for (int tx = x0; tx < c.right() && (rx || tx == x0); tx += w) DrawPicture(dc, *p, tx, ty, w, h);
  RestoreDC(dc, saved);
}

void PageLayout::Impl::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& pos,
                                    bool) {
  HDC dc = reinterpret_cast<HDC>(hdc);
  const int l = pos.x, t = pos.y, r = pos.right(), btm = pos.bottom();
  // Each side is filled over its whole span, so both sides that meet at a corner paint it and the
  // later call covers the earlier one.
  auto side = [&](const litehtml::border& s, int x0, int y0, int x1, int y1, bool horizontal) {
    if (s.width <= 0 || s.style == litehtml::border_style_none || s.style == litehtml::border_style_hidden) return;
    const COLORREF colour = Colour(s.color);
    if (s.style == litehtml::border_style_dotted || s.style == litehtml::border_style_dashed) {
      // A dotted dash is as long as the border is wide, and a dashed one three times that; gaps
      // equal dashes. A width of 2 dashed gives 6 px on and 6 px off.
      const int dash = s.style == litehtml::border_style_dotted ? s.width : s.width * 3;
      const int length = horizontal ? x1 - x0 : y1 - y0;
      for (int at = 0; at < length; at += dash * 2) {
        if (horizontal)
          FillSolid(dc, x0 + at, y0, std::min(x1, x0 + at + dash), y1, colour);
        else
          FillSolid(dc, x0, y0 + at, x1, std::min(y1, y0 + at + dash), colour);
      }
      return;
    }
    // A double border of width 7 draws two 2 px lines with a 3 px gap between them. Widths under 3
    // fall through to a solid fill.
    if (s.style == litehtml::border_style_double && s.width >= 3) {
      const int third = s.width / 3;
      if (horizontal) {
        FillSolid(dc, x0, y0, x1, y0 + third, colour);
        FillSolid(dc, x0, y1 - third, x1, y1, colour);
      } else {
        FillSolid(dc, x0, y0, x0 + third, y1, colour);
        FillSolid(dc, x1 - third, y0, x1, y1, colour);
      }
      return;
    }
    FillSolid(dc, x0, y0, x1, y1, colour);
  };
  side(b.top, l, t, r, t + b.top.width, true);
  side(b.bottom, l, btm - b.bottom.width, r, btm, true);
  side(b.left, l, t, l + b.left.width, btm, false);
  side(b.right, r - b.right.width, t, r, btm, false);
}

void PageLayout::Impl::set_base_url(const litehtml::tchar_t* base_url) {
  // Resolved against the document's URL; a null or empty base leaves the current base.
  if (base_url && *base_url) base_ = ResolveUrl(url_, nux::FromUtf8(base_url));
}

void PageLayout::Impl::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  std::u16string wide = nux::FromUtf8(text);
  if (tt == litehtml::text_transform_uppercase) {
    nux::UpperInPlace(wide.data(), wide.size());
  } else if (tt == litehtml::text_transform_lowercase) {
    nux::LowerInPlace(wide.data(), wide.size());
  } else if (tt == litehtml::text_transform_capitalize && !wide.empty()) {
    // Capitalize raises only the first character of the piece litehtml passes in.
    wide[0] = nux::UpperChar(wide[0]);
  }
  text = nux::ToUtf8(wide);
}

// Resolves against the given base, else the page's. If the sheet cannot be read, `text` is left as
// passed in. The reach flags are only ever set here, never cleared. `baseurl` becomes the sheet's
// own URL, so its imports resolve relative to it.
void PageLayout::Impl::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) {
  std::u16string resolved = ResolveUrl(baseurl.empty() ? base_ : nux::FromUtf8(baseurl), nux::FromUtf8(url));
  std::string bytes;
  if (ReadFileLimited(LinuxPathOf(resolved), bytes)) text = bytes;
  const unsigned reach = StyleReach(text);
  if (reach & kReachesBack) sheetReachesBack_ = true;
  if (reach & kPullsUp) sheetPullsUp_ = true;
  baseurl = nux::ToUtf8(resolved);
}

void PageLayout::Impl::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) {
  // One entry is pushed even without a DC (0), so each del_clip pops its own set_clip; restoring
  // that saved state undoes this intersection.
  clips_.push_back(dc_ ? SaveDC(dc_) : 0);
  if (dc_) IntersectClipRect(dc_, pos.x, pos.y, pos.right(), pos.bottom());
}

void PageLayout::Impl::del_clip() {
  if (clips_.empty()) return;
  int saved = clips_.back();
  clips_.pop_back();
  if (dc_ && saved) RestoreDC(dc_, saved);
}

void PageLayout::Impl::get_client_rect(litehtml::position& client) const {
  // The view's origin is taken from view_, and its size from the media's page area.
  client = litehtml::position(view_.x, view_.y, media_.width, media_.height);
}

void PageLayout::Impl::get_media_features(litehtml::media_features& m) const {
  m.type = media_.print ? litehtml::media_type_print : litehtml::media_type_screen;
  m.width = media_.width;
  m.height = media_.height;
  m.device_width = media_.width;
  m.device_height = media_.height;
  // Fixed answers for media queries: 8 bits per colour, 96 dpi, and a device as large as the page
  // area.
  m.color = 8;
  m.monochrome = 0;
  m.color_index = 256;
  m.resolution = 96;
}

void PageLayout::Impl::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  language = "en";
  culture = "";
}

std::string PageLayout::Impl::LinuxPathOf(const std::u16string& url) const {
  // Only file: URLs, with the scheme matched in any case, give a path; anything else gives an
  // empty path, which ReadFileLimited rejects.
  if (url.size() < 5 || nux::ToLower(url.substr(0, 5)) != u"file:") return {};
  std::u16string path = PathFromFileUrl(url);
  return path.empty() ? std::string() : nux::fs::ToLinuxPath(path);
}

// Cached by the resolved URL. A failed load keeps its default entry with `ok` false, so an
// unreadable picture is tried only once.
const PageLayout::Impl::Picture* PageLayout::Impl::PictureFor(const std::string& src, const std::string& baseurl) {
  std::u16string url = ResolveUrl(baseurl.empty() ? base_ : nux::FromUtf8(baseurl), nux::FromUtf8(src));
  auto it = pictures_.find(url);
  if (it != pictures_.end()) return &it->second;
  Picture& p = pictures_[url];
  std::string bytes;
  nux::gdi::Surface surface;
  if (!ReadFileLimited(LinuxPathOf(url), bytes) || !nux::gdi::DecodeImage(bytes.data(), bytes.size(), surface) ||
      surface.empty())
    return &p;
  // Premultiplies each colour channel by its alpha, rounded, as AlphaBlend with AC_SRC_ALPHA
  // expects. Channel 200 at alpha 128 gives (25600+127)/255 = 100; opaque pixels are skipped.
  for (int y = 0; y < surface.height(); ++y) {
    uint32_t* row = surface.row(y);
    for (int x = 0; x < surface.width(); ++x) {
      uint32_t c = row[x], a = c >> 24;
      if (a == 255) continue;
      auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
      row[x] = (a << 24) | (mul((c >> 16) & 0xFF) << 16) | (mul((c >> 8) & 0xFF) << 8) | mul(c & 0xFF);
    }
  }
  p.bitmap = nux::gdi::CreateBitmapFromSurface(surface);
  p.width = surface.width();
  p.height = surface.height();
  p.ok = p.bitmap != nullptr;
  return &p;
}

void PageLayout::Impl::DrawPicture(HDC dc, const Picture& p, int x, int y, int w, int h) {
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(src, p.bitmap);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Stretches the whole bitmap into the w×h box at (x, y), using per-pixel alpha and full constant
  // alpha.
  AlphaBlend(dc, x, y, w, h, src, 0, 0, p.width, p.height, blend);
  SelectObject(src, old);
  DeleteDC(src);
}

}  // namespace nux::browser
