// `import-altium` on its three roads (.SchLib with its .PcbLib, .PcbLib with
// --schlib, .IntLib) and its failures, as a user runs it.
#include <gtest/gtest.h>

#include "altium/intlib_stream.hpp"
#include "part/part_file.hpp"
#include "support/altium_records.hpp"
#include "support/run_cli.hpp"

namespace zelt::test {
namespace {

using namespace altium_records;

// A schematic library holding one part with reference "AB/1", two pin records and further records,
// stored under the entry name "AB_1".
const std::string kSchLib = schlib_file(
    text_record("|RECORD=1|LibReference=AB/1") + pin_record(0x1A, 30, 30, 0, "IN", "1") +
        text_record("|RECORD=14|Location.X=0|Location.Y=-5|Corner.X=20|Corner.Y=5|LineWidth=1|IsSolid=T") +
        pin_record(0x18, 16, 10, 20, "OUT", "2") + text_record("|RECORD=34|Text=R?") +
        text_record("|RECORD=41|Name=Value|Text=1k"),
    "AB_1");
// A footprint library with one footprint, "R0603", made of two pads and one track record.
const std::string kPcbLib =
    pcblib_file(pcb_data("R0603", pad_record("1", -500000, 0, 250000, 500000, 0, 9, 0.0) +
                                      pad_record("2", 500000, 0, 250000, 500000, 0, 9, 0.0) +
                                      track_record(33, -500000, 250000, 500000, 250000, 25000)),
                "R0603");
// The shared tail of each full import summary, counting 2 pins, 2 pads and 1 footprint graphic.
const std::string kOk = "\xE2\x80\x94 2 pins, 2 pads, 1 footprint graphics\n";

TEST(ImportAltiumCommand, ThreeRoadsGiveTheSamePart) {
  TempDir dir;
  const std::string golden = read_file(data_path("altium/small_part.zelt-lbr.json"));
  write_file(dir.file("x.schlib"), kSchLib);
  write_file(dir.file("x.PcbLib"), kPcbLib);  // found beside the .schlib
  // Upper-case and mixed-case extensions, so the roads below also cover the case of the suffix.
  write_file(dir.file("Y.PCBLIB"), kPcbLib);
  write_file(dir.file("y.SchLib"), kSchLib);
  // An integrated library built as a compound file whose two streams hold zlib-compressed copies
  // of the same two libraries.
  write_file(dir.file("z.IntLib"), compound_file({{"/SchLib/0.schlib", *altium::zlib_compress(kSchLib)},
                                                  {"/PCBLib/0.pcblib", *altium::zlib_compress(kPcbLib)}}));

  // A .schlib alone picks up x.PcbLib beside it. With no --out, the file is named after the part.
  auto run = run_cli({"import-altium", "x.schlib"}, {.cwd = dir.path()});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "OK: wrote AB_1.zelt-lbr.json " + kOk);  // the '/' of the name cannot leave the folder
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_file(dir.file("AB_1.zelt-lbr.json")), golden);

  // The other three roads, each with --out, must yield the same bytes as the golden file, so the
  // road taken leaves no trace in the part.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"Y.PCBLIB", "--schlib", "y.SchLib"},
                                              {"z.IntLib"}, {"y.SchLib", "--pcblib", "Y.PCBLIB"}}) {
    std::vector<std::string> argv = {"import-altium", "--out", "out.json"};
    argv.insert(argv.end(), args.begin(), args.end());
    run = run_cli(argv, {.cwd = dir.path()});
    EXPECT_EQ(run.code, 0) << args[0] << run.err;
    EXPECT_EQ(run.out, "OK: wrote out.json " + kOk) << args[0];
    EXPECT_EQ(read_file(dir.file("out.json")), golden) << args[0];
  }

  // A .SchLib without a sibling; a .PcbLib alone named by --mpn.
  run = run_cli({"import-altium", "y.SchLib", "--mpn", "M"}, {.cwd = dir.path()});
  EXPECT_EQ(run.out, "OK: wrote M.zelt-lbr.json \xE2\x80\x94 2 pins, 0 pads, 0 footprint graphics\n");
  // With no footprint library, the footprint still exists but has no pads, and it takes the --mpn
  // name.
  EXPECT_NE(read_file(dir.file("M.zelt-lbr.json")).find("\"footprint\": {\n    \"name\": \"M\",\n    \"pads\": []"),
            std::string::npos);
  // A .PcbLib alone: the footprint names the part and its symbol.
  run = run_cli({"import-altium", "Y.PCBLIB"}, {.cwd = dir.path()});
  EXPECT_EQ(run.out, "OK: wrote R0603.zelt-lbr.json \xE2\x80\x94 0 pins, 2 pads, 1 footprint graphics\n");
  // The written file is read back to check the mpn and symbol name, not only the summary line.
  auto alone = part::read_part_file(dir.file("R0603.zelt-lbr.json"));
  ASSERT_TRUE(alone) << alone.error().to_string();
  EXPECT_EQ(alone->mpn, "R0603");
  EXPECT_EQ(alone->symbol.name, "R0603");
}

TEST(ImportAltiumCommand, FailuresNameTheirCause) {
  TempDir dir;
  write_file(dir.file("text.SchLib"), "not a library");
  write_file(dir.file("text.IntLib"), "not a library");
  // A footprint library whose Data stream holds only 2 bytes.
  write_file(dir.file("short.PcbLib"), pcblib_file(std::string("\x01\x00", 2)));
  write_file(dir.file("ok.SchLib"), kSchLib);
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"missing.SchLib"}, "ERROR: read missing.SchLib: No such file or directory (os error 2)\n"},
      {{"ok.SchLib", "--pcblib", "none.PcbLib"}, "ERROR: read none.PcbLib: No such file or directory (os error 2)\n"},
      {{"short.PcbLib"}, "ERROR: PcbLib component Data stream is 2 bytes, too short for its header length\n"},
      {{"ok.SchLib", "--out", "no/such/dir.json"},
       "ERROR: Cannot write no/such/dir.json: No such file or directory (os error 2)\n"},
      {{"text.SchLib"}, "ERROR: open CFBF: "},
      {{"text.IntLib"}, "ERROR: open IntLib: "},
  };
  for (const auto& [args, message] : cases) {
    std::vector<std::string> argv = {"import-altium"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto run = run_cli(argv, {.cwd = dir.path()});
    EXPECT_EQ(run.code, 1) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    // Messages ending in '\n' are compared whole. The two without one end in text this test does
    // not fix, so only their start and the final newline are checked.
    if (message.ends_with('\n')) {
      EXPECT_EQ(run.err, message);
    } else {
      EXPECT_TRUE(run.err.starts_with(message) && run.err.ends_with("\n")) << run.err;
    }
  }
}

TEST(ImportAltiumCommand, DamagedContainerShowsNoLibraryChatter) {
  // Unknown entry types are refused before the container library reads the
  // file; a stream with a child link it reads, complaining through GLib's
  // log, which must stay quiet.
  const std::size_t directory = (static_cast<std::size_t>(static_cast<unsigned char>(kSchLib[0x30])) + 1) * 512;
  const std::pair<std::function<void(std::string&, std::size_t)>, std::string> cases[] = {
      {[](std::string& f, std::size_t entry) { f[entry + 66] = '\xFF'; },
       "ERROR: open CFBF: a directory entry has the unknown type 255\n"},
      {[](std::string& f, std::size_t entry) {
         // Byte 66 of a directory entry is its type. For a stream (type 2), the four bytes at 76,
         // its child link, are set to zero.
         if (f[entry + 66] == 2) f.replace(entry + 76, 4, std::string(4, '\0'));
       },
       ""},
  };
  for (const auto& [bend, error] : cases) {
    std::string damaged = kSchLib;
    // Entries are 128 bytes long; entries 1 to 3 are bent, and the root entry 0 is left as it was.
    for (std::size_t entry = 1; entry < 4; ++entry) bend(damaged, directory + entry * 128);
    TempDir dir;
    write_file(dir.file("damaged.SchLib"), damaged);
    auto run = run_cli({"import-altium", "damaged.SchLib"}, {.cwd = dir.path()});
    // The child-link case must still import, with nothing at all on stderr.
    EXPECT_EQ(run.code, error.empty() ? 0 : 1);
    EXPECT_EQ(run.err, error);
  }
}

}  // namespace
}  // namespace zelt::test
