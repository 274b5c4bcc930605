// The game's word wrap for messages and ticket texts, as the content check
// needs it: the first-fit wrap, the balanced wrap that evens out the rows of
// the first-fit wrap, and the self-check that the game's start-up test runs on
// every ticket paragraph at every width from 12 to 100. Texts are measured
// one byte per cell, which holds for the ASCII-only content.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tb::content_check {

std::vector<std::string> WrapParagraph(std::string_view text, int width);
std::vector<std::string> WrapBalanced(std::string_view line, int width);
// True when the balanced wrap of every line of `text` keeps the first-fit row
// count and words, stays within the width and leaves no avoidable lone word
// on its last row; otherwise false with `message` naming the broken rule.
bool CheckWrapLayout(std::string_view text, int width, std::string* message);

}  // namespace tb::content_check
