#pragma once
// Start tags as EAGLE and Fusion 360 write them: attributes in any order,
// those that hold their default left out, extra ones (`urn`,
// `library_version`, `locally_modified`, ...) anywhere, and white space
// (line feeds included) between them.
#include <optional>
#include <string_view>

namespace zelt::eagle {

// The raw value of the attribute `name` of a start tag ("<pin name=... />"
// or only its attribute part); nothing when the tag does not carry it.
// Values are returned as written, entities and all. Linear in the tag.
std::optional<std::string_view> tag_attribute(std::string_view tag, std::string_view name);

// `tag_attribute`, or `fallback` when the attribute is left out.
std::string_view tag_attribute_or(std::string_view tag, std::string_view name, std::string_view fallback);

// One element found in a text: its start tag and what lies between it and
// its end tag (empty for a self-closing tag; up to the end of the text for
// one that is never closed).
struct ElementSpan {
  std::string_view start_tag;
  std::string_view body;
  std::size_t end = 0;  // where a search for the next element resumes
};

// The next start tag called `name` at or after `from`: "<name" followed by
// white space, "/" or ">", so `<pin` never finds `<pins>` or `<pinref`. It
// runs to the first ">" (to the end of a text that has none).
std::optional<std::string_view> next_start_tag(std::string_view text, std::string_view name, std::size_t from);

// The element a start tag (a slice of `text`) opens, up to its end tag.
ElementSpan element_from(std::string_view text, std::string_view name, std::string_view start_tag);

// The next element called `name` at or after `from`: the next start tag and
// what it holds.
std::optional<ElementSpan> next_element(std::string_view text, std::string_view name, std::size_t from);

// Whether `text` from `at` is `open`, only white space, then `close`: EAGLE
// writes an empty section on two lines.
bool empty_pair_at(std::string_view text, std::size_t at, std::string_view open, std::string_view close);

}  // namespace zelt::eagle
