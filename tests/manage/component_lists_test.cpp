/*
 * Checks the manager's component list endpoints through the ManagerWorld fixture. The fixture
 * serves GET requests, lets a test set up local parts, a whoami identity and canned wiki replies,
 * and records external calls such as curl. The tabs depend on the identity. The local tab pages
 * over local parts, and the public tab pages through live wiki page lists or searches. The mine
 * and org tabs filter one cached full list. Each reply carries items, a more flag and a next
 * offset.
 */
#include "manage/component_lists.hpp"

#include <nlohmann/json.hpp>

#include "manage/fake_world.hpp"

namespace zelt::test {
namespace {

using nlohmann::json;

using ComponentLists = ManagerWorld;

// Joins item ids with commas in reply order, for compact comparisons.
std::string ids_of(const json& reply) {
  std::string ids;
  for (const auto& item : reply["items"]) ids += (ids.empty() ? "" : ",") + item["id"].get<std::string>();
  return ids;
}

TEST_F(ComponentLists, TabsFollowTheIdentity) {
  EXPECT_EQ(get("/api/tabs").body,
            R"({"status":"ok","tabs":[{"key":"local","label":"Local","source":"local"},)"
            R"({"key":"public","label":"Public","source":"wiki"}]})");
  // Once whoami names a user and an org, a "mine" tab labelled with the display name and one
  // "org:<name>" tab per org sit between Local and Public, even for a fresh ManagerState.
  whoami(R"({"data":{"user":{"displayName":"Ada"},"orgs":[{"name":"Acme"}]}})");
  manage::ManagerState fresh;
  EXPECT_EQ(manage::component_tabs(fresh).dump(),
            R"({"status":"ok","tabs":[{"key":"local","label":"Local","source":"local"},)"
            R"({"key":"mine","label":"Ada","source":"wiki"},{"key":"org:Acme","label":"Acme","source":"wiki"},)"
            R"({"key":"public","label":"Public","source":"wiki"}]})");
}

TEST_F(ComponentLists, LocalTabPagesSearchesAndCountsTheWholeList) {
  // 120 R parts plus one part whose name starts with the UTF-8 bytes for É, used to check
  // case-insensitive search beyond ASCII.
  for (int i = 0; i < 120; ++i) local_part("R" + std::to_string(1000 + i), {{"kicad_sym", ""}});
  local_part("\xC3\x89tude", {{"kicad_mod", ""}});
  // Worked cases over the 121 parts. Offset 100 with limit 50 leaves 20 items and gives next 150.
  // A limit of "abc" falls back to 50. A decoded "+100" becomes " 100" and reads as offset 0.
  // Offset -3 becomes 0 and limit 500 is capped at 100. Limit 0 returns nothing but still reports
  // more. The largest uint64 offset returns next unchanged, without wrapping.
  const struct {
    const char* query;
    std::size_t items;
    bool more;
    std::uint64_t next;
  } cases[] = {
      {"tab=local&offset=100&limit=50&q=r", 20, false, 150},
      {"tab=local&offset=%2B100&limit=abc&q=R", 20, false, 150},
      {"tab=local&offset=+100", 50, true, 50},  // "+" is a space once decoded,
      {"tab=local&offset=-3&limit=500", 100, true, 100},
      {"tab=local&limit=0", 0, true, 0},
      {"tab=local&q=%C3%A9T", 1, false, 50},
      {"tab=local&offset=18446744073709551615&limit=7", 0, false, 18446744073709551615u},
  };
  for (const auto& c : cases) {
    const json reply = json::parse(get(std::string("/api/list?") + c.query).body);
    EXPECT_EQ(reply["items"].size(), c.items) << c.query;
    EXPECT_EQ(reply["more"], c.more) << c.query;
    EXPECT_EQ(reply["next"], c.next) << c.query;
  }
  // The first local part, with its token built as "local:" plus its id. Keys appear in
  // alphabetical order.
  EXPECT_EQ(get("/api/list?tab=local&limit=1").body,
            R"({"items":[{"id":"R1000","source":"local","title":"R1000","token":"local:R1000"}],)"
            R"("more":true,"next":1,"status":"ok"})");
}

// The canned replies stand for the wiki. A full first page of 50 gives more true and next 50. A
// short second page of 3 gives more false and next 53. A page without a slug gets an empty id, and
// a non-string title falls back to the slug.
TEST_F(ComponentLists, PublicTabPagesThroughTheLiveWikiAndSearchesWithoutOffset) {
  std::string full;
  for (int i = 0; i < 50; ++i) full += (i ? "," : "") + ("{\"slug\":\"s" + std::to_string(i) + "\"}");
  reply("/api/v1/pages?type=component&limit=50&offset=0", "{\"pages\":[" + full + "]}");
  reply("/api/v1/pages?type=component&limit=50&offset=50",
        R"({"pages":[{"slug":"a","title":"Alpha"},{"title":"no slug"},{"slug":"c","title":3}]})");
  reply("/api/v1/search?q=ESP%2032&type=component&limit=50", R"({"results":[{"slug":"esp"},{"slug":"esp2"}]})");
  const std::string first = get("/api/list").body;
  EXPECT_TRUE(first.ends_with(R"({"id":"s49","source":"wiki","title":"s49","token":"wiki:s49"}],"more":true,"next":50,"status":"ok"})")) << first;
  EXPECT_EQ(get("/api/list?tab=public&offset=50").body,
            R"({"items":[{"id":"a","source":"wiki","title":"Alpha","token":"wiki:a"},)"
            R"({"id":"","source":"wiki","title":"no slug","token":"wiki:"},)"
            R"({"id":"c","source":"wiki","title":"c","token":"wiki:c"}],"more":false,"next":53,"status":"ok"})");
  // The search sends no offset, so next stays at the requested 40 and more is false.
  const json search = json::parse(get("/api/list?tab=public&q=ESP+32&limit=20&offset=40").body);
  EXPECT_EQ(ids_of(search), "esp,esp2");
  EXPECT_EQ(search["more"], false);
  EXPECT_EQ(search["next"], 40);
  // An unknown tab lists the public catalogue without paging on.
  const json other = json::parse(get("/api/list?tab=weird&offset=50&limit=50").body);
  EXPECT_EQ(other["items"].size(), 3u);
  EXPECT_EQ(other["more"], false);
  EXPECT_EQ(other["next"], 100);
  // No wiki, or a search too long to pass to curl: no items.
  EXPECT_EQ(get("/api/list?offset=100").body, R"({"items":[],"more":false,"next":100,"status":"ok"})");
  EXPECT_EQ(get("/api/list?q=" + std::string(300000, '%')).body, R"({"items":[],"more":false,"next":0,"status":"ok"})");
  // The third curl call is the search, with the decoded space sent as %20.
  EXPECT_EQ(calls("curl")[2], curl_args("/api/v1/search?q=ESP%2032&type=component&limit=50"));
}

// Only a string author_name equal to the display name counts as mine, so "y" with an array is left
// out. "org:" with an empty name matches the empty org_name. The full list is fetched once (limit
// 200) and reused, as the single curl call shows.
TEST_F(ComponentLists, MineAndOrgTabsFilterTheCachedFullList) {
  whoami(R"({"data":{"user":{"displayName":"Ada"},"orgs":[{"name":"Acme"}]}})");
  reply("/api/v1/pages?type=component&limit=200&offset=0",
        R"({"total":5,"pages":[{"slug":"m1","title":"Motor","author_name":"Ada","org_name":"Acme"},)"
        R"({"slug":"m2","author_name":"Ada"},{"slug":"o1","org_name":"Acme","title":"Opamp"},)"
        R"({"slug":"x","author_name":"Bob","org_name":""},{"slug":"y","author_name":["Ada"]}]})");
  EXPECT_EQ(ids_of(json::parse(get("/api/list?tab=mine").body)), "m1,m2");
  EXPECT_EQ(ids_of(json::parse(get("/api/list?tab=mine&q=MOT").body)), "m1");
  EXPECT_EQ(ids_of(json::parse(get("/api/list?tab=org%3AAcme&q=opa").body)), "o1");
  EXPECT_EQ(ids_of(json::parse(get("/api/list?tab=org:").body)), "x");
  const json paged = json::parse(get("/api/list?tab=org:Acme&limit=1").body);
  EXPECT_EQ(ids_of(paged), "m1");
  EXPECT_EQ(paged["more"], true);
  EXPECT_EQ(calls("curl").size(), 1u);
}

// Every 20th part from P103 also has a glb file. complete=1 filters the page of 50 to the three
// parts that have all three files, while more and next still count the unfiltered page.
// "complete=true" does not turn the filter on.
TEST_F(ComponentLists, CompleteFilterRunsAfterPaging) {
  for (int i = 0; i < 60; ++i) {
    const std::string name = "P" + std::to_string(100 + i);
    if (i % 20 == 3) local_part(name, {{"kicad_sym", ""}, {"kicad_mod", ""}, {"glb", ""}});
    else local_part(name, {{"kicad_sym", ""}, {"kicad_mod", ""}});
  }
  const json reply = json::parse(get("/api/list?tab=local&limit=50&complete=1").body);
  EXPECT_EQ(ids_of(reply), "P103,P123,P143");
  EXPECT_EQ(reply["more"], true);
  EXPECT_EQ(reply["next"], 50);
  EXPECT_EQ(json::parse(get("/api/list?tab=local&limit=50&complete=true").body)["items"].size(), 50u);
}

}  // namespace
}  // namespace zelt::test
