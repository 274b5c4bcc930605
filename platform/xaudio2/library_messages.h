// The sound libraries under the SDL engine talk on standard error of their
// own accord (ALSA writes eight lines when the machine has no card). These
// keep that off the terminal and keep instead, for the game to say in its
// own words, why the last engine or device could not be opened.
#pragma once

#include <string>

namespace xaudio2 {

// Sends ALSA's own error lines nowhere, for the whole process: the first
// call loads the library (kept loaded, as it holds the handler) when it is
// installed and sets its error handler; later calls do nothing. Any thread.
void QuietSoundLibraryMessages();

// Notes why an engine or a device could not be opened, in the sound
// library's words; replaces what was noted before. Any thread.
void NoteOpenFailure(std::string reason);

// What NoteOpenFailure noted last; empty when nothing failed.
std::string LastOpenFailure();

}  // namespace xaudio2
