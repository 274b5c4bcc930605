// Helpers of the code generator's tests: a compiled program with its
// diagnostics, the listing of one routine, and an instance to render with.
#pragma once

#include <string>
#include <vector>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"

namespace tvtest {

// One compilation of a text named "test.sonel"; the program is freed with it.
class Compiled {
 public:
  explicit Compiled(const std::string& text);
  ~Compiled();
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;

  bool ok() const { return result_ == 0 && program_; }
  const tv_program* program() const { return program_; }
  // The stored messages, each as "line:column: message".
  const std::vector<std::string>& messages() const { return messages_; }

  // Index of the routine-table entry with that name, or -1.
  int Routine(const std::string& name) const;
  // The listing of a routine: each instruction's text from its entry up to
  // the next routine's entry (or the end of the code).
  std::vector<std::string> Listing(const std::string& routine) const;
  // Entry instruction of a routine (0 when missing).
  std::uint32_t Entry(const std::string& routine) const;
  // Address of a parameter (0 when missing).
  std::uint32_t ParamAddress(const std::string& name) const;

 private:
  int result_ = 1;
  tv_program* program_ = nullptr;
  std::vector<std::string> messages_;
};

// An instance of a compiled program at 48000 Hz, 2 channels, tempo 120.
class Player {
 public:
  explicit Player(const tv_program* program, float tempo = 120.0f);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  tv_instance* get() const { return instance_; }
  // Renders frames and returns channel 0 (left) of each.
  std::vector<float> Render(int frames);
  std::string Error() const;

 private:
  tv_instance* instance_;
};

}  // namespace tvtest
