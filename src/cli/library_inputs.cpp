#include "cli/library_inputs.hpp"

#include <string>

#include "base/fs.hpp"
#include "cli/report.hpp"
#include "kicad/symbol_library.hpp"

namespace zelt::cli {

namespace {

// Whether a file's bytes open like anything but XML. An empty file is left
// to the readers, which treat it as an empty document.
bool binary_library(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::size_t first = bytes.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && bytes[first] != '<';
}

CommandError binary_library_error(const std::string& path) {
  return CommandError(Error(path + " is an EAGLE binary library from EAGLE 5 or older: open it in EAGLE 6 or later "
                                   "and save it, which writes it as XML"));
}

}  // namespace

CommandResult<MappedText> read_lbr_text(const std::string& path, std::optional<std::string> hint) {
  auto text = map_file_text(path);
  if (text) {
    if (binary_library(*text)) return binary_library_error(path);
    return std::move(*text);
  }
  // Not text at all: a binary library, or a file that cannot be read.
  if (auto bytes = read_file_bytes(path); bytes && binary_library(*bytes)) return binary_library_error(path);
  CommandError error = CommandError::cannot_read(path, text.error());
  if (hint) return std::move(error).with_hint(std::move(*hint));
  return error;
}

std::optional<CommandError> kicad5_library_error(std::string_view path, std::string_view text) {
  if (!kicad::is_kicad5_library(text)) return std::nullopt;
  return CommandError(Error(std::string(path) +
                            " is a KiCad 5 symbol library (.lib): open it in KiCad 6 or later and save it as .kicad_sym first"));
}

void warn_other_symbols_ignored(std::string_view path, std::size_t others) {
  if (others == 0) return;
  print_warn(std::string(path) + " holds " + std::to_string(others) +
             " more symbol(s) after the first; they were ignored");
}

void warn_units_side_by_side(std::string_view name, std::size_t units, std::string_view word) {
  if (units <= 1) return;
  print_warn(std::string(name) + " has " + std::to_string(units) + " " + std::string(word) +
             "; they were placed side by side in one symbol");
}

}  // namespace zelt::cli
