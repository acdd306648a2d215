#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "NormTable.h"
#include "PersonChecks.h"
#include "Rasch.h"
#include "RegisterReader.h"
#include "Reliability.h"
#include "results/ClientCards.h"
#include "sheet/ExaminationSheet.h"
#include "sheet/ReportFigures.h"

namespace hokc {

// What the results folder adds to an examination's page: the client card of its code
// (clients.csv), the band from the register's reliability for its edition (results.csv) and the
// newest local norm table of its edition, or the plain reason for each that is missing.
// `examinationDate` is YYYY-MM-DD; the key is the report's own (each task line names it).
void AddFolderFigures(SheetInfo& info, const std::filesystem::path& folder,
                      const ReportFigures& figures, const std::string& edition,
                      const std::string& examinationDate);

// What the folder's register and norm tables give every examination of one edition: the costly
// part of the above, which a desk reads once per change of the folder, not at every sheet.
struct EditionFolderFigures {
    EditionReliability Reliability;   // KR20 empty: Reliability.Why says why
    std::optional<RaschModel> Model;  // the register's item difficulties, for the person-fit index
    std::optional<NormTable> Norms;
    std::string NoNormReason;
};

// From the register's rows of every edition (`contents`, Error set when it is no register;
// `registerExists` false when the folder has none), each scored against `key`.
EditionFolderFigures ReadEditionFolderFigures(const std::filesystem::path& folder,
                                              const RegisterContents& contents, bool registerExists,
                                              const std::string& edition, const AnswerKey& key);

// The same page figures from what was read before: the client cards and the edition's figures.
void AddFolderFigures(SheetInfo& info, const ClientCardsFile& cards,
                      const EditionFolderFigures& folderFigures, const ReportFigures& figures,
                      const std::string& examinationDate);

// The person checks of a report's answers and times, with the register's model when there is one.
PersonCheck CheckReportedPerson(const ReportFigures& figures, const RaschModel* model);

// An age as the page writes it: "34 года 5 мес.", "20 лет".
std::string AgeText(int years, int months);

// The date of an examination from its report's file name (YYYY-MM-DD_HH-MM-SS_code.txt).
std::string ExaminationDateOf(const std::filesystem::path& reportFile);

}  // namespace hokc
