/*
 * Runs a single-line text field: it filters typed text and keys into m_Text, scrolls a window of
 * it into the text component, and draws a blinking caret. Update feeds input to ProcessTyped and
 * ProcessKey; edits then pass through changed, which refreshes the display before telling
 * listeners. Three index units meet here: m_caret is a byte offset into UTF-8, m_drawStart and
 * m_drawEnd count characters, and the text layout is indexed by UTF-16 units. Input is handled
 * only between beginEdit and endEdit, and since listeners may end the edit, m_editing is tested
 * again after steps that can call them.
 */
#include "engine/ui/InputField.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/core/RectTransformUtility.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

namespace korva {

namespace {

constexpr double kRepeatDelay = 0.5;  // seconds a held key waits before it repeats
constexpr double kRepeatInterval = 1 / 30.0;
constexpr int kMaxRepeatsPerFrame = 8;  // a long frame catches up this far, no further

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a character, which is
// what counting and stepping rely on.
bool continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Decodes the code point at s[i] into cp; returns its length, 0 for an invalid sequence.
size_t decodeAt(std::string_view s, size_t i, uint32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length: 110 means two bytes, 1110 three, 11110 four. A
  // stray continuation byte matches none and yields 0.
  size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
  // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
  for (size_t k = 1; k < len; ++k) {
    if (!continuation(s[i + k])) return 0;
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  // Overlong forms, surrogates and values past the last code point are not text.
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // C0 80, for example, decodes to 0 in two bytes, below the two-byte minimum of 0x80, and is
  // refused.
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Does no range check of its own; insert passes it code points from forEachCodePoint, which are
// valid or U+FFFD.
void encode(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// Calls fn(cp) for each code point; a byte that starts no valid sequence reads as U+FFFD.
template <class Fn>
void forEachCodePoint(std::string_view s, Fn&& fn) {
  for (size_t i = 0; i < s.size();) {
    uint32_t cp = 0;
    size_t len = decodeAt(s, i, cp);
    // Advancing by one byte after a bad one guarantees progress and lets decoding pick up again at
    // the next valid character.
    if (len == 0) cp = 0xFFFD, len = 1;
    fn(cp);
    i += len;
  }
}

// Agrees with forEachCodePoint only on well-formed UTF-8. Text that went through insert is
// well-formed, because it is encoded again there.
int charCount(std::string_view s) {
  int n = 0;
  for (char c : s) n += !continuation(c);
  return n;
}

// Steps over a whole character, so an offset on a boundary lands on the next one; at the end it
// stays put.
size_t nextBoundary(const std::string& s, size_t at) {
  if (at >= s.size()) return s.size();
  do ++at;
  while (at < s.size() && continuation(s[at]));
  return at;
}

size_t prevBoundary(const std::string& s, size_t at) {
  if (at == 0) return 0;
  do --at;
  while (at > 0 && continuation(s[at]));
  return at;
}

bool isSpace(const std::string& s, size_t at) {
  return s[at] == ' ' || s[at] == '\t';
}

// The start of the word before at (spaces before it skipped first).
size_t prevWord(const std::string& s, size_t at) {
  while (at > 0 && isSpace(s, prevBoundary(s, at))) at = prevBoundary(s, at);
  while (at > 0 && !isSpace(s, prevBoundary(s, at))) at = prevBoundary(s, at);
  // In "foo  bar", going back from 8 gives 5, and from 5 it skips both spaces and gives 0.
  return at;
}

// The start of the word after the one at `at` (the rest of this word and the spaces after it skipped).
size_t nextWord(const std::string& s, size_t at) {
  while (at < s.size() && !isSpace(s, at)) at = nextBoundary(s, at);
  while (at < s.size() && isSpace(s, at)) at = nextBoundary(s, at);
  return at;
}

// Bytes of the first n characters.
size_t byteOfChar(const std::string& s, int n) {
  // Counts past the end stop at the text's size, so callers need to guard only against negative
  // ones.
  size_t at = 0;
  for (int i = 0; i < n && at < s.size(); ++i) at = nextBoundary(s, at);
  return at;
}

bool isDigit(uint32_t cp) {
  return cp >= '0' && cp <= '9';
}

// Whether the content type lets cp go into text at byte offset at.
bool allows(InputField::ContentType type, uint32_t cp, const std::string& text, size_t at) {
  using CT = InputField::ContentType;
  if (type != CT::IntegerNumber && type != CT::DecimalNumber) return true;
  // The rules look at the text as built so far, so a run is judged character by character:
  // "1a-2.5" put into an empty integer field leaves "125".
  bool signFirst = !text.empty() && text[0] == '-';
  // Nothing goes in front of a leading sign.
  if (at == 0 && signFirst) return false;
  if (isDigit(cp)) return true;
  // A sign fits only at the very start, and a second one is already refused by the test above.
  if (cp == '-') return at == 0;
  if (cp == '.' && type == CT::DecimalNumber) return text.find('.') == std::string::npos;
  return false;
}

// The pen position of a UTF-16 code unit boundary in the generator's last layout.
float unitX(const TextGenerator& gen, int unit) {
  // The layout must hold at least one character, because back() needs one; callers test for that
  // first. A unit past the last character gives that character's right edge, where a caret at the
  // end stands.
  const auto& chars = gen.characters();
  if (unit < int(chars.size())) return chars[size_t(unit)].cursorPos.x;
  const UICharInfo& last = chars.back();
  return last.cursorPos.x + last.charWidth;
}

// Code points above 0xFFFF take a surrogate pair, so an emoji moves the layout index by two while
// counting as one character.
int utf16Units(uint32_t cp) {
  return cp > 0xFFFF ? 2 : 1;
}

}  // namespace

void InputFieldCaret::OnPopulateMesh(VertexHelper& vh) {
  InputField* field = m_owner.get();
  Rect r;
  // Leaving the mesh empty is how the caret disappears in the dark half of a blink.
  if (!field || !field->caretVisible() || !field->caretRect(r)) return;
  Text* t = field->textComponent();
  Color32 c = Color32::from(t ? t->drawnColor() : drawnColor());
  vh.AddRect(r, c);
}

void InputField::setText(std::string_view text) {
  assign(text, true);
}

void InputField::SetTextWithoutNotify(std::string_view text) {
  assign(text, false);
}

// Replaces the text by clearing it and passing the new one through insert, so assigned text obeys
// the same content type and limit as typed text. Listeners hear of it only if the filtered result
// differs: giving "12x" to an integer field that holds "12" stays silent.
void InputField::assign(std::string_view text, bool notify) {
  std::string incoming(text);  // the view may point into the text being replaced
  std::string old = std::move(m_Text);
  size_t oldCaret = m_caret;
  // A moved-from string has no specified content, so it is cleared before insert reads it.
  m_Text.clear();
  m_caret = 0;
  insert(incoming);
  // insert left the caret at the end. The old offset is put back, cut to the new length, and then
  // moved back if it fell inside a character.
  m_caret = std::min(oldCaret, m_Text.size());
  while (m_caret > 0 && m_caret < m_Text.size() && continuation(m_Text[m_caret])) --m_caret;
  showText();
  if (m_Text == old) return;
  caretMoved();
  if (notify) m_OnValueChanged.Invoke(m_Text);
}

// Adds what is allowed at the caret and moves the caret past it. Refused characters are dropped
// one by one while the rest still goes in. Returns whether anything was added; refreshing the
// display and notifying are left to the caller.
bool InputField::insert(std::string_view typed) {
  int count = charCount(m_Text);
  bool any = false;
  std::string piece;
  forEachCodePoint(typed, [&](uint32_t cp) {
    // Control characters are keys, never text.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return;
    // A limit of 0 means no limit. Characters are counted, not bytes, so an accented letter uses
    // up one.
    if (m_CharacterLimit > 0 && count >= m_CharacterLimit) return;
    if (!allows(m_ContentType, cp, m_Text, m_caret)) return;
    piece.clear();
    encode(cp, piece);
    m_Text.insert(m_caret, piece);
    m_caret += piece.size();
    ++count;
    any = true;
  });
  return any;
}

void InputField::setTextComponent(Text* t) {
  if (m_TextComponent.get() == t) return;
  // The caret object is a child of the old text component, so it has to go before the component is
  // replaced; during an edit a new one is made below.
  dropCaret();
  m_TextComponent = t;
  showText();
  if (m_editing) {
    ensureCaret();
    caretMoved();
  }
}

void InputField::setPlaceholder(Graphic* g) {
  m_Placeholder = g;
  showText();
}

void InputField::setCharacterLimit(int limit) {
  // Negative limits become 0, which lifts the limit. Text that is too long is cut on a character
  // boundary, and listeners are told through setText.
  m_CharacterLimit = std::max(0, limit);
  if (m_CharacterLimit > 0 && charCount(m_Text) > m_CharacterLimit)
    setText(m_Text.substr(0, byteOfChar(m_Text, m_CharacterLimit)));
}

void InputField::setContentType(ContentType type) {
  m_ContentType = type;
  // Passing the text through the filter again drops characters the new type forbids: "3.5" becomes
  // "35" when the type turns to integer.
  setText(std::string(m_Text));
  showText();
}

void InputField::setReadOnly(bool v) {
  m_ReadOnly = v;
  // An edit in progress ends with its text kept.
  if (v) endEdit(false);
}

void InputField::setCaretBlinkRate(float rate) {
  m_CaretBlinkRate = std::max(0.0f, rate);
  restartBlink();
}

void InputField::setCaretWidth(int width) {
  m_CaretWidth = std::max(1, width);
  // Besides moving the window, this marks the caret's mesh for rebuilding, which is what makes the
  // new width show.
  caretMoved();
}

int InputField::caretPosition() const {
  return charCount(std::string_view(m_Text).substr(0, m_caret));
}

void InputField::setCaretPosition(int characters) {
  m_caret = byteOfChar(m_Text, std::max(0, characters));
  caretMoved();
}

void InputField::ActivateInputField() {
  if (!IsActiveAndInteractable() || m_ReadOnly) return;
  // Selecting the object may already have begun the edit through OnSelect; beginEdit then returns
  // at once. The call is still needed when the object was selected before.
  if (EventSystem::currentSelectedGameObject() != gameObject())
    EventSystem::SetSelectedGameObject(gameObject());
  beginEdit();
}

void InputField::DeactivateInputField() {
  endEdit(false);
}

void InputField::beginEdit() {
  // Starting twice would overwrite m_before and lose the text that Escape brings back.
  if (m_editing || !IsActiveAndInteractable() || m_ReadOnly) return;
  m_editing = true;
  m_before = m_Text;
  m_caret = m_Text.size();
  m_heldKey = KeyCode::None;
  // m_editing must already be set here, because caretMoved scrolls the window to the caret only
  // during an edit.
  ensureCaret();
  caretMoved();
  // The platform's keyboard or input method goes near the field.
  Rect screen;
  if (auto* rt = objectCast<RectTransform>(transform())) {
    std::array<Vector3, 4> corners;
    rt->GetWorldCorners(corners);
    // The camera stays null for an overlay canvas, and also when no canvas is found.
    const Camera* cam = nullptr;
    Graphic* g = targetGraphic() ? targetGraphic() : m_TextComponent.get();
    if (Canvas* cv = g ? g->canvas() : nullptr; cv && cv->renderMode() != RenderMode::ScreenSpaceOverlay)
      cam = cv->drawCamera();
    Vector2 a = RectTransformUtility::WorldToScreenPoint(cam, corners[0]);
    Vector2 b = RectTransformUtility::WorldToScreenPoint(cam, corners[2]);
    // The minimum and the absolute differences keep the size from going negative when the two
    // corners come out swapped on screen.
    screen = {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
  }
  Input::StartTextInput(screen);
}

void InputField::endEdit(bool restore) {
  if (!m_editing) return;
  // Cleared before any listener runs, so a listener that deactivates the field comes back here and
  // returns at once instead of ending the edit twice.
  m_editing = false;
  m_heldKey = KeyCode::None;
  dropCaret();
  Input::StopTextInput();
  // Escape takes this path. Value listeners hear of the restored text before the end-of-edit
  // listeners do.
  if (restore && m_Text != m_before) {
    m_Text = m_before;
    m_caret = m_Text.size();
    showText();
    m_OnValueChanged.Invoke(m_Text);
  }
  // With the edit over, the window goes back to the start of the text.
  showText();
  m_OnEndEdit.Invoke(m_Text);
}

void InputField::changed() {
  showText();
  caretMoved();
  m_OnValueChanged.Invoke(m_Text);
}

std::string InputField::displayText() const {
  // One star per character, so for a password the layout index equals the character index and no
  // UTF-16 counting is needed.
  if (m_ContentType == ContentType::Password) return std::string(size_t(charCount(m_Text)), '*');
  return m_Text;
}

std::string InputField::shownText() const {
  if (m_ContentType == ContentType::Password) return std::string(size_t(m_drawEnd - m_drawStart), '*');
  size_t from = byteOfChar(m_Text, m_drawStart);
  return m_Text.substr(from, byteOfChar(m_Text, m_drawEnd) - from);
}

// Chooses the run of characters that fits the text component's width. It measures the whole text
// with its own generator, because the component's generator holds only the visible part. Without a
// component, text or layout the window starts at 0 and runs to the end.
void InputField::updateWindow() {
  int n = charCount(m_Text);
  m_drawStart = std::clamp(m_drawStart, 0, n);
  m_drawEnd = n;
  Text* t = m_TextComponent.get();
  if (!t || n == 0) {
    m_drawStart = 0;
    return;
  }
  Rect r = t->GetPixelAdjustedRect();
  std::string shown = displayText();
  if (!m_measure.Populate(shown, t->GetGenerationSettings(r.size())) || m_measure.characters().empty()) {
    m_drawStart = 0;
    return;
  }
  // The pen at every character boundary.
  std::vector<float> x;
  // One entry more than there are characters: x[i] is the pen before character i, and x[n] is the
  // end of the text.
  x.reserve(size_t(n) + 1);
  int unit = 0;
  x.push_back(unitX(m_measure, 0));
  bool password = m_ContentType == ContentType::Password;
  forEachCodePoint(m_Text, [&](uint32_t cp) {
    unit += password ? 1 : utf16Units(cp);
    x.push_back(unitX(m_measure, unit));
  });
  // Half a unit of slack keeps rounding from scrolling text that just fits.
  const float width = r.width + 0.5f;
  if (x[size_t(n)] - x[0] <= width) {
    m_drawStart = 0;
    return;
  }
  // A run that holds the caret: it starts no later than the caret, ends no earlier, and when the text
  // after it fits, starts as early as it can (so deleting at the end pulls earlier text back in).
  // Outside an edit the text shows from its start.
  int caret = m_editing ? caretPosition() : 0, start = std::min(m_drawStart, caret);
  while (x[size_t(caret)] - x[size_t(start)] > width) ++start;
  // With five characters 10 wide, a width of 30.5 and the caret at 5, start moves from 0 to 2 and
  // the window is 2 to 5. Moving the caret to 1 then makes it 1 to 4.
  int end = start;
  while (end < n && x[size_t(end) + 1] - x[size_t(start)] <= width) ++end;
  while (start > 0 && end == n && x[size_t(n)] - x[size_t(start) - 1] <= width) --start;
  m_drawStart = start;
  m_drawEnd = end;
}

void InputField::showText() {
  updateWindow();
  if (Text* t = m_TextComponent.get()) {
    // Indices into the shown string must be indices into the text: no markup, one line.
    t->setSupportRichText(false);
    t->setHorizontalOverflow(HorizontalWrapMode::Overflow);
    t->setText(shownText());
  }
  if (Graphic* p = m_Placeholder.get()) p->setEnabled(m_Text.empty());
}

void InputField::ensureCaret() {
  Text* t = m_TextComponent.get();
  // At most one caret exists at a time, so calling this again is harmless.
  if (m_caretObject || !t) return;
  GameObject* go = GameObject::Create("Caret", GameObject::TransformKind::Rect);
  auto* rt = static_cast<RectTransform*>(go->transform());
  rt->SetParent(t->transform(), false);
  // The text's own rect and pivot: the caret's local space is the text's.
  rt->setAnchorMin({0, 0});
  rt->setAnchorMax({1, 1});
  rt->setSizeDelta({0, 0});
  if (RectTransform* trt = t->rectTransform()) rt->setPivot(trt->pivot());
  rt->setAnchoredPosition({0, 0});
  auto* caret = go->AddComponent<InputFieldCaret>();
  // The caret lies over the text and must not catch presses meant for the field.
  caret->setRaycastTarget(false);
  caret->setOwner(this);
  m_caretObject = go;
  m_caretGraphic = caret;
}

void InputField::dropCaret() {
  // Hidden at once; gone at the end of the frame.
  if (GameObject* c = m_caretObject.get()) {
    c->SetActive(false);
    Object::Destroy(c);
  }
  // The object may live on until the end of the frame, so the references are cleared now to let
  // ensureCaret build a new one meanwhile.
  m_caretObject = nullptr;
  m_caretGraphic = nullptr;
}

void InputField::restartBlink() {
  // Every caret move starts the blink again in its visible half, so the caret stays solid while it
  // travels. Unscaled time keeps it blinking when game time is slowed or stopped.
  m_blinkStart = Time::unscaledTime();
  m_caretShown = true;
  if (InputFieldCaret* c = m_caretGraphic.get()) c->SetVerticesDirty();
}

void InputField::caretMoved() {
  // Outside an edit the window does not depend on the caret, so no new layout is needed.
  if (m_editing) showText();
  restartBlink();
}

void InputField::updateBlink() {
  bool shown = true;
  if (m_CaretBlinkRate > 0) {
    double period = 1.0 / m_CaretBlinkRate;
    // Visible for the first half of each period: at rate 2 the period is 0.5 seconds and the caret
    // shows for 0.25 of them. Rate 0 leaves it on.
    shown = std::fmod(Time::unscaledTime() - m_blinkStart, period) < period / 2;
  }
  // The mesh is rebuilt only when the phase flips, not each frame.
  if (shown == m_caretShown) return;
  m_caretShown = shown;
  if (InputFieldCaret* c = m_caretGraphic.get()) c->SetVerticesDirty();
}

// Gives the caret's rectangle in the text component's local space. It returns false without a text
// component, or when not even a single space can be laid out.
bool InputField::caretRect(Rect& out) {
  Text* t = m_TextComponent.get();
  if (!t) return false;
  Rect r = t->GetPixelAdjustedRect();
  TextGenerationSettings s = t->GetGenerationSettings(r.size());
  std::string shown = shownText();
  // Counted from the first visible character, since the layout holds only the window. In "a" plus
  // an emoji, a caret after the emoji has unit 3.
  int unit = 0;
  size_t from = byteOfChar(m_Text, m_drawStart);
  if (m_ContentType == ContentType::Password)
    unit = caretPosition() - m_drawStart;
  else if (m_caret > from)
    forEachCodePoint(std::string_view(m_Text).substr(from, m_caret - from),
                     [&](uint32_t cp) { unit += utf16Units(cp); });
  // The text's generator: the same text and settings as the text's own layout, so this costs no layout.
  TextGenerator& gen = t->cachedTextGenerator();
  float x = 0;
  if (!shown.empty() && gen.Populate(shown, s) && !gen.characters().empty() && !gen.lines().empty()) {
    x = unitX(gen, unit);
  } else {
    // An empty field: the caret stands where the alignment puts the first character.
    TextGenerator probe;
    if (!probe.Populate(" ", s) || probe.characters().empty() || probe.lines().empty()) return false;
    const UICharInfo& c = probe.characters().front();
    // The remainder by 3 picks the horizontal alignment: 0 uses the space's left edge, 1 its
    // middle, 2 its right edge. A centred space 8 wide starts at -4, so the caret lands on 0.
    x = c.cursorPos.x + c.charWidth * float(int(s.textAnchor) % 3) / 2;
    const UILineInfo& line = probe.lines().front();
    out = {x, line.topY - line.height, float(m_CaretWidth), line.height};
    return true;
  }
  const UILineInfo& line = gen.lines().front();
  // The line gives its top, while the rectangle wants its bottom edge, hence the subtraction.
  out = {x, line.topY - line.height, float(m_CaretWidth), line.height};
  return true;
}

// Puts the caret on the character boundary nearest the point, looking only at the visible window.
// If the point cannot be projected onto the text's plane, the caret stays where it is.
void InputField::MoveCaretToScreenPoint(Vector2 screenPoint, const Camera* eventCamera) {
  Text* t = m_TextComponent.get();
  if (!t || !t->rectTransform()) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(t->rectTransform(), screenPoint, eventCamera,
                                                                local))
    return;
  Rect r = t->GetPixelAdjustedRect();
  TextGenerator& gen = t->cachedTextGenerator();
  std::string shown = shownText();
  size_t from = byteOfChar(m_Text, m_drawStart), to = byteOfChar(m_Text, m_drawEnd);
  if (shown.empty() || !gen.Populate(shown, t->GetGenerationSettings(r.size())) || gen.characters().empty()) {
    m_caret = from;
    caretMoved();
    return;
  }
  // Walk the shown character boundaries (code points, whose UTF-16 units index the layout) to the nearest.
  size_t best = from;
  float bestDistance = std::abs(unitX(gen, 0) - local.x);
  int unit = 0;
  size_t byte = from;
  bool password = m_ContentType == ContentType::Password;
  forEachCodePoint(std::string_view(m_Text).substr(from, to - from), [&](uint32_t cp) {
    unit += password ? 1 : utf16Units(cp);
    byte = nextBoundary(m_Text, byte);
    // With boundaries at 0, 10 and 20, a press at 14 picks the one at 10. The strict comparison
    // leaves ties with the earlier boundary.
    if (float d = std::abs(unitX(gen, unit) - local.x); d < bestDistance) {
      bestDistance = d;
      best = byte;
    }
  });
  m_caret = best;
  caretMoved();
}

// Cases that change the text return after changed, which has already refreshed the caret. Pure
// moves, and erasing with nothing to erase, break out to caretMoved.
void InputField::ProcessKey(KeyCode key) {
  if (!m_editing) return;
  // With Control held, the arrows, Backspace and Delete go a word at a time (a password is one word).
  const bool words = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl);
  const bool password = m_ContentType == ContentType::Password;
  // Stepping over words in a password would give away where its spaces are, so there Control jumps
  // to the very start or end.
  auto back = [&](size_t at) {
    return !words ? prevBoundary(m_Text, at) : password ? 0 : prevWord(m_Text, at);
  };
  auto ahead = [&](size_t at) {
    return !words ? nextBoundary(m_Text, at) : password ? m_Text.size() : nextWord(m_Text, at);
  };
  switch (key) {
    case KeyCode::Backspace:
      if (m_caret > 0) {
        // With Control held in "foo bar" and the caret at 7, this erases from 4 and leaves "foo ".
        size_t from = back(m_caret);
        m_Text.erase(from, m_caret - from);
        m_caret = from;
        changed();
        return;
      }
      break;
    case KeyCode::Delete:
      if (m_caret < m_Text.size()) {
        m_Text.erase(m_caret, ahead(m_caret) - m_caret);
        changed();
        return;
      }
      break;
    case KeyCode::LeftArrow:
      m_caret = back(m_caret);
      break;
    case KeyCode::RightArrow:
      m_caret = ahead(m_caret);
      break;
    case KeyCode::Home:
      m_caret = 0;
      break;
    case KeyCode::End:
      m_caret = m_Text.size();
      break;
    case KeyCode::Return:
    case KeyCode::KeypadEnter:
      endEdit(false);
      return;
    case KeyCode::Escape:
      endEdit(true);
      return;
    default:
      return;
  }
  caretMoved();
}

void InputField::ProcessTyped(std::string_view typed) {
  // Start of the pending run of plain text. Whole runs are inserted together, so listeners hear
  // one change per run instead of one per character.
  size_t run = 0;
  auto flush = [&](size_t end) {
    if (end > run && m_editing && insert(typed.substr(run, end - run))) changed();
  };
  for (size_t i = 0; i < typed.size() && m_editing; ++i) {
    KeyCode key = KeyCode::None;
    switch (typed[i]) {
      case '\b':
        key = KeyCode::Backspace;
        break;
      case '\x7f':
        key = KeyCode::Delete;
        break;
      case '\n':
      case '\r':
        key = KeyCode::Return;
        break;
      case '\x1b':
        key = KeyCode::Escape;
        break;
      default:
        continue;
    }
    // Text before a control character goes in first, to keep the typing order: "ab\bc" inserts
    // "ab", erases the b, then adds "c", giving "ac".
    flush(i);
    run = i + 1;
    ProcessKey(key);
  }
  // After Return or Escape the edit is over and flush drops whatever followed.
  flush(typed.size());
}

// Records which key is held and replays it through ProcessKey. The first press is not handled here
// but by Update, so this only starts the delay; a newer press takes over from the older key.
void InputField::repeatHeldKeys() {
  static constexpr KeyCode kRepeating[] = {KeyCode::Backspace, KeyCode::Delete, KeyCode::LeftArrow,
                                           KeyCode::RightArrow};
  double now = Time::unscaledTime();
  for (KeyCode k : kRepeating)
    if (Input::GetKeyDown(k)) {
      m_heldKey = k;
      m_nextRepeat = now + kRepeatDelay;
      return;
    }
  if (m_heldKey == KeyCode::None) return;
  if (!Input::GetKey(m_heldKey)) {
    m_heldKey = KeyCode::None;
    return;
  }
  for (int n = 0; n < kMaxRepeatsPerFrame && now >= m_nextRepeat && m_editing; ++n) {
    ProcessKey(m_heldKey);
    m_nextRepeat += kRepeatInterval;
  }
  // Repeats still owed after the cap are dropped. A stall of half a second owes about 15, of which
  // 8 run, and the next comes one interval from now.
  if (now >= m_nextRepeat) m_nextRepeat = now + kRepeatInterval;
}

void InputField::OnSelect() {
  beginEdit();
}

void InputField::OnDeselect() {
  endEdit(false);
}

void InputField::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsActiveAndInteractable()) return;
  // A press on the field that is selected but no longer editing (after Return) edits again.
  if (!m_editing && EventSystem::currentSelectedGameObject() == gameObject()) beginEdit();
  // A press also moves the caret when the edit has only just begun, replacing the end position
  // that beginEdit set.
  if (m_editing) MoveCaretToScreenPoint(e.position, e.pointerPressRaycast.eventCamera);
}

void InputField::Update() {
  Selectable::Update();
  if (!m_editing) return;
  // The field can be made non-interactable in mid-edit; the edit then ends with its text kept.
  if (!IsActiveAndInteractable()) {
    endEdit(false);
    return;
  }
  if (const std::string& typed = Input::inputString(); !typed.empty()) ProcessTyped(typed);
  static constexpr KeyCode kKeys[] = {KeyCode::Backspace,  KeyCode::Delete,      KeyCode::LeftArrow,
                                      KeyCode::RightArrow, KeyCode::Home,        KeyCode::End,
                                      KeyCode::Return,     KeyCode::KeypadEnter, KeyCode::Escape};
  // Return, Escape or a listener can end the edit partway through, so later keys in the list are
  // skipped.
  for (KeyCode k : kKeys)
    if (m_editing && Input::GetKeyDown(k)) ProcessKey(k);
  if (m_editing) repeatHeldKeys();
  if (m_editing) updateBlink();
}

void InputField::OnEnable() {
  Selectable::OnEnable();
  // A loaded text may break the rules (a prefab edited by hand): it is shown as the field would keep it.
  SetTextWithoutNotify(std::string(m_Text));
  showText();
}

void InputField::OnDisable() {
  // Ending the edit before the selection is cleared means a resulting OnDeselect finds nothing
  // left to end.
  endEdit(false);
  if (EventSystem::currentSelectedGameObject() == gameObject()) EventSystem::SetSelectedGameObject(nullptr);
  Selectable::OnDisable();
}

void InputField::OnDestroy() {
  // The caret is parented to the text component, which may sit outside this field's hierarchy and
  // outlive it.
  dropCaret();
}

}  // namespace korva
