#include "base/fs.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "base/file_descriptor.hpp"
#include "base/text.hpp"

namespace zelt {

namespace {

using Fd = FileDescriptor;

Failure os_failure(int err) { return fail(os_error_text(err)); }

std::string parent_dir(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string os_error_text(int err) {
  char buf[256];
  const char* msg = ::strerror_r(err, buf, sizeof buf);
  return std::string(msg) + " (os error " + std::to_string(err) + ")";
}

std::optional<Error> unreadable_input_kind(unsigned mode) {
  if (S_ISDIR(mode)) return Error(os_error_text(EISDIR));
  if (!S_ISREG(mode) && !S_ISFIFO(mode)) return Error("not a regular file or a pipe");
  return std::nullopt;
}

Error input_too_large() { return Error("larger than 2 GiB, the most an input may be"); }

Result<std::string> read_file_bytes(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return os_failure(errno);
  return read_descriptor_bytes(fd.get());
}

Result<std::string> read_descriptor_bytes(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return os_failure(errno);
  if (auto refused = unreadable_input_kind(st.st_mode)) return fail(std::move(*refused));
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxInputBytes) return fail(input_too_large());
  // Reads straight into the string: a library of tens of megabytes is copied
  // once, by the kernel. The size is only a first guess (a file may grow or
  // shrink while it is read, and pipes have none): the buffer grows while
  // reads keep filling it and is cut to what was read.
  std::size_t guess = 1 << 16;
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    guess = static_cast<std::size_t>(st.st_size) + 1;  // +1: the end shows without a second pass
  }
  std::string data(guess, '\0');
  std::size_t filled = 0;
  while (true) {
    if (filled > kMaxInputBytes) return fail(input_too_large());
    if (filled == data.size()) data.resize(std::min(data.size() * 2, kMaxInputBytes + 1));
    ssize_t n = ::read(fd, data.data() + filled, data.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  data.resize(filled);
  return data;
}

Result<std::string> read_file_text(const std::string& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return bytes;
  if (!is_valid_utf8(*bytes)) return fail("stream did not contain valid UTF-8");
  return bytes;
}

std::optional<std::string> read_first_existing(const std::string& dir, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    auto text = read_file_text(join_path(dir, name));
    if (text) return std::move(*text);
  }
  return std::nullopt;
}

namespace {

// Where a write to `path` lands: the file at the end of its chain of
// symbolic links, so the link survives and the library it names changes.
// A dangling link gives the path the file will be created at.
Result<std::string> link_target(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {  // the kernel's own limit
    struct stat lst{};
    if (::lstat(current.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return current;
    std::string target(static_cast<std::size_t>(lst.st_size > 0 ? lst.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0) return os_failure(errno);
    target.resize(static_cast<std::size_t>(n));
    current = target.starts_with('/') ? target : join_path(parent_dir(current), target);
  }
  return os_failure(ELOOP);
}

WriteFaultHook g_write_fault_hook;

// The error the hook injects at this step, or 0.
int injected_fault(const std::string& target, WriteStep step) {
  return g_write_fault_hook ? g_write_fault_hook(target, step) : 0;
}

// Truncates and writes the file itself: for special files, and for files
// with other hard links, which a replacement would split from them.
Result<void> write_in_place(const std::string& path, std::string_view data, WriteStep step) {
  if (int err = injected_fault(path, step)) return os_failure(err);
  Fd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (fd.get() < 0) return os_failure(errno);
  if (!write_all(fd.get(), data)) return os_failure(errno);
  if (::close(fd.release()) != 0) return os_failure(errno);
  return {};
}

// A fresh name beside `path`, created with O_EXCL and mode 0666 so the umask
// applies as it would to a file created in place, holding `data`.
Result<std::string> write_temporary(const std::string& path, std::string_view data, const struct stat* keep_mode) {
  static std::atomic<unsigned> counter{0};
  if (int err = injected_fault(path, WriteStep::temporary)) return os_failure(err);
  std::string tmp_path;
  int raw_fd = -1;
  for (int attempt = 0; attempt < 100 && raw_fd < 0; ++attempt) {
    tmp_path = parent_dir(path) + "/.zelt-lbr-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
    raw_fd = ::open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw_fd < 0 && errno != EEXIST) return os_failure(errno);
  }
  if (raw_fd < 0) return os_failure(EEXIST);
  Fd fd(raw_fd);
  auto discard = [&](int err) {
    ::unlink(tmp_path.c_str());
    return os_failure(err);
  };
  // A replaced file keeps its permissions.
  if (keep_mode && ::fchmod(fd.get(), keep_mode->st_mode & 07777) != 0) return discard(errno);
  if (!write_all(fd.get(), data)) return discard(errno);
  if (::close(fd.release()) != 0) return discard(errno);
  return tmp_path;
}

// One file of a group on its way: its new content complete beside it before
// any target of the group is touched, and what it takes to put the old one
// back until the whole group is in place.
struct StagedWrite {
  enum class Kind {
    replace,   // a new or singly linked regular file: renamed over
    in_place,  // a regular file with other hard links: written through
    special,   // a device or pipe: written through, nothing to put back
  };
  std::string target;  // symbolic links resolved
  std::string_view data;
  Kind kind = Kind::replace;
  bool existed = false;
  std::string temporary;  // the new content (replace, in_place)
  std::string backup;     // a second link to the old file (replace, in a group)
  std::string old_bytes;  // the old content (in_place)
  bool done = false;      // the target holds the new content

  ~StagedWrite() {
    if (!temporary.empty()) ::unlink(temporary.c_str());
    if (!backup.empty()) ::unlink(backup.c_str());
  }
};

Result<void> stage(StagedWrite& file, const std::string& requested, std::string_view data, bool in_group) {
  auto resolved = link_target(requested);
  if (!resolved) return fail(std::move(resolved).error());
  file.target = std::move(*resolved);
  file.data = data;
  struct stat st{};
  file.existed = ::stat(file.target.c_str(), &st) == 0;
  if (file.existed && S_ISDIR(st.st_mode)) return os_failure(EISDIR);
  if (file.existed && !S_ISREG(st.st_mode)) {
    file.kind = StagedWrite::Kind::special;
    return {};
  }
  if (file.existed && ::access(file.target.c_str(), W_OK) != 0) return os_failure(errno);
  // The new content is written out in full first even where it then goes
  // through the old file: a full disk or a size limit then fails here, with
  // the old file untouched.
  auto temporary = write_temporary(file.target, data, file.existed ? &st : nullptr);
  if (!temporary) return fail(std::move(temporary).error());
  file.temporary = std::move(*temporary);
  if (file.existed && st.st_nlink > 1) {
    file.kind = StagedWrite::Kind::in_place;
    auto old = read_file_bytes(file.target);
    if (!old) return fail(std::move(old).error());
    file.old_bytes = std::move(*old);
  } else if (file.existed && in_group) {
    // Replaced files of a group stay reachable until all are in place.
    static std::atomic<unsigned> counter{0};
    std::string backup = parent_dir(file.target) + "/.zelt-lbr-" + std::to_string(::getpid()) + "-" +
                         std::to_string(counter++) + ".old";
    if (::link(file.target.c_str(), backup.c_str()) != 0) return os_failure(errno);
    file.backup = std::move(backup);
  }
  return {};
}

Result<void> put_in_place(StagedWrite& file) {
  switch (file.kind) {
    case StagedWrite::Kind::special:
      return write_in_place(file.target, file.data, WriteStep::replace);
    case StagedWrite::Kind::in_place:
      // The temporary only proved the content fits; its space is the new
      // content's now.
      ::unlink(file.temporary.c_str());
      file.temporary.clear();
      if (auto written = write_in_place(file.target, file.data, WriteStep::replace); !written) {
        (void)write_in_place(file.target, file.old_bytes, WriteStep::restore);
        return written;
      }
      return {};
    case StagedWrite::Kind::replace:
      if (int err = injected_fault(file.target, WriteStep::replace)) return os_failure(err);
      if (::rename(file.temporary.c_str(), file.target.c_str()) != 0) return os_failure(errno);
      file.temporary.clear();
      return {};
  }
  return {};
}

// Undoes put_in_place, as far as the file system lets it.
void put_back(StagedWrite& file) {
  switch (file.kind) {
    case StagedWrite::Kind::special:
      return;
    case StagedWrite::Kind::in_place:
      (void)write_in_place(file.target, file.old_bytes, WriteStep::restore);
      return;
    case StagedWrite::Kind::replace:
      if (injected_fault(file.target, WriteStep::restore) != 0) return;
      if (file.backup.empty()) {
        if (!file.existed) ::unlink(file.target.c_str());
      } else if (::rename(file.backup.c_str(), file.target.c_str()) == 0) {
        file.backup.clear();
      }
      return;
  }
}

// Holds an exclusive lock on each folder a group writes into, so two
// processes writing the same group one after the other never leave files
// from both.
class FolderLocks {
 public:
  explicit FolderLocks(const std::vector<StagedWrite>& files) {
    std::vector<std::string> folders;
    for (const auto& file : files) folders.push_back(parent_dir(file.target));
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const auto& folder : folders) {
      int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) continue;
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
      fds_.push_back(fd);
    }
  }
  FolderLocks(const FolderLocks&) = delete;
  FolderLocks& operator=(const FolderLocks&) = delete;
  ~FolderLocks() {
    for (int fd : fds_) ::close(fd);
  }

 private:
  std::vector<int> fds_;
};

}  // namespace

void set_write_fault_hook(WriteFaultHook hook) { g_write_fault_hook = std::move(hook); }

std::optional<FilesWriteError> write_files(const std::vector<FileToWrite>& files) {
  const bool in_group = files.size() > 1;
  std::vector<StagedWrite> staged(files.size());
  std::optional<FolderLocks> locks;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (auto ready = stage(staged[i], files[i].path, files[i].data, in_group); !ready) {
      return FilesWriteError{i, std::move(ready).error()};
    }
  }
  if (in_group) locks.emplace(staged);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (auto placed = put_in_place(staged[i]); !placed) {
      for (std::size_t j = i; j-- > 0;) put_back(staged[j]);
      return FilesWriteError{i, std::move(placed).error()};
    }
  }
  return std::nullopt;
}

Result<void> write_file(const std::string& path, std::string_view data) {
  if (auto failed = write_files({{path, data}})) return fail(std::move(failed->error));
  return {};
}

bool create_directories(const std::string& path) {
  if (path.empty()) return true;
  std::string current;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    current = path.substr(0, slash);
    if (!current.empty()) {
      if (::mkdir(current.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    pos = slash + 1;
  }
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool path_exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

std::string join_path(std::string_view dir, std::string_view name) {
  if (dir.empty() || (!name.empty() && name.front() == '/')) return std::string(name);
  std::string out(dir);
  if (out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::string_view path_file_name(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace zelt
