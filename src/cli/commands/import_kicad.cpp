/*
 * Imports a KiCad symbol and footprint pair into zelt-lbr JSON. Both files are mapped first, and
 * the symbol file is refused when it is a KiCad 5 library. import_kicad then builds the part for
 * --mpn, which also names the output unless --out is given.
 */
#include "base/file_name.hpp"
#include "base/fs.hpp"
#include "cli/handlers.hpp"
#include "cli/library_inputs.hpp"
#include "cli/readers.hpp"
#include "cli/report.hpp"
#include "kicad/kicad_reader.hpp"
#include "kicad/symbol_library.hpp"
#include "part/part_writer.hpp"

namespace zelt::cli {

CommandResult<int> run_import_kicad(const ImportKicadArgs& args) {
  auto sym_read = map_input_text(args.sym);
  if (!sym_read) return sym_read.error();
  const MappedText sym_text = std::move(*sym_read);
  auto fp_read = map_input_text(args.fp);
  if (!fp_read) return fp_read.error();
  const MappedText fp_text = std::move(*fp_read);
  // This runs after both files are mapped, so a read failure of either file is reported before the
  // KiCad 5 message.
  if (auto error = kicad5_library_error(args.sym, sym_text.view())) return *std::move(error);
  std::size_t units = 0;
  auto part = kicad::import_kicad(sym_text, fp_text, args.mpn, &units);
  if (!part) return part.error();
  warn_other_symbols_ignored(args.sym, kicad::first_kicad_symbol(sym_text.view()).others);
  warn_units_side_by_side(part->symbol.name, units, "units");
  const std::string path = args.out ? *args.out : safe_file_name(args.mpn) + ".zelt-lbr.json";
  if (auto written = write_file(path, part::part_to_pretty_json(*part)); !written) {
    return CommandError::cannot_write(path, written.error());
  }
  print_ok("wrote " + path + " (zelt-lbr JSON \xE2\x80\x94 the canonical hub)");
  print_hint_after_success("convert it with `zelt-lbr export-altium " + path + "` or `export-intlib`.");
  return 0;
}

}  // namespace zelt::cli
