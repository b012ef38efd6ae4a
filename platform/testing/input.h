// The system input queue under the names tests use: the queue is the window system's
// (ui/input.h); nux::testing's input functions (testing.h) fill it.
#pragma once

#include "ui/input.h"

namespace nux::testing {

using nux::ui::ClearRawInput;
using nux::ui::QueueRawInput;
using nux::ui::RawInput;
using nux::ui::ResetInputState;

}  // namespace nux::testing
