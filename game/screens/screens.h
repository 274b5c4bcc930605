// The screen factories the Shell and the Bench open (Splash, Title, Board,
// binder Reader, Credits, Options, Pause and the confirmation overlay) and
// the platform-service hooks that lie with them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "game/shell/shell_parts.h"

namespace Vesk {

class Screen;
class Shell;

std::unique_ptr<Screen> MakeSplash(Shell& shell);
std::unique_ptr<Screen> MakeTitle(Shell& shell);
std::unique_ptr<Screen> MakeCredits(Shell& shell);
std::unique_ptr<Screen> MakeOptions(Shell& shell);
std::unique_ptr<Screen> MakePause(Shell& shell);
// The text-mode specimen card that captures show.
std::unique_ptr<Screen> MakeTextModeCard(Shell& shell);
// The Board with a ticket in focus.
std::unique_ptr<Screen> MakeBoard(Shell& shell, std::string_view focus_ticket_id);
// The binder reader opened at a page.
std::unique_ptr<Screen> MakeReader(Shell& shell, std::string_view page_id);
// The confirmation overlay; an empty cancel label gives one button, and
// `choice` names the button that starts focused and answers Enter. The
// callback receives true for OK.
std::unique_ptr<Screen> MakeConfirmDialog(Shell& shell, std::string_view title, std::string_view text,
                                          std::string_view ok_label, std::string_view cancel_label,
                                          ConfirmDefault choice, std::function<void(bool)> callback);

// Platform services: this system has none, so they answer 0 or false and do
// nothing.
std::int32_t PlatformUserId();
void PlatformStart();
void PlatformShutdown();
bool PlatformCanShowKeyboard();
bool PlatformShowKeyboard(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
void PlatformSetPresence(std::string_view text);
void PlatformSyncAchievements(const std::set<std::string, std::less<>>& achievements);

}  // namespace Vesk
