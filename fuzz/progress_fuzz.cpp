// Fuzz target of the progress file: a text that reads as a record is written
// out again, and that text reads back into the record that writes it
// identically. Save slots always come out within 0 to 2.
#include <string>

#include "card/content/player_files.h"
#include "card/content/progress.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(vfuzz::Text(data, size));
  tb::Progress progress;
  if (!tb::ParseProgress(text, progress)) return 0;
  for (const auto& [id, entry] : progress.tickets) {
    VFUZZ_CHECK(entry.slot >= 0 && entry.slot < tb::kFirmwareSlots);
  }
  const std::string written = tb::ProgressText(progress);
  tb::Progress again;
  VFUZZ_CHECK(tb::ParseProgress(written, again));
  VFUZZ_CHECK(tb::ProgressText(again) == written);
  VFUZZ_CHECK(again.tickets.size() == progress.tickets.size());
  return 0;
}
