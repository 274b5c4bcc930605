// The Bench's run control on the shipped loopback ticket (six tests; "rx a" / "tx a" echoes every byte): the state transitions,
// the sound and message of every action, run pacing and its cap,
// breakpoints, steps, verifies and their reveal, the run panel's events and
// the line voice.
#include <algorithm>
#include <functional>
#include <string>
#include <tuple>

#include "card/run/session.h"
#include "game/bench/bench_items.h"
#include "game/screen/form.h"
#include "tests/game/bench/bench_fixture.h"
#include "tests/game/bench/bench_stage.h"
#include "toolkit/code_editor/code_editor.h"

namespace Vesk::testing {
namespace {

// Answers each received byte with the value 1. A verify of it passes none of the six tests.
constexpr const char* kWrong = "rx a\ntx 1\n";  // fails test 1

// The tests' own names for the combinations of a verify, a session and the running flag; StateOf
// derives them.
enum class RunState { Idle, Running, Paused, Finished, Verifying };

// The order of the questions matters. A verify holds no session and would read as Idle if the
// session were asked first, and an ended session is no longer running and would read as Paused if
// Ended came last.
RunState StateOf(Bench& bench) {
  if (Stage(bench).verifying()) return RunState::Verifying;
  if (Stage(bench).session() == nullptr) return RunState::Idle;
  if (Stage(bench).session()->Ended()) return RunState::Finished;
  return Stage(bench).running() ? RunState::Running : RunState::Paused;
}

// The line-voice events queued since the ring's write position `from`.
std::uint32_t LineEventsSince(const Soundtrack& sound, std::uint32_t from) {
  std::uint32_t count = 0;
  // Walks the ring from the old write position to the present one, wrapping at its end: from the
  // last slot to a write position of 1 it visits the last slot and slot 0. Equal positions count
  // nothing, so the result holds only while fewer than kRingSize events were queued in between.
  for (std::uint32_t r = from; r != sound.eventWrite.load(); r = (r + 1) % Soundtrack::kRingSize) {
    if (sound.events[r].kind == static_cast<std::uint8_t>(Soundtrack::EventKind::Line)) ++count;
  }
  return count;
}

// Fixture for run control. A test drives the Bench through its methods or form events, moves time
// with AdvanceRun, AdvanceVerify or the shell's Update, and then reads state, message and sounds.
class BenchRun : public BenchHost {
 protected:
  // Start comes first because the settings belong to the shell it creates. The final Heard
  // discards the sounds of opening and editing.
  Bench& OpenWith(const char* text) {
    Start();
    testing::Stage(*shell).settings().open_all = true;  // every run panel item unlocked
    Bench& bench = Open(kLoopback);
    bench.SetEditorText(text);
    Heard();
    return bench;
  }
  // Goes through ApplyFormEvent, as the run panel does, so the stage locks on the items apply
  // here, unlike with direct calls such as Step. Items 1 to 4 are Reset, Step, Run and Fast.
  static void Activate(Bench& bench, std::uint32_t item) {
    Stage(bench).ApplyFormEvent(FormEvent{.id = item, .kind = FormEventKind::Activated});
  }
};

// One action and what it must leave behind. Sounds made by `before` are dropped and its message is
// overwritten, so the expectations concern the action alone.
struct ActionCase {
  const char* name;
  const char* source;
  std::function<void(Bench&)> before;  // brings the Bench into the state acted on
  std::function<void(Bench&)> action;
  std::vector<HeardSound> sounds;
  std::string message;  // a prefix of the message; empty: unchanged ("kept")
  bool failure;
};

TEST_F(BenchRun, EveryActionLeavesItsSoundAndMessage) {
  const auto none = [](Bench&) {};
  const auto run = [](Bench& b) { b.StartRun(); };
  // Test indexes count from 0 and messages from 1, so SelectTest(2) announces Test 3 of 6. The
  // rows with an empty message leave the text as it was; among them are actions that change
  // nothing and make no sound, such as choosing the test already selected.
  const std::vector<ActionCase> cases = {
      {"run", kEcho, none, run, {{InterfaceSound::Start, 1.0f}}, "Running Test 1 of 6: Ping.", false},
      {"pause", kEcho, run, [](Bench& b) { b.PauseRun(); }, {{InterfaceSound::Stop, 0.8f}}, "Paused at tick 0.", false},
      {"step", kEcho, none, [](Bench& b) { b.Step(); }, {{InterfaceSound::Step, 1.0f}}, "Tick 3. Next line 2.", false},
      {"fast pass", kEcho, none, [](Bench& b) { b.RunToEnd(); }, {{InterfaceSound::Pass, 1.0f}},
       "Test 1 of 6: PASS. Last output at tick ", false},
      {"fast fail", kWrong, none, [](Bench& b) { b.RunToEnd(); }, {{InterfaceSound::Fail, 1.0f}}, "Test 1 of 6: FAIL. ",
       true},
      {"reset button", kEcho, run, [](Bench& b) { Activate(b, 1); }, {{InterfaceSound::Accept, 1.0f}},
       "Reset to tick 0.", false},
      {"select", kEcho, none, [](Bench& b) { b.SelectTest(2); }, {{InterfaceSound::Move, 1.0f}},
       "Test 3 of 6: Keys echoed within 4 ticks.", false},
      {"verify", kEcho, none, [](Bench& b) { b.StartVerify(); }, {{InterfaceSound::Start, 1.0f}},
       "Verifying 6 tests...", false},
      {"run error", "rx a\nfly\n", none, run, {{InterfaceSound::Refuse, 1.0f}}, "Line 2: ", true},
      {"fast empty", "; nothing\n", none, [](Bench& b) { b.RunToEnd(); }, {{InterfaceSound::Refuse, 1.0f}},
       "No instructions to run.", true},
      {"verify empty", "", none, [](Bench& b) { b.StartVerify(); }, {{InterfaceSound::Refuse, 1.0f}},
       "No instructions to run.", true},
      {"speed", kEcho, none, [](Bench& b) { b.SetRunSpeed(4); }, {{InterfaceSound::Change, 1.0f}}, "", false},
      {"breakpoint", kEcho, none, [](Bench& b) { b.ToggleBreakpoint(2); }, {{InterfaceSound::Change, 0.7f}}, "", false},
      {"pause idle", kEcho, none, [](Bench& b) { b.PauseRun(); }, {}, "", false},
      {"select same", kEcho, none, [](Bench& b) { b.SelectTest(0); }, {}, "", false},
      {"same speed", kEcho, [](Bench& b) { b.SetRunSpeed(4); }, [](Bench& b) { b.SetRunSpeed(4); }, {}, "", false},
      {"verify while verifying", kEcho, [](Bench& b) { b.StartVerify(); }, [](Bench& b) { b.StartVerify(); }, {}, "",
       false},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench& bench = OpenWith(c.source);
    c.before(bench);
    Heard();
    // Planted after `before`, so that an action that writes no message can be told from one that
    // does.
    Stage(bench).SetMessage("kept", MessageKind::Plain);
    c.action(bench);
    EXPECT_EQ(Heard(), c.sounds);
    const std::string expected = c.message.empty() ? "kept" : c.message;
    // Compares just the start, since some messages go on with ticks or reasons that the table
    // doesn't spell out. On failure the whole message is printed.
    EXPECT_EQ(Stage(bench).message().substr(0, expected.size()), expected) << Stage(bench).message();
    EXPECT_EQ(Stage(bench).messageIsFailure(), c.failure);
    // Ends this case's shell before the next OpenWith starts another. The Bench reference must not
    // be used after this.
    shell.reset();
  }
}

// Brings the Bench into a state, applies one event and names the state that must follow.
struct TransitionCase {
  const char* name;
  std::function<void(Bench&)> setup;
  std::function<void(Bench&)> event;
  RunState expected;
};

TEST_F(BenchRun, TheRunMovesBetweenItsStates) {
  // No time passes between the two calls, so this leaves a live session paused at tick 0.
  const auto pause = [](Bench& b) {
    b.StartRun();
    b.PauseRun();
  };
  const auto finish = [](Bench& b) { b.RunToEnd(); };
  const auto verify = [](Bench& b) { b.StartVerify(); };
  // Run or Step on a finished test begins a new session. During a verify, run, step, fast, reset
  // and a change of test leave the verify going, while a text change ends it and leaves the Bench
  // idle.
  const std::vector<TransitionCase> cases = {
      {"idle run", [](Bench&) {}, [](Bench& b) { b.StartRun(); }, RunState::Running},
      {"finished run", finish, [](Bench& b) { b.StartRun(); }, RunState::Running},
      {"paused run", pause, [](Bench& b) { b.StartRun(); }, RunState::Running},
      {"running pause", [](Bench& b) { b.StartRun(); }, [](Bench& b) { b.PauseRun(); }, RunState::Paused},
      {"idle step", [](Bench&) {}, [](Bench& b) { b.Step(); }, RunState::Paused},
      {"running step", [](Bench& b) { b.StartRun(); }, [](Bench& b) { b.Step(); }, RunState::Paused},
      {"finished step", finish, [](Bench& b) { b.Step(); }, RunState::Paused},
      {"running fast", [](Bench& b) { b.StartRun(); }, finish, RunState::Finished},
      {"paused reset", pause, [](Bench& b) { b.StopRun(); }, RunState::Idle},
      {"finished test change", finish, [](Bench& b) { b.SelectTest(1); }, RunState::Idle},
      {"running text change", [](Bench& b) { b.StartRun(); }, [](Bench& b) { b.SetEditorText("rx a\ntx a\nnop\n"); },
       RunState::Idle},
      {"paused verify", pause, verify, RunState::Verifying},
      {"verifying reset", verify, [](Bench& b) { b.StopRun(); }, RunState::Verifying},
      {"verifying test change", verify, [](Bench& b) { b.SelectTest(3); }, RunState::Verifying},
      {"verifying run", verify, [](Bench& b) { b.StartRun(); }, RunState::Verifying},
      {"verifying step", verify, [](Bench& b) { b.Step(); }, RunState::Verifying},
      {"verifying fast", verify, finish, RunState::Verifying},
      {"verifying text change", verify, [](Bench& b) { b.SetEditorText("rx a\ntx a\nnop\n"); }, RunState::Idle},
      {"reset button", [](Bench& b) { b.StartRun(); }, [](Bench& b) { Activate(b, 1); }, RunState::Idle},
      {"step button", [](Bench&) {}, [](Bench& b) { Activate(b, 2); }, RunState::Paused},
      {"run button", [](Bench&) {}, [](Bench& b) { Activate(b, 3); }, RunState::Running},
      {"run button while running", [](Bench& b) { b.StartRun(); }, [](Bench& b) { Activate(b, 3); }, RunState::Paused},
      {"fast button", [](Bench&) {}, [](Bench& b) { Activate(b, 4); }, RunState::Finished},
  };
  for (const TransitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench& bench = OpenWith(kEcho);
    c.setup(bench);
    // Read before the event, because the event may replace or drop the session.
    const std::uint32_t tickBefore = Stage(bench).session() != nullptr ? Stage(bench).session()->Tick() : 0;
    const bool hadSession = Stage(bench).session() != nullptr && !Stage(bench).session()->Ended();
    c.event(bench);
    EXPECT_EQ(StateOf(bench), c.expected);
    // A run and a verify exclude each other in whatever state the event leaves.
    EXPECT_FALSE(Stage(bench).running() && Stage(bench).verifying());
    if (c.expected == RunState::Finished) {
      EXPECT_FALSE(Stage(bench).running());
    }
    if (c.expected == RunState::Verifying) {
      // A verify drops the paused session it finds, as the row "paused verify" shows.
      EXPECT_EQ(Stage(bench).session(), nullptr);
    }
    // The history holds one entry for each tick the session has run, and none without a session.
    // Code that looks up a tick in tickStates or tickLines relies on this and on both having the
    // same length.
    EXPECT_EQ(Stage(bench).history().tickStates.size(), Stage(bench).session() != nullptr ? Stage(bench).session()->Tick() : 0u);
    EXPECT_EQ(Stage(bench).history().tickLines.size(), Stage(bench).history().tickStates.size());
    if (std::string(c.name) == "paused run") {
      EXPECT_TRUE(hadSession && Stage(bench).session()->Tick() == tickBefore);
    }
    shell.reset();
  }
}

TEST_F(BenchRun, ANewSessionAfterAFinishedOneStartsFromNothing) {
  Bench& bench = OpenWith(kWrong);
  bench.RunToEnd();
  ASSERT_EQ(StateOf(bench), RunState::Finished);
  // These two checks make sure that the finished run left something to clear; without them the
  // empty results below would prove little.
  ASSERT_FALSE(Stage(bench).history().tickStates.empty());
  ASSERT_GT(Stage(bench).voicedEvents(), 0u);
  // Planted leftovers of a finished run. The values are ones that a new session wouldn't hold, so
  // each shows whether its field was cleared.
  Stage(bench).failureExplanation() = "earlier";
  Stage(bench).inspector().registerValues[0] = 7;
  Stage(bench).inspector().registerChanged[0] = 5.0;
  Stage(bench).trace().length = 100000;
  // Builds the session without running a tick, so what follows is the state before the first one.
  ASSERT_TRUE(Stage(bench).PrepareSession());
  EXPECT_EQ(Stage(bench).session()->Tick(), 0u);
  EXPECT_TRUE(Stage(bench).history().tickStates.empty());
  EXPECT_TRUE(Stage(bench).history().tickLines.empty());
  EXPECT_TRUE(Stage(bench).failureExplanation().empty());
  EXPECT_EQ(Stage(bench).voicedEvents(), 0u);
  EXPECT_EQ(Stage(bench).inspector().registerValues[0], 0);
  // The time of the last register change goes back to -10.0 and not to zero.
  EXPECT_EQ(Stage(bench).inspector().registerChanged[0], -10.0);
  EXPECT_LT(Stage(bench).trace().length, 100000);
}

TEST_F(BenchRun, ARunAfterAFailedOneClearsTheFailureMark) {
  Bench& bench = OpenWith(kWrong);
  bench.RunToEnd();
  EXPECT_EQ(Stage(bench).testStatus()[0], TestStatus::Failed);
  // After a failure the trace is asked to centre on the tick at which the session failed.
  EXPECT_EQ(Stage(bench).trace().centreRequest, static_cast<std::int64_t>(Stage(bench).session()->Failure().tick));
  ASSERT_GE(shell->editor()->currentLine, 1);
  bench.StartRun();
  // Lines count from 1, so 0 means that no line is marked. StartRun clears the mark at once,
  // before any tick of the new run.
  EXPECT_EQ(Stage(bench).nextLine(), 0);
  EXPECT_EQ(shell->editor()->currentLine, 0);
  EXPECT_TRUE(shell->editor()->markedLines.empty());
}

TEST_F(BenchRun, AResetClearsTheRunAndItsMarks) {
  Bench& bench = OpenWith(kEcho);
  bench.Step();
  ASSERT_EQ(shell->editor()->currentLine, 2);
  Stage(bench).inspector().registerValues[0] = 7;
  Stage(bench).trace().length = 100000;
  bench.StopRun();
  EXPECT_EQ(StateOf(bench), RunState::Idle);
  EXPECT_EQ(Stage(bench).nextLine(), 0);
  EXPECT_EQ(shell->editor()->currentLine, 0);
  EXPECT_TRUE(shell->editor()->markedLines.empty());
  EXPECT_EQ(Stage(bench).inspector().registerValues[0], 0);
  EXPECT_LT(Stage(bench).trace().length, 100000);
}

TEST_F(BenchRun, AStepFollowsAndVoicesItsTickWhileRunToTheEndIsSilent) {
  Bench& bench = OpenWith(kEcho);
  testing::Stage(*shell).settings().run_speed = 1;  // 10 ticks per second: no throttle
  Soundtrack& sound = shell->soundtrack();
  const auto lineEvents = [&sound](std::uint32_t from) { return LineEventsSince(sound, from); };
  // Taken before the step, so that only events queued by it are counted. The position is read
  // again before each later phase.
  std::uint32_t start = sound.eventWrite.load();
  bench.Step();  // "P" arrives and rx takes it
  EXPECT_EQ(lineEvents(start), 1u);
  // Stands for a tick picked in the trace. A step returns the focus to -1, which lets the trace
  // follow the run again.
  Stage(bench).trace().focus = 1;
  bench.Step();
  EXPECT_EQ(Stage(bench).trace().focus, -1);
  start = sound.eventWrite.load();
  bench.StartRun();
  Stage(bench).AdvanceRun(1.0);  // ten ticks bring more bytes of "PING" and their echoes
  EXPECT_GE(lineEvents(start), 2u);
  start = sound.eventWrite.load();
  bench.RunToEnd();
  EXPECT_EQ(lineEvents(start), 0u);
  // Run to the end plays no line event, yet counts them all as voiced. Otherwise a later call
  // could sound events that are long past.
  EXPECT_EQ(Stage(bench).voicedEvents(), Stage(bench).session()->Trace().size());
}

TEST_F(BenchRun, TheLineVoiceNamesItsChannelAndMarksAWrongByte) {
  struct Voiced {
    std::uint8_t byte, voice, accent;
    bool operator==(const Voiced&) const = default;
  };
  struct Case {
    const char* ticket;
    std::int32_t test;
    const char* source;
    std::vector<Voiced> first;  // the first line events voiced: an arrival is voice 1, a send 0, a host byte 2
  };
  // In the second row the program sends the value 1 where "P" belongs, so its send carries accent
  // 1. In the third any send is wrong, and the fourth passes the same byte to the host, which is
  // right there.
  const std::vector<Case> cases = {
      {kLoopback, 0, kEcho, {{'P', 1, 0}, {'P', 0, 0}}},  // "P" arrives at tick 2 and is sent back
      {kLoopback, 0, kWrong, {{'P', 1, 0}, {1, 0, 1}}},
      {"1-04-downlink", 1, "rx a\ntx a\n", {{'Q', 1, 0}, {'Q', 0, 1}}},  // past the end of a reference that sends nothing
      {"1-04-downlink", 1, "rx a\nhout a\n", {{'Q', 1, 0}, {'Q', 2, 0}}},  // judged against the host's bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Start();
    testing::Stage(*shell).settings().open_all = true;
    Bench& bench = Open(c.ticket);
    bench.SetEditorText(c.source);
    bench.SelectTest(c.test);
    testing::Stage(*shell).settings().run_speed = 1;  // 10 ticks per second: no throttle
    Soundtrack& sound = shell->soundtrack();
    const std::uint32_t start = sound.eventWrite.load();
    bench.StartRun();
    Stage(bench).AdvanceRun(1.0);
    std::vector<Voiced> voiced;
    // Line events share the ring with other kinds, so the kind is tested before the byte, voice
    // and accent are kept.
    for (std::uint32_t r = start; r != sound.eventWrite.load(); r = (r + 1) % Soundtrack::kRingSize) {
      const Soundtrack::Event& event = sound.events[r];
      if (event.kind == static_cast<std::uint8_t>(Soundtrack::EventKind::Line)) {
        voiced.push_back({event.code, event.voice, event.accent});
        EXPECT_FLOAT_EQ(event.rate, 1.0f);  // the run speed's ticks per second over 10
      }
    }
    // Has to come before the resize, which would fill a short list with zeroed entries and hide
    // that events are missing. Later events are cut off, since just the first ones are compared.
    ASSERT_GE(voiced.size(), c.first.size());
    voiced.resize(c.first.size());
    EXPECT_EQ(voiced, c.first);
    shell.reset();
  }
}

TEST_F(BenchRun, APassReachedByAStepOrRunToTheEndMarksNoLine) {
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "step");
    Bench& bench = OpenWith(kEcho);
    bench.Step();
    ASSERT_EQ(shell->editor()->currentLine, 2);
    if (fast) {
      bench.RunToEnd();
    } else {
      // The limit of 100 steps keeps the loop from hanging if the test never ends; the assertion
      // after it then reports the state.
      for (int i = 0; i < 100 && StateOf(bench) != RunState::Finished; ++i) bench.Step();
    }
    ASSERT_EQ(StateOf(bench), RunState::Finished);
    ASSERT_EQ(Stage(bench).session()->Outcome(), tb::RunOutcome::Passed);
    EXPECT_EQ(Stage(bench).nextLine(), 0);
    EXPECT_EQ(shell->editor()->currentLine, 0);
    EXPECT_TRUE(shell->editor()->markedLines.empty());
    const tb::Session& session = *Stage(bench).session();
    // The last output lies before the final tick, so the message below can't pass by naming the
    // tick at which the session ended.
    ASSERT_LT(session.LastOutput(), session.Tick());
    EXPECT_EQ(Stage(bench).message(),
              "Test 1 of 6: PASS. Last output at tick " + std::to_string(session.LastOutput()) + ".");
    shell.reset();
  }
}

TEST_F(BenchRun, TheFirstFrameAtSpeedZeroRunsOneTick) {
  Bench& bench = OpenWith(kEcho);
  // Speed 0 is 4 ticks per second, so a frame of 0.1 s owes 0.4 of a tick. A run starts with 1.0
  // carried, so its first frame runs a tick at once and doesn't wait a quarter of a second.
  testing::Stage(*shell).settings().run_speed = 0;
  bench.StartRun();
  shell->Update(0.1);  // 1.0 carried + 0.4 owed
  EXPECT_EQ(Stage(bench).session()->Tick(), 1u);
  EXPECT_NEAR(Stage(bench).runCarry(), 0.4, 1e-9);
  // This frame brings the carry to 0.8, which is still short of a tick.
  shell->Update(0.1);
  shell->Update(0.1);  // 0.4 + 0.4 + 0.4: one more tick
  EXPECT_EQ(Stage(bench).session()->Tick(), 2u);
}

TEST_F(BenchRun, AFrameSimulatesAtMostFiftyThousandTicks) {
  Bench& bench = OpenWith(kEcho);
  bench.StartRun();
  // Owes 60000 ticks without any time passing. One call takes 50000 off the carry and leaves
  // 10000, even though the test ends long before that many have run.
  Stage(bench).runCarry() = 60000.0;
  Stage(bench).trace().focus = 1;
  Stage(bench).AdvanceRun(0.0);
  EXPECT_DOUBLE_EQ(Stage(bench).runCarry(), 10000.0);
  EXPECT_EQ(StateOf(bench), RunState::Finished);  // 600 ticks end the test
  // The run that ended is reported, and the trace follows it to its end.
  EXPECT_FALSE(Stage(bench).running());
  EXPECT_EQ(Stage(bench).message().rfind("Test 1 of 6: PASS. ", 0), 0u) << Stage(bench).message();
  EXPECT_EQ(Stage(bench).testStatus()[0], TestStatus::Passed);
  EXPECT_EQ(Stage(bench).trace().focus, -1);
}

TEST_F(BenchRun, ABreakpointPausesBeforeItsLineOncePerVisit) {
  Bench& bench = OpenWith(kEcho);
  bench.ToggleBreakpoint(2);
  bench.StartRun();
  Heard();
  // Far more time than the test needs, so what stops the run is the breakpoint and not the end of
  // the frame.
  Stage(bench).AdvanceRun(100.0);
  ASSERT_EQ(StateOf(bench), RunState::Paused);
  EXPECT_EQ(Stage(bench).message(), "Paused at the breakpoint on line 2.");
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Stop, 0.8f}}));
  EXPECT_EQ(Stage(bench).nextLine(), 2);
  EXPECT_EQ(shell->editor()->currentLine, 2);
  EXPECT_EQ(shell->editor()->markedLines, std::vector<std::int32_t>{2});
  const std::uint32_t firstStop = Stage(bench).session()->Tick();
  EXPECT_EQ(firstStop, 3u);  // "P" arrives at tick 2, rx takes it
  // Resuming executes line 2 first and stops at the next visit only.
  bench.StartRun();
  Stage(bench).AdvanceRun(1.0 / 160.0);
  // The run is still going after a short frame, so the line it was resumed on didn't stop it a
  // second time in the same visit.
  EXPECT_EQ(StateOf(bench), RunState::Running);
  Stage(bench).AdvanceRun(100.0);
  EXPECT_EQ(StateOf(bench), RunState::Paused);
  EXPECT_GT(Stage(bench).session()->Tick(), firstStop + 1);
}

TEST_F(BenchRun, ABreakpointOnlyFollowsAnExecutedInstruction) {
  // Line 1 is current while rx waits; the run stops there only after tx ran.
  Bench& bench = OpenWith(kEcho);
  bench.ToggleBreakpoint(1);
  bench.ToggleBreakpoint(9);  // never current
  bench.StartRun();
  Stage(bench).AdvanceRun(100.0);
  ASSERT_EQ(StateOf(bench), RunState::Paused);
  EXPECT_EQ(Stage(bench).message(), "Paused at the breakpoint on line 1.");
  EXPECT_EQ(Stage(bench).session()->InstructionsRun(), 2u);
  // Leaves just the line that never becomes current, so the resumed run goes through to the end of
  // the test.
  Stage(bench).breakpoints() = {9};
  bench.StartRun();
  Stage(bench).AdvanceRun(100.0);
  EXPECT_EQ(StateOf(bench), RunState::Finished);
}

TEST_F(BenchRun, ABreakpointDoesNotPauseTheTickThatEndsTheTest) {
  // The halt runs and ends the test in one tick; its line stays current.
  Bench& bench = OpenWith("halt\n");
  bench.ToggleBreakpoint(1);
  bench.StartRun();
  Heard();
  Stage(bench).AdvanceRun(100.0);
  ASSERT_EQ(StateOf(bench), RunState::Finished);
  EXPECT_EQ(Stage(bench).session()->CurrentLine(), 1);
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Fail, 1.0f}}));
  EXPECT_EQ(Stage(bench).message().rfind("Test 1 of 6: FAIL. ", 0), 0u) << Stage(bench).message();
}

TEST_F(BenchRun, AStepOnACardThatWaitsForeverReportsTheEnd) {
  // Ping brings four bytes; the fifth rx waits until the test gives up.
  Bench& bench = OpenWith("rx a\n");
  // A step runs until one instruction has completed, waiting included, so four steps take the four
  // bytes.
  for (int i = 0; i < 4; ++i) bench.Step();
  ASSERT_EQ(StateOf(bench), RunState::Paused);
  const std::uint32_t before = Stage(bench).session()->Tick();
  Heard();
  bench.Step();
  EXPECT_EQ(StateOf(bench), RunState::Finished);
  EXPECT_GE(Stage(bench).session()->Tick(), before);
  // The ticks spent waiting in the last step are in the history too, not just those in which an
  // instruction completed.
  EXPECT_EQ(Stage(bench).history().tickStates.size(), Stage(bench).session()->Tick());
  EXPECT_EQ(Stage(bench).nextLine(), 1);  // the verdict names the waiting rx
  EXPECT_EQ(Stage(bench).message().rfind("Test 1 of 6: FAIL. ", 0), 0u) << Stage(bench).message();
  // The step is heard first and the verdict after it, because this step also ends the test.
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Step, 1.0f}, {InterfaceSound::Fail, 1.0f}}));
}

TEST_F(BenchRun, AVerifyRevealsOneVerdictPerPaceWithMotion) {
  Bench& bench = OpenWith(kEcho);
  testing::Stage(*shell).settings().motion = true;
  bench.StartVerify();
  Heard();
  // The first verdict appears between 0.11 s and 0.13 s. After 0.37 s in all three are shown, so
  // one long frame can reveal several, and with three of six left the verify goes on.
  Stage(bench).AdvanceVerify(0.11);
  EXPECT_EQ(Stage(bench).verifyShown(), 0u);
  Stage(bench).AdvanceVerify(0.02);
  EXPECT_EQ(Stage(bench).verifyShown(), 1u);
  EXPECT_EQ(Stage(bench).testStatus()[0], TestStatus::Passed);
  EXPECT_EQ(Stage(bench).testStatus()[1], TestStatus::NotRun);
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Pass, 0.7f}}));
  Stage(bench).AdvanceVerify(0.24);
  EXPECT_EQ(Stage(bench).verifyShown(), 3u);
  EXPECT_TRUE(Stage(bench).verifying());
}

TEST_F(BenchRun, ASecondVerifyStartsItsRevealAfresh) {
  Bench& bench = OpenWith(kWrong);
  testing::Stage(*shell).settings().motion = true;
  bench.StartVerify();
  // One second is enough to reveal the six verdicts and end the first verify.
  Stage(bench).AdvanceVerify(1.0);
  ASSERT_FALSE(Stage(bench).verifying());
  ASSERT_EQ(Stage(bench).testStatus()[0], TestStatus::Failed);
  bench.StartVerify();
  EXPECT_EQ(Stage(bench).verifyShown(), 0u);
  // The failed marks of the first verify are gone as soon as the second starts, before any of its
  // verdicts is shown.
  for (const TestStatus status : Stage(bench).testStatus()) EXPECT_EQ(status, TestStatus::NotRun);
  // Just short of one pace. Time left over from the first reveal would bring a verdict here if it
  // were carried over.
  Stage(bench).AdvanceVerify(0.11);
  EXPECT_EQ(Stage(bench).verifyShown(), 0u);
  EXPECT_TRUE(Stage(bench).verifying());  // a failure not yet revealed does not end it
}

TEST_F(BenchRun, AFailingVerifyWithoutMotionEndsInOneFrame) {
  Bench& bench = OpenWith(kWrong);
  testing::Stage(*shell).settings().motion = false;
  bench.StartVerify();
  Heard();
  // Without motion the reveal needs no time: a frame of length zero shows all six verdicts and
  // ends the verify.
  Stage(bench).AdvanceVerify(0.0);
  EXPECT_FALSE(Stage(bench).verifying());
  EXPECT_EQ(Stage(bench).selectedTest(), Stage(bench).verdict().first_failing);
  // The first failing test is selected and run to its end, so the Bench holds a finished session
  // again, which a verify alone doesn't.
  EXPECT_EQ(StateOf(bench), RunState::Finished);
  for (std::size_t i = 0; i < Stage(bench).verdict().outcomes.size(); ++i) {
    EXPECT_EQ(Stage(bench).testStatus()[i], Stage(bench).verdict().outcomes[i].passed ? TestStatus::Passed : TestStatus::Failed) << i;
  }
  EXPECT_EQ(Stage(bench).message().rfind("Verify: 0 of 6 passed. Test 1 of 6: FAIL. ", 0), 0u) << Stage(bench).message();
  EXPECT_TRUE(Stage(bench).messageIsFailure());
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Fail, 1.0f}, {InterfaceSound::Fail, 1.0f}}));
}

TEST_F(BenchRun, AFailingVerifyCountsEveryPassSelectsTheFirstFailureAndReplaysItSilently) {
  // The mask keeps values up to 127 and changes those above, so 200 comes back as 72. The letters
  // of Ping pass and the second test is the first to fail.
  Bench& bench = OpenWith("rx a\nand a, 127\ntx a\n");  // loses the top bit: the raw values fail
  testing::Stage(*shell).settings().motion = false;
  testing::Stage(*shell).settings().run_speed = 1;
  // Selects a test other than the failing one, so that the switch to index 1 is seen to come from
  // the verify.
  bench.SelectTest(4);
  bench.StartVerify();
  // StartVerify has already worked out the outcomes; AdvanceVerify just reveals them. That is why
  // they can be read here, before the first frame.
  const std::vector<tb::TestOutcome>& outcomes = Stage(bench).verdict().outcomes;
  ASSERT_EQ(Stage(bench).verdict().first_failing, 1);
  const auto passed = std::count_if(outcomes.begin(), outcomes.end(), [](const tb::TestOutcome& o) { return o.passed; });
  // Only one test comes before the first failure, so more than one pass means that passes after it
  // are counted too.
  ASSERT_GT(passed, 1);
  // Taken before the frame that replays the failing test, so a line event voiced by that replay
  // would be counted. Speed 1 has no throttle that could hide one.
  const std::uint32_t start = shell->soundtrack().eventWrite.load();
  Stage(bench).AdvanceVerify(0.0);
  EXPECT_EQ(Stage(bench).selectedTest(), 1);
  EXPECT_EQ(StateOf(bench), RunState::Finished);
  EXPECT_EQ(LineEventsSince(shell->soundtrack(), start), 0u);
  const std::string prefix = "Verify: " + std::to_string(passed) + " of 6 passed. Test 2 of 6: FAIL. ";
  EXPECT_EQ(Stage(bench).message().rfind(prefix, 0), 0u) << Stage(bench).message();
}

TEST_F(BenchRun, AVerifyOfAnUnpreparedTicketEndsWithItsSummary) {
  Bench& bench = OpenWith(kEcho);
  // A local copy without reference runs. The Bench gets a pointer to it, so the copy must outlive
  // that use.
  tb::Mission unprepared = *Stage(bench).mission();
  unprepared.reference_runs.clear();
  Stage(bench).mission() = &unprepared;
  bench.SelectTest(2);
  bench.StartVerify();
  Heard();
  Stage(bench).AdvanceVerify(1.0);
  EXPECT_FALSE(Stage(bench).verifying());
  EXPECT_EQ(Stage(bench).message(), Stage(bench).verdict().summary);
  EXPECT_FALSE(Stage(bench).message().empty());
  EXPECT_TRUE(Stage(bench).messageIsFailure());
  // With no failing test to show, the selection stays where it was and no session is created.
  EXPECT_EQ(Stage(bench).selectedTest(), 2);
  EXPECT_EQ(Stage(bench).session(), nullptr);
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Fail, 1.0f}}));
  // Points the Bench back at the campaign's mission before the local copy goes out of scope, since
  // the Bench lives on until the fixture is torn down.
  Stage(bench).mission() = shell->campaign().FindMission(kLoopback);
}

TEST_F(BenchRun, AnEditDuringAVerifyEndsItAndKeepsItsMessage) {
  Bench& bench = OpenWith(kEcho);
  bench.StartVerify();
  bench.SetEditorText("rx a\ntx a\nnop\n");
  EXPECT_FALSE(Stage(bench).verifying());
  // The edit ends the verify without a message of its own, so the announcement from the start
  // stays.
  EXPECT_EQ(Stage(bench).message(), "Verifying 6 tests...");
}

TEST_F(BenchRun, HintItemsRevealOnlyTheNextHint) {
  Bench& bench = OpenWith(kEcho);
  Stage(bench).hintsShown() = 1;
  // Hint items count from 100. With one hint shown the next is 101, so 102 would skip one and is
  // ignored without a sound.
  Activate(bench, 102);
  EXPECT_EQ(Stage(bench).hintsShown(), 1u);
  EXPECT_TRUE(Heard().empty());
  Activate(bench, 101);
  EXPECT_EQ(Stage(bench).hintsShown(), 2u);
  EXPECT_EQ(testing::Stage(*shell).progress().tickets[kLoopback].hints, 2);
  // Read back from the file, which shows that the new count was saved and not just changed in
  // memory.
  tb::Progress saved;
  ASSERT_TRUE(tb::LoadProgress((folder / "progress.json").string(), saved));
  EXPECT_EQ(saved.tickets[kLoopback].hints, 2);
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Open, 0.8f}}));
  // A count already in the progress is never lowered.
  Stage(bench).hintsShown() = 0;
  testing::Stage(*shell).progress().tickets[kLoopback].hints = 3;
  // One hint is shown again, but the stored count remains the larger of 3 and 1.
  Activate(bench, 100);
  EXPECT_EQ(Stage(bench).hintsShown(), 1u);
  EXPECT_EQ(testing::Stage(*shell).progress().tickets[kLoopback].hints, 3);
}

TEST_F(BenchRun, TheFormsCancelOpensTheMenuAndItsLinksTheirPages) {
  struct Case {
    const char* name;
    FormEvent event;  // a binder link's id counts from the ticket's last link
    std::string opened;  // the screen entered; empty: none
  };
  const std::vector<Case> cases = {
      {"cancel", FormEvent{.kind = FormEventKind::Cancel}, "pause"},
      {"last link", FormEvent{.id = 0, .kind = FormEventKind::Activated}, "binder "},
      {"past the links", FormEvent{.id = 1, .kind = FormEventKind::Activated}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(RunKind::Interactive, Destinations::Recorded);
    Bench& bench = Open(kLoopback);
    const std::vector<std::string>& links = Stage(bench).mission()->binder;
    ASSERT_GE(links.size(), 2u);
    FormEvent event = c.event;
    std::string opened = c.opened;
    if (event.kind == FormEventKind::Activated) {
      // Turns the offset into an item id. With two links the ids are kFirstBinderItem and the one
      // after it, so offset 0 gives the second and offset 1 an id that belongs to no link.
      event.id += kFirstBinderItem + static_cast<std::uint32_t>(links.size()) - 1;
      if (!opened.empty()) opened += links.back();
    }
    // Drops what opening the ticket recorded, so the journal holds just what the event caused.
    journal.clear();
    Heard();
    Stage(bench).ApplyFormEvent(event);
    // A frame of length zero lets the shell carry out the change of screen before the journal is
    // read.
    shell->Update(0);
    const bool entered = std::find(journal.begin(), journal.end(), opened + " enter") != journal.end();
    EXPECT_EQ(entered, !opened.empty()) << opened;
    if (opened.empty()) {
      // The streamed front() is evaluated only when the check fails, so an empty journal is never
      // read.
      EXPECT_TRUE(journal.empty()) << journal.front();
      EXPECT_TRUE(Heard().empty());
    }
    shell.reset();
  }
}

TEST_F(BenchRun, TheSpeedSliderMapsItsValueToASpeed) {
  Bench& bench = OpenWith(kEcho);
  // The slider's range from 0 to 1 covers speeds 0 to 4, so 0.5 gives 2.
  for (const auto& [value, speed] : {std::pair{0.5f, 2}, std::pair{0.0f, 0}, std::pair{1.0f, 4}}) {
    Stage(bench).ApplyFormEvent(FormEvent{.id = 5, .kind = FormEventKind::SliderSet, .value = value});
    EXPECT_EQ(shell->settings().run_speed, speed) << value;
  }
  Stage(bench).ApplyFormEvent(FormEvent{.id = 5, .kind = FormEventKind::Stepped, .delta = -1});
  EXPECT_EQ(shell->settings().run_speed, 3);
  // From 3, a step of 5 would give 8; the speed is held at 4, the highest.
  Stage(bench).ApplyFormEvent(FormEvent{.id = 5, .kind = FormEventKind::Stepped, .delta = 5});
  EXPECT_EQ(shell->settings().run_speed, 4);
}

TEST_F(BenchRun, LockedRunItemsAreIgnored) {
  // Opened without OpenWith, because that sets open_all and would lift the locks under test.
  Start();
  Bench& bench = Open(kLoopback);
  bench.SetEditorText(kEcho);
  ASSERT_EQ(shell->UnlockStage(), 0);
  Activate(bench, 2);  // Step
  Activate(bench, 4);  // Fast
  EXPECT_EQ(StateOf(bench), RunState::Idle);
  Activate(bench, 3);  // Run needs no stage
  EXPECT_EQ(StateOf(bench), RunState::Running);
  Activate(bench, 1);  // Reset
  // The run goes on, so Reset was ignored at stage 0.
  EXPECT_EQ(StateOf(bench), RunState::Running);
  shell.reset();
  // At stage 1 Reset and Step work; Fast and the speed slider still wait.
  Start();
  // The ticket is closed before the Bench opens, so the Bench is at stage 1 from the start.
  CloseTickets(1, kLoopback);
  Bench& staged = Open(kLoopback);
  ASSERT_EQ(shell->UnlockStage(), 1);
  staged.SetEditorText(kEcho);
  const std::int32_t speed = shell->settings().run_speed;
  // Both events aim at a speed other than the current one. At speed 4 they go down, since an event
  // upwards would be held at 4 and look ignored even if it worked.
  Stage(staged).ApplyFormEvent(FormEvent{.id = 5, .kind = FormEventKind::SliderSet, .value = speed == 4 ? 0.0f : 1.0f});
  Stage(staged).ApplyFormEvent(FormEvent{.id = 5, .kind = FormEventKind::Stepped, .delta = speed == 4 ? -1 : 1});
  EXPECT_EQ(shell->settings().run_speed, speed);
  Activate(staged, 4);  // Fast
  EXPECT_EQ(StateOf(staged), RunState::Idle);
  Activate(staged, 2);  // Step
  EXPECT_EQ(StateOf(staged), RunState::Paused);
}

TEST_F(BenchRun, TheLineVoiceIsThrottledAtHighSpeed) {
  // Burst of 16: sixteen bytes arrive and sixteen are echoed.
  // At 160 ticks per second one frame's events get one voice; at 10 every
  // event is voiced.
  for (const auto& [speed, voiced] : {std::pair{4, 1u}, std::pair{1, 32u}}) {
    SCOPED_TRACE(speed);
    Bench& bench = OpenWith(kEcho);
    testing::Stage(*shell).settings().run_speed = speed;
    bench.SelectTest(3);
    std::uint32_t lines = 0;
    Soundtrack& sound = shell->soundtrack();
    const std::uint32_t start = sound.eventWrite.load();
    bench.StopRun();
    ASSERT_TRUE(Stage(bench).PrepareSession());
    // Runs the whole test straight through the history, which voices nothing, so all its line
    // events are still waiting.
    while (Stage(bench).history().Step(*Stage(bench).session())) {
    }
    // Puts the last voice far in the past, so the throttle lets one sound through and the count at
    // speed 4 is 1 and not 0.
    Stage(bench).clock() = 100.0;
    Stage(bench).lastVoiceTime() = 0.0;
    Stage(bench).PlayLineEvents(true);
    for (std::uint32_t r = start; r != sound.eventWrite.load(); r = (r + 1) % Soundtrack::kRingSize) {
      if (sound.events[r].kind == static_cast<std::uint8_t>(Soundtrack::EventKind::Line)) ++lines;
    }
    // Events that the throttle held back count as voiced as well, so they don't sound late in a
    // following frame.
    EXPECT_EQ(Stage(bench).voicedEvents(), Stage(bench).session()->Trace().size());
    EXPECT_EQ(lines, voiced);
    shell.reset();
  }
}

}  // namespace
}  // namespace Vesk::testing
