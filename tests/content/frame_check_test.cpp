// The frames a reference sends are judged by the line's own frame reader: on
// every ticket where the card builds framed messages, each frame the
// reference transmits must be whole and carry the right check bytes. The
// deck takes the reference's bytes as the expected ones, so a wrong check in
// a reference would otherwise become the ticket's answer.
#include <gtest/gtest.h>

#include <string>

#include "card/run/frame_codec.h"
#include "tests/content/content_fixture.h"

namespace tb::content_check {
namespace {

// Tickets on which the card is the sending end of a checked frame: its
// transmissions are frames, not answers.
bool CardSendsFrames(const Mission& ticket) {
  return ticket.frame.present && ticket.frame.check != CheckKind::None &&
         (ticket.peer_type == "none" || ticket.peer_type == "acker");
}

TEST(ContentFrames, ReferencesSendSoundWholeFrames) {
  std::size_t senders = 0;
  for (const Mission& ticket : LoadedCampaign().tickets) {
    if (!CardSendsFrames(ticket)) continue;
    ++senders;
    SCOPED_TRACE(ticket.id);
    for (std::size_t t = 0; t < ticket.reference_runs.size(); ++t) {
      const ReferenceRun& run = ticket.reference_runs[t];
      FrameReceiver receiver(ticket.frame);
      std::size_t sound = 0;
      for (std::size_t i = 0; i < run.tx.size(); ++i) {
        const int result = receiver.Push(run.tx[i].byte);
        EXPECT_NE(result, 2) << ticket.tests[t].name << ": the frame ending at byte " << i + 1 << " fails its check";
        sound += result == 1 ? 1 : 0;
      }
      EXPECT_GT(sound, 0u) << ticket.tests[t].name;
      EXPECT_EQ(receiver.state, FrameReceiver::kHunt) << ticket.tests[t].name << " ends inside a frame";
    }
  }
  EXPECT_GT(senders, 0u);
}

}  // namespace
}  // namespace tb::content_check
