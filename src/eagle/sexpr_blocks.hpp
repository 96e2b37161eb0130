#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace zelt::eagle {

// How deep blocks of one keyword may sit inside each other, the outermost
// counting 1. KiCad's own files never nest a keyword in itself more than
// twice (a library's symbol holds its unit symbols; no polyline holds a
// polyline, no pad a pad), while every reader of a block goes over all of its
// text: nested without a bound, each inner block is read once per enclosing
// one, in time and output the square of the input.
inline constexpr std::size_t kMaxKeywordNesting = 8;

// Every "(<keyword>" followed by white space (Unicode white space counts),
// from its "(" to the ")" that balances it, in text order. Parentheses inside
// quoted strings count too, as KiCad's own files never need them balanced
// otherwise. A block that never closes is not returned, nor one inside more
// than kMaxKeywordNesting - 1 blocks of its own keyword (text that
// check_keyword_nesting refuses).
std::vector<std::string_view> sexpr_blocks(std::string_view text, std::string_view keyword);

// Fails with "\"(<keyword>\" nested in itself more than 8 deep (line <n>)"
// when a block of any keyword, found as sexpr_blocks finds them, sits inside
// kMaxKeywordNesting blocks of its own keyword. Linear in time; memory grows
// only with the blocks open at once.
Result<void> check_keyword_nesting(std::string_view text);

// Fails with "<value> is not a finite number (line <n>)" for the first bare
// atom outside quoted strings that reads as a number but is not finite
// ("nan", "inf", or digits past a double's range). generate passes a
// footprint's numbers into the .lbr as they read, and no consumer reads
// those back.
Result<void> check_finite_numbers(std::string_view text);

}  // namespace zelt::eagle
