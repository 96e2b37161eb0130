#pragma once
// An Altium .SchLib and/or .PcbLib read into one part: the first component
// of each library.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "part/part.hpp"

namespace zelt::altium {

// Without SchLib bytes the symbol is an empty one named `mpn`, or the
// footprint's name when `mpn` is empty; without PcbLib bytes the footprint
// is named `mpn`. The part's mpn is `mpn`, or the symbol's name when `mpn`
// is empty. The value is the symbol's literal Comment, else its Value
// parameter. `parts`, when given, gets the number of parts of a multi-part
// symbol, which are placed side by side.
Result<part::ZeltLbrPart> decode_altium(std::optional<std::string_view> schlib, std::optional<std::string_view> pcblib,
                                        std::string_view mpn, std::size_t* parts = nullptr);

// The value of the first parameter named `name` (ASCII letters compared
// without case); empty when there is none.
std::string find_parameter(const std::vector<part::Parameter>& parameters, std::string_view name);

}  // namespace zelt::altium
