/*
 * Adapts OutputFile entries to write_files and maps its failure index back to a "Cannot write"
 * error for that file's path.
 */
#include "cli/output_files.hpp"

#include "base/fs.hpp"

namespace zelt::cli {

CommandResult<void> write_output_files(const std::vector<OutputFile>& files) {
  std::vector<FileToWrite> writes;
  writes.reserve(files.size());
  for (const auto& file : files) writes.push_back({file.path, file.bytes});
  if (auto failed = write_files(writes)) {
    return CommandError::cannot_write(files[failed->index].path, std::move(failed->error));
  }
  return {};
}

}  // namespace zelt::cli
