/*
 * Builds the byte records of a .PcbLib component's Data stream from footprint parts: tracks, arcs,
 * pads, and fills that stand for copperless paste or mask windows. Each writer starts from a
 * template body: the fixed track body, the arc body built below, or the caller's reference pad
 * geometry. It then writes the layer and each field at the offsets pcb_layout.hpp fixes,
 * converting millimetres with convert_coord or convert_size and negating y. Tracks, arcs and fills
 * are wrapped by push_pcb_record, while pads assemble six sized sub-records themselves.
 * primitive_guid depends only on the component name and primitive index.
 */
#include "altium/pcb_records.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "altium/byte_appender.hpp"
#include "part/pad_layers.hpp"

namespace zelt::altium {
namespace {

// 10000 / 0.0254: one millimetre in 1/10000 mil.
constexpr double kUnitsPerMm = 393700.78740157484;

// Rounds half away from zero, then clamps to T's range, so for an unsigned T any negative value
// gives 0. Example: 0.1 mm is 39370.08 units, which gives 39370.
template <class T>
T saturate(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (rounded >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(rounded);
}

// Bodies as Altium's own records start out, before any field is written.
constexpr unsigned char kTrackBody[49] = {0x21, 0x0C, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xB8, 0x96, 0xD4, 0xFF, 0xB8, 0x96, 0xD4, 0xFF, 0x8B, 0x0A, 0xD9, 0xFF, 0xB8,
                                          0x96, 0xD4, 0xFF, 0x60, 0xEA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0x00, 0x00, 0x06, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00};

// The fields are appended in ArcBody order. The 3 leading bytes and 10 0xFF bytes fill the 13-byte
// prefix, followed by centre x at 13, y at 17, radius at 21, angles at 25 and 33, and width at 41.
// With 7 zero bytes and the 8-byte tail the body is 60 bytes, so the class pair that
// set_record_layer rewrites lands at 52 and 54.
std::string arc_body() {
  std::string body("\x21\x0C\x00", 3);
  body.append(10, '\xFF');
  push_u32_le(body, 0xFFCAD442);  // centre x
  push_u32_le(body, 0x00240B5D);  // centre y
  push_u32_le(body, 30000);       // radius
  push_f64_le(body, 0.0);
  push_f64_le(body, 360.0);
  push_u32_le(body, 60000);  // width
  body.append(7, '\0');
  body.append("\x06\x00\x03\x01\x00\x00\x00\x00", 8);
  return body;
}

// The size-and-shape block, as Altium writes it for a slot or a rounded
// rectangle: every inner layer the pad's size and shape, the slot's hole
// shape, length and direction, no hole offsets, then per layer the
// alternative shape and the corner radius in percent of half the shorter
// side. A rounded rectangle adds the top layer's entry of the same.
std::string size_and_shape_block(std::uint32_t w, std::uint32_t h, std::uint8_t shape, const part::Pad& pad, bool slot,
                                 bool rounded) {
  constexpr std::size_t kInnerLayers = 29, kLayers = 32;
  // A slot longer in y than in x gets a 90 degree slot rotation. Otherwise the rotation is 0.
  const bool along_y = part::hole_h(pad) > part::hole_w(pad);
  // Example: a corner ratio of 0.25 gives 50 percent, and read_pad divides by 200 to get 0.25
  // back. Values are clamped to 0..100.
  const auto percent =
      static_cast<std::uint8_t>(std::lround(std::clamp(part::corner_ratio_or_default(pad) * 200.0, 0.0, 100.0)));
  std::string block;
  block.reserve(PadSizeAndShape::kSize);
  for (std::size_t i = 0; i < kInnerLayers; ++i) push_u32_le(block, w);
  for (std::size_t i = 0; i < kInnerLayers; ++i) push_u32_le(block, h);
  block.append(kInnerLayers, static_cast<char>(shape));
  // At this point the block is 261 bytes, so the hole shape written next lands at 262 and the slot
  // length at 263, the offsets PadSizeAndShape gives.
  push_u8(block, 0);
  push_u8(block, slot ? kHoleSlot : 0);
  // The slot length is the longer hole side. write_pad_record puts the shorter side in the
  // geometry's hole field.
  push_u32_le(block, slot ? convert_size(std::max(part::hole_w(pad), part::hole_h(pad))) : 0);
  push_f64_le(block, slot && along_y ? 90.0 : 0.0);
  block.append(2 * kLayers * 4, '\0');  // hole offsets x, then y
  // This byte sits at 531, so the alternative shapes start at 532 (kTopAltShape) and the corner
  // radii at 564.
  push_u8(block, 1);
  block.append(kLayers, static_cast<char>(rounded ? kPadRoundedRectangle : shape));
  block.append(kLayers, static_cast<char>(rounded ? percent : 0));
  block.append(kLayers, '\0');
  // A plain slot ends at 628 bytes. The 23-byte layer entry brings a rounded rectangle to 651,
  // which is PadSizeAndShape::kSize.
  if (rounded) {
    push_u32_le(block, 1);  // one layer entry: its size, layer id, shape, size and radius
    push_u32_le(block, 15);
    push_u32_le(block, 0x01800004);
    push_u8(block, kPadRoundedRectangle);
    push_u32_le(block, w);
    push_u32_le(block, h);
    push_u16_le(block, percent);
  }
  return block;
}

// The layer of a pad with copper, and what the pad record says of the
// layers around it: a bare hole, no solder-mask opening (tenting), no paste
// (an expansion that shrinks the paste to nothing).
void put_board_fields(std::string& geometry, const part::Pad& pad) {
  // Every write below reaches at most offset 101, so a shorter model is left as it is.
  if (geometry.size() < PadGeometry::kBoardFieldsSize) return;
  const part::PadLayers layers = part::pad_layers(pad);
  // An SMD pad with copper only on the back moves to the bottom layer, which the reader turns into
  // side "B".
  if (!part::has_hole(pad) && !layers.front.copper && layers.back.copper) put_u8_at(geometry, PadGeometry::kLayer, kBottomLayer);
  if (part::is_bare_hole(pad)) put_u8_at(geometry, PadGeometry::kPlated, 0);
  // Flag bits already set in the model stay set; only the tent bits are added.
  std::uint8_t flags = static_cast<std::uint8_t>(geometry[PadGeometry::kFlags]);
  if (layers.front.copper && !layers.front.mask) flags |= PadGeometry::kTentTop;
  if (layers.back.copper && !layers.back.mask) flags |= PadGeometry::kTentBottom;
  put_u8_at(geometry, PadGeometry::kFlags, flags);
  // Paste is judged on the copper side: the front when it has copper, otherwise the back.
  const part::PadSide& side = layers.front.copper ? layers.front : layers.back;
  if (!part::has_hole(pad) && !side.paste) {
    // Example: a 1.2 x 0.8 mm pad gets -1.2 mm. The reader's test, twice the shrink against the
    // shorter side (2.4 >= 0.8), then reads it as no paste.
    put_i32_le_at(geometry, PadGeometry::kPasteExpansion, -convert_coord(std::max(pad.w_mm, pad.h_mm)));
    put_u8_at(geometry, PadGeometry::kPasteExpansionMode, kExpansionManual);
  }
}

// Relies on the FpLayer alternatives other than OtherLayer having indices 0 to 3 in kRoleLayers'
// silk, courtyard, fab, copper order.
PcbLayerCodes layer_codes(const part::FpLayer& layer) {
  if (const auto* other = std::get_if<part::OtherLayer>(&layer)) return other_layer_codes(other->altium);
  return kRoleLayers[layer.index()];
}

}  // namespace

// Example: 2.54 mm gives 1,000,000 units.
std::int32_t convert_coord(double mm) { return saturate<std::int32_t>(mm * kUnitsPerMm); }

// Example: -1 mm gives 0 and 1 mm gives 393701.
std::uint32_t convert_size(double mm) { return saturate<std::uint32_t>(mm * kUnitsPerMm); }

std::string push_pcb_record(PcbRecordType type, std::string_view body) {
  std::string record;
  // Five extra bytes hold the type byte and the u32 length.
  record.reserve(body.size() + 5);
  push_u8(record, static_cast<std::uint8_t>(type));
  push_sized(record, body);
  return record;
}

void set_record_layer(std::string& body, const part::FpLayer& layer) {
  const PcbLayerCodes codes = layer_codes(layer);
  put_u8_at(body, PrimitiveBody::kLayer, codes.layer);
  // Bodies under eight bytes get only the layer byte. For the 49-byte track template the pair goes
  // at 41 and 43.
  if (body.size() < PrimitiveBody::kClassNumberFromEnd) return;
  put_u8_at(body, body.size() - PrimitiveBody::kClassNumberFromEnd, codes.class_number);
  put_u8_at(body, body.size() - PrimitiveBody::kClassKindFromEnd, codes.class_kind);
}

std::string write_track_record(const part::FpLayer& layer, double x1, double y1, double x2, double y2, double width) {
  std::string body(reinterpret_cast<const char*>(kTrackBody), sizeof kTrackBody);
  set_record_layer(body, layer);
  put_i32_le_at(body, TrackBody::kX1, convert_coord(x1));
  // y is negated for the file's downward axis; y_mm_at undoes this on reading.
  put_i32_le_at(body, TrackBody::kY1, convert_coord(-y1));
  put_i32_le_at(body, TrackBody::kX2, convert_coord(x2));
  put_i32_le_at(body, TrackBody::kY2, convert_coord(-y2));
  put_u32_le_at(body, TrackBody::kWidth, convert_size(width));
  return push_pcb_record(PcbRecordType::kTrack, body);
}

std::string write_arc_record(const part::FpLayer& layer, double cx, double cy, double r, double start, double end,
                             double width) {
  std::string body = arc_body();
  set_record_layer(body, layer);
  put_i32_le_at(body, ArcBody::kCentreX, convert_coord(cx));
  put_i32_le_at(body, ArcBody::kCentreY, convert_coord(-cy));
  put_i32_le_at(body, ArcBody::kRadius, convert_coord(r));
  // Angles are stored as passed. read_arc maps a stored pair back by negating and swapping them.
  put_f64_le_at(body, ArcBody::kStartAngle, start);
  put_f64_le_at(body, ArcBody::kEndAngle, end);
  put_u32_le_at(body, ArcBody::kWidth, convert_size(width));
  return push_pcb_record(PcbRecordType::kArc, body);
}

std::string write_pad_record(std::string_view geometry_model, const part::Pad& pad) {
  // Any field not written below keeps the model's bytes.
  std::string geometry(geometry_model);
  const std::uint32_t hole = convert_size(pad.drill_mm);
  const std::uint32_t w = convert_size(pad.w_mm);
  const std::uint32_t h = convert_size(pad.h_mm);
  // A drilled pad goes through every layer (Multi-Layer, 74); others sit on
  // the Top Layer. Layer 33 is the top overlay: readers take a pad there for
  // silkscreen art and the pad is lost.
  put_u8_at(geometry, PadGeometry::kLayer, hole != 0 ? kMultiLayer : kTopLayer);
  put_i32_le_at(geometry, PadGeometry::kX, convert_coord(pad.x_mm));
  put_i32_le_at(geometry, PadGeometry::kY, convert_coord(-pad.y_mm));
  // All three layer slots get the same width and height.
  for (const auto& [width, height] : {std::pair{PadGeometry::kTopWidth, PadGeometry::kTopHeight},
                                      std::pair{PadGeometry::kMiddleWidth, PadGeometry::kMiddleHeight},
                                      std::pair{PadGeometry::kBottomWidth, PadGeometry::kBottomHeight}}) {
    put_u32_le_at(geometry, width, w);
    put_u32_le_at(geometry, height, h);
  }
  put_u32_le_at(geometry, PadGeometry::kHole, hole);
  // Round pads with two sizes are ovals: Altium draws them so. A rounded
  // rectangle is a round pad whose size-and-shape block says otherwise.
  const bool rounded = pad.shape == "roundrect";
  // Any shape name other than circle, oval or roundrect is written as a rectangle.
  const std::uint8_t shape = pad.shape == "circle" || pad.shape == "oval" || rounded ? kPadRound : kPadRectangle;
  for (const std::size_t offset : {PadGeometry::kTopShape, PadGeometry::kMiddleShape, PadGeometry::kBottomShape})
    put_u8_at(geometry, offset, shape);
  // Rotation occupies 52..59, so it needs a model of at least 60 bytes.
  if (geometry.size() >= PadGeometry::kMinSize) put_f64_le_at(geometry, PadGeometry::kRotation, pad.rotation);
  // This runs after the layer byte is set, so its bottom-layer choice replaces Top Layer.
  put_board_fields(geometry, pad);
  const bool slot = part::has_hole(pad) && part::hole_h(pad) != part::hole_w(pad);
  // Example: a 0.6 x 1.2 mm drill stores a 0.6 mm hole here, with a 1.2 mm slot length and a 90
  // degree rotation in the size-and-shape block.
  if (slot) put_u32_le_at(geometry, PadGeometry::kHole, convert_size(std::min(part::hole_w(pad), part::hole_h(pad))));

  std::string body;
  body.reserve(geometry.size() + 40 + pad.number.size());
  std::string designator;
  push_pascal_string(designator, pad.number);
  // The sub-records follow PadSubRecord's positions: name at 0, geometry at 4, size-and-shape at
  // 5.
  push_sized(body, designator);
  push_sized(body, std::string_view("\0", 1));
  push_sized(body, "\x04|&|0");
  push_sized(body, std::string_view("\0", 1));
  push_sized(body, geometry);
  // A plain pad gets an empty sub-record, which pad_shape and read_slot skip by size.
  push_sized(body, slot || rounded ? size_and_shape_block(w, h, shape, pad, slot, rounded) : std::string());
  std::string record;
  // Unlike push_pcb_record, there is no outer length: the type byte is followed directly by the
  // six sized sub-records.
  push_u8(record, static_cast<std::uint8_t>(PcbRecordType::kPad));
  record += body;
  return record;
}

std::vector<std::string> write_aperture_records(const part::Pad& pad) {
  const part::PadLayers layers = part::pad_layers(pad);
  std::vector<std::string> records;
  // One fill per reached layer, in the order top paste, bottom paste, top solder, bottom solder. A
  // pad that reaches none yields an empty vector.
  for (const auto& [reaches, layer] : {std::pair{layers.front.paste, kTopPaste}, std::pair{layers.back.paste, kBottomPaste},
                                       std::pair{layers.front.mask, kTopSolder}, std::pair{layers.back.mask, kBottomSolder}}) {
    if (!reaches) continue;
    // Only the 13-byte prefix comes from the track template. The body is zero-padded to 47 bytes
    // and gets no class pair.
    std::string body(reinterpret_cast<const char*>(kTrackBody), PrimitiveBody::kFirstField);
    body.resize(FillBody::kMinSize + 10, '\0');
    put_u8_at(body, PrimitiveBody::kLayer, layer);
    // The corners are the unrotated pad rectangle. Example: a 0.5 x 0.4 pad at (1, 2) spans x
    // 0.75..1.25 and stores y -1.8 and -2.2.
    put_i32_le_at(body, FillBody::kX1, convert_coord(pad.x_mm - pad.w_mm / 2));
    put_i32_le_at(body, FillBody::kY1, convert_coord(-(pad.y_mm - pad.h_mm / 2)));
    put_i32_le_at(body, FillBody::kX2, convert_coord(pad.x_mm + pad.w_mm / 2));
    put_i32_le_at(body, FillBody::kY2, convert_coord(-(pad.y_mm + pad.h_mm / 2)));
    put_f64_le_at(body, FillBody::kRotation, pad.rotation);  // counter-clockwise on screen, as a pad's
    records.push_back(push_pcb_record(PcbRecordType::kFill, body));
  }
  return records;
}

std::array<std::uint8_t, 16> primitive_guid(std::string_view component_name, std::uint32_t index) {
  // The seed depends on the index. Each name byte, then the index's four bytes from lowest, is
  // XORed in at bit 8k mod 64, then multiplied and xor-shifted.
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ index;
  std::uint64_t k = 0;
  const auto mix = [&](unsigned char byte) {
    h ^= static_cast<std::uint64_t>(byte) << ((8 * k) % 64);
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    ++k;
  };
  for (const char c : component_name) mix(static_cast<unsigned char>(c));
  for (int shift = 0; shift < 32; shift += 8) mix(static_cast<unsigned char>(index >> shift));
  std::array<std::uint8_t, 16> guid{};
  // Each of the 16 bytes is the top byte of the state after one more multiply-add step, so equal
  // inputs always give equal GUIDs.
  for (auto& byte : guid) {
    h = h * 0x5851F42D4C957F2DULL + 0x14057B7EF767814FULL;
    byte = static_cast<std::uint8_t>(h >> 56);
  }
  return guid;
}

}  // namespace zelt::altium
