// Symbols of several units and body styles laid into one: the offsets each
// unit gets, and what is kept, moved and left in place.
#include "part/unit_placement.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zelt::part {
namespace {

UnitSpan span(double lo, double hi) {
  UnitSpan s;
  s.include(lo);
  s.include(hi);
  return s;
}

TEST(UnitPlacement, EachUnitStartsTwoHundredMilsOnAlignedOnTheGrid) {
  struct Case {
    const char* what;
    std::vector<UnitSpan> units;
    std::vector<double> offsets;
  };
  const Case cases[] = {
      {"two op-amps", {span(-300, 300), span(-300, 300)}, {0, 800}},
      {"widths add up", {span(0, 100), span(0, 300), span(-50, 50)}, {0, 300, 900}},
      {"rounded up to the next grid step", {span(0, 130), span(5, 50)}, {0, 400}},
      {"rounding noise is no step", {span(0, 600.0000000001), span(0, 10)}, {0, 800}},
      {"an empty unit takes no room", {span(0, 100), UnitSpan{}, span(0, 100)}, {0, 0, 300}},
      {"an empty first unit", {UnitSpan{}, span(-100, 100)}, {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(side_by_side_offsets(c.units), c.offsets) << c.what;
}

TEST(UnitPlacement, NormalStyleKeptUnitsMovedSharedItemsStay) {
  Symbol symbol;
  symbol.pins = {
      {"1", "A", -300, 0, 100, 0},   // unit 2, listed first
      {"2", "B", -300, 0, 100, 0},   // unit 1
      {"3", "B", -300, 0, 150, 0},   // unit 1, De Morgan: dropped
      {"4", "V", 0, 500, 100, 270},  // shared by all units
  };
  symbol.graphics = {GraphicRect{-200, 100, 200, -100, 10, false}, GraphicCircle{0, 0, 50, 10},
                     GraphicPolyline{{{0, 0}, {100, 0}}, 10}, GraphicArc{0, 0, 200, 0, 90, 10}};
  const std::vector<UnitPlace> pins = {{2, 1}, {1, 1}, {1, 2}, {0, 0}};
  const std::vector<UnitPlace> graphics = {{1, 0}, {2, 1}, {1, 2}, {0, 1}};
  EXPECT_EQ(arrange_units(symbol, pins, graphics), 2u);
  // Unit 1 reaches -300..200 and stays; unit 2 (-300..50) moves by 700.
  const std::vector<Pin> kept = {
      {"1", "A", 400, 0, 100, 0}, {"2", "B", -300, 0, 100, 0}, {"4", "V", 0, 500, 100, 270}};
  EXPECT_EQ(symbol.pins, kept);
  const std::vector<Graphic> drawn = {GraphicRect{-200, 100, 200, -100, 10, false}, GraphicCircle{700, 0, 50, 10},
                                      GraphicArc{0, 0, 200, 0, 90, 10}};
  EXPECT_EQ(symbol.graphics, drawn);
}

TEST(UnitPlacement, OneUnitIsLeftAsItIs) {
  Symbol symbol;
  symbol.pins = {{"1", "A", 0, 0, 100, 0}, {"2", "B", 0, 0, 100, 0}};
  symbol.graphics = {GraphicCircle{0, 0, 50, 10}};
  const Symbol before = symbol;
  EXPECT_EQ(arrange_units(symbol, std::vector<UnitPlace>{{1, 1}, {0, 0}}, std::vector<UnitPlace>{{0, 1}}), 1u);
  EXPECT_EQ(symbol, before);
  EXPECT_EQ(arrange_units(symbol, {}, {}), 0u);  // no places: all shared
  EXPECT_EQ(symbol, before);
}

}  // namespace
}  // namespace zelt::part
