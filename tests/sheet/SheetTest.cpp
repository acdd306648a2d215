/*
 * Tests the one-page examination sheet drawn from a report's lines. The fixture's Finished runs a
 * live examination to its end, and Recovered leaves one interrupted and lets a fresh
 * ResultsRecorder complete its report. The tests then write the sheet with WriteSheetBesideReport
 * or WriteExaminationSheet and read it back through poppler's command-line tools. They also
 * compare PaintExaminationSheet on a QImage with the PDF's own rendering, and check the lines
 * drawn from the folder's register, client cards and norm table. They finish with failed writes
 * and with ParseReport's reading and refusal of damaged reports.
 */
#include <QImage>
#include <QPainter>

#include <cmath>
#include <fstream>
#include <numeric>
#include <regex>

#include "NormTable.h"
#include "RegisterReader.h"
#include "SheetTestSupport.h"
#include "results/ClientCards.h"
#include "results/ResultsFolder.h"
#include "results/ResultsRegister.h"
#include "sheet/ExaminationSheet.h"
#include "sheet/ReportFigures.h"
#include "tests/results/ResultsTestSupport.h"

namespace hokc {
namespace {

using namespace testing;

class Sheet : public ::testing::Test {
protected:
    // A finished examination's report lines and file.
    std::pair<fs::path, std::vector<std::string>> Finished(const std::string& code, bool allRight) {
        // Each call opens its own LiveExamination on the fixture folder; the flush at the end
        // makes the report file complete before its path and lines are returned.
        LiveExamination live(folder, russian);
        live.Start(code, "Иванова А.Б.");
        // The all-right path waits before each task and answers it with the key's entry, so every
        // one of the tasks is right.
        if (allRight) {
            live.Wait(45'300);
            live.exam.StartTest();
            for (int task = 1; task <= TaskCount; ++task) {
                live.Wait(4'000 + task * 650);
                live.exam.ChooseAnswer(live.key.Entry(task));
                live.exam.NextTask();
            }
            live.exam.FinishTest();
        } else {
            live.RunTest(400);
        }
        live.recorder->Flush();
        return {live.recorder->ReportPath(), live.log.Lines()};
    }
    // Interrupted after a random walk, or after answering tasks 1..`reached` in order.
    std::pair<fs::path, std::vector<std::string>> Recovered(int reached = 0) {
        {
            // The live examination goes out of scope without a finish, leaving only its journal
            // for the recovery below.
            LiveExamination live(folder, russian);
            live.Start("R-3", "Иванова А.Б.");
            // With reached left at 0 a random, unfinished walk is taken; otherwise tasks 1 to
            // reached are answered right, so Recovered(34) stops with task 35 showing.
            if (reached == 0) {
                live.RunTest(90, false);
            } else {
                live.Wait(30'000);
                live.exam.StartTest();
                for (int task = 1; task <= reached; ++task) {
                    live.Wait(9'000);
                    live.exam.ChooseAnswer(live.key.Entry(task));
                    live.exam.NextTask();
                }
            }
            live.recorder->Flush();
        }
        // A fresh recorder on the same folder must find exactly one interrupted examination and
        // complete its report, which is then read back as the only .txt file.
        ResultsRecorder recorder(folder, russian, CreateSystemDurableFiles(), TestEdition);
        EXPECT_EQ(recorder.RecoverInterrupted(TestKey()), 1);
        const fs::path report = FilesIn(folder, ".txt").at(0);
        return {report, SplitLines(ReadText(report))};
    }

    TempFolder temp;
    fs::path folder = temp / "HOKC-Raven";
    AnswerKey key = TestKey();
    PatternRegionalSettings russian = PatternRegionalSettings::Russian();
};

// Three examinations (all right, typical, interrupted): the page holds every figure of the
// report, in its block and per series, the mark where it applies, embedded fonts, and renders.
TEST_F(Sheet, EveryFigureOnThePageIsTheReports) {
    struct Case {
        const char* Name;
        std::function<std::pair<fs::path, std::vector<std::string>>()> Make;
        bool Recovered;
    };
    const Case cases[] = {
        {"all right", [&] { return Finished("ALL-60", true); }, false},
        {"typical", [&] { return Finished("T-1", false); }, false},
        {"interrupted", [&] { return Recovered(); }, true},
        {"interrupted at task 35", [&] { return Recovered(34); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The folder is cleared for each case, so FilesIn(folder, ".txt").at(0) in Recovered picks
        // this case's report.
        fs::remove_all(folder);
        const auto [report, lines] = c.Make();
        const Expected expected = ExpectedOf(lines);
        // An empty string means the sheet was written; the PDF must sit in the report's folder
        // under the report's stem.
        ASSERT_EQ(WriteSheetBesideReport(report, lines, "7"), "");
        const fs::path pdf = SheetFile(report);
        ASSERT_TRUE(fs::exists(pdf));
        EXPECT_EQ(pdf.parent_path(), report.parent_path());
        EXPECT_EQ(pdf.stem(), report.stem());

        const CommandResult text =
            RunCommand("pdftotext -layout '" + pdf.string() + "' -", temp.Path());
        // A non-zero status here usually means pdftotext is not installed.
        ASSERT_EQ(text.Status, 0) << text.Err << " (scripts/setup installs poppler-utils)";
        EXPECT_TRUE(HasLine(
            text.Out, {"N", "общее", "N20", "T-выполнения", "T-инструкции", "Tcp", "SD", "V"}))
            << text.Out;
        EXPECT_TRUE(HasLine(text.Out, expected.Block)) << text.Out;
        // Per series: "7 из 12", "7 из 10 предъявленных", or "не предъявлялись"; a series never
        // reached never reads "0 из 12".
        std::vector<std::string> series;
        // The expected tokens are built per series: for example, 10 presented with 7 right gives
        // "7 из 10 предъявленных", and 0 presented gives "не предъявлялись".
        for (std::size_t s = 0; s < 5; ++s) {
            const int shown = expected.SeriesPresented[s];
            if (shown == 0) {
                series.insert(series.end(), {"не", "предъявлялись"});
                continue;
            }
            series.insert(series.end(),
                          {std::to_string(expected.SeriesRight[s]), "из", std::to_string(shown)});
            if (shown < 12)
                series.push_back("предъявленных");
        }
        EXPECT_TRUE(HasLine(text.Out, series)) << text.Out;
        // "не предъявлялось" must appear exactly when fewer than 60 tasks were presented in all.
        const int presented =
            std::accumulate(expected.SeriesPresented.begin(), expected.SeriesPresented.end(), 0);
        EXPECT_EQ(text.Out.find("не предъявлялось") != std::string::npos, presented < 60);
        // An interrupted sheet shows where it stopped and calls the result incomplete, instead of
        // showing a finish time.
        if (c.Recovered) {
            EXPECT_EQ(text.Out.find("0 из 12"), std::string::npos) << text.Out;
            EXPECT_EQ(text.Out.find("Окончание теста"), std::string::npos);
            EXPECT_NE(text.Out.find("Прервано в"), std::string::npos);
            EXPECT_NE(text.Out.find("неполное"), std::string::npos);
        }
        // The +8 skips the labels "Код: " and "ПФО: ", which take eight UTF-8 bytes each (three
        // two-byte Cyrillic letters, colon and space). With the code label at the start of the
        // line, the length find("  Имя") - 8 ends the code just before "  Имя".
        const std::string header = lines.at(1);
        for (const std::string& piece :
             {header.substr(header.find("Код: ") + 8, header.find("  Имя") - 8),
              std::string("Иванова А.Б."), header.substr(header.find("ПФО: ") + 8),
              lines.at(3).substr(lines.at(3).find(": ") + 2),
              std::to_string(expected.Answered) + " из 60", std::string("издание банка заданий 7"),
              std::string("опубликованных норм нет")}) {
            EXPECT_NE(text.Out.find(piece), std::string::npos) << piece << "\n" << text.Out;
        }
        EXPECT_EQ(text.Out.find("Обследование прервано") != std::string::npos, c.Recovered);

        // The first two lines of pdffonts are the column titles and a rule, so fonts start at
        // index 2, and each font line must show " yes ".
        const CommandResult fonts = RunCommand("pdffonts '" + pdf.string() + "'", temp.Path());
        ASSERT_EQ(fonts.Status, 0) << fonts.Err;
        const std::vector<std::string> fontLines = SplitLines(fonts.Out);
        ASSERT_GT(fontLines.size(), 2u) << fonts.Out;
        for (std::size_t i = 2; i < fontLines.size(); ++i)
            EXPECT_NE(fontLines[i].find(" yes "), std::string::npos)
                << "not embedded: " << fontLines[i];

        // Renders the page at 40 dpi; a PNG above 5 000 bytes is taken as a page that actually
        // holds content.
        const CommandResult png = RunCommand("pdftoppm -r 40 -png -singlefile '" + pdf.string() +
                                                 "' '" + (temp / "page").string() + "'",
                                             temp.Path());
        ASSERT_EQ(png.Status, 0) << png.Err;
        EXPECT_GT(fs::file_size(temp / "page.png"), 5'000u);
        const CommandResult info = RunCommand("pdfinfo '" + pdf.string() + "'", temp.Path());
        const std::vector<std::string> infoLines = SplitLines(info.Out);
        // pdfinfo must report exactly one page, sized A4.
        EXPECT_TRUE(std::any_of(infoLines.begin(), infoLines.end(), [](const std::string& l) {
            return Tokens(l) == std::vector<std::string>{"Pages:", "1"};
        })) << info.Out;
        EXPECT_NE(info.Out.find("(A4)"), std::string::npos) << info.Out;
    }
}

// The page painted onto an image through a window mapping (as a widget or a printer paints it) is
// the PDF's page: same place and size of every mark, to within the rasterisers' differences.
TEST_F(Sheet, AnyPaintDeviceGetsThePdfsPage) {
    const auto [report, lines] = Finished("D-1", false);
    const ReportParse parse = ParseReport(lines);
    ASSERT_TRUE(parse.Figures) << parse.Error;
    // The sheet info is filled in by hand here, so the comparison does not depend on the folder's
    // register or cards.
    SheetInfo info;
    info.Version = "9.99";
    info.Edition = "7";
    info.ReportFile = report.filename().string();
    info.Age = "34 года 5 мес.";
    info.Sex = "ж";
    info.Education = "высшее";
    const fs::path pdf = temp / "page.pdf";
    ASSERT_EQ(WriteExaminationSheet(*parse.Figures, info, pdf), "");
    // The -gray option makes pdftoppm write pdf.pgm, which is read back as 8-bit gray.
    ASSERT_EQ(RunCommand("pdftoppm -r 75 -gray -singlefile '" + pdf.string() + "' '" +
                             (temp / "pdf").string() + "'",
                         temp.Path())
                  .Status,
              0);
    const QImage fromPdf = QImage(QString::fromStdString((temp / "pdf.pgm").string()))
                               .convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(fromPdf.isNull());

    QImage painted(fromPdf.size(), QImage::Format_Grayscale8);
    // Starting from black, any area the painter leaves unpainted shows up as a difference.
    painted.fill(Qt::black);  // the page paints its own white
    {
        QPainter painter(&painted);
        // The window in sheet page units, mapped onto the whole image, scales the painting the
        // same way pdftoppm scales the PDF to this pixel size.
        painter.setWindow(0, 0, SheetPageWidth, SheetPageHeight);
        painter.setViewport(painted.rect());
        PaintExaminationSheet(painter, *parse.Figures, info);
    }
    // Compared in blocks of 6 x 6 pixels: hatching and antialiasing differ pixel by pixel, a
    // misplaced or mis-sized text or box changes whole blocks.
    const QSize blocks = painted.size() / 6;
    // The smooth scaling averages each 6 × 6 block; for example, a row 620 pixels wide becomes 103
    // blocks.
    const QImage a = painted.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage b = fromPdf.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    long differing = 0, inked = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // A block differs when its two gray values are more than 40 apart out of 255, and
            // counts as inked when the PDF's block is darker than 230.
            const int pa = a.pixelColor(x, y).value(), pb = b.pixelColor(x, y).value();
            differing += std::abs(pa - pb) > 40;
            inked += pb < 230;
        }
    }
    // At least a twentieth of the blocks must carry ink, and fewer than a twentieth of the inked
    // count may differ.
    EXPECT_GT(inked, long(a.width()) * a.height() / 20);
    EXPECT_LT(differing, inked / 20) << "of " << inked << " inked blocks";
}

// In a folder whose register has enough complete examinations of the edition, with the
// examinee's card and a norm table: the card line, the band around N общее and the local norm of
// the examinee's age band, each with its source; without them, plain reasons.
TEST_F(Sheet, BandNormAndCardFromTheFolder) {
    const auto [report, lines] = Finished("T-1", false);
    const ReportParse parse = ParseReport(lines);
    ASSERT_TRUE(parse.Figures);
    // The right-answer count later indexes the band's percentile table.
    const int score = parse.Figures->RightCount();

    // Before: one examination in the register, no card, no table.
    ASSERT_EQ(WriteSheetBesideReport(report, lines, std::to_string(TestEdition)), "");
    // The lambda re-reads the sheet's text each time, so it reflects the latest write.
    auto text = [&] {
        return RunCommand("pdftotext -layout '" + SheetFile(report).string() + "' -", temp.Path())
            .Out;
    };
    std::string page = text();
    // Only the report written by Finished is in the register at this point, which is too few for a
    // band.
    EXPECT_NE(page.find("Интервала нет: в регистре 1 завершённое обследование этого издания"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("Локальной нормы нет: в папке нет таблицы локальных норм"),
              std::string::npos);
    EXPECT_EQ(page.find("Карточка"), std::string::npos);

    // 45 more complete examinations of spread scores, and one of another edition.
    std::string rows;
    // Rows e = 0 to 44 belong to this edition and row 45 to the next one; with T-1 this makes the
    // 46 of this edition that the page later cites.
    for (int e = 0; e < 46; ++e) {
        RegisterRow row;
        row.Start = {2026, 3, 5 + e % 20, 10, 0, 0, 0};
        row.Code = "S-" + std::to_string(e);
        row.Edition = e == 45 ? TestEdition + 1 : TestEdition;
        for (int task = 1; task <= TaskCount; ++task) {
            // Since 37 is coprime to 60, over the 60 tasks the residues (task·37 + e·11) mod 60
            // take each value once. Row e therefore has exactly 8 + e right answers: 8 for e = 0
            // and 52 for e = 44, which spreads the scores.
            const bool right = (task * 37 + e * 11) % 60 < 8 + e;
            row.Tasks[std::size_t(task - 1)] = {
                5.0 + task % 7, right ? int(key.Entry(task)) : WrongOption(key, task)};
        }
        rows += FormatRegisterRow(row, russian);
    }
    // The rows are appended to the existing register, after its header and T-1's row.
    std::ofstream(folder / "results.csv", std::ios::app) << rows;
    ClientCard card;
    card.Code = "T-1";
    card.BirthDate = "1991-10-02";
    card.Sex = "ж";
    card.Education = "высшее";
    // The card's code matches the report's T-1, which is how the page's card line finds its age,
    // sex and education.
    WriteText(folder / "clients.csv", ClientCardsHeader() + FormatClientCard(card));
    const RegisterContents contents =
        ReadRegisterFile(folder / "results.csv", {std::to_string(TestEdition)});
    std::vector<const RegisterExamination*> all;
    for (const RegisterExamination& row : contents.Rows)
        all.push_back(&row);
    std::string why;
    // Every examination is given age 34, so all 46 fall in the 30–39 band checked below.
    const auto table = ComputeNormTable(all, std::vector<std::optional<int>>(all.size(), 34), key,
                                        std::to_string(TestEdition), "2026-12-01", why);
    ASSERT_TRUE(table) << why;
    std::string error;
    // WriteNewNormTable signals success with a non-empty result.
    ASSERT_FALSE(WriteNewNormTable(folder, *table, NormTableCsv(*table, ","), error).empty());

    ASSERT_EQ(WriteSheetBesideReport(report, lines, std::to_string(TestEdition)), "");
    page = text();
    EXPECT_NE(page.find("возраст 34 года 5 мес. · пол ж · образование: высшее"), std::string::npos)
        << page;
    EXPECT_NE(page.find("90 %-й интервал N общее: "), std::string::npos) << page;
    EXPECT_NE(page.find("46 завершённых обследований этого издания в регистре папки"),
              std::string::npos);
    // The expected rank is the band's percentile at the examinee's score, rounded to the nearest
    // whole number.
    const NormGroup& band = *table->Group("30-39");
    EXPECT_NE(page.find("процентильный ранг " +
                        std::to_string(int(std::lround(band.Percentile[std::size_t(score)])))),
              std::string::npos)
        << page;
    // Wrapped lines may break inside the table's name.
    std::string joined = page;
    std::erase(joined, '\n');
    EXPECT_NE(joined.find("«30–39 лет», n = 46; таблица norms-e7-2026-12-01.csv от 01.12.2026"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("не норма теста"), std::string::npos);
}

TEST_F(Sheet, AFailedWriteLeavesNoFileAndSaysWhy) {
    const auto [report, lines] = Finished("F-1", false);
    // A folder that is gone, and one that cannot be written.
    EXPECT_NE(WriteSheetBesideReport(temp / "gone" / report.filename(), lines, "1"), "");
    EXPECT_FALSE(fs::exists(temp / "gone"));
    // Read and execute only, so writing the PDF in the folder should be refused.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perm_options::replace);
    if (::access(folder.c_str(), W_OK) != 0) {  // root writes anyway
        EXPECT_NE(WriteSheetBesideReport(report, lines, "1"), "");
        EXPECT_FALSE(fs::exists(SheetFile(report)));
    }
    // Owner rights are restored before the next case, so its failure comes from the lines alone
    // and not from the folder.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    // Lines that are no report.
    const std::string error = WriteSheetBesideReport(report, {"Окончание теста: 9:00:00"}, "1");
    EXPECT_EQ(error,
              "отчёт не читается, лист обследования не нарисован: в тексте нет заголовка отчёта "
              "(«Результаты выполнения теста \"Матрицы Равена\"»)");
    EXPECT_FALSE(fs::exists(SheetFile(report)));
}

TEST_F(Sheet, TheReaderTakesTheLastCompleteExaminationAndRefusesDamage) {
    const auto [report, lines] = Finished("P-1", false);
    const Expected expected = ExpectedOf(lines);

    // An examination abandoned by a re-start before it, both decimal separators.
    std::vector<std::string> twice(lines.begin(), lines.begin() + 3);
    // The first three report lines are followed by the whole report, imitating a start abandoned
    // by a re-start; the parser must take the last complete examination.
    twice.insert(twice.end(), lines.begin(), lines.end());
    for (const bool english : {false, true}) {
        std::vector<std::string> text = twice;
        if (english) {
            for (std::string& l : text)
                std::replace(l.begin(), l.end(), ',', '.');
        }
        const ReportParse parse = ParseReport(text);
        ASSERT_TRUE(parse.Figures) << parse.Error;
        const ReportFigures& f = *parse.Figures;
        EXPECT_EQ(f.CorrectCount, expected.Block[0]);
        EXPECT_EQ(f.RightCount(), std::stoi(expected.Block[0]));
        EXPECT_EQ(f.N20, expected.Block[1]);
        EXPECT_EQ(f.Code, "P-1");
        EXPECT_EQ(f.Name, "Иванова А.Б.");
        EXPECT_FALSE(f.Interrupted);
        double sum = 0;
        for (const ReportTask& t : f.Tasks)
            sum += t.Time;
        // The summed task times must exceed 60, showing the times themselves were parsed and not
        // just counted.
        EXPECT_GT(sum, 60);
    }

    // Why, in the tools' English and in the windows' Russian.
    struct Damage {
        const char* What;
        std::function<void(std::vector<std::string>&)> Do;
        const char* Error;
        const char* Reason;
    };
    const Damage damages[] = {
        {"cut short", [](auto& l) { l.resize(60); }, "ends after 60 of its 67 lines",
         "строка 1: отчёт этого обследования обрывается после 60 из 67 строк"},
        {"no title", [](auto& l) { l[0] = "Результаты"; }, "no report title",
         "в тексте нет заголовка отчёта («"},
        {"summary", [](auto& l) { l[4] = "T-выполнения 1,0"; }, "line 5: not the summary",
         "строка 5: это не итоговая строка"},
        {"task line", [](auto& l) { l[13] = "    x      1,00     3"; },
         "line 14: not the line of task 7",
         "строка 14: это не строка задания 7 (ответ, время, ключ)"},
        {"key out of range", [](auto& l) { l[10] = "    1      1,00     7"; }, "task 4",
         "задания 4"},
        {"count",
         [](auto& l) {
             // Setting N общее to 61 makes it disagree with the count of right task lines, which
             // cannot exceed 60.
             l[4] = std::regex_replace(l[4], std::regex("N общее = +\\d+"), "N общее = 61");
         },
         "right answers", "N общее = 61, а в строках заданий верных ответов"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.What);
        std::vector<std::string> damaged = lines;
        d.Do(damaged);
        const ReportParse parse = ParseReport(damaged);
        // A damaged report must yield no figures at all, not partial ones.
        EXPECT_FALSE(parse.Figures);
        EXPECT_NE(parse.Error.find(d.Error), std::string::npos) << parse.Error;
        EXPECT_NE(parse.Reason.find(d.Reason), std::string::npos) << parse.Reason;
    }
}

}  // namespace
}  // namespace hokc
