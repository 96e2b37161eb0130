/*
 * Finds the local part library, lists its parts, opens part files beneath it, and resolves any
 * part to the names of its symbol, footprint and model files. Listing reads the directory once,
 * then checks the candidate folders on several threads. Every read goes through open_part_file,
 * which opens the root once and resolves the part's path relative to that descriptor. The root is
 * chosen again on each call that needs it. File-name resolutions, whether from disk or from the
 * wiki's file list, are kept in the shared PartFilesCache under its mutex.
 */
#include "manage/local_library.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/file_descriptor.hpp"
#include "base/fs.hpp"
#include "base/parallel.hpp"
#include "base/text.hpp"
#include "base/unicode_case.hpp"
#include "manage/wiki_client.hpp"

namespace zelt::manage {
namespace {

// Used in place of HOME when it is unset.
constexpr const char* kFallbackHome = "/root";

// Owns one DIR stream and holds null when opendir fails. Copying is deleted so that closedir runs
// exactly once.
class DirHandle {
 public:
  explicit DirHandle(const std::string& path) : dir_(::opendir(path.c_str())) {}
  ~DirHandle() {
    if (dir_) ::closedir(dir_);
  }
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// A reported directory type is taken as given. Links and unknown types are checked with fstatat,
// which follows links (flag 0), so a link to a directory counts as a folder.
bool is_directory_entry(int dir_fd, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat info {};
  return ::fstatat(dir_fd, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// Tests existence only, relative to the directory descriptor, following links.
bool exists_under(int dir_fd, const std::string& relative) {
  return ::faccessat(dir_fd, relative.c_str(), F_OK, 0) == 0;
}

// A folder N is a part when it holds N/N.kicad_sym or N/N.kicad_mod; a .glb alone does not count.
bool holds_part(int dir_fd, const std::string& name) {
  return exists_under(dir_fd, name + "/" + name + ".kicad_sym") || exists_under(dir_fd, name + "/" + name + ".kicad_mod");
}

// Marks which of `names` hold a part. Each check is a file-system lookup,
// one system call, and a large library has thousands: pieces of 1,024 names
// are spread over a few threads, which the kernel serves side by side.
std::vector<char> which_hold_parts(int dir_fd, const std::vector<std::string>& names) {
  constexpr std::size_t kPerPiece = 1024;
  constexpr std::size_t kMostThreads = 8;
  // A vector of char rather than vector<bool>. Packed bits would let threads that write
  // neighbouring indices touch the same byte; here each task writes only the elements of its own
  // range.
  std::vector<char> found(names.size(), 0);
  // Rounds up, with at least one piece even for no names. Example: 2,500 names gives 3 pieces.
  const std::size_t pieces = std::max<std::size_t>(1, (names.size() + kPerPiece - 1) / kPerPiece);
  std::vector<std::function<void()>> tasks;
  tasks.reserve(pieces);
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    const auto [begin, end] = piece_bounds(names.size(), pieces, piece);
    tasks.emplace_back([&, begin, end] {
      for (std::size_t i = begin; i < end; ++i) found[i] = holds_part(dir_fd, names[i]) ? 1 : 0;
    });
  }
  // hardware_concurrency may report 0, so at least 1 is used. The thread count is the smallest of
  // pieces, cores and 8; for 3 pieces on 16 cores that is 3.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  run_tasks(tasks, static_cast<unsigned>(std::min({pieces, cores, kMostThreads})));
  return found;
}

// The part names of `dir`, unsorted; with `first_only` it stops at the first
// one, which is all that choosing a library root needs to know.
std::vector<std::string> scan_parts(const std::string& dir, bool first_only) {
  std::vector<std::string> names;
  const DirHandle handle(dir);
  if (!handle.get()) return names;
  const int dir_fd = ::dirfd(handle.get());
  // The names are collected before any part check, so the directory stream is read in one pass.
  while (const dirent* entry = ::readdir(handle.get())) {
    const std::string_view raw(entry->d_name);
    if (raw == "." || raw == ".." || !is_directory_entry(dir_fd, *entry)) continue;
    std::string name = utf8_lossy(raw);
    if (first_only) {
      // Choosing a root needs only one part: each folder is checked as it is read, and the scan
      // ends at the first hit.
      if (holds_part(dir_fd, name)) return {std::move(name)};
      continue;
    }
    names.push_back(std::move(name));
  }
  // The whole directory was read without finding a part.
  if (first_only) return {};
  const std::vector<char> found = which_hold_parts(dir_fd, names);
  std::size_t kept = 0;
  // Compacts the names in place, keeping the order of those that hold a part, then trims the tail.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!found[i]) continue;
    if (kept != i) names[kept] = std::move(names[i]);
    ++kept;
  }
  names.resize(kept);
  return names;
}

// An unset variable, or one whose value is not valid UTF-8, counts as absent.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

// stat follows links, so a link to a directory counts as a directory.
bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// root/id/name opened for reading beneath the root: a check by name and a
// later open by name could be raced by swapping a file or folder for a link
// in between, so the descriptor that is checked is the one read. The kernel
// resolves the path beneath the root's descriptor in one step, following
// links only while they stay inside the library; where it cannot (before
// Linux 5.6, or a sandbox that forbids the call), no link is followed at
// all. Only a regular file counts, opened without blocking, so a FIFO named
// like a part file stalls nobody. -1 when there is none.
int open_part_file(const std::string& root, std::string_view id, std::string_view name,
                   const std::function<void()>& after_root_opened) {
  // The names are checked before any path is built from them.
  if (!is_safe_part_name(id) || !is_safe_part_name(name)) return -1;
  const FileDescriptor root_fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root_fd.get() < 0) return -1;
  // The hook runs after the root is pinned by its descriptor, so the steps that follow resolve
  // against that descriptor even if the root's path changes.
  if (after_root_opened) after_root_opened();
  constexpr int kFileFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const std::string relative = std::string(id) + "/" + std::string(name);
  open_how how{};
  how.flags = kFileFlags;
  // RESOLVE_BENEATH rejects any path, through ".." or a link, that leads outside the root.
  // RESOLVE_NO_MAGICLINKS rejects links of the /proc kind.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  int fd = static_cast<int>(::syscall(SYS_openat2, root_fd.get(), relative.c_str(), &how, sizeof how));
  // The fallback opens the id folder and then the file, both with O_NOFOLLOW. A link at either
  // step makes that open fail.
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
    const std::string id_text(id);
    const FileDescriptor dir_fd(::openat(root_fd.get(), id_text.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const std::string name_text(name);
    fd = dir_fd.get() < 0 ? -1 : ::openat(dir_fd.get(), name_text.c_str(), kFileFlags | O_NOFOLLOW);
  }
  FileDescriptor file(fd);
  struct stat info {};
  // The check uses fstat on the descriptor just opened. A non-regular file is closed by the
  // FileDescriptor on return, while release passes ownership of a good descriptor to the caller.
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return file.release();
}

}  // namespace

bool is_safe_part_name(std::string_view name) {
  return name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// HOME is replaced by kFallbackHome when it is unset or not UTF-8. ZELT_LIBRARY, when set, is
// tried before the two home paths.
std::optional<std::string> find_library_root() {
  const std::string home = env_text("HOME").value_or(kFallbackHome);
  std::vector<std::string> candidates;
  if (auto chosen = env_text("ZELT_LIBRARY")) candidates.push_back(std::move(*chosen));
  candidates.push_back(home + "/project/library");
  candidates.push_back(home + "/project/kordel/library");
  for (auto& candidate : candidates) {
    if (is_directory(candidate) && !scan_parts(candidate, true).empty()) return std::move(candidate);
  }
  return std::nullopt;
}

std::vector<std::string> list_local_parts(const std::string& dir) {
  auto names = scan_parts(dir, false);
  // Plain std::string comparison, so the order is by bytes: "Zed" sorts before "abc".
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> local_part_names() {
  const auto root = find_library_root();
  return root ? list_local_parts(*root) : std::vector<std::string>{};
}

std::optional<std::string> local_part_file(const std::optional<std::string>& root, std::string_view id,
                                           std::string_view ext) {
  if (!root) return std::nullopt;
  std::string name(id);
  name.append(".").append(ext);
  // The file is opened only to prove it is a regular file beneath the root, then closed at once.
  // The name, not a path, is returned.
  const FileDescriptor file(open_part_file(*root, id, name, {}));
  if (file.get() < 0) return std::nullopt;
  return name;
}

std::optional<std::string> read_part_file_beneath(const std::string& root, std::string_view id, std::string_view name,
                                                  const std::function<void()>& after_root_opened) {
  const FileDescriptor file(open_part_file(root, id, name, after_root_opened));
  if (file.get() < 0) return std::nullopt;
  // Reads from the descriptor that passed the checks; a failed read gives nullopt.
  auto bytes = read_descriptor_bytes(file.get());
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::optional<std::string> read_local_part_file(std::string_view id, std::string_view name) {
  const auto root = find_library_root();
  if (!root) return std::nullopt;
  return read_part_file_beneath(*root, id, name);
}

PartFiles resolve_part_files(PartFilesCache& cache, std::string_view source, std::string_view id) {
  if (!is_safe_part_name(source) || !is_safe_part_name(id)) return {};
  std::string key(source);
  key.append(":").append(id);
  {
    const std::lock_guard lock(cache.lock);
    if (const auto it = cache.entries.find(key); it != cache.entries.end()) return it->second;
  }
  PartFiles files;
  if (source == "local") {
    const auto root = find_library_root();
    files.symbol = local_part_file(root, id, "kicad_sym");
    files.footprint = local_part_file(root, id, "kicad_mod");
    files.glb = local_part_file(root, id, "glb");
  } else {
    const auto reply = fetch_wiki_json(wiki_url(wiki_files_path(id)));
    // An empty result from a failed fetch after the request's wiki time ran out is not cached, so
    // a later request tries again. A failed fetch within the time is cached as empty.
    if (!reply && wiki_time_spent()) return files;  // not learnt, so not kept
    const nlohmann::json* listed = nullptr;
    if (reply && reply->is_object()) {
      if (const auto it = reply->find("files"); it != reply->end() && it->is_array()) listed = &*it;
    }
    for (const auto& entry : listed ? *listed : nlohmann::json::array()) {
      std::string name;
      if (entry.is_object()) {
        if (const auto it = entry.find("name"); it != entry.end() && it->is_string()) name = it->get<std::string>();
      }
      const std::string lower = unicode_lowercase(name);
      // Lowercased so that the extension tests ignore case. Files whose names contain ".altium."
      // or ".fusion." are passed over.
      if (lower.find(".altium.") != std::string::npos || lower.find(".fusion.") != std::string::npos) continue;
      if (lower.ends_with(".kicad_sym")) {
        // The first file of each kind in the wiki's list wins. Its name keeps the wiki's letter
        // case.
        if (!files.symbol) files.symbol = name;
      } else if (lower.ends_with(".kicad_mod")) {
        if (!files.footprint) files.footprint = name;
      } else if (lower.ends_with(".glb")) {
        if (!files.glb) files.glb = name;
      }
    }
  }
  const std::lock_guard lock(cache.lock);
  cache.entries.insert_or_assign(std::move(key), files);
  return files;
}

std::optional<std::string> fetch_kicad_text(PartFilesCache& cache, std::string_view source, std::string_view id,
                                            std::string_view kind) {
  const PartFiles files = resolve_part_files(cache, source, id);
  // "sym" and "fp" choose the symbol and footprint; every other kind chooses the .glb.
  const auto& name = kind == "sym" ? files.symbol : kind == "fp" ? files.footprint : files.glb;
  if (!name) return std::nullopt;
  // Wiki downloads are returned without the UTF-8 test that local bytes must pass.
  if (source != "local") return wiki_download_file(id, *name);
  // The name may come from the cache, but read_local_part_file looks up the library root again.
  auto bytes = read_local_part_file(id, *name);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace zelt::manage
