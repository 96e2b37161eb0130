/*
 * Fills in names a part leaves empty: a stem for exported files, and a name for an unnamed
 * footprint.
 */
#include "altium/export_names.hpp"

namespace zelt::altium {

std::string export_stem(const part::ZeltLbrPart& part) {
  if (!part.mpn.empty()) return part.mpn;
  if (!part.symbol.name.empty()) return part.symbol.name;
  if (!part.footprint.name.empty()) return part.footprint.name;
  return "part";
}

part::Footprint named_footprint(const part::ZeltLbrPart& part) {
  part::Footprint footprint = part.footprint;
  // With both names empty, export_stem yields the mpn or "part".
  if (footprint.name.empty()) footprint.name = part.symbol.name.empty() ? export_stem(part) : part.symbol.name;
  return footprint;
}

}  // namespace zelt::altium
