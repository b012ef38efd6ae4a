// One control of a dialog template built in memory, as the tests of dialogs write them: visible
// child style added, class and title given as text.
#pragma once

#include <string>

#include "rc/nuxres.h"
#include "res/templates.h"

namespace nuxtest {

inline nux::res::DialogItem DialogItemOf(const char16_t* cls, DWORD style, DWORD id, short x, short y, short cx,
                                         short cy, const std::u16string& text = u"") {
  nux::res::DialogItem it;
  it.style = style | WS_CHILD | WS_VISIBLE;
  it.id = id;
  it.x = x;
  it.y = y;
  it.cx = cx;
  it.cy = cy;
  it.windowClass.present = true;
  it.windowClass.text = cls;
  it.title.present = true;
  it.title.text = text;
  return it;
}

}  // namespace nuxtest
