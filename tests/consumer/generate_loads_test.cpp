// Every EAGLE library `generate` writes must load in KiCad 9 as the library
// we meant: the symbol with each pin we wrote (name and pad number), the
// package with each pad.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include "consumer/kicad_consumer.hpp"

namespace zelt::test {
namespace {

enum class Art { None, Legacy, Placed };

struct Road {
  const char* name;
  bool sym;
  bool fp;
  Art art;
};

void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

const Road kRoads[] = {
    {"SymbolAndFootprint", true, true, Art::None},
    {"FootprintOnly", false, true, Art::None},
    {"SymbolOnlyPlaceholderPackage", true, false, Art::None},
    {"LegacySymbolArt", true, true, Art::Legacy},
    {"PlacedSymbolArt", true, true, Art::Placed},
};

// The symbol art of one kind: an outline with its placement sidecar
// (".mm.svg") or any other SVG, from the examples and the test data.
std::vector<std::string> symbol_arts(Art kind) {
  if (kind == Art::None) return {""};
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  for (const fs::path& dir : {fs::path(ZELT_SOURCE_DIR) / "examples", fs::path(data_path("consumer"))}) {
    std::error_code ec;
    std::vector<std::string> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (!name.ends_with(".svg")) continue;
      if (name.ends_with(".mm.svg") == (kind == Art::Placed)) found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

// A pad as it lies on the board: where, how far it reaches along x and y,
// and the outline's kind ("rect", "stadium" for circles, ovals and fully
// rounded rectangles, "rounded <ratio>" for other rounded rectangles).
struct PadPlace {
  std::string number;
  std::string type;
  double x = 0, y = 0, reach_x = 0, reach_y = 0;
  std::string outline;
};

std::ostream& operator<<(std::ostream& os, const PadPlace& p) {
  return os << p.number << " " << p.type << " at " << p.x << "," << p.y << " reach " << p.reach_x << "x" << p.reach_y
            << " " << p.outline;
}

// The named pads of the first footprint in a .kicad_mod text that stand at a
// quarter turn (EAGLE's rotation attribute is written for quarter turns only).
std::vector<PadPlace> pad_places(const std::string& text) {
  auto footprint = parse_sx(text);
  EXPECT_TRUE(footprint) << text.substr(0, 200);
  std::vector<PadPlace> out;
  if (!footprint) return out;
  for (const Sx* pad : footprint->children("pad")) {
    const Sx* at = pad->child("at");
    const Sx* size = pad->child("size");
    if (pad->arg(1).empty() || !at || !size) continue;
    const double turn = at->arg(3).empty() ? 0 : std::stod(at->arg(3));
    const double quarters = std::fmod(std::fmod(turn, 360) + 360, 360) / 90;
    if (quarters != std::floor(quarters)) continue;
    const bool across = static_cast<int>(quarters) % 2 == 1;
    PadPlace place{pad->arg(1), pad->arg(2), std::stod(at->arg(1)), std::stod(at->arg(2)), std::stod(size->arg(1)),
                   std::stod(size->arg(2)), pad->arg(3)};
    if (across) std::swap(place.reach_x, place.reach_y);
    const Sx* ratio = pad->child("roundrect_rratio");
    const double r = ratio ? std::stod(ratio->arg(1)) : 0.25;
    if (place.outline == "circle" || place.outline == "oval" || (place.outline == "roundrect" && r >= 0.5)) {
      place.outline = "stadium";
    } else if (place.outline == "roundrect") {
      place.outline = "rounded " + std::to_string(std::lround(r * 100)) + "%";
    }
    out.push_back(place);
  }
  return out;
}

bool near(double a, double b) { return std::abs(a - b) < 0.001; }

// Every pad of the KiCad footprint comes back from the .lbr at its place
// and turn: SMD pads at their size and outline, through-hole circles and
// 2:1 ovals too; ovals of other proportions, rectangles and rounded
// rectangles as the nearest pad EAGLE has that stays inside them (a
// rectangle as the square of its short side, a rounded rectangle as the
// circle of it). Trapezoids and custom pads come back as rectangles.
void expect_pads_as_eagle_draws(const std::string& kicad_mod, const std::string& readback_dir) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(readback_dir)) files.push_back(entry.path().string());
  ASSERT_EQ(files.size(), 1u);
  const std::vector<PadPlace> ours = pad_places(read_file(kicad_mod));
  std::vector<PadPlace> theirs = pad_places(read_file(files[0]));
  ASSERT_FALSE(ours.empty());
  for (const PadPlace& want : ours) {
    SCOPED_TRACE(::testing::Message() << "pad " << want);
    auto got = std::find_if(theirs.begin(), theirs.end(), [&](const PadPlace& p) {
      return p.number == want.number && near(p.x, want.x) && near(p.y, want.y);
    });
    if (got == theirs.end()) {
      ADD_FAILURE() << "KiCad has no such pad at that place";
      continue;
    }
    EXPECT_EQ(got->type, want.type);
    const double shorter = std::min(want.reach_x, want.reach_y);
    const bool smd = want.type == "smd";
    if (smd || want.outline == "stadium" && (want.reach_x == want.reach_y ||
                                             std::max(want.reach_x, want.reach_y) == 2 * shorter)) {
      const bool drawable = want.outline == "rect" || want.outline == "stadium" || want.outline.starts_with("rounded");
      EXPECT_EQ(got->outline, drawable ? want.outline : "rect");
      EXPECT_TRUE(near(got->reach_x, want.reach_x) && near(got->reach_y, want.reach_y)) << "KiCad's: " << *got;
    } else if (want.outline == "rect") {
      EXPECT_EQ(got->outline, "rect");
      EXPECT_TRUE(near(got->reach_x, shorter) && near(got->reach_y, shorter)) << "KiCad's: " << *got;
    } else {
      // A stadium (or circle) inside the pad, long the way the pad is.
      EXPECT_EQ(got->outline, "stadium");
      EXPECT_TRUE(got->reach_x <= want.reach_x + 0.001 && got->reach_y <= want.reach_y + 0.001) << "KiCad's: " << *got;
      if (got->reach_x != got->reach_y) EXPECT_EQ(got->reach_x > got->reach_y, want.reach_x > want.reach_y);
      EXPECT_TRUE(near(std::min(got->reach_x, got->reach_y), shorter) ||
                  near(std::max(got->reach_x, got->reach_y), std::max(want.reach_x, want.reach_y)))
          << "as large as fits: " << *got;
    }
    theirs.erase(got);
  }
}

// Loads one of our .lbr files into KiCad as a symbol library and as a
// footprint library and compares what KiCad holds with what the file holds;
// with the footprint it came from, also where each pad lies.
void expect_kicad_reads_lbr(const std::string& lbr_path, const std::string& work, const std::string& label,
                            const std::string& kicad_mod = "") {
  LbrContents lbr = read_lbr_contents(read_file(lbr_path));
  ASSERT_FALSE(lbr.pins.empty()) << "our library has no pins:\n" << first_lines(lbr_path);

  std::vector<SymbolSeen> symbols;
  ASSERT_TRUE(kicad_reads_symbols(lbr_path, work + "/readback.kicad_sym", symbols));
  ASSERT_EQ(symbols.size(), 1u) << "one device set gives one KiCad symbol";
  EXPECT_EQ(comparable(symbols[0].pins), comparable(lbr.pins)) << "KiCad's pins differ from ours in " << lbr_path;
  EXPECT_EQ(total(symbols[0].graphics), lbr.symbol_graphics) << "KiCad's symbol drawing differs from ours";

  std::vector<FootprintSeen> footprints;
  ASSERT_TRUE(kicad_reads_footprints(lbr_path, work + "/readback.pretty", footprints));
  ASSERT_EQ(footprints.size(), 1u) << "one package gives one KiCad footprint";
  EXPECT_EQ(footprints[0].name, lbr.package);
  EXPECT_EQ(numbers_and_types(footprints[0].pads), numbers_and_types(lbr.pads))
      << "KiCad's pads differ from ours in " << lbr_path;
  if (!kicad_mod.empty()) expect_pads_as_eagle_draws(kicad_mod, work + "/readback.pretty");
  // KiCad skips elements on layers a library does not declare; every layer
  // the package is drawn on is declared, so the whole drawing comes back.
  EXPECT_EQ(lbr.package_graphics_on_undeclared_layers, 0);
  EXPECT_EQ(total(footprints[0].graphics), lbr.package_graphics) << "KiCad's footprint drawing differs from ours";

  std::cout << "KiCad 9 read " << label << ": symbol " << symbols[0].name << " with " << symbols[0].pins.size()
            << " pins and " << total(symbols[0].graphics) << " graphics, footprint " << footprints[0].name << " with "
            << footprints[0].pads.size() << " pads and " << total(footprints[0].graphics) << " graphics\n";
  export_svgs(work + "/readback.kicad_sym", work + "/readback.pretty", label);
}

class GenerateLoadsInKicad : public ::testing::TestWithParam<Road> {};

TEST_P(GenerateLoadsInKicad, PinsAndPadsSurvive) {
  const Road& road = GetParam();
  int built = 0;
  for (const KicadSource& source : kicad_sources()) {
    if ((road.sym && source.sym.empty()) || (road.fp && source.mod.empty())) continue;
    for (const std::string& art : symbol_arts(road.art)) {
      std::string label = source.label;
      if (!art.empty()) label += "+" + std::filesystem::path(art).stem().string();
      SCOPED_TRACE(label);
      TempDir tmp;
      std::string lbr = tmp.file(source.label + ".lbr");
      std::vector<std::string> args{"generate", "--output", lbr};
      if (road.sym) args.insert(args.end(), {"--sym", source.sym});
      if (road.fp) args.insert(args.end(), {"--fp", source.mod});
      if (!art.empty()) args.insert(args.end(), {"--symbol-art", art});
      CliRun run = run_cli(args);
      // Exit code 2 reports lint findings; the library is written all the
      // same and must load just as well.
      EXPECT_TRUE(run.code == 0 || run.code == 2) << run.out << run.err;
      EXPECT_EQ(run.err.find("falling back"), std::string::npos) << "the outline was not placed as meant: " << run.err;
      if (!file_exists(lbr)) {
        ADD_FAILURE() << "generate wrote no library: " << run.out << run.err;
        continue;
      }
      expect_kicad_reads_lbr(lbr, tmp.path(), std::string(road.name) + "/" + label, road.fp ? source.mod : "");
      ++built;
    }
  }
  EXPECT_GT(built, 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, GenerateLoadsInKicad, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

// Expected difference: a pin name keeps its inner blanks (only surrounding
// whitespace is trimmed), and KiCad's EAGLE reader skips a pin whose name
// holds a blank without a word, so that one pin does not come back. The
// writer's naming fixes that output; this case records the difference so a
// change on either side is noticed.
TEST(GenerateLoadsInKicadExpectedDifference, PinNameWithABlankIsSkippedByKicad) {
  TempDir tmp;
  std::string sym = read_file(data_path("consumer/mixed.kicad_sym"));
  sym.replace(sym.find("(name \"OUT\""), 12, "(name \"OUT A\"");
  write_file(tmp.file("blank.kicad_sym"), sym);
  std::string lbr = tmp.file("blank.lbr");
  CliRun run = run_cli({"generate", "--sym", tmp.file("blank.kicad_sym"), "--output", lbr});
  ASSERT_TRUE(file_exists(lbr)) << run.out << run.err;
  LbrContents ours = read_lbr_contents(read_file(lbr));
  ASSERT_EQ(std::count(ours.pins.begin(), ours.pins.end(), PinSeen{"OUT A", "3"}), 1);

  std::vector<SymbolSeen> symbols;
  ASSERT_TRUE(kicad_reads_symbols(lbr, tmp.file("readback.kicad_sym"), symbols));
  ASSERT_EQ(symbols.size(), 1u);
  std::erase(ours.pins, PinSeen{"OUT A", "3"});
  EXPECT_EQ(comparable(symbols[0].pins), comparable(ours.pins))
      << "KiCad now reads a pin name with a blank: make this an ordinary load check";
}

TEST(GenerateLoadsInKicadExamples, ExamplesAreThere) {
  auto examples = example_sources();
  bool sym = false, mod = false;
  for (const auto& e : examples) {
    sym = sym || !e.sym.empty();
    mod = mod || !e.mod.empty();
  }
  EXPECT_TRUE(sym && mod) << "examples/ should hold a .kicad_sym and a .kicad_mod for the consumer checks";
}

}  // namespace
}  // namespace zelt::test
