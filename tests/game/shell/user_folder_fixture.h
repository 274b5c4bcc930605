// Shared by the suites that run an interactive Shell: a temporary user
// folder the Shell finds through the data-folder override, the fake audio
// device, and the Shell and journal a case fills.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/shell/shell.h"
#include "platform/xaudio2/fake_engine.h"
#include "toolkit/foundation/files/application_options.h"

namespace Vesk::testing {

class UserFolderTest : public ::testing::Test {
 protected:
  // `prefix` names the folder in the temporary directory, with the process
  // and the case, so that parallel runs keep apart.
  explicit UserFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    vx::ui::ApplicationOptions options;
    options.appName = L"TavrinVesk Demo";
    vx::ui::InstallApplicationOptions(std::move(options));
    folder = std::filesystem::temp_directory_path() /
             (prefix_ + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ::setenv("TAVRINVESK DEMO_DATA_DIR", folder.c_str(), 1);
    xaudio2::UseFakeDevice(&device);
  }
  void TearDown() override {
    shell.reset();
    xaudio2::UseFakeDevice(nullptr);
    ::unsetenv("TAVRINVESK DEMO_DATA_DIR");
    std::filesystem::remove_all(folder);
  }

  xaudio2::FakeDevice device;
  std::filesystem::path folder;
  std::vector<std::string> journal;
  std::shared_ptr<Shell> shell;

 private:
  std::string prefix_;
};

}  // namespace Vesk::testing
