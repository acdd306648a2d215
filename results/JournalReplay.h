#pragma once

#include <string>
#include <vector>

#include "core/AnswerKey.h"
#include "core/RegionalSettings.h"
#include "results/Journal.h"
#include "results/ResultsRegister.h"

namespace hokc {

struct ReplayOutcome {
    std::vector<std::string> Lines;  // the results log the commands wrote
    bool Started = false;            // an examination was started
    bool TestStarted = false;        // ... and its test
    bool Finished = false;           // ... and finished, by the journal or by the replay
    bool FinishedByReplay = false;   // the test was still running and the replay finished it
    RegisterRow Row;                 // the last examination's register row, when Finished
};

// Runs journal events through a new examination in examinee mode. A line's clock readings are
// given back to its command one after another (the last one again if it asks for more). A line of
// format 1 has one time of day, which every reading of its command gets; the monotonic count
// follows the times and gains a day at each midnight. With `finishRunningTest`, a test still
// running after the last line is finished at that line's last reading.
ReplayOutcome ReplayJournal(const std::vector<JournalEvent>& events, const AnswerKey& key,
                            const RegionalSettings& settings, bool finishRunningTest);

// The key a journal's examination was scored with, or `fallback` for a journal that names none
// (format 1).
const AnswerKey& JournalKey(const JournalParse& journal, const AnswerKey& fallback);

}  // namespace hokc
