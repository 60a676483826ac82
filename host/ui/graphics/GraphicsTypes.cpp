/*
 * Runs the registerType of ten component types in turn and keeps no state of its own.
 */
#include "host/ui/graphics/GraphicsTypes.h"

#include "host/ui/graphics/BrokenLineImage.h"
#include "host/ui/graphics/CTextLineFeed.h"
#include "host/ui/graphics/CircleImage.h"
#include "host/ui/graphics/CustomImage.h"
#include "host/ui/graphics/GradientColor.h"
#include "host/ui/graphics/GraphicOutline.h"
#include "host/ui/graphics/LinkImageText.h"
#include "host/ui/graphics/RoundRectangleImage.h"
#include "host/ui/graphics/TextNonBreakingSpace.h"
#include "host/ui/graphics/TextSpacing.h"

namespace korva::host {

// A type is registered here only through its own line below; RadioButton and
// NoviceGuideEditorUtils have a registerType too, which this function does not call.
void registerGraphicsTypes() {
  BrokenLineImage::registerType();
  CircleImage::registerType();
  CustomImage::registerType();
  GradientColor::registerType();
  GraphicOutline::registerType();
  RoundRectangleImage::registerType();
  TextNonBreakingSpace::registerType();
  TextSpacing::registerType();
  LinkImageText::registerType();
  CTextLineFeed::registerType();
}

}  // namespace korva::host
