#pragma once
// Builds the symbol record that `generate` writes from KiCad text: read from
// a .kicad_sym with patterns on the raw text, or synthesised from the pads of
// a .kicad_mod when there is no symbol file.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "eagle/lbr_symbol.hpp"

namespace zelt::eagle {

// Fails only with "Cannot find symbol name in .kicad_sym" (no name given
// and no symbol header in the text). Only the normal body style is read,
// and the units of a symbol drawn as several are placed side by side;
// `units`, when given, gets how many units hold something.
Result<LbrSymbol> symbol_from_kicad_sym(std::string_view text, const std::optional<std::string>& name,
                                        std::size_t* units = nullptr);

// Two columns of passive pins, one per distinct pad name, around a body.
LbrSymbol symbol_from_footprint_pads(std::string_view footprint_text, const std::optional<std::string>& name);

}  // namespace zelt::eagle
