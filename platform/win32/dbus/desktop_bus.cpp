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

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace win32::dbus {
namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char kAppearanceNamespace[] = "org.freedesktop.appearance";
constexpr char kInterfaceNamespace[] = "org.gnome.desktop.interface";
constexpr char kLauncherEntryInterface[] = "com.canonical.Unity.LauncherEntry";
constexpr char kBusName[] = "org.freedesktop.DBus";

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
  std::function<void()> wake;
  int stop_fd = -1;
  std::thread thread;
  // The connection, set by the thread once it is registered and cleared
  // before it is closed; sends from other threads hold the lock.
  std::mutex connection_mu;
  DBusConnection* connection = nullptr;
  // A launcher-entry signal made before the connection stood, sent once it
  // does (the last one only).
  DBusMessage* unsent = nullptr;
  std::atomic<bool> connected{true};
  // What the thread alone touches.
  dbus_uint32_t read_all_serial = 0;
  std::string portal_owner;  // the portal's unique name, once it answered
  // Readings not taken yet.
  std::mutex pending_mu;
  AppearanceReading pending;

  void Run();
  DBusConnection* Connect();
  void AskForSettings(DBusConnection* c);
  void Handle(DBusMessage* message);
  void Keep(const AppearanceReading& reading);
};

DBusConnection* DesktopBus::State::Connect() {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
  if (c && !dbus_bus_register(c, &error)) {
    dbus_connection_close(c);
    dbus_connection_unref(c);
    c = nullptr;
  }
  dbus_error_free(&error);
  if (!c) return nullptr;
  dbus_connection_set_exit_on_disconnect(c, FALSE);
  dbus_bus_add_match(c, kSettingChangedRule, nullptr);
  dbus_bus_add_match(c, kOwnerChangedRule, nullptr);
  return c;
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
  dbus_connection_flush(c);
}

void DesktopBus::State::Keep(const AppearanceReading& reading) {
  if (reading.Empty()) return;
  {
    std::lock_guard lock(pending_mu);
    pending.Merge(reading);
  }
  if (wake) wake();
}

void DesktopBus::State::Handle(DBusMessage* message) {
  const int type = dbus_message_get_type(message);
  const char* sender = dbus_message_get_sender(message);
  if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN && read_all_serial != 0 &&
      dbus_message_get_reply_serial(message) == read_all_serial) {
    portal_owner = sender ? sender : "";
    Keep(ReadAllAnswer(message));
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
      std::lock_guard lock(connection_mu);
      if (*new_owner && connection) AskForSettings(connection);
    }
  }
}

void DesktopBus::State::Run() {
  DBusConnection* c = Connect();
  if (!c) {
    connected = false;
    return;
  }
  {
    std::lock_guard lock(connection_mu);
    connection = c;
    AskForSettings(c);
    if (unsent) {
      dbus_connection_send(c, unsent, nullptr);
      dbus_connection_flush(c);
      dbus_message_unref(std::exchange(unsent, nullptr));
    }
  }
  for (;;) {
    while (DBusMessage* message = dbus_connection_pop_message(c)) {
      Handle(message);
      dbus_message_unref(message);
    }
    if (!dbus_connection_get_is_connected(c)) break;
    int fd = -1;
    if (!dbus_connection_get_unix_fd(c, &fd)) break;
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[1].revents) break;
    if (!dbus_connection_read_write(c, 0)) break;
  }
  connected = false;
  {
    std::lock_guard lock(connection_mu);
    connection = nullptr;
  }
  dbus_connection_close(c);
  dbus_connection_unref(c);
}

DesktopBus::DesktopBus(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<DesktopBus> DesktopBus::Open(const std::string& address, std::function<void()> wake) {
  if (address.empty()) return nullptr;
  dbus_threads_init_default();
  auto state = std::make_unique<State>();
  state->address = address;
  state->wake = std::move(wake);
  state->stop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->stop_fd < 0) return nullptr;
  State* running = state.get();
  state->thread = std::thread([running] { running->Run(); });
  return std::unique_ptr<DesktopBus>(new DesktopBus(std::move(state)));
}

DesktopBus::~DesktopBus() {
  std::uint64_t one = 1;
  if (write(state_->stop_fd, &one, sizeof one) < 0) {
    // The counter cannot be full: the thread reads no other value from it.
  }
  state_->thread.join();
  close(state_->stop_fd);
  if (state_->unsent) dbus_message_unref(state_->unsent);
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
  std::lock_guard lock(state_->connection_mu);
  if (state_->connection) {
    dbus_connection_send(state_->connection, signal, nullptr);
    dbus_connection_flush(state_->connection);
    dbus_message_unref(signal);
  } else if (state_->connected) {
    if (state_->unsent) dbus_message_unref(state_->unsent);
    state_->unsent = signal;
  } else {
    dbus_message_unref(signal);
  }
}

}  // namespace win32::dbus
