// For tests of what the program says and hears on the session bus: a private
// bus (dbus-daemon), a stand-in for the desktop's settings portal that
// answers ReadAll and sends SettingChanged, and a listener that keeps the
// launcher-entry signals it hears.
#pragma once

#include <gtest/gtest.h>

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Runs a dbus-daemon as a child process and connects peers to it, so that a test can play the
// desktop's side of the session bus. The bus's address ties the parts together: a test takes it
// from the bus object and passes it to each peer. A peer reads its own connection on its own
// thread and gives each message to a handler, while the test's thread calls the public methods.
// What both threads touch is behind a mutex or atomic. Derived peers start that thread last when
// built and stop it first when destroyed, because the handler uses their members.
extern char** environ;

namespace win32::testing {

// A session bus of the test's own; its address is empty when dbus-daemon
// could not be started.
class PrivateBus {
 public:
  PrivateBus() {
    int fds[2];
    // A failure here leaves pid_ at -1 and the address empty, so the destructor has nothing to
    // stop.
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the pipe's write end as descriptor 3, the one --print-address=3 names.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // --nofork keeps the daemon in the spawned process itself, so pid_ is the process to signal
    // and reap later.
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3", nullptr};
    // posix_spawnp returns an error number instead of setting errno, and pid_ may hold anything
    // after a failure, so it is put back to -1.
    if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end before reading: while it is open, read would not report
    // end of file if the daemon exited without printing an address.
    close(fds[1]);
    // Reads byte by byte up to the newline, which is not kept. This blocks until the daemon has
    // printed its address, so a test does not connect too early.
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') address_.push_back(c);
    close(fds[0]);
  }
  // The pid_ check is essential: kill with -1 would signal every process the user may signal.
  // Waiting reaps the child, so no zombie stays behind.
  ~PrivateBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would hold the same pid and signal it a second time after it was reaped.
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// A connection of its own on the bus whose thread hands each message it
// receives to a handler (on that thread).
class BusPeer {
 public:
  using Handler = std::function<void(DBusConnection*, DBusMessage*)>;
  BusPeer(const std::string& address, Handler handler) : handler_(std::move(handler)) {
    // The test's thread may send on a connection while the peer's thread reads it, so libdbus
    // needs its locks set up first. Repeating the call for each peer does no harm.
    dbus_threads_init_default();
    DBusError error;
    dbus_error_init(&error);
    // A private connection is not shared with other users of the same address, so each peer has
    // its own name on the bus and may close the connection itself.
    connection_ = dbus_connection_open_private(address.c_str(), &error);
    // The bus accepts no other message before registration. If it fails, the peer ends up as if
    // the connection had never opened, with connection_ null.
    if (connection_ && !dbus_bus_register(connection_, &error)) {
      dbus_connection_close(connection_);
      dbus_connection_unref(connection_);
      connection_ = nullptr;
    }
    dbus_error_free(&error);
    // Keeps libdbus from ending the whole test process when the bus goes away before the peer
    // does.
    if (connection_) dbus_connection_set_exit_on_disconnect(connection_, FALSE);
  }
  // The thread uses connection_, so it is joined before the connection closes. After a derived
  // destructor has called Stop, the second call finds nothing to join. A private connection must
  // be closed before its last reference is dropped.
  virtual ~BusPeer() {
    Stop();
    if (connection_) {
      dbus_connection_close(connection_);
      dbus_connection_unref(connection_);
    }
  }
  BusPeer(const BusPeer&) = delete;
  BusPeer& operator=(const BusPeer&) = delete;

  bool Connected() const { return connection_ != nullptr; }
  DBusConnection* connection() { return connection_; }
  // Starts handing messages over (after the peer has set itself up), and
  // stops (before the peer's own members go).
  void Start() {
    // Without a connection there is no thread, so Run can rely on connection_ being non-null.
    if (connection_) thread_ = std::thread([this] { Run(); });
  }
  // Returns once Run has seen the flag and left, so no handler call is in progress afterwards. The
  // flag is not reset, so a peer cannot be started again.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Run() {
    while (!stop_) {
      // Waits at most 20 ms for traffic, which bounds how long an idle thread takes to notice
      // stop_.
      dbus_connection_read_write(connection_, 20);
      // One read can bring several messages, so the queue is emptied before the next wait. Popping
      // hands over a reference, which is dropped after the handler returns; a handler must copy
      // what it wants to keep.
      while (DBusMessage* m = dbus_connection_pop_message(connection_)) {
        handler_(connection_, m);
        dbus_message_unref(m);
      }
    }
  }
  Handler handler_;
  DBusConnection* connection_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// One setting of the stand-in portal: a 32-bit unsigned or a boolean.
struct PortalValue {
  // Tells which of the two values below counts; the other keeps its default.
  enum class Kind { Uint32, Boolean } kind = Kind::Uint32;
  std::uint32_t number = 0;
  bool on = false;
  static PortalValue Uint(std::uint32_t n) { return PortalValue{Kind::Uint32, n, false}; }
  static PortalValue Flag(bool b) { return PortalValue{Kind::Boolean, 0, b}; }
};

// The settings portal as a desktop runs it: owns its name on the bus,
// answers ReadAll with the settings of the namespaces asked for, and sends
// SettingChanged when a setting changes.
class StandInPortal : public BusPeer {
 public:
  using Settings = std::map<std::pair<std::string, std::string>, PortalValue>;
  StandInPortal(const std::string& address, Settings settings)
      : BusPeer(address, [this](DBusConnection* c, DBusMessage* m) { Answer(c, m); }), settings_(std::move(settings)) {
    // The name is requested before the thread starts, so owned_ needs no lock. With DO_NOT_QUEUE a
    // name already taken fails at once and leaves owned_ false.
    if (Connected())
      owned_ = dbus_bus_request_name(connection(), "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                     nullptr) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    Start();
  }
  // mu_ and settings_ are destroyed before the base destructor runs, so its own Stop would come
  // too late for Answer.
  ~StandInPortal() override { Stop(); }
  bool Owned() const { return owned_; }
  int ReadAllCalls() const { return read_all_calls_; }

  // Changes a setting and announces it.
  void Change(const std::string& space, const std::string& key, PortalValue value) {
    {
      // The map changes before the signal goes out, so a client that reacts to the signal with
      // ReadAll gets the new value. The lock ends before sending.
      std::lock_guard lock(mu_);
      settings_[{space, key}] = value;
    }
    DBusMessage* signal =
        dbus_message_new_signal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged");
    DBusMessageIter args;
    dbus_message_iter_init_append(signal, &args);
    const char* s = space.c_str();
    const char* k = key.c_str();
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &s);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &k);
    AppendVariant(&args, value);
    // Sending only queues the message; the flush writes it out now, without waiting for the peer's
    // thread.
    dbus_connection_send(connection(), signal, nullptr);
    dbus_connection_flush(connection());
    dbus_message_unref(signal);
  }

  // Change uses this for the signal's third argument and Answer for each dictionary value. The
  // signature given on opening must match the value appended: "u" for the number, "b" for the
  // boolean.
  static void AppendVariant(DBusMessageIter* into, const PortalValue& value) {
    DBusMessageIter variant;
    if (value.kind == PortalValue::Kind::Uint32) {
      dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, DBUS_TYPE_UINT32_AS_STRING, &variant);
      dbus_uint32_t n = value.number;
      dbus_message_iter_append_basic(&variant, DBUS_TYPE_UINT32, &n);
    } else {
      dbus_message_iter_open_container(into, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING, &variant);
      // A D-Bus boolean is passed as a 32-bit dbus_bool_t; the address of a C++ bool would make
      // libdbus read beyond it.
      dbus_bool_t b = value.on ? TRUE : FALSE;
      dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &b);
    }
    dbus_message_iter_close_container(into, &variant);
  }

 private:
  // ReadAll (as): a{sa{sv}} of the namespaces asked for; anything else an
  // unknown-method error.
  void Answer(DBusConnection* c, DBusMessage* m) {
    // Signals, such as the bus's own NameAcquired, and replies also arrive here and get no answer.
    if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL) return;
    if (!dbus_message_is_method_call(m, "org.freedesktop.portal.Settings", "ReadAll")) {
      DBusMessage* error = dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_METHOD, "no such method");
      dbus_connection_send(c, error, nullptr);
      dbus_message_unref(error);
      return;
    }
    // Counted before the reply is sent, so a client that has its reply finds its call counted.
    ++read_all_calls_;
    std::vector<std::string> spaces;
    DBusMessageIter in, list;
    // Without an array argument, spaces stays empty and the reply is an empty dictionary.
    if (dbus_message_iter_init(m, &in) && dbus_message_iter_get_arg_type(&in) == DBUS_TYPE_ARRAY) {
      dbus_message_iter_recurse(&in, &list);
      for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRING; dbus_message_iter_next(&list)) {
        const char* s = nullptr;
        dbus_message_iter_get_basic(&list, &s);
        spaces.emplace_back(s);
      }
    }
    DBusMessage* reply = dbus_message_new_method_return(m);
    DBusMessageIter out, outer;
    dbus_message_iter_init_append(reply, &out);
    // The signature is that of one element; the array type is already given by DBUS_TYPE_ARRAY.
    dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sa{sv}}", &outer);
    // Held to the end, so one reply cannot mix settings from before and after a Change.
    std::lock_guard lock(mu_);
    for (const std::string& space : spaces) {
      DBusMessageIter entry, inner;
      dbus_message_iter_open_container(&outer, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      const char* s = space.c_str();
      dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &s);
      dbus_message_iter_open_container(&entry, DBUS_TYPE_ARRAY, "{sv}", &inner);
      for (const auto& [name, value] : settings_) {
        // Namespaces must match exactly. With settings (a, x) and (b, y), asking for a and c gives
        // a with x, and c with an empty dictionary.
        if (name.first != space) continue;
        DBusMessageIter pair;
        dbus_message_iter_open_container(&inner, DBUS_TYPE_DICT_ENTRY, nullptr, &pair);
        const char* k = name.second.c_str();
        dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &k);
        AppendVariant(&pair, value);
        // Containers close in the reverse order of opening: pair, inner, entry, outer.
        dbus_message_iter_close_container(&inner, &pair);
      }
      dbus_message_iter_close_container(&entry, &inner);
      dbus_message_iter_close_container(&outer, &entry);
    }
    dbus_message_iter_close_container(&out, &outer);
    dbus_connection_send(c, reply, nullptr);
    dbus_connection_flush(c);
    dbus_message_unref(reply);
  }

  std::mutex mu_;
  Settings settings_;
  bool owned_ = false;
  std::atomic<int> read_all_calls_{0};
};

// A launcher-entry Update signal as a dock hears it.
struct LauncherUpdate {
  std::string app_uri;
  std::string path;
  // The has_ flags tell a property that was not sent, or had the wrong type, from one sent with
  // the default's value.
  bool has_progress = false;
  double progress = -1;
  bool has_visible = false;
  bool visible = false;
};

// A dock's side of the launcher entry: keeps every Update it hears.
class LauncherListener : public BusPeer {
 public:
  explicit LauncherListener(const std::string& address)
      : BusPeer(address, [this](DBusConnection*, DBusMessage* m) { Hear(m); }) {
    if (Connected()) {
      // The bus delivers broadcast signals only to connections with a matching rule. Passing an
      // error makes the call wait for the bus's answer, so the rule is in place when the
      // constructor returns.
      DBusError error;
      dbus_error_init(&error);
      dbus_bus_add_match(connection(), "type='signal',interface='com.canonical.Unity.LauncherEntry',member='Update'",
                         &error);
      dbus_error_free(&error);
    }
    Start();
  }
  ~LauncherListener() override { Stop(); }
  // Returns a copy, because Hear may grow the vector on the other thread at any moment.
  std::vector<LauncherUpdate> Heard() {
    std::lock_guard lock(mu_);
    return heard_;
  }
  // Waits (up to 5 s) until at least count updates were heard.
  bool WaitFor(std::size_t count) {
    // 250 rounds of 20 ms make the 5 s. Updates are not removed, so count includes those heard
    // before the call: after two, wait for 3 to see the next.
    for (int i = 0; i < 250; ++i) {
      if (Heard().size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  void Hear(DBusMessage* m) {
    if (!dbus_message_is_signal(m, "com.canonical.Unity.LauncherEntry", "Update")) return;
    LauncherUpdate update;
    update.path = dbus_message_get_path(m) ? dbus_message_get_path(m) : "";
    DBusMessageIter it, dict;
    // The expected arguments are a string and then a dictionary; a signal of another shape is
    // dropped whole.
    if (!dbus_message_iter_init(m, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) return;
    const char* uri = nullptr;
    dbus_message_iter_get_basic(&it, &uri);
    update.app_uri = uri;
    dbus_message_iter_next(&it);
    if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY) return;
    dbus_message_iter_recurse(&it, &dict);
    for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
      DBusMessageIter pair, variant;
      dbus_message_iter_recurse(&dict, &pair);
      const char* key = nullptr;
      dbus_message_iter_get_basic(&pair, &key);
      dbus_message_iter_next(&pair);
      dbus_message_iter_recurse(&pair, &variant);
      const std::string name = key;
      // The type is checked first because get_basic writes whatever size the message's type has.
      // With progress 0.5 and some unknown key, only progress and has_progress are set.
      if (name == "progress" && dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_DOUBLE) {
        dbus_message_iter_get_basic(&variant, &update.progress);
        update.has_progress = true;
      } else if (name == "progress-visible" && dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_BOOLEAN) {
        dbus_bool_t b = FALSE;
        dbus_message_iter_get_basic(&variant, &b);
        update.visible = b != FALSE;
        update.has_visible = true;
      }
    }
    // The update is complete by now, so the lock covers just the append.
    std::lock_guard lock(mu_);
    heard_.push_back(update);
  }
  std::mutex mu_;
  std::vector<LauncherUpdate> heard_;
};

}  // namespace win32::testing
