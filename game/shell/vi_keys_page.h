// The binder appendix that explains the vi keys, present in the binder
// while vi keys are on.
#pragma once

#include <string_view>

namespace tb {
struct BinderPage;
}

namespace Vesk {

inline constexpr std::string_view kViKeysPageId = "vi-keys";

// The page "4.3 Vi keys" of the "Appendix" section: modes, commands and the
// Bench keys, with the key and command tables as preformatted paragraphs.
tb::BinderPage BuildViKeysAppendix();

}  // namespace Vesk
