/*
 * Loads a UI tree from prefab text, runs a frame so that the canvas is scaled and drawn, and
 * checks component fields and the number of draw commands against the text. The live tree is then
 * written back to text, parsed and instantiated again, so a value has to survive reading, writing
 * and a second reading. Each parse is asserted before its result is dereferenced, and each new
 * tree gets a frame before it is inspected.
 */
#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/PrefabWriter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace korva {
namespace {

using UiPrefabTest = test::EngineTest;

// A UI tree written as a prefab file comes up drawn, and writes back the same values.
TEST_F(UiPrefabTest, AUiTreeLoadsFromAPrefabAndWritesBack) {
  auto prefab = Prefab::FromText(R"json({
    "name": "Canvas", "rect": true,
    "components": [
      {"type": "Canvas", "fields": {"m_SortingOrder": 4, "m_RenderMode": "ScreenSpaceOverlay"}},
      {"type": "CanvasScaler", "fields": {"m_UiScaleMode": "ScaleWithScreenSize", "m_ReferenceResolution": [540, 960]}}
    ],
    "children": [
      {"name": "Panel", "rect": true, "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [200, 100]}},
        {"type": "Image", "fields": {"m_Color": "#FF000080", "m_Type": "Filled", "m_FillMethod": "Radial180",
                                     "m_FillAmount": 0.5, "m_RaycastTarget": false}},
        {"type": "Mask", "fields": {"m_ShowMaskGraphic": false}},
        {"type": "Outline", "fields": {"m_EffectDistance": [2, -2]}}
      ], "children": [
        {"name": "Label", "rect": true, "components": [
          {"type": "Text", "fields": {"m_Text": "Hello", "m_FontSize": 30, "m_Alignment": "MiddleCenter",
                                      "m_HorizontalOverflow": "Overflow", "m_FontStyle": "Bold"}}
        ]}
      ]}
    ]
  })json",
                                 "ui.prefab");
  ASSERT_TRUE(prefab);
  GameObject* root = Instantiate(*prefab);
  frames(1);
  auto* canvas = root->GetComponent<Canvas>();
  ASSERT_TRUE(canvas);
  EXPECT_EQ(canvas->sortingOrder(), 4);
  // Width and height give the same ratio, 1080 / 540 = 1920 / 960 = 2, so the factor does not
  // depend on which side is matched.
  EXPECT_NEAR(canvas->scaleFactor(), 2, 1e-4f);  // 1080x1920 against 540x960
  auto* img = root->transform()->Find("Panel")->gameObject()->GetComponent<Image>();
  EXPECT_EQ(img->imageType(), Image::Type::Filled);
  EXPECT_EQ(img->fillMethod(), Image::FillMethod::Radial180);
  EXPECT_FALSE(img->raycastTarget());
  auto* text = root->transform()->Find("Panel/Label")->gameObject()->GetComponent<Text>();
  EXPECT_EQ(text->text(), "Hello");
  EXPECT_EQ(text->alignment(), TextAnchor::MiddleCenter);
  EXPECT_EQ(text->fontStyle(), FontStyle::Bold);
  // Mask write, text tested against it, mask erase.
  EXPECT_EQ(canvas->drawList().commands.size(), 3u);

  std::string written = WritePrefab(root);
  EXPECT_NE(written.find("\"m_FillMethod\""), std::string::npos) << written;
  auto again = Prefab::FromText(written, "again.prefab");
  ASSERT_TRUE(again);
  GameObject* copy = Instantiate(*again);
  frames(1);
  auto* t2 = copy->transform()->Find("Panel/Label")->gameObject()->GetComponent<Text>();
  // Font size and effect distance are not checked on the first tree; they come out right here only
  // if the first load, the writer and the second load all keep them.
  EXPECT_EQ(t2->fontSize(), 30);
  EXPECT_EQ(copy->transform()->Find("Panel")->gameObject()->GetComponent<Outline>()->effectDistance(),
            (Vector2{2, -2}));
}

}  // namespace
}  // namespace korva
