// The 13 lint rules: each firing and not firing, with their exact messages.
#include "eagle/lint.hpp"

#include <gtest/gtest.h>

namespace zelt::eagle {
namespace {

// Keeps only the code of each issue, in order, so a vector comparison checks which rules fired and
// in what order.
std::vector<std::string> codes(const std::vector<LintIssue>& issues) {
  std::vector<std::string> out;
  for (const auto& issue : issues) out.push_back(issue.code);
  return out;
}

// A complete, clean library around the given symbol and device-set bodies.
std::string library(std::string_view symbols, std::string_view devicesets,
                    std::string_view packages = R"(<package name="P"><smd name="1"/><smd name="2"/></package>)") {
  return std::string("<library><packages>") + std::string(packages) + "</packages><symbols>" + std::string(symbols) +
         "</symbols><devicesets>" + std::string(devicesets) + "</devicesets></library>";
}

// The wire on layer 94 keeps the no-symbol-layer warning quiet, and the two distinct pin names
// keep the pin-name rules quiet.
constexpr std::string_view kCleanSymbol =
    R"(<symbol name="S"><wire layer="94"/><pin name="A" x="0"/><pin name="B" x="0"/></symbol>)";
// Gate G$1 places symbol S, and each of its pins A and B is connected to a pad that package P has,
// so no connect rule fires.
constexpr std::string_view kCleanDeviceset =
    R"(<deviceset name="S"><gates><gate name="G$1" symbol="S"/></gates><devices><device name="" package="P"><connects>)"
    R"(<connect gate="G$1" pin="A" pad="1"/><connect gate="G$1" pin="B" pad="2"/></connects></device></devices></deviceset>)";

// passed is expected true only once both the error and warning lists are empty here.
TEST(Lint, CleanLibraryPasses) {
  auto result = lint_lbr(library(kCleanSymbol, kCleanDeviceset));
  EXPECT_TRUE(result.errors.empty());
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_TRUE(result.passed);
}

// The three missing-section errors always come in the order packages, symbols, devicesets.
TEST(Lint, EmptyDocument) {
  auto result = lint_lbr("");
  EXPECT_EQ(codes(result.errors), (std::vector<std::string>{"missing-packages", "missing-symbols", "missing-devicesets"}));
  EXPECT_EQ(codes(result.warnings), (std::vector<std::string>{"no-symbol-layer"}));
  EXPECT_FALSE(result.passed);
  EXPECT_EQ(result.errors[0].message, "No <packages> section found");
  EXPECT_EQ(result.errors[1].message, "No <symbols> section found");
  EXPECT_EQ(result.errors[2].message, "No <devicesets> section found");
  // The messages carry a real em dash (U+2014), so they are compared as UTF-8 text.
  EXPECT_EQ(result.warnings[0].message, "No elements on layer 94 (Symbols) \u2014 the symbol body may be invisible");
}

// Rules decided on the document as a whole: each case names the one issue
// the text adds to an otherwise clean library (or none).
struct DocumentCase {
  const char* label;
  std::string text;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

// with() appends text after </library>, so these rules are shown to read the raw text as a whole
// rather than the XML structure. A closing tag alone does not count as a packages section, while a
// self-closing one counts as both missing and empty. Any package= attribute in the document keeps
// device-no-package quiet.
TEST(Lint, DocumentRules) {
  const std::string clean = library(kCleanSymbol, kCleanDeviceset);
  auto with = [&](std::string_view extra) { return clean + std::string(extra); };
  const DocumentCase cases[] = {
      {"only a closing packages tag", "</packages><symbols></symbols><devicesets></devicesets> layer=\"94\"",
       {"missing-packages"}, {}},
      {"self-closing packages alone", "<packages/><symbols></symbols><devicesets></devicesets> layer=\"94\"",
       {"missing-packages", "empty-packages"}, {}},
      {"empty packages pair", with("<packages></packages>"), {"empty-packages"}, {}},
      {"self-closing connects", with("<connects/>"), {"empty-connects"}, {}},
      {"empty connects pair", with("<connects></connects>"), {"empty-connects"}, {}},
      {"connects with only white space inside", with("<connects>\n</connects>"), {"empty-connects"}, {}},
      {"connects holding a connect", with("<connects> <connect/> </connects>"), {}, {}},
      {"packages on two lines", with("<packages>\n  </packages>"), {"empty-packages"}, {}},
      {"a device with a package and no connects",
       library(kCleanSymbol, R"(<deviceset><devices><device name="" package="P">)"
                             R"(<technologies/></device></devices></deviceset>)"),
       {"empty-connects"}, {}},
      {"a device whose symbols have no pins needs no connects (a fiducial)",
       library(std::string(kCleanSymbol) + R"(<symbol name="FID"><wire layer="94"/></symbol>)",
               std::string(kCleanDeviceset) + R"(<deviceset name="FID"><gates><gate name="G$1" symbol="FID"/></gates>)"
                                              R"(<devices><device name="" package="P"><technologies/></device></devices></deviceset>)"),
       {}, {}},
      {"a device without a package needs no connects",
       library(kCleanSymbol, std::string(kCleanDeviceset) + R"(<deviceset><devices><device name="S"/></devices></deviceset>)"),
       {}, {}},
      {"device without any package attribute",
       "<packages></packages><symbols></symbols><devicesets><device name=\"\"></devicesets> layer=\"94\"",
       {"empty-packages", "device-no-package"}, {}},
      {"a package attribute anywhere else", with("<device name=\"\">"), {}, {}},
      {"unbalanced angle brackets", with("<description>a < b</description>"), {"malformed-xml"}, {}},
      {"no symbol layer", library(R"(<symbol name="S"><pin name="A"/><pin name="B"/></symbol>)", kCleanDeviceset),
       {}, {"no-symbol-layer"}},
  };
  // Each case compares the full ordered lists, so a case that fires an extra rule fails as well as
  // one that fires none.
  for (const auto& c : cases) {
    auto result = lint_lbr(c.text);
    EXPECT_EQ(codes(result.errors), c.errors) << c.label;
    EXPECT_EQ(codes(result.warnings), c.warnings) << c.label;
  }
}

// This text trips seven errors: the three missing sections at 0 to 2, then empty packages, empty
// connects, a device with no package attribute, and the unbalanced trailing "<", in that order.
TEST(Lint, DocumentRuleMessages) {
  auto result = lint_lbr("<packages/><connects/><device name=\"\"><");
  ASSERT_EQ(result.errors.size(), 7u);
  EXPECT_EQ(result.errors[3].message, "Packages section is empty \u2014 Fusion will show 'No Components'");
  EXPECT_EQ(result.errors[4].message,
            "Device has no pin-to-pad connect mappings \u2014 Fusion cannot use this component");
  EXPECT_EQ(result.errors[5].message,
            "Device has no package attribute \u2014 Fusion needs a package to show the component");
  EXPECT_EQ(result.errors[6].code, "malformed-xml");
  EXPECT_EQ(result.errors[6].message, "Unbalanced XML angle brackets");
}

// Both the blank name and the empty name in S1 are reported as empty. Each duplicated name is
// reported once with its count. S2 is checked even though it has no layer 94 wire, and there are
// no device sets.
TEST(Lint, EmptyAndDuplicatePinNames) {
  const std::string symbols =
      R"(<symbol name="S1"><wire layer="94"/><pin name="VDD"/><pin name="GND"/><pin name=" "/><pin name="VDD"/>)"
      R"(<pin name="GND"/><pin name="VDD"/><pin name=""/><pin name=" A"/><pin name="A"/></symbol>)"
      R"(<symbol name="S2"><pin name="X"/><pin name="X"/></symbol>)";
  auto result = lint_lbr(library(symbols, ""));
  // Five errors: two empty names, VDD, GND and then S2's X, with S1's issues first.
  ASSERT_EQ(result.errors.size(), 5u);
  EXPECT_EQ(result.errors[0].code, "empty-pin-name");
  EXPECT_EQ(result.errors[0].message,
            "Symbol 'S1' has a <pin name=\"\"> \u2014 Fusion rejects empty pin names (fall back to the pad number)");
  EXPECT_EQ(result.errors[1].code, "empty-pin-name");
  // First-occurrence order; " A" and "A" are different names.
  EXPECT_EQ(result.errors[2].message,
            "Pin name 'VDD' appears 3 times in symbol 'S1' \u2014 EAGLE requires unique pin names within a symbol "
            "(use @suffix)");
  EXPECT_EQ(result.errors[3].message,
            "Pin name 'GND' appears 2 times in symbol 'S1' \u2014 EAGLE requires unique pin names within a symbol "
            "(use @suffix)");
  EXPECT_EQ(result.errors[4].code, "duplicate-pin-name");
  EXPECT_NE(result.errors[4].message.find("'X' appears 2 times in symbol 'S2'"), std::string::npos);
}

// The gates and connects sit directly in the deviceset, with no gates, devices or connects
// wrapper. An unknown gate (G$9) and a gate whose symbol is not in the document (G$2) are not
// reported; the other bad connects are, and the tab-only pin counts as empty.
TEST(Lint, ConnectPins) {
  const std::string symbols = std::string(kCleanSymbol) + R"(<symbol name="EMPTY"><pin name=" "/></symbol>)";
  const std::string devicesets =
      R"(<deviceset name="D"><gate name="G$1" symbol="S"/><gate name="G$2" symbol="ELSEWHERE"/>)"
      R"(<gate name="G$3" symbol="EMPTY"/>)"
      R"(<connect gate="G$1" pin="A" pad="1"/>)"            // resolves
      "<connect gate=\"G$1\" pin=\"\t\" pad=\"1\"/>"     // blank pin
      R"(<connect gate="G$1" pin="C" pad="2"/>)"            // not in S
      R"(<connect gate="G$1" pin=" A" pad="2"/>)"           // untrimmed: not in S
      R"(<connect gate="G$9" pin="Z" pad="2"/>)"            // unknown gate
      R"(<connect gate="G$2" pin="Z" pad="2"/>)"            // symbol not in this document
      R"(<connect gate="G$3" pin="Z" pad="2"/>)"            // symbol with no usable pins
      R"(<connect pin="Z" gate="G$1" pad="2"/>)"            // other attribute order: not in S
      R"(</deviceset>)";
  auto result = lint_lbr(library(symbols, devicesets));
  // The first error is EMPTY's blank pin name, raised by the symbol rules before any connect rule
  // fires.
  ASSERT_EQ(codes(result.errors),
            (std::vector<std::string>{"empty-pin-name", "empty-connect-pin", "connect-pin-unresolved",
                                      "connect-pin-unresolved", "connect-pin-unresolved", "connect-pin-unresolved"}));
  EXPECT_EQ(result.errors[1].message,
            "A <connect> has pin=\"\" \u2014 Fusion rejects empty connect pins (map to the gate's pin name)");
  EXPECT_EQ(result.errors[2].message,
            "Connect pin 'C' (gate 'G$1') matches no <pin name> in symbol 'S' \u2014 Fusion cannot bind it");
  EXPECT_NE(result.errors[3].message.find("Connect pin ' A'"), std::string::npos);
  EXPECT_NE(result.errors[4].message.find("in symbol 'EMPTY'"), std::string::npos);
}

// With no symbols at all, the connect pin is not reported as unresolved.
TEST(Lint, ConnectPinsWithoutAnySymbolAreNotChecked) {
  auto result = lint_lbr(library("", R"(<deviceset><gate name="G" symbol="S"/><connect gate="G" pin="A" pad="1"/></deviceset>)"));
  EXPECT_TRUE(std::find(codes(result.errors).begin(), codes(result.errors).end(), "connect-pin-unresolved") ==
              codes(result.errors).end());
}

// Both symbols are named S, and the second one's pin set {B} replaces the first one's {A}, so only
// the connect to A fails and the connect to B resolves.
TEST(Lint, LaterSymbolOfTheSameNameReplacesThePinSet) {
  const std::string symbols = R"(<symbol name="S"><wire layer="94"/><pin name="A"/></symbol>)"
                              R"(<symbol name="S"><pin name="B"/></symbol>)";
  auto result = lint_lbr(library(symbols, R"(<deviceset><gate name="G" symbol="S"/>)"
                                          R"(<connect gate="G" pin="A" pad="1"/><connect gate="G" pin="B" pad="2"/></deviceset>)"));
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_NE(result.errors[0].message.find("Connect pin 'A'"), std::string::npos);
}

// pad= holds space-separated pad names, each checked against the package named by its own device.
// A pad that exists only in another package is reported. Device V names a package that is not in
// the document, so its pad 9 is not reported. These are warnings, so passed stays true.
TEST(Lint, ConnectPadsAgainstTheDevicesOwnPackage) {
  // Through-hole and SMD pads alike; a connect may name several pads; a
  // pad of another package does not count.
  const std::string packages = R"(<package name="P"><smd name="1"/><pad name="TH"/><smd name="2"/></package>)"
                               R"(<package name="Q" urn="urn:x"><smd name="ELSEWHERE"/></package>)";
  const std::string deviceset =
      R"(<deviceset name="S"><gates><gate name="G$1" symbol="S"/></gates><devices><device name="" package="P">)"
      R"(<connects><connect gate="G$1" pin="A" pad="1 TH"/><connect gate="G$1" pin="B" pad="2 ELSEWHERE 3"/>)"
      R"(</connects></device><device name="V" package="NOT-HERE"><connects><connect gate="G$1" pin="A" pad="9"/>)"
      R"(</connects></device></devices></deviceset>)";
  auto result = lint_lbr(library(kCleanSymbol, deviceset, packages));
  EXPECT_TRUE(result.passed);
  ASSERT_EQ(codes(result.warnings), (std::vector<std::string>{"connect-pad-missing", "connect-pad-missing"}));
  EXPECT_EQ(result.warnings[0].message, "Connect references pad 'ELSEWHERE' which doesn't exist in the package");
  EXPECT_EQ(result.warnings[1].message, "Connect references pad '3' which doesn't exist in the package");
}

// Managed libraries carry extra attributes on every element.
TEST(Lint, ElementsWithExtraAttributes) {
  auto result = lint_lbr(library(R"(<symbol name="S" urn="urn:adsk.eagle:symbol:1/2" library_version="3">)"
                                 R"(<wire layer="94"/><pin x="0" name="A"/><pin name="A"/></symbol>)",
                                 R"(<deviceset name="D" urn="u"><gates><gate symbol="S" name="G" x="0"/></gates>)"
                                 R"(<devices><device name="" package="P"><connects>)"
                                 R"(<connect pad="1" pin="X" gate="G" route="any"/></connects></device></devices>)"
                                 R"(</deviceset>)"));
  EXPECT_EQ(codes(result.errors), (std::vector<std::string>{"duplicate-pin-name", "connect-pin-unresolved"}));
}

// The appended ">" sits after </library>, making the angle brackets unbalanced and adding
// malformed-xml as the last error.
TEST(Lint, IssuesKeepRuleOrder) {
  // Symbol issues come before connect issues, and the bracket count last.
  auto result = lint_lbr(library(R"(<symbol name="S"><wire layer="94"/><pin name="A"/><pin name="A"/></symbol>)",
                                 R"(<deviceset><gate name="G" symbol="S"/><connect gate="G" pin="B" pad="1"/></deviceset>)") +
                         ">");
  EXPECT_EQ(codes(result.errors),
            (std::vector<std::string>{"duplicate-pin-name", "connect-pin-unresolved", "malformed-xml"}));
}

// Each input must still return a result with passed false: 100000 opening brackets, a string whose
// explicit length of 17 keeps its NUL and 0xff bytes, and tags or attributes left open.
TEST(Lint, HostileTextNeverFails) {
  const std::string junk[] = {std::string(100000, '<'), std::string("\0\xff<symbol name=\"", 17),
                              "<symbol name=\"a\"><pin name=\"", "<deviceset <connect gate=\"", "</symbol><symbol>"};
  for (const auto& text : junk) {
    auto result = lint_lbr(text);
    EXPECT_FALSE(result.passed);
  }
}

}  // namespace
}  // namespace zelt::eagle
