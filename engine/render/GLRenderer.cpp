/*
 * Draws canvas draw lists with OpenGL ES, creating the buffers, textures and shader programs they
 * need on first use. A caller binds a target, may narrow it with a viewport and a frame clip,
 * clears it and then draws lists. For each run of commands, draw picks a program, applyCommand
 * sets its uniforms, textures and state, and one GL draw covers the run's indices. Versions on
 * lists and textures decide what is uploaded again, and endFrame drops the buffers of lists no
 * longer drawn. Blending, colour writes and stencil mode are mirrored in members to skip redundant
 * GL calls, so a GL change that bypasses those members must put the state back.
 */
#include "engine/render/GLRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/assets/Material.h"
#include "engine/core/Log.h"
#include "engine/render/GpuObjects.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"

namespace korva {

namespace {
// Fixed attribute slots shared by every program and vertex array. buildProgram binds the shader
// names to them and buffersFor sets up the arrays with them, so any program can draw any list's
// buffers.
enum Attribute : GLuint { kPosition = 0, kColor = 1, kUv0 = 2, kUv1 = 3 };

GLenum glWrap(TextureWrapMode mode) {
  switch (mode) {
    case TextureWrapMode::Clamp:
      return GL_CLAMP_TO_EDGE;
    case TextureWrapMode::Mirror:
    case TextureWrapMode::MirrorOnce:
      return GL_MIRRORED_REPEAT;  // ES has no mirror-once
    case TextureWrapMode::Repeat:
      break;
  }
  return GL_REPEAT;
}

// Acts on the texture bound to the active unit, so the caller binds t first. The settings are
// recorded in t, which lets textureName skip these calls while nothing has changed.
void applySampling(GpuTexture& t, FilterMode filter, TextureWrapMode wrap) {
  GLenum mag = filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  // A mipmap filter is chosen only when the levels exist: a texture sampled with one while its
  // chain is missing is incomplete in GL and reads as black.
  GLenum min = filter == FilterMode::Point      ? GL_NEAREST
               : filter == FilterMode::Bilinear ? GL_LINEAR
               : t.hasMips                      ? GL_LINEAR_MIPMAP_LINEAR
                                                : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(mag));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(min));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(glWrap(wrap)));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(glWrap(wrap)));
  t.filter = filter;
  t.wrap = wrap;
}

// Returns the compile or link log without trailing newlines and spaces, or "no log" when nothing
// is left.
std::string infoLog(GLuint object, bool program) {
  GLint len = 0;
  program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &len)
          : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &len);
  // The reported length counts the terminating zero and is 0 when there is no log, so at least one
  // byte is kept for the string to stay terminated.
  std::string log(size_t(std::max(len, 1)), '\0');
  program ? glGetProgramInfoLog(object, len, nullptr, log.data())
          : glGetShaderInfoLog(object, len, nullptr, log.data());
  log.resize(std::strlen(log.c_str()));
  while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
  return log.empty() ? "no log" : log;
}

// Returns the compiled stage, which the caller must delete, or 0 with the reason in error.
GLuint compileStage(GLenum stage, const std::string& src, std::string& error) {
  GLuint s = glCreateShader(stage);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    error = (stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + infoLog(s, false);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Never returns null: a failure comes back as an object marked failed, with the reason in error,
// so that program() can store it on the shader.
std::unique_ptr<GpuProgram> buildProgram(const Shader& shader, std::string& error) {
  auto prog = std::make_unique<GpuProgram>();
  GLuint vs = compileStage(GL_VERTEX_SHADER, shader.source().vertex, error);
  // The fragment stage is not tried after a vertex failure, which keeps the first error text.
  GLuint fs = vs ? compileStage(GL_FRAGMENT_SHADER, shader.source().fragment, error) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    prog->failed = true;
    return prog;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  // Locations take effect at link time, so they must be bound before glLinkProgram.
  glBindAttribLocation(p, kPosition, "a_position");
  glBindAttribLocation(p, kColor, "a_color");
  glBindAttribLocation(p, kUv0, "a_uv0");
  glBindAttribLocation(p, kUv1, "a_uv1");
  glLinkProgram(p);
  // Deleting an attached shader only marks it; GL frees it together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    error = "link: " + infoLog(p, true);
    glDeleteProgram(p);
    prog->failed = true;
    return prog;
  }
  prog->program = p;
  prog->mvp = glGetUniformLocation(p, "u_MVP");
  prog->clipRect = glGetUniformLocation(p, "u_ClipRect");
  prog->clipEnabled = glGetUniformLocation(p, "u_ClipEnabled");
  prog->mainTex = glGetUniformLocation(p, "_MainTex");
  // One entry per declared property in the same order, with -1 for a uniform the linked program
  // lacks. applyCommand pairs the two lists by index, so none may be left out here.
  for (const auto& prop : shader.source().properties)
    prog->properties.push_back(glGetUniformLocation(p, prop.name.c_str()));
  return prog;
}
}  // namespace

// The GL copy of one draw list: a vertex array with its vertex and index buffers, the list version
// they hold and the last frame that used them. Capacities are in elements, not bytes. Destroying
// it deletes GL objects, so the context that made them must be current.
struct GLRenderer::ListBuffers {
  GLuint vao = 0, vbo = 0, ibo = 0;
  uint64_t version = 0;
  size_t vertexCapacity = 0, indexCapacity = 0;
  size_t vertexCount = 0, indexCount = 0;  // of the version uploaded
  uint64_t lastFrame = 0;
  ~ListBuffers() {
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
  }
};

GLRenderer::GLRenderer() {
  const uint8_t white[4] = {255, 255, 255, 255}, clear[4] = {0, 0, 0, 0};
  for (auto [name, pixel] : {std::pair{&m_white, white}, std::pair{&m_transparent, clear}}) {
    glGenTextures(1, name);
    glBindTexture(GL_TEXTURE_2D, *name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // The default minifying filter needs mipmaps, which these textures do not have.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that coverage accumulates: 0.5 drawn over 0.5 gives 0.5 + 0.5 *
  // 0.5 = 0.75, where the colour factors would give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

// Needs the GL context current, since the list buffers and both textures are deleted here.
GLRenderer::~GLRenderer() {
  m_lists.clear();
  glDeleteTextures(1, &m_white);
  glDeleteTextures(1, &m_transparent);
}

// Resets the viewport to the whole target, so setViewport must come after it. The frame clip is
// left as it was.
void GLRenderer::bindTarget(unsigned framebuffer, int width, int height) {
  m_target = {framebuffer, width, height, Rect(0, 0, float(width), float(height))};
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
}

void GLRenderer::setViewport(Rect px) {
  m_target.viewport = px;
  glViewport(GLint(std::lround(px.x)), GLint(std::lround(px.y)), GLsizei(std::lround(px.width)),
             GLsizei(std::lround(px.height)));
}

// Limits clears and draws to a pixel rect until called again; nullptr lifts the limit. Edges are
// rounded outward so partly covered pixels are included: 10.2 to 20.7 becomes 10 to 21.
void GLRenderer::setFrameClip(const Rect* px) {
  m_frameClipped = px != nullptr;
  if (px)
    m_frameClip[0] = int(std::floor(px->xMin())), m_frameClip[1] = int(std::floor(px->yMin())),
    m_frameClip[2] = int(std::ceil(px->xMax())), m_frameClip[3] = int(std::ceil(px->yMax()));
}

// Takes corners rather than a size, intersects them with the frame clip and turns the scissor test
// on. Disjoint rects end up with a size of 0, which draws nothing; a negative size would be a GL
// error.
void GLRenderer::scissor(int x0, int y0, int x1, int y1) {
  if (m_frameClipped) {
    x0 = std::max(x0, m_frameClip[0]), y0 = std::max(y0, m_frameClip[1]);
    x1 = std::min(x1, m_frameClip[2]), y1 = std::min(y1, m_frameClip[3]);
  }
  glEnable(GL_SCISSOR_TEST);
  glScissor(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
}

// Clears depth and stencil, and colour if asked, inside the viewport and the frame clip.
void GLRenderer::clear(Color c, bool clearColor) {
  Rect v = m_target.viewport;
  int x = int(std::lround(v.x)), y = int(std::lround(v.y));
  // glClear ignores the viewport, so the scissor has to confine it.
  scissor(x, y, x + int(std::lround(v.width)), y + int(std::lround(v.height)));
  // glClear obeys the write masks, so all of them are opened first. Opening the colour mask is why
  // m_colorWrite is set to true below.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilMask(0xFF);
  glDepthMask(GL_TRUE);
  glClearColor(c.r, c.g, c.b, c.a);
  glClearStencil(0);
  glClearDepthf(1.f);
  glClear((clearColor ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  m_colorWrite = true;
}

// Zeroes the stencil of the whole target, or of the frame clip when there is one, whatever the
// viewport. Colour and depth stay.
void GLRenderer::clearStencil() {
  if (m_frameClipped) scissor(0, 0, m_target.width, m_target.height);
  glClearStencil(0);
  glStencilMask(0xFF);
  glClear(GL_STENCIL_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// Trims the rect to the target and writes the trimmed rect back to the caller, so the result has
// width * height pixels of the new size. For a target 100 wide, x = -5 with width 20 becomes x = 0
// with width 15. A rect wholly outside gives an empty vector.
std::vector<Color32> GLRenderer::readPixels(int& x, int& y, int& width, int& height) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + width, m_target.width), y1 = std::min(y + height, m_target.height);
  x = x0, y = y0, width = std::max(x1 - x0, 0), height = std::max(y1 - y0, 0);
  if (width == 0 || height == 0) return {};
  std::vector<Color32> out(size_t(width) * size_t(height));
  glReadPixels(x0, y0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

// Reads into the caller's memory without trimming. rowLength is the distance between row starts in
// pixels, so out can point into a larger image.
void GLRenderer::readPixels(int x, int y, int width, int height, Color32* out, int rowLength) {
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
  // Back to tightly packed rows, which the other overload relies on.
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

// Binds the texture to the active unit, uploading it first if its version has changed, and returns
// its GL name. The binding is the part applyCommand uses, so the right unit must be active
// beforehand.
unsigned GLRenderer::textureName(const Texture2D* texture) {
  if (!texture) {
    glBindTexture(GL_TEXTURE_2D, m_white);
    return m_white;
  }
  if (auto* rt = objectCast<RenderTexture>(const_cast<Texture2D*>(texture))) {
    auto* target = dynamic_cast<GpuRenderTarget*>(rt->gpu.get());
    if (!target || !target->alive()) {  // never drawn into: transparent, like a fresh render texture
      glBindTexture(GL_TEXTURE_2D, m_transparent);
      return m_transparent;
    }
    glBindTexture(GL_TEXTURE_2D, target->name);
    if (target->filter != rt->filterMode || target->wrap != rt->wrapMode)
      applySampling(*target, rt->filterMode, rt->wrapMode);
    return target->name;
  }
  auto* gpu = dynamic_cast<GpuTexture*>(texture->gpu.get());
  if (!gpu || !gpu->alive()) {
    // A missing object, or one that is no longer alive, is replaced with a new GL texture; the
    // pixels follow in the upload below.
    texture->gpu = std::make_unique<GpuTexture>();
    gpu = static_cast<GpuTexture*>(texture->gpu.get());
    glGenTextures(1, &gpu->name);
    gpu->version = 0;
  }
  glBindTexture(GL_TEXTURE_2D, gpu->name);
  if (gpu->version != texture->version()) {
    // Only a texture with a mipmap chain gets one; without it trilinear filtering samples as bilinear.
    bool mips = texture->filterMode == FilterMode::Trilinear && texture->mipChain();
    // Storage of the same size is refilled in place; any other size allocates it anew.
    if (gpu->width == texture->width() && gpu->height == texture->height())
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture->width(), texture->height(), GL_RGBA, GL_UNSIGNED_BYTE,
                      texture->pixels().data());
    else
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, texture->pixels().data());
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    // Must be set before applySampling, which reads it to decide on the mipmap filter.
    gpu->hasMips = mips;
    gpu->width = texture->width();
    gpu->height = texture->height();
    gpu->version = texture->version();
    RenderStats::get().frame.uploadedBytes += int64_t(texture->pixels().size()) * 4;
    applySampling(*gpu, texture->filterMode, texture->wrapMode);
  } else if (gpu->filter != texture->filterMode || gpu->wrap != texture->wrapMode) {
    // Switching to trilinear does not change the pixels' version, so the mipmap chain is built
    // here from the level already on the GPU.
    if (texture->filterMode == FilterMode::Trilinear && texture->mipChain() && !gpu->hasMips) {
      glGenerateMipmap(GL_TEXTURE_2D);
      gpu->hasMips = true;
    }
    applySampling(*gpu, texture->filterMode, texture->wrapMode);
  }
  return gpu->name;
}

// Returns the program cached on the shader, building it when there is none or when it belongs to
// another GL context epoch. A failed build stays cached too, so it is logged once instead of being
// compiled again at every draw; callers get nullptr for it.
GpuProgram* GLRenderer::program(const Shader* shader) {
  if (!shader) return nullptr;
  auto* prog = dynamic_cast<GpuProgram*>(shader->gpu.get());
  if (!prog || prog->epoch != currentGLContextEpoch()) {
    std::string error;
    shader->gpu = buildProgram(*shader, error);
    prog = static_cast<GpuProgram*>(shader->gpu.get());
    if (prog->failed)
      Log::error("Failed to compile shader '" + (shader->path().empty() ? shader->name() : shader->path()) +
                 "': " + error);
  }
  return prog->failed ? nullptr : prog;
}

// Falls back to the default UI shader when there is no material or its shader name is not found.
const Shader* GLRenderer::shaderOf(const Material* material) {
  if (!material) return Shader::defaultUI();
  const std::string& name = material->shader();
  Shader* s = Shader::Find(name);
  if (!s) {
    // emplace succeeds only for a new name, so each missing shader is logged once and not every
    // frame.
    if (m_reportedShaders.emplace(name, 0).second)
      Log::error("Failed to find shader '" + name + "' of material '" + material->name() +
                 "': no built-in shader or shader asset of that name; drawing with UI/Default");
    return Shader::defaultUI();
  }
  return s;
}

// Finds or creates the buffers for a list, keyed by its address, and brings them up to the list's
// version. The list's vertex array is left bound, and draw relies on that.
GLRenderer::ListBuffers& GLRenderer::buffersFor(const DrawList& list) {
  auto& slot = m_lists[&list];
  if (!slot) {
    slot = std::make_unique<ListBuffers>();
    auto& b = *slot;
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    glGenBuffers(1, &b.ibo);
    // The vertex array records the index buffer binding and the attribute layout set up below, so
    // later draws only need to bind the array.
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    const GLsizei stride = sizeof(UIVertex);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UIVertex, position)));
    glEnableVertexAttribArray(kColor);
    // Normalised: colour bytes 0 to 255 reach the shader as 0 to 1.
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(UIVertex, color)));
    glEnableVertexAttribArray(kUv0);
    glVertexAttribPointer(kUv0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UIVertex, uv0)));
    glEnableVertexAttribArray(kUv1);
    glVertexAttribPointer(kUv1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(UIVertex, uv1)));
  }
  auto& b = *slot;
  glBindVertexArray(b.vao);
  b.lastFrame = m_frame;
  // A partial upload is right only if the buffer holds exactly the version the change started
  // from. If the buffer has version 7 and the list went from 7 to 8 to 9 without being drawn,
  // changedFrom is 8 and everything is uploaded, as the ranges describe only the last change.
  if (list.version != 0 && list.version != b.version && list.onlyVerticesChanged && list.changedFrom == b.version &&
      list.vertices.size() == b.vertexCount && list.indices.size() == b.indexCount) {
    // Only some vertices changed since the version uploaded: those ranges alone.
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    int64_t bytes = 0;
    for (const VertexRange& r : list.changedVertices) {
      // Empty ranges and ranges past the end of the list are skipped.
      if (r.end <= r.begin || r.end > list.vertices.size()) continue;
      size_t n = (r.end - r.begin) * sizeof(UIVertex);
      glBufferSubData(GL_ARRAY_BUFFER, GLintptr(r.begin * sizeof(UIVertex)), GLsizeiptr(n), list.vertices.data() + r.begin);
      bytes += int64_t(n);
    }
    b.version = list.version;
    RenderStats::get().frame.uploadedBytes += bytes;
  } else if (list.version == 0 || list.version != b.version) {
    size_t vbytes = list.vertices.size() * sizeof(UIVertex);
    size_t ibytes = list.indices.size() * sizeof(uint32_t);
    b.vertexCount = list.vertices.size();
    b.indexCount = list.indices.size();
    // The vertex buffer binding is not part of the vertex array, unlike the index buffer's, so it
    // must be bound before an upload.
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    // Storage is reallocated when the list outgrows it or falls below a quarter of it. With
    // capacity 100, 25 to 100 vertices reuse it, while 101 or 24 allocate exactly that many.
    if (list.vertices.size() > b.vertexCapacity || list.vertices.size() < b.vertexCapacity / 4) {
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vbytes), list.vertices.data(), GL_DYNAMIC_DRAW);
      b.vertexCapacity = list.vertices.size();
    } else if (vbytes) {
      glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), list.vertices.data());
    }
    if (list.indices.size() > b.indexCapacity || list.indices.size() < b.indexCapacity / 4) {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ibytes), list.indices.data(), GL_DYNAMIC_DRAW);
      b.indexCapacity = list.indices.size();
    } else if (ibytes) {
      glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), list.indices.data());
    }
    b.version = list.version;
    RenderStats::get().frame.uploadedBytes += int64_t(vbytes + ibytes);
  }
  return b;
}

// Sets the stencil test for a draw and returns early if the mode and ref are already in force; for
// None the ref does not matter.
void GLRenderer::applyStencil(StencilMode mode, uint8_t ref) {
  if (mode == m_stencil && (mode == StencilMode::None || ref == m_stencilRef)) return;
  m_stencil = mode;
  m_stencilRef = ref;
  switch (mode) {
    case StencilMode::None:
      glDisable(GL_STENCIL_TEST);
      return;
    case StencilMode::Test:
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, ref, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      glStencilMask(0x00);
      return;
    case StencilMode::Write:
      glEnable(GL_STENCIL_TEST);
      // A nested mask with ref 2 passes where its parent left 1 and raises those pixels to 2. Ref
      // 0 has no level below it and compares with 0.
      glStencilFunc(GL_EQUAL, ref > 0 ? ref - 1 : 0, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
      glStencilMask(0xFF);
      return;
    case StencilMode::Erase:
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, ref, 0xFF);
      // Undoes Write: pixels at ref 2 go back to 1, so the parent mask applies again.
      glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
      glStencilMask(0xFF);
      return;
  }
}

void GLRenderer::applyScissor(const DrawList& list, const DrawCommand& cmd) {
  if (!cmd.clipEnabled) {
    // Without a clip of its own, a draw must still stay inside the frame clip.
    if (m_frameClipped)
      scissor(m_frameClip[0], m_frameClip[1], m_frameClip[2], m_frameClip[3]);
    else
      glDisable(GL_SCISSOR_TEST);
    return;
  }
  // The clip rect's corners through the list's transform into the viewport, bounded; the shader clips
  // exactly in canvas space, the scissor rejects the rest cheaply.
  const Rect& r = cmd.clipRect;
  const Rect& v = m_target.viewport;
  // All four corners are projected because the transform may rotate the rect; the scissor is their
  // bounding box. The start values lie beyond any real coordinate, so the first corner replaces
  // them.
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (Vector3 p : {Vector3{r.xMin(), r.yMin()}, Vector3{r.xMax(), r.yMin()}, Vector3{r.xMin(), r.yMax()},
                    Vector3{r.xMax(), r.yMax()}}) {
    Vector3 ndc = list.transform.MultiplyPoint(p);
    // Maps -1..1 to the viewport: with v.x = 0 and width 800, ndc.x = 0.25 lands at 1.25 * 0.5 *
    // 800 = 500.
    float x = v.x + (ndc.x + 1) * 0.5f * v.width, y = v.y + (ndc.y + 1) * 0.5f * v.height;
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  scissor(int(std::floor(minX)), int(std::floor(minY)), int(std::ceil(maxX)), int(std::ceil(maxY)));
}

// Sets everything GL needs for one draw call except the vertex array, which buffersFor has bound.
// prog must be built from shader, since their property lists are read side by side.
void GLRenderer::applyCommand(const DrawList& list, const DrawCommand& cmd, const Shader& shader,
                              GpuProgram& prog) {
  if (m_program != &prog) {
    glUseProgram(prog.program);
    m_program = &prog;
  }
  glUniformMatrix4fv(prog.mvp, 1, GL_FALSE, list.transform.m);
  if (cmd.clipEnabled) {
    const Rect& r = cmd.clipRect;
    glUniform4f(prog.clipRect, r.xMin(), r.yMin(), r.xMax(), r.yMax());
  }
  glUniform1f(prog.clipEnabled, cmd.clipEnabled ? 1.f : 0.f);

  const Texture2D* main = cmd.texture;
  // The command's texture wins over the material's main texture; with neither, textureName binds
  // the white pixel.
  if (!main && cmd.material) main = cmd.material->mainTexture();
  glActiveTexture(GL_TEXTURE0);
  textureName(main);
  glUniform1i(prog.mainTex, 0);

  // Declared properties: the material's value, else the shader's default.
  const auto& props = shader.source().properties;
  // Unit 0 holds the main texture, so further textures count up from 1.
  int unit = 1;
  for (size_t i = 0; i < props.size() && i < prog.properties.size(); ++i) {
    GLint loc = prog.properties[i];
    const ShaderProperty& p = props[i];
    // Skips uniforms the program lacks, and the main texture, which is already bound.
    if (loc < 0 || p.name == "_MainTex") continue;
    bool has = cmd.material && cmd.material->HasProperty(p.name);
    switch (p.type) {
      case ShaderPropertyType::Float:
        glUniform1f(loc, has ? cmd.material->GetFloat(p.name) : p.value.x);
        break;
      case ShaderPropertyType::Vector:
      case ShaderPropertyType::Color: {
        Vector4 v = has ? cmd.material->GetVector(p.name) : p.value;
        glUniform4f(loc, v.x, v.y, v.z, v.w);
        break;
      }
      case ShaderPropertyType::Texture:
        glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        textureName(has ? cmd.material->GetTexture(p.name) : nullptr);
        glUniform1i(loc, unit++);
        // Unit 0 is made active again because the next main texture is bound there.
        glActiveTexture(GL_TEXTURE0);
        break;
    }
  }

  applyStencil(cmd.stencil, cmd.stencilRef);
  // What is opaque everywhere looks the same without blending, which costs a read of every pixel.
  if (cmd.opaque == m_blend) {
    // m_blend is true while blending is on, so being equal to opaque means the GL state is the
    // wrong way round for this draw.
    cmd.opaque ? glDisable(GL_BLEND) : glEnable(GL_BLEND);
    m_blend = !cmd.opaque;
  }
  if (cmd.colorWrite != m_colorWrite) {
    GLboolean w = cmd.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(w, w, w, w);
    m_colorWrite = cmd.colorWrite;
  }
  applyScissor(list, cmd);
}

namespace {
// Tells whether b can join a's GL draw. Clip rects matter only when clipping is on, and commands
// that write or erase a mask always stay separate.
bool sameState(const DrawCommand& a, const DrawCommand& b) {
  return a.material == b.material && a.texture == b.texture && a.clipEnabled == b.clipEnabled &&
         (!a.clipEnabled || a.clipRect == b.clipRect) && a.stencil == b.stencil &&
         a.stencilRef == b.stencilRef && a.colorWrite == b.colorWrite && a.opaque == b.opaque &&
         a.stencil != StencilMode::Write &&
         a.stencil != StencilMode::Erase;
}
}  // namespace

// Draws a list's commands in order, joining neighbours where possible. A list without commands,
// indices or vertices is skipped before any upload.
void GLRenderer::draw(const DrawList& list) {
  if (list.commands.empty() || list.indices.empty() || list.vertices.empty()) return;
  buffersFor(list);
  auto& stats = RenderStats::get().frame;
  const size_t indexCount = list.indices.size();
  // Forgets the cached program so the first command binds its own, whatever was in use before this
  // call.
  m_program = nullptr;
  glUseProgram(0);
  for (size_t i = 0; i < list.commands.size();) {
    const DrawCommand& cmd = list.commands[i];
    // A run of commands with equal state whose indices follow each other is one GL draw.
    uint64_t first = cmd.firstIndex, count = cmd.indexCount;
    size_t j = i + 1;
    // Commands for indices 0 to 5 and 6 to 11 with equal state become one draw with first 0 and
    // count 12. A gap or a change of state ends the run.
    while (j < list.commands.size() && sameState(cmd, list.commands[j]) &&
           list.commands[j].firstIndex == first + count) {
      count += list.commands[j].indexCount;
      ++j;
    }
    // Batches count the commands submitted, drawCalls the GL draws actually made, so their
    // difference shows what joining saved.
    stats.batches += int64_t(j - i);
    i = j;
    if (count == 0 || first >= indexCount) continue;
    // Cuts a run that reaches past the end of the index buffer: first 6 with count 12 in a list of
    // 12 indices draws 6.
    count = std::min<uint64_t>(count, indexCount - first);
    const Shader* shader = shaderOf(cmd.material);
    GpuProgram* prog = program(shader);
    // A shader that failed to build is replaced by the default one. Assigning shader here keeps it
    // matched to prog for applyCommand; if the default fails too, the run is skipped.
    if (!prog) prog = program(shader = Shader::defaultUI());
    if (!prog) continue;
    applyCommand(list, cmd, *shader, *prog);
    glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(uintptr_t(first * sizeof(uint32_t))));
    ++stats.drawCalls;
  }
  // Leave the state as the next pass expects it.
  applyStencil(StencilMode::None, 0);
  // Test leaves the stencil mask at 0 and switching to None does not reopen it, while a stencil
  // clear obeys the mask.
  glStencilMask(0xFF);
  glDisable(GL_SCISSOR_TEST);
  if (!m_colorWrite) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_colorWrite = true;
  }
  if (!m_blend) {
    glEnable(GL_BLEND);
    m_blend = true;
  }
  // Unbound so that an index buffer bound later by other code is not recorded in this list's
  // vertex array.
  glBindVertexArray(0);
}

// Call once per frame after all drawing, with the GL context current, because it may delete
// buffers.
void GLRenderer::endFrame() {
  ++m_frame;
  // A list last drawn in frame 10 loses its buffers when m_frame reaches 14, after three whole
  // frames without it. One drawn again later gets new buffers and a full upload.
  std::erase_if(m_lists, [this](const auto& kv) { return kv.second->lastFrame + 3 < m_frame; });
}

}  // namespace korva
