// Stock KiCad parts through every output, each read by KiCad 9 and compared
// field by field with KiCad's reading of the source: bare holes, slots, pad
// layers (back-side pads, tented vias, pads without paste), paste and mask
// windows, corner ratios, symbol fills and properties. Counts alone hid all
// of these.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "consumer/kicad_consumer.hpp"

namespace zelt::test {
namespace {

namespace fs = std::filesystem;

struct Stock {
  std::string label;
  std::string sym;
  std::string mod;
};

const Stock kStock[] = {
    {"htssop", "LM2904.kicad_sym", "HTSSOP-24-1EP_ThermalVias.kicad_mod"},   // windows, back pad, vias, ratio
    {"usbc", "Q_NPN_BCE.kicad_sym", "USB_C_HRO_TYPE-C-31-M-12.kicad_mod"},  // holes, slots; outline fill
};

std::string stock_path(const std::string& name) { return data_path("kicad/stock/" + name); }

// KiCad's own text of the one footprint in `library` (a .pretty, .PcbLib,
// .IntLib or .lbr).
std::string kicad_footprint(const std::string& library, const std::string& readback) {
  std::vector<FootprintSeen> seen;
  EXPECT_TRUE(kicad_reads_footprints(library, readback, seen));
  for (const auto& entry : fs::directory_iterator(readback))
    if (entry.path().extension() == ".kicad_mod") return read_file(entry.path().string());
  return {};
}

std::string kicad_footprint_of_file(const std::string& mod, const std::string& work, const std::string& name) {
  const std::string pretty = work + "/" + name + ".pretty";
  fs::create_directories(pretty);
  fs::copy_file(mod, pretty + "/" + name + ".kicad_mod", fs::copy_options::overwrite_existing);
  return kicad_footprint(pretty, work + "/" + name + "-back.pretty");
}

bool has_copper(const PadDetail& pad) {
  for (const auto& layer : pad.layers)
    if (layer.ends_with(".Cu")) return true;
  return false;
}

// The pads a format that draws windows as shapes keeps, seen through `keep`.
template <class Keep>
std::vector<PadDetail> copper_pads(const std::vector<PadDetail>& pads, Keep keep) {
  std::vector<PadDetail> out;
  for (PadDetail pad : pads) {
    if (!has_copper(pad) && pad.type == "smd") continue;
    keep(pad);
    out.push_back(std::move(pad));
  }
  std::sort(out.begin(), out.end());
  return out;
}

int windows_on(const std::vector<PadDetail>& pads, const std::string& layer) {
  int n = 0;
  for (const auto& pad : pads) n += !has_copper(pad) && pad.type == "smd" && pad.layers == std::vector{layer};
  return n;
}

int drawings_on(const std::map<std::string, int>& drawings, const std::string& layer) {
  int n = 0;
  for (const auto& [key, count] : drawings) n += key.ends_with(" " + layer) ? count : 0;
  return n;
}

std::optional<Sx> first_symbol(const std::string& text) {
  auto root = parse_sx(text);
  if (!root || !root->child("symbol")) return std::nullopt;
  return *root->child("symbol");
}

TEST(BoardFieldsInKicad, StockPartsKeepWhatKicadDrewThroughEveryOutput) {
  for (const Stock& stock : kStock) {
    SCOPED_TRACE(stock.label);
    TempDir tmp;
    const std::string source = kicad_footprint_of_file(stock_path(stock.mod), tmp.path(), "source");
    const auto source_pads = pad_details(source);
    ASSERT_FALSE(source_pads.empty());
    std::vector<SymbolSeen> source_symbols;
    ASSERT_TRUE(kicad_reads_symbols(stock_path(stock.sym), tmp.file("source.kicad_sym"), source_symbols));
    const auto source_fills = symbol_fills(*first_symbol(read_file(tmp.file("source.kicad_sym"))));

    const std::string part = tmp.file("part.json");
    CliRun run = run_cli({"import-kicad", "--sym", stock_path(stock.sym), "--fp", stock_path(stock.mod), "--mpn",
                          "P", "--out", part});
    ASSERT_EQ(run.code, 0) << run.out << run.err;

    // export-kicad says all of it.
    run = run_cli({"export-kicad", part, "--out-dir", tmp.path()});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    const std::string kicad = kicad_footprint_of_file(tmp.file("P.kicad_mod"), tmp.path(), "export");
    EXPECT_EQ(pad_details(kicad), source_pads);
    // Through-hole exactly when a plated hole exists (KiCad's own libraries
    // call these two SMD although their vias and tabs are plated).
    const bool plated_hole = std::any_of(source_pads.begin(), source_pads.end(),
                                         [](const PadDetail& pad) { return pad.type == "thru_hole"; });
    EXPECT_EQ(kicad.find("(attr through_hole)") != std::string::npos, plated_hole);
    std::vector<SymbolSeen> symbols;
    ASSERT_TRUE(kicad_reads_symbols(tmp.file("P.kicad_sym"), tmp.file("export.kicad_sym"), symbols));
    EXPECT_EQ(symbol_fills(*first_symbol(read_file(tmp.file("export.kicad_sym")))), source_fills);
    for (const char* name : {"Datasheet", "Description", "ki_keywords"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(symbols.at(0).properties[name].value, source_symbols.at(0).properties[name].value);
    }

    // Altium: the pad record's plated flag, slot and layer; windows as fills.
    // Rounded rectangles and paste or mask margins are compared elsewhere.
    const auto copper_only = [](PadDetail& pad) {
      std::erase_if(pad.layers, [](const std::string& layer) { return !layer.ends_with(".Cu"); });
      pad.ratio.clear();
    };
    for (const std::string& library : {std::string("P.PcbLib"), std::string("P.IntLib")}) {
      SCOPED_TRACE(library);
      run = library.ends_with(".IntLib") ? run_cli({"export-intlib", part, "--out", tmp.file(library)})
                                         : run_cli({"export-altium", part, "--out-dir", tmp.path()});
      ASSERT_EQ(run.code, 0) << run.out << run.err;
      const std::string altium = kicad_footprint(tmp.file(library), tmp.file("altium-back.pretty"));
      EXPECT_EQ(copper_pads(pad_details(altium), copper_only), copper_pads(source_pads, copper_only));
      EXPECT_EQ(drawings_on(drawings_by_layer(altium), "F.Paste"), windows_on(source_pads, "F.Paste"));
      EXPECT_EQ(drawings_on(drawings_by_layer(altium), "F.Mask"), windows_on(source_pads, "F.Mask"));
    }

    // EAGLE: holes, layers, cream and stop; a slot is its round drill (its
    // outline on Milling is not read by KiCad).
    run = run_cli({"generate", "--sym", stock_path(stock.sym), "--fp", stock_path(stock.mod), "-o",
                   tmp.file("P.lbr")});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    const std::string lbr = kicad_footprint(tmp.file("P.lbr"), tmp.file("lbr-back.pretty"));
    const auto eagle_view = [](PadDetail& pad) {
      if (pad.drill.starts_with("oval ")) {  // "oval w h": the slot's width
        const std::string w = pad.drill.substr(5, pad.drill.find(' ', 5) - 5);
        const std::string h = pad.drill.substr(pad.drill.find(' ', 5) + 1);
        pad.drill = std::stod(w) < std::stod(h) ? w : h;
      }
      pad.ratio.clear();
    };
    EXPECT_EQ(copper_pads(pad_details(lbr), eagle_view), copper_pads(source_pads, eagle_view));
    EXPECT_EQ(drawings_on(drawings_by_layer(lbr), "F.Paste"), windows_on(source_pads, "F.Paste"));
    EXPECT_EQ(drawings_on(drawings_by_layer(lbr), "F.Mask"), windows_on(source_pads, "F.Mask"));
  }
}

}  // namespace
}  // namespace zelt::test
