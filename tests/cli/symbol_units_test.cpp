// Symbols drawn as several units (KiCad) or parts (Altium), through every
// reader and every file written from them: each pin of the normal body style
// once per unit, no two on one point, and one warning saying so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "altium/altium_decode.hpp"
#include "eagle/lbr_reader.hpp"
#include "kicad/kicad_reader.hpp"
#include "part/part_file.hpp"
#include "support/altium_samples.hpp"
#include "support/run_cli.hpp"

namespace zelt::test {
namespace {

struct PinAt {
  std::string number;
  long long x, y;  // thousandths of a mil or of a millimetre
};

std::vector<PinAt> pins_of(const part::Symbol& symbol) {
  std::vector<PinAt> out;
  for (const auto& pin : symbol.pins) out.push_back({pin.number, pin.x * 1000LL, pin.y * 1000LL});
  return out;
}

// Each of `numbers` once, and every pin on a point of its own.
void expect_side_by_side(const std::vector<PinAt>& pins, std::vector<std::string> numbers, const std::string& what) {
  SCOPED_TRACE(what);
  std::vector<std::string> got;
  std::set<std::pair<long long, long long>> points;
  for (const auto& pin : pins) {
    got.push_back(pin.number);
    EXPECT_TRUE(points.insert({pin.x, pin.y}).second) << "pin " << pin.number << " stacked on another";
  }
  std::sort(got.begin(), got.end());
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(got, numbers);
}

std::vector<std::string> numbered(int count) {
  std::vector<std::string> out;
  for (int n = 1; n <= count; ++n) out.push_back(std::to_string(n));
  return out;
}

TEST(SymbolUnits, EveryReaderAndEveryOutputPlacesUnitsSideBySide) {
  struct Source {
    const char* label;
    bool altium;
    std::string sym;  // KiCad: the symbol file
    int pins;
    std::string warning;
  };
  const Source sources[] = {
      {"op-amp with a power unit", false, data_path("kicad/stock/LM2904.kicad_sym"), 8,
       "WARN: LM2904 has 3 units; they were placed side by side in one symbol\n"},
      {"NAND gates with De Morgan style", false, data_path("kicad/stock/74LS00.kicad_sym"), 14,
       "WARN: 74LS00 has 5 units; they were placed side by side in one symbol\n"},
      {"Altium multi-part", true, "", 6, "WARN: Multipart 1 has 3 parts; they were placed side by side in one symbol\n"},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.label);
    if (source.altium && !altium_samples_dir()) {
      std::cout << "no shared/altium-samples beside the checkout: " << source.label << " skipped\n";
      continue;
    }
    TempDir tmp;
    if (source.altium) write_sample_component("schlib/simple.SchLib", "Multipart 1", tmp.file("Multipart.SchLib"));
    const std::string json = tmp.file("part.json");
    const CliRun imported =
        source.altium ? run_cli({"import-altium", tmp.file("Multipart.SchLib"), "--mpn", "P", "--out", json})
                      : run_cli({"import-kicad", "--sym", source.sym, "--fp", data_path("kicad/soic8_v6.kicad_mod"),
                                 "--mpn", "P", "--out", json});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(imported.err, source.warning);
    const auto part = part::read_part_file(json);
    ASSERT_TRUE(part) << part.error().to_string();
    expect_side_by_side(pins_of(part->symbol), numbered(source.pins), "part file");

    // What is written from the part is one symbol of one unit: read back, it
    // has nothing to place.
    ASSERT_EQ(run_cli({"export-kicad", json, "--out-dir", tmp.path()}).code, 0);
    std::size_t units = 0;
    const auto kicad = kicad::import_kicad(read_file(tmp.file("P.kicad_sym")), "(footprint \"F\")", "P", &units);
    ASSERT_TRUE(kicad);
    EXPECT_EQ(units, 1u);
    expect_side_by_side(pins_of(kicad->symbol), numbered(source.pins), ".kicad_sym");
    ASSERT_EQ(run_cli({"export-altium", json, "--out-dir", tmp.path()}).code, 0);
    const auto altium = altium::decode_altium(read_file(tmp.file("P.SchLib")), std::nullopt, "", &units);
    ASSERT_TRUE(altium);
    EXPECT_EQ(units, 1u);
    expect_side_by_side(pins_of(altium->symbol), numbered(source.pins), ".SchLib");

    if (source.altium) continue;
    const CliRun generated = run_cli({"generate", "--sym", source.sym, "--output", tmp.file("P.lbr")});
    EXPECT_EQ(generated.code, 0) << generated.out << generated.err;
    EXPECT_EQ(generated.err, source.warning);
    const auto lbr = eagle::lbr_to_symbol(read_file(tmp.file("P.lbr")));
    ASSERT_TRUE(lbr);
    std::vector<PinAt> lbr_pins;
    for (const auto& pin : lbr->pins) lbr_pins.push_back({pin.number, std::llround(pin.x * 1000), std::llround(pin.y * 1000)});
    expect_side_by_side(lbr_pins, numbered(source.pins), ".lbr");
  }
}

}  // namespace
}  // namespace zelt::test
