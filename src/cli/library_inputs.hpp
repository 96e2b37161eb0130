#pragma once
// Reports shared by the commands that read one part out of a library file.
#include <cstddef>
#include <optional>
#include <string_view>

#include "cli/command_error.hpp"

namespace zelt::cli {

// The error for a KiCad 5 legacy library when `text` is one; such a file has
// to be converted by KiCad before anything reads it.
std::optional<CommandError> kicad5_library_error(std::string_view path, std::string_view text);

// The warning for a library whose symbols after the first were left out.
void warn_other_symbols_ignored(std::string_view path, std::size_t others);

}  // namespace zelt::cli
