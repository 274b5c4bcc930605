// The ids of the Bench's form items: the run controls, the hint buttons and
// binder links of the SPEC pane, and the invisible item that holds the
// form's focus while the editor types or a verify runs.
#pragma once

#include <cstdint>

namespace Vesk {

inline constexpr std::uint32_t kResetItem = 1;
inline constexpr std::uint32_t kStepItem = 2;
inline constexpr std::uint32_t kRunItem = 3;
inline constexpr std::uint32_t kFastItem = 4;
inline constexpr std::uint32_t kSpeedItem = 5;
inline constexpr std::uint32_t kVerifyItem = 6;
// Hint button i is kFirstHintItem + i; binder link i is kFirstBinderItem + i.
inline constexpr std::uint32_t kFirstHintItem = 100;
inline constexpr std::uint32_t kLastHintItem = 109;
inline constexpr std::uint32_t kFirstBinderItem = 200;
inline constexpr std::uint32_t kLastBinderItem = 249;
inline constexpr std::uint32_t kParkingItem = 9999;

}  // namespace Vesk
