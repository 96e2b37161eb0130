// `generate` as a user runs it: streams, exit codes and the file written.
#include <gtest/gtest.h>

#include "support/run_cli.hpp"

namespace zelt::test {
namespace {

// Absolute paths to the example symbol and footprint in the source tree, so they resolve from
// whatever working directory a run uses.
const std::string kExamples = std::string(ZELT_SOURCE_DIR) + "/examples/";
const std::string kSym = kExamples + "ZLT1117.kicad_sym";
const std::string kFp = kExamples + "ZLT1117.kicad_mod";

// Runs `generate` from inside dir. Default output names such as ZLT1117.lbr therefore land in that
// temporary folder, and relative input paths are read from it.
CliRun generate_in(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "generate");
  CliOptions options;
  options.cwd = dir.path();
  return run_cli(args, options);
}

TEST(GenerateCli, SymbolAndFootprint) {
  TempDir dir;
  auto run = generate_in(dir, {"--sym", kSym, "--fp", kFp});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string lbr = read_file(dir.file("ZLT1117.lbr"));
  // The byte count in the summary is taken from the written file itself, so this check holds for
  // any output size.
  EXPECT_EQ(run.out, "OK: Generated ZLT1117.lbr (4 pins, " + std::to_string(lbr.size()) +
                         " bytes)\nHINT: Lint PASSED with 0 error(s), 0 warning(s)\n");
  // The tab is a through-hole pad of the package, as its connect says.
  EXPECT_EQ(run.err, "");
  // The second VOUT pin of the example symbol carries the "@2" suffix that makes pin names unique
  // within a symbol.
  EXPECT_NE(lbr.find(R"(<pin name="VOUT@2" x="10.16" y="0" length="short" direction="pas" rot="R180"/>)"),
            std::string::npos);
  EXPECT_NE(lbr.find(R"(<pad name="4" x="0.0000" y="3.1500" drill="1.2000" diameter="2.2000" shape="square"/>)"),
            std::string::npos);
  // The connect ties that suffixed pin to pad 4, the through-hole tab, instead of dropping it as a
  // duplicate.
  EXPECT_NE(lbr.find(R"(<connect gate="G$1" pin="VOUT@2" pad="4"/>)"), std::string::npos);
}

TEST(GenerateCli, FootprintOnlySynthesisesTheSymbol) {
  TempDir dir;
  // With no --sym, the pins and body are built from the footprint's pads. -o sets the output name
  // in the working directory.
  auto run = generate_in(dir, {"--fp", kFp, "-o", "fp.lbr"});
  ASSERT_EQ(run.code, 0) << run.err;
  // Only the text before '(' is compared exactly, so the pin and byte counts after it do not
  // affect this check.
  EXPECT_EQ(run.out.substr(0, run.out.find('(')), "OK: Generated fp.lbr ");
  EXPECT_NE(run.out.find("(4 pins, "), std::string::npos);
  const std::string lbr = read_file(dir.file("fp.lbr"));
  EXPECT_NE(lbr.find("<description>ZLT1117 (symbol synthesized from footprint pads)</description>"), std::string::npos);
  // A synthesised pin takes its pad number as its name, here "3".
  EXPECT_NE(lbr.find(R"(<pin name="3" x="12.7" y="2.54" length="short" direction="pas" rot="R180"/>)"),
            std::string::npos);
}

TEST(GenerateCli, DerivedOutputNames) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
  };
  // Two footprints shared by all cases: one with no name at all, and one whose name holds a '/'.
  TempDir fp_dir;
  write_file(fp_dir.file("bare.kicad_mod"), "(pad \"1\" smd rect (at 0 0) (size 1 1))");
  write_file(fp_dir.file("slash.kicad_mod"), "(footprint \"up/evil\" (pad \"1\" smd rect (at 0 0) (size 1 1)))");
  // Each case pairs arguments with the expected output file. With no name the stem is "FOOTPRINT".
  // A dot inside a version such as "-2.5" stays, while a trailing ".kicad_sym" or ".lbr" is
  // dropped before ".lbr" is added. Every '/' becomes '_', so "../x" gives ".._x.lbr" and "/tmp/x"
  // gives "_tmp_x.lbr".
  const Case cases[] = {
      {{"--fp", fp_dir.file("bare.kicad_mod")}, "FOOTPRINT.lbr"},
      {{"--fp", fp_dir.file("bare.kicad_mod"), "--name", "LTC6655-2.5"}, "LTC6655-2.5.lbr"},
      {{"--fp", fp_dir.file("bare.kicad_mod"), "--name", "LTC6655-2.048"}, "LTC6655-2.048.lbr"},
      {{"--fp", fp_dir.file("bare.kicad_mod"), "--name", "opamp.kicad_sym"}, "opamp.lbr"},
      {{"--fp", fp_dir.file("bare.kicad_mod"), "--name", "old.lbr"}, "old.lbr"},
      {{"--fp", fp_dir.file("bare.kicad_mod"), "--name", "LM358"}, "LM358.lbr"},
      // A name from the file never leads out of the working directory.
      {{"--fp", fp_dir.file("slash.kicad_mod")}, "up_evil.lbr"},
      {{"--fp", fp_dir.file("bare.kicad_mod"), "--name", "../x"}, ".._x.lbr"},
      {{"--fp", fp_dir.file("bare.kicad_mod"), "--name", "/tmp/x"}, "_tmp_x.lbr"},
  };
  for (const auto& c : cases) {
    // A fresh folder per case, so a file left by an earlier case cannot satisfy a later check.
    TempDir dir;
    auto run = generate_in(dir, c.args);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(file_exists(dir.file(c.file))) << c.file << "\n" << run.out;
  }
}

TEST(GenerateCli, LintErrorsStillWriteTheFileAndExit2) {
  TempDir dir;
  // "A", "A", "A@2": the de-duplicated second pin collides with the third.
  write_file(dir.file("dup.kicad_sym"), R"((kicad_symbol_lib (symbol "DUP"
    (pin passive line (at 0 0 0) (length 2.54) (name "A") (number "1"))
    (pin passive line (at 0 2.54 0) (length 2.54) (name "A") (number "2"))
    (pin passive line (at 0 5.08 0) (length 2.54) (name "A@2") (number "3")))))");
  // Exit code 2 marks lint errors; unlike the code-1 failures below, the library is still written.
  auto run = generate_in(dir, {"--sym", "dup.kicad_sym"});
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(file_exists(dir.file("DUP.lbr")));
  // The symbol has no drawing, so layer 94 is empty and that warning follows the error on stderr.
  EXPECT_EQ(run.err,
            "LINT ERROR: [duplicate-pin-name] Pin name 'A@2' appears 2 times in symbol 'DUP' \u2014 EAGLE requires "
            "unique pin names within a symbol (use @suffix)\n"
            "LINT WARN: [no-symbol-layer] No elements on layer 94 (Symbols) \u2014 the symbol body may be invisible\n");
  // All three pins are kept; the name collision is only reported.
  EXPECT_NE(run.out.find("OK: Generated DUP.lbr (3 pins, "), std::string::npos);
  EXPECT_NE(run.out.find("\nHINT: Lint FAILED with 1 error(s), 1 warning(s)\n"), std::string::npos);
}

TEST(GenerateCli, FailuresWriteNothing) {
  TempDir dir;
  write_file(dir.file("noname.kicad_sym"), "(kicad_symbol_lib)");
  // Nine blocks of one keyword inside each other: read whole, each would
  // take in every inner one again (time and output the square of the size).
  std::string polylines, pads;
  // Nine nested blocks, one more than the depth limit of 8 named in the expected messages.
  for (int i = 0; i < 9; ++i) polylines += "(polyline (pts (xy 0 0) (xy 1 1)) ";
  for (int i = 0; i < 9; ++i) pads += "(pad \"1\" smd rect (at 0 0) (size 1 1)\n";
  write_file(dir.file("deep.kicad_sym"), "(kicad_symbol_lib\n(symbol \"D\" " + polylines + std::string(11, ')'));
  write_file(dir.file("deep.kicad_mod"), "(footprint \"D\"\n" + pads + std::string(10, ')'));
  write_file(dir.file("nan.kicad_mod"), "(footprint \"N\" (descr \"nan\nnan\")\n(pad \"1\" smd rect (at nan 0) (size 1 1)))");
  // "-1" followed by 400 zeros is past the largest double, so it reads as -inf and is refused as
  // not finite.
  write_file(dir.file("big.kicad_mod"), "(footprint \"B\"\n(pad \"1\" smd rect (at 0 -1" + std::string(400, '0') +
                                           ") (size 1 1)))");
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string err;
  };
  // When both inputs are missing, the footprint is reported, so it is read first. Only the
  // unreadable-symbol message adds a hint.
  const Case cases[] = {
      {"no inputs", {},
       "ERROR: Generate needs at least --sym or --fp.\n"
       "Hint: `zelt-lbr generate --fp part.kicad_mod` synthesizes a symbol from the pads.\n"},
      {"footprint unreadable, checked first", {"--sym", "missing.kicad_sym", "--fp", "missing.kicad_mod"},
       "ERROR: Cannot read footprint missing.kicad_mod: No such file or directory (os error 2)\n"},
      {"symbol unreadable", {"--sym", "missing.kicad_sym"},
       "ERROR: Cannot read missing.kicad_sym: No such file or directory (os error 2)\n"
       "Hint: Check the .kicad_sym path exists.\n"},
      {"no symbol name", {"--sym", "noname.kicad_sym"}, "ERROR: Cannot find symbol name in .kicad_sym\n"},
      {"symbol nested too deep", {"--sym", "deep.kicad_sym"},
       "ERROR: Cannot read deep.kicad_sym: \"(polyline\" nested in itself more than 8 deep (line 2)\n"},
      {"footprint nested too deep", {"--fp", "deep.kicad_mod"},
       "ERROR: Cannot read footprint deep.kicad_mod: \"(pad\" nested in itself more than 8 deep (line 10)\n"},
      {"footprint number not finite", {"--fp", "nan.kicad_mod"},
       "ERROR: Cannot read footprint nan.kicad_mod: NaN is not a finite number (line 3)\n"},
      {"footprint number past a double", {"--fp", "big.kicad_mod"},
       "ERROR: Cannot read footprint big.kicad_mod: -inf is not a finite number (line 2)\n"},
      {"symbol art unreadable", {"--sym", kSym, "--symbol-art", "art.svg"},
       "ERROR: Cannot read symbol art art.svg: No such file or directory (os error 2)\n"},
      {"output unwritable", {"--sym", kSym, "-o", "nodir/x.lbr"},
       "ERROR: Cannot write nodir/x.lbr: No such file or directory (os error 2)\n"},
  };
  // All cases run in one folder, so the noname and deep inputs written above are found by their
  // relative names.
  for (const auto& c : cases) {
    auto run = generate_in(dir, c.args);
    EXPECT_EQ(run.code, 1) << c.label;
    EXPECT_EQ(run.out, "") << c.label;
    // Only the tail of stderr is compared here, since lint lines of variable content precede the
    // write error.
    if (std::string(c.label) == "output unwritable") {
      // The lint lines come first: the library was built before the write failed.
      EXPECT_EQ(run.err.substr(run.err.size() - c.err.size()), c.err) << c.label;
    } else {
      EXPECT_EQ(run.err, c.err) << c.label;
    }
  }
  // The art-failure case names no output, so the default ZLT1117.lbr would appear here had that
  // run written anything.
  EXPECT_FALSE(file_exists(dir.file("ZLT1117.lbr")));
}

TEST(GenerateCli, SymbolArtKinds) {
  TempDir dir;
  // An outline contract: its ".mm.svg" name pairs with a .json sidecar beside it in the examples
  // folder, and its art is placed in millimetres as drawn.
  const std::string contract = kExamples + "ZLT1117-symbol-outline.mm.svg";
  auto placed = generate_in(dir, {"--sym", kSym, "--symbol-art", contract, "-o", "placed.lbr"});
  EXPECT_EQ(placed.code, 0);
  EXPECT_EQ(placed.err, "");
  // The contract's top edge lands at -7..7 mm on layer 94, unscaled.
  EXPECT_NE(read_file(dir.file("placed.lbr")).find(R"(<wire x1="-7.0000" y1="5.0000" x2="7.0000" y2="5.0000" width="0.1016" layer="94"/>)"),
            std::string::npos);

  // A contract name without its sidecar warns and falls back to scaling.
  write_file(dir.file("lonely.mm.svg"), read_file(contract));
  // The copy in the temp folder has no .json beside it, which triggers the warning and the
  // fallback.
  auto fallback = generate_in(dir, {"--sym", kSym, "--symbol-art", dir.file("lonely.mm.svg"), "-o", "fallback.lbr"});
  EXPECT_EQ(fallback.code, 0);
  EXPECT_EQ(fallback.err,
            "WARN: lonely.mm.svg looks like an outline contract but its .json sidecar is missing/unreadable \u2014 "
            "falling back to centre+scale guessing.\n");
  // The fallback still draws art on layer 94 in the same line width.
  EXPECT_NE(read_file(dir.file("fallback.lbr")).find(R"(width="0.1016" layer="94")"), std::string::npos);

  // Any other SVG is legacy art: no sidecar is looked for, the scale applies.
  auto legacy = generate_in(dir, {"--sym", kSym, "--symbol-art", kExamples + "ZLT1117-outline.svg",
                                  "--symbol-art-scale", "1", "-o", "legacy.lbr"});
  EXPECT_EQ(legacy.code, 0);
  EXPECT_EQ(legacy.err, "");
  const std::string lbr = read_file(dir.file("legacy.lbr"));
  // 36 units wide scaled to the body's 10.16 mm height, centred on the body.
  EXPECT_NE(lbr.find(R"(<wire x1="-5.0800" y1="2.2578" x2="5.0800" y2="2.2578" width="0.1016" layer="94"/>)"),
            std::string::npos)
      << lbr;
  // With art, the symbol's own polyline and arc are not drawn.
  EXPECT_EQ(lbr.find(R"(width="0.1524")"), std::string::npos);
}

}  // namespace
}  // namespace zelt::test
