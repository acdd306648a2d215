/*
 * Renders an ItemAnalysis and related results as HTML sections and as a per-item CSV. StatsHtml
 * writes a whole page: header, summary, score histogram, percentile ranks, two item charts, the
 * item table and, when Enough() holds, the option table. It inserts source.Extra and
 * source.Sections verbatim. NormsHtml, RaschHtml, EditionLinkHtml and PersonsHtml return bare
 * sections with no page wrapper, and ItemCsv writes the item figures with optional Rasch columns.
 * Charts are written by hand as inline SVG on fixed pixel geometry. Num prints numbers with a
 * decimal comma by default, and Svg prints coordinates with a point.
 */
#include "StatsReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/NumberFormat.h"
#include "core/RussianCount.h"
#include "results/Csv.h"

namespace hokc {

namespace {

// Replaces the four characters that matter in HTML text and in double-quoted attributes. It is
// applied to input text such as file names, editions, codes and flags.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Formats numbers for display. The default separator is a comma to match the Russian text; ItemCsv
// passes its own separator.
std::string Num(double value, int decimals, const std::string& separator = ",") {
    return FormatFixed(value, 0, decimals, separator);
}

// SVG coordinates need a decimal point whatever separator the report text uses, so they bypass
// Num. One decimal is enough at pixel scale.
std::string Svg(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Inlined into the page head. The classes note, few, series, key, flag, text, summary, small and
// columns are the ones the generators below emit.
constexpr const char* kStyle = R"(
body { font-family: "Liberation Sans", Arial, sans-serif; color: #222; margin: 24px auto;
       max-width: 1080px; padding: 0 16px; }
h1 { font-size: 22px; margin-bottom: 4px; }
h2 { font-size: 17px; margin-top: 28px; border-bottom: 1px solid #bbb; padding-bottom: 3px; }
p.source { color: #555; margin-top: 0; }
.note { background: #fbf3dc; border-left: 4px solid #d9a400; padding: 6px 10px; margin: 6px 0; }
.few { background: #eef2f7; border-left: 4px solid #2b5f8c; padding: 6px 10px; margin: 6px 0; }
table { border-collapse: collapse; font-size: 13px; }
th, td { border: 1px solid #ccc; padding: 3px 6px; text-align: right; }
th { background: #f0f0f0; }
td.text, th.text { text-align: left; white-space: nowrap; }
td.key { font-weight: bold; background: #e3ecf5; }
td.flag { text-align: left; color: #8a1f11; }
tr.series td { border-top: 2px solid #888; }
table.summary td:first-child { text-align: left; }
.small { font-size: 12px; color: #555; }
div.columns { display: flex; flex-wrap: wrap; gap: 18px; align-items: flex-start; }
svg text { font-family: "Liberation Sans", Arial, sans-serif; }
)";

// A bar chart of one value per item, series boundaries marked, with dashed reference lines.
std::string ItemChart(const std::vector<double>& values, const std::vector<bool>& present,
                      double low, double high,
                      const std::vector<std::pair<double, std::string>>& lines,
                      const std::string& label) {
    // The canvas is 1040 × 200. The plot area is 986 px wide (44 on the left for axis labels, 10
    // on the right) and 156 px high (14 above, 30 below for task numbers).
    const double w = 1040, h = 200, left = 44, top = 14, plotW = w - left - 10,
                 plotH = h - top - 30;
    // Maps a value to a pixel row, with low on the plot's bottom edge and high on its top edge.
    // For example, with low 0 and high 1, v = 0.5 lands at 14 + 156 − 78 = 92.
    auto y = [&](double v) { return top + plotH - (v - low) / (high - low) * plotH; };
    const double slot = plotW / TaskCount;
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Svg(w) + "\" height=\"" +
                    Svg(h) + "\" viewBox=\"0 0 " + Svg(w) + " " + Svg(h) +
                    "\" role=\"img\" aria-label=\"" + Escape(label) + "\">\n";
    // Draws grid lines every 0.2 from low to high. The 1e-9 slack keeps the last line when
    // repeated addition of 0.2 overshoots high slightly; −0.4 … 1 gives eight lines.
    for (double v = low; v <= high + 1e-9; v += 0.2) {
        s += "<line x1=\"" + Svg(left) + "\" x2=\"" + Svg(left + plotW) + "\" y1=\"" + Svg(y(v)) +
             "\" y2=\"" + Svg(y(v)) + "\" stroke=\"#e4e4e4\"/>\n";
        s += "<text x=\"" + Svg(left - 5) + "\" y=\"" + Svg(y(v) + 4) +
             "\" font-size=\"11\" text-anchor=\"end\" fill=\"#555\">" + Num(v, 1) + "</text>\n";
    }
    // Dashed verticals after every twelfth task mark the series boundaries. The loop stops before
    // TaskCount, so no line is drawn on the right edge.
    for (int boundary = 12; boundary < TaskCount; boundary += 12) {
        const double x = left + boundary * slot;
        s += "<line x1=\"" + Svg(x) + "\" x2=\"" + Svg(x) + "\" y1=\"" + Svg(top) + "\" y2=\"" +
             Svg(top + plotH) + "\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n";
    }
    // Items whose presence flag is false get no bar, so a missing value is never drawn as zero.
    for (int i = 0; i < TaskCount; ++i) {
        if (!present[std::size_t(i)])
            continue;
        const double v = values[std::size_t(i)];
        // Bars grow from zero, or from low when low is above zero, so negative values hang below
        // the axis. min and abs keep the rectangle's height positive in both directions.
        const double y0 = y(std::max(low, 0.0)), y1 = y(v);
        s += "<rect x=\"" + Svg(left + i * slot + slot * 0.15) + "\" y=\"" + Svg(std::min(y0, y1)) +
             "\" width=\"" + Svg(slot * 0.7) + "\" height=\"" + Svg(std::abs(y1 - y0)) +
             "\" fill=\"#2b5f8c\"><title>Задание " + std::to_string(i + 1) + ": " + Num(v, 2) +
             "</title></rect>\n";
    }
    // Reference lines and their labels come after the bars, so they are drawn on top of them.
    for (const auto& [v, text] : lines) {
        s += "<line x1=\"" + Svg(left) + "\" x2=\"" + Svg(left + plotW) + "\" y1=\"" + Svg(y(v)) +
             "\" y2=\"" + Svg(y(v)) + "\" stroke=\"#b33a2a\" stroke-dasharray=\"6 3\"/>\n";
        s += "<text x=\"" + Svg(left + plotW - 4) + "\" y=\"" + Svg(y(v) - 4) +
             "\" font-size=\"11\" text-anchor=\"end\" fill=\"#b33a2a\">" + Escape(text) +
             "</text>\n";
    }
    // The axis at zero (or at low) is drawn last, above the bars and the reference lines.
    s += "<line x1=\"" + Svg(left) + "\" x2=\"" + Svg(left + plotW) + "\" y1=\"" +
         Svg(y(std::max(low, 0.0))) + "\" y2=\"" + Svg(y(std::max(low, 0.0))) +
         "\" stroke=\"#222\"/>\n";
    // Only task 1 and every fifth task get a number, centred under its slot.
    for (int task = 1; task <= TaskCount; ++task) {
        if (task != 1 && task % 5 != 0)
            continue;
        s += "<text x=\"" + Svg(left + (task - 0.5) * slot) + "\" y=\"" + Svg(top + plotH + 16) +
             "\" font-size=\"11\" text-anchor=\"middle\" fill=\"#555\">" + std::to_string(task) +
             "</text>\n";
    }
    return s + "</svg>\n";
}

// Draws a stacked histogram of total scores with one slot per score from 0 to TaskCount.
// a.Histogram and a.RecoveredHistogram must therefore hold TaskCount + 1 entries.
std::string Histogram(const ItemAnalysis& a) {
    const double w = 1040, h = 230, left = 44, top = 14, plotW = w - left - 10,
                 plotH = h - top - 34;
    // most starts at 1, so scaleTop is never zero; y divides by it.
    int most = 1;
    for (int c : a.Histogram)
        most = std::max(most, c);
    // The step goes through 1, 2, 5, 10 … until at most six steps cover the tallest bar. For
    // example, most = 37 passes 2 and 5, stops at 10, and gives scaleTop 40.
    double step = 1;
    for (int i = 0; most / step > 6; ++i)
        step = (i % 3 == 1 ? 2.5 : 2) * step;  // 1, 2, 5, 10, 20, 50, ...
    const double scaleTop = std::ceil(most / step) * step;
    auto y = [&](double v) { return top + plotH - v / scaleTop * plotH; };
    // There are TaskCount + 1 slots because scores run from 0 to TaskCount inclusive.
    const double slot = plotW / (TaskCount + 1);
    // The hatch pattern defined here fills the recovered part of each bar through url(#recovered).
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Svg(w) + "\" height=\"" +
                    Svg(h) + "\" viewBox=\"0 0 " + Svg(w) + " " + Svg(h) +
                    "\" role=\"img\" aria-label=\"Распределение общих баллов\">\n"
                    "<defs><pattern id=\"recovered\" width=\"6\" height=\"6\" "
                    "patternUnits=\"userSpaceOnUse\" patternTransform=\"rotate(45)\">"
                    "<rect width=\"6\" height=\"6\" fill=\"#fff\"/>"
                    "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"#d9a400\" "
                    "stroke-width=\"3\"/></pattern></defs>\n";
    for (double v = 0; v <= scaleTop + 1e-9; v += step) {
        s += "<line x1=\"" + Svg(left) + "\" x2=\"" + Svg(left + plotW) + "\" y1=\"" + Svg(y(v)) +
             "\" y2=\"" + Svg(y(v)) + "\" stroke=\"#e4e4e4\"/>\n";
        s += "<text x=\"" + Svg(left - 5) + "\" y=\"" + Svg(y(v) + 4) +
             "\" font-size=\"11\" text-anchor=\"end\" fill=\"#555\">" + Num(v, 0) + "</text>\n";
    }
    // Each score's bar is split in two. The solid lower part counts examinations not recovered,
    // and the hatched upper part those recovered; both parts carry the same tooltip. Scores with
    // no examinations are skipped.
    for (int score = 0; score <= TaskCount; ++score) {
        const int all = a.Histogram[std::size_t(score)];
        if (all == 0)
            continue;
        const int recovered = a.RecoveredHistogram[std::size_t(score)];
        const double x = left + score * slot + slot * 0.1;
        const std::string title =
            "<title>" + RussianCount(score, "балл", "балла", "баллов") + ": " +
            RussianCount(all, "обследование", "обследования", "обследований") +
            (recovered ? ", из них восстановлено по журналу: " + std::to_string(recovered)
                       : std::string()) +
            "</title>";
        s += "<rect x=\"" + Svg(x) + "\" y=\"" + Svg(y(all - recovered)) + "\" width=\"" +
             Svg(slot * 0.8) + "\" height=\"" + Svg(y(0) - y(all - recovered)) +
             "\" fill=\"#2b5f8c\">" + title + "</rect>\n";
        if (recovered) {
            s += "<rect x=\"" + Svg(x) + "\" y=\"" + Svg(y(all)) + "\" width=\"" + Svg(slot * 0.8) +
                 "\" height=\"" + Svg(y(all - recovered) - y(all)) +
                 "\" fill=\"url(#recovered)\" stroke=\"#d9a400\">" + title + "</rect>\n";
        }
    }
    s += "<line x1=\"" + Svg(left) + "\" x2=\"" + Svg(left + plotW) + "\" y1=\"" + Svg(y(0)) +
         "\" y2=\"" + Svg(y(0)) + "\" stroke=\"#222\"/>\n";
    // Score labels are placed every five points, starting at 0.
    for (int score = 0; score <= TaskCount; score += 5) {
        s += "<text x=\"" + Svg(left + (score + 0.5) * slot) + "\" y=\"" + Svg(top + plotH + 16) +
             "\" font-size=\"11\" text-anchor=\"middle\" fill=\"#555\">" + std::to_string(score) +
             "</text>\n";
    }
    s += "<text x=\"" + Svg(left + plotW / 2) + "\" y=\"" + Svg(h - 2) +
         "\" font-size=\"12\" text-anchor=\"middle\" fill=\"#333\">общий балл (верных ответов из "
         "60)</text>\n";
    return s + "</svg>\n";
}

// `several`: `what` names several figures, and the sentence agrees with them.
std::string FewStatement(const ItemAnalysis& a, const std::string& what, bool several) {
    return "<p class=\"few\">" + what + ": обследований слишком мало (" + std::to_string(a.Scored) +
           ", нужно не меньше " + std::to_string(a.MinExaminations) +
           (several ? "), чтобы эти числа что-то значили; они не вычислялись.</p>\n"
                    : "), чтобы это число что-то значило; оно не вычислялось.</p>\n");
}

// A missing figure prints as a dash, the same mark the legends use.
std::string Maybe(const std::optional<double>& value, int decimals) {
    return value ? Num(*value, decimals) : std::string("—");
}

// Per item and option: share chosen, point-biserial with the rest score (and its one-sided p),
// shares in the upper and lower 27 %.
std::string OptionTable(const ItemAnalysis& a) {
    std::string s =
        "<h2>Варианты ответа</h2>\n<p class=\"small\">Для каждого варианта: доля выбравших "
        "среди тех, кому задание предъявлялось; r — точечно-бисериальная корреляция выбора с "
        "суммой остальных заданий и односторонний p для r &gt; 0; доли выбравших в верхних и "
        "нижних 27 % по общему баллу (обследованные на границе группы входят в неё равными долями, "
        "порядок строк регистра ни на что не влияет). «—» — нет ответа.</p>\n<table>\n<tr><th>№"
        "</th><th>Вариант</th><th>Доля</th><th>r</th><th>p (r &gt; 0)</th><th>Верхние 27 %</th>"
        "<th>Нижние 27 %</th></tr>\n";
    for (const ItemFigures& item : a.Items) {
        // Option 0 is printed as «—» and listed only when someone chose it. The real options run
        // up to OptionCount(item.Task), which can differ from task to task.
        for (int option = 0; option <= OptionCount(item.Task); ++option) {
            const OptionFigures& o = item.Options[std::size_t(option)];
            if (option == 0 && o.Chosen == 0)
                continue;
            // The series class puts a heavier top border on the option-1 row of each task after
            // the first. The key option's cell is highlighted.
            s += std::string(option == 1 && item.Task > 1 ? "<tr class=\"series\">" : "<tr>") +
                 "<td>" + std::to_string(item.Task) + "</td>" +
                 (option == item.Key ? "<td class=\"key\">" : "<td>") +
                 (option == 0 ? std::string("—") : std::to_string(option)) + "</td><td>" +
                 Num(o.Share, 2) + "</td><td>" + Maybe(o.PointBiserial, 2) + "</td><td>" +
                 Maybe(o.PValue, 3) + "</td><td>" + Num(o.Upper, 2) + "</td><td>" +
                 Num(o.Lower, 2) + "</td></tr>\n";
        }
    }
    return s + "</table>\n";
}

}  // namespace

std::string StatsHtml(const ItemAnalysis& a, const StatsSource& source) {
    std::string s;
    // Reserving up front avoids repeated reallocation while the page, with several SVG charts, is
    // appended piece by piece.
    s.reserve(200'000);
    s += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"ru\">\n<head>\n"
         "<meta charset=\"utf-8\"/>\n<title>Анализ заданий: " +
         Escape(source.RegisterFile) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
    s += "<h1>Анализ заданий по регистру результатов</h1>\n<p class=\"source\">Регистр: " +
         Escape(source.RegisterFile) + " · издание банка заданий " + Escape(source.Edition) +
         " · ключ: " + Escape(source.KeySource) + "</p>\n";
    for (const std::string& note : source.Notes)
        s += "<p class=\"note\">" + Escape(note) + "</p>\n";

    // source.Extra is inserted without escaping, so it must already be HTML.
    s += source.Extra;
    s += "<h2>Обследования и общий балл</h2>\n";
    // With no examinations of this edition, the page is closed here and nothing else is drawn.
    if (a.Examinations == 0) {
        s += "<p class=\"few\">В регистре нет ни одного обследования этого издания: считать "
             "нечего.</p>\n</body>\n</html>\n";
        return s;
    }
    s += "<table class=\"summary\">\n";
    auto row = [&](const std::string& label, const std::string& value) {
        s += "<tr><td>" + label + "</td><td>" + value + "</td></tr>\n";
    };
    row("Обследований",
        std::to_string(a.Examinations) +
            (a.Recovered
                 ? " (из них прервано и завершено по журналу: " + std::to_string(a.Recovered) + ")"
                 : std::string()));
    // Shown only when some examinations were recovered. Its wording depends on whether interrupted
    // examinations were counted in the scores.
    if (a.Recovered) {
        row("В счёт баллов",
            a.IncludesInterrupted
                ? "все " + std::to_string(a.Scored) + ", прерванные тоже (--include-interrupted)"
                : RussianCount(a.Scored, "завершённое", "завершённых", "завершённых") +
                      "; прерванные не входят: их балл неполный");
    }
    // With no scored examinations, the summary table ends after the counts. The score figures,
    // histogram and series table are all skipped.
    if (a.Scored == 0) {
        s += "</table>\n<p class=\"few\">Ни одного завершённого обследования: баллы, KR-20 и "
             "процентильные ранги не вычислялись.</p>\n";
    } else {
        row("Средний балл", Maybe(a.Mean, 2));
        row("Стандартное отклонение (n − 1)", Maybe(a.SD, 2));
        row("Медиана", Maybe(a.Median, 1));
        row("Наименьший и наибольший балл",
            std::to_string(a.Lowest) + " и " + std::to_string(a.Highest));
        // KR20Low is checked before KR20High is dereferenced, so the two are expected to be set
        // together.
        row("Внутренняя согласованность (KR-20)", Maybe(a.KR20, 3));
        row("95 %-й интервал KR-20 (Фельдт)",
            a.KR20Low ? Num(*a.KR20Low, 3) + " – " + Num(*a.KR20High, 3) : std::string("—"));
        row("Стандартная ошибка измерения (SD·√(1 − KR-20))",
            a.SEM ? Num(*a.SEM, 2) + " балла" : std::string("—"));
        s += "</table>\n";
        // When Enough() is false, the notice follows the table instead of replacing it.
        if (!a.Enough())
            s += FewStatement(a,
                              "KR-20, стандартная ошибка, дискриминативность, отметки и "
                              "процентильные ранги",
                              true);
        s += Histogram(a);
        // The hatch legend is shown only when recovered examinations exist and were included in
        // scoring.
        if (a.IncludesInterrupted && a.Recovered) {
            s += "<p class=\"small\">Штриховка — обследования, прерванные сбоем и завершённые по "
                 "журналу: их время и ответы обрываются в момент сбоя.</p>\n";
        }
        s += "<h2>Серии</h2>\n<table>\n<tr><th>Серия</th><th>Средний балл</th><th>SD "
             "(n − 1)</th><th>KR-20</th></tr>\n";
        // Series k covers tasks k·SeriesLength + 1 to (k + 1)·SeriesLength. For example, k = 1
        // with SeriesLength 12 gives 13–24.
        for (int k = 0; k < SeriesCount; ++k) {
            const SeriesFigures& f = a.Series[std::size_t(k)];
            s += "<tr><td class=\"text\">задания " + std::to_string(k * SeriesLength + 1) + "–" +
                 std::to_string(k * SeriesLength + SeriesLength) + "</td><td>" + Num(f.Mean, 2) +
                 "</td><td>" + Maybe(f.SD, 2) + "</td><td>" + Maybe(f.KR20, 3) + "</td></tr>\n";
        }
        s += "</table>\n";
    }

    s += "<h2>Процентильные ранги в этом регистре (локальные нормы)</h2>\n";
    if (!a.Enough()) {
        s += FewStatement(a, "Процентильные ранги", true);
    } else {
        s += "<p class=\"small\">Это не нормы теста: доля обследованных в этом регистре с меньшим "
             "баллом плюс половина доли с тем же баллом, в процентах. Они описывают только тех, "
             "кого обследовали здесь.</p>\n<div class=\"columns\">\n";
        // Side by side, a few rows each, so that the page stays short.
        int scores = 0;
        // Counting distinct scores sizes the tables: rowsPerTable = max(8, ⌈scores/4⌉). For
        // example, 37 distinct scores give 10 rows per table, split 10, 10, 10, 7; 20 distinct
        // scores give 8 rows, split 8, 8, 4.
        for (int count : a.Histogram)
            scores += count > 0;
        const int rowsPerTable = std::max(8, (scores + 3) / 4);
        int rows = 0;
        for (int score = a.Lowest; score <= a.Highest; ++score) {
            const int count = a.Histogram[std::size_t(score)];
            if (count == 0)
                continue;
            // A new table opens before every rowsPerTable-th listed score. rows has already been
            // incremented when it is tested, so the first table gets no closing tag in front of
            // it.
            if (rows++ % rowsPerTable == 0) {
                s += std::string(rows > 1 ? "</table>\n" : "") +
                     "<table>\n<tr><th>Балл</th><th>Обследований</th><th>Процентильный "
                     "ранг</th></tr>\n";
            }
            s += "<tr><td>" + std::to_string(score) + "</td><td>" + std::to_string(count) +
                 "</td><td>" + Num(a.PercentileRank[std::size_t(score)], 1) + "</td></tr>\n";
        }
        s += "</table>\n</div>\n";
    }

    // Missing difficulties and discriminations become 0 here, but they are paired with presence
    // flags, so ItemChart skips those bars instead of drawing zeros.
    std::vector<double> p, r;
    std::vector<bool> withR;
    std::vector<bool> withP;
    for (const ItemFigures& item : a.Items) {
        p.push_back(item.Difficulty.value_or(0));
        withP.push_back(item.Difficulty.has_value());
        r.push_back(item.Discrimination.value_or(0));
        withR.push_back(item.Discrimination.has_value());
    }
    s += "<h2>Трудность заданий: доля верных ответов p</h2>\n";
    // The reference-line labels are fixed text, written with a decimal comma.
    s += ItemChart(p, withP, 0, 1, {{HardBelow, "0,10"}, {EasyAbove, "0,95"}},
                   "Доля верных по заданиям");
    s += "<h2>Дискриминативность: корреляция задания с суммой остальных r</h2>\n";
    if (!a.Enough()) {
        s += FewStatement(a, "Дискриминативность", false);
    } else {
        // The lower bound of −0.4 leaves room for negative discriminations to show as bars below
        // the zero line.
        s += ItemChart(r, withR, -0.4, 1, {{LowDiscriminationBelow, "0,20"}},
                       "Дискриминативность по заданиям");
    }

    s += "<h2>Задания</h2>\n<p class=\"small\">n — скольким обследованным задание предъявлялось "
         "(задания, до которых обследование не дошло, ни в одно число задания не входят); p — доля "
         "верных из них; r — точечно-бисериальная корреляция задания с суммой остальных 59 "
         "(исправленная); KR-20 без задания — согласованность остальных 59; «нет ответа» — доля "
         "предъявленных без ответа; время — секунды на задании за все его показы; 1…8 — сколько "
         "раз выбран вариант (ключ выделен). Отметки сверяются с числами, как они напечатаны: "
         "p &gt; 0,95 — слишком лёгкое; p &lt; 0,10 — слишком трудное; r &lt; 0,20 — слабо "
         "различает; легче предыдущего задания серии больше чем на 0,15 — не по порядку; неверный "
         "вариант, который никто не выбрал, или чья корреляция с суммой остальных положительна "
         "сверх случайной (односторонний p &lt; 0,05).</p>\n";
    s += "<table>\n<tr><th>№</th><th>n</th><th>p</th><th>r</th><th>KR-20 без задания</th>"
         "<th>Нет ответа</th><th>Время, ср.</th><th>Время, мед.</th>";
    for (int option = 1; option <= 8; ++option)
        s += "<th>" + std::to_string(option) + "</th>";
    s += "<th class=\"text\">Отметки</th></tr>\n";
    for (const ItemFigures& item : a.Items) {
        // Every twelfth task starts a row with a heavier top border, for example tasks 13, 25, 37
        // and 49.
        s += item.Task % 12 == 1 && item.Task > 1 ? "<tr class=\"series\">" : "<tr>";
        s += "<td>" + std::to_string(item.Task) + "</td><td>" + std::to_string(item.Presented) +
             "</td><td>" + Maybe(item.Difficulty, 2) + "</td><td>" + Maybe(item.Discrimination, 2) +
             "</td><td>" + Maybe(item.KR20IfDeleted, 3) + "</td><td>" + Maybe(item.NotAnswered, 2) +
             "</td><td>" + Maybe(item.MeanTime, 1) + "</td><td>" + Maybe(item.MedianTime, 1) +
             "</td>";
        // Eight option columns are always written. Those beyond the task's OptionCount stay empty,
        // so every row has the same number of cells.
        for (int option = 1; option <= 8; ++option) {
            if (option > OptionCount(item.Task))
                s += "<td></td>";
            else
                s += std::string(option == item.Key ? "<td class=\"key\">" : "<td>") +
                     std::to_string(item.Chosen[std::size_t(option)]) + "</td>";
        }
        std::string flags;
        for (const std::string& flag : item.Flags)
            flags += (flags.empty() ? "" : "; ") + Escape(flag);
        s += "<td class=\"flag\">" + flags + "</td></tr>\n";
    }
    s += "</table>\n";
    // The option table is added only when Enough() holds. source.Sections follows it, also
    // unescaped.
    if (a.Enough())
        s += OptionTable(a);
    s += source.Sections;
    s += "<p class=\"small\">Баллы — сырые баллы оригинального банка заданий, для "
         "которого опубликованных норм нет.</p>\n</body>\n</html>\n";
    return s;
}

std::string NormsHtml(const NormTable& table) {
    std::string s = "<h2>Локальные нормы этой папки</h2>\n<p class=\"small\">Таблица " +
                    Escape(table.File) + " от " + Escape(table.Date) + ", издание " +
                    Escape(table.Edition) +
                    ". Это не нормы теста: процентильный ранг описывает место балла среди "
                    "завершённых обследований этой папки (доля с меньшим баллом плюс половина "
                    "доли с тем же, в процентах); интервал — ранги границ 90 %-го интервала балла "
                    "(± 1,645 · SEM, SEM = " +
                    Num(table.SEM, 2) +
                    "). Возраст — по карточкам клиентов. Группы меньше 30 обследований отмечены и "
                    "не используются. Таблица больше не меняется; новая — новый файл.</p>\n";
    s += "<table>\n<tr><th>Группа</th><th>n</th><th class=\"text\">Используется</th></tr>\n";
    // Every group is listed with its size, whether usable or not. Only usable groups get a column
    // in the score table below.
    for (const NormGroup& g : table.Groups) {
        s += "<tr><td class=\"text\">" + Escape(NormGroupTitle(g.Id)) + "</td><td>" +
             std::to_string(g.Examinations) + "</td><td class=\"text\">" +
             (g.Usable() ? std::string("да") : std::string("нет: меньше 30")) + "</td></tr>\n";
    }
    s += "</table>\n<table>\n<tr><th>Балл</th>";
    for (const NormGroup& g : table.Groups) {
        if (g.Usable())
            s += "<th>" + Escape(NormGroupTitle(g.Id)) + ": ранг (90 %)</th>";
    }
    s += "</tr>\n";
    // Writes one row per raw score from 0 to TaskCount. Each cell holds the percentile rank
    // followed by the ranks at the edges of the score's 90 % band, taken from g.Low and g.High.
    for (int score = 0; score <= TaskCount; ++score) {
        const std::size_t i = std::size_t(score);
        s += "<tr><td>" + std::to_string(score) + "</td>";
        for (const NormGroup& g : table.Groups) {
            if (g.Usable())
                s += "<td>" + Num(g.Percentile[i], 1) + " (" + Num(g.Low[i], 1) + "–" +
                     Num(g.High[i], 1) + ")</td>";
        }
        s += "</tr>\n";
    }
    return s + "</table>\n";
}

std::string RaschHtml(const std::optional<RaschModel>& model, const std::string& why) {
    std::string s = "<h2>Калибровка: модель Раша</h2>\n";
    // Without a model, only the reason is shown; why is escaped and followed by a full stop.
    if (!model)
        return s + "<p class=\"few\">Калибровки нет: " + Escape(why) + ".</p>\n";
    const RaschModel& m = *model;
    s += "<p class=\"small\">Условный метод максимального правдоподобия по " +
         RussianCount(m.Examinations, "завершённому обследованию", "завершённым обследованиям",
                      "завершённым обследованиям") +
         ", которым предъявлены все задания (" + std::to_string(m.Informative) +
         " — с баллом не 0 и не максимальным). Трудности в логитах, их среднее 0; стандартные "
         "ошибки — из информации условного правдоподобия; infit и outfit — средние квадраты "
         "стандартизованных остатков (ожидается около 1; выше 1,3 — задание шумит, ниже 0,7 — "
         "слишком предсказуемо). Трудности не зависят от того, кого обследовали, поэтому по общим "
         "заданиям следующее издание банка можно поставить на ту же шкалу (сдвигом на разность "
         "средних трудностей общих заданий); баллы нового издания на шкалу прежнего ставит "
         "по людям, обследованным обоими изданиями, raven-stats --link-to: например, "
         "raven-stats --edition 3 --link-to 2 --link-key keys/edition-2.txt results.csv -o ОТЧЁТ "
         "(раздел «Связь с изданием» и таблица пересчёта ОТЧЁТ-link.csv)." +
         (m.Converged ? std::string() : " Итерации не сошлись: числа приблизительны.") + "</p>\n";

    // The test information curve.
    const double w = 1040, h = 220, left = 44, top = 14, plotW = w - left - 10,
                 plotH = h - top - 34;
    // The information curve is sampled every 0.1 logit over −5 … 5 to find its peak. scaleTop
    // rounds the peak up to an even number: a peak of 7.3 gives 8, with grid lines at 0, 2, 4, 6
    // and 8.
    double most = 1;
    for (double t = -5; t <= 5; t += 0.1)
        most = std::max(most, m.Information(t));
    const double scaleTop = std::ceil(most / 2) * 2;
    // x maps −5 logits to the plot's left edge and +5 to its right edge.
    auto x = [&](double t) { return left + (t + 5) / 10 * plotW; };
    auto y = [&](double v) { return top + plotH - v / scaleTop * plotH; };
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Svg(w) + "\" height=\"" + Svg(h) +
         "\" viewBox=\"0 0 " + Svg(w) + " " + Svg(h) +
         "\" role=\"img\" aria-label=\"Информационная функция теста\">\n";
    for (double v = 0; v <= scaleTop + 1e-9; v += scaleTop / 4) {
        s += "<line x1=\"" + Svg(left) + "\" x2=\"" + Svg(left + plotW) + "\" y1=\"" + Svg(y(v)) +
             "\" y2=\"" + Svg(y(v)) + "\" stroke=\"#e4e4e4\"/>\n<text x=\"" + Svg(left - 5) +
             "\" y=\"" + Svg(y(v) + 4) + "\" font-size=\"11\" text-anchor=\"end\" fill=\"#555\">" +
             Num(v, 1) + "</text>\n";
    }
    std::string points;
    // The drawn polyline uses a finer 0.05 step, and the 1e-9 slack keeps the sample at +5.
    for (double t = -5; t <= 5 + 1e-9; t += 0.05)
        points += Svg(x(t)) + "," + Svg(y(m.Information(t))) + " ";
    s += "<polyline fill=\"none\" stroke=\"#2b5f8c\" stroke-width=\"2\" points=\"" + points +
         "\"/>\n";
    // Negative tick labels use the typographic minus sign instead of a hyphen.
    for (int t = -5; t <= 5; ++t) {
        s += "<text x=\"" + Svg(x(t)) + "\" y=\"" + Svg(top + plotH + 16) +
             "\" font-size=\"11\" text-anchor=\"middle\" fill=\"#555\">" +
             (t < 0 ? "−" + std::to_string(-t) : std::to_string(t)) + "</text>\n";
    }
    s += "<line x1=\"" + Svg(left) + "\" x2=\"" + Svg(left + plotW) + "\" y1=\"" + Svg(y(0)) +
         "\" y2=\"" + Svg(y(0)) + "\" stroke=\"#222\"/>\n<text x=\"" + Svg(left + plotW / 2) +
         "\" y=\"" + Svg(h - 2) +
         "\" font-size=\"12\" text-anchor=\"middle\" fill=\"#333\">способность, логиты "
         "(информация — 1 / SE² измерения на этом уровне)</text>\n</svg>\n";

    s += "<table>\n<tr><th>№</th><th>Трудность, логиты</th><th>SE</th><th>Infit</th>"
         "<th>Outfit</th></tr>\n";
    for (int i = 0; i < TaskCount; ++i) {
        const RaschItem& item = m.Items[std::size_t(i)];
        s += std::string(i % 12 == 0 && i > 0 ? "<tr class=\"series\">" : "<tr>") + "<td>" +
             std::to_string(i + 1) + "</td>";
        // An item that was not estimated gets one merged cell in place of its four numbers.
        if (!item.Estimated) {
            s += "<td class=\"text\" colspan=\"4\">не оценивается: все ответили верно или все "
                 "неверно</td></tr>\n";
            continue;
        }
        s += "<td>" + Num(item.Difficulty, 2) + "</td><td>" + Num(item.SE, 2) + "</td><td>" +
             Num(item.Infit, 2) + "</td><td>" + Num(item.Outfit, 2) + "</td></tr>\n";
    }
    s += "</table>\n<table>\n<tr><th>Балл</th><th>Мера, логиты</th><th>SE</th></tr>\n";
    // Writes one row per index of m.Measure, which is the raw score. A missing measure or SE
    // prints as a dash.
    for (std::size_t r = 0; r < m.Measure.size(); ++r) {
        s += "<tr><td>" + std::to_string(r) + "</td><td>" + Maybe(m.Measure[r], 2) + "</td><td>" +
             Maybe(m.MeasureSE[r], 2) + "</td></tr>\n";
    }
    return s + "</table>\n";
}

std::string EditionLinkHtml(const EditionLink& link, const std::string& tableFile) {
    const std::string later = "издания " + Escape(link.Edition),
                      earlier = "издания " + Escape(link.EarlierEdition);
    std::string s = "<h2>Связь с изданием " + Escape(link.EarlierEdition) +
                    "</h2>\n<p class=\"small\">Баллы " + later + " поставлены на шкалу " + earlier +
                    " через людей, обследованных обоими изданиями (один и тот же код клиента; у "
                    "каждого — первое завершённое обследование каждым изданием): линейное "
                    "приравнивание по среднему и стандартному отклонению в схеме одной группы. "
                    "Пересчитанный балл — тот балл " +
                    earlier + ", который стоит на том же месте распределения, что данный балл " +
                    later +
                    ": его можно сравнивать с прежними баллами клиента, локальными нормами и "
                    "выводами, сделанными по изданию " +
                    Escape(link.EarlierEdition) +
                    ". Стандартная ошибка пересчитанного балла — по дельта-методу для нормально "
                    "распределённых баллов: SE² = SD² · (1 − r) · (2 + (1 + r) · z²) / n, где SD "
                    "— стандартное отклонение " +
                    earlier + ", z — стандартный балл " + later + ".</p>\n";
    // The intercept's sign is written as the operator and followed by its absolute value, so a
    // negative intercept reads "− 1,23" rather than "+ −1,23".
    s += "<table class=\"summary\">\n<tr><td>Обследованы обоими изданиями</td><td>" +
         std::to_string(link.Persons) + "</td></tr>\n<tr><td>Из них сначала изданием " +
         Escape(link.EarlierEdition) + "</td><td>" + std::to_string(link.EarlierFirst) +
         "</td></tr>\n<tr><td>Медиана интервала между обследованиями, дней</td><td>" +
         Num(link.MedianIntervalDays, 0) + "</td></tr>\n<tr><td>Издание " + Escape(link.Edition) +
         ": среднее (SD)</td><td>" + Num(link.MeanLater, 2) + " (" + Num(link.SDLater, 2) +
         ")</td></tr>\n<tr><td>Издание " + Escape(link.EarlierEdition) + ": среднее (SD)</td><td>" +
         Num(link.MeanEarlier, 2) + " (" + Num(link.SDEarlier, 2) +
         ")</td></tr>\n<tr><td>Корреляция баллов r</td><td>" + Num(link.Correlation, 2) +
         "</td></tr>\n<tr><td>Связь</td><td>балл изд. " + Escape(link.EarlierEdition) + " = " +
         Num(link.Slope, 3) + " · балл изд. " + Escape(link.Edition) +
         (link.Intercept < 0 ? " − " : " + ") + Num(std::fabs(link.Intercept), 2) +
         "</td></tr>\n</table>\n";
    // A correlation below 0.5 adds a warning, but the conversion table is still printed.
    if (link.Correlation < 0.5) {
        s += "<p class=\"note\">Баллы двух изданий согласуются слабо (r = " +
             Num(link.Correlation, 2) +
             " &lt; 0,50): издания, видимо, измеряют не одно и то же, и пересчёт сомнителен.</p>\n";
    }
    // When every person took the same edition first (EarlierFirst equals Persons or 0), the note
    // names that edition: the linking shift then also contains the retest effect. The half-year
    // remark is added when the median interval is under 183 days.
    if (link.EarlierFirst == link.Persons || link.EarlierFirst == 0) {
        s += "<p class=\"note\">Все " + std::to_string(link.Persons) +
             " обследованы сначала изданием " +
             Escape(link.EarlierFirst == 0 ? link.Edition : link.EarlierEdition) +
             ": в сдвиг вошёл и эффект повторного обследования" +
             (link.MedianIntervalDays < 183 ? " (медиана интервала меньше полугода)" : "") +
             ". Надёжнее связь, где порядок изданий чередуется.</p>\n";
    }
    s += "<p class=\"small\">Таблица пересчёта (она же — в файле " + Escape(tableFile) +
         "). Значения за пределами 0–60 отмечены: такой балл " + later + " выходит за шкалу " +
         earlier + ".</p>\n<div class=\"columns\">\n";
    // Three tables side by side keep the 61 scores on one screen.
    for (int from = 0; from <= TaskCount; from += 21) {
        s += "<table>\n<tr><th>Балл изд. " + Escape(link.Edition) + "</th><th>На шкале изд. " +
             Escape(link.EarlierEdition) + "</th><th>SE</th></tr>\n";
        // Each block lists 21 scores starting at 0, 21 and 42, the last one cut at TaskCount. With
        // TaskCount 60 the blocks are 0–20, 21–41 and 42–60.
        for (int score = from; score <= std::min(from + 20, TaskCount); ++score) {
            const double linked = link.Linked(score);
            // The 0.05 slack leaves unflagged any value within 0.05 of either end of the scale,
            // which rounds to that end at one decimal.
            s += "<tr><td>" + std::to_string(score) + "</td><td>" + Num(linked, 1) +
                 (linked < -0.05 || linked > TaskCount + 0.05 ? " (вне шкалы)" : "") + "</td><td>" +
                 Num(link.StandardError(score), 2) + "</td></tr>\n";
        }
        s += "</table>\n";
    }
    return s + "</div>\n";
}

std::string PersonsHtml(const std::vector<CheckedPerson>& persons, int examinations, bool withFit) {
    std::string s =
        "<h2>Проверки обследований</h2>\n<p class=\"small\">То, на что стоит посмотреть, а не "
        "вывод: много ответов быстрее 2 с (от 10), длинные серии одного варианта (от 8 заданий "
        "подряд, из них не меньше 4 неверных), рисунок ответов, необычный для такого балла (индекс "
        "lz ниже −2,33 по трудностям заданий этого регистра).";
    // The lz remark depends only on withFit; the lz column itself is always written.
    if (!withFit)
        s += " Индекс lz не вычислялся: для него нужна калибровка (см. ниже).";
    s += "</p>\n";
    // An empty list gives a single sentence with the examination count instead of a table.
    if (persons.empty()) {
        return s + "<p>Ни в одном из " +
               RussianCount(examinations, "обследования", "обследований", "обследований") +
               " нечего отметить.</p>\n";
    }
    s += "<table>\n<tr><th class=\"text\">Код</th><th class=\"text\">Начало</th><th>Балл</th>"
         "<th>Быстрых ответов</th><th>Самая длинная серия</th><th>lz</th><th "
         "class=\"text\">На что посмотреть</th></tr>\n";
    for (const CheckedPerson& p : persons) {
        std::string notes;
        for (const std::string& note : p.Check.Notes)
            notes += (notes.empty() ? "" : "; ") + Escape(note);
        s += "<tr><td class=\"text\">" + Escape(p.Code) + "</td><td class=\"text\">" +
             Escape(p.Start) + (p.Recovered ? " (прервано)" : "") + "</td><td>" +
             std::to_string(p.Score) + "</td><td>" + std::to_string(p.Check.Fast) + "</td><td>" +
             std::to_string(p.Check.LongestRun) + "</td><td>" + Maybe(p.Check.Lz, 2) +
             "</td><td class=\"flag\">" + notes + "</td></tr>\n";
    }
    return s + "</table>\n";
}

std::string ItemCsv(const ItemAnalysis& a, const std::string& separator, const RaschModel* model) {
    std::string s = "\xEF\xBB\xBF";
    // Column order: nine item columns, then eight option counts, then rpb, upper and lower for
    // each option, then four Rasch columns and the flags. Every row writes the same number of
    // cells.
    s += "item;key;n;p;r_corrected;kr20_if_deleted;not_answered;mean_seconds;median_seconds";
    for (int option = 1; option <= 8; ++option)
        s += ";option_" + std::to_string(option);
    for (int option = 1; option <= 8; ++option) {
        const std::string o = std::to_string(option);
        s += ";rpb_" + o + ";upper_" + o + ";lower_" + o;
    }
    s += ";rasch_logits;rasch_se;infit;outfit;flags\r\n";
    // A missing value becomes an empty cell, and numbers use the caller's separator instead of the
    // report's comma.
    auto number = [&](const std::optional<double>& v, int decimals) {
        return v ? Num(*v, decimals, separator) : std::string();
    };
    for (const ItemFigures& item : a.Items) {
        s += std::to_string(item.Task) + ";" + std::to_string(item.Key) + ";" +
             std::to_string(item.Presented) + ";" + number(item.Difficulty, 4) + ";" +
             number(item.Discrimination, 4) + ";" + number(item.KR20IfDeleted, 4) + ";" +
             number(item.NotAnswered, 4) + ";" + number(item.MeanTime, 3) + ";" +
             number(item.MedianTime, 3);
        for (int option = 1; option <= 8; ++option) {
            s += ";";
            if (option <= OptionCount(item.Task))
                s += std::to_string(item.Chosen[std::size_t(option)]);
        }
        for (int option = 1; option <= 8; ++option) {
            const OptionFigures& o = item.Options[std::size_t(option)];
            // Option figures are written only for options the task has, and only when Enough()
            // holds, which is also when the HTML shows the option table.
            const bool given = option <= OptionCount(item.Task) && a.Enough();
            s += ";" + (given ? number(o.PointBiserial, 4) : std::string()) + ";" +
                 (given ? Num(o.Upper, 4, separator) : std::string()) + ";" +
                 (given ? Num(o.Lower, 4, separator) : std::string());
        }
        // Rasch items are indexed from 0, hence Task − 1. The Rasch columns stay empty without a
        // model or for an item that was not estimated.
        const RaschItem* rasch = model && model->Items[std::size_t(item.Task - 1)].Estimated
                                     ? &model->Items[std::size_t(item.Task - 1)]
                                     : nullptr;
        s += ";" + (rasch ? Num(rasch->Difficulty, 4, separator) : std::string()) + ";" +
             (rasch ? Num(rasch->SE, 4, separator) : std::string()) + ";" +
             (rasch ? Num(rasch->Infit, 4, separator) : std::string()) + ";" +
             (rasch ? Num(rasch->Outfit, 4, separator) : std::string());
        std::string flags;
        // Flags are joined with " | ", and the joined free text passes through CsvField because it
        // sits between ';' separators.
        for (const std::string& flag : item.Flags)
            flags += (flags.empty() ? "" : " | ") + flag;
        s += ";" + CsvField(flags, ';') + "\r\n";
    }
    return s;
}

}  // namespace hokc
