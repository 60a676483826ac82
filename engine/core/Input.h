#pragma once
// Keys, mouse, touches and acceleration as game code reads them. Input arrives as queued events
// (from the runner's window or terminal, or from tests) and is applied at the input phase of the next
// frame, so a press or release is visible through the Down / Up queries for exactly one frame.
#include <bitset>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace korva {

// Every key code and its value, in one list so the enumeration and its names stay in step.
// clang-format off
#define KORVA_KEYCODES(KEY)                                                                                 \
  KEY(None, 0) KEY(Backspace, 8) KEY(Tab, 9) KEY(Clear, 12) KEY(Return, 13) KEY(Pause, 19)                  \
  KEY(Escape, 27) KEY(Space, 32)                                                                            \
  KEY(Exclaim, 33) KEY(DoubleQuote, 34) KEY(Hash, 35) KEY(Dollar, 36) KEY(Percent, 37)                      \
  KEY(Ampersand, 38) KEY(Quote, 39)                                                                         \
  KEY(LeftParen, 40) KEY(RightParen, 41) KEY(Asterisk, 42) KEY(Plus, 43) KEY(Comma, 44) KEY(Minus, 45)      \
  KEY(Period, 46) KEY(Slash, 47)                                                                            \
  KEY(Alpha0, 48) KEY(Alpha1, 49) KEY(Alpha2, 50) KEY(Alpha3, 51) KEY(Alpha4, 52) KEY(Alpha5, 53)           \
  KEY(Alpha6, 54) KEY(Alpha7, 55) KEY(Alpha8, 56) KEY(Alpha9, 57)                                           \
  KEY(Colon, 58) KEY(Semicolon, 59) KEY(Less, 60) KEY(Equals, 61) KEY(Greater, 62) KEY(Question, 63)        \
  KEY(At, 64)                                                                                               \
  KEY(LeftBracket, 91) KEY(Backslash, 92) KEY(RightBracket, 93) KEY(Caret, 94) KEY(Underscore, 95)          \
  KEY(BackQuote, 96)                                                                                        \
  KEY(A, 97) KEY(B, 98) KEY(C, 99) KEY(D, 100) KEY(E, 101) KEY(F, 102) KEY(G, 103) KEY(H, 104)              \
  KEY(I, 105) KEY(J, 106) KEY(K, 107) KEY(L, 108) KEY(M, 109)                                               \
  KEY(N, 110) KEY(O, 111) KEY(P, 112) KEY(Q, 113) KEY(R, 114) KEY(S, 115) KEY(T, 116) KEY(U, 117)           \
  KEY(V, 118) KEY(W, 119) KEY(X, 120) KEY(Y, 121) KEY(Z, 122)                                               \
  KEY(LeftCurlyBracket, 123) KEY(Pipe, 124) KEY(RightCurlyBracket, 125) KEY(Tilde, 126) KEY(Delete, 127)    \
  KEY(Keypad0, 256) KEY(Keypad1, 257) KEY(Keypad2, 258) KEY(Keypad3, 259) KEY(Keypad4, 260)                 \
  KEY(Keypad5, 261) KEY(Keypad6, 262) KEY(Keypad7, 263) KEY(Keypad8, 264) KEY(Keypad9, 265)                 \
  KEY(KeypadPeriod, 266) KEY(KeypadDivide, 267) KEY(KeypadMultiply, 268) KEY(KeypadMinus, 269)              \
  KEY(KeypadPlus, 270)                                                                                      \
  KEY(KeypadEnter, 271) KEY(KeypadEquals, 272)                                                              \
  KEY(UpArrow, 273) KEY(DownArrow, 274) KEY(RightArrow, 275) KEY(LeftArrow, 276)                            \
  KEY(Insert, 277) KEY(Home, 278) KEY(End, 279) KEY(PageUp, 280) KEY(PageDown, 281)                         \
  KEY(F1, 282) KEY(F2, 283) KEY(F3, 284) KEY(F4, 285) KEY(F5, 286) KEY(F6, 287) KEY(F7, 288)                \
  KEY(F8, 289)                                                                                              \
  KEY(F9, 290) KEY(F10, 291) KEY(F11, 292) KEY(F12, 293) KEY(F13, 294) KEY(F14, 295) KEY(F15, 296)          \
  KEY(Numlock, 300) KEY(CapsLock, 301) KEY(ScrollLock, 302) KEY(RightShift, 303) KEY(LeftShift, 304)        \
  KEY(RightControl, 305) KEY(LeftControl, 306) KEY(RightAlt, 307) KEY(LeftAlt, 308)                         \
  KEY(RightCommand, 309) KEY(LeftCommand, 310) KEY(LeftWindows, 311) KEY(RightWindows, 312)                 \
  KEY(AltGr, 313)                                                                                           \
  KEY(Help, 315) KEY(Print, 316) KEY(SysReq, 317) KEY(Break, 318) KEY(Menu, 319)                            \
  KEY(Mouse0, 323) KEY(Mouse1, 324) KEY(Mouse2, 325) KEY(Mouse3, 326) KEY(Mouse4, 327) KEY(Mouse5, 328)     \
  KEY(Mouse6, 329)
// clang-format on

#define KORVA_KEYCODE_ENUM(name, value) name = value,
enum class KeyCode : int { KORVA_KEYCODES(KORVA_KEYCODE_ENUM) };
#undef KORVA_KEYCODE_ENUM

struct KeyCodeName {
  std::string_view name;
  KeyCode code;
};
// Every key code with its name, in value order (for enumeration tables).
std::span<const KeyCodeName> keyCodeNames();
// The name of a key code; empty for a value that is not one.
std::string_view keyCodeName(KeyCode code);
// The key code of a name; false when there is none.
bool keyCodeFromName(std::string_view name, KeyCode& out);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen, as seen in the current frame (positions in screen pixels).
struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;  // movement since the previous frame
  TouchPhase phase = TouchPhase::Began;
  int tapCount = 1;
};

class Input {
 public:
  // The enumerations of input, for scripts (KeyCode.Space) and prefab fields ("Space").
  template <class D>
  static void describe(D& d) {
    auto keys = d.enumeration("KeyCode");
    for (const KeyCodeName& k : keyCodeNames()) keys.value(k.name, k.code);
    d.enumeration("TouchPhase")
        .value("Began", TouchPhase::Began)
        .value("Moved", TouchPhase::Moved)
        .value("Stationary", TouchPhase::Stationary)
        .value("Ended", TouchPhase::Ended)
        .value("Canceled", TouchPhase::Canceled);
  }

  // True while the key is held.
  static bool GetKey(KeyCode key);
  // True in the frame the key went down.
  static bool GetKeyDown(KeyCode key);
  // True in the frame the key went up.
  static bool GetKeyUp(KeyCode key);
  // True while any key or mouse button is held.
  static bool anyKey();
  // True in a frame where any key or mouse button went down.
  static bool anyKeyDown();
  // The text typed in this frame.
  static const std::string& inputString();

  // True while mouse button 0 (left), 1 (right) or 2 (middle) is held.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  // The mouse position in screen pixels from the lower-left corner (z is 0).
  static Vector3 mousePosition();
  // The wheel movement in this frame.
  static Vector2 mouseScrollDelta();
  // True once a mouse has reported anything.
  static bool mousePresent();

  // Fingers on the screen this frame, in the order they touched down.
  static int touchCount();
  // The touch at an index below touchCount(); a default touch (and a logged error) otherwise.
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();
  // When false only the first finger down is reported.
  static bool multiTouchEnabled();
  static void setMultiTouchEnabled(bool enabled);
  // The device's acceleration in g along its axes.
  static Vector3 acceleration();

  // Queues a key press or release.
  static void simulateKey(KeyCode key, bool down);
  // Queues a mouse move to position and, for button >= 0, a press or release of that button.
  static void simulateMouse(Vector2 position, int button = -1, bool down = false);
  // Queues a wheel movement.
  static void simulateScroll(Vector2 delta);
  // Queues a finger event; a Moved position gives the touch's delta, tapCount counts for Began.
  static void simulateTouch(int fingerId, Vector2 position, TouchPhase phase, int tapCount = 1);
  // Queues typed text.
  static void simulateText(std::string_view text);
  // Queues a new acceleration reading.
  static void setAcceleration(Vector3 acceleration);

  // Asks the platform for text input (an on-screen keyboard, an input method placed near the screen
  // rect in pixels from the lower-left corner) while a text widget edits, and lets it go again.
  static void StartTextInput(Rect screenRect);
  static void StopTextInput();
  // True between StartTextInput and StopTextInput.
  static bool textInputActive();
  // The platform's side of those requests (the window sets it; nullptr: none).
  static void setTextInputHandler(std::function<void(bool active, Rect screenRect)> handler);

  // Applies the queued events for this frame: the frame's input phase calls it once, after its hooks.
  // A second change of the same key, button or finger waits (with all later events) for the next frame.
  static void beginFrame();

  static constexpr int kKeySlots = 512;
  // A queued change, applied at the next frame's input phase.
  struct Event {
    enum class Kind { Key, Mouse, Scroll, Touch, Text, Acceleration } kind;
    int code = -1;  // key slot; for the mouse the button's slot or -1 for a move only
    bool down = false;
    Vector2 position;
    int finger = 0;
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
    std::string text;
    Vector3 vector;
  };
  // Everything input holds from frame to frame; the engine reset sets it back with `s = {}`.
  struct State {
    std::bitset<kKeySlots> held, down, up;
    std::deque<Event> queue;
    Vector2 mouse;
    bool mousePresent = false;
    Vector2 scroll;
    std::vector<Touch> touches;
    std::vector<int> ignoredFingers;  // fingers dropped while multi-touch is off
    bool multiTouch = true;
    Vector3 acceleration;
    std::string text;
    bool textInput = false;
  };
  static State s;
};

}  // namespace korva
