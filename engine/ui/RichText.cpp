/*
 * Recognises one markup tag, or one colour value, per call and returns a small value describing
 * it, or nothing when the text does not fit. parseMarkupTag compares the fixed tags whole, then
 * tries the prefixes; a colour tag hands its value to parseMarkupColor, which reads hex digits or
 * searches a table of names. No state is kept between calls, so pairing start and end tags is left
 * to the caller. Tags are matched with case, colour names without.
 */
#include "engine/ui/RichText.h"

#include <cctype>
#include <charconv>
#include <string>

namespace korva {

namespace {
struct NamedColor {
  std::string_view name;
  Color32 color;
};
constexpr NamedColor kNamed[] = {
    {"red", {255, 0, 0, 255}},           {"green", {0, 128, 0, 255}},     {"blue", {0, 0, 255, 255}},
    {"black", {0, 0, 0, 255}},           {"white", {255, 255, 255, 255}}, {"yellow", {255, 255, 0, 255}},
    {"cyan", {0, 255, 255, 255}},        {"aqua", {0, 255, 255, 255}},    {"magenta", {255, 0, 255, 255}},
    {"fuchsia", {255, 0, 255, 255}},     {"grey", {128, 128, 128, 255}},  {"gray", {128, 128, 128, 255}},
    {"orange", {255, 165, 0, 255}},      {"purple", {128, 0, 128, 255}},  {"brown", {165, 42, 42, 255}},
    {"lime", {0, 255, 0, 255}},          {"navy", {0, 0, 128, 255}},      {"teal", {0, 128, 128, 255}},
    {"olive", {128, 128, 0, 255}},       {"maroon", {128, 0, 0, 255}},    {"silver", {192, 192, 192, 255}},
    {"lightblue", {173, 216, 230, 255}}, {"darkblue", {0, 0, 160, 255}},
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strips one pair of quotes, and only when both ends carry the same one. The size test keeps a
// single quote character from counting as both ends.
std::string_view unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}
}  // namespace

std::optional<Color32> parseMarkupColor(std::string_view v) {
  v = unquote(v);
  if (!v.empty() && v[0] == '#') {
    if (v.size() != 7 && v.size() != 9) return std::nullopt;
    // Alpha starts at 255, so the six-digit form, which fills only the first three entries, comes
    // out opaque.
    unsigned char ch[4] = {0, 0, 0, 255};
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
      // i stands just before each pair: #FF8000 is read at 0, 2 and 4 and gives 255, 128 and 0.
      int hi = hexDigit(v[i + 1]), lo = i + 2 < v.size() ? hexDigit(v[i + 2]) : -1;
      if (hi < 0 || lo < 0) return std::nullopt;
      ch[i / 2] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return Color32{ch[0], ch[1], ch[2], ch[3]};
  }
  std::string lower(v);
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& n : kNamed)
    if (n.name == lower) return n.color;
  return std::nullopt;
}

std::optional<MarkupTag> parseMarkupTag(std::string_view t) {
  if (t == "b") return MarkupTag{MarkupTag::Bold};
  if (t == "/b") return MarkupTag{MarkupTag::EndBold};
  if (t == "i") return MarkupTag{MarkupTag::Italic};
  if (t == "/i") return MarkupTag{MarkupTag::EndItalic};
  if (t == "/size") return MarkupTag{MarkupTag::EndSize};
  if (t == "/color") return MarkupTag{MarkupTag::EndColor};
  if (t.starts_with("size=")) {
    std::string_view v = unquote(t.substr(5));
    float size = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), size);
    // The whole value must be a number, so "20px" is refused; !(size > 0) also refuses NaN, which
    // from_chars can read.
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !(size > 0) || size > 1000)
      return std::nullopt;
    MarkupTag tag{MarkupTag::Size};
    tag.size = size;
    return tag;
  }
  if (t.starts_with("quad ") || t == "quad" || t == "quad/") {
    // Attributes in any order; the tag may end with "/". Unknown attributes (name, material) are kept by
    // whoever reads the markup itself.
    MarkupTag tag{MarkupTag::Quad};
    tag.size = -1;  // the font size
    size_t at = 4;
    while (at < t.size()) {
      while (at < t.size() && (t[at] == ' ' || t[at] == '/')) ++at;
      size_t end = t.find(' ', at);
      if (end == std::string_view::npos) end = t.size();
      std::string_view attr = t.substr(at, end - at);
      // Advancing before any continue below keeps a skipped attribute from being read forever.
      at = end;
      size_t eq = attr.find('=');
      if (eq == std::string_view::npos) continue;
      std::string_view key = attr.substr(0, eq), v = unquote(attr.substr(eq + 1));
      while (!v.empty() && v.back() == '/') v.remove_suffix(1);
      bool percent = !v.empty() && v.back() == '%';
      if (percent) v.remove_suffix(1);
      float num = 0;
      auto r = std::from_chars(v.data(), v.data() + v.size(), num);
      // A bad value drops just this attribute and leaves its default, whereas a bad size tag is
      // refused outright.
      if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !(num >= 0) || num > 10000) continue;
      // The minus sign tells a share from an absolute height: 150% is stored as -1.5, 150 as 150.
      if (key == "size") tag.size = percent ? -num / 100 : num;
      if (key == "width") tag.width = percent ? num / 100 : num;
    }
    return tag;
  }
  if (t.starts_with("color=")) {
    auto c = parseMarkupColor(t.substr(6));
    if (!c) return std::nullopt;
    MarkupTag tag{MarkupTag::Color};
    tag.color = *c;
    return tag;
  }
  return std::nullopt;
}

}  // namespace korva
