// The session bus on a private dbus-daemon: the settings portal's values
// read at the start and followed as they change (from the portal only, also
// when it starts later), nothing at all without a portal, the launcher
// entry's Update signal as a dock hears it, the bus's errors as said on the
// standard error stream, a bus that never answers, and the bus address and
// desktop file names.
#include "platform/win32/dbus/desktop_bus.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "tests/platform/win32/dbus/private_bus.h"

namespace win32::dbus {
namespace {

using testing::LauncherListener;
using testing::PortalValue;
using testing::PrivateBus;
using testing::StandInPortal;

constexpr char kAppearance[] = "org.freedesktop.appearance";
constexpr char kInterface[] = "org.gnome.desktop.interface";

// Takes readings until one with a value arrives (up to 5 s).
AppearanceReading NextReading(DesktopBus& bus) {
  for (int i = 0; i < 250; ++i) {
    AppearanceReading reading = bus.TakeAppearance();
    if (!reading.Empty()) return reading;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

// Runs f on a thread of its own and tells whether it returned within a
// generous guard: a hang fails the test instead of stopping it (the thread
// is then left behind).
template <typename F>
bool ReturnsWithin(F f, std::chrono::seconds guard = std::chrono::seconds(60)) {
  auto returned = std::make_shared<std::promise<void>>();
  std::future<void> done = returned->get_future();
  std::thread([f = std::move(f), returned]() mutable {
    f();
    returned->set_value();
  }).detach();
  return done.wait_for(guard) == std::future_status::ready;
}

// Waits (up to 60 s) until the condition holds.
template <typename Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 3000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// The standard error stream, sent to a file while it lives.
class StderrCapture {
 public:
  StderrCapture()
      : path_(std::filesystem::temp_directory_path() / ("vesk-bus-stderr-" + std::to_string(getpid()))) {
    std::fflush(stderr);
    saved_ = dup(2);
    const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, 2);
    close(file);
  }
  ~StderrCapture() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::filesystem::remove(path_);
  }
  std::string Text() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The lines that hold the text.
  int Lines(const std::string& text) const {
    std::istringstream lines(Text());
    int count = 0;
    for (std::string line; std::getline(lines, line);) count += line.find(text) != std::string::npos;
    return count;
  }

 private:
  std::filesystem::path path_;
  int saved_ = -1;
};

// A session bus that takes connections and never says a word.
class SilentBus {
 public:
  SilentBus() : dir_(std::filesystem::temp_directory_path() / ("vesk-silent-bus-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
    const std::string path = (dir_ / "bus").string();
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    path.copy(where.sun_path, sizeof where.sun_path - 1);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 && listen(fd_, 16) == 0)
      address_ = "unix:path=" + path;
  }
  ~SilentBus() {
    close(fd_);
    std::filesystem::remove_all(dir_);
  }
  const std::string& address() const { return address_; }

 private:
  std::filesystem::path dir_;
  int fd_ = -1;
  std::string address_;
};

// A settings portal that refuses every call.
class RefusingPortal : public testing::BusPeer {
 public:
  explicit RefusingPortal(const std::string& address)
      : BusPeer(address, [this](DBusConnection* c, DBusMessage* m) { Refuse(c, m); }) {
    if (Connected())
      owned_ = dbus_bus_request_name(connection(), "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                     nullptr) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    Start();
  }
  ~RefusingPortal() override { Stop(); }
  bool Owned() const { return owned_; }
  int Refused() const { return refused_; }

 private:
  void Refuse(DBusConnection* c, DBusMessage* m) {
    if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL) return;
    DBusMessage* error = dbus_message_new_error(m, DBUS_ERROR_ACCESS_DENIED, "not for you");
    dbus_connection_send(c, error, nullptr);
    dbus_connection_flush(c);
    dbus_message_unref(error);
    ++refused_;
  }
  bool owned_ = false;
  std::atomic<int> refused_{0};
};

class DesktopBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (bus_.address().empty()) GTEST_FAIL() << "dbus-daemon could not be started (tools/setup.sh installs it)";
  }
  PrivateBus bus_;
};

TEST_F(DesktopBusTest, ThePortalsSettingsArriveAtTheStartAndAsTheyChange) {
  StandInPortal portal(bus_.address(), {{{kAppearance, "contrast"}, PortalValue::Uint(1)},
                                        {{kAppearance, "color-scheme"}, PortalValue::Uint(2)},
                                        {{kAppearance, "accent-color"}, PortalValue::Uint(7)},
                                        {{kInterface, "enable-animations"}, PortalValue::Flag(false)}});
  ASSERT_TRUE(portal.Owned());
  std::atomic<int> wakes{0};
  auto bus = DesktopBus::Open(bus_.address(), [&wakes] { ++wakes; });
  ASSERT_NE(bus, nullptr);
  AppearanceReading first = NextReading(*bus);
  EXPECT_EQ(first.contrast, 1u);
  EXPECT_EQ(first.color_scheme, 2u);
  EXPECT_EQ(first.enable_animations, false);
  // The wake follows the reading it announces: a reader polling at the same
  // moment may take the reading first.
  for (int i = 0; i < 250 && wakes.load() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(wakes.load(), 1);
  portal.Change(kAppearance, "contrast", PortalValue::Uint(0));
  AppearanceReading changed = NextReading(*bus);
  EXPECT_EQ(changed.contrast, 0u);
  EXPECT_FALSE(changed.color_scheme);
  EXPECT_FALSE(changed.enable_animations);
  portal.Change(kInterface, "enable-animations", PortalValue::Flag(true));
  EXPECT_EQ(NextReading(*bus).enable_animations, true);
  // Settings it does not follow, or of another type, bring nothing.
  portal.Change(kInterface, "cursor-size", PortalValue::Uint(32));
  portal.Change(kAppearance, "contrast", PortalValue::Flag(true));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(bus->TakeAppearance().Empty());
}

// Two changes that arrive before the program reads are both in its one
// reading (each wakes it; the thread keeps them until then).
TEST_F(DesktopBusTest, ChangesThatArriveBeforeOneReadAreAllTaken) {
  StandInPortal portal(bus_.address(), {{{kAppearance, "contrast"}, PortalValue::Uint(0)},
                                        {{kAppearance, "color-scheme"}, PortalValue::Uint(2)}});
  ASSERT_TRUE(portal.Owned());
  std::atomic<int> wakes{0};
  auto bus = DesktopBus::Open(bus_.address(), [&wakes] { ++wakes; });
  ASSERT_NE(bus, nullptr);
  ASSERT_EQ(NextReading(*bus).color_scheme, 2u);
  // The first reading's wake may come just after the reading was taken: wait
  // for it, so that it is not counted for the changes below.
  for (int i = 0; i < 250 && wakes.load() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(wakes.load(), 1);
  const int before = wakes.load();
  portal.Change(kAppearance, "contrast", PortalValue::Uint(1));
  portal.Change(kAppearance, "color-scheme", PortalValue::Uint(1));
  for (int i = 0; i < 250 && wakes.load() < before + 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(wakes.load(), before + 2);
  const AppearanceReading both = bus->TakeAppearance();
  EXPECT_EQ(both.contrast, 1u);
  EXPECT_EQ(both.color_scheme, 1u);
  EXPECT_TRUE(bus->TakeAppearance().Empty());
}

// Any client may send a signal of the portal's shape to the program: only
// the portal's own are taken.
TEST_F(DesktopBusTest, ASettingChangedFromAnotherClientIsNotTaken) {
  StandInPortal portal(bus_.address(), {{{kAppearance, "contrast"}, PortalValue::Uint(0)}});
  auto bus = DesktopBus::Open(bus_.address(), nullptr);
  ASSERT_NE(bus, nullptr);
  ASSERT_EQ(NextReading(*bus).contrast, 0u);
  testing::BusPeer other(bus_.address(), [](DBusConnection*, DBusMessage*) {});
  ASSERT_TRUE(other.Connected());
  // Broadcast, and sent to every other connection on the bus by name.
  auto send = [&](const std::string& destination) {
    DBusMessage* signal = dbus_message_new_signal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                                  "SettingChanged");
    DBusMessageIter args;
    dbus_message_iter_init_append(signal, &args);
    const char* space = kAppearance;
    const char* key = "contrast";
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &space);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &key);
    StandInPortal::AppendVariant(&args, PortalValue::Uint(1));
    if (!destination.empty()) dbus_message_set_destination(signal, destination.c_str());
    dbus_connection_send(other.connection(), signal, nullptr);
    dbus_message_unref(signal);
  };
  send("");
  for (int id = 1; id <= 8; ++id) send(":1." + std::to_string(id));
  dbus_connection_flush(other.connection());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(bus->TakeAppearance().Empty());
  portal.Change(kAppearance, "contrast", PortalValue::Uint(1));
  EXPECT_EQ(NextReading(*bus).contrast, 1u);
}

TEST_F(DesktopBusTest, WithoutAPortalNothingArrivesAndAPortalThatStartsLaterIsRead) {
  auto bus = DesktopBus::Open(bus_.address(), nullptr);
  ASSERT_NE(bus, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(bus->TakeAppearance().Empty());
  EXPECT_TRUE(bus->Connected());
  StandInPortal portal(bus_.address(), {{{kAppearance, "color-scheme"}, PortalValue::Uint(1)}});
  ASSERT_TRUE(portal.Owned());
  EXPECT_EQ(NextReading(*bus).color_scheme, 1u);
}

// A bus that takes the connection and never answers holds up neither the
// opening nor the closing, and is given up after the answer limit.
TEST(HungDesktopBus, OpeningAndClosingReturnWhateverTheBusDoes) {
  SilentBus silent;
  ASSERT_FALSE(silent.address().empty());
  StderrCapture said;
  std::unique_ptr<DesktopBus> waiting;
  ASSERT_TRUE(ReturnsWithin([&] { waiting = DesktopBus::Open(silent.address(), nullptr); }));
  ASSERT_NE(waiting, nullptr);
  // Sent while the bus has not answered: kept, never waited for.
  ASSERT_TRUE(ReturnsWithin([&] { waiting->SendLauncherProgress("application://demo.desktop", true, 0.5); }));
  EXPECT_TRUE(ReturnsWithin([bus = std::move(waiting)]() mutable { bus.reset(); })) << "closing hung";

  std::unique_ptr<DesktopBus> given_up;
  ASSERT_TRUE(ReturnsWithin(
      [&] { given_up = DesktopBus::Open(silent.address(), nullptr, std::chrono::milliseconds(200)); }));
  ASSERT_NE(given_up, nullptr);
  EXPECT_TRUE(Eventually([&] { return !given_up->Connected(); }));
  EXPECT_TRUE(ReturnsWithin([bus = std::move(given_up)]() mutable { bus.reset(); })) << "closing hung";
  EXPECT_EQ(said.Lines("desktop bus: no answer from the bus within 200 ms: org.freedesktop.DBus.Error.Timeout"), 1)
      << said.Text();
}

// Each error the bus gives is said once, with its name: a bus that cannot be
// reached, a bus without a portal, a portal that refuses (twice here).
TEST_F(DesktopBusTest, EachErrorIsSaidOnceWithItsName) {
  StderrCapture said;
  auto unreachable = DesktopBus::Open("unix:path=/nonexistent/vesk/bus", nullptr);
  ASSERT_NE(unreachable, nullptr);
  EXPECT_TRUE(Eventually([&] { return !unreachable->Connected(); }));
  EXPECT_EQ(said.Lines("desktop bus: cannot connect to unix:path=/nonexistent/vesk/bus: "
                       "org.freedesktop.DBus.Error.FileNotFound"),
            1)
      << said.Text();

  auto bus = DesktopBus::Open(bus_.address(), nullptr);
  ASSERT_NE(bus, nullptr);
  const std::string no_portal =
      "desktop bus: the settings portal's ReadAll failed: org.freedesktop.DBus.Error.ServiceUnknown";
  ASSERT_TRUE(Eventually([&] { return said.Lines(no_portal) > 0; })) << said.Text();
  for (int round = 0; round < 2; ++round) {
    RefusingPortal refusing(bus_.address());
    ASSERT_TRUE(refusing.Owned());
    ASSERT_TRUE(Eventually([&] { return refusing.Refused() > 0; }));
  }
  // A portal that answers after them: its reading arrives after their
  // refusals have been taken.
  StandInPortal portal(bus_.address(), {{{kAppearance, "contrast"}, PortalValue::Uint(1)}});
  ASSERT_TRUE(portal.Owned());
  EXPECT_EQ(NextReading(*bus).contrast, 1u);
  EXPECT_EQ(said.Lines(no_portal), 1) << said.Text();
  EXPECT_EQ(said.Lines("desktop bus: the settings portal's ReadAll failed: org.freedesktop.DBus.Error.AccessDenied: "
                       "not for you"),
            1)
      << said.Text();
  EXPECT_TRUE(bus->Connected());
}

TEST_F(DesktopBusTest, NoAddressMeansNoBus) { EXPECT_EQ(DesktopBus::Open("", nullptr), nullptr); }

TEST_F(DesktopBusTest, LauncherProgressReachesADock) {
  LauncherListener dock(bus_.address());
  ASSERT_TRUE(dock.Connected());
  auto bus = DesktopBus::Open(bus_.address(), nullptr);
  ASSERT_NE(bus, nullptr);
  // Sent at once, before the connection stands: the last one still goes.
  bus->SendLauncherProgress("application://tavrin-vesk.desktop", true, 0.25);
  ASSERT_TRUE(dock.WaitFor(1));
  bus->SendLauncherProgress("application://tavrin-vesk.desktop", false, 0.0);
  ASSERT_TRUE(dock.WaitFor(2));
  const auto heard = dock.Heard();
  EXPECT_EQ(heard[0].app_uri, "application://tavrin-vesk.desktop");
  EXPECT_TRUE(heard[0].has_progress);
  EXPECT_DOUBLE_EQ(heard[0].progress, 0.25);
  EXPECT_TRUE(heard[0].has_visible);
  EXPECT_TRUE(heard[0].visible);
  EXPECT_EQ(heard[0].path.rfind("/com/canonical/unity/launcherentry/", 0), 0u) << heard[0].path;
  EXPECT_FALSE(heard[1].visible);
}

TEST(DesktopFileNames, TheLauncherEntryIsKeyedByTheDesktopFile) {
  struct Case {
    const char* launched;
    const char* executable;
    const char* uri;
  } cases[] = {
      {"/usr/share/applications/tavrin-vesk.desktop", "/opt/game/tavrin-vesk", "application://tavrin-vesk.desktop"},
      {"", "/home/u/build/game/shell/tavrin-vesk", "application://tavrin-vesk.desktop"},
      {"/tmp/not-a-desktop-file", "/usr/bin/vesk_dock_demo", "application://vesk_dock_demo.desktop"},
      {".desktop", "demo", "application://demo.desktop"},
  };
  for (const Case& c : cases) EXPECT_EQ(LauncherEntryUriFor(c.launched, c.executable), c.uri) << c.launched;
}

// The window class is the desktop file's id.
TEST(DesktopFileNames, TheIdDropsTheSchemeAndTheSuffixOnly) {
  EXPECT_EQ(DesktopFileId("application://tavrin-vesk.desktop"), "tavrin-vesk");
  EXPECT_EQ(DesktopFileId("application://vesk_dock_demo.desktop"), "vesk_dock_demo");
  EXPECT_EQ(DesktopFileId("application://.desktop"), ".desktop");
  EXPECT_EQ(DesktopFileId("demo"), "demo");
}

// The session bus's address: the variable, else the user's bus socket, else
// none (the program never starts a bus).
TEST(SessionBusAddresses, TheVariableThenTheUsersSocket) {
  const char* saved_address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* saved_runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string keep_address = saved_address ? saved_address : "";
  const std::string keep_runtime = saved_runtime ? saved_runtime : "";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vesk-bus-" + std::to_string(getpid()) + " x");
  std::filesystem::create_directories(dir);
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/elsewhere", 1);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  EXPECT_EQ(SessionBusAddress(), "unix:path=/run/elsewhere");
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(SessionBusAddress(), "") << "no socket yet";
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  const std::string path = (dir / "bus").string();
  path.copy(where.sun_path, sizeof where.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
  EXPECT_EQ(SessionBusAddress(), "unix:path=" + dir.parent_path().string() + "/vesk-bus-" + std::to_string(getpid()) +
                                     "%20x/bus");
  close(fd);
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(SessionBusAddress(), "");
  std::filesystem::remove_all(dir);
  if (saved_address) setenv("DBUS_SESSION_BUS_ADDRESS", keep_address.c_str(), 1);
  if (saved_runtime) setenv("XDG_RUNTIME_DIR", keep_runtime.c_str(), 1);
}

}  // namespace
}  // namespace win32::dbus
