#pragma once
// The base of every UI graphic: colour, material, raycast target, and geometry rebuilt only when dirty.
#include <cstdint>

#include "engine/assets/Material.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Component.h"
#include "engine/core/Describe.h"
#include "engine/core/Math.h"
#include "engine/ui/VertexHelper.h"

namespace korva {

class Camera;
class Canvas;
class RectTransform;

// A graphic fills a vertex stream with its geometry (OnPopulateMesh) in its rect's local space; the
// enabled mesh effects of its object then change the stream in component order. The result is kept
// until something marks the geometry dirty; the UI pass rebuilds dirty graphics once per frame,
// before the canvases are drawn.
class Graphic : public Behaviour {
  KORVA_OBJECT(Graphic, Behaviour)
  bool requiresRectTransform() const override { return true; }

 public:
  ~Graphic() override;

  // The tint of every vertex.
  Color color() const { return m_Color; }
  void setColor(Color c);
  // A tint multiplied into the colour when drawing (a selectable's state), leaving the colour as set.
  Color tint() const { return m_tint; }
  void setTint(Color tint);
  // The colour the vertices get: the colour times the tint.
  Color drawnColor() const {
    return {m_Color.r * m_tint.r, m_Color.g * m_tint.g, m_Color.b * m_tint.b, m_Color.a * m_tint.a};
  }
  // The material drawn with; empty means the default UI material.
  Material* material() const { return m_Material.get(); }
  void setMaterial(Material* m);
  // The default material when none is set (nullptr: the renderer's default UI shader).
  virtual Material* defaultMaterial() const { return nullptr; }
  // The texture drawn: the graphic's own, else the material's main texture, else nullptr (white).
  virtual Texture2D* mainTexture() const;
  // Whether pointer raycasts may hit this graphic.
  bool raycastTarget() const { return m_RaycastTarget; }
  void setRaycastTarget(bool v) { m_RaycastTarget = v; }
  // Extra space around the rect for raycasts (left, bottom, right, top; negative grows the area).
  Vector4 raycastPadding() const { return m_RaycastPadding; }
  void setRaycastPadding(Vector4 p);
  // Whether enclosing masks clip this graphic.
  bool maskable() const { return m_Maskable; }
  void setMaskable(bool v);

  // The graphic's rect transform (nullptr on an object without one).
  RectTransform* rectTransform() const;
  // The nearest enabled canvas above (or on) this object.
  Canvas* canvas() const;
  // The rect in local space.
  Rect GetPixelAdjustedRect() const;

  // Marks the geometry dirty: rebuilt before the next draw.
  virtual void SetVerticesDirty();
  // Marks the material or texture dirty: the canvas batches again.
  virtual void SetMaterialDirty();
  // Marks the preferred size dirty (layout groups read it; the geometry follows).
  virtual void SetLayoutDirty();
  // All three.
  void SetAllDirty();
  bool verticesDirty() const { return m_verticesDirty; }

  // Rebuilds the geometry now: OnPopulateMesh, then every enabled mesh effect of the object in order.
  void Rebuild();
  // The geometry of the last rebuild (local space).
  const VertexHelper& mesh() const { return m_mesh; }
  // Counts rebuilds, so canvases can tell when a graphic's geometry changed.
  uint64_t meshVersion() const { return m_meshVersion; }
  // The bounds of the last rebuild's vertices (local space).
  Rect meshBounds() const { return m_meshBounds; }

  // True when a screen point hits the graphic's rect (with padding) as seen through the camera
  // (nullptr for an overlay canvas); for pointer raycasts, also checked against raycastTarget and groups.
  bool IsPointInside(Vector2 screenPoint, const Camera* eventCamera) const;
  // The pointer raycast test: enabled, raycast target, every enclosing group blocks raycasts, and inside.
  bool Raycast(Vector2 screenPoint, const Camera* eventCamera) const;

  void OnEnable() override;
  void OnDisable() override;

  template <class D>
  static void describe(D& d) {
    d.property("color", getter<&Graphic::color>, setter<&Graphic::setColor>).prefab("m_Color");
    d.property("material", getter<&Graphic::material>, setter<&Graphic::setMaterial>).prefab("m_Material");
    d.property("mainTexture", getter<&Graphic::mainTexture>);
    d.property("raycastTarget", getter<&Graphic::raycastTarget>, setter<&Graphic::setRaycastTarget>)
        .prefab("m_RaycastTarget");
    d.property("raycastPadding", getter<&Graphic::raycastPadding>, setter<&Graphic::setRaycastPadding>)
        .prefab("m_RaycastPadding");
    d.property("maskable", getter<&Graphic::maskable>, setter<&Graphic::setMaskable>).prefab("m_Maskable");
    d.property("rectTransform", getter<&Graphic::rectTransform>);
    d.property("canvas", getter<&Graphic::canvas>);
  }

 protected:
  Graphic();
  // The setter of a look setting that only the geometry shows: stores the value and marks the geometry
  // dirty when it changed.
  template <class V>
  void setGeometryValue(V& field, V value) {
    if (field == value) return;
    field = std::move(value);
    SetVerticesDirty();
  }
  // Fills the stream with the geometry; the default is one quad of the rect in the colour.
  virtual void OnPopulateMesh(VertexHelper& vh);
  // Whether the graphic draws in a rect without area (text may overflow any rect).
  virtual bool drawsWithoutArea() const { return false; }
  // The graphic's colour in 8 bits.
  Color32 color32() const { return Color32::from(drawnColor()); }
  void onDestroyObject() override;

 private:
  Color m_Color = Color::white();
  Ref<Material> m_Material;
  bool m_RaycastTarget = true;
  Vector4 m_RaycastPadding;
  bool m_Maskable = true;
  void watchRect();
  VertexHelper m_mesh;
  Color m_tint = Color::white();
  uint64_t m_meshVersion = 0;
  Rect m_meshBounds;
  int m_rectListener = 0;
  RectTransform* m_watchedRect = nullptr;
  bool m_verticesDirty = true;
  bool m_queued = false;
  friend class UISystem;
};

// A component that changes a graphic's geometry after the graphic filled it.
class BaseMeshEffect : public Behaviour {
  KORVA_OBJECT(BaseMeshEffect, Behaviour)
 public:
  // Changes the stream (called on every rebuild while the effect is enabled).
  virtual void ModifyMesh(VertexHelper& vh) = 0;
  // The graphic on the same object.
  Graphic* graphic() const;
  void OnEnable() override;
  void OnDisable() override;

  template <class D>
  static void describe(D& d) {
    d.property("graphic", getter<&BaseMeshEffect::graphic>);
  }

 protected:
  BaseMeshEffect() = default;
};

}  // namespace korva
