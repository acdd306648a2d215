/*
 * Writes the examination report into the results log in three stages. Numbers are formatted with
 * the settings' decimal separator, and fields are padded by character count so that the Cyrillic
 * headers line up.
 */
#include "core/Report.h"

#include "core/NumberFormat.h"

namespace hokc {

std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F) {
            line += ' ';
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            line += ' ';
            ++i;
        } else if (c == 0xE2 && next == 0x80 && i + 2 < text.size() &&
                   (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            // U+2028 and U+2029 are E2 80 A8 and E2 80 A9; the three bytes become one blank.
            line += ' ';
            i += 2;
        } else {
            line += char(c);
        }
    }
    return line;
}

std::string DateTimeText(const RegionalSettings& settings, const LocalDateTime& t) {
    std::string text = settings.ShortDate(t);
    // At exactly 0:00:00 only the short date is written.
    if (t.Hour != 0 || t.Minute != 0 || t.Second != 0) {
        text += ' ';
        text += settings.LongTime(t);
    }
    return text;
}

void WriteExaminationHeader(ResultsLog& log, const RegionalSettings& settings,
                            const LocalDateTime& now, std::string_view code,
                            std::string_view name) {
    log.Append("Результаты выполнения теста \"Матрицы Равена\"");
    std::string line = "Код: ";
    line += OneLine(code);
    line += "  Имя: ";
    line += OneLine(name);
    line += "  Дата ПФО: ";
    line += DateTimeText(settings, now);
    log.Append(std::move(line));
}

void WriteInstructionTime(ResultsLog& log, const RegionalSettings& settings,
                          double instructionSeconds) {
    const std::string sep = settings.DecimalSeparator();
    // With 12.34 seconds and a comma separator this gives " 12,3 sec" after the label.
    log.Append("T-инструкции " + FormatFixed(instructionSeconds, 5, 1, sep) + " sec");
}

ScoreSummary WriteFinalReport(ResultsLog& log, const RegionalSettings& settings,
                              const LocalDateTime& now, const TaskRecords& tasks,
                              const AnswerKey& key, std::int32_t& n20, double testMinutes) {
    const std::string sep = settings.DecimalSeparator();
    log.Append("Окончание теста: " + settings.LongTime(now));

    const ScoreSummary s = ComputeScore(tasks, key, n20, testMinutes);
    // The caller's N20 takes the value the score computed.
    n20 = s.N20;

    // A summary line with labels comes first, then the same figures as a bare numeric line.
    log.Append("T-выполнения " + FormatFixed(s.TestMinutes, 4, 1, sep) + " мин   N20 = " +
               FormatInt(s.N20, 2) + "  N общее = " + FormatInt(s.CorrectCount, 2) +
               "  Tcp = " + FormatFixed(s.MeanTime, 4, 1, sep) +
               " сек  SD = " + FormatFixed(s.TimeSD, 4, 1, sep) +
               " сек  V = " + FormatFixed(s.TimeV, 2, 0, sep) + " %");
    log.Append(FormatFixed(s.MeanTime, 7, 2, sep) + " " + FormatFixed(s.TimeSD, 10, 2, sep) + " " +
               FormatFixed(s.TestMinutes, 10, 2, sep) + " " + FormatInt(s.CorrectCount, 4) + " " +
               FormatInt(s.N20, 4));
    // PadLeft counts characters, not bytes: "Время" gets six leading blanks in its 11-wide column,
    // although it takes ten bytes.
    log.Append(PadLeft("Ответ", 5) + PadLeft("Время", 11) + PadLeft("Ключ", 6));
    for (int task = 1; task <= TaskCount; ++task) {
        const TaskRecord& record = tasks[std::size_t(task - 1)];
        // One line per task, holding the stored answer, the credited time and the key's entry.
        log.Append(FormatInt(record.Answer, 5) + " " + FormatFixed(record.Time, 10, 2, sep) + " " +
                   FormatInt(key.Entry(task), 5));
    }
    return s;
}

}  // namespace hokc
