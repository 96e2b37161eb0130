#pragma once
// Which board layers a pad reaches, from its KiCad layer names or, when it
// has none of its own, from the defaults a pad has always had here.
#include "part/footprint.hpp"

namespace zelt::part {

struct PadSide {
  bool copper = false;
  bool paste = false;
  bool mask = false;
  bool operator==(const PadSide&) const = default;
};

struct PadLayers {
  PadSide front;
  PadSide back;
  bool operator==(const PadLayers&) const = default;
};

// "*.Cu" and "F&B.Cu" reach both sides; any name that is neither copper,
// paste nor mask (a silk or user layer) is ignored.
PadLayers pad_layers(const Pad& pad);

// Gives the pad these layer names, or none when they reach the same layers
// as the pad's defaults, so a plain pad stays as it always was.
void set_pad_layers(Pad& pad, std::vector<std::string> names);

// A pad with a hole, plated or not.
inline bool has_hole(const Pad& pad) { return pad.drill_mm > 0.0; }

// A hole without plating (a mounting or locating hole).
inline bool is_bare_hole(const Pad& pad) { return has_hole(pad) && pad.plated == false; }

// Copper on neither side and no hole: a paste or mask window, drawn by the
// footprint but not connected to anything.
bool is_aperture(const Pad& pad);

// The pads a board connects to: every pad but the windows.
std::size_t connectable_pad_count(const Footprint& footprint);

// The hole's size along the pad's x and y axes: equal for a round hole.
inline double hole_w(const Pad& pad) { return pad.drill_mm; }
inline double hole_h(const Pad& pad) { return pad.drill_h_mm.value_or(pad.drill_mm); }

// The corner ratio of a roundrect pad, 0.25 unless the pad says otherwise.
inline double corner_ratio_or_default(const Pad& pad) { return pad.corner_ratio.value_or(0.25); }

}  // namespace zelt::part
