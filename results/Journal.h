#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/ExaminationObserver.h"
#include "core/TimeMark.h"

namespace hokc {

// The journal of an examination in progress: one line per command that ran, in this format
// (tab-separated, texts with backslash, tab, CR and LF written \\, \t, \r, \n):
//   HOKC-Raven journal 1
//   start  YYYY-MM-DD  HH:MM:SS.mmm  code  name
//   test | next | finish | n20  HH:MM:SS.mmm
//   answer  HH:MM:SS.mmm  option          (1..8)
//   select  HH:MM:SS.mmm  task            (0..60)
//   key     HH:MM:SS.mmm  virtual-key code (read only: a key-down as the window dispatches it)
// Empty lines and lines starting with '#' are ignored. A time earlier than the line before means
// that midnight passed.

inline constexpr std::string_view JournalHeader = "HOKC-Raven journal 1";
inline constexpr std::string_view JournalExtension = ".journal";

enum class JournalEventKind { Start, Test, Answer, Select, Next, Finish, N20, Key };

struct JournalEvent {
    JournalEventKind Kind = JournalEventKind::Start;
    int LineNumber = 0;
    LocalDateTime Time;  // the date only on Start
    int Number = 0;      // the option, the task or the key code
    std::string Code;    // Start
    std::string Name;    // Start
};

struct JournalParse {
    std::vector<JournalEvent> Events;  // all of them, or those before the first error
    bool Ok = true;
    int ErrorLine = 0;
    std::string Error;
    bool DroppedTornLine = false;
};

enum class JournalEnd {
    AsGiven,         // a last line without a line break is read like any other
    DropUnfinished,  // a last line without a line break was cut off by a crash: left out
};

JournalParse ParseJournal(std::string_view text, JournalEnd end);

// The text the journal file starts with, and the line of one command that ran, each with its
// line break.
std::string JournalFileStart();
std::string JournalLine(const ExaminationEvent& event);

std::string EscapeJournalText(std::string_view text);

}  // namespace hokc
