/*
 * Reads EAGLE XML as plain text rather than through a parser. Start tags are found by name,
 * attribute values are cut out of a tag, and an element's body runs from its start tag to the
 * first end tag of the same name after it. next_element chains next_start_tag and element_from,
 * and each ElementSpan's end tells the caller where to search next. Every result is a view into
 * the text passed in, so that text must outlive it.
 */
#include "eagle/xml_tag.hpp"

namespace zelt::eagle {

namespace {

bool xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the end tag "</name>" starts at or after `from`.
std::size_t find_end_tag(std::string_view text, std::string_view name, std::size_t from) {
  // A "</" counts only when the name follows it directly and then ">", so "</pins>" never ends a
  // "pin" element.
  for (std::size_t at = text.find("</", from); at != std::string_view::npos; at = text.find("</", at + 2)) {
    if (text.compare(at + 2, name.size(), name) == 0 && at + 2 + name.size() < text.size() &&
        text[at + 2 + name.size()] == '>') {
      return at;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> tag_attribute(std::string_view tag, std::string_view name) {
  std::size_t i = 0;
  // Past the element name, when the tag still has it.
  if (!tag.empty() && tag.front() == '<') {
    while (i < tag.size() && !xml_space(tag[i]) && tag[i] != '>' && tag[i] != '/') ++i;
  }
  while (i < tag.size()) {
    while (i < tag.size() && (xml_space(tag[i]) || tag[i] == '/')) ++i;
    const std::size_t name_begin = i;
    while (i < tag.size() && !xml_space(tag[i]) && tag[i] != '=' && tag[i] != '>' && tag[i] != '/') ++i;
    const std::string_view attribute = tag.substr(name_begin, i - name_begin);
    while (i < tag.size() && xml_space(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') {
      // A bare word or the tag's end: no value to read here.
      if (i < tag.size() && tag[i] == '>') return std::nullopt;
      // Nothing was read here, so one character is stepped over; without this the loop would never
      // advance.
      if (i == name_begin) ++i;
      continue;
    }
    ++i;
    while (i < tag.size() && xml_space(tag[i])) ++i;
    // An unquoted value is not read; its characters are taken as further attribute names on the
    // next pass.
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
    const char quote = tag[i];
    const std::size_t close = tag.find(quote, i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    if (attribute == name) return tag.substr(i + 1, close - i - 1);
    // Skipping the whole quoted value means a matching word or a ">" inside it is never taken for
    // an attribute name or the tag's end.
    i = close + 1;
  }
  return std::nullopt;
}

std::string_view tag_attribute_or(std::string_view tag, std::string_view name, std::string_view fallback) {
  return tag_attribute(tag, name).value_or(fallback);
}

std::optional<std::string_view> next_start_tag(std::string_view text, std::string_view name, std::size_t from) {
  for (std::size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1)) {
    const std::size_t after = at + 1 + name.size();
    if (text.compare(at + 1, name.size(), name) != 0 || after >= text.size()) continue;
    const char next = text[after];
    if (!xml_space(next) && next != '/' && next != '>') continue;
    const std::size_t tag_end = text.find('>', after);
    return tag_end == std::string_view::npos ? text.substr(at) : text.substr(at, tag_end + 1 - at);
  }
  return std::nullopt;
}

std::optional<ElementSpan> next_element(std::string_view text, std::string_view name, std::size_t from) {
  if (auto tag = next_start_tag(text, name, from)) return element_from(text, name, *tag);
  return std::nullopt;
}

ElementSpan element_from(std::string_view text, std::string_view name, std::string_view start_tag) {
  // The start tag's offset comes from its pointer, so start_tag must be a slice of this same text.
  const std::size_t at = static_cast<std::size_t>(start_tag.data() - text.data());
  // A start tag that never reaches ">" has no body, and the search resumes at the end of the text.
  if (start_tag.back() != '>') return ElementSpan{start_tag, {}, text.size()};
  const std::size_t tag_end = at + start_tag.size() - 1;
  ElementSpan span{start_tag, {}, tag_end + 1};
  if (text[tag_end - 1] == '/') return span;
  const std::size_t end = find_end_tag(text, name, tag_end + 1);
  if (end == std::string_view::npos) {
    span.body = text.substr(tag_end + 1);
    span.end = text.size();
  } else {
    span.body = text.substr(tag_end + 1, end - tag_end - 1);
    // Resume past the end tag: "</" and ">" add 3 to the name, so for "pin" the span ends 6 bytes
    // after the end tag starts.
    span.end = end + name.size() + 3;
  }
  return span;
}

bool empty_pair_at(std::string_view text, std::size_t at, std::string_view open, std::string_view close) {
  if (text.compare(at, open.size(), open) != 0) return false;
  std::size_t i = at + open.size();
  while (i < text.size() && xml_space(text[i])) ++i;
  return text.compare(i, close.size(), close) == 0;
}

}  // namespace zelt::eagle
