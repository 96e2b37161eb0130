// Symbols of several units or parts, as zelt-lbr writes them (.lbr from
// generate, .kicad_sym and .SchLib from the imported part), must load in
// KiCad 9 with every pin of the normal body style once per unit and no two
// pins on one point.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <utility>

#include "consumer/kicad_consumer.hpp"
#include "support/altium_samples.hpp"

namespace zelt::test {
namespace {

// The pins of every symbol in a .kicad_sym KiCad wrote: number and point.
void collect_pin_points(const Sx& node, std::vector<std::pair<std::string, std::string>>& out) {
  // Walks the parsed tree depth first. Each "pin" list adds its number argument and its "at" x and
  // y joined by a space. Any other list is searched in turn, so pins nested in unit sub-symbols
  // are collected in file order. A pin with no "number" or no "at" gets an empty string for that
  // part, so two pins that both lack "at" would count as stacked.
  for (const auto& item : node.items) {
    if (item.head() == "pin") {
      const Sx* at = item.child("at");
      const Sx* number = item.child("number");
      out.push_back({number ? number->arg(1) : "", at ? at->arg(1) + " " + at->arg(2) : ""});
    } else if (item.is_list) {
      collect_pin_points(item, out);
    }
  }
}

// Has kicad_reads_symbols load the library and write what it read to readback.kicad_sym in work.
// It then requires exactly one symbol with the expected pin count, and re-parses the readback to
// check that no two pins share a point.
void expect_kicad_loads(const std::string& library, std::size_t pins, const std::string& work,
                        const std::string& label) {
  SCOPED_TRACE(label);
  std::vector<SymbolSeen> symbols;
  ASSERT_TRUE(kicad_reads_symbols(library, work + "/readback.kicad_sym", symbols));
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0].pins.size(), pins) << "KiCad's pin count differs in " << library;
  const auto root = parse_sx(read_file(work + "/readback.kicad_sym"));
  ASSERT_TRUE(root);
  std::vector<std::pair<std::string, std::string>> points;
  collect_pin_points(*root, points);
  // Keyed by the point text alone, so a second pin at the same "x y" fails the insert and is
  // reported with its number. Points are compared as strings, so "0" and "0.0" would count as
  // different points.
  std::set<std::string> seen;
  for (const auto& [number, point] : points) {
    EXPECT_TRUE(seen.insert(point).second) << "pin " << number << " stacked at " << point << " in " << library;
  }
  std::cout << "KiCad 9 read " << label << " with " << symbols[0].pins.size() << " pins on " << seen.size()
            << " points\n";
}

// Each source is imported, exported both ways, and each export is loaded. Sources with a
// .kicad_sym also go through generate. That gives 3 + 3 + 2 = 8 loads with the samples present and
// 6 without, hence the floor of 6.
TEST(SymbolUnitsLoadInKicad, EveryOutputHasEachPinOnceOnItsOwnPoint) {
  struct Source {
    const char* label;
    std::string kicad_sym;  // empty: Altium's multi-part sample
    std::size_t pins;
  };
  const Source sources[] = {
      {"LM2904", data_path("kicad/stock/LM2904.kicad_sym"), 8},
      {"74LS00", data_path("kicad/stock/74LS00.kicad_sym"), 14},
      {"Multipart 1", "", 6},
  };
  int loaded = 0;
  for (const auto& source : sources) {
    SCOPED_TRACE(source.label);
    // Only the sample source depends on the samples directory, so without it the other sources
    // still run.
    if (source.kicad_sym.empty() && !altium_samples_dir()) {
      std::cout << "no shared/altium-samples beside the checkout: " << source.label << " skipped\n";
      continue;
    }
    TempDir tmp;
    const std::string json = tmp.file("part.json");
    CliRun run;
    if (source.kicad_sym.empty()) {
      // The sample component is extracted to in.SchLib and imported with --mpn P. Both branches
      // use P, and the exports below are looked up as P.kicad_sym and P.SchLib.
      write_sample_component("schlib/simple.SchLib", "Multipart 1", tmp.file("in.SchLib"));
      run = run_cli({"import-altium", tmp.file("in.SchLib"), "--mpn", "P", "--out", json});
    } else {
      run = run_cli({"import-kicad", "--sym", source.kicad_sym, "--fp", data_path("kicad/soic8_v6.kicad_mod"),
                     "--mpn", "P", "--out", json});
    }
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_EQ(run_cli({"export-kicad", json, "--out-dir", tmp.path()}).code, 0);
    expect_kicad_loads(tmp.file("P.kicad_sym"), source.pins, tmp.path(), std::string(source.label) + ".kicad_sym");
    ASSERT_EQ(run_cli({"export-altium", json, "--out-dir", tmp.path()}).code, 0);
    expect_kicad_loads(tmp.file("P.SchLib"), source.pins, tmp.path(), std::string(source.label) + ".SchLib");
    loaded += 2;
    // The sample source has no .kicad_sym to pass to generate, so only its two exports are loaded.
    if (source.kicad_sym.empty()) continue;
    run = run_cli({"generate", "--sym", source.kicad_sym, "--fp", data_path("kicad/soic8_v6.kicad_mod"), "--output",
                   tmp.file("P.lbr")});
    // generate's exit code is not checked here; a missing output file fails the test and prints
    // its stderr.
    ASSERT_TRUE(file_exists(tmp.file("P.lbr"))) << run.err;
    expect_kicad_loads(tmp.file("P.lbr"), source.pins, tmp.path(), std::string(source.label) + ".lbr");
    ++loaded;
  }
  EXPECT_GE(loaded, 6);
}

}  // namespace
}  // namespace zelt::test
