// The interface graph of assembly programs: module nodes with their one
// output, the master, the audio output, and the wires the assembler records.
#include <gtest/gtest.h>

#include "audio_engine/codegen/tv_graph.h"
#include "tests/audio_engine/assembler/assembler_support.h"

namespace asmtest {
namespace {

TEST(AssemblerGraph, LoneDacWiresTheMasterToChannelOne) {
  Assembled a(".master\ndac #0, #0.5\n");
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(GraphText(a.program()),
            "1 master | master | test.sonas:0 | in: | out: sound.channel1@0\n"
            "8 sound | audio output | -:0 | in: channel1@0 | out:\n"
            "master.sound.channel1 -> sound.channel1\n");
}

TEST(AssemblerGraph, ModulesMasterAndOutputs) {
  Assembled a(
      ".module lfo : Wave\n"    // 1: this 1412, slot 1416, stack to 9612
      ".local ph\n"
      ".entry\n"
      "  saw f0, #1, ph\n"
      "  this.v = f0\n"
      ".module amp\n"           // 6: this 9612
      ".entry\n"
      "  f1 = lfo.v * #0.5\n"
      "  this.v = f1\n"
      "  dac #1, f1\n"
      ".module idle\n"          // 11: read by nobody, writes nothing
      ".entry\n"
      "  f0 = idle.v\n"         // its own output: no wire
      ".master\n"
      "  f0 = amp.v + lfo.v\n"  // the right operand is read first
      "  dac #0, f0\n");
  ASSERT_TRUE(a.ok()) << a.messages()[0];
  EXPECT_EQ(GraphText(a.program()),
            "0 lfo | module Wave | test.sonas:1 | in: | out: v@1412\n"
            "0 amp | module Mono | test.sonas:6 | in: lfo.v@1412 | out: v@9612 sound.channel2@4\n"
            "0 idle | module Mono | test.sonas:11 | in: | out: v@17808\n"
            "1 master | master | test.sonas:0 | in: lfo.v@1412 amp.v@9612 | out: sound.channel1@0\n"
            "8 sound | audio output | -:0 | in: channel2@4 channel1@0 | out:\n"
            "lfo.v -> amp.lfo.v\n"
            "amp.sound.channel2 -> sound.channel2\n"
            "lfo.v -> master.lfo.v\n"
            "amp.v -> master.amp.v\n"
            "master.sound.channel1 -> sound.channel1\n");
}

TEST(AssemblerGraph, ModulesWithoutConnectionsHaveNoMasterNode) {
  // The lone ret of a program without master records nothing.
  Assembled a(".module m\n.entry\n  this.v = #1\n");
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(GraphText(a.program()), "0 m | module Mono | test.sonas:1 | in: | out: v@1412\n");
}

}  // namespace
}  // namespace asmtest
