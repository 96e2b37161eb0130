/*
 * Turns a footprint record into the text of a KiCad footprint: a header with name, version,
 * generator, layer and a through-hole or SMD attribute, then every drawing item, then every pad.
 * Everything is appended to one string buffer, and nothing is kept between calls. Numbers go
 * through fmt_num and stored names through kicad_escape.
 */
#include "kicad/kicad_mod_writer.hpp"

#include <type_traits>
#include <variant>

#include "kicad/kicad_format.hpp"
#include "part/pad_layers.hpp"

namespace zelt::kicad {

namespace {

// Two numbers joined by one space: (1.5, -0.25) gives "1.5 -0.25".
std::string pair(double x, double y) { return fmt_num(x) + " " + fmt_num(y); }

// Finishes an item the caller opened. The stroke starts a new line two tabs deep, and the closing
// "))" ends both the layer and the item. Rects and circles pass with_fill so they draw as
// outlines.
std::string stroke_and_layer(double width, const part::FpLayer& layer, bool with_fill) {
  std::string out = "\n\t\t(stroke (width " + fmt_num(width) + ") (type default))";
  if (with_fill) out += " (fill none)";
  out += " (layer \"";
  out += fp_layer_kicad_name(layer);
  out += "\"))\n";
  return out;
}

void write_graphic(std::string& out, const part::FpGraphic& graphic) {
  std::visit(
      [&out](const auto& item) {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, part::FpLine>) {
          out += "\t(fp_line (start " + pair(item.x1, item.y1) + ") (end " + pair(item.x2, item.y2) + ")";
          out += stroke_and_layer(item.width, item.layer, false);
        } else if constexpr (std::is_same_v<T, part::FpRect>) {
          out += "\t(fp_rect (start " + pair(item.x1, item.y1) + ") (end " + pair(item.x2, item.y2) + ")";
          out += stroke_and_layer(item.width, item.layer, true);
        } else if constexpr (std::is_same_v<T, part::FpCircle>) {
          // KiCad keeps a circle as its centre and one point on it.
          out += "\t(fp_circle (center " + pair(item.cx, item.cy) + ") (end " + pair(item.cx + item.r, item.cy) + ")";
          out += stroke_and_layer(item.width, item.layer, true);
        } else if constexpr (std::is_same_v<T, part::FpPoly>) {
          // Polygons write their own stroke and layer because their fill depends on filled. The
          // point list is closed with ")" before the stroke line.
          out += "\t(fp_poly (pts";
          for (const auto& p : item.points) out += " (xy " + pair(p[0], p[1]) + ")";
          out += ")\n\t\t(stroke (width " + fmt_num(item.width) + ") (type default))";
          out += item.filled ? " (fill solid)" : " (fill none)";
          out += " (layer \"";
          out += fp_layer_kicad_name(item.layer);
          out += "\"))\n";
        } else {
          // The remaining alternative, FpArc, is held as centre and angles but written as three
          // points on the arc.
          auto p = arc_points_from_angles(item.cx, item.cy, item.r, item.start, item.end);
          out += "\t(fp_arc (start " + pair(p[0].x, p[0].y) + ") (mid " + pair(p[1].x, p[1].y) + ") (end " +
                 pair(p[2].x, p[2].y) + ")";
          out += stroke_and_layer(item.width, item.layer, false);
        }
      },
      graphic);
}

// The trailing space in each name lets write_pad append the shape directly after it.
std::string_view pad_kind(const part::Pad& pad) {
  if (part::is_bare_hole(pad)) return "np_thru_hole ";
  return part::has_hole(pad) ? "thru_hole " : "smd ";
}

void write_drill(std::string& out, const part::Pad& pad) {
  if (!part::has_hole(pad)) return;
  // drill_h_mm marks a slot, written as width and height.
  if (pad.drill_h_mm) {
    out += " (drill oval " + pair(part::hole_w(pad), part::hole_h(pad)) + ")";
  } else {
    out += " (drill " + fmt_num(pad.drill_mm) + ")";
  }
}

void write_layers(std::string& out, const part::Pad& pad) {
  if (!pad.layers) {
    // Without a stored list the pad gets the usual layers for its kind: all copper and mask when
    // drilled, otherwise front copper, paste and mask.
    out += part::has_hole(pad) ? " (layers \"*.Cu\" \"*.Mask\")" : " (layers \"F.Cu\" \"F.Paste\" \"F.Mask\")";
    return;
  }
  out += " (layers";
  // Stored names are escaped because a quote inside one would end the string.
  for (const auto& name : *pad.layers) out += " \"" + kicad_escape(name) + "\"";
  out += ")";
}

void write_pad(std::string& out, const part::Pad& pad) {
  // Any other shape, such as trapezoid, is written as rect.
  const bool known_shape = pad.shape == "circle" || pad.shape == "oval" || pad.shape == "roundrect";
  out += "\t(pad \"" + kicad_escape(pad.number) + "\" ";
  out += pad_kind(pad);
  out += known_shape ? pad.shape : std::string("rect");
  out += " (at " + pair(pad.x_mm, pad.y_mm);
  // A rotation of exactly zero is left out: (at 1 2) rather than (at 1 2 0).
  if (pad.rotation != 0.0) out += " " + fmt_num(pad.rotation);
  out += ") (size " + pair(pad.w_mm, pad.h_mm) + ")";
  write_drill(out, pad);
  write_layers(out, pad);
  // corner_ratio_or_default supplies the ratio when the record holds none.
  if (pad.shape == "roundrect") out += " (roundrect_rratio " + fmt_num(part::corner_ratio_or_default(pad)) + ")";
  out += ")\n";
}

}  // namespace

std::string kicad_mod_text(const part::Footprint& footprint) {
  // A footprint whose only holes are bare mounting holes is still mounted on
  // its surface.
  bool any_drill = false;
  // SMD pads plus one bare mounting hole give attr smd, while any drilled pad that is not bare
  // makes it through_hole.
  for (const auto& pad : footprint.pads) any_drill = any_drill || (part::has_hole(pad) && !part::is_bare_hole(pad));

  std::string out;
  // The reservation is only a guess to save reallocations and limits nothing.
  out.reserve(256 + 160 * (footprint.pads.size() + footprint.graphics.size()));
  out += "(footprint \"" + kicad_escape(footprint.name) + "\"\n";
  out += "\t(version 20240108)\n\t(generator \"zelt-lbr\")\n\t(layer \"F.Cu\")\n";
  out += any_drill ? "\t(attr through_hole)\n" : "\t(attr smd)\n";
  // All graphics come before all pads, and the final ")" closes the footprint.
  for (const auto& graphic : footprint.graphics) write_graphic(out, graphic);
  for (const auto& pad : footprint.pads) write_pad(out, pad);
  out += ")\n";
  return out;
}

}  // namespace zelt::kicad
