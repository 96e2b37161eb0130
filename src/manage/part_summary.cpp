/*
 * Builds the JSON summary of one part. The part comes from a zelt-lbr JSON file when one can be
 * read; otherwise its KiCad symbol and footprint are fetched and converted with import_kicad. The
 * summary holds the part's mpn, pin and pad counts, whether a 3D model exists, and a count of
 * footprint items per layer role. Each role's row draws its label and the KiCad and Altium layer
 * names from kLayerRoles, indexed by the position of the item's layer type.
 */
#include "manage/part_summary.hpp"

#include <array>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/unicode_case.hpp"
#include "kicad/kicad_reader.hpp"
#include "part/part_reader.hpp"

namespace zelt::manage {
namespace {

using json = nlohmann::json;

// A layer role's display label, its short key, and the KiCad and Altium layer names it maps to.
struct LayerRole {
  const char* label;
  const char* key;
  const char* kicad;
  const char* altium;
};

// Indexed by the footprint layer role (silk, courtyard, fab, copper, other).
// "Other" goes to F.Fab.
constexpr std::array<LayerRole, 5> kLayerRoles{{
    {"Silkscreen", "silk", "F.SilkS", "Top Overlay"},
    {"Courtyard", "courtyard", "F.CrtYd", "Mechanical 15 (Courtyard Top)"},
    {"Fabrication / Assembly", "fab", "F.Fab", "Mechanical 13 (Assembly Top)"},
    {"Copper", "copper", "F.Cu", "Top Layer"},
    {"Other", "other", "F.Fab", "Mechanical 1"},
}};
// The position of the Copper row in kLayerRoles, under which pads are counted.
constexpr std::size_t kCopperRole = 3;

const part::FpLayer& layer_of(const part::FpGraphic& graphic) {
  // Every FpGraphic alternative carries a `layer` member, so one generic lambda serves them all.
  return std::visit([](const auto& item) -> const part::FpLayer& { return item.layer; }, graphic);
}

// The part from "{name}.zelt-lbr.json", "{name}.json" or "zelt-lbr.json",
// the first that reads as a part.
std::optional<part::ZeltLbrPart> part_from_json(const PartToken& token) {
  const bool local = token.source == "local";
  // Wiki ids are uppercased for the file names, while local ids are used as given. A candidate
  // that is missing or fails to deserialise moves the search on to the next one.
  const std::string name = local ? token.id : unicode_uppercase(token.id);
  for (const std::string& candidate : {name + ".zelt-lbr.json", name + ".json", std::string("zelt-lbr.json")}) {
    const auto text = local ? read_local_part_file(token.id, candidate) : wiki_download_file(token.id, candidate);
    if (!text) continue;
    if (auto read = part::deserialize_zelt_lbr_part(*text)) return std::move(*read);
  }
  return std::nullopt;
}

}  // namespace

json layer_rows(const part::Footprint& footprint) {
  // Keyed by label, so the rows come out in byte order of their labels: Copper, Courtyard,
  // Fabrication / Assembly, Other, Silkscreen.
  std::map<std::string, std::pair<std::size_t, std::uint64_t>> counts;
  if (!footprint.pads.empty()) counts[kLayerRoles[kCopperRole].label] = {kCopperRole, footprint.pads.size()};
  for (const auto& graphic : footprint.graphics) {
    // The layer's variant index must be below five to index kLayerRoles.
    const std::size_t role = layer_of(graphic).index();
    // Graphics on the copper layer add to the pad row. Example: 8 pads and 2 copper graphics gives
    // Copper a count of 10.
    auto& row = counts.try_emplace(kLayerRoles[role].label, role, 0).first->second;
    ++row.second;
  }
  json rows = json::array();
  for (const auto& [label, row] : counts) {
    const LayerRole& role = kLayerRoles[row.first];
    rows.push_back({{"altium", role.altium}, {"count", row.second}, {"key", role.key}, {"kicad", role.kicad},
                    {"role", label}});
  }
  return rows;
}

json part_summary(ManagerState& state, const PartToken& token) {
  const auto no_files = [&] {
    return json{{"error", "no zelt-lbr JSON or KiCad files for " + token.id}, {"status", "error"}};
  };
  // Unsafe names get the same error reply as a part with no files.
  if (!is_safe_part_name(token.source) || !is_safe_part_name(token.id)) return no_files();
  std::optional<part::ZeltLbrPart> found = part_from_json(token);
  std::string source_kind = "zelt-lbr json";
  if (!found) {
    const auto sym = fetch_kicad_text(state.files, token.source, token.id, "sym");
    const auto fp = fetch_kicad_text(state.files, token.source, token.id, "fp");
    // The KiCad path needs both the symbol and the footprint. A conversion failure is reported
    // with the converter's own message.
    if (!sym || !fp) return no_files();
    auto converted = kicad::import_kicad(*sym, *fp, token.id);
    if (!converted) return {{"error", converted.error().to_string()}, {"status", "error"}};
    found = std::move(*converted);
    source_kind = "kicad (generated)";
  }
  // The KiCad path has usually cached this resolution already. The .glb flag is reported the same
  // way whichever source supplied the part.
  const PartFiles files = resolve_part_files(state.files, token.source, token.id);
  return {{"glb", files.glb.has_value()},
          {"id", token.id},
          {"layers", layer_rows(found->footprint)},
          {"mpn", found->mpn},
          {"pads", found->footprint.pads.size()},
          {"pins", found->symbol.pins.size()},
          {"source_kind", source_kind},
          {"status", "ok"}};
}

}  // namespace zelt::manage
