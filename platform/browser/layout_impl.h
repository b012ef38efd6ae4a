// The page layout's inside, shared by its files: the container litehtml lays a page out
// through (PageLayout::Impl) and the helpers more than one of those files uses. Only the
// layout's own files include it.
//
//   layout.cpp            the PageLayout interface, and the worker that lays a long page's rest out
//   layout_markup.cpp     our tree as markup for litehtml, each element marked; what style text may do
//   layout_tree.cpp       litehtml's tree made, laid out and mapped back onto ours
//   layout_paint.cpp      painting: the blocks on view, the selection
//   layout_query.cpp      hit tests, element boxes, text offsets
//   layout_container.cpp  litehtml's container: fonts, text, pictures, backgrounds, borders
#pragma once

#include <litehtml.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "browser/layout.h"
#include "browser/textmodel.h"

namespace nux::browser {

namespace detail {

// The attribute that carries an element's number from our tree into litehtml's.
inline constexpr const char* kMarker = "data-nux-node";

// The context every page is made in: the default style sheet, parsed once.
litehtml::context& Context();

// What style text (a style sheet, a style attribute, markup holding them) may do to where
// elements stand (any case, blanks around the ':'):
//  - kReachesBack: what follows in a page may change what stands before it: an element taken
//    out of the flow ("position" then ':' then "absolute" or "fixed"), a selector that looks at
//    the siblings after an element (":last-child", ":last-of-type", ":nth-last-...",
//    ":only-..."), or an element pulled up (below);
//  - kPullsUp: an element may stand above the top of the block of the body that holds it, or
//    above blocks before it: a negative "margin-top" or "margin-bottom" (also in "margin"), a
//    negative "top" or a positive "bottom" (a relative offset upwards).
enum : unsigned { kReachesBack = 1, kPullsUp = 2 };
unsigned StyleReach(std::string_view text);

COLORREF Colour(const litehtml::web_color& c);
void FillSolid(HDC dc, int left, int top, int right, int bottom, COLORREF colour);

// A file a page pulls in (a picture, a style sheet), up to a bound; false when it cannot be had.
bool ReadFileLimited(const std::string& linuxPath, std::string& out);

}  // namespace detail

class PageLayout::Impl final : public litehtml::document_container {
 public:
  // A font as litehtml asked for it, and the widths of what it measured.
  struct Font {
    HFONT handle = nullptr;
    int ascent = 0, descent = 0, height = 0;
    std::unordered_map<std::string, int> widths;
  };

  // A decoded picture, with alpha premultiplied for AlphaBlend.
  struct Picture {
    bool ok = false;
    int width = 0, height = 0;
    HBITMAP bitmap = nullptr;
  };

  explicit Impl(Document* doc) : doc_(doc) { measure_ = CreateCompatibleDC(nullptr); }
  ~Impl();

  // ---- building the tree ----------------------------------------------------------------
  // The whole page.
  void Build(const LayoutMedia& media);

  // A container for the whole page's layout by a worker: this one's markup, and copies of what
  // the mapping reads of the document (its text nodes' text, the text model's segments), begun
  // for `media` (on the window's thread). The worker then calls LayOutWhole.
  std::unique_ptr<Impl> ForWhole(const LayoutMedia& media);

  // The markup parsed, laid out and mapped onto the document by what was taken of it (on the
  // worker: the document model is not touched). Stops between its steps once `stopped` says
  // so: the layout is then unfinished and not to be used.
  void LayOutWhole(const std::function<bool()>& stopped);

  COLORREF canvas() const { return canvas_; }

  // Only the body's first blocks, enough to cover the page down to `bottom`, when the page is
  // long; the markup is kept for the whole page's layout after. False when the page is to be
  // laid out whole (short, positioned blocks, or the view reaches too far down).
  bool BuildFirst(const LayoutMedia& media, long bottom);

  void Render(const LayoutMedia& media);

  // litehtml's layout of the page for the media's width. Touches nothing of the document
  // model: a worker may run it.
  void RenderPage(const LayoutMedia& media);

  // Where the laid-out text pieces stand, and how far the body's blocks reach (for painting
  // only the blocks on view). Reads litehtml's tree only: a worker may run it.
  void Place();

  // The top of the element's border box, in the coordinates of its parent's content box; with
  // `inside`, the highest point of what it holds too (unless it clips it), for pages where
  // negative margins or offsets may lift something above its block (elsewhere nothing stands
  // above the block that holds it). An inline element has no box of its own, only the pieces
  // of it that litehtml places: those stand for it.
  static int Highest(litehtml::element* el, bool inside);

  // A first part only: the page is laid out as it will be whole down to firstBottom().
  bool partial() const { return page_ && partial_; }
  long firstBottom() const { return firstBottom_; }

  bool ready() const { return page_ != nullptr; }
  bool hasFixed() const { return page_ && hasFixed_; }
  void SetPaintByBlocks(bool on) { paintByBlocks_ = on; }
  int width() const { return page_ ? page_->width() : 0; }
  int height() const { return page_ ? page_->height() : 0; }

  void Paint(HDC dc, int x, int y, long scrollX, long scrollY, const RECT& clip, bool selection);

  // A long page is painted by the body's blocks that meet the clip, in litehtml's order: the
  // blocks' backgrounds and borders first, then the floats, then the inline content, so a
  // float reaching over a later block stays in front of its background (litehtml's own walk
  // visits every element of the page for each paint). A page with positioned elements goes
  // through the whole walk: those are painted in passes of the root's stacking context.
  bool DrawVisibleBlocks(HDC dc, int ox, int oy, const litehtml::position& clip);

  // ---- queries ----------------------------------------------------------------------------
  Element* ElementAt(long x, long y, long scrollX, long scrollY) const;

  bool BoxOf(const Element* element, RECT& box) const;

  const std::vector<TextBox>& texts() const { return boxes_; }

  size_t ModelOffset(const Node* node, size_t offset) const;

  size_t OffsetAt(long x, long y) const;

  // ---- document_container -----------------------------------------------------------------
  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override;

  void delete_font(litehtml::uint_ptr hFont) override;

  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;

  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                 litehtml::web_color color, const litehtml::position& pos) override;

  int pt_to_px(int pt) const override { return MulDiv(pt, 96, 72); }
  int get_default_font_size() const override { return 16; }
  const litehtml::tchar_t* get_default_font_name() const override { return "Times New Roman"; }

  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;

  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override;

  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz) override;

  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;

  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& pos, bool) override;

  void set_caption(const litehtml::tchar_t*) override {}
  void set_base_url(const litehtml::tchar_t* base_url) override;
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
  void set_cursor(const litehtml::tchar_t*) override {}
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;

  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override;

  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override;
  void del_clip() override;

  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>&) override {
    return nullptr;
  }
  void get_media_features(litehtml::media_features& m) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

 private:
  // ---- our tree as markup ------------------------------------------------------------------
  // The document's markup, made again only when the document changed since.
  void Serialised();

  // litehtml's document of the markup, mapped onto ours.
  void Create(const LayoutMedia& media, const char* html, bool partial);

  // The state of a new layout cleared; what the container needs of the document taken now.
  void Begin(const LayoutMedia& media, bool partial);

  // litehtml's document of the markup. Touches nothing of the document model: a worker may
  // run it.
  void Parse(const char* html) { page_ = litehtml::document::createFromUTF8(html, this, &detail::Context()); }

  // litehtml's tree mapped onto ours, and the canvas's colour.
  void Map();

  // Where the last block of a first part starts: everything above it stands where it stands
  // on the whole page (what follows a block never moves it; the line boxes of inline content
  // after the last block may still grow).
  long FirstPartBottom() const;

  void Serialise(const Element* root, std::string& out);

  // ---- litehtml's tree mapped onto ours ------------------------------------------------
  void MapTree();

  // Matches `data` from `offset` against the piece; the count of our units it covers.
  static bool MatchAt(const std::u16string& data, size_t offset, const std::u16string& piece, size_t& used);

  // The text of a text node in markup order: the copy a worker was given, else the node's own.
  const std::u16string& TextOf(size_t n) const { return textCopies_.empty() ? textNodes_[n]->data() : textCopies_[n]; }

  void MatchPiece(TextBox& box, size_t& node, size_t& offset);

  // The segments of the document's text model that come from text nodes (on the window's
  // thread: the model is the document's).
  void CollectSegments();

  // Each text node's segments, by where they start in it.
  void IndexText();

  // ---- measuring -------------------------------------------------------------------------
  int Measure(Font* font, const std::u16string& text);

  Font* FontOfPiece(size_t index) const {
    return reinterpret_cast<Font*>(pieces_[index]->get_font());
  }

  // The character boundary nearest to `dx` pixels into the piece.
  size_t CharAt(size_t index, long dx) const;

  void PaintSelection(HDC dc, int ox, int oy, const RECT& clip);

  // ---- pictures ----------------------------------------------------------------------------
  std::string LinuxPathOf(const std::u16string& url) const;

  const Picture* PictureFor(const std::string& src, const std::string& baseurl);

  void DrawPicture(HDC dc, const Picture& p, int x, int y, int w, int h);

  Document* doc_;
  LayoutMedia media_;
  HDC measure_ = nullptr;
  HDC dc_ = nullptr;  // the DC being painted
  POINT view_{0, 0};  // where the view's top left corner is in it
  bool paintByBlocks_ = true;
  std::vector<int> clips_;
  std::u16string url_;   // the document's address, as the layout began
  const Element* root_ = nullptr;  // the document's root and body, as the layout began (only
  const Element* body_ = nullptr;  // compared, never read: a worker may hold them)
  std::u16string base_;  // the address the page's own addresses are resolved against
  COLORREF canvas_ = RGB(255, 255, 255);
  bool anyPositioned_ = false;  // an element of the page is positioned
  bool reachesBack_ = false;      // what follows in the markup may change what stands before it
  bool sheetReachesBack_ = false; // so may a style sheet the page pulled in
  bool pullsUp_ = false;          // an element may stand above the top of its block of the body
  bool sheetPullsUp_ = false;     // or so a style sheet the page pulled in says
  bool hasFixed_ = false;       // an element stands fixed in the view
  uint64_t serialised_ = 0;      // the document version of html_
  std::string html_;
  std::vector<size_t> cuts_;     // where each of the body's children starts in html_
  size_t bodyEnd_ = 0;           // where the body's content ends
  bool partial_ = false;         // page_ holds a first part only
  long firstBottom_ = 0;
  std::vector<int> reach_;       // the lowest point of the body's children up to each
  std::vector<int> ownReach_;    // the lowest point of each child of the body
  std::vector<int> ownRise_;     // the highest point of each child of the body
  std::vector<int> rise_;        // the highest point of the body's children from each on
  litehtml::document::ptr page_;
  std::vector<Element*> elements_;  // by marker number
  std::vector<Node*> textNodes_;    // in markup order
  std::vector<TextBox> boxes_;
  std::vector<litehtml::element*> pieces_;  // litehtml's text element of each box
  std::unordered_map<const litehtml::element*, Element*> ourOf_;
  std::unordered_map<const Element*, litehtml::element*> lhOf_;
  std::unordered_map<const Node*, std::vector<size_t>> segmentsOf_;
  // A text model's segment that comes from a text node: which, its index, where it starts.
  struct TextSegment {
    const Node* node;
    size_t index;
    size_t from;
  };
  std::vector<TextSegment> textSegments_;   // gathered for IndexText
  std::vector<std::u16string> textCopies_;  // a worker's copy of the text nodes' text
  std::unordered_map<std::u16string, Picture> pictures_;
  // The sources of image elements whose picture is missing (drawn as placeholders).
  std::set<std::string> missingImages_;
  static constexpr int kMissingPictureSize = 16;
};

}  // namespace nux::browser
