#pragma once
// Turns an XML document into the source text of a Lua table constructor, in a fixed layout.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korva::host {

class LuaXml {
 public:
  // Reads a text asset for LoadXml: the asset path without "assets/", in any case; empty when there is no
  // such text asset. The asset manager installs it; until then every asset reads as missing.
  using AssetTextReader = std::function<std::optional<std::string>(const std::string& assetPath)>;

  // Converts the text asset strXmlPath + ".xml"; the empty text when there is no such asset.
  static std::string LoadXml(const std::string& strXmlPath);
  // Converts XML text: "{\n", the root element at level 1, "}\n". Throws std::runtime_error with the
  // parser's message when the text is not well-formed XML.
  static std::string LoadXmlForText(std::string_view strTextContent);
  // level tab characters.
  static std::string GetLuaTableIndentation(int level);

  // Installs the asset reader LoadXml uses (an empty function restores "every asset is missing").
  static void SetAssetTextReader(AssetTextReader reader);
};

}  // namespace korva::host
