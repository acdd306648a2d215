#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AnswerKey.h"
#include "core/ExaminationObserver.h"
#include "core/TimeMark.h"

namespace hokc {

// The journal of an examination in progress: one line per command that ran, tab-separated, texts
// with backslash, tab, CR and LF written \\, \t, \r, \n. Format 3, the one written:
//   HOKC-Raven journal 3
//   station host  version                (the workstation's host name, the program's version)
//   bank    edition  key                 (the item bank's edition, the 60 key entries as digits)
//   start   READINGS  code  name
//   test | next | finish | n20  READINGS
//   answer  READINGS  option             (1..8)
//   select  READINGS  task               (0..60)
//   key     READINGS  virtual-key code   (read only: a key-down as the window dispatches it)
// READINGS is every clock reading the command took, blank-separated, each
// YYYY-MM-DDTHH:MM:SS.mmm@monotonic-milliseconds; a replay gets them back in order, so it gives
// the live report to the byte whatever the clock did. Format 2 (read only) is format 3 without
// the station line. Format 1 (read only) has one time of day
// per line, HH:MM:SS.mmm, the date on the start line only (start YYYY-MM-DD HH:MM:SS.mmm code
// name), no bank line; a time earlier than the line before means that midnight passed.
// Empty lines and lines starting with '#' are ignored. A monotonic count below 0 or from 2^53 on,
// one behind the reading before it, or one more than 7 days after the start line's is refused
// (ClockRefused): no clock gives it.

inline constexpr std::string_view JournalHeader = "HOKC-Raven journal 3";
inline constexpr std::string_view JournalHeaderFormat2 = "HOKC-Raven journal 2";
inline constexpr std::string_view JournalHeaderFormat1 = "HOKC-Raven journal 1";
inline constexpr std::string_view JournalExtension = ".journal";

enum class JournalEventKind { Start, Test, Answer, Select, Next, Finish, N20, Key };

struct JournalEvent {
    JournalEventKind Kind = JournalEventKind::Start;
    int LineNumber = 0;
    LocalDateTime Time;                  // the first reading's; format 1: the date only on Start
    std::vector<ClockReading> Readings;  // format 2: every reading of the command
    int Number = 0;                      // the option, the task or the key code
    std::string Code;                    // Start
    std::string Name;                    // Start
};

// The item bank an examination used: its edition and the answer key it was scored with.
struct JournalBank {
    int Edition = 0;
    AnswerKey Key;
};

// The workstation an examination ran on, as a room of them writing to one folder tells them apart.
struct JournalStation {
    std::string Host;
    std::string ProgramVersion;
};

// Whether a file's text begins as a journal of any format does.
bool LooksLikeJournal(std::string_view text);

struct JournalParse {
    int Version = 0;                        // 1, 2 or 3; 0 before the header
    std::optional<JournalStation> Station;  // format 3
    std::optional<JournalBank> Bank;        // formats 2 and 3
    std::vector<JournalEvent> Events;       // all of them, or those before the first error
    bool Ok = true;
    int ErrorLine = 0;
    std::string Error;   // why, in English: the tools' messages
    std::string Reason;  // the same in Russian: the window's saving state
    bool DroppedTornLine = false;
    // The error is a clock reading no clock gives (out of range, going back, far beyond any
    // session): the journal's times cannot be trusted, and nothing of it is replayed into results.
    bool ClockRefused = false;
};

enum class JournalEnd {
    AsGiven,         // a last line without a line break is read like any other
    DropUnfinished,  // a last line without a line break was cut off by a crash: left out
};

JournalParse ParseJournal(std::string_view text, JournalEnd end);

// The text the journal file starts with (the header, the station and the bank line), and the line
// of one command that ran, each with its line break.
std::string JournalFileStart(int bankEdition, const AnswerKey& key, const JournalStation& station);
std::string JournalLine(const ExaminationEvent& event);

std::string EscapeJournalText(std::string_view text);

}  // namespace hokc
