// The bridge's thread: the ATK utility hooks that name the application root,
// the bus adaptor, the window list, what the windows' threads find changed
// at each frame and before each key (queued to the bridge's thread), and the
// keys they hold for the key listeners.
#include "platform/uia/atspi/bridge.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/utf.h"
#include "platform/uia/atspi/key_relay.h"
#include "platform/uia/atspi/keys.h"
#include "platform/uia/atspi/tree.h"
#include "platform/uia/atspi/watch.h"
#include "platform/uia/client.h"
#include "platform/uia/internal.h"
#include "platform/win32/queue.h"
#include "platform/win32/window.h"

// After the project's headers: GLib defines TRUE and FALSE as macros.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <atspi/atspi.h>
#include <dbus/dbus.h>

namespace uia::atspi {

namespace {

std::mutex g_running_mutex;
Bridge::State* g_running = nullptr;

// How long the adaptor is given after it starts before the bridge tells the
// bus of changes.
constexpr guint kFirstTellingDelayMs = 300;
// How often the objects that left the tree are let go when no change came.
constexpr guint kSweepPeriodMs = 1000;

// How long stopping waits for the bridge's thread before it is left behind,
// so that the program's close does not wait for the bus: while the bus
// adaptor has not started (a bus that does not answer holds its start up
// without a limit, libdbus holding its global lock meanwhile), and once it
// serves a bus (its ending takes a moment).
constexpr std::chrono::seconds kStopLimitStarting{2};
constexpr std::chrono::seconds kStopLimitServing{10};

bool IsTextCall(DBusMessage* message, const char* member) {
  return dbus_message_is_method_call(message, ATSPI_DBUS_INTERFACE_TEXT, member);
}

// The text calls whose unit is one the interface does not define are refused
// with an invalid-arguments error before the adaptor sees them: it would
// otherwise end the program on them.
DBusHandlerResult RefuseUnknownTextUnits(DBusConnection* bus, DBusMessage* message, void*) {
  const bool granularity = IsTextCall(message, "GetStringAtOffset");
  const bool boundary = IsTextCall(message, "GetTextAtOffset") || IsTextCall(message, "GetTextBeforeOffset") ||
                        IsTextCall(message, "GetTextAfterOffset");
  if (!granularity && !boundary) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  dbus_int32_t offset = 0;
  dbus_uint32_t unit = 0;
  if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_INT32, &offset, DBUS_TYPE_UINT32, &unit, DBUS_TYPE_INVALID))
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  const auto last = static_cast<dbus_uint32_t>(granularity ? static_cast<int>(ATSPI_TEXT_GRANULARITY_PARAGRAPH)
                                                          : static_cast<int>(ATSPI_TEXT_BOUNDARY_LINE_END));
  if (unit <= last) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  DBusMessage* reply = dbus_message_new_error(message, DBUS_ERROR_INVALID_ARGS,
                                              granularity ? "unknown text granularity" : "unknown text boundary");
  if (!reply) return DBUS_HANDLER_RESULT_NEED_MEMORY;
  dbus_connection_send(bus, reply, nullptr);
  dbus_message_unref(reply);
  return DBUS_HANDLER_RESULT_HANDLED;
}

// The key listeners the bus adaptor adds (the bridge's thread only).
std::vector<std::pair<AtkKeySnoopFunc, gpointer>> g_key_listeners;
guint g_next_key_listener = 1;
std::vector<guint> g_key_listener_ids;

guint AddKeyListener(AtkKeySnoopFunc listener, gpointer data) {
  g_key_listeners.emplace_back(listener, data);
  g_key_listener_ids.push_back(g_next_key_listener);
  return g_next_key_listener++;
}

void RemoveKeyListener(guint id) {
  for (std::size_t i = 0; i < g_key_listener_ids.size(); ++i) {
    if (g_key_listener_ids[i] != id) continue;
    g_key_listener_ids.erase(g_key_listener_ids.begin() + static_cast<std::ptrdiff_t>(i));
    g_key_listeners.erase(g_key_listeners.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

// Whether a listener consumed the key.
bool TellKey(const KeyFacts& key) {
  AtkKeyEventStruct event{};
  event.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  event.state = key.modifiers;
  event.keyval = key.keysym;
  event.length = static_cast<gint>(key.text.size());
  event.string = const_cast<gchar*>(key.text.c_str());
  event.keycode = static_cast<guint16>(key.keycode);
  event.timestamp = key.time;
  // A copy: a listener may remove itself.
  auto listeners = g_key_listeners;
  bool consumed = false;
  for (auto& [listener, data] : listeners)
    if (listener(&event, data)) consumed = true;
  return consumed;
}

}  // namespace

struct Bridge::State final : internal::EventSink {
  // An event of a window's thread waiting for the bridge's thread.
  struct Pending {
    enum class Kind { Frame, Announce } kind = Kind::Frame;
    FrameWatch::Changes changes;
    std::string text;
  };

  std::string application_name;
  std::mutex mutex;  // guards threads, watches, pending, scheduled
  std::vector<win32::DWORD> threads;
  std::atomic<bool> failed{false};
  // One per watched thread, used only on that thread.
  std::map<win32::DWORD, std::unique_ptr<FrameWatch>> watches;
  std::vector<Pending> pending;
  bool scheduled = false;
  // Changes wait until the adaptor has learnt which events the bus's clients
  // listen for (it asks the registry when it starts and sends nothing else
  // until the answer is in).
  bool telling = false;
  // Moves on with every frame of a watched thread and every change asked
  // through the bus: the tree serves a read only while it stands still.
  std::atomic<std::uint64_t> frame_counter{1};
  std::atomic<bool> connected{false};
  std::atomic<bool> finished{false};
  GMainLoop* loop = nullptr;  // made before the thread starts
  std::thread thread;
  // The bridge's thread only:
  std::unique_ptr<Tree> tree;
  std::map<HWND, WindowRoot> windows;  // a null node: the window answers no root
  // The keys of the watched threads, held for the key listeners while the
  // bridge's thread asks them. What a thread's earlier messages changed is
  // told before each key (as a toolkit that tells its changes as it makes
  // them would have): a reader hears the character a key typed before the
  // key's release, and before the next key.
  KeyRelay keys{{.before = [this] { Look(); },
                 .schedule = [this] { g_idle_add_full(G_PRIORITY_HIGH, &State::TellKeys, this, nullptr); }}};

  // The watch of the calling thread; null when the bridge does not serve it.
  FrameWatch* WatchOfThisThread() {
    const win32::DWORD me = win32::GetCurrentThreadId();
    std::lock_guard lock(mutex);
    if (std::find(threads.begin(), threads.end(), me) == threads.end()) return nullptr;
    auto& watch = watches[me];
    if (!watch) watch = std::make_unique<FrameWatch>();
    return watch.get();
  }

  // Called on a window's thread: what changed there goes to the bridge.
  void Look() {
    FrameWatch* watch = WatchOfThisThread();
    if (!watch) return;
    frame_counter.fetch_add(1);
    FrameWatch::Changes changes = watch->Step();
    if (!changes.Any()) return;
    Pending frame;
    frame.changes = std::move(changes);
    Queue(std::move(frame));
  }

  void OnFrame() override { Look(); }

  // Focus events are not followed on their own: the element that raises one
  // may not yet have moved its focused item (a list takes the focus before
  // it selects the row clicked), and the frame that follows the input reads
  // the focus as the input left it.
  void OnAutomationEvent(IRawElementProviderSimple*, EVENTID) override {}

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
    if (scheduled || !telling) return;
    scheduled = true;
    // Before the bus's own requests, which would otherwise be answered
    // from a state the events have not told yet.
    g_idle_add_full(G_PRIORITY_DEFAULT, &State::Drain, this, nullptr);
  }

  // The bridge's thread: each key to the listeners, in order, after the
  // changes told before it. A listener waits for the registry while the bus
  // is served meanwhile.
  static gboolean TellKeys(gpointer data) {
    auto* state = static_cast<State*>(data);
    state->keys.Tell([state](const KeyFacts& key) {
      bool due = false;
      {
        std::lock_guard lock(state->mutex);
        due = state->telling && !state->pending.empty();
      }
      if (due) Drain(state);
      return TellKey(key);
    });
    return G_SOURCE_REMOVE;
  }

  static gboolean StartTelling(gpointer data) {
    auto* state = static_cast<State*>(data);
    state->keys.Start();
    std::lock_guard lock(state->mutex);
    state->telling = true;
    if (!state->pending.empty() && !state->scheduled) {
      state->scheduled = true;
      g_idle_add_full(G_PRIORITY_DEFAULT, &State::Drain, state, nullptr);
    }
    return G_SOURCE_REMOVE;
  }

  static gboolean SweepTree(gpointer data) {
    auto* state = static_cast<State*>(data);
    if (state->tree) state->tree->Sweep();
    return G_SOURCE_CONTINUE;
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
    Tree& tree = *state->tree;
    for (Pending& event : events) {
      if (event.kind == Pending::Kind::Announce) {
        tree.Announce(event.text);
        continue;
      }
      Tell(tree, event.changes);
    }
    tree.Sweep();
    return G_SOURCE_REMOVE;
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
      Client client;
      int type = 0;
      // A root read before answers while its window keeps its tree.
      if (it != windows.end() && it->second.node &&
          client.ControlType(it->second.node, &type) != UIA_E_ELEMENTNOTAVAILABLE) {
        root = it->second;
      } else {
        root.hwnd = hwnd;
        // The toolkit marks its tooltip windows with a property.
        root.tooltip = win32::GetPropW(hwnd, L"VxiTooltipOwner") != nullptr;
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
    tree = std::make_unique<Tree>(application_name, [this] { return ListWindows(); }, &frame_counter);
    tree->SetChangeHandler([this] { frame_counter.fetch_add(1); });
    AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = [] {
      std::lock_guard lock(g_running_mutex);
      return g_running && g_running->tree ? g_running->tree->Application() : nullptr;
    };
    util->get_toolkit_name = [] { return "vx"; };
    util->add_key_event_listener = &AddKeyListener;
    util->remove_key_event_listener = &RemoveKeyListener;
    util->get_toolkit_version = [] { return "1.0"; };
    // The adaptor listens for the window signals only when their type is
    // known when it starts.
    atk_window_get_type();
    internal::Subscribe(this);
    if (atk_bridge_adaptor_init(nullptr, nullptr) == 0) {
      // The adaptor's connection is the process's shared one.
      DBusConnection* bus = atspi_get_a11y_bus();
      if (bus) dbus_connection_add_filter(bus, &RefuseUnknownTextUnits, nullptr, nullptr);
      connected = true;
      tree->SetAdaptorStarted();
      g_timeout_add(kFirstTellingDelayMs, &State::StartTelling, this);
      // Objects that left the tree are let go also while nothing changes.
      g_timeout_add(kSweepPeriodMs, &State::SweepTree, this);
      g_main_loop_run(loop);
      keys.End();
      if (bus) dbus_connection_remove_filter(bus, &RefuseUnknownTextUnits, nullptr);
      atk_bridge_adaptor_cleanup();
      connected = false;
    } else {
      // No bus to serve (none reachable, or the adaptor is turned off): the
      // bridge unhooks itself at once and says so (Failed).
      keys.End();
      keys.Release();
      failed = true;
    }
    internal::Unsubscribe(this);
    {
      // Nothing more is scheduled (a key held meanwhile still looks).
      std::lock_guard lock(mutex);
      telling = false;
      pending.clear();
    }
    while (g_source_remove_by_user_data(this)) {
    }
    tree.reset();
    g_key_listeners.clear();
    g_key_listener_ids.clear();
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
  state->keys.Hold(win32::GetCurrentThreadId());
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
  const auto stopping = std::chrono::steady_clock::now();
  while (!state_->finished.load()) {
    const auto limit = state_->connected.load() ? kStopLimitServing : kStopLimitStarting;
    if (std::chrono::steady_clock::now() - stopping >= limit) {
      Abandon();
      return;
    }
    win32::MSG msg;
    win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_NOREMOVE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  state_->thread.join();
  while (g_source_remove_by_user_data(state_->loop)) {
  }
  g_main_loop_unref(state_->loop);
  state_->keys.Release();
  std::lock_guard lock(g_running_mutex);
  g_running = nullptr;
}

void Bridge::Abandon() {
  {
    std::lock_guard lock(state_->mutex);
    state_->threads.clear();
  }
  state_->keys.End();
  state_->keys.Release();
  internal::Unsubscribe(state_.get());
  // The thread keeps its state (never freed, as another bridge cannot
  // start after it) and quits its loop if its start ever ends.
  state_->thread.detach();
  (void)state_.release();
}

void Bridge::WatchThread(win32::DWORD thread) {
  {
    std::lock_guard lock(state_->mutex);
    state_->threads.push_back(thread);
  }
  state_->keys.Hold(thread);
}

bool Bridge::Connected() const { return state_->connected.load(); }

bool Bridge::Failed() const { return state_->failed.load(); }

std::size_t Bridge::KeyHooks() const { return state_->keys.Holds(); }

std::size_t Bridge::KeysWaiting() const { return state_->keys.Waiting(); }

}  // namespace uia::atspi
