// Reads one ticket's JSON document into the ticket model. Lenient where a
// default serves (numbers clamped, absent keys and values of the wrong kind
// take their defaults, unknown keys ignored) and strict only where a wrong
// value would make the ticket unplayable or a text is over its bound, each
// rejection with one message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tb {

class JsonValue;
struct FrameFormat;
struct Machine;
struct MessageLabels;
struct Mission;

// Bounds on how many tests one ticket may expand to (see also the byte
// expression limits in test_script.h).
inline constexpr std::int32_t kMaxTestCount = 1000;  // "count" of one test item
inline constexpr std::size_t kMaxTests = 1000;       // copies of all items together

// Bounds on a ticket's texts, far above anything the game ships (its longest
// text field, a ticket's "ticket" paragraphs together, is under 1.4 KB; its
// longest reference firmware under 1.2 KB), so that no content folder can
// stall loading or the screens that show a ticket.
inline constexpr std::size_t kMaxTicketTextBytes = 16384;  // each text field
inline constexpr std::size_t kMaxReferenceBytes = 32768;   // the reference firmware

// The text fields of a ticket document, in the order CheckTicketTexts
// checks them: strings, and text lists whose entries count together.
inline constexpr const char* kTicketTextFields[] = {"title", "client", "brief", "ticket",
                                                    "hints", "binder", "note",  "starter"};

// False with `error` = "\"" + key + "\" holds " + bytes + " bytes, over the
// limit of 16384" for the first text field over kMaxTicketTextBytes.
bool CheckTicketTexts(const JsonValue& document, std::string& error);
// False with `error` = "the reference firmware holds " + bytes + " bytes,
// over the limit of 32768" when the text is over kMaxReferenceBytes.
bool CheckReferenceSize(const std::string& reference_source, std::string& error);

// Resets `mission` to a default ticket, then fills it from `document` and
// keeps `reference_source` as the reference firmware text. On false `error`
// holds one message and the ticket must be discarded. The reference check
// is a separate step, run by the caller afterwards.
bool LoadMission(const JsonValue& document, const std::string& reference_source, Mission& mission,
                 std::string& error);

// Reads the "machine" object over the values already in `machine`.
bool ReadMachine(const JsonValue& value, Machine& machine, std::string& error);

// Fills `format` from the "frame" object; anything but an object leaves the
// ticket without a frame format.
bool ReadFrameFormat(const JsonValue& value, FrameFormat& format, std::string& error);

// Fills `labels` from the "labels" object; anything but an object leaves
// them empty. Names are cut to 40 bytes and the "after" list to 4 names.
void ReadMessageLabels(const JsonValue& value, MessageLabels& labels);

// A string gives one entry; an array one entry per item (empty for items
// that are not strings); anything else an empty list.
std::vector<std::string> ReadTextList(const JsonValue& value);
// The bytes a field keeps as text: a string's, a text list's entries
// together (ReadTextList), none for anything else.
std::size_t TextBytes(const JsonValue& value);
// "holds " + bytes + " bytes, over the limit of " + limit: the tail of every
// size problem of the content.
std::string OverLimitText(std::size_t bytes, std::size_t limit);

}  // namespace tb
