// Throughput of the toolkit JSON reader and writer on a document of about
// 1 MB (objects with integers, doubles and strings with escapes), with and
// without a cancellation callback.
#include <clocale>
#include <cstdint>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "toolkit/foundation/json/json_node.h"
#include "toolkit/foundation/json/json_reader.h"
#include "toolkit/foundation/json/json_writer.h"

namespace {

vx::JsonNode SampleDocument() {
  vx::JsonNode items;
  for (int i = 0; i < 8000; ++i) {
    vx::JsonNode item;
    item.Set("id", vx::JsonNode(static_cast<std::int64_t>(i) * 7919))
        .Set("ratio", vx::JsonNode(i / 7.0))
        .Set("name", vx::JsonNode("panel \"" + std::to_string(i) + "\"\twith a longer plain run of text"))
        .Set("visible", vx::JsonNode(i % 3 == 0));
    items.PushBack(std::move(item));
  }
  vx::JsonNode doc;
  doc.Set("items", std::move(items));
  return doc;
}

void BM_ParseJson(benchmark::State& state) {
  const std::string text = vx::ToJsonText(SampleDocument(), 2);
  // The callback returns false, so argument 1 adds only the price of consulting it; argument 0
  // passes an empty function.
  const std::function<bool()> cancel = state.range(0) ? std::function<bool()>([] { return false; }) : nullptr;
  for (auto _ : state) {
    // A new node each time, so freeing the parsed tree is timed along with building it.
    vx::JsonNode out;
    benchmark::DoNotOptimize(vx::ParseJson(text, &out, nullptr, cancel));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseJson)->Arg(0)->Arg(1);

void BM_ToJsonText(benchmark::State& state) {
  const vx::JsonNode doc = SampleDocument();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = vx::ToJsonText(doc, static_cast<int>(state.range(0)));
    // The document is const, so the last length stands for every iteration.
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ToJsonText)->Arg(0)->Arg(2);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
