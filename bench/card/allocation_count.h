// Counts the program's calls of the global operator new, so a benchmark can
// report how often a hot path allocates.
#pragma once

namespace bench {

long long AllocationCount();

}  // namespace bench
