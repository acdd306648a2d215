#pragma once

#include <optional>
#include <string>
#include <vector>

#include "RegisterReader.h"
#include "core/AnswerKey.h"

namespace hokc {

// Below this many persons examined with both editions no link is made: the slope is the ratio of
// two standard deviations, and from fewer persons each of them is uncertain by more than about
// 13 % (1 / sqrt(2 (n - 1))), so every linked score would be too.
inline constexpr int MinLinkPersons = 30;

// The raw scores of one edition put on the scale of an earlier one through the persons (client
// codes) examined with both: linear equating in the single-group design (mean and sigma),
// earlier = Slope * later + Intercept.
struct EditionLink {
    std::string Edition;  // the later edition, whose scores are linked
    std::string EarlierEdition;
    int Persons = 0;       // examined with both, each with their first complete examination
    int EarlierFirst = 0;  // of them, examined with the earlier edition first
    double MedianIntervalDays = 0;
    double MeanLater = 0, SDLater = 0;  // sample SD (n - 1)
    double MeanEarlier = 0, SDEarlier = 0;
    double Correlation = 0;  // Pearson's r of the two scores
    double Slope = 0, Intercept = 0;

    double Linked(int score) const { return Slope * score + Intercept; }
    // The standard error of the linked score (delta method, scores taken as bivariate normal):
    // SD_earlier^2 (1 - r) (2 + (1 + r) z^2) / n with z the score's standard score on the later
    // edition.
    double StandardError(int score) const;
};

// Pairs the complete examinations of `later` (scored with `laterKey`) and of `earlier` (scored
// with `earlierKey`) by client code, each code's first examination of each edition, and links.
// Interrupted examinations count only with `includeInterrupted`. Nothing, and why in `why` (plain
// Russian for the report and the tool), when too few persons were examined with both or one
// edition's scores do not vary among them.
std::optional<EditionLink> LinkEditions(const std::vector<const RegisterExamination*>& later,
                                        const AnswerKey& laterKey,
                                        const std::vector<const RegisterExamination*>& earlier,
                                        const AnswerKey& earlierKey, bool includeInterrupted,
                                        std::string& why);

// The conversion table: UTF-8 with BOM, ';', one row per raw score of the later edition 0..60:
// the linked score on the earlier edition's scale and its standard error, three decimals.
std::string EditionLinkCsv(const EditionLink& link, const std::string& decimalSeparator);

}  // namespace hokc
