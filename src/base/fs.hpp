#pragma once
// Whole-file reading and writing with the system's error texts, which end in
// " (os error N)" so scripts can match on the number.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace zelt {

// "No such file or directory (os error 2)".
std::string os_error_text(int err);

// The most any input is read to: beyond every library this program meets,
// and short of taking all memory when pointed at something endless.
inline constexpr std::size_t kMaxInputBytes = std::size_t{2} << 30;  // 2 GiB

// What a reader fails with for an input that is neither a regular file nor a
// pipe (a device such as /dev/zero, a socket), or a directory; nothing for
// the others. `mode` is the input's st_mode.
std::optional<Error> unreadable_input_kind(unsigned mode);
// "larger than 2 GiB, the most an input may be".
Error input_too_large();

// The whole file. Only regular files and pipes are read, and no more than
// kMaxInputBytes of them.
Result<std::string> read_file_bytes(const std::string& path);
// The rest of an open descriptor's bytes, under the same rules; the
// descriptor stays open.
Result<std::string> read_descriptor_bytes(int fd);
// As read_file_bytes, and the content must be UTF-8.
Result<std::string> read_file_text(const std::string& path);

// The text of the first candidate (joined to `dir`) that reads as UTF-8 text,
// or nothing when none does. Failures are not reported.
std::optional<std::string> read_first_existing(const std::string& dir, const std::vector<std::string>& names);

// Writes the whole file or nothing: the data goes to a temporary file beside
// the target which then replaces it, so a failure never leaves a truncated
// file behind. A symbolic link is followed: the file it names is the target
// and the link stays. A file with more than one hard link is written
// through, so every name keeps seeing one file, but only once its new
// content has been written out in full beside it, and it gets its old
// content back when writing it through fails. Special files (devices, pipes)
// are written in place.
Result<void> write_file(const std::string& path, std::string_view data);

struct FileToWrite {
  std::string path;
  std::string_view data;
};
struct FilesWriteError {
  std::size_t index;  // of the file that failed
  Error error;
};

// Writes files that belong together, each as write_file does, all of them or
// none: every new content is written out beside its target before the first
// target is touched, and when one cannot be put in place, those already put
// in place get their old content back (or are removed when they are new).
// Folders written into are locked for the replacing, so two processes
// writing the same files never leave some from each.
std::optional<FilesWriteError> write_files(const std::vector<FileToWrite>& files);

// For tests: asked before each step of writing a file, with the target (its
// symbolic links resolved); a nonzero result fails that step with that
// system error number.
enum class WriteStep {
  temporary,  // writing the new content beside the target
  replace,    // putting it in place
  restore,    // putting the old content back after a later file failed
};
using WriteFaultHook = std::function<int(const std::string& target, WriteStep step)>;
void set_write_fault_hook(WriteFaultHook hook);

// Writes all of `data` to an open descriptor, going on after interrupted
// and partial writes; false on any other failure (errno tells which).
bool write_all(int fd, std::string_view data);

// True when something exists at `path` (symbolic links followed).
bool path_exists(const std::string& path);

// Creates a directory and its missing parents; true when it exists afterwards.
bool create_directories(const std::string& path);

// `dir` joined with `name`: a separator is added unless `dir` is empty or
// already ends with one; an absolute `name` stands alone.
std::string join_path(std::string_view dir, std::string_view name);

// The last component of a path (the text after the last "/").
std::string_view path_file_name(std::string_view path);

}  // namespace zelt
