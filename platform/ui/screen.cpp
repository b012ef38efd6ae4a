// The screen handed to the window system.
#include "ui/screen.h"

#include <atomic>

namespace nux::ui {
namespace {

// Constant-initialised, so a backend may hand its screen over while the library loads.
std::atomic<Screen*> g_screen{nullptr};

}  // namespace

void SetScreen(Screen* screen) { g_screen.store(screen, std::memory_order_release); }

Screen* CurrentScreen() { return g_screen.load(std::memory_order_acquire); }

}  // namespace nux::ui
