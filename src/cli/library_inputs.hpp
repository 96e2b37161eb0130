#pragma once
// Reports shared by the commands that read one part out of a library file.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/mapped_file.hpp"
#include "cli/command_error.hpp"

namespace zelt::cli {

// The error for a KiCad 5 legacy library when `text` is one; such a file has
// to be converted by KiCad before anything reads it.
std::optional<CommandError> kicad5_library_error(std::string_view path, std::string_view text);

// An EAGLE library's text. A binary library, as EAGLE 5 and older saved
// them (it opens with bytes such as 10 80, not with "<?xml" or "<eagle"),
// is refused with one error that says what it is; any other unreadable file
// gives "Cannot read <path>: <error>", with `hint` when one is given.
CommandResult<MappedText> read_lbr_text(const std::string& path, std::optional<std::string> hint = std::nullopt);

// The warning for a library whose symbols after the first were left out.
void warn_other_symbols_ignored(std::string_view path, std::size_t others);

// The warning for a symbol drawn as several units (KiCad) or parts (Altium),
// which the part record holds side by side in one symbol; `word` is "units"
// or "parts".
void warn_units_side_by_side(std::string_view name, std::size_t units, std::string_view word);

}  // namespace zelt::cli
