/*
 * Turns queued input events into a per-frame state that game code polls. The simulate calls and
 * setAcceleration only append to one queue; beginFrame clears what belonged to the last frame,
 * then applies events in order until one has to wait. Keys and mouse buttons share one range of
 * slots in the held, down and up bitsets, while touches live in a list and carry their own phase.
 * The queries read that state without changing it, so their answers hold steady between two
 * beginFrame calls.
 */
#include "engine/core/Input.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace korva {

namespace {
constexpr int kKeySlots = Input::kKeySlots;
constexpr int kMouseButtons = 7;

#define KORVA_KEYCODE_ENTRY(name, value) {#name, KeyCode::name},
// Entries follow the order of KORVA_KEYCODES, which must stay ascending by value because
// keyCodeName searches this table by bisection.
constexpr KeyCodeName kKeyCodeNames[] = {KORVA_KEYCODES(KORVA_KEYCODE_ENTRY)};
#undef KORVA_KEYCODE_ENTRY

using Event = Input::Event;
// The state by a short name, for the helpers below.
Input::State& g = Input::s;
// Outside the state: the window that set it outlives an engine reset.
std::function<void(bool, Rect)> g_textInputHandler;

// What changed in the frame being applied: a second change of the same thing waits a frame.
struct FrameChanges {
  // Covers mouse buttons too, as slots 323 to 329. Touches need no entry, since their phase tells
  // applyTouch when to wait.
  std::bitset<kKeySlots> keys;
};

void push(Event e) {
  g.queue.push_back(std::move(e));
}

// Slot 0 is KeyCode::None, so it can be neither queued as a key nor reported as held.
bool validSlot(int code) {
  return code > 0 && code < kKeySlots;
}

bool ended(const Touch& t) {
  return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
}

Touch* findTouch(int finger) {
  for (Touch& t : g.touches)
    if (t.fingerId == finger) return &t;
  return nullptr;
}

// Applies a key or button change; false when the slot already changed this frame.
bool applySlot(int code, bool down, FrameChanges& changes) {
  // A repeated press of a held key is consumed here without setting down again. A press and
  // release queued together take two frames: the release finds its slot in changes and waits.
  if (g.held[code] == down) return true;
  if (changes.keys[code]) return false;
  changes.keys[code] = true;
  g.held[code] = down;
  (down ? g.down : g.up)[code] = true;
  return true;
}

bool applyTouch(const Event& e) {
  auto ignored = std::find(g.ignoredFingers.begin(), g.ignoredFingers.end(), e.finger);
  if (ignored != g.ignoredFingers.end()) {
    // The finger stays ignored until it lifts, even if multi-touch is switched on meanwhile; after
    // that its id can start a new touch.
    if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled) g.ignoredFingers.erase(ignored);
    return true;
  }
  Touch* t = findTouch(e.finger);
  bool ending = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled;
  if (!t) {
    // The end of a finger that is not tracked has nothing to close, so it is consumed.
    if (ending) return true;
    // A finger first seen moving is taken as touching down there.
    bool othersDown =
        std::any_of(g.touches.begin(), g.touches.end(), [](const Touch& o) { return !ended(o); });
    if (!g.multiTouch && othersDown) {
      g.ignoredFingers.push_back(e.finger);
      return true;
    }
    g.touches.push_back({e.finger, e.position, {}, TouchPhase::Began, std::max(1, e.tapCount)});
    return true;
  }
  // Lifting a finger that touched down this frame, or touching down again after it lifted this frame,
  // waits for the next frame so each phase is seen.
  if (ended(*t)) return false;
  if (ending && t->phase == TouchPhase::Began) return false;
  Vector2 moved = e.position - t->position;
  t->position = e.position;
  // Moves within a frame add up: 10 to 13 to 15 gives a delta of 5. In the frame a touch begins,
  // only its position follows and the delta stays zero.
  if (t->phase != TouchPhase::Began) t->deltaPosition += moved;
  if (ending)
    t->phase = e.phase;
  else if (t->phase != TouchPhase::Began && e.phase == TouchPhase::Moved)
    t->phase = TouchPhase::Moved;
  return true;
}

bool apply(const Event& e, FrameChanges& changes) {
  switch (e.kind) {
    case Event::Kind::Key:
      return applySlot(e.code, e.down, changes);
    case Event::Kind::Mouse:
      // Tested before the position is stored, so a button change that has to wait does not move
      // the mouse a frame early.
      if (e.code >= 0 && g.held[e.code] != e.down && changes.keys[e.code]) return false;
      g.mouse = e.position;
      g.mousePresent = true;
      return e.code < 0 || applySlot(e.code, e.down, changes);
    case Event::Kind::Scroll:
      g.scroll += e.position;
      return true;
    case Event::Kind::Touch:
      return applyTouch(e);
    case Event::Kind::Text:
      g.text += e.text;
      return true;
    case Event::Kind::Acceleration:
      g.acceleration = e.vector;
      return true;
  }
  return true;
}

// Button 2 gives slot 325; a button outside 0 to 6 gives -1, which the queries answer with false
// and simulateMouse queues as a plain move.
int mouseSlot(int button) {
  return button >= 0 && button < kMouseButtons ? static_cast<int>(KeyCode::Mouse0) + button : -1;
}
}  // namespace

// The reference g is bound to this object, so a reset has to assign into it.
Input::State Input::s;

std::span<const KeyCodeName> keyCodeNames() {
  return kKeyCodeNames;
}

std::string_view keyCodeName(KeyCode code) {
  auto it = std::lower_bound(std::begin(kKeyCodeNames), std::end(kKeyCodeNames), code,
                             [](const KeyCodeName& n, KeyCode c) { return n.code < c; });
  // The search stops at the first code not below the one asked for, so the unlisted value 10 lands
  // on Clear (12) and yields an empty name.
  return it != std::end(kKeyCodeNames) && it->code == code ? it->name : std::string_view{};
}

// Matches the exact spelling, and leaves out untouched when nothing matches.
bool keyCodeFromName(std::string_view name, KeyCode& out) {
  for (const KeyCodeName& n : kKeyCodeNames)
    if (n.name == name) {
      out = n.code;
      return true;
    }
  return false;
}

bool Input::GetKey(KeyCode key) {
  int c = static_cast<int>(key);
  return validSlot(c) && g.held[c];
}

bool Input::GetKeyDown(KeyCode key) {
  int c = static_cast<int>(key);
  return validSlot(c) && g.down[c];
}

bool Input::GetKeyUp(KeyCode key) {
  int c = static_cast<int>(key);
  return validSlot(c) && g.up[c];
}

bool Input::anyKey() {
  return g.held.any();
}

bool Input::anyKeyDown() {
  return g.down.any();
}

const std::string& Input::inputString() {
  return g.text;
}

bool Input::GetMouseButton(int button) {
  int c = mouseSlot(button);
  return c >= 0 && g.held[c];
}

bool Input::GetMouseButtonDown(int button) {
  int c = mouseSlot(button);
  return c >= 0 && g.down[c];
}

bool Input::GetMouseButtonUp(int button) {
  int c = mouseSlot(button);
  return c >= 0 && g.up[c];
}

Vector3 Input::mousePosition() {
  return g.mouse;
}

Vector2 Input::mouseScrollDelta() {
  return g.scroll;
}

bool Input::mousePresent() {
  return g.mousePresent;
}

int Input::touchCount() {
  return static_cast<int>(g.touches.size());
}

Touch Input::GetTouch(int index) {
  if (index < 0 || index >= touchCount()) {
    Log::error("Failed to get touch '" + std::to_string(index) + "': index out of range");
    return {};
  }
  return g.touches[index];
}

const std::vector<Touch>& Input::touches() {
  return g.touches;
}

bool Input::multiTouchEnabled() {
  return g.multiTouch;
}

// Takes effect at once rather than through the queue, and touches already tracked carry on.
void Input::setMultiTouchEnabled(bool enabled) {
  g.multiTouch = enabled;
}

Vector3 Input::acceleration() {
  return g.acceleration;
}

void Input::simulateKey(KeyCode key, bool down) {
  int c = static_cast<int>(key);
  if (!validSlot(c)) return;
  push({.kind = Event::Kind::Key, .code = c, .down = down});
}

void Input::simulateMouse(Vector2 position, int button, bool down) {
  push({.kind = Event::Kind::Mouse, .code = mouseSlot(button), .down = down, .position = position});
}

void Input::simulateScroll(Vector2 delta) {
  push({.kind = Event::Kind::Scroll, .position = delta});
}

void Input::simulateTouch(int fingerId, Vector2 position, TouchPhase phase, int tapCount) {
  push({.kind = Event::Kind::Touch,
        .position = position,
        .finger = fingerId,
        .phase = phase,
        .tapCount = tapCount});
}

void Input::simulateText(std::string_view text) {
  push({.kind = Event::Kind::Text, .text = std::string(text)});
}

void Input::setAcceleration(Vector3 acceleration) {
  push({.kind = Event::Kind::Acceleration, .vector = acceleration});
}

void Input::StartTextInput(Rect screenRect) {
  g.textInput = true;
  // Runs on every call, even when text input is already active, so a new rect reaches the handler.
  if (g_textInputHandler) g_textInputHandler(true, screenRect);
}

void Input::StopTextInput() {
  if (!g.textInput) return;
  g.textInput = false;
  if (g_textInputHandler) g_textInputHandler(false, {});
}

bool Input::textInputActive() {
  return g.textInput;
}

void Input::setTextInputHandler(std::function<void(bool, Rect)> handler) {
  g_textInputHandler = std::move(handler);
}

void Input::beginFrame() {
  g.down.reset();
  g.up.reset();
  g.scroll = {};
  g.text.clear();
  // Must come before the loop below, which overwrites the phase that marks a touch as ended.
  std::erase_if(g.touches, ended);
  for (Touch& t : g.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  FrameChanges changes;
  size_t applied = 0;
  while (applied < g.queue.size() && apply(g.queue[applied], changes)) ++applied;
  // The event that had to wait stays at the front. It goes through next frame, because the cleared
  // changes and touch phases leave nothing to block the first event.
  g.queue.erase(g.queue.begin(), g.queue.begin() + static_cast<long>(applied));
}

}  // namespace korva
