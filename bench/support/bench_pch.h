// The precompiled header of every benchmark program: Google Benchmark and the
// standard headers the benchmarks use. Built once with vesk_bench_support and
// reused by each benchmark (see vesk_bench).
#pragma once

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
