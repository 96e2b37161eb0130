#pragma once
// The units and body styles of a KiCad symbol. Since KiCad 6 a symbol keeps
// its drawing in nested symbols named "<name>_<unit>_<style>": unit 0 holds
// what every unit shares, style 0 what both body styles share, style 2 the
// De Morgan alternative.
#include <string_view>
#include <vector>

#include "part/unit_placement.hpp"

namespace zelt::kicad {

// The unit and style a nested symbol's name gives. A name that does not end
// in two numbers counts as shared by all units and styles.
part::UnitPlace kicad_unit_place(std::string_view nested_name);

// One stretch of a symbol's text: a nested symbol, or the text between them
// (which belongs to every unit).
struct UnitBlock {
  std::string_view text;
  part::UnitPlace place;
};

// Splits the text of one symbol, from its "(" to its ")" (as
// first_kicad_symbol finds it), into its nested symbols and the stretches
// around them, in text order; together they are the whole text. One scan;
// parentheses inside quoted strings do not count.
std::vector<UnitBlock> kicad_unit_blocks(std::string_view symbol_text);

// Whether blocks hold more than one unit, or a drawing in another body style:
// only then do the readers split a symbol's reading by unit.
bool has_units_or_styles(const std::vector<UnitBlock>& blocks);

}  // namespace zelt::kicad
