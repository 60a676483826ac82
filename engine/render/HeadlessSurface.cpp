/*
 * Gives the renderer an OpenGL ES 3 context that needs no window, drawing into a framebuffer
 * object held in renderbuffers. The factory builds a surface and runs its setup, which opens the
 * display, checks extensions, picks a configuration, creates the context and sizes the
 * framebuffer. If a step fails the surface is dropped, and its destructor undoes as much as was
 * reached. Beside it sits the process-wide context epoch, begun when a context becomes usable and
 * ended when that context is destroyed, which GPU objects compare before deleting their GL names.
 */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstring>

#include "engine/render/RenderSurface.h"

namespace korva {

namespace {
unsigned g_epoch = 0;
bool g_live = false;

// Turns an eglGetError() code into text for init()'s messages. Codes not listed, EGL_SUCCESS
// included, give the generic text.
const char* eglErrorName(EGLint e) {
  switch (e) {
    case EGL_NOT_INITIALIZED:
      return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS:
      return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC:
      return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE:
      return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG:
      return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT:
      return "EGL_BAD_CONTEXT";
    case EGL_BAD_DISPLAY:
      return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
      return "EGL_BAD_MATCH";
    case EGL_BAD_PARAMETER:
      return "EGL_BAD_PARAMETER";
    default:
      return "EGL error";
  }
}

// Matches whole names in a space-separated list, so a longer name with the same start does not
// count: looking for "EGL_KHR_image" in "EGL_KHR_image_base EGL_KHR_image" rejects the first hit,
// which is followed by '_', and accepts the second. A null list, as a failed query returns, counts
// as having nothing.
bool hasExtension(const char* list, const char* name) {
  if (!list) return false;
  size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)); p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

class HeadlessSurface : public RenderSurface {
 public:
  // The context is made current first because the GL deletes in releaseFramebuffer() act on the
  // current context. The epoch ends last, and only if a context exists, which init() pairs with
  // having begun one.
  ~HeadlessSurface() override {
    if (m_display == EGL_NO_DISPLAY) return;
    if (m_context != EGL_NO_CONTEXT) {
      eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
      releaseFramebuffer();
      eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(m_display, m_context);
      endGLContextEpoch();
    }
    // The display stays initialised: the driver stays loaded for the process, so a later renderer
    // starts faster and the driver's own allocations remain attributable to it (leak checks).
    eglReleaseThread();
  }

  bool init(int width, int height, std::string& error) {
    // Without a display this asks for client extensions, which say what platforms can be opened.
    // The answer is null where EGL has no such query, and hasExtension() then reports the platform
    // as absent.
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExt, "EGL_MESA_platform_surfaceless")) {
      error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless; install libegl-mesa0)";
      return false;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
      error = "EGL lacks eglGetPlatformDisplayEXT";
      return false;
    }
    m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor)) {
      error = std::string("EGL could not open the surfaceless display (") + eglErrorName(eglGetError()) +
              "; install libegl-mesa0 and libgl1-mesa-dri)";
      // Makes the destructor return at once, since no display was opened.
      m_display = EGL_NO_DISPLAY;
      return false;
    }
    if (!hasExtension(eglQueryString(m_display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
      error = "EGL display lacks EGL_KHR_surfaceless_context";
      return false;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
      error = "EGL cannot bind the OpenGL ES API";
      return false;
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig succeeds even when nothing matches, so the count has to be checked too.
    if (!eglChooseConfig(m_display, configAttribs, &config, 1, &count) || count == 0) {
      // Surfaceless contexts need no surface type; some drivers only list configs without one.
      const EGLint anyAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
      if (!eglChooseConfig(m_display, anyAttribs, &config, 1, &count) || count == 0) {
        error = "EGL has no OpenGL ES 3 configuration (install libgl1-mesa-dri)";
        return false;
      }
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttribs);
    if (m_context == EGL_NO_CONTEXT) {
      error =
          std::string("EGL could not create an OpenGL ES 3.0 context (") + eglErrorName(eglGetError()) + ")";
      return false;
    }
    if (!makeCurrent()) {
      error = std::string("EGL could not make the context current (") + eglErrorName(eglGetError()) + ")";
      // The context is dropped here because no epoch has begun for it; the destructor would
      // otherwise end one.
      eglDestroyContext(m_display, m_context);
      m_context = EGL_NO_CONTEXT;
      return false;
    }
    // Begins before any GL object is made, so that objects are stamped with this context's number.
    beginGLContextEpoch();
    resize(width, height);
    // Checks the framebuffer that resize() has just left bound.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      error = "the offscreen framebuffer is incomplete";
      return false;
    }
    return true;
  }

  // Binds no EGL surface, which is why init() insists on EGL_KHR_surfaceless_context; drawing goes
  // to m_fbo instead.
  bool makeCurrent() override {
    return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
  }

  // Needs the context current. Sizes below 1 become 1, so 0 by 600 gives 1 by 600, and an
  // unchanged size keeps the framebuffer and its picture. Any other size builds new storage with
  // undefined contents and leaves the new framebuffer bound.
  void resize(int width, int height) override {
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    if (m_fbo && width == m_width && height == m_height) return;
    releaseFramebuffer();
    m_width = width;
    m_height = height;
    glGenFramebuffers(1, &m_fbo);
    glGenRenderbuffers(2, m_rbo);
    glBindRenderbuffer(GL_RENDERBUFFER, m_rbo[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_rbo[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_rbo[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_rbo[1]);
  }

  int width() const override { return m_width; }
  int height() const override { return m_height; }
  unsigned framebuffer() const override { return m_fbo; }
  void present() override { glFlush(); }

 private:
  // Zeroing the names makes a second call do nothing and makes the next resize() build again even
  // at the same size.
  void releaseFramebuffer() {
    if (!m_fbo) return;
    glDeleteFramebuffers(1, &m_fbo);
    glDeleteRenderbuffers(2, m_rbo);
    m_fbo = 0;
    m_rbo[0] = m_rbo[1] = 0;
  }

  EGLDisplay m_display = EGL_NO_DISPLAY;
  EGLContext m_context = EGL_NO_CONTEXT;
  GLuint m_fbo = 0;
  // Colour storage first, then the combined depth and stencil storage.
  GLuint m_rbo[2] = {0, 0};
  int m_width = 0;
  int m_height = 0;
};
}  // namespace

// Zero means no live context. Live numbers start at 1: the first context gets 1, ending it gives
// 0, and the second gets 2, so an object stamped 1 matches neither later value.
unsigned currentGLContextEpoch() {
  return g_live ? g_epoch : 0;
}

void beginGLContextEpoch() {
  ++g_epoch;
  g_live = true;
}

// Keeps the counter, so the next context gets a new number.
void endGLContextEpoch() {
  g_live = false;
}

std::unique_ptr<RenderSurface> createHeadlessSurface(int width, int height, std::string& error) {
  auto surface = std::make_unique<HeadlessSurface>();
  if (!surface->init(width, height, error)) return nullptr;
  return surface;
}

}  // namespace korva

// Mesa's drivers keep a few allocations for the life of the process that the leak checker reports as
// lost; they are not ours to free. Only a leak-checking build calls this (it is a runtime hook).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\nleak:libEGL_mesa.so\nleak:libLLVM\nleak:libgallium\n";
}
