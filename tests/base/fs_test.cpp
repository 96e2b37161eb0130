/*
 * Exercises the file layer against real temporary directories. Reads refuse directories, devices,
 * files over 2 GiB and bad UTF-8. Writes replace whole files, keep the mode, follow links and
 * leave no temporaries. Group writes roll back when a fault hook fails one step, and mapped reads
 * must match plain reads. System failures compare as the system message followed by "(os error
 * N)".
 */
#include "base/fs.hpp"

#include "base/mapped_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "support/run_cli.hpp"

namespace zelt {
namespace {

using test::TempDir;

TEST(Fs, ReadErrorsCarryTheSystemMessageAndNumber) {
  TempDir dir;
  auto missing = read_file_text(dir.file("nope"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "No such file or directory (os error 2)");

  test::write_file(dir.file("bad.txt"), "ok\xFF");
  auto bad = read_file_text(dir.file("bad.txt"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "stream did not contain valid UTF-8");
  // Invalid UTF-8 fails only the text read; the byte read of the same file succeeds.
  EXPECT_TRUE(read_file_bytes(dir.file("bad.txt")));

  auto directory = read_file_text(dir.path());
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().to_string(), "Is a directory (os error 21)");
}

// Only regular files and pipes are read, and no more than 2 GiB of them:
// a device such as /dev/zero would be read until memory ran out.
TEST(Fs, InputsThatAreReadAndRefused) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  // Opening a FIFO waits until both ends are open, so the writer runs on its own thread and is
  // joined before the checks.
  std::thread writer([&] { test::write_file(dir.file("pipe"), "through a pipe"); });
  auto piped = read_file_text(dir.file("pipe"));
  writer.join();
  ASSERT_TRUE(piped);
  EXPECT_EQ(*piped, "through a pipe");

  // Sparse: no disk is used for the size.
  test::write_file(dir.file("big"), "");
  // One byte past 2 GiB, just over the limit.
  ASSERT_EQ(::truncate(dir.file("big").c_str(), (off_t{2} << 30) + 1), 0);
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {"/dev/zero", "not a regular file or a pipe"},
      {dir.file("big"), "larger than 2 GiB, the most an input may be"},
      {dir.path(), "Is a directory (os error 21)"},
  };
  // The plain read and the mapped read must refuse each input with the same text.
  for (const auto& c : cases) {
    auto bytes = read_file_bytes(c.path);
    ASSERT_FALSE(bytes) << c.path;
    EXPECT_EQ(bytes.error().to_string(), c.error);
    auto mapped = map_file_text(c.path);
    ASSERT_FALSE(mapped) << c.path;
    EXPECT_EQ(mapped.error().to_string(), c.error);
  }
}

TEST(Fs, WriteReplacesWholeFilesAndLeavesNothingBehindOnFailure) {
  TempDir dir;
  std::string path = dir.file("out.txt");
  ASSERT_TRUE(write_file(path, "first version, longer"));
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(write_file(path, "second"));
  EXPECT_EQ(test::read_file(path), "second");
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A missing parent directory is not created.
  auto no_dir = write_file(dir.file("missing/out.txt"), "x");
  ASSERT_FALSE(no_dir);
  EXPECT_EQ(no_dir.error().to_string(), "No such file or directory (os error 2)");

  auto onto_dir = write_file(dir.path(), "x");
  ASSERT_FALSE(onto_dir);
  EXPECT_EQ(onto_dir.error().to_string(), "Is a directory (os error 21)");

  // Only the one file we wrote is in the directory: no temporary leftovers.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

// A library reached through a link is the one that changes: symbolic links
// (relative, chained, dangling) stay links, hard links stay one file.
TEST(Fs, WriteGoesThroughLinks) {
  TempDir dir;
  ASSERT_TRUE(create_directories(dir.file("libs")));
  test::write_file(dir.file("libs/lib.kicad_sym"), "old");
  // The target is relative, so it resolves from the link's own directory, and far reaches the file
  // through near.
  ASSERT_EQ(::symlink("libs/lib.kicad_sym", dir.file("near").c_str()), 0);
  ASSERT_EQ(::symlink("near", dir.file("far").c_str()), 0);
  ASSERT_EQ(::symlink("libs/new.kicad_sym", dir.file("dangling").c_str()), 0);
  ASSERT_EQ(::link(dir.file("libs/lib.kicad_sym").c_str(), dir.file("hard").c_str()), 0);

  ASSERT_TRUE(write_file(dir.file("far"), "through two links"));
  EXPECT_EQ(test::read_file(dir.file("libs/lib.kicad_sym")), "through two links");
  // The hard link sees the new content, so the write changed the shared file rather than putting a
  // new one at that path.
  EXPECT_EQ(test::read_file(dir.file("hard")), "through two links");
  ASSERT_TRUE(write_file(dir.file("hard"), "hard"));
  EXPECT_EQ(test::read_file(dir.file("libs/lib.kicad_sym")), "hard");
  // Writing through a dangling link creates its target and leaves the link in place.
  ASSERT_TRUE(write_file(dir.file("dangling"), "created"));
  EXPECT_EQ(test::read_file(dir.file("libs/new.kicad_sym")), "created");
  for (const char* name : {"near", "far", "dangling"}) {
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(name))) << name;
  }
  // A link to itself fails with error 40 instead of looping.
  ASSERT_EQ(::symlink("loop", dir.file("loop").c_str()), 0);
  EXPECT_EQ(write_file(dir.file("loop"), "x").error().to_string(), "Too many levels of symbolic links (os error 40)");
}

// Files written together land all or none. Each case fails one step of one
// file through the fault hook; afterwards every file holds its old content
// (or is absent when it was new), hard links still share one file, and no
// temporary or kept-back file is left.
TEST(Fs, GroupWritesAreAllOrNothing) {
  struct Case {
    const char* label;
    std::string failing;  // the file whose step fails
    WriteStep step;
    bool b_exists;
  };
  const Case cases[] = {
      {"second cannot be written", "b", WriteStep::temporary, true},
      {"second cannot be put in place", "b", WriteStep::replace, true},
      {"new second cannot be put in place", "b", WriteStep::replace, false},
      {"hard-linked first cannot be written through", "a", WriteStep::replace, true},
      {"first cannot be written", "a", WriteStep::temporary, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    test::write_file(dir.file("a"), "old a, longer than the new one");
    ASSERT_EQ(::link(dir.file("a").c_str(), dir.file("a-link").c_str()), 0);
    if (c.b_exists) test::write_file(dir.file("b"), "old b");
    // Returns ENOSPC (28) to fail the chosen step of the chosen file, and 0 to let every other
    // step go on.
    set_write_fault_hook([&](const std::string& target, WriteStep step) {
      return target == dir.file(c.failing) && step == c.step ? ENOSPC : 0;
    });
    auto failed = write_files({{dir.file("a"), "new a"}, {dir.file("b"), "new b"}});
    // Cleared before the assertions, so a failing ASSERT, which returns early, cannot leave the
    // hook set for later cases.
    set_write_fault_hook(nullptr);
    // write_files yields a value only when a write failed, carrying the index of the failing file
    // and its error.
    ASSERT_TRUE(failed) << c.label;
    EXPECT_EQ(failed->index, c.failing == "a" ? 0u : 1u) << c.label;
    EXPECT_EQ(failed->error.to_string(), "No space left on device (os error 28)") << c.label;
    EXPECT_EQ(test::read_file(dir.file("a-link")), "old a, longer than the new one") << c.label;
    // A count of 2 shows a and a-link are still one file after the rollback.
    EXPECT_EQ(std::filesystem::hard_link_count(dir.file("a")), 2u) << c.label;
    EXPECT_EQ(test::file_exists(dir.file("b")), c.b_exists) << c.label;
    if (c.b_exists) {
      EXPECT_EQ(test::read_file(dir.file("b")), "old b") << c.label;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      // Temporary and kept-back files start with .zelt-lbr-, so none may remain.
      EXPECT_FALSE(entry.path().filename().string().starts_with(".zelt-lbr-")) << c.label << ": " << entry.path();
    }
  }
  TempDir dir;
  test::write_file(dir.file("a"), "old");
  ASSERT_EQ(::link(dir.file("a").c_str(), dir.file("a-link").c_str()), 0);
  // With no hook the group succeeds and returns no failure, and the new content reaches a through
  // its hard link.
  ASSERT_FALSE(write_files({{dir.file("a"), "new a"}, {dir.file("b"), "new b"}}));
  EXPECT_EQ(test::read_file(dir.file("a-link")), "new a");
  EXPECT_EQ(test::read_file(dir.file("b")), "new b");
}

// Large files are mapped, small ones read: the same text and the same
// failures either way, and a fault inside a mapping names its file.
TEST(Fs, MappedTextReadsLikeReadFileText) {
  TempDir dir;
  std::string large;
  while (large.size() < (3u << 20)) large += "(pin \xC2\xB5 \xE2\x84\xA6 \xF0\x9F\x94\x8C x)\n";
  for (const std::string& text : {std::string("(small)"), std::string(), large}) {
    test::write_file(dir.file("t"), text);
    auto mapped = map_file_text(dir.file("t"));
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->view(), *read_file_text(dir.file("t")));
  }
  // The bad byte sits between two large halves, so the check must find it mid-file.
  test::write_file(dir.file("bad"), large + "\xFF" + large);
  auto bad = map_file_text(dir.file("bad"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), "stream did not contain valid UTF-8");
  EXPECT_EQ(map_file_text(dir.file("nope")).error().to_string(), "No such file or directory (os error 2)");

  std::uintptr_t inside = 0;
  {
    auto mapped = map_file_text(dir.file("t"));
    // Points 100 bytes into the mapping to ask which file a fault there belongs to.
    inside = reinterpret_cast<std::uintptr_t>(mapped->view().data()) + 100;
    ASSERT_NE(mapped_file_fault_text(inside), nullptr);
    EXPECT_EQ(std::string(mapped_file_fault_text(inside)),
              "ERROR: read " + dir.file("t") + ": the file was cut short while it was read\n");
    MappedText moved = std::move(*mapped);
    // Moving the mapping keeps its address registered; destroying it at the end of the block
    // removes the registration.
    EXPECT_NE(mapped_file_fault_text(inside), nullptr);
  }
  EXPECT_EQ(mapped_file_fault_text(inside), nullptr);
}

TEST(Fs, PathHelpers) {
  // A trailing slash on the base is not doubled, an empty base gives the bare name, and an
  // absolute second part replaces the base.
  EXPECT_EQ(join_path("/home/u", ".claude/skills"), "/home/u/.claude/skills");
  EXPECT_EQ(join_path("/home/u/", "x"), "/home/u/x");
  EXPECT_EQ(join_path("", "x"), "x");
  EXPECT_EQ(join_path("dir", "/abs"), "/abs");
  EXPECT_EQ(path_file_name("a/b/c.lbr"), "c.lbr");
  EXPECT_EQ(path_file_name("c.lbr"), "c.lbr");
  TempDir dir;
  EXPECT_TRUE(create_directories(dir.file("a/b/c")));
  // Creating a tree that already exists succeeds, while a path under a regular file fails.
  EXPECT_TRUE(create_directories(dir.file("a/b/c")));
  test::write_file(dir.file("f"), "");
  EXPECT_FALSE(create_directories(dir.file("f/g")));
}

}  // namespace
}  // namespace zelt
