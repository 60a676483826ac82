// The input field driven through real input: presses through the event system, typed text and keys
// through Input, checked against the text, the caret and the events a script would see.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/core/Input.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/PrefabWriter.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFixture.h"

namespace korva {
namespace {

using CT = InputField::ContentType;

// A key pressed and released with Control held.
struct Ctrl {
  KeyCode key;
};
// One step of an edit: text typed in a frame, or a key pressed and released.
using Step = std::variant<std::string, KeyCode, Ctrl>;

class InputFieldTest : public test::EngineTest {
 protected:
  InputFieldTest() {
    canvas = test::makeCanvas(400, 100);
    // The field's background fills the middle of the screen: (50, 30) to (350, 70).
    auto* background = test::makeChild<Image>(canvas, {0, 0, 300, 40}, "Field");
    field = background->gameObject()->AddComponent<InputField>();
    text = test::makeChild<Text>(background, {0, 0, 280, 40}, "Text");
    text->setFontSize(20);
    text->setColor({0, 0, 0, 1});
    text->setAlignment(TextAnchor::MiddleLeft);
    placeholder = test::makeChild<Text>(background, {0, 0, 280, 40}, "Placeholder");
    placeholder->setText("Name...");
    field->setTextComponent(text);
    field->setPlaceholder(placeholder);
    field->onValueChanged().AddListener([this](std::string v) { changes.push_back(v); });
    field->onEndEdit().AddListener([this](std::string v) { ends.push_back(v); });
    frames(1);
  }
  void tap(Vector2 p) {
    Input::simulateTouch(1, p, TouchPhase::Began);
    frames(1);
    Input::simulateTouch(1, p, TouchPhase::Ended);
    frames(1);
  }
  void play(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (auto* typed = std::get_if<std::string>(&s)) {
        Input::simulateText(*typed);
        frames(1);
      } else if (auto* chord = std::get_if<Ctrl>(&s)) {
        Input::simulateKey(KeyCode::LeftControl, true);
        frames(1);
        Input::simulateKey(chord->key, true);
        Input::simulateKey(chord->key, false);
        Input::simulateKey(KeyCode::LeftControl, false);
        frames(2);
      } else {
        Input::simulateKey(std::get<KeyCode>(s), true);
        Input::simulateKey(std::get<KeyCode>(s), false);
        frames(2);
      }
    }
  }
  InputFieldCaret* caret() {
    Transform* t = text->transform();
    return t->childCount() ? t->GetChild(0)->gameObject()->GetComponent<InputFieldCaret>() : nullptr;
  }
  // The pen x of a UTF-16 unit boundary in the text's layout (its local space).
  float boundaryX(int unit) {
    const auto& chars = text->cachedTextGenerator().characters();
    if (unit < int(chars.size())) return chars[size_t(unit)].cursorPos.x;
    return chars.back().cursorPos.x + chars.back().charWidth;
  }
  // A screen point at local x on the text's middle line (the text's rect is centred on the screen).
  Vector2 screenAt(float localX) { return {200 + localX, 50}; }

  Canvas* canvas;
  InputField* field;
  Text* text;
  Text* placeholder;
  std::vector<std::string> changes, ends;
};

struct EditCase {
  const char* name;
  CT type;
  int limit;
  const char* initial;
  std::vector<Step> steps;
  const char* text;
  int caret;
  std::vector<std::string> changes;  // onValueChanged values, in order
  std::vector<std::string> ends;     // onEndEdit values, in order
  const char* shown = nullptr;       // what the text component shows, when not the text
};

TEST_F(InputFieldTest, EditSequences) {
  using K = KeyCode;
  // clang-format off
  const EditCase cases[] = {
      {"typed text, one change per frame of typing", CT::Standard, 0, "", {std::string("hé"), std::string("llo")},
       "héllo", 5, {"hé", "héllo"}, {}},
      {"the limit counts characters, not bytes", CT::Standard, 3, "", {std::string("日本語です"), std::string("x")},
       "日本語", 3, {"日本語"}, {}},
      {"a character beyond U+FFFF is one character", CT::Standard, 2, "", {std::string("a😀b")}, "a😀", 2, {"a😀"}, {}},
      {"backspace takes a whole multi-byte character", CT::Standard, 0, "añ", {K::Backspace}, "a", 1, {"a"}, {}},
      {"backspace at the start and delete at the end change nothing", CT::Standard, 0, "ab",
       {K::Delete, K::Home, K::Backspace, K::LeftArrow}, "ab", 0, {}, {}},
      {"home and delete, end and backspace", CT::Standard, 0, "abc", {K::Home, K::Delete, K::End, K::Backspace}, "b",
       1, {"bc", "b"}, {}},
      {"arrows place the insertion", CT::Standard, 0, "aé😀", {K::LeftArrow, K::LeftArrow, std::string("x"), K::RightArrow,
       std::string("y")}, "axéy😀", 4, {"axé😀", "axéy😀"}, {}},
      {"typed control characters act as keys", CT::Standard, 0, "", {std::string("ab\bc\x1b")}, "", 0, {"ab", "a", "ac", ""},
       {""}},
      {"escape puts back the text from before the edit", CT::Standard, 0, "old", {std::string("new"), K::Escape}, "old",
       3, {"oldnew", "old"}, {"old"}},
      {"return ends the edit and later typing is ignored", CT::Standard, 0, "", {std::string("ok"), K::Return,
       std::string("zz"), K::Backspace}, "ok", 2, {"ok"}, {"ok"}},
      {"the keypad's enter ends the edit too", CT::Standard, 0, "", {std::string("1"), K::KeypadEnter}, "1", 1, {"1"},
       {"1"}},
      {"an integer takes digits and one leading minus", CT::IntegerNumber, 0, "", {std::string("-1a2-.3")}, "-123", 4,
       {"-123"}, {}},
      {"nothing goes in front of the sign", CT::IntegerNumber, 0, "-1", {K::Home, std::string("5-")}, "-1", 0, {}, {}},
      {"a decimal takes one point", CT::DecimalNumber, 0, "", {std::string("1.2.5")}, "1.25", 4, {"1.25"}, {}},
      {"a password shows asterisks", CT::Password, 0, "", {std::string("pä$$")}, "pä$$", 4, {"pä$$"}, {}, "****"},
      {"control moves and erases by words", CT::Standard, 0, "one  twö three", {Ctrl{K::LeftArrow},
       Ctrl{K::LeftArrow}, Ctrl{K::Backspace}, Ctrl{K::RightArrow}, Ctrl{K::Delete}}, "twö ", 4, {"twö three", "twö "},
       {}},
      {"a password is one word", CT::Password, 0, "ab cd", {Ctrl{K::LeftArrow}, Ctrl{K::Delete}}, "", 0, {""}, {}, ""},
  };
  // clang-format on
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    field->DeactivateInputField();
    field->setContentType(c.type);
    field->setCharacterLimit(c.limit);
    field->setText(c.initial);
    changes.clear();
    ends.clear();
    tap({100, 50});
    ASSERT_TRUE(field->isFocused());
    field->setCaretPosition(1 << 20);  // the end, whatever the tap chose
    play(c.steps);
    EXPECT_EQ(field->text(), c.text);
    EXPECT_EQ(field->caretPosition(), c.caret);
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(ends, c.ends);
    EXPECT_EQ(text->text(), c.shown ? c.shown : c.text);
    EXPECT_EQ(placeholder->enabled(), field->text().empty());
    // Leave the field unselected for the next case.
    tap({5, 5});
  }
}

TEST_F(InputFieldTest, APressSelectsAndAPressElsewhereEndsTheEdit) {
  auto* other = test::makeChild<Image>(canvas, {150, 0, 40, 40}, "Other");
  other->gameObject()->AddComponent<Button>();
  std::vector<std::pair<bool, Rect>> platform;  // what the window would be asked
  Input::setTextInputHandler([&](bool on, Rect r) { platform.emplace_back(on, r); });
  struct Unhook {
    ~Unhook() { Input::setTextInputHandler(nullptr); }
  } unhook;
  frames(1);
  EXPECT_TRUE(placeholder->enabled());
  tap({100, 50});
  EXPECT_EQ(EventSystem::currentSelectedGameObject(), field->gameObject());
  EXPECT_TRUE(field->isFocused());
  EXPECT_TRUE(Input::textInputActive());
  ASSERT_EQ(platform.size(), 1u);
  EXPECT_TRUE(platform[0].first);
  EXPECT_EQ(platform[0].second.position(), (Vector2{50, 30})) << "the field's rect on the screen";
  EXPECT_EQ(platform[0].second.size(), (Vector2{300, 40}));
  play({std::string("hi")});
  EXPECT_FALSE(placeholder->enabled());

  tap({350, 50});  // the button
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(Input::textInputActive());
  EXPECT_EQ(platform.size(), 2u);
  EXPECT_EQ(EventSystem::currentSelectedGameObject(), other->gameObject()) << "the button takes the selection";
  EXPECT_EQ(ends, std::vector<std::string>{"hi"});

  // After Return the field stays selected; a new press on it edits again, and so does a script.
  tap({100, 50});
  play({KeyCode::Return});
  EXPECT_FALSE(field->isFocused());
  tap({100, 50});
  EXPECT_TRUE(field->isFocused());
  field->DeactivateInputField();
  field->ActivateInputField();
  EXPECT_TRUE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"hi", "hi", "hi"}));

  // Disabling ends the edit and gives up the selection.
  field->setEnabled(false);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(EventSystem::currentSelectedGameObject(), nullptr);
  EXPECT_EQ(ends.size(), 4u);
  field->setEnabled(true);

  // Read-only and non-interactable fields never edit.
  field->setReadOnly(true);
  tap({100, 50});
  EXPECT_FALSE(field->isFocused());
  field->setReadOnly(false);
  field->setInteractable(false);
  tap({100, 50});
  EXPECT_FALSE(field->isFocused());
}

TEST_F(InputFieldTest, APressPlacesTheCaretAtTheNearestCharacterBoundary) {
  // "aé😀b": the emoji is two UTF-16 units of the layout but one character of the caret.
  field->setText("aé😀b");
  frames(1);
  tap(screenAt(-145));  // on the field, left of the text (which starts at -140)
  ASSERT_TRUE(field->isFocused());
  EXPECT_EQ(field->caretPosition(), 0) << "left of the text";
  struct {
    int unitLeft, unitRight;  // the layout units of the character clicked
    float at;                 // where in it (0: its left edge, 1: its right)
    int caret;
  } clicks[] = {{0, 1, 0.4f, 0}, {0, 1, 0.6f, 1}, {1, 2, 0.7f, 2},
                {2, 4, 0.3f, 2}, {2, 4, 0.8f, 3}, {4, 5, 0.9f, 4}};
  for (auto& c : clicks) {
    float x = boundaryX(c.unitLeft) + (boundaryX(c.unitRight) - boundaryX(c.unitLeft)) * c.at;
    tap(screenAt(x));
    EXPECT_EQ(field->caretPosition(), c.caret) << "at x " << x;
  }
  tap(screenAt(130));
  EXPECT_EQ(field->caretPosition(), 4) << "right of the text";

  // The caret's quad stands at the boundary in the text's colour, the line's height, caretWidth wide.
  field->setCaretWidth(2);
  field->setCaretPosition(2);
  frames(1);
  Rect r;
  ASSERT_TRUE(field->caretRect(r));
  EXPECT_FLOAT_EQ(r.x, boundaryX(2));
  EXPECT_FLOAT_EQ(r.width, 2);
  EXPECT_GT(r.height, 15);
  InputFieldCaret* c = caret();
  ASSERT_NE(c, nullptr);
  const auto& verts = c->mesh().vertices();
  ASSERT_EQ(verts.size(), 4u);
  EXPECT_FLOAT_EQ(verts[0].position.x, boundaryX(2));
  EXPECT_EQ(verts[0].color.r, 0);
  EXPECT_EQ(verts[0].color.a, 255);
  EXPECT_FALSE(c->raycastTarget());
}

TEST_F(InputFieldTest, TheCaretBlinksAndShowsAgainAfterEachKey) {
  field->setCaretBlinkRate(1);  // one second: shown for half of it, hidden for the other half
  tap({100, 50});
  InputFieldCaret* c = caret();
  ASSERT_NE(c, nullptr);
  auto shown = [&] { return c->mesh().vertices().size() == 4; };
  EXPECT_TRUE(shown()) << "visible at the start of an edit";
  frames(33);  // 0.55 s
  EXPECT_FALSE(shown());
  play({KeyCode::Home});
  EXPECT_TRUE(shown()) << "visible after a key";
  frames(60);  // one period later: shown again
  EXPECT_TRUE(shown());
  play({KeyCode::Return});
  EXPECT_EQ(caret(), nullptr) << "no caret outside an edit";
}

TEST_F(InputFieldTest, AHeldBackspaceRepeatsAfterADelay) {
  field->setText("abcdefghij");
  tap({100, 50});
  field->setCaretPosition(10);
  // Frames of 0.03 s: the repeats (at 0.5 s, then every 1/30 s) fall between frames.
  Input::simulateKey(KeyCode::Backspace, true);
  frames(1, 0.03);
  EXPECT_EQ(field->text(), "abcdefghi");
  frames(16, 0.03);  // held 0.48 s: still in the delay
  EXPECT_EQ(field->text(), "abcdefghi");
  frames(1, 0.03);  // 0.51 s: the first repeat
  EXPECT_EQ(field->text(), "abcdefgh");
  frames(2, 0.03);  // 0.57 s: two more
  EXPECT_EQ(field->text(), "abcdef");
  Input::simulateKey(KeyCode::Backspace, false);
  frames(30, 0.03);
  EXPECT_EQ(field->text(), "abcdef") << "released: no more repeats";
}

TEST_F(InputFieldTest, TextWiderThanTheFieldScrollsToKeepTheCaretInView) {
  const std::string digits = "0123456789012345678901234567890123456789";
  auto shownWidth = [&] {
    frames(1);
    int n = int(text->text().size());
    return boundaryX(n) - boundaryX(0);
  };
  tap({100, 50});
  play({digits});
  std::string shown = text->text();
  EXPECT_GT(shown.size(), 15u);
  EXPECT_LT(shown.size(), digits.size());
  EXPECT_TRUE(digits.ends_with(shown)) << shown << ": the run up to the caret at the end";
  EXPECT_LE(shownWidth(), 280.5f);
  Rect r;
  ASSERT_TRUE(field->caretRect(r));
  EXPECT_NEAR(r.x, boundaryX(int(shown.size())), 0.01f);
  EXPECT_LE(r.x, 140.5f) << "the caret inside the text's rect";

  play({KeyCode::Home});
  shown = text->text();
  EXPECT_TRUE(digits.starts_with(shown)) << shown;
  EXPECT_LE(shownWidth(), 280.5f);
  ASSERT_TRUE(field->caretRect(r));
  EXPECT_FLOAT_EQ(r.x, -140);

  // Scrolled to the end, a press picks among the characters shown.
  play({KeyCode::End});
  int first = int(digits.size() - text->text().size());
  tap(screenAt(boundaryX(3)));
  EXPECT_EQ(field->caretPosition(), first + 3);

  // Outside an edit the text shows from its start.
  play({KeyCode::End, KeyCode::Return});
  EXPECT_TRUE(digits.starts_with(text->text())) << text->text();

  // Taking characters off the end brings the start back in once everything fits.
  tap({100, 50});
  field->setCaretPosition(40);
  play(std::vector<Step>(25, KeyCode::Backspace));
  EXPECT_EQ(field->text(), digits.substr(0, 15));
  EXPECT_EQ(text->text(), field->text());
}

TEST_F(InputFieldTest, APrefabWrittenBetweenEditsLoadsAWorkingField) {
  field->setCharacterLimit(5);
  field->setContentType(CT::IntegerNumber);
  tap({100, 50});
  play({std::string("12"), KeyCode::Return});
  std::string written = WritePrefab(canvas->gameObject());
  EXPECT_EQ(written.find("\"name\": \"Caret\""), std::string::npos) << "the caret lives for the edit only";
  field->gameObject()->SetActive(false);

  auto prefab = Prefab::FromText(written, "field.prefab");
  ASSERT_TRUE(prefab);
  GameObject* copy = Instantiate(*prefab);
  frames(1);
  auto* again = copy->transform()->Find("Field")->gameObject()->GetComponent<InputField>();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->text(), "12");
  EXPECT_EQ(again->characterLimit(), 5);
  EXPECT_EQ(again->contentType(), CT::IntegerNumber);
  ASSERT_NE(again->textComponent(), nullptr);
  EXPECT_EQ(again->textComponent()->gameObject()->name(), "Text");
  tap({100, 50});
  ASSERT_TRUE(again->isFocused());
  again->setCaretPosition(2);
  play({std::string("3x4567")});
  EXPECT_EQ(again->text(), "12345");
  EXPECT_EQ(again->textComponent()->text(), "12345");
}

TEST_F(InputFieldTest, AListenerMayDestroyTheFieldAtOnce) {
  // Typed text with keys after it, and keys pressed in the same frame: a destroyed field (disabled on the
  // way, which ends its edit) edits no further and raises nothing more.
  for (const char* when : {"changed", "ended"}) {
    SCOPED_TRACE(when);
    int calls = 0;
    auto* box = test::makeChild<Image>(canvas, {0, 0, 300, 40}, "Doomed");
    auto* f = box->gameObject()->AddComponent<InputField>();
    f->setTextComponent(test::makeChild<Text>(box, {0, 0, 280, 40}, "Text"));
    if (std::string(when) == "changed")
      f->onValueChanged().AddListener([&calls, box](std::string) {
        ++calls;
        Object::DestroyImmediate(box->gameObject());
      });
    else
      f->onEndEdit().AddListener([&calls, box](std::string) {
        ++calls;
        Object::DestroyImmediate(box->gameObject());
      });
    f->ActivateInputField();
    ASSERT_TRUE(f->isFocused());
    Input::simulateText("ab\ncd\b");
    Input::simulateKey(KeyCode::Backspace, true);
    Input::simulateKey(KeyCode::Escape, true);
    frames(2);
    Input::simulateKey(KeyCode::Backspace, false);
    Input::simulateKey(KeyCode::Escape, false);
    frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(EventSystem::currentSelectedGameObject(), nullptr);
  }
}

TEST_F(InputFieldTest, SettingTheTextKeepsTheRules) {
  field->setCharacterLimit(4);
  // An invalid byte reads as U+FFFD, a character like any other.
  field->setText(std::string("ab\xff") + "cdef");
  EXPECT_EQ(field->text(), std::string("ab\xEF\xBF\xBD") + "c");
  EXPECT_EQ(changes, std::vector<std::string>{field->text()});
  field->SetTextWithoutNotify("xy");
  EXPECT_EQ(field->text(), "xy");
  EXPECT_EQ(changes.size(), 1u);
  field->setContentType(CT::IntegerNumber);
  field->setText("4x2");
  EXPECT_EQ(field->text(), "42");
  field->setCharacterLimit(1);
  EXPECT_EQ(field->text(), "4");
}

}  // namespace
}  // namespace korva
