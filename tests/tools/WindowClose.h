#pragma once
// Asks a window of an X display to close, as a window manager's close button does.
#include <string>

namespace korva::test {

// Sends the window the window manager's delete request; false with `error` when the display or the X
// library cannot be reached.
bool askWindowToClose(const std::string& display, unsigned long window, std::string& error);

}  // namespace korva::test
