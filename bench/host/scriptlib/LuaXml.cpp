// Converting a 5 MB XML document to Lua table text against pugixml's parse plus a walk of every node.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <random>
#include <string>

#include "bench/host/scriptlib/RatioReport.h"
#include "host/scriptlib/LuaXml.h"

namespace {

// A configuration-like document: records with attributes, nested entries, text, comments and CDATA.
const std::string& document() {
  // Built once, on the first call, so both benchmarks convert the same bytes. The fixed seed gives
  // the same document in each run.
  static const std::string xml = [] {
    std::mt19937 rng(7);
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config version=\"3\">\n";
    // The size is checked only between items, so the text ends just past 5 MiB (5,242,880 bytes)
    // and never inside an item.
    for (int i = 0; out.size() < 5u << 20; ++i) {
      out += "  <item id=\"" + std::to_string(i) + "\" name=\"item_" + std::to_string(rng() % 100000) +
             "\" price=\"" + std::to_string(rng() % 1000) + "\" type=\"weapon\">\n";
      out += "    <!-- drop table -->\n";
      for (int k = 0; k < 3; ++k)
        out += "    <drop chance=\"0." + std::to_string(rng() % 100) + "\" count=\"" + std::to_string(k + 1) +
               "\">reward_" + std::to_string(rng() % 500) + "</drop>\n";
      out += "    <desc><![CDATA[A fine item, number " + std::to_string(i) + ".]]></desc>\n";
      out += "    <note>mixed <b>bold</b> text\n    over two lines</note>\n  </item>\n";
    }
    out += "</config>\n";
    return out;
  }();
  return xml;
}

// Adds up the lengths of the node's name and value, its attributes and, by recursion, its
// children, so that each string pugixml parsed is actually read. A missing name or value comes
// back from pugixml as an empty string, never null, so the lengths need no check. Stack depth
// follows the nesting of the document, which is shallow here.
std::size_t walk(const pugi::xml_node& node) {
  std::size_t sum =
      std::char_traits<char>::length(node.name()) + std::char_traits<char>::length(node.value());
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
    sum += std::char_traits<char>::length(a.name()) + std::char_traits<char>::length(a.value());
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) sum += walk(c);
  return sum;
}

void BM_PugixmlParseAndWalk(benchmark::State& state) {
  const std::string& xml = document();
  for (auto _ : state) {
    pugi::xml_document doc;
    // load_buffer parses a private copy, so the shared text stays intact for the next iteration.
    // parse_default leaves comments out of the tree, and parse_pi adds processing instructions.
    doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_pi, pugi::encoding_utf8);
    benchmark::DoNotOptimize(walk(doc));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_PugixmlParseAndWalk)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_LoadXmlForText(benchmark::State& state) {
  const std::string& xml = document();
  for (auto _ : state) benchmark::DoNotOptimize(korva::host::LuaXml::LoadXmlForText(xml).size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_LoadXmlForText)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  // With higherIsBetter false the value is measured time over baseline time: 30 ms against 20 ms
  // prints 1.50 and meets the 2.0 limit. The names must match the benchmark functions, or the
  // ratio is silently left out.
  return korva::bench::runWithRatios(
      argc, argv,
      {{"conversion time / (parse + walk) time", "BM_LoadXmlForText", "BM_PugixmlParseAndWalk", false, 2.0}});
}
