// How a selectable shows its state, for each transition: the tint of the colour block, the image's sprite
// of the sprite state, the object of the activation block. States are reached through the event system
// with the mouse (hover, press), the selected object, and a canvas group that turns interaction off.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/EngineFixture.h"
#include "engine/core/Input.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFixture.h"

namespace korva {
namespace {

using S = Selectable::State;

class SelectableTest : public test::EngineTest {
 protected:
  SelectableTest() {
    Canvas* canvas = test::makeCanvas(200, 100);
    auto* panel = test::makeChild<Image>(canvas, {0, 0, 200, 100}, "panel");
    panel->setRaycastTarget(false);
    group = panel->gameObject()->AddComponent<CanvasGroup>();
    image = test::makeChild<Image>(panel, {0, 0, 80, 40}, "button");  // screen x 60..140, y 30..70
    button = image->gameObject()->AddComponent<Button>();
    own = sprite();
    image->setSprite(own);
    for (S s : {S::Normal, S::Highlighted, S::Pressed, S::Selected, S::Disabled}) {
      // Each state's object is a child of the button with children of its own (a set shown together).
      auto* go = test::makeChild<RectTransform>(image, {0, 0, 10, 10}, "look")->gameObject();
      test::makeChild<Image>(go->transform(), {0, 0, 5, 5}, "part");
      objects[int(s)] = go;
    }
    frames(1);
  }
  Sprite* sprite() { return Sprite::Create(test::makeTexture(4, 4), {0, 0, 4, 4}); }
  void mouse(Vector2 p, int button = -1, bool down = false) {
    Input::simulateMouse(p, button, down);
    frames(1);
  }
  // Brings the button into a state through input and the event system.
  void reach(S s) {
    mouse({5, 5});
    EventSystem::SetSelectedGameObject(nullptr);
    group->setInteractable(true);
    frames(1);
    switch (s) {
      case S::Normal:
        break;
      case S::Highlighted:
        mouse({100, 50});
        break;
      case S::Pressed:
        mouse({100, 50}, 0, true);
        break;
      case S::Selected:
        EventSystem::SetSelectedGameObject(button->gameObject());
        break;
      case S::Disabled:
        group->setInteractable(false);
        break;
    }
    frames(1);
    // A press is let go again before the next state.
    if (s == S::Pressed) pressed = true;
  }
  void release() {
    if (pressed) mouse({5, 5}, 0, false);
    pressed = false;
  }
  CanvasGroup* group;
  Image* image;
  Button* button;
  Sprite* own;
  GameObject* objects[5] = {};
  bool pressed = false;
};

TEST_F(SelectableTest, EachTransitionShowsEveryState) {
  ColorBlock colors;
  colors.normalColor = {1, 1, 1, 1};
  colors.highlightedColor = {0.9f, 0.9f, 0.9f, 1};
  colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
  colors.selectedColor = {0.8f, 0.8f, 1, 1};
  colors.disabledColor = {0.3f, 0.3f, 0.3f, 0.5f};
  colors.colorMultiplier = 1;
  button->setColors(colors);
  SpriteState sprites{sprite(), sprite(), sprite(), sprite()};
  button->setSpriteState(sprites);
  ObjectActivationBlock block{objects[0], objects[1], objects[2], objects[3], objects[4]};
  button->setObjectStates(block);

  struct Case {
    S state;
    Color tint;
    Sprite* shown;
  } cases[] = {
      {S::Normal, colors.normalColor, own},
      {S::Highlighted, colors.highlightedColor, sprites.highlightedSprite.get()},
      {S::Pressed, colors.pressedColor, sprites.pressedSprite.get()},
      {S::Selected, colors.selectedColor, sprites.selectedSprite.get()},
      {S::Disabled, colors.disabledColor, sprites.disabledSprite.get()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.state));
    button->setTransition(Selectable::Transition::ColorTint);
    reach(c.state);
    EXPECT_EQ(button->currentState(), c.state);
    EXPECT_EQ(image->tint(), c.tint);
    release();

    button->setTransition(Selectable::Transition::SpriteSwap);
    EXPECT_EQ(image->tint(), Color::white()) << "leaving the tint takes it back";
    reach(c.state);
    EXPECT_EQ(image->activeSprite(), c.shown);
    EXPECT_EQ(image->sprite(), own) << "the image keeps its own sprite";
    release();

    button->setTransition(Selectable::Transition::ObjectActivation);
    EXPECT_EQ(image->activeSprite(), own) << "leaving the swap shows the own sprite again";
    reach(c.state);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(objects[i]->activeSelf(), i == int(c.state)) << "object " << i;
      EXPECT_EQ(objects[i]->transform()->GetChild(0)->gameObject()->activeInHierarchy(), i == int(c.state));
    }
    release();
  }
}

TEST_F(SelectableTest, AStateWithoutItsOwnLookShowsTheNormalOne) {
  button->setTransition(Selectable::Transition::SpriteSwap);
  SpriteState sprites;
  sprites.pressedSprite = sprite();
  button->setSpriteState(sprites);
  reach(S::Highlighted);
  EXPECT_EQ(image->activeSprite(), own);
  reach(S::Pressed);
  EXPECT_EQ(image->activeSprite(), sprites.pressedSprite.get());
  release();

  button->setTransition(Selectable::Transition::ObjectActivation);
  ObjectActivationBlock block;
  block.normalObject = objects[0];
  block.pressedObject = objects[2];
  block.disabledObject = objects[0];  // one object for two states
  button->setObjectStates(block);
  for (auto [state, active] :
       {std::pair{S::Highlighted, 0}, {S::Pressed, 2}, {S::Disabled, 0}, {S::Normal, 0}}) {
    reach(state);
    EXPECT_EQ(objects[0]->activeSelf(), active == 0) << int(state);
    EXPECT_EQ(objects[2]->activeSelf(), active == 2) << int(state);
    release();
  }
  EXPECT_TRUE(objects[1]->activeSelf()) << "objects outside the block are left alone";
}

}  // namespace
}  // namespace korva
