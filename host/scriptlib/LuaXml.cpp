#include "host/scriptlib/LuaXml.h"

#include <charconv>
#include <pugixml.hpp>
#include <stdexcept>

#include "host/Messages.h"

namespace korva::host {

namespace {
// Deeper documents are refused: the layout repeats the level's tabs on every line, so output grows with
// the square of the depth, and the writer recurses once per level.
constexpr int kMaxDepth = 1000;

LuaXml::AssetTextReader& assetReader() {
  static LuaXml::AssetTextReader reader;
  return reader;
}

class Writer {
 public:
  explicit Writer(std::string& out) : m_out(out) {}

  // Writes node at level (the node's own Name line starts with these tabs; the caller may add more).
  void setNodeInfo(const pugi::xml_node& node, int level) {
    if (level > kMaxDepth)
      throw std::runtime_error(msg::format(msg::kXmlTooDeep, {std::to_string(kMaxDepth)}));
    tabs(level);
    append("Name = \"");
    append(node.name());
    append("\",\n");
    getAttrbutesInfo(node, level);
    tabs(level);
    append("ChildNodes = { \n");
    const char* innerText = nullptr;
    int index = 1;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      switch (child.type()) {
        case pugi::node_comment:
          break;
        case pugi::node_pcdata:
        case pugi::node_cdata:
          innerText = child.value();
          break;
        default:
          tabs(level + 1);
          append("[");
          char digits[16];
          auto [end, ec] = std::to_chars(digits, digits + sizeof digits, index++);
          (void)ec;
          m_out.append(digits, end);
          append("] = { \n");
          tabs(level + 1);
          setNodeInfo(child, level + 1);
          tabs(level + 1);
          append("},\n");
          break;
      }
    }
    tabs(level);
    append("}, \n");
    tabs(level);
    append("InnerText = \"");
    if (innerText) {
      for (const char* p = innerText; *p; ++p)
        if (*p != '\n' && *p != '\r') m_out += *p;
    }
    append("\",\n");
  }

  // Writes the Attributes block: one line per attribute in document order.
  void getAttrbutesInfo(const pugi::xml_node& node, int level) {
    tabs(level);
    append("Attributes = { \n");
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      tabs(level + 1);
      append(a.name());
      append(" = \"");
      append(a.value());
      append("\",\n");
    }
    tabs(level);
    append("},\n");
  }

 private:
  void tabs(int level) { m_out.append(static_cast<std::size_t>(level), '\t'); }
  void append(const char* text) { m_out.append(text); }

  std::string& m_out;
};
}  // namespace

std::string LuaXml::LoadXml(const std::string& strXmlPath) {
  const AssetTextReader& reader = assetReader();
  if (!reader) return {};
  std::optional<std::string> text = reader(strXmlPath + ".xml");
  if (!text) return {};
  return LoadXmlForText(*text);
}

std::string LuaXml::LoadXmlForText(std::string_view strTextContent) {
  pugi::xml_document doc;
  // Processing instructions inside elements are nodes like any other; comments are skipped anyway.
  unsigned options = pugi::parse_default | pugi::parse_pi;
  pugi::xml_parse_result result =
      doc.load_buffer(strTextContent.data(), strTextContent.size(), options, pugi::encoding_utf8);
  if (!result)
    throw std::runtime_error(
        msg::format(msg::kXmlParse, {result.description(), std::to_string(result.offset)}));
  pugi::xml_node root;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) {
      if (root) throw std::runtime_error(msg::kXmlTwoRoots);
      root = n;
    } else if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
      throw std::runtime_error(msg::kXmlTextOutsideRoot);
    }
  }
  if (!root) throw std::runtime_error(msg::kXmlNoRoot);

  std::string out;
  out.reserve(strTextContent.size() * 3);
  out += "{\n";
  Writer(out).setNodeInfo(root, 1);
  out += "}\n";
  return out;
}

std::string LuaXml::GetLuaTableIndentation(int level) {
  return std::string(static_cast<std::size_t>(level > 0 ? level : 0), '\t');
}

void LuaXml::SetAssetTextReader(AssetTextReader reader) {
  assetReader() = std::move(reader);
}

}  // namespace korva::host
