#pragma once
// A text with two kinds of inline markup: images (emoji), placed over the text's line as child image
// objects, and links, drawn in blue, whose clicks report the link's name to a script callback.
//
//   <quad name=smile size=32 width=1 />        an image: the sprite "smile", 32 x 32
//   see <a href=shop>the shop</a>!             a link named "shop" around the text "the shop"
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace korva::host {

// Positions come from the text's layout, one quad per UTF-16 unit of the drawn string (markup included).
// Images are the image components of children named "InlineImage", made as needed and disabled when not;
// other child images are left alone. A link gets one click box per line it covers.
class LinkImageText : public Text, public IPointerClickHandler {
  KORVA_OBJECT(LinkImageText, Text)
 public:
  // One link of the current text: its vertex range (first and last vertex of the link text's quads),
  // its name, and its click boxes in the text's local coordinates (one per line, rebuilt with the
  // geometry).
  struct HrefInfo {
    int startIndex = 0;
    int endIndex = 0;
    std::string name;
    std::vector<Rect> boxes;
  };
  using HrefClickEvent = std::function<void(std::string)>;
  using SpriteLoader = std::function<Sprite*(std::string)>;

  // The name object of the child images this text shows its inline images with.
  static constexpr const char* kInlineImageName = "InlineImage";

  // Marks the geometry dirty as the text does, then converts the links and updates the inline images.
  void SetVerticesDirty() override;
  // The link conversion: each link's markup becomes its text in "<color=blue>" ... "</color>", and the
  // links are recorded (their vertex ranges count UTF-16 units of the result).
  virtual std::string GetOutputText(const std::string& outputText);
  // Calls onHrefClick with the name of the first link whose box holds the press position.
  void OnPointerClick(PointerEventData& e) override;

  // Called with a link's name when a click lands on it.
  const HrefClickEvent& onHrefClick() const { return m_OnHrefClick; }
  void setOnHrefClick(HrefClickEvent fn) { m_OnHrefClick = std::move(fn); }
  // Loads an inline image's sprite by name for every LinkImageText; without one, the sprites come from
  // the atlas "Textures/ui/UIEmojis.png" through the asset manager.
  static const SpriteLoader& funLoadSprite() { return loader(); }
  static void setFunLoadSprite(SpriteLoader fn) { loader() = std::move(fn); }

  // The string drawn (the text after the link conversion), the links and the image pool, as they are.
  const std::string& outputText() const { return m_OutputText; }
  const std::vector<HrefInfo>& hrefInfos() const { return m_HrefInfos; }
  const std::vector<Ref<Image>>& imagesPool() const { return m_ImagesPool; }

  // Registers the component type (safe to repeat).
  static void registerType();

 protected:
  // The text's geometry for the converted string; then each inline image is placed over its box (the
  // box's quad collapses to a point) and the links' click boxes are measured.
  void OnPopulateMesh(VertexHelper& vh) override;
  const std::string& drawnText() const override { return m_OutputText; }

 private:
  void updateInlineImages();
  Image* makeInlineImage();
  void measureLinks(const VertexHelper& vh);
  static SpriteLoader& loader();

  std::string m_OutputText;
  std::vector<Ref<Image>> m_ImagesPool;
  std::vector<int> m_ImagesVertexIndex;
  std::vector<HrefInfo> m_HrefInfos;
  HrefClickEvent m_OnHrefClick;
};

}  // namespace korva::host
