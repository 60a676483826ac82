#pragma once
// The GUI's one state (engine/gui only): the Dear ImGui context, fonts, the behaviours that draw, the
// layout recorded in the layout event and read in the repaint event, and the overlay list of the pass.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gui/Gui.h"
#include "engine/gui/GuiFonts.h"
#include "engine/render/DrawList.h"

struct ImGuiContext;

namespace korva {

class GuiBehaviour;

// One control or group in a recorded group: its size along the group's direction, and what it takes.
struct GuiEntry {
  float main = 0;
  bool expandMain = false;
  bool expandCross = false;
  bool space = false;  // Space(): no spacing around it
};

struct GuiGroupRecord {
  bool horizontal = false;
  std::vector<GuiEntry> entries;
};

// A group being drawn: a window's body, a horizontal group, or a scroll view's content (not recorded).
struct GuiOpenGroup {
  int record = -1;  // index in the behaviour's layout; -1: controls take their natural size, one below the other
  bool horizontal = false;
  bool scroll = false;  // a scroll view's content
  float share = 0;  // repaint: the size of each control that takes the space left
  size_t next = 0;                   // entries placed so far
  float availMain = 0, availCross = 0;
  size_t parentEntry = size_t(-1);   // layout event: this group's entry in its parent's record
  float sumMain = 0, maxCross = 0;   // layout event: what its controls took
};

struct GuiScrollState {
  Vector2 returned{-1, -1};  // the position last returned, so a changed one passed in is applied
  Rect visible;
};

struct GuiState {
  ImGuiContext* context = nullptr;
  std::unique_ptr<GuiFonts> fonts;
  int defaultPx = 16;

  std::vector<GuiBehaviour*> behaviours;
  bool overlaySet = false;
  bool drewLastFrame = false;
  bool redraw = false;  // the atlas started over or a layout changed: the next frame draws again

  GuiEventType event = GuiEventType::Repaint;
  Color color = Color::white();
  Color content = Color::white();
  GuiSkin skin;
  std::vector<std::vector<GuiGroupRecord>> layouts;  // per behaviour, from its layout event
  std::vector<GuiGroupRecord>* layout = nullptr;     // the current behaviour's
  size_t nextRecord = 0;                             // repaint: the next recorded group to read
  std::vector<GuiOpenGroup> groups;
  int windows = 0;      // windows open (nested calls are refused)
  int scrollDepth = 0;  // scroll views open: what is inside them is not recorded
  int controlIndex = 0; // controls of the current window, for their ids
  Rect windowResult;
  int windowId = 0;
  // Scroll views by window id and place in the window, so both events find the same one.
  std::unordered_map<uint64_t, GuiScrollState> scrolls;
  std::vector<uint64_t> openScrolls;
  unsigned dragScroll = 0;  // the scroll view (its GUI id) a drag began on
  std::string label;        // a NUL-terminated copy of a control's text
  bool misuseReported = false;

  DrawList list;      // the overlay of the last pass
  DrawList building;  // the pass being turned into a list
};

GuiState& guiState();

}  // namespace korva
