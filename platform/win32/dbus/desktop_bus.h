// The desktop's session bus (libdbus): the appearance settings the desktop
// publishes through its settings portal, and the launcher-entry signal that
// shows a program's progress in the docks and task managers.
//
// A DesktopBus keeps a private connection and one thread of its own, the
// only one that uses the connection; it never blocks in libdbus, so a bus
// that does not answer holds up nothing. The thread connects and registers
// (within a time limit), asks the portal for its settings once, then follows
// its SettingChanged signal (only from the portal's owner); each reading is
// kept until the program takes it, and the wake function is called so that
// it does (the thread never calls into the window system itself). The bus is
// never started for the program: without a session bus address there is no
// DesktopBus, and without a portal on it no reading ever arrives. Each error
// the bus gives (a failed connection, a refused call, no answer in time) is
// said once on the standard error stream with its D-Bus error name.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace win32::dbus {

// The settings portal's values the window system follows, as it publishes
// them; a value it did not give is empty.
struct AppearanceReading {
  std::optional<std::uint32_t> contrast;      // org.freedesktop.appearance: 0 no preference, 1 higher
  std::optional<std::uint32_t> color_scheme;  // 0 no preference, 1 prefer dark, 2 prefer light
  std::optional<bool> enable_animations;      // org.gnome.desktop.interface
  bool Empty() const { return !contrast && !color_scheme && !enable_animations; }
  // Takes the values later has over this one's.
  void Merge(const AppearanceReading& later);
};

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the user's bus
// socket ($XDG_RUNTIME_DIR/bus) when it exists; empty when there is neither.
std::string SessionBusAddress();

// The launcher entry's application URI: "application://" and the desktop
// file's name, the one the program was launched from
// (GIO_LAUNCHED_DESKTOP_FILE) or else the executable's name with ".desktop".
std::string LauncherEntryUri();
// The same from those two names (for tests): the launched file's base name
// when it ends in ".desktop", else the executable's base name + ".desktop".
std::string LauncherEntryUriFor(std::string_view launched_desktop_file, std::string_view executable);
// The desktop file's name in such a URI without the scheme and ".desktop"
// ("tavrin-vesk" for "application://tavrin-vesk.desktop").
std::string DesktopFileId(std::string_view launcher_entry_uri);

class DesktopBus {
 public:
  // Starts connecting to the bus at the address on the bus's thread and
  // returns at once; null when the address is empty. A bus that cannot be
  // reached, or does not register the connection within answer_limit,
  // leaves the DesktopBus unconnected (Connected() turns false).
  static std::unique_ptr<DesktopBus> Open(const std::string& address, std::function<void()> wake,
                                          std::chrono::milliseconds answer_limit = std::chrono::seconds(10));
  // Returns within a few seconds whatever the bus does; the launcher
  // entry's last signals are sent first when the bus takes them.
  ~DesktopBus();
  DesktopBus(const DesktopBus&) = delete;
  DesktopBus& operator=(const DesktopBus&) = delete;

  // The readings that arrived since the last call, merged (empty when none).
  AppearanceReading TakeAppearance();

  // The launcher entry's Update signal for the application: "progress" (0
  // to 1) and "progress-visible". Any thread; never waits for the bus.
  void SendLauncherProgress(const std::string& app_uri, bool visible, double progress);

  // Whether the connection to the bus still stands.
  bool Connected() const;

  struct State;

 private:
  explicit DesktopBus(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;  // shared with the thread
};

}  // namespace win32::dbus
