#pragma once
// What the manager keeps between requests: the wiki client's caches and the
// resolved part files, each behind its own lock, filled on first use and
// never cleared while the server runs; and the host names it answers to.
#include <chrono>
#include <string>
#include <vector>

#include "manage/local_library.hpp"
#include "manage/wiki_client.hpp"

namespace zelt::manage {

struct ManagerState {
  WikiCaches wiki;
  PartFilesCache files;
  std::vector<std::string> allowed_hosts{};  // besides IP literals and "localhost"
  std::chrono::milliseconds wiki_time = kWikiTimePerRequest;  // the wiki calls of one request together
};

}  // namespace zelt::manage
