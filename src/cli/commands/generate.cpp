/*
 * Builds an EAGLE .lbr from a KiCad footprint, a KiCad symbol or both, then lints it. Each input
 * is checked for nesting and finite numbers before use. The symbol comes from --sym when given,
 * and otherwise is synthesized from the footprint's pads. Optional SVG art, with an outline
 * sidecar for placement, goes to write_lbr as well. Lint findings go to stderr and set the exit
 * code, 0 on pass and 2 on failure; the file is written either way.
 */
#include <optional>
#include <string>

#include "base/file_name.hpp"
#include "base/fs.hpp"
#include "cli/handlers.hpp"
#include "cli/library_inputs.hpp"
#include "cli/report.hpp"
#include "eagle/kicad_symbol_source.hpp"
#include "eagle/lbr_package.hpp"
#include "eagle/lbr_writer.hpp"
#include "eagle/lint.hpp"
#include "eagle/sexpr_blocks.hpp"
#include "eagle/symbol_numbers.hpp"
#include "eagle/symbol_art.hpp"
#include "kicad/symbol_library.hpp"

namespace zelt::cli {

namespace {

// Placement stays empty unless the path is an outline contract whose sidecar reads and parses; for
// a contract, a missing or unparsable sidecar only warns.
CommandResult<eagle::SymbolArt> load_symbol_art(const std::string& path) {
  auto svg = read_file_text(path);
  if (!svg) return CommandError::cannot_read(path, svg.error(), "symbol art");
  eagle::SymbolArt art{std::move(*svg), std::nullopt};
  if (eagle::is_outline_contract(path)) {
    auto sidecar = read_file_text(eagle::outline_sidecar_path(path));
    if (sidecar) art.placement = eagle::parse_outline_sidecar(*sidecar);
    if (!art.placement) {
      print_warn(std::string(path_file_name(path)) +
                 " looks like an outline contract but its .json sidecar is missing/unreadable \u2014 falling back to "
                 "centre+scale guessing.");
    }
  }
  return art;
}

// The library's default name: the symbol's name with ".lbr". Only an
// extension the name took from a KiCad or EAGLE file is dropped: part numbers
// hold dots ("LTC6655-2.5", "LTC6655-2.048"), and cutting at the last one
// would give both the same file.
std::string default_output_name(const std::string& symbol_name) {
  std::string name = safe_file_name(symbol_name);
  for (std::string_view known : {".kicad_sym", ".kicad_mod", ".lbr"}) {
    // The size check keeps a name that is only the extension: ".lbr" stays whole and gives
    // ".lbr.lbr". "op.kicad_sym" gives "op.lbr", and "LTC6655-2.5" gives "LTC6655-2.5.lbr".
    if (name.size() > known.size() && name.ends_with(known)) {
      name.resize(name.size() - known.size());
      break;
    }
  }
  return name + ".lbr";
}

}  // namespace

CommandResult<int> run_generate(const GenerateArgs& args) {
  // The footprint text is kept whole because three steps use it: symbol synthesis, the pad count
  // and write_lbr.
  std::optional<std::string> footprint;
  if (args.fp) {
    auto text = read_file_text(*args.fp);
    if (!text) return CommandError::cannot_read(*args.fp, text.error(), "footprint");
    // A footprint with bad nesting or a non-finite number is refused before any writer sees it,
    // and the error is reported as a read failure of that file.
    if (auto nesting = eagle::check_keyword_nesting(*text); !nesting) {
      return CommandError::cannot_read(*args.fp, std::move(nesting).error(), "footprint");
    }
    if (auto numbers = eagle::check_finite_numbers(*text); !numbers) {
      return CommandError::cannot_read(*args.fp, std::move(numbers).error(), "footprint");
    }
    footprint = std::move(*text);
  }

  eagle::LbrSymbol symbol;
  if (args.sym) {
    auto text = read_file_text(*args.sym);
    if (!text) {
      return CommandError::cannot_read(*args.sym, text.error()).with_hint("Check the .kicad_sym path exists.");
    }
    // A KiCad 5 .lib is refused with its own message, so it is named as such instead of failing
    // the checks below.
    if (auto error = kicad5_library_error(*args.sym, *text)) return *std::move(error);
    if (auto nesting = eagle::check_keyword_nesting(*text); !nesting) {
      return CommandError::cannot_read(*args.sym, std::move(nesting).error());
    }
    std::size_t units = 0;
    // units receives the unit count of the chosen symbol; above one, the warning below says they
    // were placed side by side.
    auto read = eagle::symbol_from_kicad_sym(*text, args.name, &units);
    if (!read) return read.error();
    // Here numbers are checked on the parsed symbol, whereas the footprint's numbers are checked
    // on its raw text.
    if (auto numbers = eagle::check_symbol_numbers(*read); !numbers) {
      return CommandError::cannot_read(*args.sym, std::move(numbers).error());
    }
    symbol = std::move(*read);
    warn_other_symbols_ignored(*args.sym, kicad::first_kicad_symbol(*text).others);
    warn_units_side_by_side(symbol.name, units, "units");
  } else if (footprint) {
    symbol = eagle::symbol_from_footprint_pads(*footprint, args.name);
  } else {
    return CommandError(Error("Generate needs at least --sym or --fp."))
        .with_hint("`zelt-lbr generate --fp part.kicad_mod` synthesizes a symbol from the pads.");
  }

  // Only a warning: the package is still written, with no pads.
  if (footprint && eagle::footprint_pad_count(*footprint) == 0) {
    print_warn("No pad found in " + *args.fp + "; the package is a placeholder");
  }

  std::optional<eagle::SymbolArt> art;
  if (args.symbol_art) {
    auto loaded = load_symbol_art(*args.symbol_art);
    if (!loaded) return loaded.error();
    art = std::move(*loaded);
  }

  std::optional<std::string_view> footprint_view;
  if (footprint) footprint_view = *footprint;
  const std::string lbr = eagle::write_lbr(symbol, footprint_view, art, args.symbol_art_scale);

  const eagle::LintResult lint = eagle::lint_lbr(lbr);
  for (const auto& issue : lint.errors) write_stderr("LINT ERROR: [" + issue.code + "] " + issue.message + "\n");
  for (const auto& issue : lint.warnings) write_stderr("LINT WARN: [" + issue.code + "] " + issue.message + "\n");

  // The derived name stays in the working directory whatever the symbol is called.
  const std::string output = args.output ? *args.output : default_output_name(symbol.name);
  if (auto written = write_file(output, lbr); !written) return CommandError::cannot_write(output, written.error());

  print_ok("Generated " + output + " (" + std::to_string(symbol.pins.size()) + " pins, " +
           std::to_string(lbr.size()) + " bytes)");
  print_next_step(std::string("Lint ") + (lint.passed ? "PASSED" : "FAILED") + " with " +
                  std::to_string(lint.errors.size()) + " error(s), " + std::to_string(lint.warnings.size()) +
                  " warning(s)");
  // 2 marks a file that was written but failed lint, as distinct from an error result.
  return lint.passed ? 0 : 2;
}

}  // namespace zelt::cli
