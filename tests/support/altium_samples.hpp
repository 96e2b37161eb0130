#pragma once
// Libraries Altium Designer saved itself, with the CSV reports Altium
// exported for each component. They are kept beside the checkout (its parent
// folder holds shared/altium-samples) and read where they stand.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "altium/cfb_streams.hpp"
#include "altium/compound_file.hpp"
#include "support/run_cli.hpp"

namespace zelt::test {

inline std::optional<std::filesystem::path> altium_samples_dir() {
  const auto dir = std::filesystem::path(ZELT_SOURCE_DIR).parent_path() / "shared" / "altium-samples";
  if (std::filesystem::is_directory(dir)) return dir;
  return std::nullopt;
}

// Writes to `path` a library holding one component of a sample library (its
// storage's streams and the FileHeader): import-altium reads the first
// component, and the samples hold many.
inline void write_sample_component(const std::string& library, const std::string& component, const std::string& path) {
  const auto streams = altium::read_cfb_streams(read_file((*altium_samples_dir() / library).string()));
  ASSERT_TRUE(streams) << streams.error().to_string();
  auto file = altium::CompoundWriter::create();
  ASSERT_TRUE(file) << file.error().to_string();
  for (const auto& [name, bytes] : *streams) {
    if (name == "/FileHeader" || name.starts_with("/" + component + "/")) {
      ASSERT_TRUE(altium::write_stream_at_path(*file, name, bytes)) << name;
    }
  }
  auto bytes = file->finish();
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  write_file(path, *bytes);
}

}  // namespace zelt::test
