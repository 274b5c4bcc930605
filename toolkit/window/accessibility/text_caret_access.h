// The caret reader of the toolkit's text elements (text boxes, text areas and
// the code editor), for clients that read carets through the automation layer.
#pragma once

#include "platform/uia/uia.h"

namespace vx::ui::automation {

// Answers for the toolkit's own providers: see uia::TextCaretReader.
uia::HRESULT ReadTextCaret(uia::IRawElementProviderSimple* provider, uia::ULONG* caret, uia::ULONG* anchor);

}  // namespace vx::ui::automation
