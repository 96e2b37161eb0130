// Libraries as EAGLE and Fusion 360 write them (attributes left out at their
// defaults, in other orders, `urn=` on managed libraries, empty sections on
// two lines): every pin of each first symbol, and the true lint findings.
#include <gtest/gtest.h>

#include "eagle/lbr_reader.hpp"
#include "eagle/lbr_to_kicad_sym.hpp"
#include "eagle/lint.hpp"
#include "support/eagle_samples.hpp"
#include "support/run_cli.hpp"

namespace zelt::eagle {
namespace {

// One expected pin, matched field by field against the reader's LbrPin; x, y and length are
// compared with ==, so each value here must be exactly what the reader produces, and rotation is
// in whole degrees.
struct PinRow {
  const char* name;
  const char* number;
  const char* type;
  double x, y, length;
  std::uint32_t rotation;
};

// A sample file, given relative to the samples directory, with the expected name of its first
// symbol and that symbol's pins in the order lbr_to_symbol returns them.
struct SampleSymbol {
  const char* file;
  const char* symbol;
  std::vector<PinRow> pins;
};

// What the XML says of each sample's first symbol: names without their "@"
// marks, the pad of the connect in the first device that places the symbol
// (the first of several), EAGLE's defaults for what is left out.
const SampleSymbol kSamples[] = {
    {"real/AD8244.lbr", "BUF602", {{"IN", "1", "input", -7.62, 0, 2.54, 0}, {"OUT", "2", "output", 7.62, 0, 2.54, 180}}},
    {"real/MCP23x17.lbr",
     "GPIO",
     {{"0", "17", "bidirectional", 7.62, 10.16, 2.54, 180},
      {"1", "18", "bidirectional", 7.62, 7.62, 2.54, 180},
      {"2", "19", "bidirectional", 7.62, 5.08, 2.54, 180},
      {"3", "20", "bidirectional", 7.62, 2.54, 2.54, 180},
      {"4", "21", "bidirectional", 7.62, 0, 2.54, 180},
      {"5", "22", "bidirectional", 7.62, -2.54, 2.54, 180},
      {"6", "23", "bidirectional", 7.62, -5.08, 2.54, 180},
      {"7", "24", "bidirectional", 7.62, -7.62, 2.54, 180},
      {"INT", "16", "bidirectional", 7.62, -12.7, 2.54, 180}}},
    {"real/RoboJackets-Diodes.lbr",
     "AN-AN",
     {{"A", "C", "passive", 0, -5.08, 2.54, 90}, {"C", "A", "passive", 0, 5.08, 2.54, 270}}},
    {"real/RoboJackets-LEDs.lbr",
     "LED",
     {{"C", "C", "passive", 2.54, 0, 2.54, 180}, {"A", "A", "passive", -5.08, 0, 2.54, 0}}},
    {"real/RoboJackets-Supplies.lbr", "+18.5V", {{"+18.5V", "0", "power_in", 0, -2.54, 2.54, 90}}},
    {"real/SparkFun-Fuses.lbr",
     "PPTC",
     {{"1", "P$1", "bidirectional", -5.08, 0, 2.54, 0}, {"2", "P$2", "bidirectional", 7.62, 0, 2.54, 180}}},
    {"real/SparkFun-IC-Amplifiers.lbr",
     "OP-AMP",
     {{"+IN", "3", "input", -7.62, -2.54, 2.54, 0},
      {"-IN", "2", "input", -7.62, 2.54, 2.54, 0},
      {"OUT", "1", "output", 7.62, 0, 2.54, 180}}},
    {"real/SparkFun-PowerSymbols.lbr", "1.0V", {{"1.0V", "0", "power_in", 0, 0, 2.54, 90}}},
    {"repro/r1_multiline_description.lbr", "S", {{"A", "1", "input", -5.08, 0, 2.54, 0}}},
    {"repro/r2_eagle_pin_forms.lbr",
     "S",
     {{"A", "1", "input", -5.08, 0, 2.54, 0},
      {"B", "2", "bidirectional", -5.08, -2.54, 2.54, 0},
      {"C", "3", "output", 5.08, 0, 2.54, 180}}},
    {"repro/r3_urn_symbol.lbr",
     "S",
     {{"A", "1", "input", -5.08, 0, 2.54, 0}, {"A", "1", "input", -5.08, -2.54, 2.54, 0}}},
    {"repro/r3b_same_without_urn.lbr",
     "S",
     {{"A", "1", "input", -5.08, 0, 2.54, 0}, {"A", "1", "input", -5.08, -2.54, 2.54, 0}}},
    {"repro/r4_tht_and_multipad.lbr",
     "S",
     {{"A", "1", "passive", -5.08, 0, 2.54, 0}, {"B", "2", "passive", 5.08, 0, 2.54, 180}}},
    {"repro/r5_supply_library.lbr", "GND", {{"GND", "0", "power_in", 0, 2.54, 2.54, 270}}},
    {"repro/r7_device_without_connects.lbr", "S", {{"A", "0", "input", -5.08, 0, 2.54, 0}}},
    {"repro/r8_at_marks.lbr",
     "S",
     {{"GND", "1", "power_in", -5.08, 0, 2.54, 0},
      {"VDD", "2", "power_in", -5.08, -2.54, 2.54, 0},
      {"GND", "3", "power_in", -5.08, -5.08, 2.54, 0}}},
};

// eagle_samples_dir() is tested for truth before sample_text dereferences it, so every test that
// reads a sample must begin with this line.
#define SKIP_WITHOUT_SAMPLES() \
  if (!test::eagle_samples_dir()) GTEST_SKIP() << "no shared/eagle-samples beside the checkout"

// Joins the relative name onto the samples directory and reads the whole file; with no directory
// the dereference has nothing to give, which is why SKIP_WITHOUT_SAMPLES runs first.
std::string sample_text(std::string_view file) {
  return test::read_file((*test::eagle_samples_dir() / file).string());
}

// Converts each sample and checks its first symbol's name, then its pins one by one in order, so a
// reordered pin fails just as a wrong value does.
TEST(LbrSamples, EveryPinOfTheFirstSymbol) {
  SKIP_WITHOUT_SAMPLES();
  std::size_t pins = 0;
  for (const auto& sample : kSamples) {
    SCOPED_TRACE(sample.file);
    auto symbol = lbr_to_symbol(sample_text(sample.file));
    // ASSERT_* returns from the whole test body, not just this loop pass, so one unreadable sample
    // leaves the later samples unchecked.
    ASSERT_TRUE(symbol) << symbol.error().to_string();
    EXPECT_EQ(symbol->name, sample.symbol);
    // The sizes must match before the loop indexes symbol->pins with positions taken from the
    // expected list.
    ASSERT_EQ(symbol->pins.size(), sample.pins.size());
    for (std::size_t i = 0; i < sample.pins.size(); ++i) {
      const LbrPin& got = symbol->pins[i];
      const PinRow& want = sample.pins[i];
      // All seven fields go into one expectation so a mismatch prints the received pin whole on a
      // single line, rather than up to seven separate failures.
      EXPECT_TRUE(got.name == want.name && got.number == want.number && got.electrical_type == want.type &&
                  got.x == want.x && got.y == want.y && got.length == want.length && got.rotation == want.rotation)
          << "pin " << i << ": " << got.name << " " << got.number << " " << got.electrical_type << " " << got.x << " "
          << got.y << " " << got.length << " " << got.rotation;
    }
    // Because each sample's pin count is already asserted equal, this sum can only differ from 37
    // when rows are taken out of kSamples: 2+9+2+2+1+2+3+1+1+3+2+2+2+1+1+3 = 37.
    pins += symbol->pins.size();
  }
  EXPECT_EQ(pins, 37u);
}

// The r1 sample already holds a line break in its description; adding a carriage return and a tab
// checks that those two are also written as \r and \t, while the property line itself still ends
// in a real newline.
TEST(LbrSamples, MultiLineDescriptionIsEscapedForKicad) {
  SKIP_WITHOUT_SAMPLES();
  auto symbol = lbr_to_symbol(sample_text("repro/r1_multiline_description.lbr"));
  ASSERT_TRUE(symbol);
  symbol->description += "\r\tend";
  const std::string text = write_kicad_sym_from_lbr(*symbol);
  EXPECT_NE(text.find("(property \"Description\" \"Line one\\nline two\\r\\tend\"\n"), std::string::npos) << text;
}

// Expected lint codes for one sample, errors and warnings kept apart and each in the order
// lint_lbr reports them.
struct LintRow {
  const char* file;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

// Keeps only the code of each issue, in order, so comparing vectors checks both which rules fired
// and their order, with messages left out.
std::vector<std::string> codes(const std::vector<LintIssue>& issues) {
  std::vector<std::string> out;
  for (const auto& issue : issues) out.push_back(issue.code);
  return out;
}

// An empty list means that rule family must stay silent on that file; any extra, missing or
// reordered code fails the row.
TEST(LbrSamples, LintFindsWhatIsTrue) {
  SKIP_WITHOUT_SAMPLES();
  const LintRow rows[] = {
      // Connects to through-hole pads and to several pads at once name pads
      // their packages have.
      {"repro/r4_tht_and_multipad.lbr", {}, {}},
      {"real/RoboJackets-Diodes.lbr", {}, {}},
      {"real/SparkFun-Fuses.lbr", {}, {}},
      {"real/SparkFun-IC-Amplifiers.lbr", {}, {}},
      // A managed library's symbol is checked like any other.
      {"repro/r3_urn_symbol.lbr", {"duplicate-pin-name", "connect-pin-unresolved"}, {}},
      {"repro/r3b_same_without_urn.lbr", {"duplicate-pin-name", "connect-pin-unresolved"}, {}},
      {"repro/r6_empty_library.lbr", {"empty-packages"}, {"no-symbol-layer"}},
      {"repro/r7_device_without_connects.lbr", {"empty-connects"}, {}},
      // Supply symbols have no package: not a device without connects.
      {"repro/r5_supply_library.lbr", {"empty-packages", "device-no-package"}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    // Each row lints the raw file text, not the symbol that lbr_to_symbol builds from it.
    const LintResult result = lint_lbr(sample_text(row.file));
    EXPECT_EQ(codes(result.errors), row.errors);
    EXPECT_EQ(codes(result.warnings), row.warnings);
  }
}

}  // namespace
}  // namespace zelt::eagle
