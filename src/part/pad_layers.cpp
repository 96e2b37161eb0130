/*
 * Works out a pad's front and back copper, paste and mask from its KiCad layer names or from its
 * defaults. It compares those results to decide whether the names need storing, and counts the
 * pads that carry copper or a hole.
 */
#include "part/pad_layers.hpp"

#include <string_view>
#include <utility>

namespace zelt::part {

namespace {

// Splits at the last dot, so "F.Cu" gives side "F" and kind "Cu", then sets the matching flag
// through a member pointer. Unknown sides or kinds set nothing, and flags are only ever set, so
// repeated names change nothing.
void reach(PadLayers& layers, std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return;
  const std::string_view side = name.substr(0, dot);
  const std::string_view kind = name.substr(dot + 1);
  bool PadSide::*which = nullptr;
  if (kind == "Cu") which = &PadSide::copper;
  if (kind == "Paste") which = &PadSide::paste;
  if (kind == "Mask") which = &PadSide::mask;
  if (which == nullptr) return;
  const bool both = side == "*" || side == "F&B";
  if (both || side == "F") layers.front.*which = true;
  if (both || side == "B") layers.back.*which = true;
}

}  // namespace

PadLayers pad_layers(const Pad& pad) {
  PadLayers layers;
  if (!pad.layers) {
    if (has_hole(pad)) {
      layers.front = layers.back = PadSide{true, false, true};
    } else {
      layers.front = PadSide{true, true, true};
    }
    return layers;
  }
  for (const auto& name : *pad.layers) reach(layers, name);
  return layers;
}

void set_pad_layers(Pad& pad, std::vector<std::string> names) {
  pad.layers.reset();
  // The defaults depend on has_hole, so drill_mm must be set before this call. The comparison is
  // by reach, not by text, so "*.Mask" "*.Cu" on a drilled pad is dropped again.
  const PadLayers defaults = pad_layers(pad);
  pad.layers = std::move(names);
  if (pad_layers(pad) == defaults) pad.layers.reset();
}

bool is_aperture(const Pad& pad) {
  if (has_hole(pad)) return false;
  const PadLayers layers = pad_layers(pad);
  return !layers.front.copper && !layers.back.copper;
}

std::size_t connectable_pad_count(const Footprint& footprint) {
  std::size_t count = 0;
  for (const Pad& pad : footprint.pads) count += is_aperture(pad) ? 0 : 1;
  return count;
}

}  // namespace zelt::part
