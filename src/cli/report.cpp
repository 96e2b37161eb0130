/*
 * Writes the CLI's prefixed status lines: OK and hint lines go to stdout, and errors, warnings and
 * failures go to stderr. A failed stdout write is remembered instead of reported at once.
 * close_stdout returns the first such failure, or the error from closing stdout, so the exit
 * status can reflect lost output.
 */
#include "cli/report.hpp"

#include <cerrno>
#include <unistd.h>

#include <atomic>
#include <string>

#include "base/fs.hpp"

namespace zelt::cli {

namespace {

// The error of the first write to standard output that failed, 0 while
// none has.
std::atomic<int> g_stdout_error{0};

bool write_to(int fd, std::string_view text) {
  if (fd != 1) return write_all(fd, text);
  if (write_all(1, text)) return true;
  int expected = 0;
  // Only the first failure is kept; an errno of 0 is stored as EIO so that a stored 0 keeps
  // meaning no failure.
  g_stdout_error.compare_exchange_strong(expected, errno != 0 ? errno : EIO);
  return false;
}

void line(int fd, std::string_view prefix, std::string_view message) {
  std::string text;
  text.reserve(prefix.size() + message.size() + 1);
  text.append(prefix);
  text.append(message);
  text.push_back('\n');
  write_to(fd, text);
}

}  // namespace

bool write_stdout(std::string_view text) { return write_to(1, text); }
// Failures on stderr are not recorded for close_stdout.
bool write_stderr(std::string_view text) { return write_all(2, text); }

void print_ok(std::string_view message) { line(1, "OK: ", message); }
void print_error(std::string_view message) { line(2, "ERROR: ", message); }
void print_hint_after_error(std::string_view message) { line(2, "Hint: ", message); }
void print_hint_after_success(std::string_view message) { line(1, "Hint: ", message); }
void print_next_step(std::string_view message) { line(1, "HINT: ", message); }
void print_warn(std::string_view message) { line(2, "WARN: ", message); }
void print_fail(std::string_view message) { line(2, "FAIL: ", message); }

Result<void> close_stdout() {
  int err = g_stdout_error.load();
  // Closing reports what a file system only finds out late (NFS, quotas).
  if (::close(1) != 0 && err == 0 && errno != EBADF && errno != EINTR) err = errno;
  if (err != 0) return fail(os_error_text(err));
  return {};
}

void print_failure(const CommandError& error) {
  print_error(error.message());
  if (error.hint()) print_hint_after_error(*error.hint());
}

}  // namespace zelt::cli
