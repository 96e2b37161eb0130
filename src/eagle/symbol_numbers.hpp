#pragma once
// The check that a symbol record read from text holds only numbers the
// writers can pass on: text such as x="NaN" or x="1e999" reads as a number,
// which KiCad then refuses in the file written from it.
#include "base/error.hpp"
#include "eagle/lbr_symbol.hpp"

namespace zelt::eagle {

// Fails with `<what>: <value> is not a finite number` for the first length
// or coordinate that is not, e.g. `pin "VCC" x: NaN is not a finite number`.
Result<void> check_symbol_numbers(const LbrSymbol& symbol);

}  // namespace zelt::eagle
