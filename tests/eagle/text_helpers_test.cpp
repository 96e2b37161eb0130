// The small shared helpers of the EAGLE tools: block search, the arc
// approximation, the pin tables and pin naming.
#include <gtest/gtest.h>

#include <cmath>

#include "eagle/arc_from_three_points.hpp"
#include "eagle/lbr_symbol_section.hpp"
#include "eagle/pin_tables.hpp"
#include "eagle/sexpr_blocks.hpp"

namespace zelt::eagle {
namespace {

// The keyword must be followed by white space. "(pads 3)" has a longer word and "(pad)" has none,
// so only three of the five candidates come back, each cut at its own matching close paren.
TEST(SexprBlocks, FindsBalancedBlocksAfterWhitespace) {
  const std::string text = "(pad 1 (at 0 0)) (pad\t2 (x (y))) (pads 3) (pad)(pad\xe2\x80\x83" "4)";
  auto blocks = sexpr_blocks(text, "pad");
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0], "(pad 1 (at 0 0))");
  EXPECT_EQ(blocks[1], "(pad\t2 (x (y)))");
  EXPECT_EQ(blocks[2], "(pad\xe2\x80\x83" "4)");  // EM SPACE counts as white space
}

TEST(SexprBlocks, NestedAndUnclosedBlocks) {
  auto nested = sexpr_blocks("(arc (arc 1) \"(\" )", "arc");
  ASSERT_EQ(nested.size(), 1u);  // the quoted "(" keeps the outer block open
  EXPECT_EQ(nested[0], "(arc 1)");
  // Stray close parens before and after are skipped. Blocks come back in the order of their
  // opening paren, so an outer block comes before the block inside it.
  auto inner = sexpr_blocks(") (arc (arc 1) 2) )", "arc");
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_EQ(inner[0], "(arc (arc 1) 2)");
  EXPECT_EQ(inner[1], "(arc 1)");
  // A block that never reaches its final close paren is dropped rather than returned cut short.
  EXPECT_TRUE(sexpr_blocks("(pad 1 (at 0 0)", "pad").empty());
  EXPECT_TRUE(sexpr_blocks("", "pad").empty());
  // Deep hostile nesting stays linear and returns nothing unclosed.
  EXPECT_TRUE(sexpr_blocks(std::string(1'000'000, '(') + "pad x", "pad").empty());
}

// Builds `times` copies of `open` followed by as many close parens, e.g. nested("(arc ", 2) gives
// "(arc (arc ))".
std::string nested(std::string_view open, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text.append(open);
  return text + std::string(static_cast<std::size_t>(times), ')');
}

TEST(SexprBlocks, KeywordNestingIsBounded) {
  // Eight deep are all read; a ninth inside is neither returned nor allowed.
  EXPECT_EQ(sexpr_blocks(nested("(arc ", 8), "arc").size(), 8u);
  EXPECT_EQ(sexpr_blocks(nested("(arc ", 9), "arc").size(), 8u);
  // A sibling after the over-deep chain is still found, and found last, so hitting the depth cap
  // does not end the scan.
  EXPECT_EQ(sexpr_blocks(nested("(arc ", 9) + " (arc 2)", "arc").back(), "(arc 2)");
  struct Case {
    std::string text;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {nested("(arc ", 8), ""},
      {nested("(a (b (c (d ", 8), ""},  // each keyword counts on its own
      {nested("(arc (x ", 9), "\"(arc\" nested in itself more than 8 deep (line 1)"},
      {nested("(arc ", 8) + nested("(arc ", 8), ""},  // siblings are not nested
      {nested("(arc", 20) + nested("(arc\"", 20), ""},  // no white space, no block
      {nested("(arc\xe2\x80\x83", 9), "\"(arc\" nested in itself more than 8 deep (line 1)"},
      {"\n\n" + nested("(a (b\t", 9), "\"(a\" nested in itself more than 8 deep (line 3)"},
      {nested("(symbol \n", 9), "\"(symbol\" nested in itself more than 8 deep (line 9)"},
      {std::string(1'000'000, '(') + "pad x", ""},
      {std::string(8, ')') + nested("(pad ", 9), "\"(pad\" nested in itself more than 8 deep (line 1)"},
  };
  for (const auto& c : cases) {
    auto checked = check_keyword_nesting(c.text);
    // Only the first 40 characters are printed on failure because one case is a million characters
    // long.
    EXPECT_EQ(checked ? std::string() : checked.error().to_string(), c.error) << c.text.substr(0, 40);
  }
}

// Collinear points fit no circle, so the three inputs come back as a plain three-point line.
TEST(ArcFromThreePoints, CollinearPointsStay) {
  auto points = arc_from_three_points({0, 0}, {1, 1}, {2, 2});
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1].x, 1);
}

// Both cases lie on the unit circle about the origin and yield 13 points, with the first and last
// at the given end points. The middle point, index 6, shows which way the arc sweeps.
TEST(ArcFromThreePoints, SweepsThroughTheMidPoint) {
  struct Case {
    LbrPoint start, mid, end;
    double mid_point_y;  // where point 6 of 13 lies
  };
  const Case cases[] = {
      {{1, 0}, {0, 1}, {-1, 0}, 1},    // counter-clockwise over the top
      {{1, 0}, {0, -1}, {-1, 0}, -1},  // clockwise under the bottom
  };
  for (const auto& c : cases) {
    auto points = arc_from_three_points(c.start, c.mid, c.end);
    ASSERT_EQ(points.size(), 13u);
    EXPECT_NEAR(points[0].x, 1, 1e-12);
    EXPECT_NEAR(points[6].y, c.mid_point_y, 1e-12);
    EXPECT_NEAR(points[12].x, -1, 1e-12);
    for (const auto& p : points) EXPECT_NEAR(std::hypot(p.x, p.y), 1, 1e-12);
  }
  // Three quarters of a circle: the long way round through the mid point,
  // so a third of the way along (90 of 270 degrees) is the top.
  auto long_way = arc_from_three_points({1, 0}, {-1, 0}, {0, -1});
  // 270 degrees over 12 gaps is 22.5 degrees per step, so index 4 sits 90 degrees from (1, 0).
  EXPECT_NEAR(long_way[4].x, 0, 1e-12);
  EXPECT_NEAR(long_way[4].y, 1, 1e-12);
}

// Matching is case-sensitive, and the mapping loses detail. power_out and output both write "out",
// which reads back as output. An unknown or wrongly cased name writes "io" and reads back as
// bidirectional.
TEST(PinTables, DirectionsBothWays) {
  const std::pair<const char*, const char*> writes[] = {
      {"power_in", "pwr"}, {"power_out", "out"}, {"input", "in"},         {"output", "out"},
      {"bidirectional", "io"}, {"passive", "pas"}, {"unconnected", "nc"},  {"tri_state", "hiz"},
      {"open_collector", "oc"}, {"open_emitter", "oc"}, {"free", "io"},   {"unspecified", "io"},
      {"Passive", "io"},        {"no_connect", "nc"},
  };
  for (auto [kicad, eagle] : writes) EXPECT_EQ(eagle_direction(kicad), eagle) << kicad;
  const std::pair<const char*, const char*> reads[] = {
      {"pwr", "power_in"}, {"in", "input"},   {"out", "output"},    {"io", "bidirectional"}, {"pas", "passive"},
      {"nc", "unconnected"}, {"hiz", "tri_state"}, {"oc", "open_collector"}, {"sup", "power_in"},
      {"Pwr", "bidirectional"},
  };
  // "sup" is only read: it maps to power_in, but nothing writes it.
  for (auto [eagle, kicad] : reads) EXPECT_EQ(kicad_electrical_type(eagle), kicad) << eagle;
}

TEST(PinTables, LengthWordsAndRotations) {
  // Bands by length in mm: zero or less is point, up to 2.54 short, up to 5.08 middle, above that
  // long. NaN fails every comparison and lands on long.
  const std::pair<double, const char*> words[] = {{-1, "point"}, {0, "point"},     {0.1, "short"},
                                                  {2.54, "short"}, {2.55, "middle"}, {5.08, "middle"},
                                                  {7.62, "long"},  {NAN, "long"}};
  for (auto [mm, word] : words) EXPECT_EQ(eagle_length_word(mm), word) << mm;
  // Reading a word back gives the top of its band. An unrecognised word such as "Long" gives 2.54.
  EXPECT_EQ(length_from_word("point"), 0);
  EXPECT_EQ(length_from_word("middle"), 5.08);
  EXPECT_EQ(length_from_word("long"), 7.62);
  EXPECT_EQ(length_from_word("Long"), 2.54);
  // The attribute carries its own leading space so it can be appended directly, and 0 and 360 give
  // none.
  EXPECT_EQ(rotation_attribute(90), " rot=\"R90\"");
  EXPECT_EQ(rotation_attribute(270), " rot=\"R270\"");
  EXPECT_EQ(rotation_attribute(0), "");
  EXPECT_EQ(rotation_attribute(360), "");
  EXPECT_EQ(rotation_attribute(450), "");
}

TEST(EaglePinNames, FallbacksAndSuffixes) {
  // Builds a pin from a name and a number only, with every other field empty or zero.
  auto pin = [](std::string name, std::string number) { return LbrPin{std::move(name), std::move(number), "", 0, 0, 0, 0}; };
  auto names = eagle_pin_names({pin("GND", "1"), pin(" GND ", "2"), pin("VCC", "3"), pin("GND", "4"),
                                pin("\xe2\x80\x83", " 7 "), pin("", ""), pin("", "")});
  // Names are trimmed. A repeat gets "@" and its occurrence count, so the second GND becomes GND@2
  // and the third GND@3. A blank name falls back to the trimmed number. A pin with neither gets
  // "P" and its 1-based position.
  EXPECT_EQ(names, (std::vector<std::string>{"GND", "GND@2", "VCC", "GND@3", "7", "P6", "P7"}));
}

}  // namespace
}  // namespace zelt::eagle
