#include "kicad/symbol_units.hpp"

#include <charconv>
#include <optional>

#include "kicad/symbol_library.hpp"

namespace zelt::kicad {

namespace {

// The number after the last '_' of `name`, and the name before that '_'.
std::optional<int> last_number(std::string_view& name) {
  const std::size_t cut = name.rfind('_');
  if (cut == std::string_view::npos) return std::nullopt;
  const std::string_view digits = name.substr(cut + 1);
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value < 0) {
    return std::nullopt;
  }
  name = name.substr(0, cut);
  return value;
}

// The name of a nested symbol whose "(" stands at `open`: the quoted or bare
// atom after the head, escapes left as they are (the numbers never hold one).
std::optional<std::string_view> nested_name(std::string_view text, std::size_t open) {
  constexpr std::string_view kHead = "(symbol";
  if (text.substr(open, kHead.size()) != kHead) return std::nullopt;
  std::size_t i = open + kHead.size();
  if (i >= text.size() || !is_sexpr_space(text[i])) return std::nullopt;
  while (i < text.size() && is_sexpr_space(text[i])) ++i;
  if (i < text.size() && text[i] == '"') {
    const std::size_t start = ++i;
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    return text.substr(start, std::min(i, text.size()) - start);
  }
  const std::size_t start = i;
  while (i < text.size() && !is_sexpr_space(text[i]) && text[i] != '(' && text[i] != ')') ++i;
  return text.substr(start, i - start);
}

}  // namespace

part::UnitPlace kicad_unit_place(std::string_view nested_name) {
  auto style = last_number(nested_name);
  auto unit = style ? last_number(nested_name) : std::nullopt;
  if (!unit) return {};
  return {*unit, *style};
}

std::vector<UnitBlock> kicad_unit_blocks(std::string_view symbol_text) {
  std::vector<UnitBlock> blocks;
  std::size_t shared_from = 0;  // start of the stretch outside nested symbols
  std::size_t nested_start = std::string_view::npos;
  part::UnitPlace nested_place;
  const auto close_shared = [&](std::size_t end) {
    if (end > shared_from) blocks.push_back({symbol_text.substr(shared_from, end - shared_from), {}});
  };
  for_each_paren(symbol_text, [&](std::size_t i, std::size_t depth, bool opens) {
    if (opens) {
      // Depth 1 is inside the symbol's own list: its nested symbols open there.
      if (depth == 1 && nested_start == std::string_view::npos) {
        if (auto name = nested_name(symbol_text, i)) {
          close_shared(i);
          nested_start = i;
          nested_place = kicad_unit_place(*name);
        }
      }
    } else if (depth == 1 && nested_start != std::string_view::npos) {
      blocks.push_back({symbol_text.substr(nested_start, i + 1 - nested_start), nested_place});
      nested_start = std::string_view::npos;
      shared_from = i + 1;
    }
  });
  // An unclosed nested symbol runs to the end of the text.
  if (nested_start != std::string_view::npos) {
    blocks.push_back({symbol_text.substr(nested_start), nested_place});
  } else {
    close_shared(symbol_text.size());
  }
  return blocks;
}

bool has_units_or_styles(const std::vector<UnitBlock>& blocks) {
  int first_unit = 0;
  for (const UnitBlock& block : blocks) {
    if (!part::in_normal_style(block.place)) return true;
    if (block.place.unit <= 0) continue;
    if (first_unit != 0 && block.place.unit != first_unit) return true;
    first_unit = block.place.unit;
  }
  return false;
}

}  // namespace zelt::kicad
