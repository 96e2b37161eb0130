// The .PcbLib writer: unit conversion, the track, arc and pad records byte
// for byte, primitive GUIDs, the component table of /Library/Data, and the
// whole file read back through the compound-file layer.
#include "altium/pcblib_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "altium/compound_file.hpp"
#include "altium/hex_text.hpp"
#include "altium/pcb_records.hpp"
#include "altium/pcblib_reader.hpp"
#include "altium/text_record.hpp"
#include "base/assets.hpp"
#include "support/altium_samples.hpp"

namespace zelt::altium {
namespace {

using test::hex;

// Little-endian u32 at an offset: the bytes 01 02 03 04 give 0x04030201. at + 4 must stay within
// the bytes.
std::uint32_t u32_at(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Writes the low byte first, so u32(27) is 1B 00 00 00, the inverse of u32_at.
std::string u32(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
  return out;
}

// A component table entry: u32 (length + 1), the length byte, the name.
std::string entry(const std::string& name) {
  // entry("QFN-9") is u32(6), the byte 5, then "QFN-9".
  return u32(static_cast<std::uint32_t>(name.size() + 1)) + static_cast<char>(name.size()) + name;
}

TEST(PcbUnits, ConvertRoundsAndSaturates) {
  // 1.27 mm becomes 500000 file units, so one unit is 2.54e-6 mm.
  EXPECT_EQ(convert_coord(1.27), 500000);
  EXPECT_EQ(convert_coord(-1.27), -500000);
  // Coordinates out of int32 range saturate to its limits, and NaN becomes 0.
  EXPECT_EQ(convert_coord(1e6), 2147483647);
  EXPECT_EQ(convert_coord(-1e6), -2147483647 - 1);
  EXPECT_EQ(convert_coord(NAN), 0);
  // Sizes are unsigned: a negative size clamps to 0 and a large one to the u32 maximum.
  EXPECT_EQ(convert_size(-1), 0u);
  EXPECT_EQ(convert_size(1e9), 4294967295u);
  // 0.8 / 2.54e-6 = 314960.6, which rounds to 314961; 0.05 gives 19685.04, which rounds to 19685.
  EXPECT_EQ(convert_size(0.8), 314961u);
  EXPECT_EQ(convert_size(0.05), 19685u);
}

TEST(PcbRecords, TrackAndArcBytes) {
  // Each record starts with a type byte and a u32 body length. Here 0x31 = 49 = 13 + 16 + 12 + 8
  // bytes over the body's lines.
  EXPECT_EQ(hex(write_track_record(part::SilkLayer{}, 0, 0, 1.27, -1.27, 0.254)),
            "04 31 00 00 00 "
            "21 0C 00 FF FF FF FF FF FF FF FF FF FF "  // silk: Top Overlay
            "00 00 00 00 00 00 00 00 20 A1 07 00 20 A1 07 00 "  // (0, 0) to (500000, 500000): y flipped
            "A0 86 01 00 00 00 00 00 00 00 00 00 "
            "06 00 03 01 00 00 00 00");
  // The arc's body is 0x3C = 60 bytes. Its centre (0, 1.27) lands at y = -500000, and its 0.05 mm
  // width is the 19685 = 0x4CE5 that convert_size gives.
  EXPECT_EQ(hex(write_arc_record(part::CourtyardLayer{}, 0, 1.27, 1.27, 0, 360, 0.05)),
            "01 3C 00 00 00 "
            "47 0C 00 FF FF FF FF FF FF FF FF FF FF "
            "00 00 00 00 E0 5E F8 FF 20 A1 07 00 "
            "00 00 00 00 00 00 00 00 00 00 00 00 00 80 76 40 "
            "E5 4C 00 00 00 00 00 00 00 00 00 "
            "0F 00 02 01 00 00 00 00");
}

TEST(PcbRecords, LayerByteAndClassPairByRole) {
  struct Case {
    part::FpLayer layer;
    int byte, number, kind;
  };
  // Each layer role gives a layer byte and a pair of values near the end of the body. Other layers
  // 57 and 72 get their own pair, while 56, 73 and 0 take silk's pair 6 and 3.
  const Case cases[] = {
      {part::SilkLayer{}, 33, 6, 3},        {part::FabLayer{}, 69, 13, 2},       {part::CourtyardLayer{}, 71, 15, 2},
      {part::CopperLayer{}, 1, 1, 1},       {part::OtherLayer{57}, 57, 1, 2},    {part::OtherLayer{72}, 72, 16, 2},
      {part::OtherLayer{56}, 56, 6, 3},     {part::OtherLayer{73}, 73, 6, 3},    {part::OtherLayer{0}, 0, 6, 3},
  };
  for (const auto& c : cases) {
    for (const std::string& record :
         {write_track_record(c.layer, 0, 0, 1, 1, 0.1), write_arc_record(c.layer, 0, 0, 1, 0, 90, 0.1)}) {
      // Dropping the type byte and the u32 length leaves the body. The pair sits 8 and 6 bytes
      // before its end, as "06 00 03 01 00 00 00 00" in the silk track above shows.
      const std::string body = record.substr(5);
      EXPECT_EQ(static_cast<unsigned char>(body[0]), c.byte);
      EXPECT_EQ(static_cast<unsigned char>(body[body.size() - 8]), c.number);
      // Tracks and arcs on the same layer carry the same byte and pair.
      EXPECT_EQ(static_cast<unsigned char>(body[body.size() - 6]), c.kind);
    }
  }
}

TEST(PcbRecords, PadFromTheModelGeometry) {
  // A model made of 0xEE bytes shows which geometry bytes are copied from the template pad and
  // which the writer fills in.
  const std::string model(202, '\xEE');
  // A width of -1 is clamped to 0, and the 0.8 mm drill makes this a drilled pad.
  const std::string record = write_pad_record(model, part::Pad{"A1", 1.27, 1.27, -1, 0.5, 0.8, 45, "oval"});
  // With the two-byte number "A1", the geometry sub-record starts at offset 31. With the one-byte
  // "1" used below it starts at 30, which is why the checks read pad[30] and pad[30 + 49].
  EXPECT_EQ(hex(record.substr(0, 31)),
            "02 03 00 00 00 02 41 31 01 00 00 00 00 05 00 00 00 04 7C 26 7C 30 01 00 00 00 00 CA 00 00 00");
  // The record is the 31-byte head, 202 bytes of geometry, then an empty size-and-shape block that
  // is just its u32 length of 0.
  ASSERT_EQ(record.size(), 31u + 202 + 4);
  EXPECT_EQ(record.substr(233), u32(0));
  const std::string g = record.substr(31, 202);
  EXPECT_EQ(hex(g.substr(0, 1)), "4A");  // drilled: Multi-Layer
  // Bytes 1..12 and everything from 60 on are the model's own; only byte 0 and bytes 13..59 are
  // written.
  EXPECT_EQ(g.substr(1, 12), model.substr(1, 12));
  EXPECT_EQ(hex(g.substr(13, 47)),
            "20 A1 07 00 E0 5E F8 FF "                 // x, y
            "00 00 00 00 F2 00 03 00 00 00 00 00 F2 00 03 00 00 00 00 00 F2 00 03 00 "  // sizes, width cut to 0
            "51 CE 04 00 01 01 01 00 00 00 00 00 80 46 40");  // hole, shapes, 45 degrees
  EXPECT_EQ(g.substr(60), model.substr(60));

  // Each shape maps to a code. circle, oval and roundrect give 1; rect in either case and
  // trapezoid give 2.
  const std::pair<std::string, int> shapes[] = {{"circle", 1}, {"oval", 1}, {"roundrect", 1},
                                                {"rect", 2},   {"Rect", 2}, {"trapezoid", 2}};
  for (const auto& [shape, code] : shapes) {
    const std::string pad = write_pad_record(model, part::Pad{"1", 0, 0, 1, 1, 0, 0, shape});
    EXPECT_EQ(static_cast<unsigned char>(pad[30]), 1) << "no hole: Top Layer";
    EXPECT_EQ(static_cast<unsigned char>(pad[30 + 49]), code) << shape;
  }
}

// A rounded rectangle is a round pad whose size-and-shape block gives the
// alternative shape and the corner radius: the block Altium itself wrote for
// a 0.5 mm square pad with corners of 50 percent.
TEST(PcbRecords, RoundedRectangleAsAltiumWritesIt) {
  // The test needs the shared sample directory and is skipped, not failed, when it is absent.
  if (!test::altium_samples_dir()) GTEST_SKIP() << "no shared/altium-samples beside the checkout";
  std::ifstream in(*test::altium_samples_dir() / "pcblib" / "pads.txt");
  std::string line, altiums;
  // The last token on a line containing "RRect 50%" is a hex dump of one pad; if several lines
  // match, the last one wins.
  while (std::getline(in, line))
    if (line.find("RRect 50%") != std::string::npos) altiums = line.substr(line.rfind(' ') + 1);
  ASSERT_FALSE(altiums.empty());
  // The sample's block (its length first) in the pairs `hex` writes.
  std::string expected;
  // Starting where the block's length field begins in the dump, this takes kSize + 4 bytes two hex
  // digits at a time, spaced as `hex` spaces them: n bytes make 3n - 1 characters.
  for (std::size_t at = altiums.find("8b020000"); expected.size() < 3 * (PadSizeAndShape::kSize + 4) - 1; at += 2)
    expected += (expected.empty() ? "" : " ") + altiums.substr(at, 2);
  // `hex` writes uppercase digits, so the sample's are raised to match.
  for (auto& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string model(202, '\xEE');
  const std::string pad = write_pad_record(model, part::Pad{"1", 0, 0, 0.5, 0.5, 0, 0, "roundrect"});
  // The shape byte stays round; the rounded rectangle lives only in the trailing block.
  EXPECT_EQ(static_cast<unsigned char>(pad[30 + 49]), kPadRound);
  // The block and its length are compared byte for byte with what the sample holds.
  EXPECT_EQ(hex(pad.substr(pad.size() - PadSizeAndShape::kSize - 4)), expected);
  // Other shapes keep an empty block.
  const std::string rect = write_pad_record(model, part::Pad{"1", 0, 0, 0.5, 0.5, 0, 0, "rect"});
  // Any shape other than roundrect ends with a block length of 0 and no block.
  EXPECT_EQ(rect.substr(rect.size() - 4), u32(0));
}

TEST(PcbRecords, PrimitiveGuids) {
  // Renders a 16-byte GUID in the same spaced hex.
  const auto as_hex = [](const std::array<std::uint8_t, 16>& g) {
    return hex(std::string_view(reinterpret_cast<const char*>(g.data()), g.size()));
  };
  // The GUIDs depend on the footprint name and the primitive index. Fixed values catch any change,
  // and index 3 differs from index 0 for the same name.
  EXPECT_EQ(as_hex(primitive_guid("", 0)), "AF 1C CA 87 79 F5 6D 33 F6 DB 73 78 4B 7A 29 0E");
  EXPECT_EQ(as_hex(primitive_guid("QFN-9", 0)), "F0 D8 9C F9 77 87 30 F3 08 30 FB 43 B7 15 98 F2");
  EXPECT_EQ(as_hex(primitive_guid("QFN-9", 3)), "15 6E 80 49 D0 00 78 5C 35 02 E7 BA 13 74 21 93");
}

TEST(LibraryData, ComponentTableIsFoundOnlyWhenItEndsTheStream) {
  // A text record followed by a two-entry component table.
  const std::string text = frame_text_record("|KIND=Protel_Advanced_PCB_Library|COUNT=2");
  const std::string table = u32(2) + entry("PCBComponent_1") + entry("REFFP");
  // The table is found at the offset where the text record ends.
  EXPECT_EQ(find_component_table(text + table), text.size());
  // A stream that is nothing but a table gives offset 0.
  EXPECT_EQ(find_component_table(u32(1) + entry("X")), 0u);
  // Trailing bytes after the table, a count of zero, or fewer entries than the count all give no
  // table.
  EXPECT_FALSE(find_component_table(text + table + "x"));
  EXPECT_FALSE(find_component_table(text + u32(0)));
  EXPECT_FALSE(find_component_table(text + u32(2) + entry("ONLY_ONE")));
  std::string bad_length_byte = text + u32(1) + entry("AB");
  // The entry's length byte, 2, is set to 5 so that it disagrees with its u32 length of 3.
  bad_length_byte[bad_length_byte.size() - 3] = 5;
  EXPECT_FALSE(find_component_table(bad_length_byte));
  // 65 one-letter entries take 4 + 65 × 6 = 394 bytes, and they are refused.
  std::string many = text + u32(65);
  for (int i = 0; i < 65; ++i) many += entry("A");
  EXPECT_FALSE(find_component_table(many));
  // Each entry here is 4 + 1 + 8 = 13 bytes. The count of 40 is below the 65 above, yet the table
  // is still refused.
  std::string far = text + u32(40);
  for (int i = 0; i < 40; ++i) far += entry("ABCDEFGH");  // starts 524 bytes before the end
  EXPECT_FALSE(find_component_table(far));
  EXPECT_FALSE(find_component_table(""));
}

// One record as primitives_of splits it, keeping only the sub-records the tests look at.
struct Primitive {
  int type;
  std::string first;  // first sub-record
  std::string fifth;  // pads only: the geometry
};

// Walks a component Data stream: a u32 header length, then the name with its length byte at offset
// 4, inside that header. Records follow, each a type byte and u32-length-prefixed sub-records: six
// for a pad (type 2), one for any other type. The name comes back through `name`.
std::vector<Primitive> primitives_of(const std::string& data, std::string& name) {
  const std::uint32_t header = u32_at(data, 0);
  name = data.substr(5, static_cast<unsigned char>(data[4]));
  std::vector<Primitive> out;
  // Records begin after the u32 and the header bytes; a header of 6 for "QFN-9" puts the first
  // record at offset 10.
  std::size_t at = 4 + header;
  while (at < data.size()) {
    Primitive p{data[at++], {}, {}};
    for (int sub = 1; sub <= (p.type == 2 ? 6 : 1); ++sub) {
      const std::uint32_t n = u32_at(data, at);
      if (sub == 1) p.first = data.substr(at + 4, n);
      if (sub == 5) p.fifth = data.substr(at + 4, n);
      at += 4 + n;
    }
    out.push_back(p);
  }
  // The walk must land exactly on the end; a length that overshoots shows up here.
  EXPECT_EQ(at, data.size());
  return out;
}

// Every entry of a compound file by path, with storages given as "<storage>". If the file does not
// open, the failure is recorded and an empty map comes back, so later lookups read empty strings.
std::map<std::string, std::string> streams_of(const std::string& bytes) {
  auto file = CompoundReader::open(bytes);
  EXPECT_TRUE(file) << file.error().to_string();
  std::map<std::string, std::string> out;
  if (!file) return out;
  for (const auto& e : file->walk())
    out[e.path] = e.is_storage ? std::string("<storage>") : *file->read_stream(e.path);
  return out;
}

// Two pads (a rect and a drilled circle), a rectangle on the fab layer, an arc on layer 57 and a
// silk circle. The rectangle becomes four tracks in the output.
part::Footprint rich_footprint() {
  part::Footprint f;
  f.name = "QFN-9";
  f.pads = {{"1", -1.5, -0.65, 0.8, 0.3, 0, 0, "rect"}, {"M1", -3, 0, 1.6, 1.6, 0.8, 0, "circle"}};
  f.graphics = {part::FpRect{part::FabLayer{}, -1, -1, 1, 1, 0.1},
                part::FpArc{part::OtherLayer{57}, 0, 0, 2, 30, 120, 0.1},
                part::FpCircle{part::SilkLayer{}, 1, 1, 0.2, 0.1}};
  return f;
}

TEST(PcbLibFile, TemplateStreamsAndOneComponentReadBack) {
  auto bytes = write_pcblib(rich_footprint());
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  auto streams = streams_of(*bytes);
  // The template the writer starts from, read the same way for comparison.
  auto reference = streams_of(std::string(assets::get("altium/pcblib_template.PcbLib")));

  // Every library stream of the template, no template component, one new one.
  for (const auto& [path, content] : reference) {
    // REFFP and PCBComponent_1 are the template's own components, and they must be gone.
    const bool component = path.starts_with("/REFFP") || path.starts_with("/PCBComponent_1");
    EXPECT_EQ(streams.count(path), component ? 0u : 1u) << path;
    // /Library/Data and ComponentParamsTOC are rewritten for the new component; every other
    // template stream is copied byte for byte.
    if (!component && !path.starts_with("/Library/Data") && !path.starts_with("/Library/ComponentParamsTOC")) {
      EXPECT_EQ(streams[path], content) << path;
    }
  }
  // The template's header: its format name, version and library UniqueID.
  EXPECT_EQ(streams["/FileHeader"], u32(27) + "\x1B" "PCB 6.0 Binary Library File" +
                                        std::string("\x0A\xD7\xA3\x70\x3D\x0A\x14\x40", 8) + u32(8) +
                                        "\x08" "LKEIADXC");
  // The component's storage and streams, in the map's sorted order.
  std::vector<std::string> own;
  for (const auto& [path, content] : streams)
    if (path.starts_with("/QFN-9")) own.push_back(path);
  EXPECT_EQ(own, (std::vector<std::string>{"/QFN-9", "/QFN-9/Data", "/QFN-9/Header", "/QFN-9/Parameters",
                                           "/QFN-9/PrimitiveGuids", "/QFN-9/PrimitiveGuids/Data",
                                           "/QFN-9/PrimitiveGuids/Header", "/QFN-9/UniqueIDPrimitiveInformation",
                                           "/QFN-9/UniqueIDPrimitiveInformation/Data",
                                           "/QFN-9/UniqueIDPrimitiveInformation/Header", "/QFN-9/WideStrings"}));

  const std::string& library = streams["/Library/Data"];
  const std::string& old_library = reference["/Library/Data"];
  // The template's text is kept up to its component table, and that table is replaced by a
  // one-entry table.
  const std::size_t table = *find_component_table(old_library);
  EXPECT_EQ(library, old_library.substr(0, table) + u32(1) + entry("QFN-9"));
  // One component in the table of contents.
  EXPECT_EQ(streams["/Library/ComponentParamsTOC/Header"], u32(1));
  EXPECT_EQ(streams["/Library/ComponentParamsTOC/Data"],
            frame_text_record("Name=QFN-9|Pad Count=2|Height=0|Description=\r\n"));

  std::string name;
  const auto primitives = primitives_of(streams["/QFN-9/Data"], name);
  EXPECT_EQ(name, "QFN-9");
  std::string types;
  // One digit per primitive type, in stream order.
  for (const auto& p : primitives) types += std::to_string(p.type);
  EXPECT_EQ(types, "2244441" "1");  // two pads, the rect's four tracks, the arc, the circle
  // Pad M1's first sub-record begins with its name, as a length byte and the text.
  EXPECT_EQ(primitives[1].first, std::string("\x02M1", 3));
  // A pad is the template's first pad with its own fields written in.
  std::string reference_name;
  // The template's first REFFP primitive is a pad, and its geometry is the model the writer copies
  // into each pad.
  const std::string model = primitives_of(reference["/REFFP/Data"], reference_name)[0].fifth;
  ASSERT_EQ(model.size(), 202u);
  // Apart from byte 0 and bytes 13..59, the first pad's geometry matches the model.
  EXPECT_EQ(primitives[0].fifth.substr(60), model.substr(60));
  EXPECT_EQ(primitives[0].fifth.substr(1, 12), model.substr(1, 12));
  // The arc from 30 to 120 degrees sweeps from -120 to -30 once y is flipped.
  double start = 0, end = 0;
  // The arc is record 6, after two pads and four tracks. Its start and end angles are doubles at
  // offsets 25 and 33 of its first sub-record.
  std::memcpy(&start, primitives[6].first.data() + 25, 8);
  std::memcpy(&end, primitives[6].first.data() + 33, 8);
  // Flipping y turns 30..120 into -120..-30, start and end swapping places.
  EXPECT_EQ(start, -120.0);
  EXPECT_EQ(end, -30.0);

  // 8 primitives: 2 pads, 4 tracks, 1 arc and 1 circle.
  const std::uint32_t n = 8;
  EXPECT_EQ(streams["/QFN-9/Header"], u32(n));
  EXPECT_EQ(streams["/QFN-9/Parameters"],
            frame_text_record("|PATTERN=QFN-9|HEIGHT=0mil|DESCRIPTION=|ITEMGUID=|REVISIONGUID="));
  EXPECT_EQ(streams["/QFN-9/WideStrings"], std::string("\x01\0\0\0\0", 5));
  // PrimitiveGuids has one more row than there are primitives: 9 rows of 24 bytes, each a u32
  // kind, a u32 index and a 16-byte GUID.
  EXPECT_EQ(streams["/QFN-9/PrimitiveGuids/Header"], u32(n + 1));
  const std::string& guids = streams["/QFN-9/PrimitiveGuids/Data"];
  ASSERT_EQ(guids.size(), 24u * (n + 1));
  // The first row, (85, 0), precedes the primitives. Then come pads (kind 2), tracks (4), and the
  // arc and circle (1), with indexes 0..7.
  const std::pair<std::uint32_t, std::uint32_t> kinds[] = {{85, 0}, {2, 0}, {2, 1}, {4, 2}, {4, 3},
                                                            {4, 4},  {4, 5}, {1, 6}, {1, 7}};
  for (std::size_t i = 0; i <= n; ++i) {
    // Each row's GUID is primitive_guid of the name and the row's position, not the index stored
    // in that row.
    EXPECT_EQ(u32_at(guids, 24 * i), kinds[i].first) << i;
    EXPECT_EQ(u32_at(guids, 24 * i + 4), kinds[i].second) << i;
    const auto guid = primitive_guid("QFN-9", static_cast<std::uint32_t>(i));
    EXPECT_EQ(guids.substr(24 * i + 8, 16), std::string(reinterpret_cast<const char*>(guid.data()), 16)) << i;
  }
  // Unlike PrimitiveGuids, this header counts only the 8 primitives.
  EXPECT_EQ(streams["/QFN-9/UniqueIDPrimitiveInformation/Header"], u32(n));
  const std::string& ids = streams["/QFN-9/UniqueIDPrimitiveInformation/Data"];
  // One framed text record per primitive names its index and object kind. Index 7 is the circle,
  // which is written as an Arc.
  EXPECT_EQ(ids.substr(0, 54), frame_text_record("|PRIMITIVEINDEX=0|PRIMITIVEOBJECTID=Pad|UNIQUEID="));
  EXPECT_NE(ids.find("|PRIMITIVEINDEX=5|PRIMITIVEOBJECTID=Track|UNIQUEID="), std::string::npos);
  EXPECT_NE(ids.find("|PRIMITIVEINDEX=7|PRIMITIVEOBJECTID=Arc|UNIQUEID="), std::string::npos);
}

// What a pad needs on a board goes into Altium's pad record (plated flag,
// slot, bottom layer, tenting, paste expansion) and a window without copper
// becomes a fill; reading the library gives each back.
TEST(PcbLibFile, HolesSlotsSidesAndWindowsReadBack) {
  using Names = std::vector<std::string>;
  part::Footprint f;
  f.name = "BOARD";
  // The pads cover an unnamed unplated hole, two slots with drill_h set (one turned 90 degrees), a
  // pad on B.Cu only, a pad on F.Cu and F.Mask, a pad on all copper, and an unnamed window on
  // F.Paste only.
  f.pads = {
      {"", 0, 0, 3.2, 3.2, 3.2, 0, "circle", false},
      {"S1", 1, 0, 1, 2.1, 0.6, 0, "oval", std::nullopt, 1.7},
      {"S2", 2, 0, 2.1, 1, 1.7, 90, "oval", std::nullopt, 0.6},
      {"25", 0, 1, 3, 7, 0, 0, "rect", std::nullopt, std::nullopt, Names{"B.Cu"}},
      {"26", 0, 2, 3, 7, 0, 0, "rect", std::nullopt, std::nullopt, Names{"F.Cu", "F.Mask"}},
      {"V", 0, 3, 0.6, 0.6, 0.3, 0, "circle", std::nullopt, std::nullopt, Names{"*.Cu"}},
      {"", 0.5, -1, 1, 2, 0, 0, "rect", std::nullopt, std::nullopt, Names{"F.Paste"}},
  };
  auto bytes = write_pcblib(f);
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  auto streams = streams_of(*bytes);
  // The component's Data stream is decoded again, named after its storage.
  auto back = decode_pcblib_records(streams["/BOARD/Data"], "BOARD");
  ASSERT_TRUE(back) << back.error().to_string();
  // The paste-only window comes back among the pads, so the counts match.
  ASSERT_EQ(back->pads.size(), f.pads.size());
  for (std::size_t i = 0; i < f.pads.size(); ++i) {
    const part::Pad &was = f.pads[i], &pad = back->pads[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(pad.number, was.number);
    // The tolerance is 1e-5 mm because one file unit is 2.54e-6 mm, so rounding moves a value by
    // at most 1.27e-6 mm.
    EXPECT_NEAR(pad.x_mm, was.x_mm, 1e-5);
    EXPECT_NEAR(pad.y_mm, was.y_mm, 1e-5);
    EXPECT_NEAR(pad.w_mm, was.w_mm, 1e-5);
    EXPECT_NEAR(pad.drill_mm, was.drill_mm, 1e-5);
    // An absent drill_h compares as 0 on both sides.
    EXPECT_NEAR(pad.drill_h_mm.value_or(0), was.drill_h_mm.value_or(0), 1e-5);
    EXPECT_EQ(pad.plated, was.plated);
    EXPECT_EQ(pad.layers, was.layers);
  }
  std::string name;
  std::string types;
  for (const auto& p : primitives_of(streams["/BOARD/Data"], name)) types += std::to_string(p.type);
  // Six pad records, then one fill (type 6) for the window.
  EXPECT_EQ(types, "2222226");
  // The window is a fill, not a pad Altium would count.
  EXPECT_NE(streams["/Library/ComponentParamsTOC/Data"].find("|Pad Count=6|"), std::string::npos);
}

TEST(PcbLibFile, EmptyNestedAndLongNames) {
  auto bytes = write_pcblib(part::Footprint{"EMPTY", {}, {}});
  ASSERT_TRUE(bytes);
  auto streams = streams_of(*bytes);
  // An empty footprint's Data stream is its name header and no records.
  EXPECT_EQ(streams["/EMPTY/Data"], entry("EMPTY"));
  EXPECT_EQ(streams["/EMPTY/Header"], u32(0));
  // Even with no primitives, PrimitiveGuids keeps its leading row of 24 bytes.
  EXPECT_EQ(streams["/EMPTY/PrimitiveGuids/Header"], u32(1));
  EXPECT_EQ(streams["/EMPTY/PrimitiveGuids/Data"].size(), 24u);
  // No primitives means no UniqueID records.
  EXPECT_EQ(streams["/EMPTY/UniqueIDPrimitiveInformation/Data"], "");

  bytes = write_pcblib(part::Footprint{"Conn/2/x", {}, {}});
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  streams = streams_of(*bytes);
  // A "/" in the name makes no nested storages.
  EXPECT_FALSE(streams.contains("/Conn"));
  // The storage takes "_" for each "/", while the Data header keeps the name as given.
  EXPECT_EQ(streams["/Conn_2_x/Data"], entry("Conn/2/x"));

  // Storage names hold 31 characters; the component keeps its whole name.
  const std::string long_name = "QFN-32-1EP_5x5mm_P0.5mm_EP3.45x3.45mm";
  bytes = write_pcblib(part::Footprint{long_name, {}, {}});
  ASSERT_TRUE(bytes);
  streams = streams_of(*bytes);
  // The 37-character name is cut to 31 for the storage only.
  EXPECT_EQ(streams["/" + long_name.substr(0, 31) + "/Data"], entry(long_name));
}

TEST(PcbLibFile, RefusesNamesThatDoNotFitOrClash) {
  const std::string long_text(256, 'x');
  // These are names over 255 bytes, and component names that collide with the template's own
  // entries. "Library" reaches the existing /Library storage and fails only on its Data stream.
  // "fileheader" collides with /FileHeader, because compound-file names compare without regard to
  // case.
  const std::pair<part::Footprint, std::string> cases[] = {
      {{long_text, {}, {}}, "footprint name of 256 bytes does not fit a .PcbLib component (255 at most)"},
      {{"F", {{long_text, 0, 0, 1, 1, 0, 0, "rect"}}, {}},
       "a pad number of 256 bytes does not fit a .PcbLib pad (255 at most)"},
      {{"Library", {}, {}}, "create stream /Library/Data: an entry named Data is already in /Library"},
      {{"fileheader", {}, {}}, "create storage /fileheader: an entry named fileheader is already in /"},
  };
  for (const auto& [footprint, error] : cases) {
    auto bytes = write_pcblib(footprint);
    ASSERT_FALSE(bytes) << footprint.name;
    // Each failure is reported with the exact message and no bytes.
    EXPECT_EQ(bytes.error().to_string(), error);
  }
}

}  // namespace
}  // namespace zelt::altium
