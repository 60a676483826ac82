#pragma once
// The on-screen log console: collects every message of the engine log with its stack trace and kind
// (while enabled, hidden or not) and shows them in a draggable window drawn with the engine's GUI: a
// colour-coded scrolling list and a toolbar to clear, show stack traces, close and collapse repeats.
// Scripts call Running once a frame for the toggle key, the three-finger touch and the shake.
#include <deque>
#include <string>
#include <string_view>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/gui/GuiBehaviour.h"

namespace korva::host {

class DebugerGUI : public GuiBehaviour {
  KORVA_OBJECT(DebugerGUI, GuiBehaviour)
 public:
  // One stored message; message and stack trace carry the size tag of FontSize.
  struct Log {
    std::string message;
    std::string stackTrace;
    LogType type = LogType::Log;
  };

  static constexpr std::string_view windowTitle = "Debug（打印日志）";
  static constexpr float margin = 20;
  static constexpr std::string_view clearLabel = "Clear", clearTooltip = "清空打印信息.";
  static constexpr std::string_view colseLabel = "Close", colseTooltip = "关闭打印面板.";
  static constexpr std::string_view collapseLabel = "Collapse", collapseTooltip = "隐藏重复信息.";
  static constexpr std::string_view stackLabel = "Stack开关";
  static constexpr int windowId = 666;
  // The colour each kind's labels are drawn in.
  static Color logTypeColor(LogType type);

  KeyCode toggleKey = KeyCode::BackQuote;  // shows or hides the window
  bool StackLog = false;                   // also show each message's stack trace
  bool restrictLogCount = true;            // keep at most maxLogs messages
  bool shakeToOpen = true;                 // a shake (squared acceleration >= shakeAcceleration) opens it
  float FontSize = 30;                     // text size written into every stored message
  float ScrollbarSize = 50;                // the list's scroll-bar width (and height)
  float shakeAcceleration = 100;           // in g squared
  int maxLogs = 1000;
  Vector2 scrollPosition;
  bool visible = false;
  bool collapse = false;  // hide a message that repeats the one before it
  Rect titleBarRect{0, 0, 10000, 20};
  Rect windowRect;  // margin from each screen edge when made

  DebugerGUI();
  ~DebugerGUI() override;
  // Stored messages, oldest first.
  const std::deque<Log>& logs() const { return m_logs; }

  void OnEnable() override;
  void OnDisable() override;
  // The input check, once a frame: the toggle key flips the window, three fingers or a shake open it.
  void Running();
  void OnGUI() override;
  // Stores one message of the log-message event, then trims to maxLogs.
  void HandleLog(std::string_view message, std::string_view stackTrace, LogType type);
  // Removes every stored message (the Clear button).
  void Clear();

  // The settings prefabs set, and `visible` for scripts (KeyCode's names: Input::describe).
  template <class D>
  static void describe(D& d) {
    using G = DebugerGUI;
    d.prefabField("toggleKey", member<&G::toggleKey>);
    d.prefabField("StackLog", member<&G::StackLog>);
    d.prefabField("restrictLogCount", member<&G::restrictLogCount>);
    d.prefabField("shakeToOpen", member<&G::shakeToOpen>);
    d.prefabField("FontSize", member<&G::FontSize>);
    d.prefabField("ScrollbarSize", member<&G::ScrollbarSize>);
    d.prefabField("shakeAcceleration", member<&G::shakeAcceleration>);
    d.prefabField("maxLogs", member<&G::maxLogs>);
    d.property("visible", member<&G::visible>);
  }

 private:
  // Where a stored message's rows sit in the list, kept beside it so a frame lays out only what shows.
  struct Row {
    float height = 0;  // its label (and stack label), measured at the list's width
    double top = 0;    // sum of the strides of every row stored before it (a running total)
    bool repeat = false;  // its text equals the one stored just before it
  };
  void drawWindow();
  void drawList();
  void measureRows(float width);
  double stride(size_t i) const;
  double offset(size_t i) const;
  size_t firstVisible(double y) const;

  std::deque<Log> m_logs;
  std::deque<Row> m_rows;
  size_t m_measured = 0;  // rows whose height and top are known
  float m_measuredWidth = -1;
  bool m_measuredStack = false;
  bool m_measuredCollapse = false;
  float m_spacing = 0;
  int m_logId = 0;
};

}  // namespace korva::host
