// The screen as the window system sees it: what the message loop, painting, the clipboard and
// message boxes need of a desktop that shows the top-level windows. The window system owns
// this interface; the screen backend (display/) implements it and hands it over when it opens
// and takes it back when it closes, so the window system calls the screen without depending on
// how it is made. Without a screen the windows live in their surfaces alone.
#pragma once

#include <string>

#include "base/types.h"

namespace nux::ui {

class Screen {
 public:
  // Brings the desktop's windows in line with the top-level windows, presents what was drawn
  // and turns the desktop's events into raw input (ui/input.h). The message loop of every
  // thread calls it before it looks at its queue.
  virtual void Sync() = 0;
  // A top-level window's pixels changed inside `rect` (surface coordinates).
  virtual void Damage(HWND topLevel, const RECT& rect) = 0;
  // The desktop's clipboard as text (UTF-8); false when the desktop has no text or refuses it.
  virtual bool SetClipboardText(const std::string& utf8) = 0;
  virtual bool GetClipboardText(std::string* utf8) = 0;
  virtual bool HasClipboardText() = 0;
  // The desktop's selection, where it has one (the text last selected, which the middle button
  // pastes on X); false where it has none.
  virtual bool SetSelectedText(const std::string& utf8) = 0;
  virtual bool GetSelectedText(std::string* utf8) = 0;

 protected:
  ~Screen() = default;
};

// Hands the screen to the window system (nullptr: there is none any more). A screen handed
// over must outlive every call that may still reach it, so a backend keeps it for the life of
// the process.
void SetScreen(Screen* screen);
// The screen, or nullptr without one.
Screen* CurrentScreen();

// How long a message wait may sleep before the screen's events are looked at again
// (milliseconds).
constexpr unsigned kScreenPollMs = 8;

}  // namespace nux::ui
