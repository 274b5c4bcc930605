// The automation layer: strings and arrays, the get-object token, calls sent
// to the window's thread, and events.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/uia/client.h"
#include "platform/uia/uia.h"
#include "platform/win32/headless.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"

namespace uia {
namespace {

// A provider that only counts its references and names itself.
class CountedProvider final : public IRawElementProviderSimple {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return win32::QueryInterfaceFor(this, iid, IID_IRawElementProviderSimple, out);
  }
  ULONG AddRef() override { return ++refs; }
  // Only counts and never deletes, because the tests own the provider as a local or a fixture
  // member and read refs after others have let go.
  ULONG Release() override { return --refs; }
  HRESULT get_ProviderOptions(ProviderOptions* out) override {
    *out = ProviderOptions_ServerSideProvider;
    return S_OK;
  }
  HRESULT GetPatternProvider(PATTERNID, IUnknown** out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT GetPropertyValue(PROPERTYID property, VARIANT* out) override {
    // Initialised before the property is looked at, so any property but the name answers S_OK with
    // an empty variant.
    VariantInit(out);
    served_on = std::this_thread::get_id();
    if (property != UIA_NamePropertyId) return S_OK;
    out->vt = VT_BSTR;
    // The string passes to the caller along with the variant, which has to free it.
    out->bstrVal = SysAllocString(L"counted");
    return S_OK;
  }
  HRESULT get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    *out = nullptr;
    return S_OK;
  }
  // Starts at 1 for the owner, so a count of 2 means one reference held elsewhere.
  std::atomic<ULONG> refs{1};
  std::thread::id served_on;
};

// The window procedure is a plain function with no test object at hand, so it finds the provider
// here. Null means that the root request falls through to the default procedure.
CountedProvider* g_uia_test_provider = nullptr;

win32::LRESULT AnswerGetObject(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // The cast brings the wider message parameter down to the signed 32-bit id it is compared with.
  if (msg == win32::WM_GETOBJECT && static_cast<LONG>(lparam) == UiaRootObjectId && g_uia_test_provider)
    return UiaReturnRawElementProvider(hwnd, wparam, lparam, g_uia_test_provider);
  return win32::DefWindowProcW(hwnd, msg, wparam, lparam);
}

HWND MakeAnsweringWindow() {
  // The static registers the class once per process, however many tests make a window.
  static const bool registered = [] {
    win32::WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = AnswerGetObject;
    wc.lpszClassName = L"uia.test.Answering";
    return win32::RegisterClassExW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return win32::CreateWindowExW(0, L"uia.test.Answering", L"answering", win32::WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
}

class UiaLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::headless::Reset();
    g_uia_test_provider = &provider;
  }
  // Cleared before the fixture, and the provider inside it, is destroyed.
  void TearDown() override { g_uia_test_provider = nullptr; }
  CountedProvider provider;
};

TEST(UiaValuesTest, StringsKeepTheirLengthAndArraysTheirReferences) {
  // The zero in the middle shows that the length is stored: counting up to a terminator would give
  // 1, not 3.
  const wchar_t units[] = {L'a', 0, L'b'};
  BSTR text = SysAllocStringLen(units, 3);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(text[2], L'b');
  // Index 3 lies just past the stored length and holds the terminator that the allocation adds.
  EXPECT_EQ(text[3], 0);
  SysFreeString(text);
  EXPECT_EQ(SysStringLen(nullptr), 0u);

  CountedProvider held;
  SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, 2);
  ASSERT_NE(array, nullptr);
  LONG index = 1;
  EXPECT_EQ(SafeArrayPutElement(array, &index, static_cast<IUnknown*>(&held)), S_OK);
  // The array took a reference of its own, raising the count from 1 to 2.
  EXPECT_EQ(held.refs, 2u);
  // Two elements from lower bound 0 have indices 0 and 1, so 2 is refused. The refused call must
  // keep no reference, or the count after the destroy would not return to 1.
  index = 2;
  EXPECT_EQ(SafeArrayPutElement(array, &index, static_cast<IUnknown*>(&held)), E_INVALIDARG);
  LONG upper = 0;
  SafeArrayGetUBound(array, 1, &upper);
  // The upper bound is the last valid index, not the element count.
  EXPECT_EQ(upper, 1);
  SafeArrayDestroy(array);
  EXPECT_EQ(held.refs, 1u);
  EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 1), nullptr);
}

TEST_F(UiaLayerTest, AClientRedeemsTheAnswerOnceAndDropsItsReference) {
  HWND hwnd = MakeAnsweringWindow();
  ASSERT_NE(hwnd, nullptr);
  // Only the root id is answered with the provider; this one reaches the default procedure, which
  // returns 0.
  EXPECT_EQ(win32::SendMessageW(hwnd, win32::WM_GETOBJECT, 0, win32::OBJID_CLIENT), 0);
  {
    // The inner scope ends client and root together, so the count checked after it shows whether
    // they dropped their reference.
    Client client;
    Node root;
    ASSERT_EQ(client.Connect(hwnd, &root), S_OK);
    EXPECT_EQ(provider.refs, 2u);
    std::wstring name;
    EXPECT_EQ(client.Name(root, &name), S_OK);
    EXPECT_EQ(name, L"counted");
  }
  EXPECT_EQ(provider.refs, 1u);
  win32::DestroyWindow(hwnd);
}

TEST_F(UiaLayerTest, SubscribersReceiveEventsAndNotifications) {
  Client client;
  EXPECT_FALSE(UiaClientsAreListening());
  client.Subscribe();
  EXPECT_TRUE(UiaClientsAreListening());
  UiaRaiseAutomationEvent(&provider, UIA_AutomationFocusChangedEventId);
  BSTR text = SysAllocString(L"Saved");
  BSTR activity = SysAllocString(L"status");
  UiaRaiseNotificationEvent(&provider, NotificationKind_Other, NotificationProcessing_ImportantMostRecent, text,
                            activity);
  // Freed before the events are taken, so the events must carry their own copies of both strings.
  SysFreeString(text);
  SysFreeString(activity);
  std::vector<ClientEvent> events = client.TakeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].id, UIA_AutomationFocusChangedEventId);
  EXPECT_EQ(events[1].text, L"Saved");
  EXPECT_EQ(events[1].activity_id, L"status");
  // One reference for the owner and one for each of the two events; clearing the vector gives both
  // back.
  EXPECT_EQ(provider.refs, 3u);
  events.clear();
  EXPECT_EQ(provider.refs, 1u);
  client.Unsubscribe();
  EXPECT_FALSE(UiaClientsAreListening());
}

TEST_F(UiaLayerTest, CallsRunOnTheWindowsThreadUntilThatThreadEnds) {
  // The owner thread writes this and hwnd before it sets answered, and this thread reads
  // server_thread only after seeing that flag, so the atomic also orders the plain write.
  win32::DWORD server_thread = 0;
  std::atomic<bool> answered{false};
  constexpr UINT kStop = win32::WM_APP + 7;
  HWND hwnd = nullptr;
  std::thread owner([&] {
    hwnd = MakeAnsweringWindow();
    server_thread = win32::GetCurrentThreadId();
    // Answer one get-object so that the thread serves calls.
    win32::SendMessageW(hwnd, win32::WM_GETOBJECT, 0, UiaRootObjectId);
    answered = true;
    win32::MSG message{};
    // Zero (quit) and negative (error) results both end the loop, as does kStop, which is fetched
    // but not dispatched.
    while (win32::GetMessageW(&message, nullptr, 0, 0) > 0 && message.message != kStop)
      win32::DispatchMessageW(&message);
  });
  while (!answered) std::this_thread::yield();
  std::thread::id ran_on;
  EXPECT_EQ(Client::Run(server_thread, [&] {
              // Written on the owner's thread and read here after Run returns, so the check
              // depends on Run waiting for the call to finish.
              ran_on = std::this_thread::get_id();
              return S_OK;
            }),
            S_OK);
  EXPECT_EQ(ran_on, owner.get_id());
  // Posted to the thread and not to a window; the loop receives it because it fetches with a null
  // window filter.
  win32::PostThreadMessageW(server_thread, kStop, 0, 0);
  owner.join();
  // The join comes first, so the thread has surely ended; the call must then fail instead of
  // waiting for an answer.
  EXPECT_EQ(Client::Run(server_thread, [] { return S_OK; }), UIA_E_ELEMENTNOTAVAILABLE);
}

}  // namespace
}  // namespace uia
