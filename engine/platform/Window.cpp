#include "engine/platform/Window.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <string_view>

#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/InputRecorder.h"
#include "engine/core/Screen.h"

namespace korva {

namespace {
// SDL's key codes for printable keys are their characters, as ours are; the rest are mapped here.
KeyCode keyOf(SDL_Keycode k) {
  if (k >= 32 && k < 127) return keyCodeName(static_cast<KeyCode>(k)).empty() ? KeyCode::None : static_cast<KeyCode>(k);
  switch (k) {
    case SDLK_RETURN: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    default: break;
  }
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(int(KeyCode::F1) + (k - SDLK_F1));
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<KeyCode>(int(KeyCode::Keypad1) + (k - SDLK_KP_1));
  if (k == SDLK_KP_0) return KeyCode::Keypad0;
  return KeyCode::None;
}
// SDL is loaded when the first window opens: a run without a window never maps it, nor the display,
// sound and input libraries it brings (about forty), which keeps the start of every other run short.
#define KORVA_SDL_FUNCTIONS(X) \
  X(SDL_CreateWindow) \
  X(SDL_DestroyWindow) \
  X(SDL_GL_CreateContext) \
  X(SDL_GL_DeleteContext) \
  X(SDL_GL_GetDrawableSize) \
  X(SDL_GL_MakeCurrent) \
  X(SDL_GL_SetAttribute) \
  X(SDL_GL_SetSwapInterval) \
  X(SDL_GL_SwapWindow) \
  X(SDL_GetCurrentVideoDriver) \
  X(SDL_GetError) \
  X(SDL_GetWindowSize) \
  X(SDL_HasScreenKeyboardSupport) \
  X(SDL_Init) \
  X(SDL_PollEvent) \
  X(SDL_Quit) \
  X(SDL_SetHint) \
  X(SDL_SetTextInputRect) \
  X(SDL_StartTextInput) \
  X(SDL_StopTextInput) \

struct SdlLibrary {
#define KORVA_SDL_POINTER(name) decltype(&::name) name = nullptr;
  KORVA_SDL_FUNCTIONS(KORVA_SDL_POINTER)
#undef KORVA_SDL_POINTER
};
const SdlLibrary* g_sdl = nullptr;

// Opens SDL once (kept for the rest of the process); false with `error` when it cannot.
bool loadSdl(std::string& error) {
  static SdlLibrary sdl;
  static std::string failure;
  static bool tried = false;
  if (!tried) {
    tried = true;
    void* lib = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = ::dlerror();
      failure = std::string("no SDL2 library for a window (") + (why ? why : "libSDL2-2.0.so.0") + ")";
    }
#define KORVA_SDL_LOAD(name)                                                              \
  if (lib && !(sdl.name = reinterpret_cast<decltype(&::name)>(::dlsym(lib, #name)))) { \
    failure = "the SDL2 library lacks " #name;                                           \
    lib = nullptr;                                                                        \
  }
    KORVA_SDL_FUNCTIONS(KORVA_SDL_LOAD)
#undef KORVA_SDL_LOAD
    if (lib) g_sdl = &sdl;
  }
  error = failure;
  return g_sdl != nullptr;
}
}  // namespace

std::unique_ptr<Window> Window::open(int width, int height, const std::string& title, std::string& error) {
  if (!loadSdl(error)) return nullptr;
  // Touches stay touches: no mouse events made up from them (the mouse itself becomes touch 0 below).
  g_sdl->SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  g_sdl->SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  g_sdl->SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  if (g_sdl->SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display for a window (") + g_sdl->SDL_GetError() + ")";
    return nullptr;
  }
  // Without a display SDL falls back to its invisible drivers: a window nobody sees is no window, unless
  // SDL_VIDEODRIVER asked for one of them.
  std::string_view driver = g_sdl->SDL_GetCurrentVideoDriver() ? g_sdl->SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    error = "no display for a window (neither DISPLAY nor WAYLAND_DISPLAY names one)";
    g_sdl->SDL_Quit();
    return nullptr;
  }
  g_sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  g_sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  g_sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  g_sdl->SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  g_sdl->SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  g_sdl->SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  g_sdl->SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  g_sdl->SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  g_sdl->SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  g_sdl->SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  std::unique_ptr<Window> w(new Window());
  w->m_window = g_sdl->SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (!w->m_window) {
    error = std::string("Failed to open a window: ") + g_sdl->SDL_GetError();
    g_sdl->SDL_Quit();
    return nullptr;
  }
  w->m_context = g_sdl->SDL_GL_CreateContext(w->m_window);
  if (!w->m_context) {
    error = std::string("Failed to make an OpenGL ES 3.0 context for the window: ") + g_sdl->SDL_GetError();
    return nullptr;  // the destructor closes the window
  }
  g_sdl->SDL_GL_SetSwapInterval(0);
  g_sdl->SDL_GL_GetDrawableSize(w->m_window, &w->m_width, &w->m_height);
  g_sdl->SDL_GetWindowSize(w->m_window, &w->m_pointW, &w->m_pointH);
  g_sdl->SDL_StartTextInput();
  // A text field's edit places the input method by it; only a screen keyboard is taken away after, so
  // a desktop keyboard keeps typing into Input.inputString.
  Input::setTextInputHandler([win = w->m_window](bool active, Rect r) {
    int h = 0;
    g_sdl->SDL_GL_GetDrawableSize(win, nullptr, &h);
    SDL_Rect at{int(r.x), h - int(r.y + r.height), int(r.width), int(r.height)};
    if (active) g_sdl->SDL_SetTextInputRect(&at), g_sdl->SDL_StartTextInput();
    else if (g_sdl->SDL_HasScreenKeyboardSupport()) g_sdl->SDL_StopTextInput();
  });
  return w;
}

Window::~Window() {
  Input::setTextInputHandler(nullptr);
  if (m_context) g_sdl->SDL_GL_DeleteContext(m_context);
  if (m_window) g_sdl->SDL_DestroyWindow(m_window);
  g_sdl->SDL_Quit();
}

bool Window::makeCurrent() {
  return g_sdl->SDL_GL_MakeCurrent(m_window, m_context) == 0;
}

void Window::resize(int, int) {
  // The window decides its size; the screen follows it (pumpEvents).
}

void Window::present() {
  g_sdl->SDL_GL_SwapWindow(m_window);
}

void Window::pumpEvents() {
  SDL_Event ev;
  // Window points to screen pixels, y up (the screen is the drawable, which may differ from the window's
  // points on high-density displays). The sizes are the ones of the events so far, so a move that came
  // before a resize is scaled by the size it happened in.
  auto screenPoint = [&](int x, int y) {
    int windowW = m_pointW, windowH = m_pointH;
    float sx = windowW ? float(m_width) / float(windowW) : 1, sy = windowH ? float(m_height) / float(windowH) : 1;
    return Vector2{float(x) * sx, float(m_height) - float(y) * sy};
  };
  // Every event goes to the input and, when recording, to the recorder in the same order.
  InputRecorder* rec = m_recorder;
  auto mouse = [rec](Vector2 p, int button = -1, bool down = false) {
    Input::simulateMouse(p, button, down);
    if (rec) rec->mouse(p, button, down);
  };
  auto touch = [rec](int id, Vector2 p, TouchPhase phase, int taps = 1) {
    Input::simulateTouch(id, p, phase, taps);
    if (rec) rec->touch(id, p, phase, taps);
  };
  while (g_sdl->SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        Application::Quit(0);
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) m_exposed = true;
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          m_pointW = ev.window.data1;
          m_pointH = ev.window.data2;
          g_sdl->SDL_GL_GetDrawableSize(m_window, &m_width, &m_height);
          Screen::SetResolution(m_width, m_height);
          if (rec) rec->screen(m_width, m_height);
        }
        break;
      case SDL_MOUSEMOTION: {
        Vector2 p = screenPoint(ev.motion.x, ev.motion.y);
        mouse(p);
        if (m_mouseDown) touch(0, p, TouchPhase::Moved);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        bool down = ev.type == SDL_MOUSEBUTTONDOWN;
        int button = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        Vector2 p = screenPoint(ev.button.x, ev.button.y);
        mouse(p, button, down);
        if (button == 0) {
          touch(0, p, down ? TouchPhase::Began : TouchPhase::Ended, ev.button.clicks);
          m_mouseDown = down;
        }
        break;
      }
      case SDL_MOUSEWHEEL:
        Input::simulateScroll({float(ev.wheel.x), float(ev.wheel.y)});
        if (rec) rec->scroll({float(ev.wheel.x), float(ev.wheel.y)});
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        Vector2 p{ev.tfinger.x * float(m_width), (1 - ev.tfinger.y) * float(m_height)};
        TouchPhase phase = ev.type == SDL_FINGERDOWN   ? TouchPhase::Began
                           : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                                     : TouchPhase::Moved;
        // Finger ids above the mouse's touch 0.
        touch(int(ev.tfinger.fingerId % 1000) + 1, p, phase);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (!ev.key.repeat)
          if (KeyCode k = keyOf(ev.key.keysym.sym); k != KeyCode::None) {
            Input::simulateKey(k, ev.type == SDL_KEYDOWN);
            if (rec) rec->key(k, ev.type == SDL_KEYDOWN);
          }
        break;
      case SDL_TEXTINPUT:
        Input::simulateText(ev.text.text);
        if (rec) rec->text(ev.text.text);
        break;
      default:
        break;
    }
  }
  if (rec) rec->endFrame();
}

}  // namespace korva
