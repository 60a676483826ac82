#pragma once
// The engine's immediate-mode GUI, for components: called from GuiBehaviour::OnGUI during the frame's GUI
// pass, which raises a layout event and then a repaint event. In the layout event the calls measure (so a
// control that takes the space left in its group knows what follows it) and draw nothing; in the repaint
// event they draw and answer input. Positions are screen pixels from the top-left corner; controls inside
// a window are laid out one below the other (or side by side in a horizontal group).
#include <functional>
#include <string_view>

#include "engine/core/Math.h"

namespace korva {

enum class GuiEventType { Layout, Repaint };

// How a control is sized in its group: a fixed size (0: its natural size), or the space left.
struct GuiOptions {
  float width = 0;
  float height = 0;
  bool expandWidth = false;
  bool expandHeight = false;
};
inline GuiOptions guiHeight(float h) {
  return {.height = h};
}

// A control's text and the tooltip shown while the pointer rests on it.
struct GuiContent {
  std::string_view text;
  std::string_view tooltip;
};

// A skin part's fixed size (0: the GUI's own).
struct GuiStyle {
  float fixedWidth = 0;
  float fixedHeight = 0;
};

// The parts of the skin the calls read: the scroll bars' widths (vertical) and heights (horizontal).
struct GuiSkin {
  GuiStyle verticalScrollbar, verticalScrollbarThumb, horizontalScrollbar, horizontalScrollbarThumb;
};

class GUI {
 public:
  // The event being handled.
  static GuiEventType eventType();
  // The tint of everything drawn (white by default; reset for each component and event).
  static Color color();
  static void setColor(Color color);
  // The tint of texts, on top of color().
  static Color contentColor();
  static void setContentColor(Color color);
  // The skin of this frame (scroll-bar sizes); kept across frames.
  static GuiSkin& skin();

  // A window with an id at rect (its title bar included), whose content `fn` draws; returns the rect to
  // pass in the next frame (DragWindow moves it).
  static Rect Window(int id, Rect rect, const std::function<void(int id)>& fn, std::string_view title);
  // Makes a strip of the window being drawn (in window coordinates; cut to the window) drag the window.
  static void DragWindow(Rect strip);
  // A scrolling view of the controls drawn until EndScrollView; takes the space left in its group unless
  // sized. Returns the scroll position (pass it in again); a finger or mouse drag on it scrolls.
  static Vector2 BeginScrollView(Vector2 position, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                 GuiOptions options = {});
  static void EndScrollView();
  // The part of the innermost scroll view's content in sight (x, y from the content's top-left corner),
  // so a long list can draw only what shows; its width is what labels wrap to.
  static Rect visibleContent();

  // A text with rich-text tags (<size=N>, <color=...>, <b>, <i>), wrapped to the width of its group.
  static void Label(std::string_view text, GuiOptions options = {});
  // The size Label would take for the text wrapped to `width` (0: not wrapped).
  static Vector2 CalcLabelSize(std::string_view text, float width);
  // A push button; true in the frame it was clicked.
  static bool Button(GuiContent content, GuiOptions options = {});
  // A check box with a label; returns the new value.
  static bool Toggle(bool value, GuiContent content, GuiOptions options = {});
  // Lays the controls until EndHorizontal side by side.
  static void BeginHorizontal(GuiOptions options = {});
  static void EndHorizontal();
  // Empty space along the group's direction.
  static void Space(float pixels);
  // The space the GUI leaves between two controls one below the other.
  static float verticalSpacing();
};

}  // namespace korva
