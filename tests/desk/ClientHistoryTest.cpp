/*
 * Checks how a client's two examinations are compared and how a client's history is listed.
 * CompareExaminations takes the earlier and later examinations and the edition's reliability
 * figures. It returns whether the scores can be compared, a reliable change index when one can be
 * computed, and ordered notes that explain a missing index or a caution. ClientHistory keeps only
 * one client's whole examinations, oldest first. The helpers build examinations with only a code,
 * a start date, a correct count and an edition.
 */
#include "desk/model/ClientHistory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hokc {
namespace {

DeskExamination Examination(const std::string& start, int correct, int edition) {
    DeskExamination e;
    e.Code = "K-1";
    e.Start = ParseIsoDate(start);
    e.Listed = ListedFigures{};
    // The listed figures keep the correct count as text.
    e.Listed->CorrectCount = std::to_string(correct);
    e.Edition = edition;
    return e;
}

EditionReliability Reliable(double kr20, double sem, int complete) {
    EditionReliability r;
    r.KR20 = kr20;
    r.SEM = sem;
    r.Complete = complete;
    return r;
}

TEST(ClientHistory, TheChangeAndItsReliableChangeIndexOrWhyThereIsNone) {
    EditionReliability none;
    // Without KR20 and SEM this Why text is what the comparison passes on as its note.
    none.Why = "в регистре 12 завершённых обследований этого издания, нужно не меньше 30";
    struct Case {
        const char* What;
        DeskExamination Earlier, Later;
        EditionReliability Reliability;
        bool Comparable;
        std::optional<double> Rci;
        std::vector<std::string> NotesContain;
    };
    // RCI = (later − earlier) / (SEM·√2). For 30 → 40 that is 10/3.54 ≈ 2.83, and for 40 → 35 it
    // is ≈ −1.41. Only the two-month gap adds a note about six months. Different editions are not
    // comparable and give no index.
    const Case cases[] = {
        {"a year apart",
         Examination("2025-03-01", 30, 2),
         Examination("2026-03-01", 40, 2),
         Reliable(0.9, 2.5, 40),
         true,
         10 / (2.5 * std::sqrt(2.0)),
         {}},
        {"two months apart",
         Examination("2026-01-01", 40, 2),
         Examination("2026-03-01", 35, 2),
         Reliable(0.9, 2.5, 40),
         true,
         -5 / (2.5 * std::sqrt(2.0)),
         {"шести месяцев"}},
        {"no reliability",
         Examination("2025-03-01", 30, 2),
         Examination("2026-03-01", 40, 2),
         none,
         true,
         std::nullopt,
         {"нужно не меньше 30"}},
        {"other editions",
         Examination("2025-03-01", 30, 1),
         Examination("2026-03-01", 40, 2),
         Reliable(0.9, 2.5, 40),
         false,
         std::nullopt,
         {"разным изданиям банка заданий (1 и 2): баллы не сравниваются (на шкалу прежнего "
          "издания их переводит raven-stats --link-to)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const ScoreChange change = CompareExaminations(c.Earlier, c.Later, c.Reliability);
        EXPECT_EQ(change.Comparable, c.Comparable);
        // ASSERT guards the dereference below; the notes are matched by position, each containing
        // its fragment.
        ASSERT_EQ(change.Rci.has_value(), c.Rci.has_value());
        if (c.Rci) {
            EXPECT_NEAR(*change.Rci, *c.Rci, 1e-9);
        }
        EXPECT_EQ(change.Notes.size(), c.NotesContain.size());
        for (std::size_t i = 0; i < std::min(change.Notes.size(), c.NotesContain.size()); ++i)
            EXPECT_NE(change.Notes[i].find(c.NotesContain[i]), std::string::npos)
                << change.Notes[i];
    }
}

TEST(ClientHistory, OnlyTheClientsWholeExaminationsOldestFirst) {
    std::vector<DeskExamination> all = {Examination("2026-03-01", 40, 2),
                                        Examination("2025-03-01", 30, 2),
                                        Examination("2025-06-01", 35, 2)};
    // The restarted examination and the one under another code must be dropped. The two that
    // remain come out oldest first, although the input lists the newer one first.
    all[2].Status = ExaminationStatus::Restarted;
    all.push_back(Examination("2024-01-01", 20, 2));
    all.back().Code = "other";
    const std::vector<DeskExamination> history = ClientHistory(all, "K-1");
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(SortableTime(history[0].Start), "2025-03-01 00:00:00");
    EXPECT_EQ(SortableTime(history[1].Start), "2026-03-01 00:00:00");
}

}  // namespace
}  // namespace hokc
