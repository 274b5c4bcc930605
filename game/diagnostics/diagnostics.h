// The diagnostic and capture modes: the soundtrack render to a WAV file, the
// self-test's content checks and steps, and the capture scenes.
#pragma once

#include <string>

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
// Builds the named capture scene.
void SetupCaptureScene(Shell& shell, const std::string& scene);
// Applies the capture request of the scene.
void HandleCaptureRequest(Shell& shell);

}  // namespace Vesk
