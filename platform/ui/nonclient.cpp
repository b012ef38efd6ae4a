// The non-client model of a window: the frame, caption and menu bar insets a style gives, the
// client rectangle a window's procedure chooses (WM_NCCALCSIZE), the default hit test, and
// AdjustWindowRect.
#include "ui/sysparams.h"
#include "ui/wm_internal.h"

namespace nux::ui::detail {

RECT NcInsets(DWORD style, DWORD exStyle, bool menu) {
  RECT r{0, 0, 0, 0};
  int border = 0;
  if (style & WS_THICKFRAME)
    border = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    border = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    border = GetSystemMetrics(SM_CXBORDER);
  r.left = r.top = r.right = r.bottom = border;
  if ((style & WS_CAPTION) == WS_CAPTION)
    r.top += (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  if (menu) r.top += GetSystemMetrics(SM_CYMENU);
  int edge = 0;
  if (exStyle & WS_EX_CLIENTEDGE) edge += 2;
  if (exStyle & WS_EX_STATICEDGE) edge += 1;
  r.left += edge;
  r.top += edge;
  r.right += edge;
  r.bottom += edge;
  return r;
}

namespace {

bool HasMenuBar(const Window& w) { return !(w.style & WS_CHILD) && w.id != 0; }

}  // namespace

// Asks the window for its client rectangle for a window rectangle (parent coordinates);
// stores it relative to the window's corner.
void CalcClient(const WindowPtr& w, const RECT& windowRect, WINDOWPOS* pos) {
  NCCALCSIZE_PARAMS p{};
  p.rgrc[0] = windowRect;
  p.rgrc[1] = w->rect;
  {
    POINT o{w->rect.left + w->client.left, w->rect.top + w->client.top};
    p.rgrc[2] = RECT{o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
  }
  p.lppos = pos;
  if (pos)
    Send(w->hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
  else
    Send(w->hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&p.rgrc[0]));
  Lock lock(Mutex());
  RECT c = p.rgrc[0];
  w->client = RECT{c.left - windowRect.left, c.top - windowRect.top, c.right - windowRect.left, c.bottom - windowRect.top};
}

LRESULT DefNcHitTest(const Window& w, POINT pt) {
  POINT o = ScreenOrigin(w);
  RECT wr{o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
  if (!PtInRect(&wr, pt)) return HTNOWHERE;
  POINT co{o.x + w.client.left, o.y + w.client.top};
  RECT cr{co.x, co.y, co.x + (w.client.right - w.client.left), co.y + (w.client.bottom - w.client.top)};
  if (PtInRect(&cr, pt)) return HTCLIENT;
  if (w.style & WS_THICKFRAME) {
    int f = GetSystemMetrics(SM_CXFRAME);
    bool left = pt.x < wr.left + f, right = pt.x >= wr.right - f;
    bool top = pt.y < wr.top + f, bottom = pt.y >= wr.bottom - f;
    if (top && left) return HTTOPLEFT;
    if (top && right) return HTTOPRIGHT;
    if (bottom && left) return HTBOTTOMLEFT;
    if (bottom && right) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  RECT in = NcInsets(w.style, w.exStyle, false);
  if ((w.style & WS_CAPTION) == WS_CAPTION) {
    int capTop = wr.top + (in.top - ((w.exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION)
                                                                     : GetSystemMetrics(SM_CYCAPTION)));
    int capBottom = wr.top + in.top;
    if (pt.y >= capTop && pt.y < capBottom) return HTCAPTION;
  }
  if ((w.style & WS_VSCROLL) && pt.x >= cr.right && pt.y >= cr.top && pt.y < cr.bottom) return HTVSCROLL;
  if ((w.style & WS_HSCROLL) && pt.y >= cr.bottom && pt.x >= cr.left && pt.x < cr.right) return HTHSCROLL;
  if (HasMenuBar(w) && pt.y < cr.top) return HTMENU;
  return HTBORDER;
}

}  // namespace nux::ui::detail

using namespace nux::ui::detail;

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION;
  RECT in = NcInsets(style, exStyle, menu != FALSE);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }
