// The session bus through libdbus: a private connection whose own thread
// reads the settings portal and follows its changes, and the launcher-entry
// signal sent from any thread.
#include "platform/win32/dbus/desktop_bus.h"

#include <dbus/dbus.h>
#include <limits.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace win32::dbus {
namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char kAppearanceNamespace[] = "org.freedesktop.appearance";
constexpr char kInterfaceNamespace[] = "org.gnome.desktop.interface";
constexpr char kLauncherEntryInterface[] = "com.canonical.Unity.LauncherEntry";
constexpr char kBusName[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";

// How long the launcher entry's last signals may take to leave when the bus
// is closed, and how long closing waits for the thread.
constexpr std::chrono::milliseconds kDrainLimit{500};
constexpr std::chrono::seconds kStopLimit{2};

// The portal's SettingChanged signals (only from the portal's owner), and
// the portal's owner coming and going.
constexpr char kSettingChangedRule[] =
    "type='signal',sender='org.freedesktop.portal.Desktop',interface='org.freedesktop.portal.Settings',"
    "member='SettingChanged',path='/org/freedesktop/portal/desktop'";
constexpr char kOwnerChangedRule[] =
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
    "arg0='org.freedesktop.portal.Desktop'";

// The value inside a variant (a variant inside it too: some portals wrap
// their values twice); false when none is reached.
bool Unwrap(const DBusMessageIter& variant, DBusMessageIter* value) {
  *value = variant;
  for (int depth = 0; depth < 3 && dbus_message_iter_get_arg_type(value) == DBUS_TYPE_VARIANT; ++depth) {
    DBusMessageIter inner;
    dbus_message_iter_recurse(value, &inner);
    *value = inner;
  }
  return dbus_message_iter_get_arg_type(value) != DBUS_TYPE_VARIANT;
}

// Keeps one setting of those followed; others (and values of another type)
// are passed over.
void Note(std::string_view space, std::string_view key, const DBusMessageIter& variant, AppearanceReading* reading) {
  DBusMessageIter value;
  if (!Unwrap(variant, &value)) return;
  const int type = dbus_message_iter_get_arg_type(&value);
  if (space == kAppearanceNamespace && (key == "contrast" || key == "color-scheme") && type == DBUS_TYPE_UINT32) {
    dbus_uint32_t number = 0;
    dbus_message_iter_get_basic(&value, &number);
    (key == "contrast" ? reading->contrast : reading->color_scheme) = number;
  } else if (space == kInterfaceNamespace && key == "enable-animations" && type == DBUS_TYPE_BOOLEAN) {
    dbus_bool_t on = FALSE;
    dbus_message_iter_get_basic(&value, &on);
    reading->enable_animations = on != FALSE;
  }
}

// The next string of an iterator, advancing it; false when it holds none.
bool NextString(DBusMessageIter* it, std::string_view* out) {
  if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_STRING) return false;
  const char* text = nullptr;
  dbus_message_iter_get_basic(it, &text);
  *out = text ? text : "";
  dbus_message_iter_next(it);
  return true;
}

// ReadAll's answer: a{sa{sv}}, namespaces to their keys and values.
AppearanceReading ReadAllAnswer(DBusMessage* reply) {
  AppearanceReading reading;
  DBusMessageIter top, spaces;
  if (!dbus_message_iter_init(reply, &top) || dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_ARRAY) return reading;
  dbus_message_iter_recurse(&top, &spaces);
  for (; dbus_message_iter_get_arg_type(&spaces) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&spaces)) {
    DBusMessageIter entry, keys;
    dbus_message_iter_recurse(&spaces, &entry);
    std::string_view space;
    if (!NextString(&entry, &space) || dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_ARRAY) continue;
    dbus_message_iter_recurse(&entry, &keys);
    for (; dbus_message_iter_get_arg_type(&keys) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&keys)) {
      DBusMessageIter pair;
      dbus_message_iter_recurse(&keys, &pair);
      std::string_view key;
      if (NextString(&pair, &key)) Note(space, key, pair, &reading);
    }
  }
  return reading;
}

// SettingChanged: namespace, key and the new value (s, s, v).
AppearanceReading SettingChanged(DBusMessage* signal) {
  AppearanceReading reading;
  DBusMessageIter it;
  std::string_view space, key;
  if (dbus_message_iter_init(signal, &it) && NextString(&it, &space) && NextString(&it, &key))
    Note(space, key, it, &reading);
  return reading;
}

// Appends one "name": value entry of an a{sv} dictionary.
template <typename T>
void AppendEntry(DBusMessageIter* dict, const char* name, int type, const char* signature, T value) {
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  dbus_message_iter_append_basic(&variant, type, &value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// An object path element for a text (FNV-1a of its bytes, in decimal).
std::string PathElement(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return std::to_string(hash);
}

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

void AppearanceReading::Merge(const AppearanceReading& later) {
  if (later.contrast) contrast = later.contrast;
  if (later.color_scheme) color_scheme = later.color_scheme;
  if (later.enable_animations) enable_animations = later.enable_animations;
}

std::string SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat info {};
  if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
  // The address syntax escapes every byte but a few plain ones.
  std::string address = "unix:path=";
  for (unsigned char c : socket) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-') {
      address.push_back(static_cast<char>(c));
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      address += '%';
      address += kHex[c >> 4];
      address += kHex[c & 15];
    }
  }
  return address;
}

std::string LauncherEntryUriFor(std::string_view launched_desktop_file, std::string_view executable) {
  constexpr std::string_view kDesktop = ".desktop";
  const std::string_view launched = BaseName(launched_desktop_file);
  if (launched.size() > kDesktop.size() && launched.substr(launched.size() - kDesktop.size()) == kDesktop)
    return "application://" + std::string(launched);
  return "application://" + std::string(BaseName(executable)) + std::string(kDesktop);
}

std::string DesktopFileId(std::string_view launcher_entry_uri) {
  constexpr std::string_view kScheme = "application://";
  constexpr std::string_view kDesktop = ".desktop";
  std::string_view id = launcher_entry_uri;
  if (id.substr(0, kScheme.size()) == kScheme) id.remove_prefix(kScheme.size());
  if (id.size() > kDesktop.size() && id.substr(id.size() - kDesktop.size()) == kDesktop)
    id.remove_suffix(kDesktop.size());
  return std::string(id);
}

std::string LauncherEntryUri() {
  const char* launched = std::getenv("GIO_LAUNCHED_DESKTOP_FILE");
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return LauncherEntryUriFor(launched ? launched : "", std::string_view(path, n > 0 ? static_cast<std::size_t>(n) : 0));
}

struct DesktopBus::State {
  std::string address;
  std::chrono::milliseconds answer_limit{0};
  // Wakes the thread: another thread has a message for it, or it is to stop.
  int kick_fd = -1;
  std::atomic<bool> stopping{false};
  std::atomic<bool> connected{true};
  std::thread thread;
  // Set once the thread has ended (Run returned).
  std::promise<void> ended;
  std::future<void> thread_ended;
  // Called when a reading is kept; cleared when the bus is closed, so that
  // a thread that outlives it calls nothing of its owner's.
  std::mutex wake_mu;
  std::function<void()> wake;
  // Messages made by other threads, sent by the thread once the connection
  // is registered (before that, the last one only).
  std::mutex outgoing_mu;
  std::vector<DBusMessage*> outgoing;
  bool sending = false;  // the connection is registered
  // What the thread alone touches: only it calls libdbus on the connection.
  bool registered = false;
  dbus_uint32_t hello_serial = 0;
  dbus_uint32_t read_all_serial = 0;
  std::vector<std::pair<dbus_uint32_t, const char*>> match_serials;  // AddMatch calls and their rules
  std::string portal_owner;  // the portal's unique name, once it answered
  std::set<std::string> said;  // the errors said, by what failed and the error's name
  std::vector<DBusWatch*> watches;  // what libdbus waits for on the connection
  // Readings not taken yet.
  std::mutex pending_mu;
  AppearanceReading pending;

  ~State();
  void Run();
  void Serve(DBusConnection* c);
  void Registered(DBusConnection* c, DBusMessage* reply);
  void SendOutgoing(DBusConnection* c);
  void Drain(DBusConnection* c);
  bool Step(int timeout_ms);
  void AddMatch(DBusConnection* c, const char* rule);
  void AskForSettings(DBusConnection* c);
  void Handle(DBusConnection* c, DBusMessage* message);
  void Keep(const AppearanceReading& reading);
  void Say(const std::string& what, const char* name, const char* message);
  void Kick() const;
};

DesktopBus::State::~State() {
  if (kick_fd >= 0) close(kick_fd);
  for (DBusMessage* message : outgoing) dbus_message_unref(message);
}

void DesktopBus::State::Kick() const {
  std::uint64_t one = 1;
  if (write(kick_fd, &one, sizeof one) < 0) {
    // The counter is full: a kick is already pending.
  }
}

// Each failure is said once on the standard error stream, with the bus's
// name for the error.
void DesktopBus::State::Say(const std::string& what, const char* name, const char* message) {
  const std::string error_name = name && *name ? name : "(no error name)";
  if (!said.insert(what + '\n' + error_name).second) return;
  std::string line = "desktop bus: " + what + ": " + error_name;
  if (message && *message) line.append(": ").append(message);
  line.push_back('\n');
  std::fputs(line.c_str(), stderr);
}

// A method call to the bus itself, answered (or refused) by a message with
// the serial kept.
void DesktopBus::State::AddMatch(DBusConnection* c, const char* rule) {
  DBusMessage* call = dbus_message_new_method_call(kBusName, kBusPath, kBusName, "AddMatch");
  if (!call) return;
  dbus_message_append_args(call, DBUS_TYPE_STRING, &rule, DBUS_TYPE_INVALID);
  dbus_uint32_t serial = 0;
  if (dbus_connection_send(c, call, &serial)) match_serials.emplace_back(serial, rule);
  dbus_message_unref(call);
}

// Asks the portal for every setting followed (ReadAll); the answer (or the
// error of a bus without a portal) arrives as a message.
void DesktopBus::State::AskForSettings(DBusConnection* c) {
  DBusMessage* call = dbus_message_new_method_call(kPortalName, kPortalPath, kSettingsInterface, "ReadAll");
  if (!call) return;
  DBusMessageIter args, spaces;
  dbus_message_iter_init_append(call, &args);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &spaces);
  for (const char* space : {kAppearanceNamespace, kInterfaceNamespace})
    dbus_message_iter_append_basic(&spaces, DBUS_TYPE_STRING, &space);
  dbus_message_iter_close_container(&args, &spaces);
  dbus_connection_send(c, call, &read_all_serial);
  dbus_message_unref(call);
}

void DesktopBus::State::Keep(const AppearanceReading& reading) {
  if (reading.Empty()) return;
  {
    std::lock_guard lock(pending_mu);
    pending.Merge(reading);
  }
  std::lock_guard lock(wake_mu);
  if (wake) wake();
}

// The bus answered Hello with the connection's unique name: the portal's
// signals are followed and its settings asked for.
void DesktopBus::State::Registered(DBusConnection* c, DBusMessage* reply) {
  const char* name = nullptr;
  DBusError error;
  dbus_error_init(&error);
  if (!dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) ||
      !dbus_bus_set_unique_name(c, name)) {
    Say("the bus's answer to Hello is not a name", error.name, error.message);
    dbus_error_free(&error);
    dbus_connection_close(c);
    return;
  }
  registered = true;
  {
    std::lock_guard lock(outgoing_mu);
    sending = true;
  }
  AddMatch(c, kSettingChangedRule);
  AddMatch(c, kOwnerChangedRule);
  AskForSettings(c);
}

void DesktopBus::State::SendOutgoing(DBusConnection* c) {
  std::vector<DBusMessage*> messages;
  {
    std::lock_guard lock(outgoing_mu);
    messages.swap(outgoing);
  }
  for (DBusMessage* message : messages) {
    dbus_connection_send(c, message, nullptr);
    dbus_message_unref(message);
  }
}

void DesktopBus::State::Handle(DBusConnection* c, DBusMessage* message) {
  const int type = dbus_message_get_type(message);
  const char* sender = dbus_message_get_sender(message);
  const dbus_uint32_t reply_to = dbus_message_get_reply_serial(message);
  if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) {
    if (reply_to == 0) return;
    const bool failed = type == DBUS_MESSAGE_TYPE_ERROR;
    const char* text = nullptr;
    if (failed && !dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID)) text = nullptr;
    if (reply_to == hello_serial) {
      if (failed) {
        Say("the bus refused Hello", dbus_message_get_error_name(message), text);
        dbus_connection_close(c);
      } else if (!registered) {
        Registered(c, message);
      }
    } else if (reply_to == read_all_serial) {
      if (failed) {
        Say("the settings portal's ReadAll failed", dbus_message_get_error_name(message), text);
      } else {
        portal_owner = sender ? sender : "";
        Keep(ReadAllAnswer(message));
      }
    } else if (failed) {
      for (const auto& [serial, rule] : match_serials) {
        if (serial == reply_to)
          Say(std::string("the bus refused the match rule ") + rule, dbus_message_get_error_name(message), text);
      }
    }
    return;
  }
  if (type != DBUS_MESSAGE_TYPE_SIGNAL || !sender) return;
  if (dbus_message_is_signal(message, kSettingsInterface, "SettingChanged")) {
    // Only the portal speaks for the settings (a signal sent to this
    // connection alone reaches it whatever its match rules say).
    if (!portal_owner.empty() && portal_owner == sender && dbus_message_has_path(message, kPortalPath))
      Keep(SettingChanged(message));
  } else if (dbus_message_is_signal(message, kBusName, "NameOwnerChanged") && std::string_view(sender) == kBusName) {
    // A portal that starts (again) is asked for its settings.
    const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
    if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old_owner,
                              DBUS_TYPE_STRING, &new_owner, DBUS_TYPE_INVALID) &&
        std::string_view(name) == kPortalName) {
      portal_owner.clear();
      if (*new_owner) AskForSettings(c);
    }
  }
}

// Waits up to timeout_ms (-1: without a limit) for what the connection's
// watches ask for or a kick, and lets libdbus read and write what it can.
// False when waiting failed.
bool DesktopBus::State::Step(int timeout_ms) {
  std::vector<pollfd> fds{{kick_fd, POLLIN, 0}};
  std::vector<DBusWatch*> polled;
  for (DBusWatch* watch : watches) {
    if (!dbus_watch_get_enabled(watch)) continue;
    const unsigned flags = dbus_watch_get_flags(watch);
    const short events =
        static_cast<short>(((flags & DBUS_WATCH_READABLE) ? POLLIN : 0) | ((flags & DBUS_WATCH_WRITABLE) ? POLLOUT : 0));
    fds.push_back({dbus_watch_get_unix_fd(watch), events, 0});
    polled.push_back(watch);
  }
  if (poll(fds.data(), fds.size(), timeout_ms) < 0) return errno == EINTR;
  if (fds[0].revents) {
    std::uint64_t count = 0;
    if (read(kick_fd, &count, sizeof count) < 0) {
      // Nothing to take: the kick was taken already.
    }
  }
  for (std::size_t i = 0; i < polled.size(); ++i) {
    const short got = fds[i + 1].revents;
    // Handling a watch may remove others (a connection that ends).
    if (!got || std::find(watches.begin(), watches.end(), polled[i]) == watches.end()) continue;
    const unsigned condition = ((got & POLLIN) ? DBUS_WATCH_READABLE : 0) | ((got & POLLOUT) ? DBUS_WATCH_WRITABLE : 0) |
                               ((got & POLLHUP) ? DBUS_WATCH_HANGUP : 0) | ((got & POLLERR) ? DBUS_WATCH_ERROR : 0);
    dbus_watch_handle(polled[i], condition);
  }
  return true;
}

// Reads and writes without ever blocking in libdbus: the thread waits in
// poll on what the connection asks for and on its kick, and gives up on a
// bus that has not registered the connection within the answer limit.
void DesktopBus::State::Serve(DBusConnection* c) {
  const auto deadline = std::chrono::steady_clock::now() + answer_limit;
  DBusMessage* hello = dbus_message_new_method_call(kBusName, kBusPath, kBusName, "Hello");
  if (!hello) return;
  const bool queued = dbus_connection_send(c, hello, &hello_serial);
  dbus_message_unref(hello);
  if (!queued) return;
  for (;;) {
    while (DBusMessage* message = dbus_connection_pop_message(c)) {
      Handle(c, message);
      dbus_message_unref(message);
    }
    if (!dbus_connection_get_is_connected(c)) return;
    if (registered) SendOutgoing(c);
    if (stopping) return;
    int timeout = -1;
    if (!registered) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        Say("no answer from the bus within " + std::to_string(answer_limit.count()) + " ms", DBUS_ERROR_TIMEOUT,
            nullptr);
        return;
      }
      timeout = static_cast<int>(left.count());
    }
    if (!Step(timeout)) return;
  }
}

// What is still to be written when the bus is closed (the launcher entry's
// last signal), for a short while at most.
void DesktopBus::State::Drain(DBusConnection* c) {
  const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
  while (dbus_connection_get_is_connected(c) && dbus_connection_has_messages_to_send(c)) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Step(static_cast<int>(left.count()))) return;
  }
}

void DesktopBus::State::Run() {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
  if (!c) {
    Say("cannot connect to " + address, error.name, error.message);
    dbus_error_free(&error);
    connected = false;
    return;
  }
  dbus_connection_set_exit_on_disconnect(c, FALSE);
  // libdbus says which descriptors it waits on and for what; only this
  // thread uses the connection, so they change only here.
  dbus_connection_set_watch_functions(
      c,
      [](DBusWatch* watch, void* data) -> dbus_bool_t {
        static_cast<State*>(data)->watches.push_back(watch);
        return TRUE;
      },
      [](DBusWatch* watch, void* data) {
        auto& watches = static_cast<State*>(data)->watches;
        watches.erase(std::remove(watches.begin(), watches.end(), watch), watches.end());
      },
      nullptr, this, nullptr);
  Serve(c);
  connected = false;
  if (stopping && registered) {
    SendOutgoing(c);
    Drain(c);
  }
  dbus_connection_close(c);
  dbus_connection_unref(c);
}

DesktopBus::DesktopBus(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<DesktopBus> DesktopBus::Open(const std::string& address, std::function<void()> wake,
                                             std::chrono::milliseconds answer_limit) {
  if (address.empty()) return nullptr;
  dbus_threads_init_default();
  auto state = std::make_shared<State>();
  state->address = address;
  state->answer_limit = answer_limit;
  state->wake = std::move(wake);
  state->kick_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->kick_fd < 0) return nullptr;
  state->thread_ended = state->ended.get_future();
  state->thread = std::thread([state] {
    state->Run();
    state->ended.set_value();
  });
  return std::unique_ptr<DesktopBus>(new DesktopBus(std::move(state)));
}

DesktopBus::~DesktopBus() {
  {
    std::lock_guard lock(state_->wake_mu);
    state_->wake = nullptr;
  }
  state_->stopping = true;
  state_->Kick();
  // The thread ends at once but for a connect() that the system holds up
  // (libdbus cannot be interrupted there): then it is left to end on its
  // own, keeping its state, and calls nothing of the owner's.
  if (state_->thread_ended.wait_for(kStopLimit) == std::future_status::ready) {
    state_->thread.join();
  } else {
    state_->thread.detach();
  }
}

AppearanceReading DesktopBus::TakeAppearance() {
  std::lock_guard lock(state_->pending_mu);
  return std::exchange(state_->pending, AppearanceReading{});
}

bool DesktopBus::Connected() const { return state_->connected; }

void DesktopBus::SendLauncherProgress(const std::string& app_uri, bool visible, double progress) {
  const std::string path = "/com/canonical/unity/launcherentry/" + PathElement(app_uri);
  DBusMessage* signal = dbus_message_new_signal(path.c_str(), kLauncherEntryInterface, "Update");
  if (!signal) return;
  DBusMessageIter args, properties;
  dbus_message_iter_init_append(signal, &args);
  const char* uri = app_uri.c_str();
  dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &uri);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &properties);
  AppendEntry(&properties, "progress", DBUS_TYPE_DOUBLE, DBUS_TYPE_DOUBLE_AS_STRING, progress);
  AppendEntry(&properties, "progress-visible", DBUS_TYPE_BOOLEAN, DBUS_TYPE_BOOLEAN_AS_STRING,
              static_cast<dbus_bool_t>(visible ? TRUE : FALSE));
  dbus_message_iter_close_container(&args, &properties);
  {
    std::lock_guard lock(state_->outgoing_mu);
    if (!state_->connected) {
      dbus_message_unref(signal);
      return;
    }
    // Before the connection stands only the last signal is kept; the
    // thread sends them (it alone uses the connection).
    if (!state_->sending) {
      for (DBusMessage* earlier : state_->outgoing) dbus_message_unref(earlier);
      state_->outgoing.clear();
    }
    state_->outgoing.push_back(signal);
  }
  state_->Kick();
}

}  // namespace win32::dbus
