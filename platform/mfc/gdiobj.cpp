// Drawing-object wrappers: their handle maps and the members that need more than one call.
#include "mfc/gdiobj.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "mfc/dc.h"
#include "mfc/modstate.h"
#include "res/modules.h"
#include "res/resources.h"

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

namespace {

// The mutex is allocated once and never destroyed, so it stays usable by wrappers destroyed during
// program exit.
std::mutex& MapMutex() {
  static auto* m = new std::mutex;
  return *m;
}
// Wrappers that own (or were attached to) a handle.
std::unordered_map<HGDIOBJ, CGdiObject*>& Permanent() {
  // This maps a handle to the wrapper that owns or was attached to it. It is only touched under
  // MapMutex, and it keeps at most one wrapper per handle.
  static auto* map = new std::unordered_map<HGDIOBJ, CGdiObject*>;
  return *map;
}

// This holds the per-thread temporary wrappers made by FromHandle. Entries are keyed by class and
// handle, so the same handle asked for as a CGdiObject and as a CPen gets two different wrappers.
struct TempObjects {
  std::map<std::pair<const CRuntimeClass*, HGDIOBJ>, CGdiObject*> map;
  void Clear() {
    // The map is moved out before deleting, so destructors that run during the loop never touch a
    // map that is being iterated.
    auto old = std::move(map);
    map.clear();
    for (auto& [key, obj] : old) {
      // Clearing the handle first makes the destructor's DeleteObject return FALSE, so the OS
      // object, which the temporary never owned, survives.
      obj->m_hObject = nullptr;
      delete obj;
    }
  }
  ~TempObjects() { Clear(); }
};
thread_local TempObjects t_temps;

// A permanent wrapper of a matching kind is returned first. Otherwise a temporary is made once per
// thread and reused until DeleteTempGdiMaps runs. A null handle gives nullptr.
template <typename T>
T* FromHandleOf(HGDIOBJ h, CRuntimeClass* cls) {
  if (h == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> lock(MapMutex());
    auto it = Permanent().find(h);
    // If the handle is mapped to, for example, a CFont but a CPen is requested, IsKindOf fails and
    // a temporary CPen is used instead.
    if (it != Permanent().end() && it->second->IsKindOf(cls)) return static_cast<T*>(it->second);
  }
  // operator[] inserts a null slot on the first request. The lock has already been released
  // because t_temps belongs to this thread only.
  CGdiObject*& slot = t_temps.map[std::make_pair(static_cast<const CRuntimeClass*>(cls), h)];
  if (slot == nullptr) {
    auto* obj = new T;
    obj->m_hObject = h;
    slot = obj;
  }
  return static_cast<T*>(slot);
}

constexpr int kLogPixelsY = 90;

}  // namespace

// Destroying a wrapper deletes the OS object it holds, including one that was attached. Call
// Detach first to keep the handle alive.
CGdiObject::~CGdiObject() { DeleteObject(); }

HGDIOBJ CGdiObject::GetSafeHandle() const {
  const CGdiObject* self = this;
  // The empty asm statement makes the pointer opaque, so the following null test is kept and
  // calling through a null pointer yields nullptr.
  asm volatile("" : "+r"(self));
  return self != nullptr ? self->m_hObject : nullptr;
}

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject) { return FromHandleOf<CGdiObject>(hObject, RUNTIME_CLASS(CGdiObject)); }
CPen* PASCAL CPen::FromHandle(HPEN hPen) { return FromHandleOf<CPen>(hPen, RUNTIME_CLASS(CPen)); }
CBrush* PASCAL CBrush::FromHandle(HBRUSH hBrush) { return FromHandleOf<CBrush>(hBrush, RUNTIME_CLASS(CBrush)); }
CFont* PASCAL CFont::FromHandle(HFONT hFont) { return FromHandleOf<CFont>(hFont, RUNTIME_CLASS(CFont)); }
CBitmap* PASCAL CBitmap::FromHandle(HBITMAP hBitmap) { return FromHandleOf<CBitmap>(hBitmap, RUNTIME_CLASS(CBitmap)); }
CRgn* PASCAL CRgn::FromHandle(HRGN hRgn) { return FromHandleOf<CRgn>(hRgn, RUNTIME_CLASS(CRgn)); }
CPalette* PASCAL CPalette::FromHandle(HPALETTE hPalette) { return FromHandleOf<CPalette>(hPalette, RUNTIME_CLASS(CPalette)); }

// A null handle returns FALSE and leaves the current handle in place. A non-null handle replaces
// the current one, and the old one is deleted.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (hObject == nullptr) return FALSE;
  if (m_hObject != nullptr) DeleteObject();
  m_hObject = hObject;
  std::lock_guard<std::mutex> lock(MapMutex());
  // A stock object may be held by several wrappers; the first one stays in the map.
  Permanent().emplace(hObject, this);
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h != nullptr) {
    std::lock_guard<std::mutex> lock(MapMutex());
    auto it = Permanent().find(h);
    // The entry is erased only if this wrapper is the one in the map, so detaching a second holder
    // of a stock object leaves the first one registered.
    if (it != Permanent().end() && it->second == this) Permanent().erase(it);
  }
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  // Detach runs first, so the map entry is gone before the handle is freed and cannot be reused.
  return ::DeleteObject(Detach());
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
  // A null pBitmap passes a null bitmap, and the brush's creation result decides what Attach
  // returns.
  return Attach(::CreatePatternBrush(pBitmap ? static_cast<HBITMAP>(pBitmap->m_hObject) : nullptr));
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTW* lpLogFont, CDC* pDC) {
  LOGFONTW lf = *lpLogFont;
  HDC hdc = pDC != nullptr ? pDC->m_hAttribDC : ::GetDC(nullptr);
  // Without a device context, or with a zero or negative answer, 96 pixels per inch is assumed.
  int dpi = hdc ? ::GetDeviceCaps(hdc, kLogPixelsY) : 96;
  if (dpi <= 0) dpi = 96;
  // lfHeight holds tenths of a point; the font wants pixels of character height.
  lf.lfHeight = -std::abs(::MulDiv(lf.lfHeight, dpi, 720));
  // Only a screen DC that this function obtained itself is released; the caller's attribute DC is
  // left alone.
  if (pDC == nullptr && hdc != nullptr) ::ReleaseDC(nullptr, hdc);
  return CreateFontIndirect(&lf);
}

// nPointSize goes straight into lfHeight, so it is in tenths of a point: 120 means 12 pt.
BOOL CFont::CreatePointFont(int nPointSize, LPCWSTR lpszFaceName, CDC* pDC) {
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight = nPointSize;
  if (lpszFaceName != nullptr) {
    // At most LF_FACESIZE - 1 characters are copied. The zeroed lf supplies the terminator, and
    // longer names are cut short.
    for (int i = 0; i < LF_FACESIZE - 1 && lpszFaceName[i]; ++i) lf.lfFaceName[i] = lpszFaceName[i];
  }
  return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC) {
  return CreatePointFont(nPointSize, nux::WideArg(lpszFaceName).get(), pDC);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}

// The resource is looked up in the current resource module. FALSE is returned when it is missing,
// shorter than a header, or when bitmap creation fails.
BOOL CBitmap::LoadBitmapResource(LPCWSTR lpszResourceName) {
  auto data = nux::res::FindResourceData(AfxGetResourceHandle(), RT_BITMAP, lpszResourceName);
  if (!data || data->size() < sizeof(BITMAPINFOHEADER)) return FALSE;
  // A bitmap resource is a DIB without its file header: the header, the colour table, the bits.
  auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(data->data());
  size_t colors = header->biClrUsed;
  // For example, an 8-bit bitmap with biClrUsed 0 gets 256 colours, so with a 40-byte header the
  // bits start at 40 + 256 * 4 = 1064.
  if (colors == 0 && header->biBitCount <= 8) colors = size_t(1) << header->biBitCount;
  // With BI_BITFIELDS compression, three 4-byte colour masks follow the header, which accounts for
  // the extra 12 bytes.
  size_t offset = header->biSize + colors * 4 + (header->biCompression == 3 /*BI_BITFIELDS*/ ? 12 : 0);
  if (offset > data->size()) return FALSE;
  HDC screen = ::GetDC(nullptr);
  HBITMAP bitmap = ::CreateDIBitmap(screen, header, CBM_INIT, data->data() + offset,
                                    reinterpret_cast<const BITMAPINFO*>(data->data()), DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  return Attach(bitmap);
}

BOOL CPalette::CreateHalftonePalette(CDC* pDC) { return Attach(::CreateHalftonePalette(pDC ? pDC->m_hDC : nullptr)); }

namespace nux::afx {

// This frees the calling thread's temporary drawing-object wrappers and CDC's temporary wrappers.
// Pointers obtained earlier from FromHandle are invalid afterwards.
void DeleteTempGdiMaps() {
  t_temps.Clear();
  CDC::DeleteTempMap();
}

}  // namespace nux::afx
