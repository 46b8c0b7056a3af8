#pragma once
// What the desktop benchmarks share: large libraries made of the sample icons, and the process's
// resident memory.

#include <filesystem>

namespace tessaly::bench {

// A library of `count` entries, the sample icons over and over, each under its own name.
void writeLibrary(const std::filesystem::path& path, int count);

// The resident set of this process in bytes.
long residentBytes();

}  // namespace tessaly::bench
