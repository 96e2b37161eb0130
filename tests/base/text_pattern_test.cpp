// The RE2 wrappers the text readers use: whitespace classes as the formats
// define them, absent against empty groups, literal prefixes and the walk.
#include "base/text_pattern.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zelt {
namespace {

TEST(TextPattern, WhitespaceClassIncludesVerticalTab) {
  EXPECT_EQ(widen_space_classes(R"(a\s+b\S\\s\d)"), R"(a[\t\n\v\f\r ]+b[^\t\n\v\f\r ]\\s\d)");
  static const TextPattern pattern(R"(\(at\s+(\S+)\))");
  auto m = first_match(pattern, "(at\v12)");
  ASSERT_TRUE(m);
  EXPECT_EQ((*m)[1], "12");
}

TEST(TextPattern, AbsentAndEmptyGroupsDiffer) {
  static const TextPattern pattern(R"re(\(pad\s+(?:"([^"]*)"|(\S+)))re");
  auto quoted = first_match(pattern, R"((pad "" smd))");
  ASSERT_TRUE(quoted);
  EXPECT_TRUE(quoted->has(1));
  EXPECT_FALSE(quoted->has(2));
  auto bare = first_match(pattern, "(pad 7 smd)");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->has(1));
  EXPECT_EQ((*bare)[2], "7");
}

TEST(TextPattern, LiteralPrefixes) {
  const std::pair<const char*, const char*> cases[] = {
      {R"re(<pin name="([^"]*)")re", "<pin name=\""},
      {R"re((?s)<symbol name="([^"]*)">(.*?)</symbol>)re", "<symbol name=\""},
      {R"re(\(pad\s+(\S+))re", "(pad"},
      {R"re(<deviceset\b.*?)re", "<deviceset"},
      {R"re(-?[\d.]+)re", ""},
      {R"re(ab?c)re", "a"},
      {R"re(^\(pad)re", ""},
      {R"re(ab|cd)re", ""},
      {R"re(x(a|b))re", "x"},
      {R"re([|(]a)re", ""},
  };
  for (auto [pattern, prefix] : cases) EXPECT_EQ(pattern_literal_prefix(pattern), prefix) << pattern;
}

TEST(TextPattern, WalkFindsTheSameMatchesAsAFullSearch) {
  // Near misses at the literal, a match straddling another candidate, an
  // alternation the prefix does not cover.
  static const TextPattern pin(R"re(<pin name="([^"]*)" x)re");
  MatchIterator it(pin, R"(<pin name="a" y <pin name="b" x <pin name="<pin name="c" x <pin name="d")");
  std::vector<std::string> names;
  while (auto m = it.next()) names.emplace_back((*m)[1]);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "c"}));

  static const TextPattern either(R"re(ab|cd)re");
  MatchIterator both(either, "cd ab cd");
  int count = 0;
  while (both.next()) ++count;
  EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace zelt
