#pragma once
// What the desktop benchmarks share: large libraries made of the sample icons, the process's
// resident memory, and the sizes they measure.

#include <benchmark/benchmark.h>

#include <filesystem>

namespace tessaly::bench {

// A library of `count` entries, the sample icons over and over, each under its own name.
void writeLibrary(const std::filesystem::path& path, int count);

// The resident set of this process in bytes.
long residentBytes();

// The library sizes every desktop benchmark opens, one timed run each (the model's and the
// window's figures are compared size by size): `BENCHMARK(...)->Apply(folderSizes)`.
void folderSizes(benchmark::internal::Benchmark* benchmark);

}  // namespace tessaly::bench
