/*
 * Pins the Lua table text that LuaXml makes from XML, down to tabs, trailing spaces and line
 * breaks. Whole results are spelled out as Line rows that lines() joins, while innerText() cuts
 * out the root's text line for cases where nothing else matters. Malformed documents must raise an
 * error with a fixed prefix. LoadXml is tested through a reader function installed in LuaXml as
 * shared state, which the test removes again at its end.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "host/scriptlib/LuaXml.h"

namespace korva::host {
namespace {

// Builds expected output from (tabs, text, trailing space) rows, one line each.
struct Line {
  int tabs;
  const char* text;
  // True where the line ends in a blank before its line break, which would be easy to overlook
  // inside a literal.
  bool space;
};
// Taking the array by reference lets the compiler deduce N, so the row count cannot disagree with
// the table.
template <size_t N>
std::string lines(const Line (&rows)[N]) {
  std::string out;
  for (const Line& l : rows) out += std::string(l.tabs, '\t') + l.text + (l.space ? " " : "") + "\n";
  return out;
}

TEST(LuaXml, WritesTheDocumentedExampleByteForByte) {
  // The indentation is uneven and has to stay so. A child's Name sits two tabs deeper than its
  // opening line (4 against 2), while its other keys stand level with that line. The brace closing
  // ChildNodes has a trailing blank; the one closing Attributes has none.
  const Line expected[] = {
      {0, "{", false},
      {1, "Name = \"root\",", false},
      {1, "Attributes = {", true},
      {2, "id = \"7\",", false},
      {1, "},", false},
      {1, "ChildNodes = {", true},
      {2, "[1] = {", true},
      {4, "Name = \"item\",", false},
      {2, "Attributes = {", true},
      {3, "name = \"a\",", false},
      {2, "},", false},
      {2, "ChildNodes = {", true},
      {2, "},", true},
      {2, "InnerText = \"hi\",", false},
      {2, "},", false},
      {2, "[2] = {", true},
      {4, "Name = \"item\",", false},
      {2, "Attributes = {", true},
      {2, "},", false},
      {2, "ChildNodes = {", true},
      {2, "},", true},
      {2, "InnerText = \"\",", false},
      {2, "},", false},
      {1, "},", true},
      {1, "InnerText = \"\",", false},
      {0, "}", false},
  };
  // The comment between the items takes no index, so the second item is [2], and the line breaks
  // between elements do not count as the root's text.
  std::string xml =
      "<?xml version=\"1.0\"?>\n<root id=\"7\">\n  <item name=\"a\">hi</item>\n"
      "  <!-- a comment -->\n  <item/>\n</root>\n";
  EXPECT_EQ(LuaXml::LoadXmlForText(xml), lines(expected));
}

// The InnerText line of the root element of each document.
std::string innerText(const std::string& xml) {
  std::string out = LuaXml::LoadXmlForText(xml);
  // Children are written before their parent's InnerText, so the last match belongs to the root.
  // Adding 1 steps over the tab, and the line break is left out of the result.
  auto at = out.rfind("\tInnerText = ");
  return out.substr(at + 1, out.find('\n', at) - at - 1);
}

TEST(LuaXml, InnerTextIsTheLastTextChildWithoutLineBreaks) {
  // A later text child replaces an earlier one rather than joining it, and a comment or an element
  // is enough to split text in two. Line breaks are removed after decoding, so those written as
  // &#10; or &#13; vanish too.
  struct Case {
    const char* what;
    const char* xml;
    const char* innerText;
  } cases[] = {
      {"mixed content", "<r>first<c/>last</r>", "InnerText = \"last\","},
      {"line breaks removed", "<r>one\r\ntwo\nthree\rfour</r>", "InnerText = \"onetwothreefour\","},
      {"character references of line breaks", "<r>a&#10;b&#13;c</r>", "InnerText = \"abc\","},
      {"CDATA counts as text", "<r>text<![CDATA[<raw> & \"quoted\"]]></r>",
       "InnerText = \"<raw> & \"quoted\"\","},
      {"text after CDATA", "<r><![CDATA[x]]>y</r>", "InnerText = \"y\","},
      {"text split by a comment", "<r>a<!-- c -->b</r>", "InnerText = \"b\","},
      {"entities decoded, written unescaped", "<r>&lt;&amp;&quot;</r>", "InnerText = \"<&\"\","},
      {"whitespace-only text is no text", "<r>x<c/>  \n </r>", "InnerText = \"x\","},
      {"no text", "<r><c>inner</c></r>", "InnerText = \"\","},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(innerText(c.xml), c.innerText);
  }
}

TEST(LuaXml, MixedContentIndexesOnlyChildNodes) {
  // The texts t, u and v and the comment take no index, but the processing instruction does: it
  // becomes [2], named pi, without its data.
  std::string out = LuaXml::LoadXmlForText("<r a=\"1\" b='x\"y'>t<!--c--><c/>u<?pi data?><d/>v</r>");
  const Line expected[] = {
      {0, "{", false},
      {1, "Name = \"r\",", false},
      {1, "Attributes = {", true},
      {2, "a = \"1\",", false},
      {2, "b = \"x\"y\",", false},
      {1, "},", false},
      {1, "ChildNodes = {", true},
      {2, "[1] = {", true},
      {4, "Name = \"c\",", false},
      {2, "Attributes = {", true},
      {2, "},", false},
      {2, "ChildNodes = {", true},
      {2, "},", true},
      {2, "InnerText = \"\",", false},
      {2, "},", false},
      {2, "[2] = {", true},
      {4, "Name = \"pi\",", false},
      {2, "Attributes = {", true},
      {2, "},", false},
      {2, "ChildNodes = {", true},
      {2, "},", true},
      {2, "InnerText = \"\",", false},
      {2, "},", false},
      {2, "[3] = {", true},
      {4, "Name = \"d\",", false},
      {2, "Attributes = {", true},
      {2, "},", false},
      {2, "ChildNodes = {", true},
      {2, "},", true},
      {2, "InnerText = \"\",", false},
      {2, "},", false},
      {1, "},", true},
      {1, "InnerText = \"v\",", false},
      {0, "}", false},
  };
  EXPECT_EQ(out, lines(expected));
}

TEST(LuaXml, ByteOrderMarkAndDeclarationAreNotContent) {
  EXPECT_EQ(LuaXml::LoadXmlForText("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>"),
            LuaXml::LoadXmlForText("<a/>"));
}

TEST(LuaXml, NestedLevelsRepeatTheirTabs) {
  std::string out = LuaXml::LoadXmlForText("<a><b><c x=\"1\"/></b></a>");
  // For c at level three, the key has three tabs, Name has twice that, six, and the attribute has
  // four. At level two Name has four, so its indentation grows by two tabs per level.
  EXPECT_NE(
      out.find("\t\t\t[1] = { \n\t\t\t\t\t\tName = \"c\",\n\t\t\tAttributes = { \n\t\t\t\tx = \"1\",\n"),
      std::string::npos)
      << out;
}

TEST(LuaXml, MalformedXmlRaisesTheParserError) {
  // In order: no root, an unclosed tag, a mismatched tag, an unquoted attribute, a second root,
  // and text outside any element.
  for (const char* xml : {"", "<a>", "<a></b>", "<a x=1/>", "<a/><b/>", "text"}) {
    SCOPED_TRACE(xml);
    try {
      LuaXml::LoadXmlForText(xml);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      // Searching from position 0 with rfind can match only at the very start, which makes this a
      // prefix test.
      EXPECT_EQ(std::string(e.what()).rfind("Failed to parse XML: ", 0), 0u) << e.what();
    }
  }
  // The 1200 tags are properly matched, so the error comes from the nesting depth alone.
  std::string deep;
  for (int i = 0; i < 1200; ++i) deep += "<a>";
  for (int i = 0; i < 1200; ++i) deep += "</a>";
  EXPECT_THROW(LuaXml::LoadXmlForText(deep), std::runtime_error);
}

TEST(LuaXml, LoadXmlReadsTheTextAssetThroughTheAssetReader) {
  // Holds only if earlier tests in the process have removed the readers they installed.
  EXPECT_EQ(LuaXml::LoadXml("config/missing"), "");  // no reader installed yet

  std::string asked;
  LuaXml::SetAssetTextReader([&](const std::string& path) -> std::optional<std::string> {
    asked = path;
    if (path == "config/items.xml") return std::string("<items/>");
    return std::nullopt;
  });
  EXPECT_EQ(LuaXml::LoadXml("config/missing"), "");
  // The extension is already on the path when the reader is asked.
  EXPECT_EQ(asked, "config/missing.xml");
  EXPECT_EQ(LuaXml::LoadXml("config/items"), LuaXml::LoadXmlForText("<items/>"));
  // The reader refers to the local variable asked, so it has to be removed before the test
  // returns.
  LuaXml::SetAssetTextReader({});
  EXPECT_EQ(LuaXml::GetLuaTableIndentation(3), "\t\t\t");
}

}  // namespace
}  // namespace korva::host
