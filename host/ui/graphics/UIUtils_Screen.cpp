// UIUtils: screen captures, a camera shown in a raw image, and conversions between the screen and a canvas.
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/core/Camera.h"
#include "engine/core/ObjectStore.h"
#include "engine/core/RectTransform.h"
#include "engine/core/RectTransformUtility.h"
#include "engine/core/Routine.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "host/Messages.h"
#include "host/scriptlib/LogUtils.h"
#include "host/scriptlib/WaitForUtils.h"
#include "host/ui/graphics/Required.h"
#include "host/ui/graphics/UIUtils.h"

namespace korva::host {

namespace {
const RectTransform& canvasRect(const Canvas& canvas, std::string_view operation) {
  return required(objectCast<RectTransform>(canvas.transform()), operation, "the canvas's rect transform");
}

// The capture of PrintScreenNextFrame: the texture is made when it is asked for, filled at the end of
// the frame.
Routine captureAtEndOfFrame(Ref<Texture2D> texture, Rect rect, Vector2 dest,
                            std::function<void(Texture2D*)> done) {
  co_await WaitForUtils::WaitFrame();
  Texture2D* t = texture.get();
  if (!t) co_return;  // the script destroyed it meanwhile
  UIUtils::CaptureInto(t, rect, dest);
  if (done) done(t);
}
}  // namespace

bool UIUtils::WorldToCanvasPoint(const Canvas* canvas, Vector3 world, Vector2& local) {
  const Canvas& c = required(canvas, "convert to canvas position", "the canvas");
  // The screen point the world position shows at: its (x, y) on an overlay canvas, whose world space is
  // the screen's pixels; through the canvas's camera on camera and world canvases.
  const Camera* camera = c.drawCamera();
  Vector2 screen = RectTransformUtility::WorldToScreenPoint(camera, world);
  return RectTransformUtility::ScreenPointToLocalPointInRectangle(
      &canvasRect(c, "convert to canvas position"), screen, camera, local);
}

Vector2 UIUtils::ScreenPointToLocalPoint(const Canvas* canvas, Vector3 mousePosition) {
  const Canvas& c = required(canvas, "convert screen point", "the canvas");
  Vector2 local;
  RectTransformUtility::ScreenPointToLocalPointInRectangle(
      &canvasRect(c, "convert screen point"), {mousePosition.x, mousePosition.y}, c.drawCamera(), local);
  return local;
}

Rect UIUtils::GetRectInCanvas(const Canvas* canvas, const RectTransform* rectTrans) {
  const RectTransform& element = required(rectTrans, "get rect in canvas", "the rect transform");
  Vector2 p;
  if (!WorldToCanvasPoint(canvas, element.position(), p)) throw std::runtime_error(msg::kRectInCanvas);
  Rect r = element.rect();
  Vector2 pivot = element.pivot();
  return {p.x - pivot.x * r.width, p.y - pivot.y * r.height, r.width, r.height};
}

void UIUtils::GetCameraRawImage(RawImage* img, Camera* ca, int depthBuffer, RenderTextureFormat format) {
  if (!img || img->isDestroyed() || !ca || ca->isDestroyed()) {
    LogUtils::Log(msg::kRawImageOrCamera);
    return;
  }
  const RectTransform* rect = img->rectTransform();
  Rect r = rect ? rect->rect() : Rect{};
  RenderTexture* texture = RenderTexture::GetTemporary(int(r.width), int(r.height), depthBuffer, format);
  texture->setUseMipMap(false);
  texture->filterMode = FilterMode::Bilinear;
  texture->setAntiAliasing(4);
  texture->Create();
  ca->setTargetTexture(texture);
  img->setTexture(texture);
}

Texture2D* UIUtils::NewCaptureTexture(Rect rect) {
  int w = int(rect.width), h = int(rect.height);
  if (w < 1 || h < 1 || w > kMaxTextureSize || h > kMaxTextureSize)
    throw std::runtime_error(msg::format(
        msg::kCaptureRect, {std::to_string(w) + "x" + std::to_string(h), std::to_string(kMaxTextureSize)}));
  return ObjectStore::create<Texture2D>(w, h, TextureFormat::RGB24, false);
}

void UIUtils::CaptureInto(Texture2D* texture, Rect rect, Vector2 dest) {
  Texture2D& t = required(texture, "capture the screen", "the texture");
  t.ReadPixels(rect, int(dest.x), int(dest.y));
  t.Apply();
}

Texture2D* UIUtils::PrintScreen(Rect rect, Vector2 dest) {
  Texture2D* texture = NewCaptureTexture(rect);
  CaptureInto(texture, rect, dest);
  return texture;
}

void UIUtils::PrintScreenNextFrame(Behaviour* mono, std::function<void(Texture2D*)> ua, Rect rect,
                                   Vector2 dest) {
  Behaviour& runner = required(mono, "capture the screen", "the component to run on");
  if (rect == Rect{0, 0, 0, 0}) rect = {0, 0, float(Screen::width()), float(Screen::height())};
  Texture2D* texture = NewCaptureTexture(rect);
  runner.StartCoroutine(captureAtEndOfFrame(texture, rect, dest, std::move(ua)));
}

}  // namespace korva::host
