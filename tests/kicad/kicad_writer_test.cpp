/*
 * Checks that the KiCad symbol and footprint writers emit exactly the expected text. Symbols are
 * built in memory with the local pin helper and rendered by kicad_sym_text. Footprints are
 * rendered by kicad_mod_text. Each result is compared with a golden file from the test data, a
 * literal string or the substrings that must appear. The rotation test also reads its output back
 * through import_kicad, so writer and reader are checked against each other. fp_layer_kicad_name
 * is tested on its own for each layer role.
 */
#include <gtest/gtest.h>

#include "kicad/kicad_format.hpp"
#include "kicad/kicad_mod_writer.hpp"
#include "kicad/kicad_reader.hpp"
#include "kicad/kicad_sym_writer.hpp"
#include "support/run_cli.hpp"

namespace zelt::kicad {
namespace {

using test::data_path;
using test::read_file;

// Fills a Pin one field at a time. The rotation is narrowed to uint16_t, which is why the rotation
// test can store values as large as 65535 directly.
part::Pin pin(std::string number, std::string name, int x, int y, std::optional<int> length, int rotation) {
  part::Pin p;
  p.number = std::move(number);
  p.name = std::move(name);
  p.x = x;
  p.y = y;
  p.length = length;
  p.rotation = static_cast<std::uint16_t>(rotation);
  return p;
}

// Two pins and no explicit hide flags. The output must match the golden file byte for byte, so any
// change to spacing, order or number formatting in the writer shows up here.
TEST(KicadSymWriter, TwoPinSymbolHidesPinTextsByDefault) {
  part::Symbol symbol;
  symbol.name = "R";
  symbol.pins = {pin("1", "~", 0, 150, 50, 270), pin("2", "~", 0, -150, 50, 90)};
  EXPECT_EQ(kicad_sym_text(symbol), read_file(data_path("kicad/golden_two_pin.kicad_sym")));
}

// The quotes in the name and in one value, and the backslash in another, exercise escaping. The
// mixed-case "VALUE" and "value" parameters, the circle stroke of -1 and the pin without a length
// go through the writer as they are, and the golden file fixes how each is written.
TEST(KicadSymWriter, GraphicsParametersFlagsAndEscaping) {
  part::Symbol symbol;
  symbol.name = "OPA \"X\"";
  symbol.pins = {pin("1", "IN+", -300, 100, 100, 0), pin("2", "IN-", -300, -100, std::nullopt, 0),
                 pin("3", "OUT", 300, 0, 100, 180)};
  symbol.designator_prefix = "IC";
  symbol.footprint = "Pkg:SOT-23-5";
  symbol.pin_names_hidden = true;  // explicit flags win over the pin-count default
  symbol.parameters = {{"Manufacturer", "Acme \"Q\" Co", false},
                       {"VALUE", "OPA1", true},
                       {"Note", "x\\y", true},
                       {"value", "second", false}};
  symbol.graphics = {
      part::GraphicPolyline{{{-200, 200}, {200, 0}, {-200, -200}}, 10},
      part::GraphicRect{-250, 250, 250, -250, 6, true},
      part::GraphicCircle{0, 0, 50, -1},
      part::GraphicArc{0, 0, 100, 90, 270, 6},
  };
  EXPECT_EQ(kicad_sym_text(symbol), read_file(data_path("kicad/golden_rich.kicad_sym")));
}

// With both flags false, the pin_numbers and pin_names forms carry no hide. The designator falls
// back to "U" and Value takes the symbol name. No graphics means no X_0_1 unit, but an empty X_1_1
// pin unit is still written just before the closing parentheses.
TEST(KicadSymWriter, EmptySymbolKeepsAnEmptyPinUnit) {
  part::Symbol symbol;
  symbol.name = "X";
  symbol.pin_numbers_hidden = false;
  symbol.pin_names_hidden = false;
  const std::string text = kicad_sym_text(symbol);
  // Tabs and newlines are matched exactly, so a change of indentation in the writer breaks these
  // finds.
  EXPECT_NE(text.find("\t\t(pin_numbers)\n\t\t(pin_names (offset 0.254))\n"), std::string::npos);
  EXPECT_NE(text.find("(property \"Reference\" \"U\"\n\t\t\t(at 0 3.81 0)"), std::string::npos);
  EXPECT_NE(text.find("(property \"Value\" \"X\"\n\t\t\t(at 0 -3.81 0)"), std::string::npos);
  EXPECT_EQ(text.find("X_0_1"), std::string::npos);
  EXPECT_NE(text.find("\t\t(symbol \"X_1_1\"\n\t\t)\n\t)\n)\n"), std::string::npos);
}

// One Datasheet property, the first: KiCad would read a second over it.
TEST(KicadSymWriter, OneDatasheetProperty) {
  part::Symbol symbol;
  symbol.name = "D";
  // Both parameters have the same name, and only the first value may appear anywhere in the text.
  symbol.parameters = {{"Datasheet", "http://d", true}, {"Datasheet", "http://other", true}};
  const std::string text = kicad_sym_text(symbol);
  EXPECT_NE(text.find("(property \"Datasheet\" \"http://d\""), std::string::npos);
  EXPECT_EQ(text.find("http://other"), std::string::npos);
}

// KiCad takes only the four right angles for a pin; anything else is written
// as the nearest of them, halves rounding up, and reads back as written.
TEST(KicadSymWriter, PinRotationsSnapToTheFourRightAngles) {
  // Each pair is (stored rotation, angle written). Worked examples: 45 gives 90 because halves
  // round up, and 44 gives 0. 405 is 45 after taking it modulo 360, so it gives 90. 65535 leaves
  // 15, so it gives 0. 65445 leaves 285, which is 15 from 270 and 75 from 360, so it gives 270.
  const std::pair<int, int> cases[] = {{0, 0},     {90, 90},   {180, 180}, {270, 270}, {44, 0},   {45, 90},
                                       {134, 90},  {135, 180}, {225, 270}, {314, 270}, {315, 0},  {359, 0},
                                       {360, 0},   {405, 90},  {450, 90},  {65535, 0}, {65445, 270}};
  part::Symbol symbol;
  symbol.name = "ROT";
  // Each pin's number is its stored rotation as text, so the search below can find that pin's own
  // block.
  for (const auto& [stored, written] : cases) symbol.pins.push_back(pin(std::to_string(stored), "P", 0, 0, 100, stored));
  const std::string text = kicad_sym_text(symbol);
  // A footprint without pads is enough here, because only the symbol is read back.
  auto part = import_kicad(text, "(footprint \"F\")", "X");
  ASSERT_TRUE(part) << part.error().to_string();
  ASSERT_EQ(part->symbol.pins.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& [stored, written] = cases[i];
    SCOPED_TRACE(stored);
    // A 100-mil length must appear as 2.54 mm, and the pin's number must follow its name.
    EXPECT_NE(text.find("(at 0 0 " + std::to_string(written) + ")\n\t\t\t\t(length 2.54)\n\t\t\t\t(name \"P\" (effects "
                        "(font (size 1.27 1.27))))\n\t\t\t\t(number \"" + std::to_string(stored) + "\""),
              std::string::npos);
    EXPECT_EQ(part->symbol.pins[i].rotation, written);
  }
}

// Graphics come before pads. The zero-width line on OtherLayer{57}, the quoted pad number and the
// near-integer coordinates 1.0000004 and -0.0000001 are written in the forms the golden file
// fixes.
TEST(KicadModWriter, GraphicsBeforePadsWithKicadLayersAndPadForms) {
  part::Footprint fp;
  fp.name = "TEST_FP";
  fp.graphics = {
      part::FpLine{part::SilkLayer{}, -3, -2, 3, -2, 0.12},
      part::FpRect{part::CourtyardLayer{}, -3.5, -2.5, 3.5, 2.5, 0.05},
      part::FpCircle{part::FabLayer{}, 1, 2, 0.5, 0.1},
      part::FpArc{part::CopperLayer{}, 0, 0, 1, 0, 180, 0.2},
      part::FpLine{part::OtherLayer{57}, 0, 0, 1, 0, 0},
  };
  fp.pads = {
      {"1", -2.54, 0, 1.7, 1.7, 1, 0, "rect"},
      {"2", 0, 0, 1.7, 1.2, 0.8, 0, "oval"},
      {"3", 2.54, 0, 1.7, 1.7, 1, 90, "circle"},
      {"4", 0, 2.5, 1.2, 0.8, 0, 180, "roundrect"},
      {"5\"", 1.0000004, -0.0000001, 0.5, 0.5, 0, 0, "trapezoid"},
  };
  EXPECT_EQ(kicad_mod_text(fp), read_file(data_path("kicad/golden_footprint.kicad_mod")));
}

// The backslash in the name is written doubled. With no pad drilled (drill 0 or -1), the footprint
// is smd and every pad gets front copper, paste and mask. The shape "Rect" is written in lower
// case.
TEST(KicadModWriter, SurfaceMountFootprint) {
  part::Footprint fp;
  fp.name = "a\\b";
  fp.pads = {{"1", 0, 0, 1, 1, 0, 0, "circle"}, {"2", 1, 0, 1, 1, -1, 0, "Rect"}};
  EXPECT_EQ(kicad_mod_text(fp),
            "(footprint \"a\\\\b\"\n"
            "\t(version 20240108)\n"
            "\t(generator \"zelt-lbr\")\n"
            "\t(layer \"F.Cu\")\n"
            "\t(attr smd)\n"
            "\t(pad \"1\" smd circle (at 0 0) (size 1 1) (layers \"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"
            "\t(pad \"2\" smd rect (at 1 0) (size 1 1) (layers \"F.Cu\" \"F.Paste\" \"F.Mask\"))\n"
            ")\n");
}

// What a board needs from a pad beyond its copper: bare holes, slots, the
// layers KiCad named and a corner ratio of its own. Bare holes alone keep the
// footprint a surface-mount one.
TEST(KicadModWriter, HolesSlotsLayersRatiosAndPolygons) {
  using Names = std::vector<std::string>;
  part::Footprint fp;
  fp.name = "F";
  fp.graphics = {part::FpPoly{part::SilkLayer{}, {{0, 0}, {1, 0}, {1, 1}}, 0.1, true}};
  // The pad whose optional flag is false becomes np_thru_hole and keeps its drill on all copper
  // and mask layers. Named layers replace the default set, and a corner ratio of its own is
  // written after them.
  fp.pads = {
      {"", 0, 0, 3.2, 3.2, 3.2, 0, "circle", false},
      {"", 0, 1, 1, 1, 0, 0, "roundrect", std::nullopt, std::nullopt, Names{"F.Paste"}, 0.132275},
      {"25", 0, 0, 3, 7, 0, 0, "rect", std::nullopt, std::nullopt, Names{"B.Cu"}},
  };
  // The header shared by both expected texts below.
  const std::string head = "(footprint \"F\"\n\t(version 20240108)\n\t(generator \"zelt-lbr\")\n\t(layer \"F.Cu\")\n";
  EXPECT_EQ(kicad_mod_text(fp),
            head +
                "\t(attr smd)\n"
                "\t(fp_poly (pts (xy 0 0) (xy 1 0) (xy 1 1))\n\t\t(stroke (width 0.1) (type default)) (fill solid) (layer "
                "\"F.SilkS\"))\n"
                "\t(pad \"\" np_thru_hole circle (at 0 0) (size 3.2 3.2) (drill 3.2) (layers \"*.Cu\" \"*.Mask\"))\n"
                "\t(pad \"\" smd roundrect (at 0 1) (size 1 1) (layers \"F.Paste\") (roundrect_rratio 0.132275))\n"
                "\t(pad \"25\" smd rect (at 0 0) (size 3 7) (layers \"B.Cu\"))\n"
                ")\n");
  // With one slotted pad, the oval drill carries both sizes and the footprint becomes
  // through_hole.
  fp.graphics.clear();
  fp.pads = {{"S1", 1, 2, 1, 2.1, 0.6, 0, "oval", std::nullopt, 1.7}};
  EXPECT_EQ(kicad_mod_text(fp), head +
                                    "\t(attr through_hole)\n"
                                    "\t(pad \"S1\" thru_hole oval (at 1 2) (size 1 2.1) (drill oval 0.6 1.7) (layers "
                                    "\"*.Cu\" \"*.Mask\"))\n"
                                    ")\n");
}

// Each role maps to a front layer. OtherLayer falls back to F.Fab at both ends of its number
// range.
TEST(FpLayerKicadName, EveryRoleOnAFrontLayer) {
  EXPECT_EQ(fp_layer_kicad_name(part::SilkLayer{}), "F.SilkS");
  EXPECT_EQ(fp_layer_kicad_name(part::CourtyardLayer{}), "F.CrtYd");
  EXPECT_EQ(fp_layer_kicad_name(part::FabLayer{}), "F.Fab");
  EXPECT_EQ(fp_layer_kicad_name(part::CopperLayer{}), "F.Cu");
  EXPECT_EQ(fp_layer_kicad_name(part::OtherLayer{0}), "F.Fab");
  EXPECT_EQ(fp_layer_kicad_name(part::OtherLayer{255}), "F.Fab");
}

}  // namespace
}  // namespace zelt::kicad
