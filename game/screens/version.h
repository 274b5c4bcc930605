// The game's version, shown by the Splash and the Credits.
#pragma once

namespace Vesk {
inline constexpr char kGameVersion[] = "0.7.0";
}  // namespace Vesk
