#pragma once
// The symbol of a .SchLib: the records of its first component.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "altium/byte_cursor.hpp"
#include "altium/cfb_streams.hpp"
#include "base/error.hpp"
#include "part/symbol.hpp"

namespace zelt::altium {

// A component: its symbol, and its value when the Comment parameter gives
// one as literal text.
struct SchlibComponent {
  part::Symbol symbol;
  std::string value;
};

// The first component; "SchLib has no component Data stream" when the
// library holds none. `parts` as below.
Result<SchlibComponent> read_schlib_component(const CfbStreams& streams, std::size_t* parts = nullptr);

// The first component's symbol; "SchLib has no component Data stream" when
// the library holds none. `parts`, when given, gets the number of parts of
// a multi-part symbol (below).
Result<part::Symbol> read_schlib_symbol(const CfbStreams& streams, std::size_t* parts = nullptr);

// The records of one component's Data stream. `name` stands until a
// component record names the symbol. Records of kinds not read here, short
// or malformed ones are skipped. Only the normal display mode is read, and
// the parts of a multi-part symbol are placed side by side.
part::Symbol decode_schlib_records(std::string_view data, std::string name);

// The records of the component whose Data stream `data` is, its pins moved
// off the 10-mil grid by the PinFrac stream beside it when there is one.
// `data.path` ends with "/Data". `parts`, when given, gets how many parts
// hold something.
SchlibComponent decode_schlib_component(const CfbStreams& streams, const DataStream& data,
                                        std::size_t* parts = nullptr);

}  // namespace zelt::altium
