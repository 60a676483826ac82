#include "host/diagnostics/DebugerGUI.h"

#include <charconv>

#include "engine/core/Screen.h"
#include "engine/gui/Gui.h"

namespace korva::host {

namespace {
// "<size=N>" with N in its shortest decimal form (30, not 30.0).
std::string sizeTag(float size) {
  char digits[32];
  auto end = std::to_chars(digits, digits + sizeof digits, size).ptr;
  return "<size=" + std::string(digits, end) + ">";
}

constexpr Color kMagenta{1, 0, 1, 1};
constexpr float kToolbarHeight = 40;
}  // namespace

Color DebugerGUI::logTypeColor(LogType type) {
  switch (type) {
    case LogType::Error:
      return {1, 0, 0, 1};
    case LogType::Assert:
      return Color::white();
    case LogType::Warning:
      return {1, 235 / 255.f, 4 / 255.f, 1};
    case LogType::Log:
      return {0, 1, 0, 1};
    case LogType::Exception:
      return kMagenta;
  }
  return Color::white();
}

DebugerGUI::DebugerGUI()
    : windowRect(margin, margin, float(Screen::width()) - 2 * margin, float(Screen::height()) - 2 * margin) {}

// An engine torn down without disabling its objects still takes the listener away.
DebugerGUI::~DebugerGUI() {
  if (m_logId) korva::Log::unsubscribe(m_logId);
}

void DebugerGUI::OnEnable() {
  if (m_logId) return;
  m_logId = korva::Log::subscribe(
      [this](const std::string& message, const std::string& stack, LogType type) { HandleLog(message, stack, type); });
}

void DebugerGUI::OnDisable() {
  korva::Log::unsubscribe(m_logId);
  m_logId = 0;
}

void DebugerGUI::Running() {
  if (Input::GetKeyDown(toggleKey)) visible = !visible;
  if (Input::touchCount() == 3) visible = true;
  if (shakeToOpen) {
    Vector3 a = Input::acceleration();
    if (a.x * a.x + a.y * a.y + a.z * a.z >= shakeAcceleration) visible = true;
  }
}

void DebugerGUI::HandleLog(std::string_view message, std::string_view stackTrace, LogType type) {
  std::string open = sizeTag(FontSize);
  Log log{open, open, type};
  log.message.append(message).append("</size>");
  log.stackTrace.append(stackTrace).append("</size>");
  Row row;
  row.repeat = !m_logs.empty() && m_logs.back().message == log.message;
  m_logs.push_back(std::move(log));
  m_rows.push_back(row);
  if (!restrictLogCount) return;
  // The oldest go first; each costs one removal at the front.
  while (m_logs.size() > size_t(std::max(0, maxLogs))) {
    m_logs.pop_front();
    m_rows.pop_front();
    if (m_measured > 0) --m_measured;
  }
}

void DebugerGUI::Clear() {
  m_logs.clear();
  m_rows.clear();
  m_measured = 0;
}

void DebugerGUI::OnGUI() {
  if (!visible) return;
  windowRect = GUI::Window(windowId, windowRect, [this](int) { drawWindow(); }, windowTitle);
}

void DebugerGUI::drawWindow() {
  GuiSkin& skin = GUI::skin();
  skin.verticalScrollbar.fixedWidth = skin.verticalScrollbarThumb.fixedWidth = ScrollbarSize;
  skin.horizontalScrollbar.fixedHeight = skin.horizontalScrollbarThumb.fixedHeight = ScrollbarSize;
  scrollPosition = GUI::BeginScrollView(scrollPosition, false, true);
  drawList();
  GUI::setColor(kMagenta);
  GUI::EndScrollView();
  skin.verticalScrollbar.fixedWidth = skin.verticalScrollbarThumb.fixedWidth = 0;
  skin.horizontalScrollbar.fixedHeight = skin.horizontalScrollbarThumb.fixedHeight = 0;
  GUI::setContentColor(Color::white());

  GUI::BeginHorizontal();
  GuiOptions bar = guiHeight(kToolbarHeight);
  if (GUI::Button({clearLabel, clearTooltip}, bar)) Clear();
  if (GUI::Button({stackLabel, {}}, bar)) StackLog = !StackLog;
  if (GUI::Button({colseLabel, colseTooltip}, bar)) visible = false;
  collapse = GUI::Toggle(collapse, {collapseLabel, collapseTooltip}, {.height = kToolbarHeight, .expandWidth = true});
  GUI::EndHorizontal();

  GUI::DragWindow(titleBarRect);
}

// Row i takes its height and the spacing below it, or nothing when collapsing hides it.
double DebugerGUI::stride(size_t i) const {
  return collapse && m_rows[i].repeat ? 0 : double(m_rows[i].height) + m_spacing;
}

// Where row i starts in the list. The first row always shows: when it repeats a message trimmed away,
// the rows after it move down by what it takes.
double DebugerGUI::offset(size_t i) const {
  if (i == 0) return 0;
  double shift = collapse && m_rows[0].repeat ? double(m_rows[0].height) + m_spacing : 0;
  double top = i < m_rows.size() ? m_rows[i].top : m_rows.back().top + stride(m_rows.size() - 1);
  return top - m_rows[0].top + shift;
}

void DebugerGUI::measureRows(float width) {
  float spacing = GUI::verticalSpacing();
  if (width != m_measuredWidth || StackLog != m_measuredStack || collapse != m_measuredCollapse || spacing != m_spacing) {
    m_measuredWidth = width;
    m_measuredStack = StackLog;
    m_measuredCollapse = collapse;
    m_spacing = spacing;
    m_measured = 0;
  }
  for (size_t i = m_measured; i < m_rows.size(); ++i) {
    float h = GUI::CalcLabelSize(m_logs[i].message, width).y;
    if (StackLog) h += m_spacing + GUI::CalcLabelSize(m_logs[i].stackTrace, width).y;
    m_rows[i].height = h;
    m_rows[i].top = i == 0 ? 0 : m_rows[i - 1].top + stride(i - 1);
  }
  m_measured = m_rows.size();
}

size_t DebugerGUI::firstVisible(double y) const {
  // The first row that reaches below y.
  size_t lo = 0, hi = m_rows.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (offset(mid + 1) <= y)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

void DebugerGUI::drawList() {
  // The layout event has nothing to measure in a scroll view, and the rows are many.
  if (GUI::eventType() == GuiEventType::Layout || m_rows.empty()) return;
  Rect view = GUI::visibleContent();
  measureRows(view.width);
  size_t n = m_rows.size();
  size_t first = firstVisible(view.y);
  double bottom = double(view.y) + view.height;
  if (first > 0) GUI::Space(float(offset(first)));
  size_t i = first;
  for (; i < n && offset(i) < bottom; ++i) {
    if (i > 0 && collapse && m_rows[i].repeat) continue;
    GUI::setContentColor(logTypeColor(m_logs[i].type));
    GUI::Label(m_logs[i].message);
    if (StackLog) GUI::Label(m_logs[i].stackTrace);
  }
  // The rows below keep their room, so the scroll bar shows the whole list.
  if (i < n) {
    double end = offset(n) - m_spacing;
    GUI::Space(float(end - offset(i)));
  }
}

}  // namespace korva::host
