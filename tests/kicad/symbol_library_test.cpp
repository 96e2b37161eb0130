/*
 * Checks the text scanners for KiCad symbol libraries. first_kicad_symbol returns the first
 * top-level (symbol ...) form and counts the others. is_kicad5_library recognises the legacy text
 * header. kicad_unit_place reads unit and style from a nested symbol's name, and kicad_unit_blocks
 * cuts a symbol's text into consecutive blocks, each tagged with those numbers. The scanners treat
 * quoted strings, including escaped quotes, as plain text.
 */
#include "kicad/symbol_library.hpp"

#include "kicad/symbol_units.hpp"

#include <gtest/gtest.h>

namespace zelt::kicad {
namespace {

// With no exact "symbol" head, the whole text comes back with no others. An unclosed symbol runs
// to the end of the text.
TEST(SymbolLibrary, FirstTopLevelSymbolAndTheCountOfOthers) {
  struct Case {
    std::string_view text;
    std::string_view first;
    std::size_t others;
  };
  const Case cases[] = {
      {"(lib (symbol \"A\" (symbol \"A_1\" (pin))) (symbol \"B\") (symbol\n\"C\"))",
       "(symbol \"A\" (symbol \"A_1\" (pin)))", 2},
      // Parentheses and escaped quotes inside strings are text.
      {"(lib (symbol \"A(\" (property \"D\" \"x\\\")(\")) (symbol \"B\"))", "(symbol \"A(\" (property \"D\" \"x\\\")(\"))",
       1},
      {"(lib (symbols \"A\") (symbol_x))", "(lib (symbols \"A\") (symbol_x))", 0},
      {"(lib (symbol \"A\" (pin)", "(symbol \"A\" (pin)", 0},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    const FirstSymbol found = first_kicad_symbol(c.text);
    EXPECT_EQ(found.text, c.first) << c.text;
    EXPECT_EQ(found.others, c.others) << c.text;
  }
}

TEST(SymbolLibrary, KicadFiveLibraries) {
  EXPECT_TRUE(is_kicad5_library("EESchema-LIBRARY Version 2.4\n"));
  // A leading UTF-8 byte-order mark, CRLF and spaces are skipped before the header. A header
  // behind "#" is not recognised.
  EXPECT_TRUE(is_kicad5_library("\xEF\xBB\xBF\r\n EESchema-LIBRARY Version 2.3"));
  EXPECT_FALSE(is_kicad5_library("(kicad_symbol_lib (version 20231120))"));
  EXPECT_FALSE(is_kicad5_library("# EESchema-LIBRARY"));
}

TEST(SymbolUnits, NestedNamesGiveUnitAndStyle) {
  struct Case {
    std::string_view name;
    int unit, style;
  };
  // Only two non-negative numbers at the end of the name that fit the int range give a place. Any
  // other name gives 0 and 0.
  const Case cases[] = {
      {"74LS00_1_2", 1, 2}, {"LM2904_3_1", 3, 1}, {"A_B_0_0", 0, 0}, {"X_12_1", 12, 1},
      // Not two numbers at the end: shared by every unit and style.
      {"X_1", 0, 0},        {"X_a_1", 0, 0},      {"X_1_", 0, 0},      {"X_-1_1", 0, 0}, {"X_99999999999_1", 0, 0},
  };
  for (const auto& c : cases) {
    const part::UnitPlace place = kicad_unit_place(c.name);
    EXPECT_EQ(place.unit, c.unit) << c.name;
    EXPECT_EQ(place.style, c.style) << c.name;
  }
}

// The "(symbol ...)" inside the quoted property is text, not a block. S_3_1, nested inside S_2_2,
// stays part of that block. The text between unit blocks forms blocks of its own with place 0 and
// 0.
TEST(SymbolUnits, BlocksCoverTheTextInOrder) {
  const std::string_view text =
      "(symbol \"S\" (property \"R\" \"(symbol \\\"S_9_9\\\")\") (symbol \"S_1_1\" (pin)) (x) "
      "(symbol \"S_2_2\" (pin (symbol \"S_3_1\"))))";
  const auto blocks = kicad_unit_blocks(text);
  std::string joined;
  for (const auto& block : blocks) joined += block.text;
  EXPECT_EQ(joined, text);
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[1].text, "(symbol \"S_1_1\" (pin))");
  EXPECT_EQ(blocks[3].text, "(symbol \"S_2_2\" (pin (symbol \"S_3_1\")))");
  const int units[] = {0, 1, 0, 2, 0}, styles[] = {0, 1, 0, 2, 0};
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(blocks[i].place.unit, units[i]) << i;
    EXPECT_EQ(blocks[i].place.style, styles[i]) << i;
  }
  // Unit 1 with style 1 alone counts as neither, so S_0_1 plus S_1_1 is false. A second unit
  // (S_2_1) makes it true.
  EXPECT_TRUE(has_units_or_styles(blocks));
  EXPECT_FALSE(has_units_or_styles(kicad_unit_blocks("(symbol \"S\" (symbol \"S_0_1\") (symbol \"S_1_1\"))")));
  EXPECT_TRUE(has_units_or_styles(kicad_unit_blocks("(symbol \"S\" (symbol \"S_1_1\") (symbol \"S_2_1\"))")));
  // An unclosed unit runs to the end.
  EXPECT_EQ(kicad_unit_blocks("(symbol \"S\" (symbol \"S_2_1\" (pin").back().text, "(symbol \"S_2_1\" (pin");
}

}  // namespace
}  // namespace zelt::kicad
