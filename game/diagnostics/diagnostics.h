// The diagnostic and capture modes: the soundtrack render to a WAV file, the
// self-test's content checks and steps, and the capture scenes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Vesk {

class Shell;

// Renders the soundtrack diagnostic to a WAV file; the program's exit code.
int RenderAudioDiagnostic(const std::string& output_path);
// The content checks that start a self-test: they give the Shell a fresh
// self-test runner (self_test.h) whose step becomes 0 and verdict true on
// success, -1 and false on failure; false on failure.
bool RunContentSmoke(Shell& shell);
// One step of the Shell's self-test runner; sets its step to -1 when the
// self-test ends and clears its verdict on a failed check.
void RunSmokeTest(Shell& shell, double seconds);
// Builds the capture scene that `scene` names ("name:arg:arg..."): the
// progress (with the first `closed_count` tickets closed when it is 0 or
// more) and the queued base screen; answers the requests the scene applies
// once it is set up, in order. Never fails; an unknown name gives the Title.
std::vector<std::string> SetupCaptureScene(Shell& shell, const std::string& scene, std::int32_t closed_count);
// Applies a scene's capture requests front to back: overlay requests push
// their overlay, anything else goes to the base screen's Automate. A request
// that no screen takes (the base screen does not know it, or there is none)
// is reported on standard error and the rest are still applied; false when
// any was not, since the screen then is not the scene that was asked for.
bool HandleCaptureRequest(Shell& shell, const std::vector<std::string>& requests);
// The pieces of `text` between `separator`s, empty ones included; an empty
// text gives one empty piece.
std::vector<std::string> SplitAt(const std::string& text, char separator);
// Replaces the progress with a fresh one in which every shift's introduction
// was seen and the first `count` non-optional tickets are closed with their
// reference ticks and lines. Saves nothing and switches no screen.
void SetClosedTickets(Shell& shell, std::int32_t count);

}  // namespace Vesk
