// The page layout's interface: when a page is laid out (whole, or its first part for a first
// paint), the worker thread that lays a long page's rest out beside the message loop, and the
// questions that need the whole page.
#include "browser/layout.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "browser/layout_impl.h"
#include "ui/pending.h"
#include "ui/window.h"

namespace nux::browser {

int ZoomPercent(int level) {
  static const int kPercent[5] = {70, 85, 100, 120, 150};
  return kPercent[std::clamp(level, 0, 4)];
}

// A worker thread laying a page out whole, and what it was begun for.
struct PageLayout::Rest {
  std::unique_ptr<Impl> impl;
  uint64_t version = 0;
  LayoutMedia media;
  std::thread thread;
  std::atomic<bool> done{false};
  std::atomic<bool> unwanted{false};  // the worker frees its layout itself
  std::atomic<bool> failed{false};    // the worker could not lay the page out
  bool started = false;               // the worker has room to lay out in (under the gate's lock)

  ~Rest() {
    if (thread.joinable()) thread.join();
  }
};

namespace {

// At most this many workers lay pages out at once: a person clicking through long pages begins
// a worker for each, and those of pages still shown wait for room (those of pages gone leave).
constexpr int kMaxRestsAtWork = 2;

// The room the workers lay out in, and the hold of tests (a worker waits in its room while held).
struct RestGate {
  std::mutex m;
  std::condition_variable cv;
  bool held = false;
  int atWork = 0;
  int waiting = 0;  // workers waiting for room
  std::atomic<bool> closing{false};  // the process exits: every worker stops
};

RestGate& Gate() {
  static auto* gate = new RestGate();
  return *gate;
}

// Waits for room to lay out in and, while held, in it; false when the layout is not wanted any
// more meanwhile (the worker then has no room).
bool TakeRoom(const std::atomic<bool>& unwanted, bool& started) {
  RestGate& g = Gate();
  std::unique_lock<std::mutex> lock(g.m);
  auto gone = [&] { return unwanted.load(std::memory_order_acquire) || g.closing.load(std::memory_order_acquire); };
  ++g.waiting;
  g.cv.wait(lock, [&] { return gone() || g.atWork < kMaxRestsAtWork; });
  --g.waiting;
  if (gone()) return false;
  ++g.atWork;
  started = true;
  g.cv.wait(lock, [&] { return !g.held || gone(); });
  if (!gone()) return true;
  --g.atWork;
  lock.unlock();
  g.cv.notify_all();
  return false;
}

void GiveRoom() {
  RestGate& g = Gate();
  {
    std::lock_guard<std::mutex> lock(g.m);
    --g.atWork;
  }
  g.cv.notify_all();
}

void WakeGate() {
  RestGate& g = Gate();
  { std::lock_guard<std::mutex> lock(g.m); }
  g.cv.notify_all();
}

}  // namespace

int PageLayout::RestsAtWork(int* waiting) {
  std::lock_guard<std::mutex> lock(Gate().m);
  if (waiting) *waiting = Gate().waiting;
  return Gate().atWork;
}

void PageLayout::HoldRests(bool hold) {
  {
    std::lock_guard<std::mutex> lock(Gate().m);
    Gate().held = hold;
  }
  WakeGate();
}

PageLayout::PageLayout(Document* doc) : doc_(doc), impl_(std::make_unique<Impl>(doc)) {}

namespace {

// Workers whose page went while they laid it out: each ends on its own (and frees its layout).
struct Orphans {
  std::mutex m;
  std::vector<std::shared_ptr<void>> list;  // each a worker's Rest, its thread joined when freed
};

Orphans& TheOrphans() {
  static auto* orphans = new Orphans();
  return *orphans;
}

// The process's exit stops every worker, its page gone or not, at its next step and waits for
// them (a bounded time), before the clean-up of what they use (fonts, the libraries' state).
// Set up as the first worker begins, after the first part's layout has set up that state.
void StopRestsAtExit() {
  static const bool once = [] {
    std::atexit([] {
      Gate().closing.store(true, std::memory_order_release);
      WakeGate();
      if (!nux::ui::WaitForPendingWork(30000)) return;  // those still running are left
      std::vector<std::shared_ptr<void>> last;
      {
        std::lock_guard<std::mutex> lock(TheOrphans().m);
        last.swap(TheOrphans().list);
      }
      last.clear();  // joins each
    });
    return true;
  }();
  (void)once;
}

}  // namespace

PageLayout::~PageLayout() {
  if (rest_) Retire();
  // The page goes without waiting for workers still laying it out.
  std::vector<std::shared_ptr<void>> ended;
  {
    Orphans& orphans = TheOrphans();
    std::lock_guard<std::mutex> lock(orphans.m);
    for (std::unique_ptr<Rest>& r : retired_) orphans.list.push_back(std::shared_ptr<Rest>(std::move(r)));
    retired_.clear();
    // Those that have ended are freed outside the lock.
    for (auto it = orphans.list.begin(); it != orphans.list.end();) {
      if (static_cast<Rest*>(it->get())->done.load(std::memory_order_acquire)) {
        ended.push_back(std::move(*it));
        it = orphans.list.erase(it);
      } else {
        ++it;
      }
    }
  }
}

static bool SameMedia(const LayoutMedia& a, const LayoutMedia& b) {
  return a.width == b.width && a.height == b.height && a.zoom == b.zoom && a.print == b.print;
}

bool PageLayout::RestFits() const {
  return rest_ && !rest_->failed.load(std::memory_order_acquire) && rest_->version == doc_->version() &&
         laidOut_ == doc_->version() && SameMedia(rest_->media, media_);
}

bool PageLayout::resting() const { return RestFits() && !rest_->done.load(std::memory_order_acquire); }

void PageLayout::Retire() {
  if (!rest_) return;
  rest_->unwanted.store(true, std::memory_order_release);
  WakeGate();
  retired_.push_back(std::move(rest_));
  // Those that have ended go now (their layouts freed by their own threads).
  std::erase_if(retired_, [](const std::unique_ptr<Rest>& r) { return r->done.load(std::memory_order_acquire); });
}

bool PageLayout::StartRest(HWND window, UINT message) {
  if (!window || !partial() || noRestFor_ == laidOut_) return false;
  if (rest_ && RestFits()) return true;
  Retire();
  auto rest = std::make_unique<Rest>();
  rest->version = laidOut_;
  rest->media = media_;
  rest->impl = impl_->ForWhole(media_);
  Rest* r = rest.get();
  StopRestsAtExit();
  nux::ui::BeginPendingWork();
  try {
    r->thread = std::thread([r, window, message] {
      auto stopped = [r] {
        return r->unwanted.load(std::memory_order_acquire) || Gate().closing.load(std::memory_order_acquire);
      };
      if (TakeRoom(r->unwanted, r->started)) {
        try {
          r->impl->LayOutWhole(stopped);
        } catch (...) {
          r->failed.store(true, std::memory_order_release);  // the window's thread lays it out itself
        }
        GiveRoom();
      }
      // A layout stopped unfinished is never taken.
      if (stopped() && !r->unwanted.load(std::memory_order_acquire)) r->failed.store(true, std::memory_order_release);
      // A layout nobody wants any more is freed here, not on the window's thread.
      if (r->unwanted.load(std::memory_order_acquire)) r->impl.reset();
      r->done.store(true, std::memory_order_release);
      PostMessageW(window, message, 0, 0);
      nux::ui::EndPendingWork();
    });
  } catch (...) {
    nux::ui::EndPendingWork();
    return false;  // no thread to be had: the rest is laid out on the window's thread
  }
  rest_ = std::move(rest);
  return true;
}

bool PageLayout::FinishRest(bool wait) {
  if (!rest_) return valid();
  if (rest_->version != doc_->version() || laidOut_ != doc_->version() || !SameMedia(rest_->media, media_)) {
    Retire();
    return valid();
  }
  if (!wait && !rest_->done.load(std::memory_order_acquire)) return false;
  {
    // A worker still waiting for room leaves: the window's thread, which cannot wait for the
    // layouts of other pages, lays this one out itself.
    std::unique_lock<std::mutex> lock(Gate().m);
    if (!rest_->started) {
      rest_->unwanted.store(true, std::memory_order_release);
      lock.unlock();
      Retire();
      return false;
    }
  }
  rest_->thread.join();
  std::unique_ptr<Rest> rest = std::move(rest_);
  if (rest->failed.load(std::memory_order_acquire) || !rest->impl) {
    noRestFor_ = laidOut_;  // the window's thread lays this one out
    return false;
  }
  std::swap(impl_, rest->impl);  // the first part goes with `rest`
  ++layouts_;
  return impl_->ready();
}

bool PageLayout::valid() const { return drawable() && !impl_->partial(); }

bool PageLayout::drawable() const { return laidOut_ != 0 && laidOut_ == doc_->version() && impl_->ready(); }

bool PageLayout::partial() const { return drawable() && impl_->partial(); }

bool PageLayout::hasFixed() const { return drawable() && impl_->hasFixed(); }

void PageLayout::SetPaintByBlocks(bool on) { impl_->SetPaintByBlocks(on); }

long PageLayout::firstPartBottom() const { return partial() ? impl_->firstBottom() : contentHeight(); }

bool PageLayout::Update(const LayoutMedia& media) {
  if (!doc_->documentElement()) return false;
  // A worker laying out this page for these media: its layout, once it has ended.
  if (rest_ && RestFits() && SameMedia(media, media_) && FinishRest(true)) return impl_->ready();
  if (rest_) Retire();
  const bool rebuild = laidOut_ != doc_->version() || media.zoom != media_.zoom || media.print != media_.print ||
                       !impl_->ready() || impl_->partial();
  if (rebuild) impl_->Build(media);
  if (rebuild || media.width != media_.width || media.height != media_.height) {
    impl_->Render(media);
    ++layouts_;
  }
  media_ = media;
  laidOut_ = doc_->version();
  return impl_->ready();
}

bool PageLayout::UpdateFirst(const LayoutMedia& media, long bottom) {
  if (!doc_->documentElement()) return false;
  const bool same = laidOut_ == doc_->version() && media.width == media_.width && media.height == media_.height &&
                    media.zoom == media_.zoom && media.print == media_.print && impl_->ready();
  if (same && (!impl_->partial() || impl_->firstBottom() >= bottom)) return true;
  // The rest is on its way: a paint shows what the first part has meanwhile.
  if (same && RestFits()) return true;
  if (!media.print && impl_->BuildFirst(media, bottom)) {
    ++layouts_;
    media_ = media;
    laidOut_ = doc_->version();
    // A worker still laying out for the page before the change gives its room at once.
    if (rest_ && !RestFits()) Retire();
    return true;
  }
  return Update(media);
}

int PageLayout::contentWidth() const {
  if (impl_->partial()) const_cast<PageLayout*>(this)->Update(media_);
  return std::max(media_.width, impl_->width());
}

int PageLayout::contentHeight() const {
  if (impl_->partial()) const_cast<PageLayout*>(this)->Update(media_);
  return std::max(media_.height, impl_->height());
}

void PageLayout::Paint(HDC dc, int x, int y, long scrollX, long scrollY, const RECT& clip, bool selection) {
  // A first part paints what lies above its bottom; below it, or with a selection to show,
  // the page is laid out whole first.
  const bool first = partial() && (scrollY + (clip.bottom - y) <= impl_->firstBottom() || RestFits()) &&
                     !(selection && doc_->HasSelection());
  if (!valid() && !first) Update(media_);
  if (partial()) {
    // While a worker lays out the rest, the rows below the first part show the canvas.
    const long below = long(y) + impl_->firstBottom() - scrollY;
    if (below < clip.bottom) {
      const RECT lower{clip.left, LONG(std::max<long>(clip.top, below)), clip.right, clip.bottom};
      detail::FillSolid(dc, lower.left, lower.top, lower.right, lower.bottom, impl_->canvas());
      if (lower.top <= clip.top) return;
      impl_->Paint(dc, x, y, scrollX, scrollY, RECT{clip.left, clip.top, clip.right, lower.top}, selection);
      return;
    }
  }
  impl_->Paint(dc, x, y, scrollX, scrollY, clip, selection);
}

Element* PageLayout::ElementAt(long x, long y, long scrollX, long scrollY) const {
  if (!valid()) const_cast<PageLayout*>(this)->Update(media_);
  return impl_->ElementAt(x, y, scrollX, scrollY);
}

Element* PageLayout::LinkAt(long x, long y, long scrollX, long scrollY) const {
  for (Element* e = ElementAt(x, y, scrollX, scrollY); e; e = e->parent())
    if ((e->Is(u"A") || e->Is(u"AREA")) && e->FindAttribute(u"href")) return e;
  return nullptr;
}

size_t PageLayout::OffsetAt(long x, long y) const {
  if (!valid()) const_cast<PageLayout*>(this)->Update(media_);
  return impl_->OffsetAt(x, y);
}

bool PageLayout::BoxOf(const Element* element, RECT& box) const {
  if (!valid()) const_cast<PageLayout*>(this)->Update(media_);
  return impl_->BoxOf(element, box);
}

const std::vector<TextBox>& PageLayout::texts() const {
  if (!valid()) const_cast<PageLayout*>(this)->Update(media_);
  return impl_->texts();
}

size_t PageLayout::ModelOffset(const Node* node, size_t offset) const {
  if (!valid()) const_cast<PageLayout*>(this)->Update(media_);
  return impl_->ModelOffset(node, offset);
}

}  // namespace nux::browser
