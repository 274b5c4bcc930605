// Throughput of the card core's hot text and byte paths: reading and writing
// content JSON, and computing frame checks.
#include <clocale>
#include <string>

#include <benchmark/benchmark.h>

#include "card/json/json.h"
#include "card/run/frame_codec.h"

namespace {

std::string SampleDocument() {
  tb::JsonValue root = tb::JsonValue::MakeObject();
  tb::JsonValue tickets = tb::JsonValue::MakeObject();
  for (int i = 0; i < 200; ++i) {
    tb::JsonValue t = tb::JsonValue::MakeObject();
    t.Set("solved", tb::JsonValue::FromBool(i % 2 == 0));
    t.Set("ticks", tb::JsonValue::FromNumber(1000.0 + i));
    t.Set("lines", tb::JsonValue::FromNumber(i * 0.5));
    // The quotes and the tab must be escaped when written and unescaped when read, so both
    // benchmarks go through that path as well as plain characters.
    t.Set("note", tb::JsonValue::FromString("line \"" + std::to_string(i) + "\"\tend"));
    // The finished object is moved into its parent, which is sound because t is declared anew on
    // each pass.
    tickets.Set("ticket-" + std::to_string(i), std::move(t));
  }
  root.Set("tickets", std::move(tickets));
  return root.Dump(2);
}

void BM_JsonParse(benchmark::State& state) {
  const std::string text = SampleDocument();
  for (auto _ : state) {
    // A fresh value per pass keeps one parse from reusing the last one's tree; destroying the tree
    // is therefore part of the measured time.
    tb::JsonValue value;
    benchmark::DoNotOptimize(tb::JsonValue::Parse(text, value, nullptr));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonParse);

void BM_JsonDump(benchmark::State& state) {
  tb::JsonValue value;
  // Parsed once before the timed loop, so only the writing is measured.
  tb::JsonValue::Parse(SampleDocument(), value, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(value.Dump(2));
}
BENCHMARK(BM_JsonDump);

void BM_Crc16(benchmark::State& state) {
  tb::Bytes data(4096);
  // The cast keeps the low eight bits: index 9 gives 279, stored as 23. As 31 is odd, every run of
  // 256 bytes holds each byte value once.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31);
  for (auto _ : state) benchmark::DoNotOptimize(tb::Crc16Ccitt(data));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_Crc16);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
