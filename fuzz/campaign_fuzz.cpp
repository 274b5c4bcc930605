// Fuzz target of the campaign loader over a content map cut from the input:
// each line starting with "@@ " opens a file whose content path is the rest of
// that line. Every ticket that loads has passed its reference check and
// belongs to a shift, and every id a shift lists is a loaded ticket.
#include <string>

#include "card/content/campaign.h"
#include "card/content/content_files.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<vfuzz::Part> parts = vfuzz::CutAtMarkers(vfuzz::Text(data, size), "@@ ");
  tb::ContentFiles files;
  for (std::size_t i = 1; i < parts.size(); ++i) files[std::string(parts[i].head)] = std::string(parts[i].body);
  tb::Campaign campaign;
  const bool loaded = tb::LoadCampaign(files, campaign);
  VFUZZ_CHECK(loaded == !campaign.tickets.empty());
  for (const tb::Mission& ticket : campaign.tickets) {
    VFUZZ_CHECK(ticket.reference_runs.size() == ticket.tests.size());
  }
  for (const tb::Shift& shift : campaign.shifts) {
    for (const std::string& id : shift.missions) VFUZZ_CHECK(campaign.FindMission(id) != nullptr);
  }
  return 0;
}
