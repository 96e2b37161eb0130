// The export-altium command: its messages, where it writes, that it writes
// nothing on failure, and that an independent reader (Python's olefile)
// sees the same streams in both files as the compound-file layer does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "altium/compound_file.hpp"
#include "base/spawn.hpp"
#include "support/run_cli.hpp"

namespace zelt::test {
namespace {

// Lists the file names in one directory, sorted so tests can compare whole vectors. It does not
// recurse, so a subdirectory counts as one name.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The rich test part with one piece of its text replaced.
std::string rich_part(const std::string& from = "", const std::string& to = "") {
  // Only the first occurrence of `from` is replaced. If it is absent, the EXPECT records a failure
  // and the text comes back unchanged, so an edit that no longer matches cannot pass unnoticed.
  std::string text = read_file(data_path("consumer/rich.zelt-lbr.json"));
  if (!from.empty()) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// "path size first-bytes" per stream, sorted, as olefile reads the file.
std::string olefile_listing(const std::string& path) {
  // The script prints one row per stream in the same "path size hex" form that layer_listing
  // builds, with each path led by a '/'. The two strings can then be compared whole. print adds a
  // newline after the last row, which layer_listing also adds.
  const char* script =
      "import sys, olefile\n"
      "ole = olefile.OleFileIO(sys.argv[1])\n"
      "rows = []\n"
      "for entry in ole.listdir(streams=True, storages=False):\n"
      "    name = '/' + '/'.join(entry)\n"
      "    data = ole.openstream(entry).read()\n"
      "    rows.append('%s %d %s' % (name, len(data), data[:8].hex()))\n"
      "print('\\n'.join(sorted(rows)))\n";
  auto run = run_process({"/usr/bin/python3", "-c", script, path});
  // A missing interpreter or a failing script comes back as a message in place of the listing, so
  // the comparison fails and shows why instead of aborting the test.
  if (!run) return "cannot run python3: " + run.error().to_string();
  return run->exit_code == 0 ? run->out : "olefile failed: " + run->err;
}

// Builds olefile_listing's rows from the compound-file layer. Storages are skipped, and each
// stream gives its size and its first eight bytes (fewer for a shorter stream) in hex. The rows
// are sorted, and each ends in a newline.
std::string layer_listing(const std::string& path) {
  auto file = altium::CompoundReader::open(read_file(path));
  if (!file) return "open failed: " + file.error().to_string();
  std::vector<std::string> rows;
  // Lowercase digits, to match Python's bytes.hex().
  static const char* digits = "0123456789abcdef";
  for (const auto& entry : file->walk()) {
    if (entry.is_storage) continue;
    const std::string data = *file->read_stream(entry.path);
    std::string head;
    // Each byte becomes its high nibble then its low nibble: 0x1b gives "1b" and 0x05 gives "05".
    for (unsigned char c : data.substr(0, 8)) head += std::string{digits[c >> 4], digits[c & 15]};
    rows.push_back(entry.path + " " + std::to_string(data.size()) + " " + head);
  }
  std::sort(rows.begin(), rows.end());
  std::string out;
  for (const auto& row : rows) out += row + "\n";
  return out;
}

TEST(ExportAltiumCommand, WritesBothLibrariesThatOlefileReads) {
  TempDir dir;
  // The example part, through the KiCad importer, and the rich test part.
  auto run = run_cli({"import-kicad", "--sym", std::string(ZELT_SOURCE_DIR) + "/examples/ZLT1117.kicad_sym", "--fp",
                      std::string(ZELT_SOURCE_DIR) + "/examples/ZLT1117.kicad_mod", "--mpn", "ZLT1117", "--out",
                      dir.file("example.json")});
  // The example part comes from the KiCad importer, so the rest of the test rests on import-kicad
  // succeeding first.
  ASSERT_EQ(run.code, 0) << run.err;
  write_file(dir.file("rich.json"), rich_part());

  struct Case {
    std::string part, mpn, pins, pads, footprint_header;
  };
  // Primitive counts: the example has 4 pads, 6 lines, a rectangle (4
  // tracks), a circle and an arc; the rich part 11 pads, 2 lines, 2
  // rectangles, a circle and 2 arcs.
  for (const Case& c : {Case{"example.json", "ZLT1117", "(4 pins)", "(4 pads)", "/ZLT1117/Header 4 10000000"},
                        Case{"rich.json", "RICH-42", "(7 pins)", "(11 pads)", "/QFN-9/Header 4 18000000"}}) {
    SCOPED_TRACE(c.part);
    // The command runs with the temp dir as its working directory and no --out-dir, so the files
    // land beside the part and the message names them as "./MPN.SchLib".
    run = run_cli({"export-altium", c.part}, {.cwd = dir.path()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string schlib = dir.file(c.mpn + ".SchLib"), pcblib = dir.file(c.mpn + ".PcbLib");
    // The success line goes to stdout, with the pin count for the symbol library and the pad count
    // for the footprint library.
    EXPECT_EQ(run.out, "OK: wrote ./" + c.mpn + ".SchLib " + c.pins + " + ./" + c.mpn + ".PcbLib " + c.pads + "\n");

    for (const auto& file : {schlib, pcblib}) {
      const std::string seen = olefile_listing(file);
      // Both readers must agree on every stream's path, size and leading bytes.
      EXPECT_EQ(seen, layer_listing(file)) << file;
      const bool is_schlib = file == schlib;
      // Each pattern ends in a space or a size, so it matches one whole path and not a longer one
      // that shares its prefix.
      for (const char* stream : is_schlib ? std::vector<const char*>{"/FileHeader ", "/Storage 25 "}
                                          : std::vector<const char*>{"/FileHeader 53 1b000000", "/Library/Data ",
                                                                     "/Library/ComponentParamsTOC/Header 4 01000000"})
        EXPECT_NE(seen.find(stream), std::string::npos) << stream << " in\n" << seen;
      // REFFP is one of the template library's components, and it must not survive into either
      // output file.
      EXPECT_EQ(seen.find("REFFP"), std::string::npos);
    }
    // The symbol library keeps its symbol in a storage named after the mpn.
    EXPECT_NE(olefile_listing(schlib).find("/" + c.mpn + "/Data "), std::string::npos);
    // The footprint's Header holds its primitive count as a little-endian u32. The example has 4
    // pads + 6 lines + 4 tracks for the rectangle + 1 circle + 1 arc = 16 = 0x10. The rich part
    // has 11 + 2 + 8 + 1 + 2 = 24 = 0x18.
    EXPECT_NE(olefile_listing(pcblib).find(c.footprint_header), std::string::npos);
  }
}

// No output goes unnamed: without an mpn the files take the symbol's name,
// else the footprint's (or "part"), and a footprint without a name is
// stored under the symbol's. The KiCad export names its files alike.
TEST(ExportAltiumCommand, NamesForWhatThePartLeavesEmpty) {
  TempDir dir;
  struct Case {
    std::string part, files, intlib, storage;
  };
  // The rich part with an empty mpn. Its symbol is named RICH-42 and its footprint QFN-9, as the
  // cases below rely on.
  const std::string no_mpn = rich_part("\"mpn\": \"RICH-42\"", "\"mpn\": \"\"");
  // Blanks the first `"name": "<name>"`. The replaced span is the 9 characters of `"name": "`, the
  // name itself and its closing quote, hence name.size() + 10.
  const auto without = [](std::string text, const std::string& name) {
    text.replace(text.find("\"name\": \"" + name + "\""), name.size() + 10, "\"name\": \"\"");
    return text;
  };
  // Each case gives the part text, the stem expected for .SchLib, .PcbLib and .kicad_sym, the
  // .IntLib name, and the storage the footprint takes in the .PcbLib. The last case keeps the mpn
  // but blanks the footprint's name, so the footprint takes the symbol's.
  const Case cases[] = {
      {no_mpn, "RICH-42", "RICH-42.IntLib", "/QFN-9/Data"},
      {without(no_mpn, "RICH-42"), "QFN-9", "QFN-9.IntLib", "/QFN-9/Data"},
      {without(without(no_mpn, "RICH-42"), "QFN-9"), "part", "part.IntLib", "/part/Data"},
      {without(rich_part(), "QFN-9"), "RICH-42", "RICH-42.IntLib", "/RICH-42/Data"},
  };
  for (const auto& c : cases) {
    write_file(dir.file("p.json"), c.part);
    auto run = run_cli({"export-altium", "p.json"}, {.cwd = dir.path()});
    ASSERT_EQ(run.code, 0) << run.err;
    // Only the naming part of the message is checked.
    EXPECT_TRUE(run.out.starts_with("OK: wrote ./" + c.files + ".SchLib (7 pins) + ./" + c.files + ".PcbLib"))
        << run.out;
    // The trailing space limits the match to that exact Data stream path.
    EXPECT_NE(olefile_listing(dir.file(c.files + ".PcbLib")).find(c.storage + " "), std::string::npos) << c.storage;
    run = run_cli({"export-intlib", "p.json"}, {.cwd = dir.path()});
    ASSERT_EQ(run.code, 0) << run.err;
    // The .IntLib message names its file without a "./" prefix.
    EXPECT_TRUE(run.out.starts_with("OK: wrote " + c.intlib + " (")) << run.out;
    run = run_cli({"export-kicad", "p.json", "--out-dir", "."}, {.cwd = dir.path()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("OK: wrote ./" + c.files + ".kicad_sym (")) << run.out;
    // Emptying the directory between cases keeps one case's files from satisfying the next case's
    // checks.
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directory(dir.path());
  }
}

TEST(ExportAltiumCommand, FileNamesFromThePartNumberStayInTheOutputDirectory) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("out"));
  // An mpn that climbs out of the output directory and names a subdirectory.
  write_file(dir.file("p.json"), rich_part("\"mpn\": \"RICH-42\"", "\"mpn\": \"../../evil/x\""));
  auto run = run_cli({"export-altium", dir.file("p.json"), "--out-dir", dir.file("out")});
  EXPECT_EQ(run.code, 0) << run.err;
  // Each "/" becomes "_" while the dots stay, so ".._.._evil_x" is a plain file name inside out.
  EXPECT_EQ(entries(dir.file("out")), (std::vector<std::string>{".._.._evil_x.PcbLib", ".._.._evil_x.SchLib"}));
  // Nothing was written beside the part or anywhere above it.
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"out", "p.json"}));
}

TEST(ExportAltiumCommand, FailuresWriteNothing) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("out"));
  write_file(dir.file("p.json"), rich_part());
  // The long pin is 400000 mils, beyond the 327670 a pin record holds. The long pad number is 300
  // bytes, beyond a pad's 255.
  write_file(dir.file("long_pin.json"), rich_part("\"length\": 150", "\"length\": 400000"));
  write_file(dir.file("long_pad.json"),
             rich_part("\"number\": \"M4\"", "\"number\": \"" + std::string(300, 'M') + "\""));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The cases fail at different stages: reading the part, opening the output, encoding a pin and
  // encoding a pad. Each must exit with 1, print nothing to stdout and leave "out" empty.
  const Case cases[] = {
      {{dir.file("missing.json")},
       "ERROR: read " + dir.file("missing.json") + ": No such file or directory (os error 2)\n"},
      {{dir.file("p.json"), "--out-dir", dir.file("none")},
       "ERROR: Cannot write " + dir.file("none/RICH-42.SchLib") + ": No such file or directory (os error 2)\n"},
      {{dir.file("long_pin.json"), "--out-dir", dir.file("out")},
       "ERROR: symbol RICH-42: pin 2: length 400000 mils is outside the 0..327670 a pin record holds\n"},
      {{dir.file("long_pad.json"), "--out-dir", dir.file("out")},
       "ERROR: a pad number of 300 bytes does not fit a .PcbLib pad (255 at most)\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"export-altium"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // No working directory is given here, so every path is absolute.
    auto run = run_cli(args);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(entries(dir.file("out")).empty());
  }

  // The footprint library's name is taken by a directory: the symbol
  // library written just before must not stay behind alone.
  std::filesystem::create_directory(dir.file("out/RICH-42.PcbLib"));
  auto run = run_cli({"export-altium", dir.file("p.json"), "--out-dir", dir.file("out")});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "ERROR: Cannot write " + dir.file("out/RICH-42.PcbLib") + ": Is a directory (os error 21)\n");
  EXPECT_EQ(run.out, "");
  // Only the blocking directory is left, so the .SchLib that was written first is not there.
  EXPECT_EQ(entries(dir.file("out")), std::vector<std::string>{"RICH-42.PcbLib"});
  // Nor does a new one replace an old one whose partner cannot be written.
  write_file(dir.file("out/RICH-42.SchLib"), "the old library");
  // A second run, with an old .SchLib already in place, fails with the same message.
  EXPECT_EQ(run_cli({"export-altium", dir.file("p.json"), "--out-dir", dir.file("out")}).err, run.err);
  // The old .SchLib keeps its bytes, so the new one was not put in its place before the .PcbLib
  // failed.
  EXPECT_EQ(read_file(dir.file("out/RICH-42.SchLib")), "the old library");
  EXPECT_EQ(entries(dir.file("out")), (std::vector<std::string>{"RICH-42.PcbLib", "RICH-42.SchLib"}));
}

}  // namespace
}  // namespace zelt::test
