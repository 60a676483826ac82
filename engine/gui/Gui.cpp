/*
 * Draws GUI windows and their controls through Dear ImGui, sizing them in two passes over the same
 * window callback. In the layout event each group records the sizes and stretch wishes of its
 * entries and nothing is drawn; in the other events the records are read back in the same order to
 * share out the space, and the controls are submitted to ImGui. Both passes meet in guiState(), so
 * a callback has to make the same calls in the same order each time. Groups and scroll views form
 * a stack, with the window's own vertical group at the bottom.
 */
#include "engine/gui/Gui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/gui/GuiState.h"
#include "engine/gui/GuiText.h"

namespace korva {

namespace {

// While this holds, no ImGui window has been begun for the content, so controls may measure and
// record but must return before they submit anything.
bool layoutEvent() {
  return guiState().event == GuiEventType::Layout;
}

// Controls need a window to go into; a call outside one is reported once and does nothing.
bool inWindow(const char* call) {
  GuiState& s = guiState();
  if (s.windows > 0) return true;
  if (!s.misuseReported) {
    Log::error(std::string("GUI.") + call + " was called outside GUI.Window: GUI controls are drawn inside a window");
    s.misuseReported = true;
  }
  return false;
}

ImVec4 tint(ImVec4 base, Color c) {
  return ImVec4(base.x * c.r, base.y * c.g, base.z * c.b, base.w * c.a);
}

// The product of both colours, alpha included: a GUI colour alpha of 0.5 and a content alpha of
// 0.5 draw text at 0.25.
Color textColor() {
  GuiState& s = guiState();
  Color c = s.color;
  return Color{c.r * s.content.r, c.g * s.content.g, c.b * s.content.b, c.a * s.content.a};
}

// Style colours tinted by GUI.color (texts also by the content colour), for the controls drawn until
// the matching pop.
int pushTint(std::initializer_list<ImGuiCol> parts) {
  const ImGuiStyle& style = ImGui::GetStyle();
  int n = 0;
  for (ImGuiCol part : parts) {
    ImGui::PushStyleColor(part, tint(style.Colors[part], part == ImGuiCol_Text ? textColor() : guiState().color));
    ++n;
  }
  return n;
}

float spacingAlong(bool horizontal) {
  const ImGuiStyle& st = ImGui::GetStyle();
  return horizontal ? st.ItemSpacing.x : st.ItemSpacing.y;
}

// Copies into one shared buffer, because ImGui wants a terminated string and a string_view need
// not be one. The pointer holds only until the next call, so use it before another label is
// prepared.
const char* cstr(std::string_view text) {
  std::string& b = guiState().label;
  b.assign(text);
  return b.c_str();
}

// What is left across the current group (the width of a vertical one).
float crossAvail() {
  // A recorded group knows its width from when it was opened. Content of a scroll view has no
  // record, so outside the layout event ImGui is asked for the width left in the child.
  GuiState& s = guiState();
  if (!s.groups.empty() && s.groups.back().record >= 0) return s.groups.back().availCross;
  if (layoutEvent()) return s.groups.empty() ? 0 : s.groups.back().availCross;
  return ImGui::GetContentRegionAvail().x;
}

void openGroup(bool horizontal, float availMain, float availCross, size_t parentEntry) {
  GuiState& s = guiState();
  GuiOpenGroup g;
  g.horizontal = horizontal;
  g.availMain = availMain;
  g.availCross = availCross;
  g.parentEntry = parentEntry;
  // Groups inside a scroll view get no record in either event, which keeps nextRecord in step with
  // the records of the groups outside. Records are matched by order and direction alone.
  if (s.scrollDepth == 0 && s.layout) {
    if (layoutEvent()) {
      s.layout->push_back({horizontal, {}});
      g.record = int(s.layout->size() - 1);
    } else if (s.nextRecord < s.layout->size() && (*s.layout)[s.nextRecord].horizontal == horizontal) {
      g.record = int(s.nextRecord++);
      const GuiGroupRecord& r = (*s.layout)[size_t(g.record)];
      // Expanding entries split what the fixed ones and the gaps leave. With 300 available, one
      // fixed entry of 100, two expanding ones and a spacing of 8, gaps ends at 2 and each share
      // is (300 - 100 - 16) / 2 = 92. Gaps starts at -1 because n entries have n - 1 gaps between
      // them, and the max keeps the share from going negative.
      float fixed = 0;
      int expanding = 0, gaps = -1;
      for (const GuiEntry& e : r.entries) {
        if (e.expandMain)
          ++expanding;
        else
          fixed += e.main;
        if (!e.space) ++gaps;
      }
      if (expanding > 0)
        g.share = std::max(0.f, (availMain - fixed - float(std::max(0, gaps)) * spacingAlong(horizontal)) / float(expanding));
    } else {
      // The repaint draws what the layout event did not see: natural sizes now, the right ones next frame.
      s.redraw = true;
    }
  }
  s.groups.push_back(g);
}

// Places a control of a natural size in the current group; returns the size it gets.
Vector2 place(Vector2 natural, const GuiOptions& o, bool space = false) {
  GuiState& s = guiState();
  Vector2 size = natural;
  if (o.width > 0) size.x = o.width;
  if (o.height > 0) size.y = o.height;
  // An explicit width or height wins over the wish to expand in that direction.
  bool expandW = o.expandWidth && o.width <= 0, expandH = o.expandHeight && o.height <= 0;
  if (s.groups.empty()) return size;
  GuiOpenGroup& g = s.groups.back();
  bool h = g.horizontal;
  // From here sizes are along and across the group, not x and y: in a horizontal group main is the
  // width, in a vertical one the height. The return turns them back.
  float main = h ? size.x : size.y, cross = h ? size.y : size.x;
  bool expandMain = h ? expandW : expandH, expandCross = h ? expandH : expandW;
  if (layoutEvent()) {
    if (g.record >= 0) (*s.layout)[size_t(g.record)].entries.push_back({main, expandMain, expandCross, space});
    if (g.next > 0 && !space) g.sumMain += spacingAlong(h);
    g.sumMain += main;
    g.maxCross = std::max(g.maxCross, cross);
  } else {
    // The recorded entry's stretch flags take precedence over the ones passed now, since the share
    // was computed from the record. A control without an entry falls back on its own options and
    // stretches over whatever ImGui has left.
    const GuiEntry* e = nullptr;
    if (g.record >= 0) {
      const auto& entries = (*s.layout)[size_t(g.record)].entries;
      if (g.next < entries.size()) e = &entries[g.next];
    }
    if (e ? e->expandMain : expandMain) {
      if (e) main = g.share;
      else main = h ? ImGui::GetContentRegionAvail().x : ImGui::GetContentRegionAvail().y;
    }
    if (e ? e->expandCross : expandCross) cross = e ? g.availCross : (h ? ImGui::GetContentRegionAvail().y : ImGui::GetContentRegionAvail().x);
    // ImGui starts a new line after each item, so every control of a row but the first has to be
    // pulled back onto it.
    if (h && g.next > 0) ImGui::SameLine(0, space ? 0 : spacingAlong(true));
  }
  // Counted in both events, since it is the index that finds this control's entry when the record
  // is read back.
  ++g.next;
  return h ? Vector2{main, cross} : Vector2{cross, main};
}

// Ends the scroll views and horizontal groups a window's content left open, so the window ends whole.
void closeOpenGroups() {
  // Stops at one group, the window's own. Whatever lies above it is a scroll view or a horizontal
  // group, as Window alone opens a vertical one, so each turn of the loop pops exactly one.
  GuiState& s = guiState();
  bool reported = false;
  while (s.groups.size() > 1) {
    if (!reported) Log::error("GUI.Window: a scroll view or horizontal group was left open; it was ended");
    reported = true;
    if (s.groups.back().scroll)
      GUI::EndScrollView();
    else
      GUI::EndHorizontal();
  }
}

// Tests the item submitted last, so it has to be called right after the control it belongs to.
void showTooltip(std::string_view tooltip) {
  if (tooltip.empty() || !ImGui::IsItemHovered()) return;
  GuiState& s = guiState();
  s.fonts->require(s.fonts->defaultFont(), tooltip);
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(tooltip.data(), tooltip.data() + tooltip.size());
  ImGui::EndTooltip();
}

}  // namespace

GuiEventType GUI::eventType() {
  return guiState().event;
}

Color GUI::color() {
  return guiState().color;
}

void GUI::setColor(Color color) {
  guiState().color = color;
}

Color GUI::contentColor() {
  return guiState().content;
}

void GUI::setContentColor(Color color) {
  guiState().content = color;
}

GuiSkin& GUI::skin() {
  return guiState().skin;
}

float GUI::verticalSpacing() {
  // ImGui's style can be read only while a context exists.
  return guiState().context ? ImGui::GetStyle().ItemSpacing.y : 0;
}

// Runs fn with the window open and returns the rectangle the window should have next. The position
// is set from rect on every draw, so a drag takes effect only if the caller passes the returned
// rectangle to its next call.
Rect GUI::Window(int id, Rect rect, const std::function<void(int id)>& fn, std::string_view title) {
  GuiState& s = guiState();
  if (!s.context) return rect;
  if (s.windows > 0) {
    Log::error("GUI.Window was called inside another window: windows do not nest");
    return rect;
  }
  const ImGuiStyle& st = ImGui::GetStyle();
  s.windowResult = rect;
  s.windowId = id;
  s.controlIndex = 0;
  ++s.windows;
  if (layoutEvent()) {
    // No ImGui window is open to ask, so the content size is worked out from the style: a 300 by
    // 200 rectangle with a title of 20 and padding of 8 leaves 284 across and 164 along.
    float titleH = ImGui::GetFrameHeight();
    openGroup(false, rect.height - titleH - 2 * st.WindowPadding.y, rect.width - 2 * st.WindowPadding.x, size_t(-1));
    fn(id);
  } else {
    s.fonts->require(s.fonts->defaultFont(), title);
    // ImGui takes the identity from the ### part on, as in "Stats###gui7", so a window stays the
    // same one when its title changes.
    std::string name = std::string(title) + "###gui" + std::to_string(id);
    ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y));
    ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height));
    int colours = pushTint({ImGuiCol_WindowBg, ImGuiCol_TitleBg, ImGuiCol_TitleBgActive, ImGuiCol_Border, ImGuiCol_Text});
    bool open = ImGui::Begin(name.c_str(), nullptr,
                             ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                                 ImGuiWindowFlags_NoScrollWithMouse);
    // Popped before the content runs, because pushTint multiplies the style's current colours:
    // with a GUI colour of 0.5 still pushed, button text would be tinted twice, to 0.25.
    ImGui::PopStyleColor(colours);
    if (open) {
      ImVec2 avail = ImGui::GetContentRegionAvail();
      openGroup(false, avail.y, avail.x, size_t(-1));
      fn(id);
      // Has to come before ImGui::End, as the groups and children left open must be closed inside
      // the window they began in.
      closeOpenGroups();
    }
    // ImGui wants End after every Begin, even one that returned false.
    ImGui::End();
  }
  closeOpenGroups();
  s.groups.clear();
  --s.windows;
  return s.windowResult;
}

void GUI::DragWindow(Rect strip) {
  GuiState& s = guiState();
  if (!inWindow("DragWindow") || layoutEvent()) return;
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // The strip is in window coordinates and may reach past the window (a title strip 10000 wide): cut it.
  ImVec2 min(w->Pos.x + std::max(0.f, strip.x), w->Pos.y + std::max(0.f, strip.y));
  ImVec2 max(w->Pos.x + std::min(w->Size.x, strip.x + strip.width), w->Pos.y + std::min(w->Size.y, strip.y + strip.height));
  if (max.x <= min.x || max.y <= min.y) return;
  // Over the title bar, outside the content's clip.
  ImGui::PushClipRect(w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y), false);
  ImRect bb(min, max);
  ImGuiID id = w->GetID("##drag");
  if (ImGui::ItemAdd(bb, id)) {
    bool hovered = false, held = false;
    ImGui::ButtonBehavior(bb, id, &hovered, &held);
    // Not in the frame of the press: the pointer may have come from anywhere.
    if (held && !ImGui::GetIO().MouseClicked[0]) {
      // The window is not moved here. The pointer's movement is added to the rectangle that Window
      // returns to its caller.
      ImVec2 d = ImGui::GetIO().MouseDelta;
      s.windowResult.x += d.x;
      s.windowResult.y += d.y;
    }
  }
  ImGui::PopClipRect();
}

// Takes the scroll offset the caller holds and returns the current one, to be passed in again next
// time. In the layout event the position comes back unchanged, and only the bookkeeping that
// EndScrollView undoes is done.
Vector2 GUI::BeginScrollView(Vector2 position, bool alwaysShowHorizontal, bool alwaysShowVertical, GuiOptions options) {
  GuiState& s = guiState();
  if (!inWindow("BeginScrollView")) return position;
  if (options.width <= 0) options.expandWidth = true;
  if (options.height <= 0) options.expandHeight = true;
  Vector2 size = place({0, 0}, options);
  // Window id in the high half, control index in the low: window 2, index 5 gives 0x200000005. The
  // index must come out the same in both events for the state to be found again.
  uint64_t key = (uint64_t(uint32_t(s.windowId)) << 32) | uint32_t(s.controlIndex++);
  GuiScrollState& scroll = s.scrolls[key];
  ++s.scrollDepth;
  s.openScrolls.push_back(key);
  GuiOpenGroup content;
  content.scroll = true;
  s.groups.push_back(content);
  if (layoutEvent()) return position;

  ImGui::PushID(int(key & 0xFFFFFFFF));
  ImGuiID id = ImGui::GetID("##scroll");
  // Only a position the caller changed is forced on the view. Setting it every time would undo
  // scrolling by wheel or scrollbar since the last draw.
  if (position.x != scroll.returned.x || position.y != scroll.returned.y)
    ImGui::SetNextWindowScroll(ImVec2(position.x, position.y));
  const GuiSkin& skin = s.skin;
  // ImGui has one thickness for both scrollbars, so the larger of the skin's two is used.
  float bar = std::max(skin.verticalScrollbar.fixedWidth, skin.horizontalScrollbar.fixedHeight);
  if (bar > 0) ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, bar);
  int colours = pushTint({ImGuiCol_ChildBg, ImGuiCol_ScrollbarBg, ImGuiCol_ScrollbarGrab, ImGuiCol_ScrollbarGrabHovered,
                          ImGuiCol_ScrollbarGrabActive});
  ImGuiWindowFlags flags = ImGuiWindowFlags_HorizontalScrollbar;
  if (alwaysShowVertical) flags |= ImGuiWindowFlags_AlwaysVerticalScrollbar;
  if (alwaysShowHorizontal) flags |= ImGuiWindowFlags_AlwaysHorizontalScrollbar;
  // The result can be ignored because EndChild is due either way.
  ImGui::BeginChild(id, ImVec2(size.x, size.y), false, flags);
  ImGui::PopStyleColor(colours);
  if (bar > 0) ImGui::PopStyleVar();

  // A drag that began on the view (not on a control in it) scrolls it, as a finger would. A press on empty
  // space makes the window's own move handle active, which counts as no control.
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const ImGuiIO& io = ImGui::GetIO();
  if (io.MouseClicked[0] && ImGui::IsWindowHovered()) {
    s.dragScroll = id;
  } else if (s.dragScroll == id) {
    ImGuiID active = ImGui::GetActiveID();
    if (!io.MouseDown[0]) {
      s.dragScroll = 0;
    } else if ((active == 0 || active == w->MoveId || active == w->RootWindow->MoveId) &&
               (io.MouseDelta.x != 0 || io.MouseDelta.y != 0)) {
      // Content follows the pointer: dragging up by 10 gives a delta of -10 and takes the offset
      // from 40 to 50. ImGui applies it when the child next begins, so the offset returned below
      // is still the present one.
      ImGui::SetScrollX(ImGui::GetScrollX() - io.MouseDelta.x);
      ImGui::SetScrollY(ImGui::GetScrollY() - io.MouseDelta.y);
    }
  }
  const ImGuiStyle& st = ImGui::GetStyle();
  Vector2 now{ImGui::GetScrollX(), ImGui::GetScrollY()};
  scroll.returned = now;
  scroll.visible = Rect(now.x - st.WindowPadding.x, now.y - st.WindowPadding.y, ImGui::GetContentRegionAvail().x,
                        w->InnerRect.GetHeight());
  return now;
}

void GUI::EndScrollView() {
  GuiState& s = guiState();
  if (s.groups.empty() || !s.groups.back().scroll) {
    Log::error("GUI.EndScrollView was called without a scroll view open");
    return;
  }
  --s.scrollDepth;
  s.openScrolls.pop_back();
  s.groups.pop_back();
  // The layout event opened no child and pushed no id, so there is nothing of ImGui's to close.
  if (layoutEvent()) return;
  ImGui::EndChild();
  ImGui::PopID();
}

// Gives the visible part of the innermost open scroll view as last stored by BeginScrollView when
// drawing; in the layout event that is the value of an earlier draw. Without an open view the
// rectangle is empty.
Rect GUI::visibleContent() {
  GuiState& s = guiState();
  if (s.openScrolls.empty()) return {};
  return s.scrolls[s.openScrolls.back()].visible;
}

// Measures with the same call as Label, passing no draw list, so both agree on the size for the
// same width.
Vector2 GUI::CalcLabelSize(std::string_view text, float width) {
  GuiState& s = guiState();
  if (!s.fonts) return {};
  return layoutRichText(*s.fonts, text, width, s.defaultPx, nullptr, {}, Color::white());
}

void GUI::Label(std::string_view text, GuiOptions options) {
  GuiState& s = guiState();
  if (!inWindow("Label")) return;
  // Inside a scroll view the layout event has nothing to measure: its content scrolls.
  if (layoutEvent() && s.scrollDepth > 0) return;
  bool wraps = !s.groups.empty() && !s.groups.back().horizontal;
  // An explicit width sets the wrap; otherwise text wraps to the width of a vertical group. In a
  // row it stays 0 and the label takes its natural width.
  float wrap = options.width > 0 ? options.width : wraps ? crossAvail() : 0;
  Vector2 natural = layoutRichText(*s.fonts, text, wrap, s.defaultPx, nullptr, {}, Color::white());
  Vector2 size = place(natural, options);
  if (layoutEvent()) return;
  ImVec2 at = ImGui::GetCursorScreenPos();
  // Labels out of view skip the drawing, but the Dummy below still takes up their space, so the
  // content's height and the scroll range do not change.
  if (ImGui::IsRectVisible(ImVec2(size.x, size.y)))
    layoutRichText(*s.fonts, text, wrap, s.defaultPx, ImGui::GetWindowDrawList(), {at.x, at.y},
                   Color{textColor().r, textColor().g, textColor().b, textColor().a});
  ImGui::Dummy(ImVec2(size.x, size.y));
}

bool GUI::Button(GuiContent content, GuiOptions options) {
  GuiState& s = guiState();
  if (!inWindow("Button")) return false;
  s.fonts->require(s.fonts->defaultFont(), content.text);
  const ImGuiStyle& st = ImGui::GetStyle();
  const char* text = cstr(content.text);
  // The last argument leaves out anything after ##, as the button itself does: "Save##2" is
  // measured as "Save".
  Vector2 natural{ImGui::CalcTextSize(text, nullptr, true).x + 2 * st.FramePadding.x, ImGui::GetFrameHeight()};
  Vector2 size = place(natural, options);
  // Taken before the layout return, so that a scroll view further on gets the same index, and with
  // it the same key, in both events.
  int index = s.controlIndex++;
  if (layoutEvent()) return false;
  ImGui::PushID(index);
  int colours = pushTint({ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive, ImGuiCol_Text});
  bool clicked = ImGui::Button(text, ImVec2(size.x, size.y));
  ImGui::PopStyleColor(colours);
  showTooltip(content.tooltip);
  ImGui::PopID();
  return clicked;
}

bool GUI::Toggle(bool value, GuiContent content, GuiOptions options) {
  GuiState& s = guiState();
  if (!inWindow("Toggle")) return value;
  s.fonts->require(s.fonts->defaultFont(), content.text);
  const ImGuiStyle& st = ImGui::GetStyle();
  const char* text = cstr(content.text);
  float box = options.height > 0 ? options.height : ImGui::GetFrameHeight();
  Vector2 natural{box + st.ItemInnerSpacing.x + ImGui::CalcTextSize(text, nullptr, true).x, box};
  Vector2 size = place(natural, options);
  int index = s.controlIndex++;
  if (layoutEvent()) return value;
  ImGui::PushID(index);
  // The box is as high as the control: the frame's padding makes up what the text does not fill.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(st.FramePadding.x, std::max(0.f, (size.y - ImGui::GetFontSize()) / 2)));
  int colours = pushTint({ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive, ImGuiCol_CheckMark,
                          ImGuiCol_Text});
  bool v = value;
  // The group makes the checkbox and its filler one item, so the tooltip test below covers the
  // full width.
  ImGui::BeginGroup();
  ImGui::Checkbox(text, &v);
  // A toggle wider than its box and label keeps the rest of its width.
  float used = ImGui::GetItemRectSize().x;
  if (size.x > used) {
    ImGui::SameLine(0, 0);
    ImGui::Dummy(ImVec2(size.x - used, size.y));
  }
  ImGui::EndGroup();
  ImGui::PopStyleColor(colours);
  ImGui::PopStyleVar();
  showTooltip(content.tooltip);
  ImGui::PopID();
  return v;
}

void GUI::BeginHorizontal(GuiOptions options) {
  GuiState& s = guiState();
  if (!inWindow("BeginHorizontal")) return;
  if (options.width <= 0) options.expandWidth = true;
  // The size before place() adds the row is the index its entry will get; EndHorizontal uses it to
  // fill in the height.
  size_t parentEntry = s.groups.empty() || s.groups.back().record < 0
                           ? size_t(-1)
                           : (*s.layout)[size_t(s.groups.back().record)].entries.size();
  Vector2 size = place({0, options.height}, options);
  if (layoutEvent()) {
    openGroup(true, s.groups.empty() ? 0 : s.groups.back().availCross, options.height, parentEntry);
    return;
  }
  openGroup(true, size.x, size.y, size_t(-1));
  ImGui::BeginGroup();
}

void GUI::EndHorizontal() {
  GuiState& s = guiState();
  if (s.groups.size() < 2 || !s.groups.back().horizontal) {
    Log::error("GUI.EndHorizontal was called without a horizontal group open");
    return;
  }
  GuiOpenGroup g = s.groups.back();
  s.groups.pop_back();
  if (layoutEvent()) {
    // The group is as high as its highest control, unless sized: its entry in the parent says so.
    GuiOpenGroup& parent = s.groups.back();
    if (parent.record >= 0 && g.parentEntry != size_t(-1)) {
      GuiEntry& e = (*s.layout)[size_t(parent.record)].entries[g.parentEntry];
      // The row was recorded with height 0 because its controls were not known yet. With controls
      // 20 and 32 high it becomes 32, which the parent then counts as fixed space when it computes
      // its share.
      if (g.availCross <= 0) e.main = g.maxCross;
    }
    parent.sumMain += g.maxCross;
    return;
  }
  ImGui::EndGroup();
}

void GUI::Space(float pixels) {
  GuiState& s = guiState();
  if (!inWindow("Space")) return;
  if (layoutEvent() && s.scrollDepth > 0) return;
  bool horizontal = !s.groups.empty() && s.groups.back().horizontal;
  // In a column the space only moves the cursor and adds no gap of its own, hence the flag. In a
  // row it is an item with spacing on both sides: with a spacing of 4, Space(10) parts two
  // controls by 14 in a column and by 18 in a row.
  place(horizontal ? Vector2{pixels, 0} : Vector2{0, pixels}, {}, !horizontal);
  if (layoutEvent()) return;
  if (horizontal)
    ImGui::Dummy(ImVec2(pixels, 0));
  else
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pixels);
}

}  // namespace korva
