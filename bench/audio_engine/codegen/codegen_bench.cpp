// Compile time of a large and of a small Sonel program through the whole
// pipeline (preprocessing, parsing, checking, code generation and the source map),
// and the render speed of a representative track: sequencer modules stepping
// through scores with waits, filtered oscillator voices, a chord pad and a
// master mix. "realtime" is seconds of audio rendered per second of work.
#include <clocale>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"

namespace {

constexpr std::uint32_t kRate = 48000;

// One block of about 800 bytes: a function with loops, calls and pointer
// arguments, a global of the shared struct and a module that uses them.
std::string Block(int i) {
  char text[1600];
  std::snprintf(text, sizeof text,
                "S g%d;\n"
                "float f%d(float x, int k, S* s) {\n"
                "  float acc = 0.0;\n"
                "  for (int i = 0; i < 4; i++) {\n"
                "    acc = acc + s->b[i] * x;\n"
                "    if (acc > 10.0 || acc < -10.0) break;\n"
                "  }\n"
                "  while (k > 0) {\n"
                "    acc = acc * 0.5 + sine(220.0 + 3.0 * k, &s->a);\n"
                "    k--;\n"
                "  }\n"
                "  s->n = (s->n + 1) %% 16;\n"
                "  return acc + (float)s->n * 0.01 + (x > 0.5 ? lpf1(acc, &s->b[0], 900.0) : 0.0);\n"
                "}\n"
                "module BOut* m%d {\n"
                "  float y = f%d(0.5, 3, &g%d);\n"
                "  this->l = clamp_f(y, -1.0, 1.0);\n"
                "  sustain_ms(2) { this->r = this->l * 0.5 + g%d.b[1]; }\n"
                "  int steps = %d;\n"
                "  while (steps > 0) { g%d.b[steps %% 4] = g%d.b[steps %% 4] * 0.99; steps = steps - 1; }\n"
                "  yield(4);\n"
                "}\n",
                i, i, i, i, i, i, 2 + i % 5, i, i);
  return text;
}

std::string LargeProgram(std::size_t bytes) {
  std::string text = "struct BOut { float l; float r; };\nstruct S { float a; float b[4]; int n; };\n";
  for (int i = 0; text.size() < bytes; ++i) text += Block(i);
  text += "master { sound->channel1 = m0.l; sound->channel2 = m0.r; }\n";
  return text;
}

const char* const kTrack =
    "struct Voice { float phase; float z; float env; };\n"
    "struct Mix { float l; float r; };\n"
    "score lead = \"O4 L8 C E G > C < G E C E D F A > D < A F D F\";\n"
    "score bass = \"O2 L4 C C G G A A F F\";\n"
    "param float gain = 0.3;\n"
    "float lead_hz; float bass_hz; int lead_trig; int bass_trig;\n"
    "int lead_i; int bass_i;\n"
    "Voice lv; Voice bv;\n"
    "float pad_phase[4];\n"
    "float pad_ratio[4] = {1.0, 1.25, 1.5, 2.0};\n"
    "float voice(Voice* v, float hz, int trig, float bright) {\n"
    "  if (trig) v->env = 1.0;\n"
    "  float x = saw(hz, &v->phase);\n"
    "  x = lpf1(x, &v->z, 200.0 + bright * v->env);\n"
    "  v->env = v->env * 0.9997;\n"
    "  return x * v->env;\n"
    "}\n"
    "module Mix* seq_lead {\n"
    "  lead_hz = mtof(lead[lead_i].midi);\n"
    "  lead_trig = 1;\n"
    "  float b = lead[lead_i].beats;\n"
    "  lead_i = (lead_i + 1) % len(lead);\n"
    "  wait_beats(b);\n"
    "}\n"
    "module Mix* seq_bass {\n"
    "  bass_hz = mtof(bass[bass_i].midi);\n"
    "  bass_trig = 1;\n"
    "  float b = bass[bass_i].beats;\n"
    "  bass_i = (bass_i + 1) % len(bass);\n"
    "  wait_beats(b);\n"
    "}\n"
    "module Mix* lead_voice { this->l = voice(&lv, lead_hz, lead_trig, 4000.0); lead_trig = 0; this->r = this->l; }\n"
    "module Mix* bass_voice { this->l = voice(&bv, bass_hz, bass_trig, 1200.0); bass_trig = 0; this->r = this->l; }\n"
    "module Mix* pad {\n"
    "  float s = 0.0;\n"
    "  for (int k = 0; k < 4; k++) { s = s + sine(220.0 * pad_ratio[k], &pad_phase[k]); }\n"
    "  this->l = s * 0.05;\n"
    "  this->r = this->l;\n"
    "}\n"
    "master {\n"
    "  sound->channel1 = softclip((lead_voice.l * 0.6 + bass_voice.l + pad.l) * gain);\n"
    "  sound->channel2 = softclip((lead_voice.r * 0.4 + bass_voice.r + pad.r) * gain);\n"
    "}\n";

tv_program* Compile(const std::string& text, benchmark::State& state) {
  tv_program* program = nullptr;
  tv_diagnostic diag[1];
  int count = 0;
  if (tv_compile(text.c_str(), "bench.sonel", nullptr, &program, diag, 1, &count) != 0) {
    state.SkipWithError(count ? diag[0].message : "the program does not compile");
    return nullptr;
  }
  return program;
}

void BM_CompileLargeProgram(benchmark::State& state) {
  const std::string text = LargeProgram(static_cast<std::size_t>(state.range(0)) * 1024);
  std::uint32_t instructions = 0;
  for (auto _ : state) {
    tv_program* program = Compile(text, state);
    if (!program) break;
    instructions = tv_program_instruction_count(program);
    tv_program_free(program);
  }
  state.counters["source_bytes"] = static_cast<double>(text.size());
  state.counters["instructions"] = instructions;
}
BENCHMARK(BM_CompileLargeProgram)->Arg(60)->Unit(benchmark::kMillisecond);

// One compilation of a small program, as every song and every fuzz input
// pays it: mostly what the compiler does for every program (the built-in
// music library comes with each), not what it does per line of the program.
void BM_CompileSmallProgram(benchmark::State& state) {
  const std::string text =
      "struct Out { float l; float r; };\n"
      "float level = 0.25;\n"
      "module Out* osc {\n"
      "  float phase;\n"
      "  this->l = sine(440.0, &phase) * level;\n"
      "  this->r = this->l;\n"
      "  yield(1);\n"
      "}\n"
      "master { sound->channel1 = osc.l; sound->channel2 = osc.r; }\n";
  for (auto _ : state) {
    tv_program* program = Compile(text, state);
    if (!program) break;
    benchmark::DoNotOptimize(program);
    tv_program_free(program);
  }
}
BENCHMARK(BM_CompileSmallProgram)->Unit(benchmark::kMicrosecond);

void BM_RenderTrack(benchmark::State& state) {
  tv_program* program = Compile(kTrack, state);
  if (!program) return;
  tv_instance_config config{kRate, 64, 2, 120.0f};
  tv_instance* instance = tv_instance_create(program, &config);
  float left[512];
  float right[512];
  float* outputs[] = {left, right};
  std::int64_t frames = 0;
  for (auto _ : state) {
    tv_instance_render(instance, nullptr, outputs, 512);
    benchmark::DoNotOptimize(left[511]);
    frames += 512;
  }
  if (tv_instance_failed(instance)) state.SkipWithError("the instance failed");
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
  tv_instance_free(instance);
  tv_program_free(program);
}
BENCHMARK(BM_RenderTrack);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
