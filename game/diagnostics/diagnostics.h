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
// The content checks that start a self-test: on success the Shell's
// self-test step becomes 0 and its verdict true; false on failure.
bool RunContentSmoke(Shell& shell);
// One step of the self-test; sets the step to -1 when the self-test ends and
// clears the verdict on a failed check.
void RunSmokeTest(Shell& shell, double seconds);
// Builds the capture scene that `scene` names ("name:arg:arg..."): the
// progress, the queued base screen and the Shell's capture request list.
// Never fails; an unknown name gives the Title.
void SetupCaptureScene(Shell& shell, const std::string& scene);
// Applies the Shell's capture requests front to back: overlay requests push
// their overlay, anything else goes to the base screen's Automate (a request
// it does not know is reported on standard error; without a base screen the
// request is dropped).
void HandleCaptureRequest(Shell& shell);
// The pieces of `text` between `separator`s, empty ones included; an empty
// text gives one empty piece.
std::vector<std::string> SplitAt(const std::string& text, char separator);
// Replaces the progress with a fresh one in which every shift's introduction
// was seen and the first `count` non-optional tickets are closed with their
// reference ticks and lines. Saves nothing and switches no screen.
void SetClosedTickets(Shell& shell, std::int32_t count);

}  // namespace Vesk
