// Small helpers for ticket tests: JSON and byte values written as text.
#pragma once

#include <string_view>

#include <gtest/gtest.h>

#include "card/json/json.h"
#include "card/run/frame_codec.h"

namespace tb::testing {

inline JsonValue Json(std::string_view text) {
  JsonValue value;
  JsonError error;
  EXPECT_TRUE(JsonValue::Parse(text, value, &error)) << text << ": " << error.message;
  return value;
}

inline Bytes Hex(std::string_view text) {
  Bytes out;
  EXPECT_TRUE(ParseHexBytes(text, out)) << text;
  return out;
}

}  // namespace tb::testing
