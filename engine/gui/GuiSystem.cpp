/*
 * Runs the immediate-mode GUI once per frame and turns the result into one overlay draw list.
 * Behaviours register in a shared state; the pass feeds input to ImGui, calls the active
 * behaviours for layout and then for repaint within one ImGui frame, and converts ImGui's lists
 * after the fonts have published their glyphs. The new list replaces the old one only when it
 * differs, and the overlay source hands the current list to the renderer. The ImGui context is
 * made by the first pass that needs it, also after a shutdown.
 */
#include "engine/gui/GuiSystem.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "engine/assets/Texture2D.h"
#include "engine/core/Guard.h"
#include "engine/core/Input.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/gui/GuiBehaviour.h"
#include "engine/gui/GuiState.h"
#include "engine/render/RenderSystem.h"

namespace korva {

// Never freed: the ImGui context and the fonts' texture may still be referenced at process exit.
GuiState& guiState() {
  // Built on the first call, so a behaviour constructed during static initialization can already
  // register.
  static auto* s = new GuiState();
  return *s;
}

namespace {

// While this is set, remove() only nulls a slot, so the indices the pass is looping over stay
// valid.
bool g_inPass = false;
GuiSystem::Stats g_stats;

// Keys ImGui's own controls read (its key map), by the engine's key codes.
constexpr std::pair<ImGuiKey, KeyCode> kKeys[] = {
    {ImGuiKey_Tab, KeyCode::Tab},          {ImGuiKey_LeftArrow, KeyCode::LeftArrow},
    {ImGuiKey_RightArrow, KeyCode::RightArrow}, {ImGuiKey_UpArrow, KeyCode::UpArrow},
    {ImGuiKey_DownArrow, KeyCode::DownArrow},   {ImGuiKey_PageUp, KeyCode::PageUp},
    {ImGuiKey_PageDown, KeyCode::PageDown},     {ImGuiKey_Home, KeyCode::Home},
    {ImGuiKey_End, KeyCode::End},          {ImGuiKey_Insert, KeyCode::Insert},
    {ImGuiKey_Delete, KeyCode::Delete},    {ImGuiKey_Backspace, KeyCode::Backspace},
    {ImGuiKey_Space, KeyCode::Space},      {ImGuiKey_Enter, KeyCode::Return},
    {ImGuiKey_Escape, KeyCode::Escape},    {ImGuiKey_KeyPadEnter, KeyCode::KeypadEnter},
    {ImGuiKey_A, KeyCode::A},              {ImGuiKey_C, KeyCode::C},
    {ImGuiKey_V, KeyCode::V},              {ImGuiKey_X, KeyCode::X},
    {ImGuiKey_Y, KeyCode::Y},              {ImGuiKey_Z, KeyCode::Z},
};

// The height of a window's title strip (and of a control's frame at the default font).
constexpr float kFrameHeight = 20;

void ensureContext() {
  GuiState& s = guiState();
  if (s.context) return;
  IMGUI_CHECKVERSION();
  s.context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.BackendPlatformName = io.BackendRendererName = "korva";
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  // ImGui looks its keys up in KeysDown through this map, so feedInput must store them under the
  // same engine key codes.
  for (auto [imguiKey, key] : kKeys) io.KeyMap[imguiKey] = int(key);
  s.fonts = std::make_unique<GuiFonts>(*io.Fonts, s.defaultPx);
  ImGuiStyle& st = ImGui::GetStyle();
  st.AntiAliasedLinesUseTex = false;
  st.FramePadding.y = std::max(0.f, std::floor((kFrameHeight - s.fonts->defaultFont()->FontSize) / 2));
  st.WindowRounding = 4;
  st.FrameRounding = 2;
}

void feedInput() {
  ImGuiIO& io = ImGui::GetIO();
  float height = float(Screen::height());
  io.DisplaySize = ImVec2(float(Screen::width()), height);
  // The lower bound keeps the time step positive when no time has passed.
  io.DeltaTime = float(std::max(Time::unscaledDeltaTime(), 1e-4));
  // The first finger is the pointer; without fingers, the mouse (a window's mouse is also touch 0).
  for (bool& down : io.MouseDown) down = false;
  if (Input::touchCount() > 0) {
    const Touch& t = Input::touches().front();
    // Engine positions count up from the bottom and ImGui's count down from the top: y 100 on a
    // 720-pixel screen becomes 620.
    io.MousePos = ImVec2(t.position.x, height - t.position.y);
    // An ended touch still sets the position but reads as released, so ImGui sees the release
    // where the finger lifted.
    io.MouseDown[0] = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
  } else if (Input::mousePresent()) {
    Vector3 p = Input::mousePosition();
    io.MousePos = ImVec2(p.x, height - p.y);
    for (int b = 0; b < 3; ++b) io.MouseDown[b] = Input::GetMouseButton(b);
  } else {
    // ImGui's convention for no pointer, so nothing is hovered.
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
  }
  Vector2 wheel = Input::mouseScrollDelta();
  io.MouseWheel = wheel.y;
  io.MouseWheelH = wheel.x;
  for (auto [imguiKey, key] : kKeys) io.KeysDown[int(key)] = Input::GetKey(key);
  io.KeyCtrl = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl);
  io.KeyShift = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
  io.KeyAlt = Input::GetKey(KeyCode::LeftAlt) || Input::GetKey(KeyCode::RightAlt);
  io.KeySuper = Input::GetKey(KeyCode::LeftCommand) || Input::GetKey(KeyCode::RightCommand);
  if (!Input::inputString().empty()) io.AddInputCharactersUTF8(Input::inputString().c_str());
}

// Calls one behaviour's OnGUI for the current event, and ends whatever it left open (it threw, say).
void callBehaviour(GuiBehaviour* b, size_t index) {
  GuiState& s = guiState();
  s.layout = &s.layouts[index];
  // The layout event records from scratch; the repaint event keeps that record and reads it from
  // its first group.
  if (s.event == GuiEventType::Layout) s.layout->clear();
  s.nextRecord = 0;
  s.color = s.content = Color::white();
  s.groups.clear();
  s.openScrolls.clear();
  s.windows = s.scrollDepth = 0;
  invokeGuarded([b] { b->OnGUI(); });
  // One window, ImGui's implicit one, is on the stack between behaviours. Anything above it was
  // left open and would otherwise swallow the next behaviour's controls.
  if (ImGui::GetCurrentContext()->CurrentWindowStack.Size > 1) ImGui::ErrorCheckEndFrameRecover(nullptr);
  s.groups.clear();
  s.openScrolls.clear();
  s.windows = s.scrollDepth = 0;
  s.layout = nullptr;
}

// Compares the fields convert() varies; clipEnabled is left out because convert() sets it on every
// command.
bool sameCommands(const DrawList& a, const DrawList& b) {
  if (a.commands.size() != b.commands.size()) return false;
  for (size_t i = 0; i < a.commands.size(); ++i) {
    const DrawCommand &x = a.commands[i], &y = b.commands[i];
    if (x.texture != y.texture || x.firstIndex != y.firstIndex || x.indexCount != y.indexCount ||
        x.clipRect.x != y.clipRect.x || x.clipRect.y != y.clipRect.y || x.clipRect.width != y.clipRect.width ||
        x.clipRect.height != y.clipRect.height)
      return false;
  }
  return true;
}

// Compares bit patterns, so 0 and -0 count as different, which costs only a needless update. Empty
// vectors skip memcmp, as their data pointer may be null.
template <class T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool sameList(const DrawList& a, const DrawList& b) {
  return sameBytes(a.vertices, b.vertices) && sameBytes(a.indices, b.indices) &&
         std::memcmp(a.transform.m, b.transform.m, sizeof a.transform.m) == 0 && sameCommands(a, b);
}

// ImGui's lists become one engine list: texture coordinates from atlas pixels to the atlas's size now.
void convert(const ImDrawData& data) {
  GuiState& s = guiState();
  DrawList& out = s.building;
  out.clear();
  Texture2D* atlas = s.fonts->texture();
  // Read after endFrame(), since the atlas may have grown while texts were drawn. In an atlas 512
  // wide, pixel 128 becomes 0.25.
  float u = 1.f / float(s.fonts->atlasWidth()), v = 1.f / float(s.fonts->atlasHeight());
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    // Each ImGui list numbers its vertices from 0, so its indices shift by what is already in the
    // output: after 100 vertices, index 5 becomes 105.
    auto base = uint32_t(out.vertices.size());
    for (const ImDrawVert& vx : list.VtxBuffer) {
      Color32 c{uint8_t(vx.col >> IM_COL32_R_SHIFT), uint8_t(vx.col >> IM_COL32_G_SHIFT),
                uint8_t(vx.col >> IM_COL32_B_SHIFT), uint8_t(vx.col >> IM_COL32_A_SHIFT)};
      out.vertices.push_back({{vx.pos.x, vx.pos.y, 0}, c, {vx.uv.x * u, vx.uv.y * v}, {}});
    }
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      auto first = uint32_t(out.indices.size());
      for (unsigned k = 0; k < cmd.ElemCount; ++k)
        out.indices.push_back(base + cmd.VtxOffset + uint32_t(list.IdxBuffer[int(cmd.IdxOffset + k)]));
      DrawCommand dc;
      dc.texture = cmd.TextureId ? static_cast<const Texture2D*>(cmd.TextureId) : atlas;
      dc.firstIndex = first;
      dc.indexCount = cmd.ElemCount;
      dc.clipEnabled = true;
      // ImGui's clip rectangle holds two corners: (10, 20, 110, 70) becomes x 10, y 20, width 100,
      // height 50.
      dc.clipRect = Rect(cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z - cmd.ClipRect.x, cmd.ClipRect.w - cmd.ClipRect.y);
      // Joins a command to the previous one when texture and clip match and the indices follow on:
      // 6 indices from 0 and 6 from 6 become one command of 12.
      if (!out.commands.empty()) {
        DrawCommand& last = out.commands.back();
        if (last.texture == dc.texture && last.firstIndex + last.indexCount == first &&
            last.clipRect.x == dc.clipRect.x && last.clipRect.y == dc.clipRect.y &&
            last.clipRect.width == dc.clipRect.width && last.clipRect.height == dc.clipRect.height) {
          last.indexCount += dc.indexCount;
          continue;
        }
      }
      out.commands.push_back(dc);
    }
  }
  out.transform = Matrix4x4::Ortho(0, data.DisplaySize.x, data.DisplaySize.y, 0, -1, 1);
  g_stats.vertices = out.vertices.size();
  g_stats.commands = out.commands.size();
  // The same picture as before keeps its version: the renderer uploads nothing and may skip the frame.
  g_stats.changed = !sameList(out, s.list);
  if (g_stats.changed) {
    // The swap leaves the old list in building, where the next pass overwrites it.
    std::swap(s.list, s.building);
    s.list.markChanged();
  }
}

// Closes the gaps remove() left, keeping the order and moving each layout with its behaviour: [A,
// null, C] becomes [A, C], with C's layout moved from slot 2 to 1.
void compact() {
  GuiState& s = guiState();
  size_t to = 0;
  for (size_t i = 0; i < s.behaviours.size(); ++i) {
    if (!s.behaviours[i]) continue;
    s.behaviours[to] = s.behaviours[i];
    if (i < s.layouts.size() && to < s.layouts.size()) std::swap(s.layouts[to], s.layouts[i]);
    ++to;
  }
  s.behaviours.resize(to);
  s.layouts.resize(std::min(s.layouts.size(), to));
}

}  // namespace

void GuiSystem::add(GuiBehaviour* behaviour) {
  GuiState& s = guiState();
  s.behaviours.push_back(behaviour);
  if (!s.overlaySet) {
    // The overlay source outlives engine resets; it only reads the state above.
    s.overlaySet = true;
    RenderSystem::setOverlaySource([](std::vector<const DrawList*>& out) {
      const DrawList& list = guiState().list;
      // The pointer stays valid because the state is never freed and the list is a member of it.
      if (!list.commands.empty()) out.push_back(&list);
    });
  }
}

void GuiSystem::remove(GuiBehaviour* behaviour) {
  auto& list = guiState().behaviours;
  auto it = std::find(list.begin(), list.end(), behaviour);
  if (it == list.end()) return;
  *it = nullptr;
  if (!g_inPass) compact();
}

void GuiSystem::pass() {
  GuiState& s = guiState();
  bool any = std::any_of(s.behaviours.begin(), s.behaviours.end(),
                         [](GuiBehaviour* b) { return b && b->isActiveAndEnabled(); });
  // Without a behaviour that draws, the pass costs nothing (once what it drew last is taken away).
  if (!any && !s.drewLastFrame) {
    g_stats = {};
    return;
  }
  ensureContext();
  s.fonts->beginFrame();
  feedInput();
  ImGui::NewFrame();
  s.redraw = false;
  g_inPass = true;
  // Behaviours added during the pass land beyond this count and wait for the next frame, so both
  // events see the same slots. Sizing the layouts here keeps the pointer in callBehaviour valid.
  size_t count = s.behaviours.size();
  s.layouts.resize(std::max(s.layouts.size(), count));
  for (GuiEventType event : {GuiEventType::Layout, GuiEventType::Repaint}) {
    s.event = event;
    for (size_t i = 0; i < count; ++i) {
      // Read again for each event, as an earlier OnGUI may have destroyed or disabled this
      // behaviour.
      GuiBehaviour* b = s.behaviours[i];
      if (b && b->isActiveAndEnabled()) callBehaviour(b, i);
    }
  }
  g_inPass = false;
  compact();
  s.event = GuiEventType::Repaint;
  ImGui::Render();
  s.fonts->endFrame();
  convert(*ImGui::GetDrawData());
  s.drewLastFrame = any;
}

const DrawList& GuiSystem::drawList() {
  return guiState().list;
}

GuiSystem::Stats GuiSystem::stats() {
  return g_stats;
}

void GuiSystem::shutdown() {
  GuiState& s = guiState();
  if (!s.context) return;
  // The fonts go first: they hold a reference to the atlas that the context owns.
  s.fonts.reset();
  ImGui::DestroyContext(s.context);
  s.context = nullptr;
  s.list.clear();
  // Tells the renderer that the list is now empty. Behaviours and the overlay source stay
  // registered, so a later pass can start again with a new context.
  s.list.markChanged();
  s.scrolls.clear();
  s.layouts.clear();
  s.drewLastFrame = false;
}

}  // namespace korva
