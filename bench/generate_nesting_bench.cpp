// generate's KiCad reading on nested blocks, at sizes doubling from 8 KB to
// 4 MB: the time per byte must stay flat (the fitted complexity "N"). Blocks
// of one keyword nested as deep as the reader allows, repeated, are the most
// work an accepted file can ask for; nesting past that is refused in one
// pass. Before the bound, 8,000 nested polylines (208 KB) took 42 s and 4.7 GB.
#include <benchmark/benchmark.h>

#include <string>

#include "eagle/kicad_symbol_source.hpp"
#include "eagle/lbr_writer.hpp"
#include "eagle/sexpr_blocks.hpp"

namespace {

using zelt::eagle::kMaxKeywordNesting;

std::string nested(const std::string& open, std::size_t depth, std::size_t groups) {
  std::string text;
  for (std::size_t g = 0; g < groups; ++g) {
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text.append(depth, ')');
    text += '\n';
  }
  return text;
}

std::string symbol_text(std::size_t depth, std::size_t groups) {
  return "(kicad_symbol_lib (symbol \"N\" (property \"Reference\" \"U\" (at 0 0 0))\n" +
         nested("(polyline (pts (xy 0 0) (xy 1 1)) ", depth, groups) +
         nested("(arc (start 0 0) (mid 1 1) (end 2 0) ", depth, groups) + "))\n";
}

std::string footprint_text(std::size_t depth, std::size_t groups) {
  return "(footprint \"N\"\n" + nested("(pad \"1\" smd rect (at 0 0) (size 1 1) ", depth, groups) +
         nested("(fp_line (start 0 0) (end 1 1) (layer \"F.SilkS\") (width 0.1) ", depth, groups) + ")\n";
}

// Each run: the check generate makes (unless skipped, as for callers that
// do not make it), then, if it passes, the symbol read and the library
// written from both texts.
void generate_once(benchmark::State& state, const std::string& symbol, const std::string& footprint,
                   bool check = true) {
  for (auto _ : state) {
    if (check && !(zelt::eagle::check_keyword_nesting(symbol) && zelt::eagle::check_keyword_nesting(footprint))) {
      continue;
    }
    auto read = zelt::eagle::symbol_from_kicad_sym(symbol, std::nullopt);
    if (!read) continue;
    auto lbr = zelt::eagle::write_lbr(*read, footprint, std::nullopt, 0.38);
    benchmark::DoNotOptimize(lbr);
  }
  const auto bytes = static_cast<std::int64_t>(symbol.size() + footprint.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
  state.SetComplexityN(bytes);
}

void BM_GenerateNestedAsDeepAsAllowed(benchmark::State& state) {
  const auto groups = static_cast<std::size_t>(state.range(0));
  generate_once(state, symbol_text(kMaxKeywordNesting, groups), footprint_text(kMaxKeywordNesting, groups));
}
BENCHMARK(BM_GenerateNestedAsDeepAsAllowed)
    ->RangeMultiplier(2)
    ->Range(8, 4096)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Refused at once by the check; the readers alone read only the blocks
// within the bound.
void BM_ReadersNestedTooDeep(benchmark::State& state) {
  const auto depth = static_cast<std::size_t>(state.range(0));
  generate_once(state, symbol_text(depth, 1), footprint_text(depth, 1), false);
}
BENCHMARK(BM_ReadersNestedTooDeep)
    ->RangeMultiplier(2)
    ->Range(64, 32768)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
