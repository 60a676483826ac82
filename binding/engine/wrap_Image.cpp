// Image and RawImage for scripts, with the image enumerations.
#include "binding/Class.h"
#include "binding/engine/EngineWraps.h"
#include "engine/ui/Image.h"

namespace korva::binding {

// Registers the image enumerations first and then the two picture components, Image and RawImage.
// Both build on Graphic, so colour, material and raycast settings come from there and are not
// bound again. An Image draws from a sprite and has type and fill settings, while a RawImage has a
// texture and a uvRect instead. The enumerations take their numbers from the C++ enumerators, so
// the order of the value lines does not set them.
void wrap_Image(State& s) {
  beginEnum<Image::Type>(s, "Image.Type")
      .value("Simple", Image::Type::Simple)
      .value("Sliced", Image::Type::Sliced)
      .value("Tiled", Image::Type::Tiled)
      .value("Filled", Image::Type::Filled);
  // The fill method decides which of the origin enumerations below fits: Horizontal and Vertical
  // have one each, and Radial90, Radial180 and Radial360 go with Origin90, Origin180 and
  // Origin360.
  beginEnum<Image::FillMethod>(s, "Image.FillMethod")
      .value("Horizontal", Image::FillMethod::Horizontal)
      .value("Vertical", Image::FillMethod::Vertical)
      .value("Radial90", Image::FillMethod::Radial90)
      .value("Radial180", Image::FillMethod::Radial180)
      .value("Radial360", Image::FillMethod::Radial360);
  beginEnum<Image::OriginHorizontal>(s, "Image.OriginHorizontal")
      .value("Left", Image::OriginHorizontal::Left)
      .value("Right", Image::OriginHorizontal::Right);
  beginEnum<Image::OriginVertical>(s, "Image.OriginVertical")
      .value("Bottom", Image::OriginVertical::Bottom)
      .value("Top", Image::OriginVertical::Top);
  // A quarter circle turns around a corner, so these origins are corners, where the other origin
  // enumerations name edges.
  beginEnum<Image::Origin90>(s, "Image.Origin90")
      .value("BottomLeft", Image::Origin90::BottomLeft)
      .value("TopLeft", Image::Origin90::TopLeft)
      .value("TopRight", Image::Origin90::TopRight)
      .value("BottomRight", Image::Origin90::BottomRight);
  beginEnum<Image::Origin180>(s, "Image.Origin180")
      .value("Bottom", Image::Origin180::Bottom)
      .value("Left", Image::Origin180::Left)
      .value("Top", Image::Origin180::Top)
      .value("Right", Image::Origin180::Right);
  // Has the same four names as Origin180 but in another order, so a value of one must not be
  // assumed to have the same number in the other.
  beginEnum<Image::Origin360>(s, "Image.Origin360")
      .value("Bottom", Image::Origin360::Bottom)
      .value("Right", Image::Origin360::Right)
      .value("Top", Image::Origin360::Top)
      .value("Left", Image::Origin360::Left);
  // The script name "type" is bound to imageType and setImageType. pixelsPerUnit, hasBorder,
  // preferredWidth and preferredHeight have a getter only.
  beginClass<Image, Graphic>(s, "Image")
      .property<&Image::sprite, &Image::setSprite>("sprite")
      .property<&Image::overrideSprite, &Image::setOverrideSprite>("overrideSprite")
      .property<&Image::imageType, &Image::setImageType>("type")
      .property<&Image::preserveAspect, &Image::setPreserveAspect>("preserveAspect")
      .property<&Image::fillCenter, &Image::setFillCenter>("fillCenter")
      .property<&Image::fillMethod, &Image::setFillMethod>("fillMethod")
      .property<&Image::fillAmount, &Image::setFillAmount>("fillAmount")
      .property<&Image::fillClockwise, &Image::setFillClockwise>("fillClockwise")
      .property<&Image::fillOrigin, &Image::setFillOrigin>("fillOrigin")
      .property<&Image::pixelsPerUnitMultiplier, &Image::setPixelsPerUnitMultiplier>(
          "pixelsPerUnitMultiplier")
      .property<&Image::pixelsPerUnit>("pixelsPerUnit")
      .property<&Image::hasBorder>("hasBorder")
      .property<&Image::preferredWidth>("preferredWidth")
      .property<&Image::preferredHeight>("preferredHeight")
      .method<&Image::SetNativeSize>("SetNativeSize");
  // Derives from Graphic and not from Image, so sprite, type and the fill properties do not exist
  // on it.
  beginClass<RawImage, Graphic>(s, "RawImage")
      .property<&RawImage::texture, &RawImage::setTexture>("texture")
      .property<&RawImage::uvRect, &RawImage::setUVRect>("uvRect")
      .method<&RawImage::SetNativeSize>("SetNativeSize");
}

}  // namespace korva::binding
