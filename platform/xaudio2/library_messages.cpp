// ALSA's error lines sent nowhere, and the reason of the last failed open
// (see library_messages.h).
#include "platform/xaudio2/library_messages.h"

#include <dlfcn.h>

#include <mutex>
#include <utility>

namespace xaudio2 {

namespace {

// The handler type and the setter of libasound, declared here so that the
// layer needs neither its headers nor a link to it: SDL loads it at run
// time, and the handler is the library's process-wide one.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                  ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

constexpr const char* kAlsaLibrary = "libasound.so.2";

std::mutex& FailureMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& FailureText() {
  static std::string text;
  return text;
}

}  // namespace

void QuietSoundLibraryMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* alsa = dlopen(kAlsaLibrary, RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return;  // not installed: nothing can print
    auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set != nullptr) set(&DropAlsaMessage);
  });
}

void NoteOpenFailure(std::string reason) {
  std::lock_guard lock(FailureMutex());
  FailureText() = std::move(reason);
}

std::string LastOpenFailure() {
  std::lock_guard lock(FailureMutex());
  return FailureText();
}

}  // namespace xaudio2
