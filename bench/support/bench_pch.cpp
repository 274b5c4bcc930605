// Holds no code: compiling it builds the benchmarks' precompiled header
// (bench_pch.h), which every benchmark program then reuses.
