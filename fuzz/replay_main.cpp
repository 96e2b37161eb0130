// The entry that turns a fuzz target into a plain program for the normal
// build: every file named (or found in a directory named) is given to the
// target whole, then cut short at a dozen points, so each target keeps
// building without clang and its seeds are replayed in every test run.
// A crash, an abort or a sanitizer finding fails the run; long mutating runs
// are for the libFuzzer build.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#ifdef ZELT_FUZZ_ALTIUM_SEEDS
#include "altium_seeds.hpp"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void replay(const std::string& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  constexpr std::size_t cuts = 12;
  for (std::size_t k = 1; k < cuts; ++k) {
    const std::string cut = bytes.substr(0, bytes.size() * k / cuts);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size());
  }
}

bool replay_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  replay(bytes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t seeds = 0;
#ifdef ZELT_FUZZ_ALTIUM_SEEDS
  for (const auto& [name, bytes] : zelt::fuzz::altium_seeds()) {
    replay(bytes);
    ++seeds;
  }
#endif
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    const std::filesystem::path path(argv[i]);
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(path, error)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.push_back(path);
    }
    for (const auto& file : files) {
      if (!replay_file(file)) return 1;
      ++seeds;
    }
  }
  if (seeds == 0) {
    std::fprintf(stderr, "no seeds replayed\n");
    return 1;
  }
  std::printf("%zu seeds replayed\n", seeds);
  return 0;
}
