// Input-method contexts and the composition messages a display's input
// method drives (input::Composition).
#include "platform/win32/imm.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win32/backend.h"
#include "platform/win32/internal.h"
#include "platform/win32/queue.h"

namespace win32 {

using namespace detail;

namespace {

// The running composition; guarded by the core's lock.
struct CompositionState {
  HWND target = nullptr;
  std::wstring text;
  int caret = 0;
};
CompositionState g_composition;

// The window that takes keyboard input now: the focus window of the
// foreground window's thread (the foreground window when nothing has focus).
HWND InputTarget() {
  System& s = Sys();
  Window* fg = Find(s.foreground);
  if (!fg) return nullptr;
  auto q = QueueOf(fg->thread);
  if (!q) return nullptr;
  return q->focus ? q->focus : s.foreground;
}

}  // namespace

HIMC ImmGetContext(HWND hwnd) {
  Lock lock(Sys().mu);
  return Find(hwnd) ? reinterpret_cast<HIMC>(hwnd) : nullptr;
}

BOOL ImmReleaseContext(HWND, HIMC context) { return context ? TRUE : FALSE; }

LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD bytes) {
  if (!context) return IMM_ERROR_GENERAL;
  Lock lock(Sys().mu);
  bool ours = g_composition.target == reinterpret_cast<HWND>(context);
  switch (index) {
    case GCS_COMPSTR: {
      if (!ours) return 0;
      // UTF-16 units, two bytes each, whatever the width of wchar_t.
      std::size_t need = g_composition.text.size() * 2;
      if (!buffer || bytes == 0) return static_cast<LONG>(need);
      std::size_t units = std::min<std::size_t>(g_composition.text.size(), bytes / 2);
      auto* out = static_cast<unsigned char*>(buffer);
      for (std::size_t i = 0; i < units; ++i) {
        auto unit = static_cast<std::uint16_t>(g_composition.text[i]);
        std::memcpy(out + i * 2, &unit, 2);
      }
      return static_cast<LONG>(units * 2);
    }
    case GCS_CURSORPOS:
      return ours ? g_composition.caret : 0;
    case GCS_RESULTSTR:
      return 0;
    default:
      return IMM_ERROR_GENERAL;
  }
}

namespace input {

void Composition(CompositionStage stage, std::wstring_view text, int caret) {
  HWND target;
  UINT msg;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  {
    Lock lock(Sys().mu);
    // The window is chosen when the composition starts; a composition whose
    // window has gone goes nowhere.
    if (stage == CompositionStage::Start) g_composition.target = InputTarget();
    target = Find(g_composition.target) ? g_composition.target : nullptr;
    switch (stage) {
      case CompositionStage::Start:
        g_composition.text.clear();
        g_composition.caret = 0;
        msg = WM_IME_STARTCOMPOSITION;
        break;
      case CompositionStage::Update:
        g_composition.text.assign(text);
        g_composition.caret = std::clamp(caret, 0, static_cast<int>(text.size()));
        msg = WM_IME_COMPOSITION;
        wparam = text.empty() ? 0 : static_cast<WPARAM>(text.front());
        lparam = static_cast<LPARAM>(GCS_COMPSTR | GCS_CURSORPOS);
        break;
      case CompositionStage::End:
      default:
        g_composition = CompositionState{};
        msg = WM_IME_ENDCOMPOSITION;
        break;
    }
  }
  if (target) PostMessageW(target, msg, wparam, lparam);
}

}  // namespace input
}  // namespace win32
