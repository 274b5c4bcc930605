// The precompiled header of every test executable: GoogleTest and the
// standard headers most tests use (a test that wants gmock includes it). Built once with vesk_test_main and reused
// by each test (see vesk_test), so a test file no longer parses them itself.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
