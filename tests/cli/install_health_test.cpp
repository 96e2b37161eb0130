/*
 * Runs the built program's `health` and `install` subcommands and checks their streams, exit codes
 * and files. `install` is pointed at a temporary HOME and must write one skill document whose
 * front matter has two keys and whose body has the listed sections, unchanged by a second run.
 * Further cases run as user 65534 with HOME unset or empty, plant links or a folder of another
 * owner under the skills folder, or make HOME a plain file. Each of these must exit 1 with one
 * error line. The cases that need root skip themselves when they cannot set up their conditions.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "base/spawn.hpp"

#include "support/run_cli.hpp"

namespace zelt::test {
namespace {

TEST(Health, PrintsNameAndVersion) {
  CliRun run = run_cli({"health"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "OK: zelt-lbr v2.5.0\n");
  EXPECT_EQ(run.err, "");
}

TEST(Install, WritesTheSkillDocumentUnderHome) {
  TempDir home;
  CliRun run = run_cli({"install"}, {.env = {{"HOME", home.path()}}});
  EXPECT_EQ(run.code, 0) << run.err;
  std::string dir = home.path() + "/.claude/skills/zelt-lbr";
  EXPECT_EQ(run.out, "Installed skill: zelt-lbr -> " + dir + "\nInstalled zelt-lbr v2.5.0\n");
  std::string skill = read_file(dir + "/SKILL.md");
  // rfind from position 0 returns 0 only when the text starts with the given prefix.
  EXPECT_EQ(skill.rfind("---\nname: zelt-lbr\ndescription: >\n", 0), 0u);
  // The front matter holds exactly the two keys.
  std::size_t end = skill.find("\n---\n", 4);
  ASSERT_NE(end, std::string::npos);
  std::string front = skill.substr(4, end - 4);
  int keys = 0;
  // A key line starts without a space; the indented lines continuing the folded description are
  // not counted. The last line may lack '\n', in which case nl is npos and pos jumps to the end.
  for (std::size_t pos = 0; pos < front.size();) {
    std::size_t nl = front.find('\n', pos);
    std::string line = front.substr(pos, nl - pos);
    if (!line.empty() && line[0] != ' ') ++keys;
    pos = nl == std::string::npos ? front.size() : nl + 1;
  }
  EXPECT_EQ(keys, 2);
  for (const char* section : {"\n# zelt-lbr\n", "\n## Native Altium commands (both directions)\n",
                              "\n### Footprint layer mapping (Altium)\n", "\n### KiCad round-trip fidelity\n",
                              "\n## zelt-lbr Manager (`zelt-lbr manage`)\n", "\n## EAGLE / Fusion path\n",
                              "\n## Commands\n", "\n## generate\n", "\n## import\n", "\n## lint\n", "\n## validate\n",
                              "\n## check\n", "\n## Duplicate pin handling\n", "\n## Workflows\n"}) {
    EXPECT_NE(skill.find(section), std::string::npos) << section;
  }

  // A second run leaves one identical file.
  EXPECT_EQ(run_cli({"install"}, {.env = {{"HOME", home.path()}}}).code, 0);
  EXPECT_EQ(read_file(dir + "/SKILL.md"), skill);
}

// Without a usable HOME the home directory comes from the user database,
// never from a folder every user can write. Run as "nobody", whose home
// does not exist, so nothing is written.
TEST(Install, MissingHomeComesFromTheUserDatabase) {
  if (::getuid() != 0 || !file_exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root and setpriv to become nobody";
  // setpriv sets the real and effective uid and gid to 65534 and drops supplementary groups before
  // running the program.
  const std::vector<std::string> as_nobody{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                           ZELT_LBR_EXE, "install"};
  SpawnOptions unset;
  unset.env_unset = {"HOME"};
  SpawnOptions empty;
  empty.env_set = {{"HOME", ""}};
  // Both an unset HOME and an empty one must fall back to the user database.
  for (const auto& options : {unset, empty}) {
    auto run = run_process(as_nobody, options);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exit_code, 1);
    // /nonexistent is the home the user database gives this user, so creating folders under it
    // fails.
    EXPECT_EQ(run->err,
              "ERROR: Cannot write /nonexistent/.claude/skills/zelt-lbr/SKILL.md: No such file or directory (os error "
              "2)\n");
  }
}

// What another user may have planted in a shared home is refused, and the
// file a planted link names stays as it was.
TEST(Install, PlantedFoldersAndLinksAreRefused) {
  struct Case {
    const char* label;
    std::function<void(const std::string& skills)> plant;
    std::string cause;  // after "<home>/.claude/skills/"
  };
  const Case cases[] = {
      {"link in place of the document",
       [](const std::string& skills) {
         std::filesystem::create_directories(skills + "/zelt-lbr");
         // Resolved from skills/zelt-lbr, the three "../" climb to home, so the link names
         // home/victim.
         std::filesystem::create_symlink("../../../victim", skills + "/zelt-lbr/SKILL.md");
       },
       "a symbolic link is in its place"},
      {"link in place of the folder",
       [](const std::string& skills) {
         std::filesystem::create_directories(skills + "/elsewhere");
         std::filesystem::create_directory_symlink("elsewhere", skills + "/zelt-lbr");
       },
       "@/zelt-lbr is a symbolic link"},
      {"folder of another user",
       [](const std::string& skills) {
         std::filesystem::create_directories(skills + "/zelt-lbr");
         // Without root the chown fails, and removing the folder makes the loop skip this case.
         if (::chown(skills.c_str(), 12345, 12345) != 0) std::filesystem::remove_all(skills + "/zelt-lbr");
       },
       "@ is owned by another user"},
  };
  for (const auto& c : cases) {
    TempDir home;
    write_file(home.file("victim"), "only root writes this");
    const std::string skills = home.file(".claude/skills");
    c.plant(skills);
    if (!file_exists(skills + "/zelt-lbr")) continue;  // not root: cannot give a folder away
    CliRun run = run_cli({"install"}, {.env = {{"HOME", home.path()}}});
    std::string cause = c.cause;
    // A leading '@' stands for the skills path. For example, "@ is owned by another user" becomes
    // "<skills> is owned by another user".
    if (cause.starts_with('@')) cause = skills + cause.substr(1);
    EXPECT_EQ(run.code, 1) << c.label;
    EXPECT_EQ(run.err, "ERROR: Cannot write " + skills + "/zelt-lbr/SKILL.md: " + cause + "\n") << c.label;
    EXPECT_EQ(run.out, "") << c.label;
    // The file a link pointed at is read back to show nothing was written through it.
    EXPECT_EQ(read_file(home.file("victim")), "only root writes this") << c.label;
  }
}

TEST(Install, UnwritableHomeFailsWithoutInstalledLines) {
  TempDir dir;
  // A regular file where the home directory should be: nothing can be created under it.
  write_file(dir.file("home"), "");
  CliRun run = run_cli({"install"}, {.env = {{"HOME", dir.file("home")}}});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  // os error 20 is ENOTDIR, since a component of the path is a regular file.
  EXPECT_EQ(run.err, "ERROR: Cannot write " + dir.file("home") +
                         "/.claude/skills/zelt-lbr/SKILL.md: Not a directory (os error 20)\n");
}

}  // namespace
}  // namespace zelt::test
