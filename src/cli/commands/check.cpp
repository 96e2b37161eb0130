/*
 * Runs the check subcommand. It reads the .kicad_sym, stops with an error for a KiCad 5 library,
 * and warns when symbols besides the first will be ignored. It then runs check_kicad_sym on the
 * text: duplicate pin names only produce a warning, while any problem makes the command fail with
 * exit code 2. A read failure returns a CommandError instead of an exit code.
 */
#include <string>

#include "base/fs.hpp"
#include "cli/handlers.hpp"
#include "cli/library_inputs.hpp"
#include "cli/report.hpp"
#include "kicad/kicad_sym_check.hpp"
#include "kicad/symbol_library.hpp"

namespace zelt::cli {

CommandResult<int> run_check(const CheckArgs& args) {
  auto text = read_file_text(args.path);
  if (!text) return CommandError::cannot_read(args.path, text.error());
  if (auto error = kicad5_library_error(args.path, *text)) return *std::move(error);
  warn_other_symbols_ignored(args.path, kicad::first_kicad_symbol(*text).others);
  const kicad::KicadSymCheck check = kicad::check_kicad_sym(*text);
  // Duplicates are listed as "name (xN)", for example "GND (x3)", and do not change the exit code.
  if (!check.duplicates.empty()) {
    std::string list;
    for (const auto& dup : check.duplicates) {
      if (!list.empty()) list += ", ";
      list += dup.name + " (x" + std::to_string(dup.count) + ")";
    }
    print_warn("Duplicate pin names (will need @N suffix for EAGLE): " + list);
  }
  if (!check.problems.empty()) {
    print_error(args.path + " failed validation with " + std::to_string(check.problems.size()) + " error(s)");
    for (const auto& problem : check.problems) write_stderr("  " + problem + "\n");
    print_hint_after_error("Fix the errors above, then re-run `zelt-lbr check " + args.path + "`");
    // Exit code 2 marks a file that failed validation, as distinct from errors that stop the
    // command outright.
    return 2;
  }
  print_ok(args.path + " validated \u2014 " + std::to_string(check.pin_count) + " pins, " +
           std::to_string(check.unique_names) + " unique pin names");
  return 0;
}

}  // namespace zelt::cli
