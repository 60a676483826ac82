#pragma once
// Where frames go: a GL ES 3 context and the framebuffer that is "the screen". Headless runs draw into
// an offscreen framebuffer; a window supplies its own context and default framebuffer instead.
#include <memory>
#include <string>

namespace korva {

class RenderSurface {
 public:
  virtual ~RenderSurface() = default;
  // Makes the surface's context current on this thread.
  virtual bool makeCurrent() = 0;
  // Resizes the screen framebuffer (a window follows its own size and may ignore this).
  virtual void resize(int width, int height) = 0;
  // Size of the screen framebuffer in pixels.
  virtual int width() const = 0;
  virtual int height() const = 0;
  // The GL framebuffer name that holds the screen (0 for a window's default framebuffer).
  virtual unsigned framebuffer() const = 0;
  // Shows the finished frame (swaps a window's buffers; flushes a headless one).
  virtual void present() = 0;
  // True once after the window system lost what the surface showed (a window uncovered): the last frame
  // is shown again even when nothing changed.
  virtual bool takeExposed() { return false; }
};

// Makes a headless surface: EGL on Mesa's surfaceless platform, an ES 3.0 context and an offscreen RGBA8
// framebuffer with depth and stencil. Returns nullptr with `error` naming what is missing.
std::unique_ptr<RenderSurface> createHeadlessSurface(int width, int height, std::string& error);

// Counts GL contexts made in this process; GL objects remember the one they were made in, so that
// objects outliving their context are not deleted through a new one.
unsigned currentGLContextEpoch();
void beginGLContextEpoch();
void endGLContextEpoch();

}  // namespace korva
