/*
 * Converts input scripts between JSON text and a list of events, and feeds the events to the
 * simulated input as they come due. load() hands the file's text to parse(), which checks every
 * event before any can play, so one wrong event fails the whole script. eventJson() and toJson()
 * write the form that parse() reads. play() walks the list through m_next, which only moves
 * forward, so a script object plays once.
 */
#include "engine/core/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"

namespace korva {

namespace {
using json = nlohmann::json;

struct Bad : std::runtime_error {
  using std::runtime_error::runtime_error;
};

float number(const json& e, const char* key) {
  auto it = e.find(key);
  if (it == e.end() || !it->is_number()) throw Bad(std::string("\"") + key + "\" must be a number");
  return it->get<float>();
}

// Reads exactly count numbers, where count is at most 3, the size of out; components past count
// stay 0. The callers check that the key exists first.
Vector3 vector(const json& e, const char* key, size_t count) {
  const json& v = e.at(key);
  if (!v.is_array() || v.size() != count) throw Bad(std::string("\"") + key + "\" must be an array of " + std::to_string(count) + " numbers");
  float out[3] = {0, 0, 0};
  for (size_t i = 0; i < count; ++i) {
    if (!v[i].is_number()) throw Bad(std::string("\"") + key + "\" must hold numbers");
    out[i] = v[i].get<float>();
  }
  return {out[0], out[1], out[2]};
}

// A whole number in [low, high], checked before it becomes an int.
int whole(const json& e, const char* key, double low, double high) {
  float v = number(e, key);
  if (v < low || v > high || v != std::floor(v))
    throw Bad(std::string("\"") + key + "\" must be a whole number from " + std::to_string(long(low)) + " to " +
              std::to_string(long(high)));
  return int(v);
}

bool flag(const json& e, const char* key) {
  auto it = e.find(key);
  if (it == e.end() || !it->is_boolean()) throw Bad(std::string("\"") + key + "\" must be true or false");
  return it->get<bool>();
}

InputScript::Event readEvent(const json& e) {
  using Kind = InputScript::Event::Kind;
  if (!e.is_object()) throw Bad("an event must be an object");
  InputScript::Event ev;
  // With both, "frame" decides when the event plays; "time" is kept (a recording writes both).
  if (e.contains("frame")) {
    if (!e["frame"].is_number_integer() || e["frame"].get<long>() < 0) throw Bad("\"frame\" must be a whole number >= 0");
    ev.frame = e["frame"].get<long>();
  }
  if (e.contains("time")) {
    if (!e["time"].is_number() || e["time"].get<double>() < 0) throw Bad("\"time\" must be a number >= 0");
    ev.time = e["time"].get<double>();
  }
  // Both fields start at -1 and accepted values are at least 0, so a negative value means the key
  // was absent.
  if (ev.frame < 0 && ev.time < 0) throw Bad("an event needs \"frame\" or \"time\"");
  // The first kind found in the order below decides the event: an object with both "touch" and
  // "key" is read as a touch, and the other key is ignored.
  if (e.contains("touch")) {
    ev.kind = Kind::Touch;
    std::string phase = e["touch"].is_string() ? e["touch"].get<std::string>() : "";
    if (phase == "down") ev.phase = TouchPhase::Began;
    else if (phase == "move") ev.phase = TouchPhase::Moved;
    else if (phase == "up") ev.phase = TouchPhase::Ended;
    else if (phase == "cancel") ev.phase = TouchPhase::Canceled;
    else throw Bad("\"touch\" must be \"down\", \"move\", \"up\" or \"cancel\"");
    ev.id = e.contains("id") ? whole(e, "id", -1e6, 1e6) : 0;
    ev.value = {number(e, "x"), number(e, "y"), 0};
    if (e.contains("taps")) ev.taps = whole(e, "taps", 1, 1000);
  } else if (e.contains("key")) {
    ev.kind = Kind::Key;
    if (!e["key"].is_string() || !keyCodeFromName(e["key"].get<std::string>(), ev.key))
      throw Bad("\"key\" must name a key code (\"Space\", \"A\", \"Return\", ...)");
    ev.down = flag(e, "down");
  } else if (e.contains("text")) {
    ev.kind = Kind::Text;
    if (!e["text"].is_string()) throw Bad("\"text\" must be a text");
    ev.text = e["text"].get<std::string>();
  } else if (e.contains("mouse")) {
    ev.kind = Kind::Mouse;
    ev.value = vector(e, "mouse", 2);
    // Tested ahead of whole() so that 3 gets a message naming the real buttons; whole() still
    // refuses 1.5, and lets -1 through as a plain move.
    if (e.contains("button") && number(e, "button") > 2) throw Bad("\"button\" must be 0, 1 or 2");
    ev.id = e.contains("button") ? whole(e, "button", -1, 2) : -1;
    if (ev.id >= 0) ev.down = flag(e, "down");
  } else if (e.contains("scroll")) {
    ev.kind = Kind::Scroll;
    ev.value = vector(e, "scroll", 2);
  } else if (e.contains("acceleration")) {
    ev.kind = Kind::Acceleration;
    ev.value = vector(e, "acceleration", 3);
  } else if (e.contains("screen")) {
    ev.kind = Kind::Screen;
    ev.value = vector(e, "screen", 2);
    // The range tests come first because converting a float outside the range of int is undefined;
    // 540.5 passes them and fails the whole-pixel test.
    if (ev.value.x < 1 || ev.value.y < 1 || ev.value.x > 8192 || ev.value.y > 8192 || ev.value.x != int(ev.value.x) ||
        ev.value.y != int(ev.value.y))
      throw Bad("\"screen\" must be a width and a height in whole pixels (1..8192)");
  } else {
    throw Bad(
        "an event needs one of \"touch\", \"key\", \"text\", \"mouse\", \"scroll\", \"acceleration\", "
        "\"screen\"");
  }
  return ev;
}

// The shortest text that reads back as the same number.
template <typename T>
void appendNumber(std::string& out, T value) {
  // 32 characters hold the shortest form of the int, long, float and double values written here,
  // and to_chars ignores the locale, so the decimal mark stays a point. On an error nothing is
  // appended.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, ec == std::errc() ? end : buf);
}

void appendPair(std::string& out, const char* key, float a, float b) {
  out += ", \"";
  out += key;
  out += "\": [";
  appendNumber(out, a);
  out += ", ";
  appendNumber(out, b);
  out += "]";
}

bool due(const InputScript::Event& e) {
  if (e.frame >= 0) return Time::frameCount() >= e.frame;
  // The margin absorbs rounding in summed frame lengths: an event at 0.5 is due once the clock
  // reaches 0.499999999.
  return Time::time() >= e.time - 1e-9;
}
}  // namespace

InputScript InputScript::parse(std::string_view text, const std::string& source) {
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) throw std::runtime_error("Failed to read the input script '" + source + "': not JSON");
  const json* list = doc.is_object() && doc.contains("events") ? &doc["events"] : nullptr;
  if (!list || !list->is_array())
    throw std::runtime_error("Failed to read the input script '" + source + "': it needs an \"events\" array");
  InputScript script;
  if (doc.contains("frameTimes")) {
    const json& times = doc["frameTimes"];
    bool ok = times.is_array();
    for (size_t i = 0; ok && i < times.size(); ++i) {
      // The type is tested before the conversion, and the first bad entry ends the loop. Zero is
      // refused, as is 1000000 or more; an empty array passes and equals having no frame times.
      ok = times[i].is_number() && times[i].get<double>() > 0 && times[i].get<double>() < 1e6;
      if (ok) script.m_frameTimes.push_back(times[i].get<double>());
    }
    if (!ok)
      throw std::runtime_error("Failed to read the input script '" + source +
                               "': \"frameTimes\" must be an array of frame lengths in seconds (> 0)");
  }
  for (size_t i = 0; i < list->size(); ++i) {
    // The handler also catches the JSON library's own exceptions, so those failures name the event
    // too, counted from 1: index 0 is reported as event 1.
    try {
      script.m_events.push_back(readEvent((*list)[i]));
    } catch (const std::exception& e) {
      throw std::runtime_error("Failed to read the input script '" + source + "': event " + std::to_string(i + 1) +
                               ": " + e.what());
    }
  }
  return script;
}

InputScript InputScript::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Failed to read the input script '" + path + "': cannot open it");
  std::stringstream s;
  s << in.rdbuf();
  return parse(s.str(), path);
}

// Needs an event with a frame or time of 0 or more, since the text of each kind begins with a
// comma that must follow one of them.
std::string InputScript::eventJson(const Event& e) {
  using Kind = Event::Kind;
  std::string out = "{";
  if (e.frame >= 0) {
    out += "\"frame\": ";
    appendNumber(out, e.frame);
  }
  if (e.time >= 0) {
    out += e.frame >= 0 ? ", \"time\": " : "\"time\": ";
    appendNumber(out, e.time);
  }
  switch (e.kind) {
    case Kind::Touch: {
      // Indexed by the phase's numeric value, so the order must match TouchPhase. Two phases share
      // "move", which parse() reads back as Moved.
      static constexpr const char* kPhases[] = {"down", "move", "move", "up", "cancel"};
      out += ", \"touch\": \"";
      out += kPhases[static_cast<int>(e.phase)];
      out += "\", \"id\": ";
      appendNumber(out, e.id);
      out += ", \"x\": ";
      appendNumber(out, e.value.x);
      out += ", \"y\": ";
      appendNumber(out, e.value.y);
      // parse() assumes 1 tap when the key is absent, so only a count above 1 on a "down" is
      // written.
      if (e.phase == TouchPhase::Began && e.taps > 1) {
        out += ", \"taps\": ";
        appendNumber(out, e.taps);
      }
      break;
    }
    // The key name goes between the quotes unescaped, so it must hold no quote or backslash, and
    // keyCodeFromName() must know it for the script to load.
    case Kind::Key:
      out += ", \"key\": \"";
      out += keyCodeName(e.key);
      out += e.down ? "\", \"down\": true" : "\", \"down\": false";
      break;
    // dump() adds the quotes and escapes line breaks, so typed text cannot split the event over
    // two lines.
    case Kind::Text:
      // Broken UTF-8 from the window system becomes U+FFFD rather than an unreadable file.
      out += ", \"text\": " + nlohmann::json(e.text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      break;
    case Kind::Mouse:
      appendPair(out, "mouse", e.value.x, e.value.y);
      if (e.id >= 0) {
        out += ", \"button\": ";
        appendNumber(out, e.id);
        out += e.down ? ", \"down\": true" : ", \"down\": false";
      }
      break;
    case Kind::Scroll: appendPair(out, "scroll", e.value.x, e.value.y); break;
    case Kind::Acceleration:
      appendPair(out, "acceleration", e.value.x, e.value.y);
      // appendPair() has closed the array after two numbers: [0, -1] loses its bracket and becomes
      // [0, -1, 0].
      out.pop_back();
      out += ", ";
      appendNumber(out, e.value.z);
      out += "]";
      break;
    case Kind::Screen: appendPair(out, "screen", e.value.x, e.value.y); break;
  }
  out += "}";
  return out;
}

std::string InputScript::toJson(const std::vector<Event>& events, const std::vector<double>& frameTimes) {
  std::string out = "{\"events\": [";
  for (size_t i = 0; i < events.size(); ++i) {
    out += i ? ",\n  " : "\n  ";
    out += eventJson(events[i]);
  }
  out += events.empty() ? "]" : "\n]";
  if (!frameTimes.empty()) {
    out += ",\n\"frameTimes\": [";
    for (size_t i = 0; i < frameTimes.size(); ++i) appendFrameTime(out, i, frameTimes[i]);
    out += "]";
  }
  out += "}\n";
  return out;
}

// The index alone picks the separator, so a caller can build the list piece by piece: nothing
// before 0, a comma before 1 to 9, a comma and a line break before 10.
void InputScript::appendFrameTime(std::string& out, size_t index, double seconds) {
  // Ten to a line; exact, so the replay's game times add up to the same bits.
  if (index) out += index % 10 ? ", " : ",\n  ";
  appendNumber(out, seconds);
}

void InputScript::play() {
  using Kind = Event::Kind;
  // Several events can fall in one frame. With frames 3, 5 and 4 in file order, frame 4 plays
  // nothing, and frame 5 plays the last two in that order.
  while (m_next < m_events.size() && due(m_events[m_next])) {
    const Event& e = m_events[m_next++];
    Vector2 at{e.value.x, e.value.y};
    switch (e.kind) {
      case Kind::Touch: Input::simulateTouch(e.id, at, e.phase, e.taps); break;
      case Kind::Key: Input::simulateKey(e.key, e.down); break;
      case Kind::Text: Input::simulateText(e.text); break;
      case Kind::Mouse: Input::simulateMouse(at, e.id, e.down); break;
      case Kind::Scroll: Input::simulateScroll(at); break;
      case Kind::Acceleration: Input::setAcceleration(e.value); break;
      case Kind::Screen: Screen::SetResolution(int(e.value.x), int(e.value.y)); break;
    }
  }
}

}  // namespace korva
