/*
 * Sends a WM_DELETE_WINDOW client message to a window over a display connection of its own, opened
 * and closed within the call. The program that owns the window decides how to react, so true means
 * the request was sent, not that the window has closed.
 */
#include "tests/tools/WindowClose.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace korva::test {

// The X library is loaded at run time: the window tests need it only where a display runs.
bool askWindowToClose(const std::string& display, unsigned long window, std::string& error) {
  void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!x11) {
    error = ::dlerror();
    return false;
  }
  auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
  auto internAtom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(::dlsym(x11, "XInternAtom"));
  auto sendEvent =
      reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(::dlsym(x11, "XSendEvent"));
  auto flush = reinterpret_cast<int (*)(Display*)>(::dlsym(x11, "XFlush"));
  auto closeDisplay = reinterpret_cast<int (*)(Display*)>(::dlsym(x11, "XCloseDisplay"));
  // One missing symbol is enough to leave d null, so no unresolved pointer is called.
  Display* d = openDisplay && internAtom && sendEvent && flush && closeDisplay ? openDisplay(display.c_str())
                                                                               : nullptr;
  if (!d) {
    error = "cannot open the display " + display;
    ::dlclose(x11);
    return false;
  }
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = internAtom(d, "WM_PROTOCOLS", False);
  // Format 32 means the payload is read from data.l, whose items are longs even where a long has
  // 64 bits.
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(internAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the X server delivers the event to the client that created the
  // window.
  bool sent = sendEvent(d, window, False, NoEventMask, &ev) != 0;
  flush(d);
  closeDisplay(d);
  ::dlclose(x11);
  if (!sent) error = "the delete request was not sent";
  return sent;
}

}  // namespace korva::test
