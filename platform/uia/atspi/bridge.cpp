// The bridge's thread: the ATK utility hooks that name the application root,
// the bus adaptor, the window list, and the events queued from the windows'
// threads (focus moves, announcements, and the re-read that finds changes).
#include "platform/uia/atspi/bridge.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/utf.h"
#include "platform/uia/atspi/tree.h"
#include "platform/uia/client.h"
#include "platform/uia/internal.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"

// After the project's headers: GLib defines TRUE and FALSE as macros.
#include <atk-bridge.h>
#include <atk/atk.h>

namespace uia::atspi {

namespace {

// An event of a window's thread waiting for the bridge's thread.
struct Pending {
  enum class Kind { Focus, Announce, TreeChanged } kind = Kind::TreeChanged;
  Node node;
  std::vector<int> runtime_id;
  std::string text;
};

std::mutex g_running_mutex;
Bridge::State* g_running = nullptr;

}  // namespace

struct Bridge::State final : internal::EventSink {
  std::string application_name;
  std::mutex mutex;  // guards threads, pending, scheduled
  std::vector<win32::DWORD> threads;
  std::vector<Pending> pending;
  bool scheduled = false;
  std::atomic<bool> connected{false};
  std::atomic<bool> finished{false};
  GMainLoop* loop = nullptr;  // made before the thread starts
  std::thread thread;
  // The bridge's thread only:
  std::unique_ptr<Tree> tree;
  std::map<HWND, WindowRoot> windows;  // a null node: the window answers no root

  void OnAutomationEvent(IRawElementProviderSimple* provider, EVENTID event) override {
    if (event != UIA_AutomationFocusChangedEventId || !provider) return;
    provider->AddRef();
    Pending focus;
    focus.kind = Pending::Kind::Focus;
    focus.node = Node(provider, win32::GetCurrentThreadId());
    // Called on the provider's window thread: the id is read in place.
    if (ReadRuntimeId(focus.node, &focus.runtime_id) != S_OK) return;
    Queue(std::move(focus));
  }

  void OnNotification(IRawElementProviderSimple*, NotificationKind, NotificationProcessing, const std::wstring& text,
                      const std::wstring&) override {
    Pending announce;
    announce.kind = Pending::Kind::Announce;
    announce.text = vx::Utf16ToUtf8(text);
    Queue(std::move(announce));
  }

  void Queue(Pending event) {
    std::lock_guard lock(mutex);
    pending.push_back(std::move(event));
    ScheduleLocked();
  }

  void ScheduleLocked() {
    if (scheduled) return;
    scheduled = true;
    g_idle_add(&State::Drain, this);
  }

  void Schedule() {
    std::lock_guard lock(mutex);
    pending.push_back(Pending{});
    ScheduleLocked();
  }

  static gboolean Drain(gpointer data) {
    auto* state = static_cast<State*>(data);
    std::vector<Pending> events;
    {
      std::lock_guard lock(state->mutex);
      events = std::exchange(state->pending, {});
      state->scheduled = false;
    }
    if (!state->tree) return G_SOURCE_REMOVE;
    for (Pending& event : events) {
      if (event.kind == Pending::Kind::Announce) state->tree->Announce(event.text);
    }
    // One re-read for the whole batch; then the focus, on the objects as
    // they are now.
    state->tree->Refresh();
    for (Pending& event : events) {
      if (event.kind == Pending::Kind::Focus) state->tree->FocusMoved(state->ObjectWithAncestors(event));
    }
    return G_SOURCE_REMOVE;
  }

  // The object of a focused element, made with its ancestors up to its
  // window when the bus never asked for them.
  AtkObject* ObjectWithAncestors(const Pending& event) {
    if (AtkObject* known = tree->Find(event.runtime_id)) return known;
    std::vector<std::pair<Node, std::vector<int>>> chain{{event.node, event.runtime_id}};
    TestClient client;
    for (;;) {
      Node parent;
      if (client.Navigate(chain.back().first, NavigateDirection_Parent, &parent) != S_OK || !parent) break;
      std::vector<int> id;
      if (ReadRuntimeId(parent, &id) != S_OK) return nullptr;
      chain.emplace_back(std::move(parent), std::move(id));
      if (chain.size() > 10000) return nullptr;
    }
    // The top of the chain is a window root the application lists.
    atk_object_get_n_accessible_children(tree->Application());
    AtkObject* parent = tree->Find(chain.back().second);
    if (!parent) return nullptr;
    for (std::size_t i = chain.size() - 1; i-- > 0;) {
      atk_object_get_n_accessible_children(parent);
      parent = tree->ObjectFor(chain[i].first, chain[i].second, parent);
      if (!parent) return nullptr;
    }
    return parent;
  }

  std::vector<WindowRoot> ListWindows() {
    std::vector<win32::DWORD> watched;
    {
      std::lock_guard lock(mutex);
      watched = threads;
    }
    std::vector<HWND> handles;
    for (win32::DWORD thread : watched) {
      win32::EnumThreadWindows(
          thread,
          [](HWND hwnd, LPARAM list) -> win32::BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
            return 1;
          },
          reinterpret_cast<LPARAM>(&handles));
    }
    std::map<HWND, WindowRoot> kept;
    std::vector<WindowRoot> roots;
    for (HWND hwnd : handles) {
      if (!win32::IsWindowVisible(hwnd)) continue;
      auto it = windows.find(hwnd);
      WindowRoot root;
      if (it != windows.end()) {
        root = it->second;
      } else {
        TestClient client;
        if (client.Connect(hwnd, &root.node) == S_OK && ReadRuntimeId(root.node, &root.runtime_id) != S_OK)
          root.node = Node();
      }
      kept[hwnd] = root;
      if (root.node) roots.push_back(std::move(root));
    }
    windows = std::move(kept);
    return roots;
  }

  void Main() {
    tree = std::make_unique<Tree>(application_name, [this] { return ListWindows(); });
    tree->SetChangeHandler([this] { Schedule(); });
    AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = [] {
      std::lock_guard lock(g_running_mutex);
      return g_running && g_running->tree ? g_running->tree->Application() : nullptr;
    };
    util->get_toolkit_name = [] { return "vx"; };
    util->get_toolkit_version = [] { return "1.0"; };
    internal::Subscribe(this);
    if (atk_bridge_adaptor_init(nullptr, nullptr) == 0) {
      connected = true;
      g_main_loop_run(loop);
      atk_bridge_adaptor_cleanup();
      connected = false;
    }
    internal::Unsubscribe(this);
    while (g_source_remove_by_user_data(this)) {
    }
    tree.reset();
    g_type_class_unref(util);
    finished = true;
  }
};

bool BusAddressKnown() {
  for (const char* name : {"AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

std::unique_ptr<Bridge> Bridge::Start(const BridgeOptions& options) {
  if (!options.force && !BusAddressKnown()) return nullptr;
  auto state = std::make_unique<State>();
  state->application_name = options.application_name;
  state->threads.push_back(win32::GetCurrentThreadId());
  {
    std::lock_guard lock(g_running_mutex);
    if (g_running) return nullptr;
    g_running = state.get();
  }
  state->loop = g_main_loop_new(nullptr, FALSE);
  State* raw = state.get();
  state->thread = std::thread([raw] { raw->Main(); });
  return std::unique_ptr<Bridge>(new Bridge(std::move(state)));
}

Bridge::Bridge(std::unique_ptr<State> state) : state_(std::move(state)) {}

Bridge::~Bridge() {
  g_idle_add(
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state_->loop);
  // The bridge's thread may be waiting for a call on this thread.
  while (!state_->finished.load()) {
    win32::MSG msg;
    win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  state_->thread.join();
  while (g_source_remove_by_user_data(state_->loop)) {
  }
  g_main_loop_unref(state_->loop);
  std::lock_guard lock(g_running_mutex);
  g_running = nullptr;
}

void Bridge::WatchThread(win32::DWORD thread) {
  std::lock_guard lock(state_->mutex);
  state_->threads.push_back(thread);
}

bool Bridge::Connected() const { return state_->connected.load(); }

}  // namespace uia::atspi
