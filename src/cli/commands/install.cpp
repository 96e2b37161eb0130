#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/assets.hpp"
#include "base/fs.hpp"
#include "base/text.hpp"
#include "cli/handlers.hpp"
#include "cli/report.hpp"

namespace zelt::cli {

namespace {

// HOME when it holds a path, else the user database's home directory: a
// fixed fallback such as /tmp is a folder every user can write, where
// another user could have planted the skill folder or links in it.
Result<std::string> home_directory() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0' && is_valid_utf8(home)) return std::string(home);
  struct passwd entry{};
  struct passwd* found = nullptr;
  std::vector<char> buffer(1 << 14);
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0' && is_valid_utf8(found->pw_dir)) {
    return std::string(found->pw_dir);
  }
  return fail("HOME is not set and the user database gives no home directory");
}

// Creates the folders from the home directory down to the skill's own. Each
// must be a folder of this user: one of another user's could have its
// content swapped for links at any time. The skill's own folder must not be
// a link, nor the document, since install makes none: a link there was
// planted.
Result<void> prepare_skill_folder(const std::string& home, const std::string& file) {
  std::string dir = home;
  for (const char* part : {".claude", "skills", "zelt-lbr"}) {
    dir = join_path(dir, part);
    if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return fail(os_error_text(errno));
    struct stat st{};
    if (::stat(dir.c_str(), &st) != 0) return fail(os_error_text(errno));
    if (!S_ISDIR(st.st_mode)) return fail(os_error_text(ENOTDIR));
    if (st.st_uid != ::getuid()) return fail(dir + " is owned by another user");
  }
  struct stat st{};
  if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return fail(dir + " is a symbolic link");
  if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return fail("a symbolic link is in its place");
  return {};
}

}  // namespace

CommandResult<int> run_install(const InstallArgs&) {
  auto home = home_directory();
  if (!home) return CommandError(std::move(home).error());
  std::string dir = join_path(*home, ".claude/skills/zelt-lbr");
  std::string file = join_path(dir, "SKILL.md");
  if (auto prepared = prepare_skill_folder(*home, file); !prepared) {
    return CommandError::cannot_write(file, std::move(prepared).error());
  }
  if (auto written = write_file(file, assets::get("skill/SKILL.md")); !written) {
    return CommandError::cannot_write(file, written.error());
  }
  write_stdout("Installed skill: zelt-lbr -> " + dir + "\n");
  write_stdout("Installed zelt-lbr v" + std::string(assets::version()) + "\n");
  return 0;
}

}  // namespace zelt::cli
