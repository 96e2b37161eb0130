#pragma once
// The files one command writes together: all of them or none.
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_error.hpp"

namespace zelt::cli {

struct OutputFile {
  std::string path;
  std::string_view bytes;
};

// Writes the files all or none (write_files): an exporter never leaves a new
// file beside an old partner. Fails with "Cannot write <path>: <error>" for
// the file that could not be written.
CommandResult<void> write_output_files(const std::vector<OutputFile>& files);

}  // namespace zelt::cli
