// What the toolkit's providers answer beyond the properties and patterns,
// for clients that read it through the automation layer (the desktop
// bridge): the caret and the screen rectangles of text elements (text
// boxes, text areas and the code editor), and the details of dialogs, menus,
// menu rows and tree items.
#pragma once

#include "platform/uia/uia.h"

namespace vx::ui::automation {

// Each answers for the toolkit's own providers: see uia::ProviderReaders.
uia::HRESULT ReadTextCaret(uia::IRawElementProviderSimple* provider, uia::ULONG* caret, uia::ULONG* anchor);
uia::HRESULT ReadTextBounds(uia::IRawElementProviderSimple* provider, uia::ULONG start, uia::ULONG end,
                            uia::UiaRect* out);
uia::HRESULT ReadElementDetails(uia::IRawElementProviderSimple* provider, uia::ElementDetails* out);
void ReadTextWord(const wchar_t* text, uia::ULONG length, uia::ULONG offset, uia::ULONG* start, uia::ULONG* end);

}  // namespace vx::ui::automation
