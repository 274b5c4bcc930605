// The toolkit's colour: four floats r, g, b, a in 0..1, straight (not
// premultiplied) alpha.
#pragma once

namespace vx {

struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
};

}  // namespace vx
