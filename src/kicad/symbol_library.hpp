#pragma once
// What a .kicad_sym library holds at its top level. Stock KiCad libraries
// hold hundreds of symbols; the commands that turn a file into one part read
// the first and report how many others they left out.
#include <cstddef>
#include <string_view>

namespace zelt::kicad {

inline bool is_sexpr_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Calls on_paren(index, depth, opens) for every "(" and ")" of raw
// S-expression text that stands outside a quoted string: `depth` is the
// nesting outside that parenthesis (before a "(", after a ")"). A ")" with
// nothing open is passed over. One pass, no allocation: what reads a whole
// stock library to cut out one symbol stays linear.
template <class OnParen>
void for_each_paren(std::string_view text, OnParen&& on_paren) {
  bool in_string = false;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '(') {
      on_paren(i, depth++, true);
    } else if (c == ')' && depth > 0) {
      on_paren(i, --depth, false);
    }
  }
}

struct FirstSymbol {
  // From the "(" of the first top-level "(symbol" to the ")" that closes it
  // (or to the end of an unclosed text); the whole text when it holds none.
  std::string_view text;
  std::size_t others = 0;  // further top-level symbols, left out
};

// Scans the raw text once; parentheses inside quoted strings do not count.
// A symbol nested in another (a unit of it) is part of that symbol.
FirstSymbol first_kicad_symbol(std::string_view text);

// True for KiCad 5's legacy symbol library format (a .lib file), which
// begins with "EESchema-LIBRARY" instead of an S-expression.
bool is_kicad5_library(std::string_view text);

}  // namespace zelt::kicad
