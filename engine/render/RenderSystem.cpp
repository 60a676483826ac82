#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <fstream>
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
  Texture2D* tex = sprite.texture();
  Rect px = sprite.rect();
  float ppu = sprite.pixelsPerUnit() > 0 ? sprite.pixelsPerUnit() : 100.f;
  float w = px.width / ppu, h = px.height / ppu;
  float x0 = -sprite.pivot().x * w, y0 = -sprite.pivot().y * h;
  float tw = tex ? float(tex->width()) : 1.f, th = tex ? float(tex->height()) : 1.f;
  float u0 = px.xMin() / tw, u1 = px.xMax() / tw, v0 = px.yMin() / th, v1 = px.yMax() / th;
  if (r.flipX()) std::swap(u0, u1);
  if (r.flipY()) std::swap(v0, v1);
  Matrix4x4 m = r.transform() ? r.transform()->localToWorldMatrix() : Matrix4x4{};
  Color32 c = Color32::from(r.color());
  auto base = uint32_t(list.vertices.size());
  list.vertices.push_back({m.MultiplyPoint({x0, y0, 0}), c, {u0, v0}, {}});
  list.vertices.push_back({m.MultiplyPoint({x0, y0 + h, 0}), c, {u0, v1}, {}});
  list.vertices.push_back({m.MultiplyPoint({x0 + w, y0 + h, 0}), c, {u1, v1}, {}});
  list.vertices.push_back({m.MultiplyPoint({x0 + w, y0, 0}), c, {u1, v0}, {}});
  for (uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u}) list.indices.push_back(base + i);
}
}  // namespace

// One thing a camera draws: a sprite renderer or a canvas's draw list, with its sort keys.
struct RenderSystem::Item {
  int layerValue = 0;
  int order = 0;
  size_t sequence = 0;
  const SpriteRenderer* sprite = nullptr;
  const DrawList* list = nullptr;
};

RenderSystem::RenderSystem(std::unique_ptr<RenderSurface> surface)
    : m_surface(std::move(surface)),
      m_gl(std::make_unique<GLRenderer>()),
      m_spriteMaterial(std::make_unique<Material>("Sprites/Default")) {}

RenderSystem::~RenderSystem() {
  if (m_surface) m_surface->makeCurrent();
  m_spriteLists.clear();
  m_gl.reset();
}

RenderSystem* RenderSystem::start(std::unique_ptr<RenderSurface> surface) {
  auto& g = globals();
  g.current.reset();
  g.current = std::make_unique<RenderSystem>(std::move(surface));
  return g.current.get();
}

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

void RenderSystem::bindScreen() {
  m_gl->bindTarget(m_surface->framebuffer(), m_surface->width(), m_surface->height());
  RenderTexture::setActive(nullptr);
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

DrawList& RenderSystem::spriteList(size_t index) {
  while (m_spriteLists.size() <= index) m_spriteLists.push_back(std::make_unique<DrawList>());
  DrawList& l = *m_spriteLists[index];
  l.clear();
  l.version = 0;
  return l;
}

void RenderSystem::drawItems(std::vector<Item>& items, const Matrix4x4& viewProjection) {
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.layerValue != b.layerValue) return a.layerValue < b.layerValue;
    if (a.order != b.order) return a.order < b.order;
    return a.sequence < b.sequence;
  });
  size_t runs = 0;
  for (size_t i = 0; i < items.size();) {
    if (items[i].list) {
      m_gl->draw(*items[i].list);
      ++i;
      continue;
    }
    // A run of sprites between canvases: one list, one command per texture change.
    DrawList& list = spriteList(runs++);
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
    m_gl->draw(list);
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

std::vector<SpriteRenderer*> RenderSystem::visibleSprites() const {
  std::vector<SpriteRenderer*> sprites;
  for (SpriteRenderer* s : SpriteRenderer::all())
    if (s->enabled() && s->gameObject() && s->gameObject()->activeInHierarchy() && s->sprite())
      sprites.push_back(s);
  return sprites;
}

void RenderSystem::renderCamera(Camera& camera) {
  m_surface->makeCurrent();
  drawCamera(camera, m_layers, visibleSprites());
  bindScreen();
}

void RenderSystem::renderFrame() {
  m_surface->makeCurrent();
  m_surface->resize(Screen::width(), Screen::height());
  m_layers.clear();
  if (auto& source = globals().uiSource) source(m_layers);

  std::vector<SpriteRenderer*> sprites = visibleSprites();

  std::vector<Camera*> cameras = Camera::allCameras();
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
  // Cameras drawing into textures go first, so the screen's cameras can show what they drew.
  std::stable_partition(cameras.begin(), cameras.end(), [](const Camera* c) { return c->targetTexture(); });

  bindScreen();
  if (std::none_of(cameras.begin(), cameras.end(), [](const Camera* c) { return !c->targetTexture(); }))
    m_gl->clear(Color::black());
  for (Camera* c : cameras) drawCamera(*c, m_layers, sprites);

  // Overlay canvases over everything, in screen pixels.
  bindScreen();
  std::vector<Item> overlay;
  size_t seq = 0;
  for (const UiLayer& l : m_layers)
    if (!l.camera && l.list) overlay.push_back({l.sortingLayerValue, l.sortingOrder, seq++, nullptr, l.list});
  m_overlays.clear();
  if (auto& source = globals().overlaySource) source(m_overlays);
  if (!overlay.empty() || !m_overlays.empty()) {
    glClearStencil(0);
    glStencilMask(0xFF);
    glClear(GL_STENCIL_BUFFER_BIT);
    drawItems(overlay, Matrix4x4{});
    // The overlay layer last, each list in its own transform.
    for (const DrawList* list : m_overlays) m_gl->draw(*list);
  }
  m_gl->endFrame();
  m_surface->present();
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
