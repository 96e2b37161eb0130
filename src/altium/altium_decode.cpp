/*
 * Combines an optional SchLib and an optional PcbLib into one part. The bytes of each library are
 * split into compound-file streams and handed to that library's reader. The symbol is read first,
 * and the footprint it links to chooses which footprint the PcbLib reader takes. After that, empty
 * names are filled from each other, pins are connected to pads with the same number, and the mpn,
 * manufacturer, package and value come from the `mpn` argument or the symbol's parameters. Any
 * stream or reader failure is returned as the error.
 */
#include "altium/altium_decode.hpp"

#include <string>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "altium/cfb_streams.hpp"
#include "altium/pcblib_reader.hpp"
#include "altium/schlib_reader.hpp"
#include "base/text.hpp"

namespace zelt::altium {

// Takes the first match, so a later duplicate is ignored. A missing parameter and an empty value
// both give an empty string.
std::string find_parameter(const std::vector<part::Parameter>& parameters, std::string_view name) {
  for (const auto& parameter : parameters) {
    if (ascii_iequals(parameter.name, name)) return parameter.value;
  }
  return {};
}

namespace {

// Reads a component of the library in `bytes`, when there are bytes, into
// `into`.
template <class Value, class Read>
Result<void> read_component(std::optional<std::string_view> bytes, const Read& read, Value& into) {
  // Without bytes, `into` keeps the defaults the caller gave it.
  if (!bytes) return {};
  auto streams = read_cfb_streams(*bytes);
  if (!streams) return fail(std::move(streams).error());
  auto value = read(*streams);
  if (!value) return fail(std::move(value).error());
  // `into` is written only after both the split and the read succeed.
  into = std::move(*value);
  return {};
}

}  // namespace

Result<part::ZeltLbrPart> decode_altium(std::optional<std::string_view> schlib, std::optional<std::string_view> pcblib,
                                        std::string_view mpn, std::size_t* parts) {
  part::ZeltLbrPart out;
  out.symbol.name = std::string(mpn);
  out.symbol.designator_prefix.emplace("U");
  out.footprint.name = std::string(mpn);
  if (parts) *parts = 0;
  // The component starts from out.symbol, so the name `mpn` and the prefix "U" survive when no
  // SchLib is given.
  SchlibComponent component{out.symbol, {}};
  const auto read_symbol = [parts](const CfbStreams& streams) { return read_schlib_component(streams, parts); };
  if (auto read = read_component(schlib, read_symbol, component); !read) {
    return fail(std::move(read).error());
  }
  out.symbol = std::move(component.symbol);
  // The footprint the symbol links to, when the library holds it.
  const std::string wanted = out.symbol.footprint.value_or("");
  const auto read_footprint = [&wanted](const CfbStreams& streams) { return read_pcblib_footprint(streams, wanted); };
  if (auto read = read_component(pcblib, read_footprint, out.footprint); !read) {
    return fail(std::move(read).error());
  }

  // A footprint read without a linked symbol becomes the symbol's footprint.
  if (!out.symbol.footprint && !out.footprint.name.empty()) out.symbol.footprint = out.footprint.name;
  // A footprint read alone names the part: files named after an empty
  // symbol name would be hidden files no library tool loads.
  if (out.symbol.name.empty()) out.symbol.name = out.footprint.name;
  // The views point into out.footprint.pads, which is not changed while the set is in use.
  std::unordered_set<std::string_view> pads;
  for (const auto& pad : out.footprint.pads) pads.insert(pad.number);
  for (const auto& pin : out.symbol.pins) {
    // Only pins with a pad of the same number get an entry; pin "3" with no pad "3" is left
    // unconnected.
    if (pads.contains(pin.number)) out.connect.push_back(part::ConnectEntry{pin.number, pin.number});
  }

  out.schema_version = 2;
  out.mpn = mpn.empty() ? out.symbol.name : std::string(mpn);
  out.manufacturer = find_parameter(out.symbol.parameters, "Manufacturer");
  out.package = find_parameter(out.symbol.parameters, "Package");
  out.value = component.value.empty() ? find_parameter(out.symbol.parameters, "Value") : std::move(component.value);
  out.provenance = nlohmann::json::object({{"source", "altium_decode"}});
  return out;
}

}  // namespace zelt::altium
