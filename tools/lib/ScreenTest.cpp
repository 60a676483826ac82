/*
 * Turns a screen test's JSON file into a checked ScreenCase, and reads, compares and writes the
 * pictures such a test works with. A case is read by one CaseReader, which refuses unknown keys
 * first, then checks the values one after another and throws ScreenCaseError at the first problem.
 * The frame count is built up in steps: the file's own number is stored first, then the input and
 * the screenshots may only raise it. The picture functions are independent of the reader; loading
 * and saving report failure through a false result and an error text instead of throwing.
 */
#include "tools/lib/ScreenTest.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/AtomicFile.h"
#include "tools/lib/Cli.h"
#include "tools/lib/ProjectSettings.h"

namespace fs = std::filesystem;

namespace korva::tools {

namespace {

using json = nlohmann::json;

// A key that read() looks up must also be listed here, or the file is refused before its value is
// reached. The list also feeds the spelling suggestion in that error.
const std::vector<std::string> kCaseKeys = {"description", "input",    "frames", "dt",       "size",
                                            "screenshots", "tolerance", "expect", "forbid",   "settings",
                                            "exitCode",    "timeout"};

// True when no value inside j is nested deeper than `levels`; walks with a list of its own, so a file
// nested any depth costs no stack.
bool nestedAtMost(const json& j, int levels) {
  // The depth is the number of containers around a value. With levels 1, [1] passes because the
  // number is skipped, while [[1]] fails because its inner array sits at depth 1; an empty inner
  // array fails the same way.
  std::vector<std::pair<const json*, int>> pending = {{&j, 0}};
  while (!pending.empty()) {
    // The pair is copied out, so it stays valid after pop_back.
    auto [v, depth] = pending.back();
    pending.pop_back();
    if (!v->is_structured()) continue;
    if (depth >= levels) return false;
    for (const json& child : *v) pending.push_back({&child, depth + 1});
  }
  return true;
}

class CaseReader {
 public:
  explicit CaseReader(const fs::path& file) : m_file(file) {}

  // Being noreturn, it lets the checks below go straight on to use the value, with no return after
  // a failed check.
  [[noreturn]] void fail(const std::string& key, const std::string& why) const {
    throw ScreenCaseError("Failed to read '" + m_file.string() + "': \"" + key + "\" " + why);
  }
  // The type is tested first because get throws its own exception on a string or an object. 2.0 is
  // refused, as the parser stores it as a float. An unsigned number too big for long long turns
  // negative in the conversion and so falls below least, which is 0 or 1 in the calls here.
  long whole(const json& v, const std::string& key, long least, long most) const {
    if (!v.is_number_integer() || v.get<long long>() < least || v.get<long long>() > most)
      fail(key, "must be a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
                    ", not " + describeJson(v));
    return long(v.get<long long>());
  }
  // Written as not above 0, so that NaN fails as well. Whole numbers such as 2 are accepted.
  double seconds(const json& v, const std::string& key) const {
    if (!v.is_number() || !(v.get<double>() > 0) || !std::isfinite(v.get<double>()))
      fail(key, "must be a number of seconds above 0, not " + describeJson(v));
    return v.get<double>();
  }
  std::string text(const json& v, const std::string& key) const {
    if (!v.is_string()) fail(key, "must be a string, not " + describeJson(v));
    return v.get<std::string>();
  }
  // The index becomes part of the key, so a bad second entry of "expect" is reported as expect[1].
  std::vector<std::string> texts(const json& v, const std::string& key) const {
    if (!v.is_array()) fail(key, "must be an array of strings, not " + describeJson(v));
    std::vector<std::string> out;
    for (size_t i = 0; i < v.size(); ++i) out.push_back(text(v[i], key + "[" + std::to_string(i) + "]"));
    return out;
  }

  ScreenCase read() {
    ScreenCase c;
    c.file = m_file;
    c.name = m_file.stem().string();
    // The references folder lies beside the case: cases/menu.json gives the name menu and the
    // folder cases/menu.
    c.references = m_file.parent_path() / c.name;
    json doc;
    {
      std::ifstream in(m_file, std::ios::binary);
      if (!in) throw ScreenCaseError("Failed to read '" + m_file.string() + "': it cannot be opened");
      std::stringstream text;
      text << in.rdbuf();
      // The last argument turns parse exceptions off; broken text comes back as a discarded value,
      // tested below.
      doc = json::parse(text.str(), nullptr, false);
    }
    if (doc.is_discarded()) throw ScreenCaseError("Failed to read '" + m_file.string() + "': it is not JSON");
    if (!doc.is_object()) fail("(the whole file)", "must be an object, not " + describeJson(doc));
    // Runs before any value is read, so a misspelled key is an error and not a setting silently
    // left at its default.
    for (const auto& [key, value] : doc.items())
      if (std::find(kCaseKeys.begin(), kCaseKeys.end(), key) == kCaseKeys.end())
        throw ScreenCaseError("Failed to read '" + m_file.string() + "': unknown key '" + key + "'" +
                              didYouMean(key, kCaseKeys));
    if (auto it = doc.find("description"); it != doc.end()) c.description = text(*it, "description");
    if (auto it = doc.find("dt"); it != doc.end()) c.dt = seconds(*it, "dt");
    if (auto it = doc.find("timeout"); it != doc.end()) c.timeout = seconds(*it, "timeout");
    // This assigns, so it must come before the input and the screenshots, which raise the number
    // with max; read later, it would overwrite theirs.
    if (auto it = doc.find("frames"); it != doc.end()) c.frames = whole(*it, "frames", 1, 100000000);
    if (auto it = doc.find("exitCode"); it != doc.end()) c.exitCode = int(whole(*it, "exitCode", 0, 255));
    if (auto it = doc.find("size"); it != doc.end()) {
      if (!it->is_array() || it->size() != 2) fail("size", "must be [width, height], not " + describeJson(*it));
      c.width = int(whole((*it)[0], "size[0]", 1, kMaxTextureSize));
      c.height = int(whole((*it)[1], "size[1]", 1, kMaxTextureSize));
    }
    if (auto it = doc.find("expect"); it != doc.end()) c.expect = texts(*it, "expect");
    if (auto it = doc.find("forbid"); it != doc.end()) c.forbid = texts(*it, "forbid");
    if (auto it = doc.find("tolerance"); it != doc.end()) readTolerance(*it, c);
    if (auto it = doc.find("settings"); it != doc.end()) readSettings(*it, c);
    if (auto it = doc.find("input"); it != doc.end()) readInput(*it, c);
    if (auto it = doc.find("screenshots"); it != doc.end()) readShots(*it, c);
    // The input may already have raised frames, so its length or events can satisfy this check
    // too.
    if (c.shots.empty() && c.frames == 0)
      fail("screenshots", "is missing: a case needs screenshots to compare, or \"frames\" to play");
    // Makes the run reach its latest screenshot: "frames" 10 with a shot at frame 30 plays 30
    // frames.
    for (const ScreenCase::Shot& s : c.shots) c.frames = std::max(c.frames, s.frame);
    return c;
  }

 private:
  void readTolerance(const json& t, ScreenCase& c) const {
    if (!t.is_object()) fail("tolerance", "must be an object, not " + describeJson(t));
    for (const auto& [key, value] : t.items()) {
      if (key == "channel")
        c.channelTolerance = int(whole(value, "tolerance.channel", 0, 255));
      else if (key == "pixels")
        c.pixelTolerance = whole(value, "tolerance.pixels", 0, long(kMaxTextureSize) * kMaxTextureSize);
      else
        throw ScreenCaseError("Failed to read '" + m_file.string() + "': unknown key 'tolerance." + key + "'" +
                              didYouMean(key, {"channel", "pixels"}));
    }
  }

  void readSettings(const json& s, ScreenCase& c) const {
    if (!s.is_object()) fail("settings", "must be an object, not " + describeJson(s));
    if (std::vector<std::string> problems = settingsProblems(s, "settings."); !problems.empty())
      throw ScreenCaseError("Failed to read '" + m_file.string() + "': " + problems.front());
    // Values are kept as text: a string as it is, without quotes, and others as their JSON, so
    // true becomes the text true.
    for (const auto& [key, value] : s.items())
      c.settings.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
  }

  // A file (relative to the case), or an input script written into the case.
  void readInput(const json& in, ScreenCase& c) const {
    if (in.is_string()) {
      fs::path file = m_file.parent_path() / in.get<std::string>();
      if (!fs::is_regular_file(file))
        fail("input", "names the file '" + file.string() + "', which does not exist");
      c.inputFile = file;
      // A recording plays as long as it was recorded; an input script at least to its last event.
      std::ifstream in(file, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      json script = json::parse(text.str(), nullptr, false);
      // Also catches text that is not JSON, since a discarded value is no object.
      if (!script.is_object()) fail("input", "names '" + file.string() + "', which is not an input script");
      // One entry is one frame, so 120 entries raise the run to at least 120 frames.
      if (auto times = script.find("frameTimes"); times != script.end() && times->is_array())
        c.frames = std::max(c.frames, long(times->size()));
      lastEventFrame(script, c);
      return;
    }
    if (!in.is_object()) fail("input", "must be a file name or an input script, not " + describeJson(in));
    // Must precede dump, which calls itself for each level of nesting and could exhaust the stack.
    if (!nestedAtMost(in, 8)) fail("input", "is nested too deep to be an input script");
    c.inputText = in.dump();
    lastEventFrame(in, c);
  }

  // The run lasts at least until the last event's frame has been seen.
  static void lastEventFrame(const json& script, ScreenCase& c) {
    // Only looks for the highest frame; events of another shape are skipped here without an error.
    // The contains test must come before e["frame"], as a const lookup of an absent key is
    // undefined.
    if (auto events = script.find("events"); events != script.end() && events->is_array())
      for (const json& e : *events)
        if (e.is_object() && e.contains("frame") && e["frame"].is_number_integer())
          c.frames = std::max(c.frames, long(e["frame"].get<long long>()));
  }

  void readShots(const json& shots, ScreenCase& c) const {
    if (!shots.is_array()) fail("screenshots", "must be an array, not " + describeJson(shots));
    // Holds default names too, so [30, 30] is refused, as is a shot named frame-30 next to a plain
    // 30.
    std::set<std::string> names;
    for (size_t i = 0; i < shots.size(); ++i) {
      std::string key = "screenshots[" + std::to_string(i) + "]";
      const json& s = shots[i];
      ScreenCase::Shot shot;
      if (s.is_number_integer()) {
        shot.frame = whole(s, key, 1, 100000000);
        shot.name = "frame-" + std::to_string(shot.frame);
      } else if (s.is_object()) {
        for (const auto& [k, v] : s.items())
          if (k != "frame" && k != "name")
            throw ScreenCaseError("Failed to read '" + m_file.string() + "': unknown key '" + key + "." + k + "'" +
                                  didYouMean(k, {"frame", "name"}));
        if (!s.contains("frame")) fail(key + ".frame", "is missing");
        shot.frame = whole(s["frame"], key + ".frame", 1, 100000000);
        shot.name = s.contains("name") ? text(s["name"], key + ".name") : "frame-" + std::to_string(shot.frame);
        // The empty test comes first because front() needs a character. Refusing a leading dot
        // also rules out "." and "..".
        if (shot.name.empty() || shot.name.front() == '.' ||
            shot.name.find_first_of("/\\") != std::string::npos)
          fail(key + ".name", "must be a file name without folders, not '" + shot.name + "'");
      } else {
        fail(key, "must be a frame number or {\"frame\": N, \"name\": \"...\"}, not " + describeJson(s));
      }
      if (!names.insert(shot.name).second) fail(key + ".name", "repeats the name '" + shot.name + "'");
      c.shots.push_back(std::move(shot));
    }
  }

  fs::path m_file;
};

// The largest gap of the four channels, alpha included: (10, 20, 30, 255) against (12, 20, 25,
// 255) gives 5.
int channelDifference(Color32 a, Color32 b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

}  // namespace

ScreenCase readScreenCase(const fs::path& file) {
  return CaseReader(file).read();
}

PictureDifference comparePictures(const ImageData& actual, const ImageData& reference, int channelTolerance) {
  PictureDifference d;
  // Pictures of different sizes are not compared at all; the counts stay at their defaults, so
  // callers must look at sameSize first. Equal sizes also let one index serve both pixel lists.
  if (actual.width != reference.width || actual.height != reference.height) {
    d.sameSize = false;
    return d;
  }
  for (size_t i = 0; i < actual.pixels.size(); ++i) {
    int diff = channelDifference(actual.pixels[i], reference.pixels[i]);
    // Records the largest difference even when it is within the tolerance. Only a difference above
    // the tolerance counts as a pixel: with tolerance 2, a gap of 2 passes and 3 counts.
    d.most = std::max(d.most, diff);
    if (diff > channelTolerance) ++d.pixels;
  }
  return d;
}

ImageData differencePicture(const ImageData& actual, const ImageData& reference, int channelTolerance) {
  ImageData out = actual;
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    Color32 a = actual.pixels[i];
    // The index test keeps a shorter reference from being read past its end; the pixels beyond it
    // are drawn grey.
    if (i < reference.pixels.size() && channelDifference(a, reference.pixels[i]) > channelTolerance) {
      out.pixels[i] = {255, 0, 0, 255};
      continue;
    }
    // The weights add up to 100, and the quarter plus 40 squeezes brightness into 40 to 103: black
    // gives 40, white 40 + 63 = 103. The red marks stand out against that dim range.
    auto grey = static_cast<unsigned char>(40 + (a.r * 30 + a.g * 59 + a.b * 11) / 100 / 4);
    out.pixels[i] = {grey, grey, grey, 255};
  }
  return out;
}

bool readPicture(const fs::path& file, ImageData& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "it cannot be opened";
    return false;
  }
  // The empty braces build the end-of-stream iterator, so the whole file is taken in.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  return decodeImage(bytes, out, error);
}

bool writePicture(const fs::path& file, const ImageData& picture, std::string& error) {
  std::vector<uint8_t> png = encodePng(picture.width, picture.height, picture.pixels);
  // An empty result means encoding failed; returning here leaves an existing file untouched.
  if (png.empty()) {
    error = "the picture could not be encoded";
    return false;
  }
  // Passing ec keeps create_directories from throwing; the outcome is decided by the write alone.
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  return writeFileAtomically(file.string(), png, error);
}

}  // namespace korva::tools
