#pragma once
// A single-line text entry widget: a press selects it and starts an edit, typed text goes in at a
// blinking caret, Return or a press elsewhere ends the edit, Escape puts back the text from before it.
#include <string>
#include <string_view>

#include "engine/core/EventList.h"
#include "engine/core/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextGenerator.h"

namespace korva {

class InputField;
class Text;

// The caret of an input field: one quad at the insertion point in the text's colour, on an object
// the field makes under its text for the length of an edit (same rect and pivot as the text, so both
// share one local space).
class InputFieldCaret : public Graphic {
  KORVA_OBJECT(InputFieldCaret, Graphic)
 public:
  // The field whose caret this draws.
  void setOwner(InputField* field) { m_owner = field; }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

 private:
  Ref<InputField> m_owner;
};

class InputField : public Selectable {
  KORVA_OBJECT(InputField, Selectable)
 public:
  enum class ContentType { Standard = 0, IntegerNumber = 1, DecimalNumber = 2, Password = 3 };
  using OnChangeEvent = EventList<std::string>;
  using SubmitEvent = EventList<std::string>;

  // The text entered; setting it keeps what the content type allows, up to the character limit, and
  // raises onValueChanged when it changed.
  const std::string& text() const { return m_Text; }
  void setText(std::string_view text);
  // Sets the text without raising onValueChanged.
  void SetTextWithoutNotify(std::string_view text);
  // The text graphic that shows the text (rich text off, one line that overflows the rect).
  Text* textComponent() const { return m_TextComponent.get(); }
  void setTextComponent(Text* t);
  // Shown instead of the text while the text is empty.
  Graphic* placeholder() const { return m_Placeholder.get(); }
  void setPlaceholder(Graphic* g);
  // Most characters (code points, not bytes) the text may hold; 0 for no limit.
  int characterLimit() const { return m_CharacterLimit; }
  void setCharacterLimit(int limit);
  // What may be typed: anything, an integer, a decimal number, or anything shown as asterisks.
  ContentType contentType() const { return m_ContentType; }
  void setContentType(ContentType type);
  // A read-only field shows its text but never starts an edit.
  bool readOnly() const { return m_ReadOnly; }
  void setReadOnly(bool v);
  // Caret blinks per second (0: always shown).
  float caretBlinkRate() const { return m_CaretBlinkRate; }
  void setCaretBlinkRate(float rate);
  // Caret width in canvas units.
  int caretWidth() const { return m_CaretWidth; }
  void setCaretWidth(int width);
  // The insertion point in characters from the start.
  int caretPosition() const;
  void setCaretPosition(int characters);
  // True while an edit is under way.
  bool isFocused() const { return m_editing; }
  // Selects the field and starts an edit (nothing when it is inactive, not interactable or read-only).
  void ActivateInputField();
  // Ends the edit, keeping the text.
  void DeactivateInputField();
  // Raised with the text after every change.
  OnChangeEvent& onValueChanged() { return m_OnValueChanged; }
  // Raised with the text when an edit ends (Return, a press elsewhere, Escape, deselection, disabling).
  SubmitEvent& onEndEdit() { return m_OnEndEdit; }

  // Applies one key press as the keyboard would while editing (Backspace, Delete, arrows, Home, End,
  // Return, Enter, Escape; with Control held, word by word); other keys do nothing.
  void ProcessKey(KeyCode key);
  // Applies typed text as the keyboard would while editing: printable characters go in at the caret;
  // '\b' erases back, DEL (0x7f) forward, '\n' or '\r' ends the edit and ESC (0x1b) cancels it.
  void ProcessTyped(std::string_view typed);
  // Moves the caret to the character boundary nearest a screen point (camera: nullptr for overlays).
  void MoveCaretToScreenPoint(Vector2 screenPoint, const Camera* eventCamera);
  // The caret's quad in the text's local space; false when there is no text component or font.
  bool caretRect(Rect& out);
  // Whether the caret shows in this frame's blink phase.
  bool caretVisible() const { return m_editing && m_caretShown; }

  void OnSelect() override;
  void OnDeselect() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  template <class D>
  static void describe(D& d) {
    d.enumeration("InputField.ContentType")
        .value("Standard", ContentType::Standard)
        .value("IntegerNumber", ContentType::IntegerNumber)
        .value("DecimalNumber", ContentType::DecimalNumber)
        .value("Password", ContentType::Password);
    using F = InputField;
    d.property("textComponent", getter<&F::textComponent>, setter<&F::setTextComponent>)
        .prefab("m_TextComponent");
    d.property("placeholder", getter<&F::placeholder>, setter<&F::setPlaceholder>).prefab("m_Placeholder");
    d.property("text", getter<&F::text>, setter<&F::setText>).prefab("m_Text");
    d.property("characterLimit", getter<&F::characterLimit>, setter<&F::setCharacterLimit>)
        .prefab("m_CharacterLimit");
    d.property("contentType", getter<&F::contentType>, setter<&F::setContentType>).prefab("m_ContentType");
    d.property("readOnly", getter<&F::readOnly>, setter<&F::setReadOnly>).prefab("m_ReadOnly");
    d.property("caretBlinkRate", getter<&F::caretBlinkRate>, setter<&F::setCaretBlinkRate>)
        .prefab("m_CaretBlinkRate");
    d.property("caretWidth", getter<&F::caretWidth>, setter<&F::setCaretWidth>).prefab("m_CaretWidth");
    d.property("caretPosition", getter<&F::caretPosition>, setter<&F::setCaretPosition>);
    d.property("isFocused", getter<&F::isFocused>);
  }

 private:
  Ref<Text> m_TextComponent;
  Ref<Graphic> m_Placeholder;
  std::string m_Text;
  int m_CharacterLimit = 0;
  ContentType m_ContentType = ContentType::Standard;
  bool m_ReadOnly = false;
  float m_CaretBlinkRate = 0.85f;
  int m_CaretWidth = 1;
  void beginEdit();
  void endEdit(bool restore);
  // Puts the text in (validated, limited); notify raises onValueChanged when it changed.
  void assign(std::string_view text, bool notify);
  // Inserts what the content type allows at the caret, up to the limit; true when anything went in.
  bool insert(std::string_view typed);
  void changed();
  void showText();
  void restartBlink();
  void updateBlink();
  // The caret's object lives for the edit only, so a tree written out between edits holds none.
  void ensureCaret();
  void dropCaret();
  void caretMoved();
  // The whole text as shown (asterisks for a password), and the run of it the text component shows.
  std::string displayText() const;
  std::string shownText() const;
  void updateWindow();
  void repeatHeldKeys();

  OnChangeEvent m_OnValueChanged;
  SubmitEvent m_OnEndEdit;
  bool m_editing = false;
  bool m_caretShown = false;
  size_t m_caret = 0;  // byte offset of the insertion point, on a character boundary
  std::string m_before;
  double m_blinkStart = 0;
  KeyCode m_heldKey = KeyCode::None;
  double m_nextRepeat = 0;
  int m_drawStart = 0, m_drawEnd = 0;  // the characters shown, when the text is wider than its rect
  TextGenerator m_measure;
  Ref<GameObject> m_caretObject;
  Ref<InputFieldCaret> m_caretGraphic;
};

}  // namespace korva
