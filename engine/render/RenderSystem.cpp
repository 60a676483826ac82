#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <type_traits>
#include <span>

#include "engine/assets/Material.h"
#include "engine/core/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/GpuObjects.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SortingLayer.h"
#include "engine/render/SpriteRenderer.h"

namespace korva {

namespace {
struct Globals {
  std::unique_ptr<RenderSystem> current;
  UiLayerSource uiSource;
  OverlaySource overlaySource;
};
// Never freed: a renderer still running at process exit is left to the driver, rather than torn down
// after the frame hooks and the GL libraries it needs.
Globals& globals() {
  static auto* g = new Globals();
  return *g;
}

// Appends a sprite's quad in world space.
void appendSprite(DrawList& list, const SpriteRenderer& r, const Sprite& sprite) {
  // A sprite without a texture is given a size of 1 by 1 below, so there is nothing null to read
  // and no division by zero.
  Texture2D* tex = sprite.texture();
  Rect px = sprite.rect();
  // A scale of zero or less falls back to 100 pixels per unit.
  float ppu = sprite.pixelsPerUnit() > 0 ? sprite.pixelsPerUnit() : 100.f;
  float w = px.width / ppu, h = px.height / ppu;
  // Puts the pivot at the local origin. A 200 by 100 pixel sprite at 100 pixels per unit with
  // pivot (0.5, 0.5) is 2 by 1 units, running from (-1, -0.5) to (1, 0.5).
  float x0 = -sprite.pivot().x * w, y0 = -sprite.pivot().y * h;
  float tw = tex ? float(tex->width()) : 1.f, th = tex ? float(tex->height()) : 1.f;
  float u0 = px.xMin() / tw, u1 = px.xMax() / tw, v0 = px.yMin() / th, v1 = px.yMax() / th;
  // Flipping swaps texture coordinates and not corners, so the quad keeps its place and its
  // winding.
  if (r.flipX()) std::swap(u0, u1);
  if (r.flipY()) std::swap(v0, v1);
  Matrix4x4 m = r.transform() ? r.transform()->localToWorldMatrix() : Matrix4x4{};
  Color32 c = Color32::from(r.color());
  // Indices count from the start of the list's vertices, so the quad's first vertex is noted
  // before the four are added.
  auto base = uint32_t(list.vertices.size());
  list.vertices.push_back({m.MultiplyPoint({x0, y0, 0}), c, {u0, v0}, {}});
  list.vertices.push_back({m.MultiplyPoint({x0, y0 + h, 0}), c, {u0, v1}, {}});
  list.vertices.push_back({m.MultiplyPoint({x0 + w, y0 + h, 0}), c, {u1, v1}, {}});
  list.vertices.push_back({m.MultiplyPoint({x0 + w, y0, 0}), c, {u1, v0}, {}});
  // The corners went in as lower left, upper left, upper right, lower right; these are the two
  // triangles that share the diagonal from lower left to upper right.
  for (uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u}) list.indices.push_back(base + i);
}
}  // namespace

// Appends values bit for bit to a frame's key (what it was made of, compared with the last frame's).
class KeyWriter {
 public:
  explicit KeyWriter(std::vector<uint64_t>& key) : m_key(key) {}
  template <class... T>
  void put(const T&... values) {
    (one(values), ...);
  }

 private:
  template <class T>
  void one(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    size_t at = m_key.size();
    m_key.resize(at + (sizeof(T) + 7) / 8, 0);
    std::memcpy(&m_key[at], &v, sizeof v);
  }
  std::vector<uint64_t>& m_key;
};

Rect unite(Rect a, Rect b) {
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  float x0 = std::min(a.xMin(), b.xMin()), y0 = std::min(a.yMin(), b.yMin());
  float x1 = std::max(a.xMax(), b.xMax()), y1 = std::max(a.yMax(), b.yMax());
  return {x0, y0, x1 - x0, y1 - y0};
}

// The pixels of a viewport that a rect of a list's space covers (its corners through the list's
// transform); false when a corner lies behind the camera.
bool toPixels(const Matrix4x4& transform, Rect r, Rect viewport, Rect& out) {
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (Vector3 p : {Vector3{r.xMin(), r.yMin()}, Vector3{r.xMax(), r.yMin()}, Vector3{r.xMin(), r.yMax()},
                    Vector3{r.xMax(), r.yMax()}}) {
    Vector4 clip = transform * Vector4{p.x, p.y, p.z, 1};
    if (!(clip.w > 0)) return false;
    float x = viewport.x + (clip.x / clip.w + 1) * 0.5f * viewport.width;
    float y = viewport.y + (clip.y / clip.w + 1) * 0.5f * viewport.height;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return false;
  out = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

// One thing a camera draws: a sprite renderer or a canvas's draw list, with its sort keys.
struct RenderSystem::Item {
  // Exactly one of sprite and list is set. drawItems() relies on it: an item with neither would
  // stop its loop from advancing.
  int layerValue = 0;
  int order = 0;
  size_t sequence = 0;
  const SpriteRenderer* sprite = nullptr;
  const DrawList* list = nullptr;
};

// The screen's pixels for a surface whose framebuffer is the window system's: drawn here, copied to the
// window when presented, and kept between frames.
struct RenderSystem::OwnScreen {
  GLuint framebuffer = 0, color = 0, depthStencil = 0;
  int width = 0, height = 0;
  OwnScreen(int w, int h) : width(w), height(h) {
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glGenRenderbuffers(1, &depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
  }
  ~OwnScreen() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depthStencil);
  }
  OwnScreen(const OwnScreen&) = delete;
  OwnScreen& operator=(const OwnScreen&) = delete;
};

RenderSystem::RenderSystem(std::unique_ptr<RenderSurface> surface)
    : m_surface(std::move(surface)),
      m_gl(std::make_unique<GLRenderer>()),
      m_spriteMaterial(std::make_unique<Material>("Sprites/Default")) {}

RenderSystem::~RenderSystem() {
  if (m_surface) m_surface->makeCurrent();
  m_spriteLists.clear();
  m_own.reset();
  m_gl.reset();
}

RenderSystem* RenderSystem::start(std::unique_ptr<RenderSurface> surface) {
  auto& g = globals();
  g.current.reset();
  g.current = std::make_unique<RenderSystem>(std::move(surface));
  return g.current.get();
}

// The old renderer goes before the new surface is made: destroying its surface ends the context
// epoch, which would otherwise mark the new context as dead.
RenderSystem* RenderSystem::startHeadless(std::string& error) {
  auto& g = globals();
  g.current.reset();
  auto surface = createHeadlessSurface(Screen::width(), Screen::height(), error);
  if (!surface) return nullptr;
  return start(std::move(surface));
}

void RenderSystem::stop() {
  globals().current.reset();
}

RenderSystem* RenderSystem::current() {
  return globals().current.get();
}

void RenderSystem::setUiLayerSource(UiLayerSource source) {
  globals().uiSource = std::move(source);
}

void RenderSystem::setOverlaySource(OverlaySource source) {
  globals().overlaySource = std::move(source);
}

void RenderSystem::markChanged() {
  if (RenderSystem* r = current()) r->m_redrawAll = true;
}

void RenderSystem::markChanged(Rect screenPixels) {
  if (RenderSystem* r = current()) r->m_marked = unite(r->m_marked, screenPixels);
}

unsigned RenderSystem::screenFramebuffer() {
  if (unsigned own = m_surface->framebuffer()) return own;
  int w = m_surface->width(), h = m_surface->height();
  if (!m_own || m_own->width != w || m_own->height != h) {
    m_own.reset();
    m_own = std::make_unique<OwnScreen>(w, h);
    m_redrawAll = true;
  }
  return m_own->framebuffer;
}

void RenderSystem::bindScreen() {
  m_gl->bindTarget(screenFramebuffer(), m_surface->width(), m_surface->height());
  RenderTexture::setActive(nullptr);
}

void RenderSystem::present() {
  if (m_own) {
    int w = m_own->width, h = m_own->height;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_own->framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, m_own->framebuffer);
  }
  m_surface->present();
}

bool RenderSystem::bindRenderTexture(RenderTexture& rt) {
  auto* target = dynamic_cast<GpuRenderTarget*>(rt.gpu.get());
  if (!target || !target->alive() || target->width != rt.width() || target->height != rt.height() ||
      target->format != int(rt.renderFormat())) {
    std::unique_ptr<GpuRenderTarget> made = makeRenderTarget(rt);
    target = made.get();
    rt.gpu = std::move(made);
    if (!target) return false;
  }
  m_gl->bindTarget(target->drawFramebuffer, target->width, target->height);
  RenderTexture::setActive(&rt);
  return true;
}

DrawList& RenderSystem::spriteList(const DrawList& filled) {
  // Each run of the frame keeps its list, and the list its version while it holds the same quads, so
  // sprites that stand still are not uploaded again.
  size_t index = m_spriteRuns++;
  while (m_spriteLists.size() <= index) m_spriteLists.push_back(std::make_unique<DrawList>());
  DrawList& l = *m_spriteLists[index];
  auto same = [](const auto& a, const auto& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
  };
  bool commandsSame = l.commands.size() == filled.commands.size();
  for (size_t c = 0; commandsSame && c < l.commands.size(); ++c)
    commandsSame = l.commands[c].texture == filled.commands[c].texture &&
                   l.commands[c].firstIndex == filled.commands[c].firstIndex &&
                   l.commands[c].indexCount == filled.commands[c].indexCount;
  l.transform = filled.transform;
  if (l.version != 0 && commandsSame && same(l.vertices, filled.vertices) && same(l.indices, filled.indices)) return l;
  l.vertices = filled.vertices;
  l.indices = filled.indices;
  l.commands = filled.commands;
  l.markChanged();
  return l;
}

void RenderSystem::drawItems(std::vector<Item>& items, const Matrix4x4& viewProjection) {
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.layerValue != b.layerValue) return a.layerValue < b.layerValue;
    if (a.order != b.order) return a.order < b.order;
    return a.sequence < b.sequence;
  });
  for (size_t i = 0; i < items.size();) {
    if (items[i].list) {
      m_gl->draw(*items[i].list);
      ++i;
      continue;
    }
    // A run of sprites between canvases: one list, one command per texture change.
    DrawList& list = m_spriteScratch;
    list.clear();
    list.transform = viewProjection;
    for (; i < items.size() && items[i].sprite; ++i) {
      const Sprite* sprite = items[i].sprite->sprite().get();
      auto first = uint32_t(list.indices.size());
      appendSprite(list, *items[i].sprite, *sprite);
      if (!list.commands.empty() && list.commands.back().texture == sprite->texture()) {
        list.commands.back().indexCount += 6;
      } else {
        DrawCommand cmd;
        cmd.material = m_spriteMaterial.get();
        cmd.texture = sprite->texture();
        cmd.firstIndex = first;
        cmd.indexCount = 6;
        list.commands.push_back(cmd);
      }
    }
    m_gl->draw(spriteList(list));
  }
}

void RenderSystem::drawCamera(Camera& camera, const std::vector<UiLayer>& layers,
                              const std::vector<SpriteRenderer*>& sprites) {
  RenderTexture* rt = camera.targetTexture();
  if (rt) {
    if (!bindRenderTexture(*rt)) return;
  } else {
    bindScreen();
  }
  m_gl->setViewport(camera.pixelRect());
  switch (camera.clearFlags()) {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor:
      m_gl->clear(camera.backgroundColor());
      break;
    case CameraClearFlags::Depth:
      m_gl->clear(camera.backgroundColor(), false);
      break;
    case CameraClearFlags::Nothing:
      break;
  }
  std::vector<Item> items;
  size_t seq = 0;
  int mask = camera.cullingMask();
  for (SpriteRenderer* s : sprites) {
    int layer = s->gameObject()->layer();
    if (layer < 0 || layer > 31 || !(mask & (1 << layer))) continue;
    items.push_back(
        {SortingLayer::GetLayerValueFromName(s->sortingLayerName()), s->sortingOrder(), seq++, s});
  }
  for (const UiLayer& l : layers)
    if (l.camera == &camera && l.list && (l.layer < 0 || l.layer > 31 || (mask & (1 << l.layer))))
      items.push_back({l.sortingLayerValue, l.sortingOrder, seq++, nullptr, l.list});
  drawItems(items, camera.projectionMatrix() * camera.worldToCameraMatrix());
  if (rt)
    if (auto* target = dynamic_cast<GpuRenderTarget*>(rt->gpu.get()))
      finishRenderTarget(*target, rt->autoGenerateMips());
}

// Callers count on these checks: drawCamera() reads each game object and drawItems() each sprite
// without testing for null.
std::vector<SpriteRenderer*> RenderSystem::visibleSprites() const {
  std::vector<SpriteRenderer*> sprites;
  for (SpriteRenderer* s : SpriteRenderer::all())
    if (s->enabled() && s->gameObject() && s->gameObject()->activeInHierarchy() && s->sprite())
      sprites.push_back(s);
  return sprites;
}

void RenderSystem::renderCamera(Camera& camera) {
  m_surface->makeCurrent();
  m_spriteRuns = 0;
  drawCamera(camera, m_layers, visibleSprites());
  bindScreen();
  m_redrawAll = true;  // its target changed outside a frame
}

RenderSystem::Redraw RenderSystem::plan(const std::vector<Camera*>& cameras,
                                        const std::vector<SpriteRenderer*>& sprites, Rect& part) {
  // Everything a frame is made of except what the canvases' lists hold (their versions say that).
  m_key.clear();
  KeyWriter key(m_key);
  const int w = m_surface->width(), h = m_surface->height();
  key.put(w, h, screenFramebuffer());
  // A frame shows the same pixels when drawn again only when every target's colour starts cleared: the
  // first camera on the screen clears all of it (or no camera draws there), and those drawing into
  // textures clear theirs.
  bool repeatable = true, firstOnScreen = true;
  for (const Camera* c : cameras) {
    const RenderTexture* rt = c->targetTexture();
    Rect r = c->pixelRect();
    CameraClearFlags flags = c->clearFlags();
    key.put(c->GetInstanceID(), c->depth(), rt ? rt->GetInstanceID() : 0, rt ? rt->width() : 0, rt ? rt->height() : 0, r, flags, c->backgroundColor(),
            c->cullingMask(), c->projectionMatrix() * c->worldToCameraMatrix());
    bool clears = flags == CameraClearFlags::Skybox || flags == CameraClearFlags::SolidColor;
    if (rt) {
      repeatable = repeatable && clears;
    } else if (firstOnScreen) {
      firstOnScreen = false;
      repeatable = repeatable && clears && r.x <= 0 && r.y <= 0 && r.xMax() >= float(w) && r.yMax() >= float(h);
    }
  }
  for (const SpriteRenderer* s : sprites) {
    const Sprite* sprite = s->sprite().get();
    const Texture2D* t = sprite->texture();
    key.put(s->GetInstanceID(), sprite->GetInstanceID(), t ? t->GetInstanceID() : 0, t ? t->version() : 0, sprite->rect(), sprite->pivot(), sprite->pixelsPerUnit(),
            s->transform() ? s->transform()->localToWorldMatrix() : Matrix4x4{}, s->color(), s->flipX(), s->flipY(),
            SortingLayer::GetLayerValueFromName(s->sortingLayerName()), s->sortingOrder(), s->gameObject()->layer());
  }
  for (const UiLayer& l : m_layers) {
    key.put(l.camera, l.sortingLayerValue, l.sortingOrder, l.list, l.layer);
    if (!l.list) continue;
    key.put(l.list->transform);
    // By instance id: a texture or material made where a destroyed one was is another one.
    for (const DrawCommand& c : l.list->commands)
      key.put(c.material ? c.material->GetInstanceID() : 0, c.material ? c.material->drawVersion() : 0,
              c.texture ? c.texture->GetInstanceID() : 0, c.texture ? c.texture->version() : 0);
  }
  // The overlay layer's lists: any change to them redraws the frame.
  for (const DrawList* l : m_overlays) {
    if (l->version == 0) repeatable = false;  // of unknown content
    key.put(l, l->version, l->transform);
  }
  if (!repeatable || m_redrawAll || m_key != m_lastKey) return Redraw::All;
  // The same lists in the same places: what changed, changed inside lists that say where.
  Rect damage = m_marked;
  bool changed = m_marked.width > 0 && m_marked.height > 0;
  for (const UiLayer& l : m_layers) {
    if (!l.list) continue;
    auto drawn = m_drawn.find(l.list);
    if (drawn == m_drawn.end() || l.list->version == 0) return Redraw::All;
    if (l.list->version == drawn->second) continue;
    if (l.list->changedFrom == 0 || l.list->changedFrom != drawn->second) return Redraw::All;
    changed = true;
    Rect area = l.list->changedArea;
    if (area.width <= 0 && area.height <= 0) continue;
    Rect viewport{0, 0, float(w), float(h)};
    if (l.camera) {
      auto at = std::find(cameras.begin(), cameras.end(), l.camera);
      if (at == cameras.end()) continue;  // no camera draws it
      if ((*at)->targetTexture()) return Redraw::All;
      int mask = l.camera->cullingMask();
      if (l.layer >= 0 && l.layer <= 31 && !(mask & (1 << l.layer))) continue;
      viewport = l.camera->pixelRect();
    }
    Rect px;
    if (!toPixels(l.list->transform, area, viewport, px)) return Redraw::All;
    damage = unite(damage, px);
  }
  if (!changed) return Redraw::Nothing;
  // Whole pixels, one more on each side for what rounding may reach, inside the screen.
  float x0 = std::max(0.f, std::floor(damage.xMin()) - 1), y0 = std::max(0.f, std::floor(damage.yMin()) - 1);
  float x1 = std::min(float(w), std::ceil(damage.xMax()) + 1), y1 = std::min(float(h), std::ceil(damage.yMax()) + 1);
  if (!(damage.width > 0 && damage.height > 0) || x1 <= x0 || y1 <= y0) return Redraw::Nothing;
  part = {x0, y0, x1 - x0, y1 - y0};
  // Most of the screen: drawing it all costs the same, without the scissor.
  return part.width * part.height > 0.5f * float(w) * float(h) ? Redraw::All : Redraw::Part;
}

void RenderSystem::renderFrame() {
  m_surface->makeCurrent();
  m_surface->resize(Screen::width(), Screen::height());
  m_layers.clear();
  if (auto& source = globals().uiSource) source(m_layers);
  m_overlays.clear();
  if (auto& source = globals().overlaySource) source(m_overlays);

  std::vector<SpriteRenderer*> sprites = visibleSprites();

  std::vector<Camera*> cameras = Camera::allCameras();
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
  // Cameras drawing into textures go first, so the screen's cameras can show what they drew.
  std::stable_partition(cameras.begin(), cameras.end(), [](const Camera* c) { return c->targetTexture(); });

  Rect part;
  Redraw redraw = plan(cameras, sprites, part);
  bool exposed = m_surface->takeExposed();
  if (redraw == Redraw::Nothing) {
    // The screen keeps the last frame; a window shows it again only when it lost it.
    if (exposed) present();
    RenderStats::get().endFrame();
    return;
  }
  if (redraw == Redraw::Part) m_gl->setFrameClip(&part);
  m_spriteRuns = 0;
  RenderStats::get().frame.redrawnPixels =
      redraw == Redraw::Part ? int64_t(part.width * part.height) : int64_t(m_surface->width()) * m_surface->height();

  bindScreen();
  if (std::none_of(cameras.begin(), cameras.end(), [](const Camera* c) { return !c->targetTexture(); }))
    m_gl->clear(Color::black());
  // A partial frame changes nothing a texture camera sees: their textures stand.
  for (Camera* c : cameras)
    if (redraw == Redraw::All || !c->targetTexture()) drawCamera(*c, m_layers, sprites);

  // Overlay canvases over everything, in screen pixels.
  bindScreen();
  std::vector<Item> overlay;
  size_t seq = 0;
  for (const UiLayer& l : m_layers)
    if (!l.camera && l.list) overlay.push_back({l.sortingLayerValue, l.sortingOrder, seq++, nullptr, l.list});
  if (!overlay.empty() || !m_overlays.empty()) {
    m_gl->clearStencil();
    drawItems(overlay, Matrix4x4{});
    // The overlay layer last, each list in its own transform.
    for (const DrawList* list : m_overlays) m_gl->draw(*list);
  }
  m_gl->setFrameClip(nullptr);
  m_lastKey.swap(m_key);
  m_drawn.clear();
  for (const UiLayer& l : m_layers)
    if (l.list) m_drawn[l.list] = l.list->version;
  m_redrawAll = false;
  m_marked = {};
  m_gl->endFrame();
  present();
  RenderStats::get().endFrame();
}

ImageData RenderSystem::captureScreen() {
  m_surface->makeCurrent();
  bindScreen();
  ImageData img;
  img.width = m_surface->width();
  img.height = m_surface->height();
  int x = 0, y = 0;
  img.pixels = m_gl->readPixels(x, y, img.width, img.height);
  return img;
}

// The file is closed before the check so that a failed final flush is caught too; a file that
// could not be opened shows up at the same check.
bool RenderSystem::writeScreenshot(const std::string& path, std::string& error) {
  ImageData img = captureScreen();
  std::vector<uint8_t> png = encodePng(img.width, img.height, img.pixels);
  if (png.empty()) {
    error = "could not encode the picture";
    return false;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  out.close();
  if (!out) {
    error = "could not write the file";
    return false;
  }
  return true;
}

bool RenderSystem::readPixelsInto(Texture2D& texture, Rect source, int destX, int destY) {
  m_surface->makeCurrent();
  // The active render texture, else the screen as last drawn (a still frame is what the screen shows).
  RenderTexture* rt = RenderTexture::active();
  auto* target = rt ? dynamic_cast<GpuRenderTarget*>(rt->gpu.get()) : nullptr;
  if (rt) {
    if (!target || !target->alive()) return true;  // never drawn into: nothing to copy
    m_gl->bindTarget(target->framebuffer, target->width, target->height);
  } else {
    bindScreen();
  }
  int x = int(source.x), y = int(source.y), w = int(source.width), h = int(source.height);
  if (w <= 0 || h <= 0) return true;
  // The part of the rect inside the target, then of that the part landing inside the texture: a source
  // pixel (sx, sy) lands on (destX + sx - x, destY + sy - y).
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, m_gl->targetWidth()), y1 = std::min(y + h, m_gl->targetHeight());
  const int tw = texture.width(), th = texture.height();
  x0 = std::max(x0, x - destX);
  y0 = std::max(y0, y - destY);
  x1 = std::min(x1, x - destX + tw);
  y1 = std::min(y1, y - destY + th);
  if (x1 <= x0 || y1 <= y0) return true;
  texture.writePixels([&](std::span<Color32> pixels) {
    Color32* at = pixels.data() + size_t(destY + y0 - y) * size_t(tw) + size_t(destX + x0 - x);
    m_gl->readPixels(x0, y0, x1 - x0, y1 - y0, at, tw);
  });
  return true;
}

}  // namespace korva
