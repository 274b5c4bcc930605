// Shared between the provider entry points and the client (not for other
// components): the tokens of returned root providers, the call servers of the
// threads that answered a get-object message, and the event subscribers.
#pragma once

#include <functional>
#include <string>

#include "platform/uia/uia.h"

namespace uia::internal {

// The private message a call server runs a call for: wparam points at a
// ServedCall.
constexpr UINT kServeCallMessage = 0x8000 + 0x5541;  // WM_APP range

struct ServedCall {
  const std::function<HRESULT()>* call = nullptr;
  HRESULT result = UIA_E_ELEMENTNOTAVAILABLE;
  bool ran = false;
};

// Takes the provider a token stands for (its reference passes to the
// caller); null for an unknown or already redeemed token.
IRawElementProviderSimple* RedeemToken(LRESULT token);
// The call server of a thread; null when the thread never answered a
// get-object message.
HWND CallServerOf(win32::DWORD thread);

class EventSink {
 public:
  virtual void OnAutomationEvent(IRawElementProviderSimple* provider, EVENTID event) = 0;
  virtual void OnNotification(IRawElementProviderSimple* provider, NotificationKind kind,
                              NotificationProcessing processing, const std::wstring& text,
                              const std::wstring& activity_id) = 0;
  // Once per frame on a window thread (UiaFrameDone).
  virtual void OnFrame() {}

 protected:
  ~EventSink() = default;
};
void Subscribe(EventSink* sink);
void Unsubscribe(EventSink* sink);

}  // namespace uia::internal
