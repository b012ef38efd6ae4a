// Device contexts: creation, state, selection, clipping and coordinate mapping.
#include <algorithm>
#include <cstring>

#include "base/codepage.h"
#include "base/wstr.h"
#include "gdi/gdi_internal.h"

namespace nux::gdi::detail {

namespace {

// Calls Select once on each of the five objects a state names, so every copy of a DCState holds
// its own claim on them. DropState undoes exactly these five calls, and the two must stay paired
// for each copy.
void HoldState(DCState& st) {
  Select(st.pen);
  Select(st.brush);
  Select(st.font);
  Select(st.bitmap);
  Select(st.palette);
}

// Calls Deselect on the same five slots that HoldState selects. It runs for the live state and for
// each saved state when a DC is destroyed, and for discarded states in RestoreDC.
void DropState(DCState& st) {
  Deselect(st.pen);
  Deselect(st.brush);
  Deselect(st.font);
  Deselect(st.bitmap);
  Deselect(st.palette);
}

// A new DC starts with the stock black pen, white brush, system font and stock palette. Only
// memory DCs get the stock bitmap, so their surface() has pixels to point at from the start.
DCObj* NewDC(DCObj::Kind kind) {
  auto* dc = new DCObj(kind);
  dc->st.pen = StockPen(BLACK_PEN);
  dc->st.brush = StockBrush(WHITE_BRUSH);
  dc->st.font = StockFont(SYSTEM_FONT);
  dc->st.palette = StockPalette();
  if (kind == DCObj::Kind::Memory) dc->st.bitmap = StockBitmap();
  // Claims the defaults before the DC is registered. The destructor's DropState releases them.
  HoldState(dc->st);
  // Registration is what lets LookupDC, and the ForEachObject walk in DetachSurfaceDCs, find this
  // DC.
  Register(dc);
  return dc;
}

}  // namespace

// Releases the live state and every state still on the SaveDC stack, matching the HoldState calls
// made in NewDC and SaveDC.
DCObj::~DCObj() {
  DropState(st);
  for (auto& s : saved) DropState(s);
}

// A window DC draws into the surface it was attached to, which is null after DetachSurfaceDCs. A
// memory DC draws into the pixels of its selected bitmap. Other kinds have no surface.
Surface* DCObj::surface() const {
  switch (kind) {
    case Kind::Window:
      return target;
    case Kind::Memory:
      return st.bitmap ? &st.bitmap->surface : nullptr;
    default:
      return nullptr;
  }
}

// Builds the region that drawing may touch, in surface pixels. It starts from the surface bounds,
// cut by the base clip, then by the system region shifted by the DC origin, then by the selected
// clip shifted by the device origin. The result is cached and reused while clipValid holds and the
// surface size is unchanged. Any other change must call invalidateClip.
const Region& DCObj::visible() {
  Surface* s = surface();
  // With no surface the size is 0x0, so the region comes out empty and nothing is drawn.
  int w = s ? s->width() : 0, h = s ? s->height() : 0;
  // Comparing the size catches a surface that changed dimensions without anyone invalidating the
  // cache.
  if (clipValid && w == clipW && h == clipH) return clipCache;
  RECT bounds{0, 0, w, h};
  if (baseClip) bounds = Intersect(bounds, *baseClip);
  Region r(bounds);
  if (systemClip) {
    Region c = *systemClip;
    // The system region is relative to the DC's origin, so it is moved into surface pixels before
    // intersecting.
    c.offset(origin.x, origin.y);
    r = Region::Combine(r, c, RGN_AND);
  }
  if (st.clip) {
    Region c = *st.clip;
    // The selected clip is moved by deviceOrigin() so it lines up with the surface pixels of the
    // other terms.
    POINT o = deviceOrigin();
    c.offset(o.x, o.y);
    r = Region::Combine(r, c, RGN_AND);
  }
  clipCache = std::move(r);
  clipValid = true;
  clipW = w;
  clipH = h;
  return clipCache;
}

// Any empty overlap collapses to the all-zero rectangle. For example, {0,0,10,10} and {20,0,30,10}
// give left 20 and right 10, which is empty, so the result is {0,0,0,0}.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (IsEmpty(r)) return RECT{0, 0, 0, 0};
  return r;
}

}  // namespace nux::gdi::detail

using namespace nux::gdi::detail;

namespace nux::gdi {

// Makes a window-kind DC drawing into an existing surface. `origin` places the DC's coordinates
// within the surface, and `clip`, when given, is kept as the base clip in surface pixels. A null
// surface yields a null handle.
HDC CreateSurfaceDC(Surface* surface, POINT origin, const RECT* clip) {
  if (!surface) return nullptr;
  DCObj* dc = NewDC(DCObj::Kind::Window);
  // Flags the surface as having DCs attached.
  surface->hasDCs_ = true;
  dc->target = surface;
  dc->origin = origin;
  if (clip) dc->baseClip = *clip;
  return reinterpret_cast<HDC>(dc);
}

// Only window DCs carry a system region. A null region removes it, and invalidating makes the next
// visible() rebuild with the change.
BOOL SetSurfaceDCSystemRegion(HDC hdc, const Region* region) {
  DCObj* dc = LookupDC(hdc);
  if (!dc || dc->kind != DCObj::Kind::Window) return FALSE;
  if (region)
    dc->systemClip = *region;
  else
    dc->systemClip.reset();
  dc->invalidateClip();
  return TRUE;
}

// Under the object lock, finds every window DC whose target is this surface and clears the target.
// The handles stay valid but surface() then returns null, so they draw nothing.
void DetachSurfaceDCs(Surface* surface) {
  std::lock_guard<std::recursive_mutex> g(Lock());
  ForEachObject([surface](GdiObject* o) {
    if (o->type == OBJ_DC && static_cast<DCObj*>(o)->kind == DCObj::Kind::Window &&
        static_cast<DCObj*>(o)->target == surface) {
      static_cast<DCObj*>(o)->target = nullptr;
      static_cast<DCObj*>(o)->invalidateClip();
    }
  });
}

// Moves a window DC within its surface. A null clip removes the base clip entirely rather than
// leaving the old one.
BOOL SetSurfaceDCPlacement(HDC hdc, POINT origin, const RECT* clip) {
  DCObj* dc = LookupDC(hdc);
  if (!dc || dc->kind != DCObj::Kind::Window) return FALSE;
  dc->origin = origin;
  if (clip)
    dc->baseClip = *clip;
  else
    dc->baseClip.reset();
  dc->invalidateClip();
  return TRUE;
}

Surface* SurfaceOfDC(HDC hdc) {
  DCObj* dc = LookupDC(hdc);
  if (!dc) return nullptr;
  // A memory DC that still holds only the stock bitmap reports no surface, so a fresh compatible
  // DC looks empty to callers.
  if (dc->kind == DCObj::Kind::Memory && dc->st.bitmap == StockBitmap()) return nullptr;
  return dc->surface();
}

Surface* SurfaceOfBitmap(HBITMAP bitmap) {
  auto* b = Lookup<BitmapObj>(bitmap, OBJ_BITMAP);
  return b ? &b->surface : nullptr;
}

}  // namespace nux::gdi

// Uppercases ASCII letters only. It accepts "DISPLAY" as driver or device, or a device name that
// begins with `\\.\DISPLAY`, such as `\\.\DISPLAY1`.
static bool IsDisplay(const std::u16string& driver, const std::u16string& device) {
  auto upper = [](std::u16string s) {
    for (auto& c : s)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return s;
  };
  std::u16string d = upper(driver), v = upper(device);
  return d == u"DISPLAY" || v == u"DISPLAY" || v.rfind(u"\\\\.\\DISPLAY", 0) == 0;
}

// A null pointer becomes an empty string, so IsDisplay needs no null checks.
static std::u16string W(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// A null hdc is accepted; a non-null one must be a live DC. Nothing is copied from it: the new
// memory DC always starts with the defaults from NewDC.
HDC CreateCompatibleDC(HDC hdc) {
  if (hdc && !LookupDC(hdc)) return nullptr;
  return reinterpret_cast<HDC>(NewDC(DCObj::Kind::Memory));
}

HDC CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const void*) {
  // Any driver or device other than the display is refused with a null handle.
  if (!IsDisplay(W(driver), W(device))) return nullptr;
  return reinterpret_cast<HDC>(NewDC(DCObj::Kind::Info));
}
HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR port, const void* mode) {
  return CreateICW(nux::WideArg(driver), nux::WideArg(device), nux::WideArg(port), mode);
}
// The display has no pixels of its own here: a display DC measures but draws nothing.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR port, const void* mode) {
  return CreateICW(driver, device, port, mode);
}
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const void* mode) {
  return CreateDCW(nux::WideArg(driver), nux::WideArg(device), nux::WideArg(port), mode);
}

// Hands the DC back to the registry through Release. An unknown handle fails without touching
// anything.
BOOL DeleteDC(HDC hdc) {
  DCObj* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  Release(dc);
  return TRUE;
}

// Pushes a copy of the live state and gives that copy its own references, so the saved objects
// stay selected even after SelectObject replaces them in the live state. It returns the new stack
// depth: the first save gives 1.
int SaveDC(HDC hdc) {
  DCObj* dc = LookupDC(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->st);
  HoldState(dc->saved.back());
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  DCObj* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  int n = static_cast<int>(dc->saved.size());
  // A positive level is absolute and counted from 1; a negative one counts back from the newest.
  // With 3 saved states, -1 maps to index 2 and 2 maps to index 1. Restoring index k removes entry
  // k and every entry above it.
  int index = saved < 0 ? n + saved : saved - 1;
  if (index < 0 || index >= n) return FALSE;
  // The copy is taken before resize destroys the entry. The references that entry held pass to the
  // restored state instead of being dropped.
  DCState restored = dc->saved[index];  // keeps the references the saved copy held
  for (int i = n - 1; i > index; --i) DropState(dc->saved[i]);
  dc->saved.resize(index);
  // The live state's references are released before it is overwritten by the restored one.
  DropState(dc->st);
  dc->st = restored;
  // The restored state may carry a different clip region, so the cached visible region is stale.
  dc->invalidateClip();
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  DCObj* dc = LookupDC(hdc);
  if (!dc) return 0;
  nux::gdi::Surface* s = dc->surface();
  SIZE screen = ScreenSize();
  // Info and window DCs report the screen size; memory DCs report the size of their bitmap.
  bool display = dc->kind != DCObj::Kind::Memory;
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES:
    case DESKTOPHORZRES: return display ? screen.cx : (s ? s->width() : 0);
    case VERTRES:
    case DESKTOPVERTRES: return display ? screen.cy : (s ? s->height() : 0);
    // The size is scaled by 254/960. For example, a width of 1920 gives MulDiv(1920, 254, 960) =
    // 508.
    case HORZSIZE: return MulDiv(display ? screen.cx : (s ? s->width() : 0), 254, 960);
    case VERTSIZE: return MulDiv(display ? screen.cy : (s ? s->height() : 0), 254, 960);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    default: return 0;
  }
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  DCObj* dc = LookupDC(hdc);
  GdiObject* o = LookupAny(object);
  if (!dc || !o) return nullptr;
  // Selects the new object before deselecting the old one. Re-selecting the object already in the
  // slot therefore never drops its count to zero in between.
  auto swap = [&](auto*& slot, auto* obj) -> HGDIOBJ {
    auto* old = slot;
    Select(obj);
    slot = obj;
    Deselect(old);  // the caller's handle to the old object stays valid unless deletion was pending
    return old;
  };
  switch (o->type) {
    case OBJ_PEN: return swap(dc->st.pen, static_cast<PenObj*>(o));
    case OBJ_BRUSH: return swap(dc->st.brush, static_cast<BrushObj*>(o));
    case OBJ_FONT: return swap(dc->st.font, static_cast<FontObj*>(o));
    case OBJ_BITMAP: {
      auto* b = static_cast<BitmapObj*>(o);
      // Bitmaps can only go into memory DCs; window and info DCs refuse them with null.
      if (dc->kind != DCObj::Kind::Memory) return nullptr;
      // Re-selecting the current bitmap returns it unchanged, without touching its counts.
      if (b == dc->st.bitmap) return b;
      // A bitmap lives in one memory DC at a time.
      if (b->selected > 0 && !b->stock) return nullptr;
      HGDIOBJ old = swap(dc->st.bitmap, b);
      // The bitmap's size sets the visible bounds, so the cached region is invalidated.
      dc->invalidateClip();
      return old;
    }
    case OBJ_REGION: {
      // Selecting a region goes through SelectClipRgn. The handle returned is the region kind,
      // cast to a pointer value.
      int kind = SelectClipRgn(hdc, static_cast<HRGN>(object));
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(kind));
    }
    default:
      return nullptr;
  }
}

// Returns the object in the slot for that type, or null for an unknown type or handle. Nothing is
// selected or released.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  DCObj* dc = LookupDC(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->st.pen;
    case OBJ_BRUSH: return dc->st.brush;
    case OBJ_FONT: return dc->st.font;
    case OBJ_BITMAP: return dc->st.bitmap;
    case OBJ_PAL: return dc->st.palette;
    default: return nullptr;
  }
}

// Defines a setter and getter pair for one state field. The setter stores the value unchecked and
// returns the previous one; both return `invalid` for an unknown handle.
#define DC_SETTER(name, getter, field, type, invalid)  \
  type name(HDC hdc, type value) {                     \
    DCObj* dc = LookupDC(hdc);                         \
    if (!dc) return invalid;                           \
    type old = static_cast<type>(dc->st.field);        \
    dc->st.field = value;                              \
    return old;                                        \
  }                                                    \
  type getter(HDC hdc) {                               \
    DCObj* dc = LookupDC(hdc);                         \
    return dc ? static_cast<type>(dc->st.field) : invalid; \
  }

DC_SETTER(SetTextColor, GetTextColor, textColor, COLORREF, CLR_INVALID)
DC_SETTER(SetBkColor, GetBkColor, bkColor, COLORREF, CLR_INVALID)
DC_SETTER(SetTextAlign, GetTextAlign, textAlign, UINT, 0xFFFFFFFF)

int SetBkMode(HDC hdc, int mode) {
  DCObj* dc = LookupDC(hdc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->st.bkMode;
  dc->st.bkMode = mode;
  return old;
}
int GetBkMode(HDC hdc) {
  DCObj* dc = LookupDC(hdc);
  return dc ? dc->st.bkMode : 0;
}
int SetROP2(HDC hdc, int mode) {
  DCObj* dc = LookupDC(hdc);
  // Modes outside the R2_BLACK..R2_WHITE range are refused with 0, and the state is kept.
  if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
  int old = dc->st.rop2;
  dc->st.rop2 = mode;
  return old;
}
int GetROP2(HDC hdc) {
  DCObj* dc = LookupDC(hdc);
  return dc ? dc->st.rop2 : 0;
}
int SetStretchBltMode(HDC hdc, int mode) {
  DCObj* dc = LookupDC(hdc);
  // Only modes in the BLACKONWHITE..HALFTONE range are stored; others return 0.
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = dc->st.stretchMode;
  dc->st.stretchMode = mode;
  return old;
}
int GetStretchBltMode(HDC hdc) {
  DCObj* dc = LookupDC(hdc);
  return dc ? dc->st.stretchMode : 0;
}

// The value is stored without validation. The previous colour comes back, or CLR_INVALID for an
// unknown handle.
COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
  DCObj* dc = LookupDC(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.dcBrushColor;
  dc->st.dcBrushColor = color;
  return old;
}
COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
  DCObj* dc = LookupDC(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.dcPenColor;
  dc->st.dcPenColor = color;
  return old;
}

// The member pointer picks which point of the state to change. `previous` receives the value
// before the change. With `relative`, the offsets are added: viewportOrg (10,5) offset by (3,-2)
// becomes (13,3), and `previous` gets (10,5).
static BOOL SetPoint(HDC hdc, POINT DCState::*field, int x, int y, LPPOINT previous, bool relative) {
  DCObj* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  POINT& p = dc->st.*field;
  if (previous) *previous = p;
  if (relative) {
    p.x += x;
    p.y += y;
  } else {
    p = POINT{x, y};
  }
  return TRUE;
}
// Fails without writing when the handle is unknown or `out` is null.
static BOOL GetPoint(HDC hdc, POINT DCState::*field, LPPOINT out) {
  DCObj* dc = LookupDC(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->st.*field;
  return TRUE;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
  return SetPoint(hdc, &DCState::brushOrg, x, y, previous, false);
}
BOOL GetBrushOrgEx(HDC hdc, LPPOINT origin) { return GetPoint(hdc, &DCState::brushOrg, origin); }
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
  return SetPoint(hdc, &DCState::viewportOrg, x, y, previous, false);
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin) { return GetPoint(hdc, &DCState::viewportOrg, origin); }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT previous) {
  return SetPoint(hdc, &DCState::viewportOrg, dx, dy, previous, true);
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
  return SetPoint(hdc, &DCState::windowOrg, x, y, previous, false);
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT origin) { return GetPoint(hdc, &DCState::windowOrg, origin); }

// Mapping is a pure translation with no scaling: device = logical + viewportOrg − windowOrg. With
// viewport x 10 and window x 4, logical x 1 maps to 7. A null array is allowed only when count is
// 0.
BOOL LPtoDP(HDC hdc, LPPOINT points, int count) {
  DCObj* dc = LookupDC(hdc);
  if (!dc || (!points && count)) return FALSE;
  for (int i = 0; i < count; ++i) {
    points[i].x += dc->st.viewportOrg.x - dc->st.windowOrg.x;
    points[i].y += dc->st.viewportOrg.y - dc->st.windowOrg.y;
  }
  return TRUE;
}
// Exact inverse of LPtoDP: the same offset is subtracted, so 7 maps back to 1 in that example.
BOOL DPtoLP(HDC hdc, LPPOINT points, int count) {
  DCObj* dc = LookupDC(hdc);
  if (!dc || (!points && count)) return FALSE;
  for (int i = 0; i < count; ++i) {
    points[i].x -= dc->st.viewportOrg.x - dc->st.windowOrg.x;
    points[i].y -= dc->st.viewportOrg.y - dc->st.windowOrg.y;
  }
  return TRUE;
}

// ---- clipping ------------------------------------------------------------------------

static int VisibleKind(DCObj* dc) { return dc->visible().kind(); }

// Combines `rgn` into the selected clip with `mode`. A null region is accepted only with RGN_COPY,
// where it removes the clip. The handle's region is copied, so the caller may delete it
// afterwards.
int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode) {
  DCObj* dc = LookupDC(hdc);
  if (!dc) return ERROR;
  nux::gdi::Region* r = nux::gdi::RegionFromHandle(rgn);
  if (!r) {
    if (mode != RGN_COPY) return ERROR;
    dc->st.clip.reset();
  } else if (mode == RGN_COPY || !dc->st.clip) {
    // Without a clip region, combining is against the whole device.
    if (mode == RGN_COPY || mode == RGN_AND || mode == RGN_OR) {
      if (mode == RGN_OR && !dc->st.clip) {
        // The whole device united with anything stays the whole device.
      } else {
        dc->st.clip = *r;
      }
    } else {
      nux::gdi::Surface* s = dc->surface();
      // For modes other than COPY, AND and OR against no clip, the combine starts from a large
      // fixed rectangle. For memory DCs that have a surface, it starts from the bitmap bounds
      // instead.
      nux::gdi::Region all(RECT{-0x4000000, -0x4000000, 0x4000000, 0x4000000});
      if (s && dc->kind == DCObj::Kind::Memory) all = nux::gdi::Region(RECT{0, 0, s->width(), s->height()});
      dc->st.clip = nux::gdi::Region::Combine(all, *r, mode);
    }
  } else {
    // With an existing clip, every mode simply combines into it.
    dc->st.clip = nux::gdi::Region::Combine(*dc->st.clip, *r, mode);
  }
  dc->invalidateClip();
  // Returns the kind of the resulting visible region, which also reflects the surface bounds and
  // system region, not of the clip alone.
  return VisibleKind(dc);
}

int SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

// Converts the logical rectangle to device coordinates and orders the corners, so reversed
// rectangles work. It wraps the result in a temporary region for ExtSelectClipRgn and deletes that
// region afterwards.
static int ClipWithRect(HDC hdc, int left, int top, int right, int bottom, int mode) {
  DCObj* dc = LookupDC(hdc);
  if (!dc) return ERROR;
  POINT pts[2] = {{left, top}, {right, bottom}};
  LPtoDP(hdc, pts, 2);
  RECT r{std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[1].y), std::max(pts[0].x, pts[1].x),
         std::max(pts[0].y, pts[1].y)};
  HRGN tmp = CreateRectRgnIndirect(&r);
  int kind = ExtSelectClipRgn(hdc, tmp, mode);
  DeleteObject(tmp);
  return kind;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ClipWithRect(hdc, left, top, right, bottom, RGN_AND);
}
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  return ClipWithRect(hdc, left, top, right, bottom, RGN_DIFF);
}

// Takes the bounding box of the visible region and moves it back by the DC's mapping of (0,0),
// giving DC coordinates. An empty region's box is returned unshifted.
int GetClipBox(HDC hdc, LPRECT rect) {
  DCObj* dc = LookupDC(hdc);
  if (!dc || !rect) return ERROR;
  const nux::gdi::Region& v = dc->visible();
  RECT b = v.box();
  if (!v.empty()) {
    int dx = dc->sx(0), dy = dc->sy(0);
    b.left -= dx;
    b.right -= dx;
    b.top -= dy;
    b.bottom -= dy;
  }
  *rect = b;
  return v.kind();
}

// Copies only the selected clip, not the base or system clip. It returns 0 when there is none and
// -1 for a bad DC or region handle.
int GetClipRgn(HDC hdc, HRGN rgn) {
  DCObj* dc = LookupDC(hdc);
  nux::gdi::Region* r = nux::gdi::RegionFromHandle(rgn);
  if (!dc || !r) return -1;
  if (!dc->st.clip) return 0;
  *r = *dc->st.clip;
  return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  DCObj* dc = LookupDC(hdc);
  if (!dc) return -1;
  // The point is mapped to surface pixels with sx/sy before testing, so it is taken in DC
  // coordinates.
  return dc->visible().contains(dc->sx(x), dc->sy(y)) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
  DCObj* dc = LookupDC(hdc);
  if (!dc || !rect) return FALSE;
  // The corners are ordered before mapping, so a rectangle given right-to-left or bottom-to-top is
  // still tested.
  RECT r{dc->sx(std::min(rect->left, rect->right)), dc->sy(std::min(rect->top, rect->bottom)),
         dc->sx(std::max(rect->left, rect->right)), dc->sy(std::max(rect->top, rect->bottom))};
  return dc->visible().intersects(r) ? TRUE : FALSE;
}
