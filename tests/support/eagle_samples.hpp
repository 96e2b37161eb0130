#pragma once
// Libraries EAGLE saved itself, and small hand-written ones that show one
// behaviour of real libraries each. They are kept beside the checkout (its
// parent folder holds shared/eagle-samples) and read where they stand;
// ZELT_SHARED_DIR names that shared folder for a checkout kept elsewhere.
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace zelt::test {

inline std::optional<std::filesystem::path> eagle_samples_dir() {
  const char* shared = std::getenv("ZELT_SHARED_DIR");
  const auto dir = (shared && *shared ? std::filesystem::path(shared)
                                      : std::filesystem::path(ZELT_SOURCE_DIR).parent_path() / "shared") /
                   "eagle-samples";
  if (std::filesystem::is_directory(dir)) return dir;
  return std::nullopt;
}

}  // namespace zelt::test
