/*
 * Cuts the first symbol out of raw library text in one pass over its parentheses, and tells KiCad
 * 5's legacy library format apart from an S-expression one. first_kicad_symbol tracks whether the
 * scan is inside a symbol and the depth that symbol opened at, so only the matching ")" ends it.
 */
#include "kicad/symbol_library.hpp"

namespace zelt::kicad {

namespace {

// Requires whitespace after "symbol", so heads that only start with it do not match.
bool opens_symbol(std::string_view text, std::size_t open) {
  constexpr std::string_view kHead = "symbol";
  return text.substr(open + 1, kHead.size()) == kHead && open + 1 + kHead.size() < text.size() &&
         is_sexpr_space(text[open + 1 + kHead.size()]);
}

}  // namespace

FirstSymbol first_kicad_symbol(std::string_view text) {
  FirstSymbol found{text, 0};
  bool inside_symbol = false;
  std::size_t symbol_depth = 0;
  std::size_t first_start = std::string_view::npos;
  std::size_t first_end = std::string_view::npos;
  for_each_paren(text, [&](std::size_t i, std::size_t depth, bool opens) {
    if (opens) {
      // A symbol opened inside another one belongs to it and is not counted.
      if (!inside_symbol && opens_symbol(text, i)) {
        inside_symbol = true;
        symbol_depth = depth;
        if (first_start == std::string_view::npos) {
          first_start = i;
        } else {
          ++found.others;
        }
      }
    } else if (inside_symbol && depth == symbol_depth) {
      inside_symbol = false;
      // Only the first symbol's end is kept.
      if (first_end == std::string_view::npos) first_end = i + 1;
    }
  });
  // An unclosed first symbol runs to the end of the text.
  if (first_start != std::string_view::npos) found.text = text.substr(first_start, first_end - first_start);
  return found;
}

bool is_kicad5_library(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark some editors add
  while (!text.empty() && is_sexpr_space(text.front())) text.remove_prefix(1);
  return text.starts_with("EESchema-LIBRARY");
}

}  // namespace zelt::kicad
