#include "card/tickets/mission.h"

namespace tb {

// The special members are defined here once, so the many places that hold a
// ticket do not each instantiate the member-wise copies and moves.
MissionTest::MissionTest() = default;
MissionTest::~MissionTest() = default;
MissionTest::MissionTest(const MissionTest&) = default;
MissionTest::MissionTest(MissionTest&&) noexcept = default;
MissionTest& MissionTest::operator=(const MissionTest&) = default;
MissionTest& MissionTest::operator=(MissionTest&&) noexcept = default;

Mission::Mission() = default;
Mission::~Mission() = default;
Mission::Mission(const Mission&) = default;
Mission::Mission(Mission&&) noexcept = default;
Mission& Mission::operator=(const Mission&) = default;
Mission& Mission::operator=(Mission&&) noexcept = default;

}  // namespace tb
