// The desktop's clipboards on X: CLIPBOARD (copy and paste) and PRIMARY (the text last selected,
// pasted with the middle button), served by a connection and a thread of their own, so that
// other programs get our text while our windows are busy, and read from other programs with a
// bound on their time and size. Kept apart from the window system's headers, whose names the X
// headers would clash with.
//
// Our text is offered as UTF8_STRING, STRING (ISO Latin-1, with "?" for what it cannot hold, as
// X defines the type), TEXT, text/plain;charset=utf-8, with TARGETS and TIMESTAMP; a text too
// large for one request goes in pieces (INCR). Reading asks the owner for UTF8_STRING, then
// STRING, and takes pieces as well.
#pragma once

#include <string>

namespace nux::display {

enum class X11Selection { Clipboard = 0, Primary = 1 };

// Connects to the display DISPLAY names and starts serving; false where there is no X display.
bool StartX11Clipboard();
// Stops serving: what we offered goes with the connection.
void StopX11Clipboard();
bool X11ClipboardRunning();

// Makes us the selection's owner with this text (UTF-8); true once the server has taken the
// claim, so another program that asks after the return gets this text.
bool X11OfferText(X11Selection which, const std::string& utf8);
// The selection's text as UTF-8 (our own when we own it); false when nobody owns it, the owner
// offers no text, does not answer in time, or offers more than `maxBytes`.
bool X11ReadText(X11Selection which, std::string* utf8, size_t maxBytes);
// Whether the selection holds text now (its owner offers a text target).
bool X11HasText(X11Selection which);

// ISO Latin-1 (X's STRING) from UTF-8, every character beyond it as "?"; and back.
std::string Utf8ToLatin1(const std::string& utf8);
std::string Latin1ToUtf8(const std::string& latin1);

}  // namespace nux::display
