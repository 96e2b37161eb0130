/*
 * Tests for the local part library, run against the fake world fixture. They cover which directory
 * is taken as the library root, which subdirectories count as parts, and how part files are found
 * on disk and on the wiki. They also check that ids, file names and swapped-in links cannot reach
 * outside the library. Each test lays out files with local_part and write_file, scripts wiki
 * answers with reply, and then compares return values and the recorded curl calls.
 */
#include "manage/local_library.hpp"

#include <sys/stat.h>

#include <functional>

#include "manage/fake_world.hpp"

namespace zelt::test {
namespace {

using manage::PartFiles;

using LocalLibrary = ManagerWorld;

// Candidates are added deepest first. After each addition the shallower candidate wins, which
// shows the root is looked up again on each call rather than remembered.
TEST_F(LocalLibrary, RootIsTheFirstCandidateHoldingPartsChosenOnEveryCall) {
  local_part("H", {{"kicad_sym", ""}}, "home/project/kordel/library");
  EXPECT_EQ(manage::find_library_root(), dir.file("home/project/kordel/library"));
  local_part("G", {{"kicad_mod", ""}}, "home/project/library");
  EXPECT_EQ(manage::find_library_root(), dir.file("home/project/library"));  // ZELT_LIBRARY is still empty
  local_part("L", {{"kicad_sym", ""}});
  EXPECT_EQ(manage::find_library_root(), dir.file("library"));
  ::unsetenv("HOME");
  ::unsetenv("ZELT_LIBRARY");
  // With HOME and ZELT_LIBRARY both unset, the root no longer comes out as the fixture's library
  // folder, even though that folder still holds a part.
  EXPECT_NE(manage::find_library_root(), dir.file("library"));
}

TEST_F(LocalLibrary, PartsAreDirectoriesWithASymbolOrFootprintInByteOrder) {
  local_part("a", {{"kicad_sym", ""}});
  local_part("B", {{"kicad_mod", ""}});
  local_part("only-model", {{"glb", ""}});
  local_part("c", {{"kicad_sym", ""}, {"kicad_mod", ""}, {"glb", ""}});
  write_file(dir.file("library/plain.kicad_sym"), "");
  std::filesystem::create_directory_symlink(dir.file("library/c"), dir.file("library/c-link"));
  // "only-model" has just a glb, "plain.kicad_sym" is a file, and "c-link" is a link to a
  // directory, so none of them is listed. Byte order puts 'B' (0x42) before 'a' (0x61).
  EXPECT_EQ(manage::list_local_parts(dir.file("library")), (std::vector<std::string>{"B", "a", "c"}));
  // Without an explicit root, local_part_names gives the same list as listing the fixture's
  // library folder.
  EXPECT_EQ(manage::local_part_names(), (std::vector<std::string>{"B", "a", "c"}));
  // A missing folder yields an empty list rather than an error.
  EXPECT_TRUE(manage::list_local_parts(dir.file("nowhere")).empty());
}

TEST_F(LocalLibrary, LargeLibrariesAreCheckedInChunksWithTheSameResult) {
  std::vector<std::string> expected;
  // Of 2100 entries, every third (700) is an empty folder and is left out, leaving 1400 parts.
  // Every name has five digits, so byte order matches loop order and expected can be filled as it
  // goes.
  for (int i = 0; i < 2100; ++i) {
    const std::string name = "N" + std::to_string(10000 + i);
    if (i % 3 == 0) {
      std::filesystem::create_directory(dir.file("library/" + name));
    } else {
      local_part(name, {{i % 3 == 1 ? "kicad_sym" : "kicad_mod", ""}});
      expected.push_back(name);
    }
  }
  EXPECT_EQ(manage::list_local_parts(dir.file("library")), expected);
}

TEST_F(LocalLibrary, LocalFilesResolveOnDiskAndStayCached) {
  local_part("c", {{"kicad_sym", "S"}, {"glb", "G"}});
  // The results are bare file names, not paths.
  const PartFiles files = manage::resolve_part_files(state.files, "local", "c");
  EXPECT_EQ(files.symbol, "c.kicad_sym");
  EXPECT_EQ(files.footprint, std::nullopt);
  EXPECT_EQ(files.glb, "c.glb");
  write_file(dir.file("library/c/c.kicad_mod"), "F");
  // The first resolution of "c" is kept in state.files, so a footprint written afterwards is not
  // seen.
  EXPECT_EQ(manage::resolve_part_files(state.files, "local", "c").footprint, std::nullopt);
  EXPECT_EQ(manage::fetch_kicad_text(state.files, "local", "c", "sym"), "S");
  // fetch_kicad_text relies on the same kept result, so it finds no footprint.
  EXPECT_EQ(manage::fetch_kicad_text(state.files, "local", "c", "fp"), std::nullopt);
}

TEST_F(LocalLibrary, WikiFilesTakeTheFirstOfEachKindSkippingOtherCadCopies) {
  // Names with a second dot before the extension are skipped, as is an entry without a name.
  // Extensions match in any case, and the first match of each kind wins, so y.kicad_sym and n.glb
  // are ignored.
  reply("/api/v1/pages/x/files",
        R"({"files":[{"name":"X.altium.kicad_sym"},{"size":1},{"name":"X.KICAD_SYM"},{"name":"y.kicad_sym"},)"
        R"({"name":"X.Fusion.kicad_mod"},{"name":"x.kicad_mod"},{"name":"m.GLB"},{"name":"n.glb"}]})");
  reply("/api/v1/pages/x/files/X.KICAD_SYM", "(kicad_symbol_lib)");
  const PartFiles files = manage::resolve_part_files(state.files, "wiki", "x");
  EXPECT_EQ(files.symbol, "X.KICAD_SYM");
  EXPECT_EQ(files.footprint, "x.kicad_mod");
  EXPECT_EQ(files.glb, "m.GLB");
  EXPECT_EQ(manage::fetch_kicad_text(state.files, "wiki", "x", "sym"), "(kicad_symbol_lib)");
  // The listing was fetched once; a failed listing is cached too, and so is
  // one nested too deeply to read.
  for (const char* id : {"gone", "gone"}) EXPECT_FALSE(manage::resolve_part_files(state.files, "any", id).symbol);
  // The listing is nested 100000 levels deep and cannot be read, so the part has no symbol.
  reply("/api/v1/pages/deep/files", std::string(100000, '[') + std::string(100000, ']'));
  EXPECT_FALSE(manage::resolve_part_files(state.files, "wiki", "deep").symbol);
  // "gone" was asked for twice but listed once, and the x listing served both resolve and fetch,
  // so four calls in all.
  EXPECT_EQ(calls("curl"), (std::vector<std::string>{curl_args("/api/v1/pages/x/files"),
                                                     curl_args("/api/v1/pages/x/files/X.KICAD_SYM"),
                                                     curl_args("/api/v1/pages/gone/files"),
                                                     curl_args("/api/v1/pages/deep/files")}));
}

TEST_F(LocalLibrary, IdsThatWouldLeaveTheLibraryNameNoPart) {
  // A part beside the library root and one inside it that "../" could reach.
  local_part("in", {{"kicad_sym", "S"}});
  write_file(dir.file("outside.kicad_sym"), "secret");
  // These are the ids "..", ".", a climb to the parent folder, a path through the part back to
  // itself, and "in" followed by a NUL byte and "x" (four bytes). Each must be refused locally and
  // on the wiki.
  for (const std::string& id : std::vector<std::string>{"..", ".", "../outside", "in/../in", std::string("in\0x", 4)}) {
    const PartFiles files = manage::resolve_part_files(state.files, "local", id);
    EXPECT_FALSE(files.symbol || files.footprint || files.glb) << id;
    EXPECT_EQ(manage::read_local_part_file(id, "outside.kicad_sym"), std::nullopt) << id;
    EXPECT_EQ(manage::resolve_part_files(state.files, "wiki", id).symbol, std::nullopt) << id;
  }
  // A file name that climbs out of the part folder is refused even for a valid part.
  EXPECT_EQ(manage::read_local_part_file("in", "../../outside.kicad_sym"), std::nullopt);
  EXPECT_EQ(manage::read_local_part_file("in", "in.kicad_sym"), "S");
}

// A part file or folder swapped for a link after the library is opened (the
// moment a check by name would have passed) is not followed out of the
// library; a FIFO named like a part file is refused without blocking.
TEST_F(LocalLibrary, PartFilesAreReadBeneathTheRootWhateverIsSwappedIn) {
  write_file(dir.file("secret"), "secret");
  std::filesystem::create_directories(dir.file("away/p"));
  write_file(dir.file("away/p/p.glb"), "secret");
  const std::string root = dir.file("library");
  // Each case pairs a swap, which is run by read_part_file_beneath after it has opened the root,
  // with the read it must then return.
  const struct {
    const char* what;
    std::function<void()> swap;
    std::optional<std::string> read;
  } cases[] = {
      {"nothing swapped", [] {}, "model"},
      {"file for a link out",
       [&] {
         std::filesystem::remove(root + "/p/p.glb");
         std::filesystem::create_symlink(dir.file("secret"), root + "/p/p.glb");
       },
       std::nullopt},
      {"folder for a link out",
       [&] {
         std::filesystem::remove_all(root + "/p");
         std::filesystem::create_directory_symlink(dir.file("away/p"), root + "/p");
       },
       std::nullopt},
      {"file for a FIFO",
       [&] {
         std::filesystem::remove(root + "/p/p.glb");
         ASSERT_EQ(::mkfifo((root + "/p/p.glb").c_str(), 0600), 0);
       },
       std::nullopt},
  };
  for (const auto& c : cases) {
    // Every case starts from a freshly built part "p", because the previous swap left a link or
    // FIFO in place.
    std::filesystem::remove_all(root + "/p");
    local_part("p", {{"kicad_sym", ""}, {"glb", "model"}});
    EXPECT_EQ(manage::read_part_file_beneath(root, "p", "p.glb", c.swap), c.read) << c.what;
  }
}

}  // namespace
}  // namespace zelt::test
