#pragma once
// A desktop window (SDL2) with an OpenGL ES 3 context: the renderer draws into it as into the headless
// screen, and its events become the engine's input. The mouse is touch 0 (and the mouse), SDL touches
// are touches, keys and text feed the keyboard input, resizing changes the screen size, and closing the
// window quits the application as Application.Quit(0) would.
#include <memory>
#include <string>
#include <utility>

#include "engine/render/RenderSurface.h"

struct SDL_Window;

namespace korva {

class InputRecorder;

class Window : public RenderSurface {
 public:
  // Opens a window of the size with a GL ES 3.0 context; nullptr with `error` when there is no display or
  // no GL ES driver.
  static std::unique_ptr<Window> open(int width, int height, const std::string& title, std::string& error);
  ~Window() override;

  bool makeCurrent() override;
  void resize(int width, int height) override;
  int width() const override { return m_width; }
  int height() const override { return m_height; }
  unsigned framebuffer() const override { return 0; }
  void present() override;
  bool takeExposed() override { return std::exchange(m_exposed, false); }

  // Turns the window's pending events into input, screen size changes and quitting (each frame, from
  // an input-phase hook, so the frame applies them at once).
  void pumpEvents();
  // Also hands every input event and screen size change to the recorder (nullptr: none); the caller
  // keeps it alive while the window pumps events.
  void setRecorder(InputRecorder* recorder) { m_recorder = recorder; }

 private:
  Window() = default;
  SDL_Window* m_window = nullptr;
  void* m_context = nullptr;
  int m_width = 0, m_height = 0;  // the drawable, which is the screen, in pixels
  int m_pointW = 0, m_pointH = 0;  // the window in the window system's points (mouse positions)
  bool m_mouseDown = false;
  bool m_exposed = false;
  InputRecorder* m_recorder = nullptr;
};

}  // namespace korva
