// The stress deck makers, one per ticket, kept in a file per shift; the table
// that ties each to its ticket is in stress_deck.cpp.
#pragma once

namespace tb::stress {

// Declared but not defined, which is enough because the makers below take the deck only by
// reference. A file that defines a maker calls members of the deck, so it needs the full class
// from stress_deck.h.
class StressDeck;

// Shift 1.
void CarrierCheckDeck(StressDeck& deck);
// The makers share one signature, so a single table of function pointers can hold them all. A
// maker returns nothing: its result is the tests it leaves in the deck, and a deck that does not
// load shows up later, in BuildStressDeck.
void LoopbackDeck(StressDeck& deck);
void UplinkDeck(StressDeck& deck);
void DownlinkDeck(StressDeck& deck);
void FixedWidthDeck(StressDeck& deck);
void SignWriterDeck(StressDeck& deck);
// Shift 2.
void LengthPrefixDeck(StressDeck& deck);
void UnpackDeck(StressDeck& deck);
void SyncHuntDeck(StressDeck& deck);
void ChecksumDeck(StressDeck& deck);
void ChecksumGateDeck(StressDeck& deck);
void ParityDeck(StressDeck& deck);
// Shift 3.
void CrcEightDeck(StressDeck& deck);
void CrcEngineDeck(StressDeck& deck);
void ResidueDeck(StressDeck& deck);
void AckOrNakDeck(StressDeck& deck);
void PartyLineDeck(StressDeck& deck);
void CrcByHandDeck(StressDeck& deck);
// Shift 4.
void StopAndWaitDeck(StressDeck& deck);
void ResendDeck(StressDeck& deck);
void RetryBudgetDeck(StressDeck& deck);
void ReceiverDeck(StressDeck& deck);
void DuplicatesDeck(StressDeck& deck);
void SequenceDeck(StressDeck& deck);
// Shift 5.
void TimeoutDeck(StressDeck& deck);
void QuickReplyDeck(StressDeck& deck);
void FlowControlDeck(StressDeck& deck);
void HeartbeatDeck(StressDeck& deck);
void LineRateDeck(StressDeck& deck);
void BackoffDeck(StressDeck& deck);
// Shift 6.
void SlipEncodeDeck(StressDeck& deck);
void SlipDecodeDeck(StressDeck& deck);
void RunLengthDeck(StressDeck& deck);
void HandshakeDeck(StressDeck& deck);
void PollingDeck(StressDeck& deck);
void FragmentsDeck(StressDeck& deck);
// Shift 7.
void NmeaDeck(StressDeck& deck);
void NmeaCheckDeck(StressDeck& deck);
void ModbusDeck(StressDeck& deck);
void XmodemSendDeck(StressDeck& deck);
void XmodemReceiveDeck(StressDeck& deck);
// A new maker needs its row in that table as well as a declaration here, since BuildStressDeck
// fails for a ticket without a maker.
void LastCallDeck(StressDeck& deck);

}  // namespace tb::stress
