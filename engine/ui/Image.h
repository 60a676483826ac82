#pragma once
// Images: a sprite drawn simple, sliced by its border, tiled, or filled; and raw images of a texture.
#include "engine/assets/Sprite.h"
#include "engine/ui/Graphic.h"

namespace korva {

class Image : public Graphic {
  KORVA_OBJECT(Image, Graphic)
 public:
  enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  enum class OriginHorizontal { Left = 0, Right = 1 };
  enum class OriginVertical { Bottom = 0, Top = 1 };
  enum class Origin90 { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };
  enum class Origin180 { Bottom = 0, Left = 1, Top = 2, Right = 3 };
  enum class Origin360 { Bottom = 0, Right = 1, Top = 2, Left = 3 };

  Image();

  // The sprite shown unless an override sprite is set.
  Sprite* sprite() const { return m_Sprite.get(); }
  void setSprite(Sprite* s);
  // A sprite shown instead of the sprite while set (the sprite itself is kept).
  Sprite* overrideSprite() const { return m_OverrideSprite ? m_OverrideSprite.get() : m_Sprite.get(); }
  void setOverrideSprite(Sprite* s);
  // The sprite that is drawn: the override sprite, else the sprite.
  Sprite* activeSprite() const { return overrideSprite(); }

  // How the sprite fills the rect (scripts see it as "type").
  Type imageType() const { return m_Type; }
  void setImageType(Type t) { setGeometryValue(m_Type, t); }
  // Keeps the sprite's aspect ratio inside the rect (simple and filled images).
  bool preserveAspect() const { return m_PreserveAspect; }
  void setPreserveAspect(bool v) { setGeometryValue(m_PreserveAspect, v); }
  // Whether a sliced or tiled image draws its centre.
  bool fillCenter() const { return m_FillCenter; }
  void setFillCenter(bool v) { setGeometryValue(m_FillCenter, v); }
  FillMethod fillMethod() const { return m_FillMethod; }
  void setFillMethod(FillMethod m) { setGeometryValue(m_FillMethod, m); }
  // Part of the image drawn by a filled image, 0..1.
  float fillAmount() const { return m_FillAmount; }
  void setFillAmount(float a);
  // Direction of a radial fill.
  bool fillClockwise() const { return m_FillClockwise; }
  void setFillClockwise(bool v) { setGeometryValue(m_FillClockwise, v); }
  // Where the fill starts: the value of the method's origin enumeration.
  int fillOrigin() const { return m_FillOrigin; }
  void setFillOrigin(int o) { setGeometryValue(m_FillOrigin, o); }
  // Scales the sprite's pixels-per-unit (sliced borders and tiles).
  float pixelsPerUnitMultiplier() const { return m_PixelsPerUnitMultiplier; }
  void setPixelsPerUnitMultiplier(float v) { setGeometryValue(m_PixelsPerUnitMultiplier, v); }

  // Sprite pixels per canvas unit: the sprite's pixels-per-unit over the canvas's reference.
  float pixelsPerUnit() const;
  // True when the drawn sprite has a nine-slice border.
  bool hasBorder() const;
  // The drawn sprite's size in canvas units (0 without a sprite).
  float preferredWidth() const;
  float preferredHeight() const;
  // Sizes the rect to the sprite's native size.
  void SetNativeSize();

  Texture2D* mainTexture() const override;

  // A sprite's rect in its texture, normalised (x min, y min, x max, y max); all zero without a sprite.
  static Vector4 spriteOuterUV(const Sprite* sprite);

  template <class D>
  static void describe(D& d) {
    d.enumeration("Image.Type")
        .value("Simple", Type::Simple)
        .value("Sliced", Type::Sliced)
        .value("Tiled", Type::Tiled)
        .value("Filled", Type::Filled);
    d.enumeration("Image.FillMethod")
        .value("Horizontal", FillMethod::Horizontal)
        .value("Vertical", FillMethod::Vertical)
        .value("Radial90", FillMethod::Radial90)
        .value("Radial180", FillMethod::Radial180)
        .value("Radial360", FillMethod::Radial360);
    d.enumeration("Image.OriginHorizontal")
        .value("Left", OriginHorizontal::Left)
        .value("Right", OriginHorizontal::Right);
    d.enumeration("Image.OriginVertical")
        .value("Bottom", OriginVertical::Bottom)
        .value("Top", OriginVertical::Top);
    d.enumeration("Image.Origin90")
        .value("BottomLeft", Origin90::BottomLeft)
        .value("TopLeft", Origin90::TopLeft)
        .value("TopRight", Origin90::TopRight)
        .value("BottomRight", Origin90::BottomRight);
    d.enumeration("Image.Origin180")
        .value("Bottom", Origin180::Bottom)
        .value("Left", Origin180::Left)
        .value("Top", Origin180::Top)
        .value("Right", Origin180::Right);
    d.enumeration("Image.Origin360")
        .value("Bottom", Origin360::Bottom)
        .value("Right", Origin360::Right)
        .value("Top", Origin360::Top)
        .value("Left", Origin360::Left);
    using I = Image;
    d.property("sprite", getter<&I::sprite>, setter<&I::setSprite>).prefab("m_Sprite");
    d.property("overrideSprite", getter<&I::overrideSprite>, setter<&I::setOverrideSprite>);
    d.property("type", getter<&I::imageType>, setter<&I::setImageType>).prefab("m_Type");
    d.property("preserveAspect", getter<&I::preserveAspect>, setter<&I::setPreserveAspect>)
        .prefab("m_PreserveAspect");
    d.property("fillCenter", getter<&I::fillCenter>, setter<&I::setFillCenter>).prefab("m_FillCenter");
    d.property("fillMethod", getter<&I::fillMethod>, setter<&I::setFillMethod>).prefab("m_FillMethod");
    d.property("fillAmount", getter<&I::fillAmount>, setter<&I::setFillAmount>).prefab("m_FillAmount");
    d.property("fillClockwise", getter<&I::fillClockwise>, setter<&I::setFillClockwise>)
        .prefab("m_FillClockwise");
    d.property("fillOrigin", getter<&I::fillOrigin>, setter<&I::setFillOrigin>).prefab("m_FillOrigin");
    d.property("pixelsPerUnitMultiplier", getter<&I::pixelsPerUnitMultiplier>,
               setter<&I::setPixelsPerUnitMultiplier>)
        .prefab("m_PixelsPerUnitMultiplier");
    d.property("pixelsPerUnit", getter<&I::pixelsPerUnit>);
    d.property("hasBorder", getter<&I::hasBorder>);
    d.property("preferredWidth", getter<&I::preferredWidth>);
    d.property("preferredHeight", getter<&I::preferredHeight>);
  }

 protected:
  // The image geometry of the current settings (subclasses may add their own instead).
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  Ref<Sprite> m_Sprite;
  Ref<Sprite> m_OverrideSprite;
  Type m_Type = Type::Simple;
  bool m_PreserveAspect = false;
  bool m_FillCenter = true;
  FillMethod m_FillMethod = FillMethod::Radial360;
  float m_FillAmount = 1;
  bool m_FillClockwise = true;
  int m_FillOrigin = 0;
  float m_PixelsPerUnitMultiplier = 1;
};

// A texture (any, not only a sprite's) drawn over the rect with a UV rect.
class RawImage : public Graphic {
  KORVA_OBJECT(RawImage, Graphic)
 public:
  Texture2D* texture() const { return m_Texture.get(); }
  void setTexture(Texture2D* t);
  // The part of the texture drawn, in normalised coordinates.
  Rect uvRect() const { return m_UVRect; }
  void setUVRect(Rect r);
  // Sizes the rect to the texture's size scaled by the UV rect.
  void SetNativeSize();
  Texture2D* mainTexture() const override;

  template <class D>
  static void describe(D& d) {
    d.property("texture", getter<&RawImage::texture>, setter<&RawImage::setTexture>).prefab("m_Texture");
    d.property("uvRect", getter<&RawImage::uvRect>, setter<&RawImage::setUVRect>).prefab("m_UVRect");
  }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  Ref<Texture2D> m_Texture;
  Rect m_UVRect{0, 0, 1, 1};
};

}  // namespace korva
