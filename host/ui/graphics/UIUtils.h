#pragma once
// User-interface functions for scripts: creating and re-parenting objects, resampling and rotating
// textures, screen captures, binding a camera to a raw image, conversions between the screen and a
// canvas, and bulk operations on an object's children. Missing arguments (a null object, texture or
// component) stop an operation with an error naming what is missing.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderTexture.h"

namespace korva {
class Behaviour;
class Camera;
class Canvas;
class Image;
class RawImage;
class RectTransform;
class Sprite;
class Texture2D;
}  // namespace korva

namespace korva::host {

class UIUtils {
 public:
  // Makes an empty object named `name` (the type's name without one) under `parent` at a local position
  // and local Euler angles; with a component type, adds one (on a rect transform for UI components) and
  // returns it.
  static GameObject* CreateGameObject(Transform* parent, const std::optional<std::string>& name,
                                      Vector3 position, Vector3 angle);
  static Component* CreateGameObject(Transform* parent, const std::optional<std::string>& name,
                                     Vector3 position, Vector3 angle, const TypeInfo* type);
  template <class T>
  static T* CreateGameObject(Transform* parent, const std::optional<std::string>& name, Vector3 position,
                             Vector3 angle) {
    return static_cast<T*>(CreateGameObject(parent, name, position, angle, T::staticType()));
  }
  // Puts a UI object under `parent` at its origin with scale 1, stretched by its anchors, or with the size
  // and offsets of `prefab`'s rect transform.
  static void AttachAndReset(GameObject* go, Transform* parent, GameObject* prefab = nullptr);

  // A new texture ceil(W * factor) x ceil(H * factor), resampled bilinearly; the source is unchanged.
  static Texture2D* ScaleTextureBilinear(Texture2D* originalTexture, float scaleFactor);
  // A new texture of ceil(size.x) x ceil(size.y), resampled bilinearly.
  static Texture2D* SizeTextureBilinear(Texture2D* originalTexture, Vector2 size);
  // A new texture of the same size with the picture turned counter-clockwise about its centre.
  static Texture2D* RotateTexture(Texture2D* texture, float eulerAngles);
  // A sprite over the whole texture, pivot at the lower-left corner; nullptr for no texture.
  static Sprite* TextureToSprite(Texture2D* texture);

  // Gives the camera a temporary render texture of the raw image's size (4x anti-aliased, bilinear, no
  // mipmaps) and shows it in the image; logs and returns when either is missing.
  static void GetCameraRawImage(RawImage* img, Camera* ca, int depthBuffer, RenderTextureFormat format);
  // The element's rect in the canvas's coordinates; throws when its position cannot be converted.
  static Rect GetRectInCanvas(const Canvas* canvas, const RectTransform* rectTrans);

  // Destroys every direct child's object (at the end of the frame), last child first.
  static void DestroyChildren(Transform* parent);
  // Activates or deactivates every direct child's object, first to last.
  static void SetAllChildrenActive(Transform* trans, bool active);
  // Sets the layer of the object and of its direct children (not deeper).
  static void SetAllChildrenLayer(Transform* tf, int layer);
  // Shows the sprite in target's image (added when missing) at the sprite's native size.
  static Image* AddImage(GameObject* target, Sprite* sprite);

  // The unit vector at `angle` degrees from +x.
  static Vector2 AngleToVector2D(float angle);
  // The angle in degrees between two vectors (0..180), negative for a counter-clockwise turn.
  static float VectorAngle(Vector2 from, Vector2 to);

  // Captures a rectangle of the frame at its end into a new 24-bit texture at `dest` and hands it to `ua`;
  // an empty rect means the whole screen. Runs on `mono` (stops if its object goes away first).
  static void PrintScreenNextFrame(Behaviour* mono, std::function<void(Texture2D*)> ua, Rect rect,
                                   Vector2 dest);
  // Captures a rectangle of the picture as it is now into a new 24-bit texture at `dest`.
  static Texture2D* PrintScreen(Rect rect, Vector2 dest);
  // A screen point in the canvas rect's local coordinates; (0, 0) when it cannot be converted.
  static Vector2 ScreenPointToLocalPoint(const Canvas* canvas, Vector3 mousePosition);

  // A world position in the canvas rect's local coordinates, projected through the camera the canvas is
  // drawn with (for an overlay canvas a world position is a screen position); false when it misses.
  static bool WorldToCanvasPoint(const Canvas* canvas, Vector3 world, Vector2& local);
  // The new 24-bit texture without mipmaps of a capture of `rect` (its size truncated).
  static Texture2D* NewCaptureTexture(Rect rect);
  // Copies `rect` of the current picture into the texture at `dest` (truncated) and applies it.
  static void CaptureInto(Texture2D* texture, Rect rect, Vector2 dest);
};

}  // namespace korva::host
