// Whole documents compared byte for byte with hand-written goldens, then the
// package rules that the goldens do not reach.
#include "eagle/lbr_writer.hpp"

#include <gtest/gtest.h>

#include "eagle/lbr_package.hpp"
#include "support/run_cli.hpp"

namespace zelt::eagle {
namespace {

using test::data_path;
using test::read_file;

// Builds an LbrPin by aggregate order: name, number, electrical type, x, y, length, rotation; the
// three strings are moved in.
LbrPin pin(std::string name, std::string number, std::string type, double x, double y, double length,
           std::uint32_t rotation) {
  return LbrPin{std::move(name), std::move(number), std::move(type), x, y, length, rotation};
}

// Byte-for-byte golden: the < and & in the name and description test escaping, and the pins cover
// a repeated name, a blank name and a number with a leading space, and an empty pin with length 0
// and rotation 360. Any change to the writer's layout or number format means updating the golden
// file.
TEST(LbrWriterGolden, SymbolWithFootprintPackage) {
  LbrSymbol symbol;
  symbol.name = "A<B";
  symbol.description = "Test & part";
  symbol.body = LbrRect{-5.08, 2.54, 5.08, -2.54};
  symbol.pins = {pin("GND", "1", "power_in", -7.62, 0, 2.54, 0), pin("GND", "2", "free", 7.62, 0, 5.08, 180),
                 pin("  ", " 7", "passive", 0, -5.08, 7.62, 90), pin("", "", "input", 0, 5.08, 0, 360)};
  symbol.texts = {{"Hi", 3, 1}, {"Lo", -3, -1}};
  symbol.graphics = {LbrPolyline{{{0, 0}, {1, 1}, {2, 0}}}};
  // The footprint is a KiCad .kicad_mod file passed to write_lbr as raw text.
  const std::string footprint = read_file(data_path("eagle/footprint_part.kicad_mod"));

  // Every golden is the shared frame head followed by a body file, so a change to the document
  // head touches one data file, not each golden.
  const std::string expected =
      read_file(data_path("eagle/frame_head.txt")) + read_file(data_path("eagle/footprint_part.body.lbr"));
  EXPECT_EQ(write_lbr(symbol, footprint, std::nullopt, 0.38), expected);
}

// With no footprint the package comes out as the placeholder, and the prefix "Q" and the SVG art
// must show in the golden in place of the symbol's own body and graphics.
TEST(LbrWriterGolden, PlaceholderPackageAndLegacyArtWithoutBody) {
  LbrSymbol symbol;
  symbol.name = "P";
  symbol.prefix = "Q";
  symbol.pins = {pin("A", "1", "output", -2.54, 0, 2.54, 0), pin("B", "2", "open_emitter", -2.54, -2.54, 2.54, 0),
                 pin("C", "3", "tri_state", 2.54, 0, 2.54, 180)};
  // Not drawn: the art replaces the symbol's own graphics.
  symbol.graphics = {LbrPolyline{{{0, 0}, {5, 5}}}};
  SymbolArt art{R"(<svg><polyline fill="none" points="0,0 100,50"/></svg>)", std::nullopt};

  const std::string expected =
      read_file(data_path("eagle/frame_head.txt")) + read_file(data_path("eagle/placeholder_art.body.lbr"));
  // Here the footprint is std::nullopt and the art is given, the reverse of the golden above.
  EXPECT_EQ(write_lbr(symbol, std::nullopt, art, 1.0), expected);
}

// The package lines of a document, for the rules below.
std::string package_of(std::string_view footprint, LbrSymbol symbol = {}) {
  symbol.name = "X";
  std::string doc = write_lbr(symbol, footprint, std::nullopt, 0.38);
  auto begin = doc.find("<package name=");
  auto end = doc.find("</package>");
  return doc.substr(begin, end - begin);
}

// One pad case: a label printed on failure, a lone KiCad pad expression, and the full EAGLE line
// it must produce.
struct PadCase {
  const char* label;
  const char* pad;
  const char* expected_line;
};

// Each pad is passed to package_of as the whole footprint text, with no footprint wrapper around
// it. The expected y reads -0.0000 at the origin because y is negated. Traced: a 1.6 by 2.4 oval
// gives a long pad of diameter 1.2, half of 2.4, turned R90; with a 1.2 drill that half is no
// wider than the drill, so the same pad falls back to a round pad of its short side, 1.6. A
// roundrect ratio of 0.1 gives roundness 20, the default gives 50.
TEST(LbrWriterPads, PadLines) {
  const PadCase cases[] = {
      {"roundrect is round with the short side as diameter",
       R"((pad "1" thru_hole roundrect (at 0 0) (size 2 1) (drill 0.5)))",
       R"(  <pad name="1" x="0.0000" y="-0.0000" drill="0.5000" diameter="1.0000" shape="round"/>)"},
      {"oval twice as wide as high is a plain long pad", R"((pad "1" thru_hole oval (at 0 0) (size 3 1.5) (drill 0.8)))",
       R"(  <pad name="1" x="0.0000" y="-0.0000" drill="0.8000" diameter="1.5000" shape="long"/>)"},
      {"tall oval is a long pad turned, of the long side's half", R"((pad "1" thru_hole oval (at 0 0) (size 1.6 2.4) (drill 0.8)))",
       R"(  <pad name="1" x="0.0000" y="-0.0000" drill="0.8000" diameter="1.2000" shape="long" rot="R90"/>)"},
      {"turned oval turns further", R"((pad "1" thru_hole oval (at 0 0 90) (size 1 3) (drill 0.8)))",
       R"(  <pad name="1" x="0.0000" y="-0.0000" drill="0.8000" diameter="1.0000" shape="long" rot="R180"/>)"},
      {"nearly round oval is the circle of its short side", R"((pad "1" thru_hole oval (at 0 0) (size 2 2.2) (drill 0.8)))",
       R"(  <pad name="1" x="0.0000" y="-0.0000" drill="0.8000" diameter="2.0000" shape="round"/>)"},
      {"a long pad no wider than its drill is not drawn", R"((pad "1" thru_hole oval (at 0 0) (size 1.6 2.4) (drill 1.2)))",
       R"(  <pad name="1" x="0.0000" y="-0.0000" drill="1.2000" diameter="1.6000" shape="round"/>)"},
      {"rect is the square of its short side", R"((pad "1" thru_hole rect (at 0 0) (size 3.5 2.2) (drill 0.8)))",
       R"(  <pad name="1" x="0.0000" y="-0.0000" drill="0.8000" diameter="2.2000" shape="square"/>)"},
      {"round SMD pad", "(pad 1 smd circle (at 0 0) (size 0.3 0.3))",
       R"(  <smd name="1" x="0.0000" y="-0.0000" dx="0.3000" dy="0.3000" layer="1" roundness="100"/>)"},
      {"oval SMD pad", "(pad 1 smd oval (at 0 0 90) (size 1 0.5))",
       R"(  <smd name="1" x="0.0000" y="-0.0000" dx="1.0000" dy="0.5000" layer="1" roundness="100" rot="R90"/>)"},
      {"rounded rectangle at KiCad's default ratio", "(pad 1 smd roundrect (at 0 0) (size 1 0.5))",
       R"(  <smd name="1" x="0.0000" y="-0.0000" dx="1.0000" dy="0.5000" layer="1" roundness="50"/>)"},
      {"rounded rectangle at its own ratio", "(pad 1 smd roundrect (at 0 0) (size 1 0.5) (roundrect_rratio 0.1))",
       R"(  <smd name="1" x="0.0000" y="-0.0000" dx="1.0000" dy="0.5000" layer="1" roundness="20"/>)"},
      {"rect is square", R"((pad "1" thru_hole rect (at 0 0) (size 1.5 1.5) (drill 0.8)))",
       R"(  <pad name="1" x="0.0000" y="-0.0000" drill="0.8000" diameter="1.5000" shape="square"/>)"},
      {"no drill: 0.6 of the smaller side", R"((pad "1" thru_hole circle (at 0 0) (size 2 1)))",
       R"(  <pad name="1" x="0.0000" y="-0.0000" drill="0.6000" diameter="2.0000" shape="round"/>)"},
      {"any type but smd is through-hole", R"((pad "1" connect rect (at 0 0) (size 1 1)))",
       R"(  <pad name="1" x="0.0000" y="-0.0000" drill="0.6000" diameter="1.0000" shape="square"/>)"},
      {"unquoted name, y mirrored", "(pad A1 smd rect (at 1.5 -2) (size 0.5 0.25))",
       R"(  <smd name="A1" x="1.5000" y="2.0000" dx="0.5000" dy="0.2500" layer="1"/>)"},
      {"-90 degrees is R270", "(pad 1 smd rect (at 0 0 -90) (size 1 1))",
       R"(  <smd name="1" x="0.0000" y="-0.0000" dx="1.0000" dy="1.0000" layer="1" rot="R270"/>)"},
      {"89.5 rounds to R90", "(pad 1 smd rect (at 0 0 89.5) (size 1 1))",
       R"(  <smd name="1" x="0.0000" y="-0.0000" dx="1.0000" dy="1.0000" layer="1" rot="R90"/>)"},
      {"450 wraps to R90", "(pad 1 smd rect (at 0 0 450) (size 1 1))",
       R"(  <smd name="1" x="0.0000" y="-0.0000" dx="1.0000" dy="1.0000" layer="1" rot="R90"/>)"},
      {"45 degrees writes nothing", "(pad 1 smd rect (at 0 0 45) (size 1 1))",
       R"(  <smd name="1" x="0.0000" y="-0.0000" dx="1.0000" dy="1.0000" layer="1"/>)"},
      {"escaped name", R"((pad "<&>" smd rect (at 0 0) (size 1 1)))",
       R"(  <smd name="&lt;&amp;&gt;" x="0.0000" y="-0.0000" dx="1.0000" dy="1.0000" layer="1"/>)"},
      {"unparsable numbers are 0", R"((pad "1" smd rect (at 1.2.3 ..) (size . 1)))",
       R"(  <smd name="1" x="0.0000" y="-0.0000" dx="0.0000" dy="1.0000" layer="1"/>)"},
  };
  // The expected line is searched with its newline, so a line with extra attributes after it (a
  // rot, say) is not taken for a match.
  for (const auto& c : cases) {
    EXPECT_NE(package_of(c.pad).find(std::string(c.expected_line) + "\n"), std::string::npos)
        << c.label << "\n" << package_of(c.pad);
  }
}

// The symbol has one pin, so the package that replaces the unusable pads must still serve a symbol
// with a pin. Each footprint below has no usable pad, or no pad at all, and must produce the
// placeholder.
TEST(LbrWriterPads, UnusablePadsFallBackToThePlaceholder) {
  LbrSymbol symbol;
  symbol.pins = {pin("A", "1", "passive", 0, 0, 2.54, 0)};
  for (const char* footprint : {
           R"((footprint "F" (pad "" np_thru_hole circle (at 0 0) (size 1 1) (drill 1))))",  // mounting hole
           R"((footprint "F" (pad "1" smd rect (size 1 1))))",                                 // no position
           R"((footprint "F" (pad "1" smd rect (at 0 0))))",                                   // no size
           R"((footprint "F" (pad "1" smd rect (at 0 0) (size 1 1))",                          // never closes
           "",
       }) {
    // The placeholder is recognised by the words "placeholder footprint" inside the package text.
    EXPECT_NE(package_of(footprint, symbol).find("placeholder footprint"), std::string::npos) << footprint;
  }
}

// The courtyard lines run from x -2 to 2 and y -1 to 1, so mirroring y leaves the box the same;
// NAME and VALUE sit 0.6 outside it, at y 1.6 and -1.6.
TEST(LbrWriterPackage, CourtyardOnlyGivesTheOutlineBoxOnSilk) {
  const std::string pkg = package_of(R"((footprint "F"
    (fp_line (start -2 -1) (end 2 -1) (layer "F.CrtYd"))
    (fp_line (start 2 1) (end -2 1) (layer "F.CrtYd"))
    (fp_line (start -9 -9) (end 9 9) (layer "F.Fab"))
    (pad "1" smd rect (at 0 0) (size 1 1))))");
  // The fab line is drawn (layer 51) so the outline box is not; drop it to see the box.
  const std::string courtyard_only = package_of(R"((footprint "F"
    (fp_line (start -2 -1) (end 2 -1) (layer "F.CrtYd"))
    (fp_line (start 2 1) (end -2 1) (layer "F.CrtYd"))
    (pad "1" smd rect (at 0 0) (size 1 1))))");
  // This only shows that the F.Fab line made it into pkg on layer 51; the exact box lines are
  // checked on courtyard_only below.
  EXPECT_NE(pkg.find(R"(layer="51")"), std::string::npos);
  // The whole block must appear as one run, in this order: four silk sides drawn in turn, then
  // NAME on layer 25 above the box, then VALUE on layer 27 below it.
  EXPECT_NE(courtyard_only.find(R"(  <wire x1="-2.0000" y1="-1.0000" x2="2.0000" y2="-1.0000" width="0.127" layer="21"/>
  <wire x1="2.0000" y1="-1.0000" x2="2.0000" y2="1.0000" width="0.127" layer="21"/>
  <wire x1="2.0000" y1="1.0000" x2="-2.0000" y2="1.0000" width="0.127" layer="21"/>
  <wire x1="-2.0000" y1="1.0000" x2="-2.0000" y2="-1.0000" width="0.127" layer="21"/>
  <text x="0" y="1.600" size="1.27" layer="25" align="bottom-center">&gt;NAME</text>
  <text x="0" y="-1.600" size="1.27" layer="27" align="top-center">&gt;VALUE</text>
)"),
            std::string::npos)
      << courtyard_only;
}

// Traced: a pad at (0, 1) sized 2 by 4 has its centre at y -1 once mirrored; a full pad size on
// each side gives x -2 to 2 and y -5 to 3, so NAME sits at 3 + 0.6 = 3.6 and VALUE at -5 - 0.6 =
// -5.6.
TEST(LbrWriterPackage, PadBoxesAndPadEdgesPlaceTheTexts) {
  // No courtyard or fab lines: the box spans a full pad size on each side.
  const std::string pkg = package_of(R"((footprint "F" (pad "1" smd rect (at 0 1) (size 2 4))))");
  EXPECT_NE(pkg.find(R"(  <wire x1="-2.0000" y1="-5.0000" x2="2.0000" y2="-5.0000" width="0.127" layer="21"/>)"),
            std::string::npos)
      << pkg;
  EXPECT_NE(pkg.find(R"(<text x="0" y="3.600" size="1.27" layer="25")"), std::string::npos) << pkg;
  EXPECT_NE(pkg.find(R"(<text x="0" y="-5.600" size="1.27" layer="27")"), std::string::npos) << pkg;
}

// Layers map as F.Fab 51, B.Fab 52, F.SilkS 21, B.SilkS 22, going by the lines expected below. The
// circle's radius 5 is the distance from (1,1) to (4,5), a 3-4-5 triangle, and lines with no width
// get 0.127.
TEST(LbrWriterPackage, GraphicsByKindAndLayer) {
  const std::string pkg = package_of(R"((footprint "F"
    (fp_arc (start 1 0) (mid 0 1) (end -1 0) (stroke (width 0.2)) (layer "B.SilkS"))
    (fp_line (start 0 0) (end 1 1) (layer "B.Fab"))
    (fp_line (start 0 0) (end 1 1) (layer "F.Cu"))
    (fp_rect (start 0 0) (end 1 2) (width 0.3) (layer "F.SilkS"))
    (fp_circle (center 1 1) (end 4 5) (layer "F.Fab"))
    (fp_circle (center 1 1) (layer "F.Fab"))
    (pad "1" smd rect (at 0 0) (size 1 1))))");
  // at() returns npos when the text is missing, so each ASSERT_NE below must pass before the order
  // checks compare positions.
  auto at = [&](std::string_view needle) { return pkg.find(needle); };
  // Circles, then rects, then lines, then arcs, whatever the file order.
  const auto circle = at(R"(  <circle x="1.0000" y="-1.0000" radius="5.0000" width="0.1270" layer="51"/>)");
  const auto rect = at(R"(  <wire x1="0.0000" y1="-0.0000" x2="1.0000" y2="-0.0000" width="0.3000" layer="21"/>)");
  const auto line = at(R"(  <wire x1="0.0000" y1="-0.0000" x2="1.0000" y2="-1.0000" width="0.1270" layer="52"/>)");
  // The half-circle arc from (1,0) through (0,1) to (-1,0) is cut into 12 chords of 15 degrees;
  // the first ends at (cos 15, sin 15) = (0.9659, 0.2588), written with y negated.
  const auto arc = at(R"(  <wire x1="1.0000" y1="0.0000" x2="0.9659" y2="-0.2588" width="0.2000" layer="22"/>)");
  ASSERT_NE(circle, std::string::npos) << pkg;
  ASSERT_NE(rect, std::string::npos) << pkg;
  ASSERT_NE(line, std::string::npos) << pkg;
  ASSERT_NE(arc, std::string::npos) << pkg;
  EXPECT_LT(circle, rect);
  EXPECT_LT(rect, line);
  EXPECT_LT(line, arc);
  // 1 circle + 4 rect sides + 1 line + 12 arc segments; the copper line and
  // the circle without an end point are not drawn.
  std::size_t wires = 0;
  // Counts every "<wire" by restarting the search one past each match; the circle is written as
  // <circle> and so is not counted.
  for (auto p = pkg.find("<wire"); p != std::string::npos; p = pkg.find("<wire", p + 1)) ++wires;
  EXPECT_EQ(wires, 4u + 1u + 12u);
}

// The whole document must end on </eagle> exactly, with no trailing newline, even for a default
// symbol with no footprint or art.
TEST(LbrWriterDocument, EndsWithTheClosingTagAndNoNewline) {
  const std::string doc = write_lbr(LbrSymbol{}, std::nullopt, std::nullopt, 0.38);
  // substr throws std::out_of_range if its start passes the end of the string, so the length check
  // comes first.
  ASSERT_GE(doc.size(), 8u);
  EXPECT_EQ(doc.substr(doc.size() - 8), "</eagle>");
}

// A slot drills its width and draws its outline on Milling; a pad on the
// back sits on Bottom; a paste window without copper is a filled rectangle on
// tCream, not a pad; a filled footprint polygon is an EAGLE polygon.
TEST(LbrPackage, SlotsBackPadsAndPasteWindows) {
  // Traced from the slot: drill oval 0.6 by 1.7 gives drill 0.6, its width; the milling outline
  // runs at x ±0.3 and its straight part is 1.7 - 0.6 = 1.1 long, so y ±0.55, and curve 180 closes
  // each end. The paste-only pad at (2,1) sized 1 by 2 becomes the rectangle x 1.5 to 2.5, y -2 to
  // 0.
  LbrSymbol symbol;
  symbol.name = "S";
  const std::string fp =
      "(footprint \"F\"\n"
      "  (pad \"S1\" thru_hole oval (at 0 0) (size 1 2.1) (drill oval 0.6 1.7) (layers \"*.Cu\" \"*.Mask\"))\n"
      "  (pad \"2\" smd rect (at 1 0) (size 1 2) (layers \"B.Cu\" \"B.Paste\" \"B.Mask\"))\n"
      "  (pad \"\" smd roundrect (at 2 1) (size 1 2) (layers \"F.Paste\") (roundrect_rratio 0.1))\n"
      "  (pad \"3\" smd rect (at 3 0 90) (size 1 2) (layers \"F.Mask\"))\n"
      "  (fp_poly (pts (xy 0 0) (xy 1 0) (xy 1 1)) (stroke (width 0.1)) (fill solid) (layer \"F.SilkS\"))\n"
      ")\n";
  std::string out;
  // Calls the package body writer directly, with no document frame, appending to an empty string.
  append_package_body(out, symbol, fp);
  for (const char* line : {
           "  <pad name=\"S1\" x=\"0.0000\" y=\"-0.0000\" drill=\"0.6000\" ",  // the slot's width
           "  <wire x1=\"-0.3000\" y1=\"0.5500\" x2=\"-0.3000\" y2=\"-0.5500\" width=\"0\" layer=\"46\"/>\n",
           "  <wire x1=\"-0.3000\" y1=\"-0.5500\" x2=\"0.3000\" y2=\"-0.5500\" width=\"0\" layer=\"46\" curve=\"180\"/>\n",
           "  <smd name=\"2\" x=\"1.0000\" y=\"-0.0000\" dx=\"1.0000\" dy=\"2.0000\" layer=\"16\"/>\n",
           "  <rectangle x1=\"1.5000\" y1=\"-2.0000\" x2=\"2.5000\" y2=\"0.0000\" layer=\"31\"/>\n",
           "  <rectangle x1=\"2.5000\" y1=\"-1.0000\" x2=\"3.5000\" y2=\"1.0000\" layer=\"29\" rot=\"R90\"/>\n",
           "  <polygon width=\"0.1000\" layer=\"21\">\n   <vertex x=\"0.0000\" y=\"-0.0000\"/>\n",
       }) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\nin\n" << out;
  }
  EXPECT_EQ(out.find("name=\"3\""), std::string::npos);  // a mask window, not a pad
  // Only the slot S1 and the back pad 2 are counted; the paste-only and mask-only pads are not.
  EXPECT_EQ(footprint_pad_count(fp), 2u);
}

}  // namespace
}  // namespace zelt::eagle
