// Helpers of the assembler's tests: an assembly text compiled through the
// driver, its listing, its messages and its graph as text, and an instance to
// render it with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"

namespace asmtest {

// One compilation of a text named "test.sonas"; the program is freed with it.
class Assembled {
 public:
  explicit Assembled(const std::string& text);
  ~Assembled();
  Assembled(const Assembled&) = delete;
  Assembled& operator=(const Assembled&) = delete;

  bool ok() const { return result_ == 0 && program_; }
  int result() const { return result_; }
  const tv_program* program() const { return program_; }
  // The stored messages, each as "line:column: message".
  const std::vector<std::string>& messages() const { return messages_; }
  // The text of every instruction, in order.
  std::vector<std::string> Listing() const;
  // The instructions from a routine's entry up to the next routine's entry.
  std::vector<std::string> Listing(const std::string& routine) const;

 private:
  int result_ = 1;
  tv_program* program_ = nullptr;
  std::vector<std::string> messages_;
};

// The program's graph: one line per node,
//   "<kind> <name> | <label> | <file>:<line> | in: a@addr | out: b@addr"
// ("-" for no file), then one line per edge, "<node>.<port> -> <node>.<port>".
std::string GraphText(const tv_program* program);

// An instance at 48000 Hz, 2 channels; renders both channels.
class Player {
 public:
  explicit Player(const tv_program* program);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Renders frames; channel 0 and 1 of each frame.
  void Render(int frames, std::vector<float>* left, std::vector<float>* right);
  bool failed() const { return tv_instance_failed(instance_) != 0; }
  std::string Error() const;
  tv_instance* get() const { return instance_; }

 private:
  tv_instance* instance_;
};

}  // namespace asmtest
