/*
 * Draws the one-page A4 examination sheet in 1/300-inch page units and writes it as a PDF.
 * SheetPainter holds the painter, the report figures and the extra sheet info. Draw lays the
 * blocks out top to bottom: each block takes the running y in millimetres by reference and moves
 * it past what it drew, so the order of calls sets the layout. Small helpers turn millimetres into
 * page units and size fonts in those units. WriteExaminationSheet paints through a QPdfWriter into
 * a QSaveFile and commits it, and WriteSheetBesideReport parses the report lines, fills SheetInfo
 * and writes the PDF next to the report.
 */
#include "sheet/ExaminationSheet.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/RussianCount.h"
#include "results/ResultsFolder.h"
#include "sheet/ProgramVersion.h"
#include "sheet/SheetFolderFigures.h"

namespace hokc {

namespace {

constexpr int kDpi = SheetDpi;
constexpr double kPageWidth = 210.0;  // A4, mm
constexpr double kMargin = 18.0;
// 210 − 2·18 = 174 mm of width shared by every block.
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
// The N20 threshold: the dashed line on the cumulative chart, and the least top of that chart's
// scale.
constexpr double kTwentyMinutes = 20.0;

const QColor kInk(0x20, 0x20, 0x20);
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kLight(0xd8, 0xd8, 0xd8);
const QColor kRight(0x2b, 0x5f, 0x8c);  // dark: solid grey in black-and-white print
const QColor kWrong(0xb3, 0x3a, 0x2a);  // hatched: told apart without colour
const QColor kMarkFill(0xfb, 0xe9, 0xc4);

QString Q(const std::string& text) {
    // The length is passed explicitly, so the whole string is converted as UTF-8 by its size.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

double Mm(double mm) {
    // Worked example: 210 mm · 300 / 25.4 = 2480.3 page units, the page's width.
    return mm * kDpi / 25.4;
}

QRectF MmRect(double x, double y, double w, double h) {
    return {Mm(x), Mm(y), Mm(w), Mm(h)};
}

QFont Font(double points, bool bold = false) {
    // Arial by name: fontconfig gives Liberation Sans, metric-compatible, Cyrillic included.
    // Sized in page units, not points: a point size would follow the device's resolution and the
    // text would not scale with the page on a widget or a printer.
    QFont font(QStringLiteral("Arial"));
    // Worked example: a 10-point font gives 10 · 300 / 72 = 41.7, rounded to a pixel size of 42
    // page units.
    font.setPixelSize(int(std::lround(points * kDpi / 72.0)));
    font.setBold(bold);
    return font;
}

QPen Pen(const QColor& color, double widthMm, Qt::PenStyle style = Qt::SolidLine) {
    // Flat caps and miter joins make lines end exactly at their given points, so rules and boxes
    // meet without overhang.
    QPen pen(color, Mm(widthMm), style, Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

// Diagonal hatching inside a rectangle: what tells a wrong answer in black and white.
void Hatch(QPainter& p, const QRectF& r, const QColor& color) {
    // save/restore undoes the clip and the pen, so callers keep their own state.
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.setPen(Pen(color, 0.25));
    const double step = Mm(0.9);
    // Each stroke rises by the rectangle's height over the same run, at 45°. Starting one height
    // left of the box makes the strokes cover its lower-left corner too, and the clip trims what
    // sticks out.
    for (double x = r.left() - r.height(); x < r.right(); x += step)
        p.drawLine(QPointF(x, r.bottom()), QPointF(x + r.height(), r.top()));
    p.restore();
}

enum class Outcome { Right, Wrong, None, NotPresented };

Outcome OutcomeOf(const ReportTask& t) {
    // This is checked first, so a task never shown is never counted as unanswered.
    if (!t.Presented())
        return Outcome::NotPresented;
    // An Answer of −1 marks a task that was shown but left without an answer.
    if (t.Answer == -1)
        return Outcome::None;
    return t.Right() ? Outcome::Right : Outcome::Wrong;
}

void Swatch(QPainter& p, const QRectF& r, Outcome outcome) {
    // Swatch sets the pen and brush without restoring them, and the callers set their own before
    // drawing again.
    switch (outcome) {
        case Outcome::Right:
            p.fillRect(r, kRight);
            break;
        case Outcome::Wrong:
            p.fillRect(r, Qt::white);
            Hatch(p, r, kWrong);
            p.setPen(Pen(kWrong, 0.2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            break;
        case Outcome::None:
            p.setPen(Pen(kGrey, 0.2, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            break;
        case Outcome::NotPresented:
            // Neither box nor bar: a light fill, so that it never reads as an answer given.
            p.fillRect(r, kLight);
            break;
    }
}

// A tick step of 1, 2 or 5 times a power of ten giving at most `ticks` steps up to `top`.
double NiceStep(double top, int ticks) {
    // Clamping to 1e-9 keeps log10 finite when top is 0. Worked example: top 47 and 5 ticks give
    // raw 9.4 and power 1; 1, 2 and 5 fall short, so the step is 10.
    const double raw = std::max(top, 1e-9) / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw)
            return m * power;
    }
    // This is reached only if floating-point rounding leaves 10·power below raw.
    return 10 * power;
}

// "2026-12-15" as "15.12.2026".
std::string DateText(const std::string& iso) {
    // Any other length, empty included, comes back as it is. A 10-character string is read as
    // year-month-day by position.
    if (iso.size() != 10)
        return iso;
    return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
}

QString Number(double value, int decimals) {
    // Worked example: 0.87 with 2 decimals prints as "0,87", with a decimal comma.
    return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

// SheetPainter keeps references, so the painter, figures and info must outlive Draw. It is built
// and used only inside PaintExaminationSheet.
class SheetPainter {
public:
    SheetPainter(QPainter& painter, const ReportFigures& f, const SheetInfo& info)
        : p(painter), f(f), info(info) {}

    void Draw() {
        // Draw saves the caller's painter state here and restores it at the end.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // The fill is in page units, not millimetres: the whole page becomes white before anything
        // is drawn.
        p.fillRect(QRectF(0, 0, SheetPageWidth, SheetPageHeight), Qt::white);
        // The top margin is 14 mm. From here each block moves y down past itself.
        double y = 14;
        Header(y);
        CardLine(y);
        if (info.Recovered || f.Interrupted)
            RecoveredMark(y);
        ResultBlock(y);
        TimeChart(y);
        CumulativeChart(y);
        SeriesBlock(y);
        Footer();
        p.restore();
    }

private:
    void Text(double x, double y, double w, double h, const QString& text, const QFont& font,
              int flags = Qt::AlignLeft | Qt::AlignVCenter, const QColor& color = kInk) {
        p.setFont(font);
        p.setPen(color);
        // The position and size are given in millimetres and converted here, so every block lays
        // out in millimetres.
        p.drawText(MmRect(x, y, w, h), flags, text);
    }

    void Header(double& y) {
        Text(kMargin, y, kContentWidth, 8, QStringLiteral("Лист обследования"), Font(17, true));
        Text(kMargin, y, kContentWidth, 8, QStringLiteral("HOKC-Raven"), Font(9),
             Qt::AlignRight | Qt::AlignVCenter, kGrey);
        y += 8;
        // The report's title line keeps its straight quotes; the page sets them as «».
        QString title = Q(f.Title);
        // Quotes alternate between opening and closing. Worked example: 'a "b" c' becomes 'a «b»
        // c'. With an odd count, the last quote becomes «.
        for (bool open = true; title.contains(QLatin1Char('"')); open = !open)
            title.replace(title.indexOf(QLatin1Char('"')), 1,
                          open ? QStringLiteral("«") : QStringLiteral("»"));
        Text(kMargin, y, kContentWidth, 6, title, Font(10.5));
        y += 8;
        p.setPen(Pen(kInk, 0.3));
        p.drawLine(QPointF(Mm(kMargin), Mm(y)), QPointF(Mm(kMargin + kContentWidth), Mm(y)));
        y += 2;

        const bool interrupted = info.Recovered || f.Interrupted;
        // The answered count, e.g. "58 из 60", gets " (предъявлено 59)" only when fewer than
        // TaskCount tasks were shown.
        QString answered = QStringLiteral("%1 из 60").arg(f.AnsweredCount());
        if (f.PresentedCount() < TaskCount)
            answered += QStringLiteral(" (предъявлено %1)").arg(f.PresentedCount());
        const std::pair<QString, QString> left[] = {
            {QStringLiteral("Код"), Q(f.Code)},
            {QStringLiteral("Ф. И. О."), Q(f.Name)},
            {QStringLiteral("Дата и время"), Q(f.DateTime)},
            {interrupted ? QStringLiteral("Прервано в") : QStringLiteral("Окончание теста"),
             Q(f.EndTime)},
        };
        const std::pair<QString, QString> right[] = {
            {QStringLiteral("Версия программы"), Q(info.Version)},
            {QStringLiteral("Издание банка заданий"), Q(info.Edition)},
            {QStringLiteral("Отвечено заданий"), answered},
            {QStringLiteral("Файл"), Q(info.ReportFile)},
        };
        const double half = kContentWidth / 2;
        // Four rows of 5.6 mm each. The left column holds a grey label at 30 mm and its value; the
        // right half does the same with a 38 mm label.
        for (int row = 0; row < 4; ++row) {
            const double ry = y + row * 5.6;
            Text(kMargin, ry, 30, 5.6, left[row].first, Font(8.5), Qt::AlignLeft | Qt::AlignVCenter,
                 kGrey);
            // Only the first two left values, code and name, are bold.
            Text(kMargin + 30, ry, half - 32, 5.6, left[row].second, Font(10, row < 2));
            Text(kMargin + half, ry, 38, 5.6, right[row].first, Font(8.5),
                 Qt::AlignLeft | Qt::AlignVCenter, kGrey);
            // The font is set before measuring, because the metrics use p.font(). The file-name
            // row is smaller and elided in the middle, so its start and end stay visible within
            // half − 38 mm.
            p.setFont(Font(row == 3 ? 7.5 : 10));
            const QString value =
                QFontMetricsF(p.font(), p.device())
                    .elidedText(right[row].second, Qt::ElideMiddle, Mm(half - 38));
            Text(kMargin + half + 38, ry, half - 38, 5.6, value, Font(row == 3 ? 7.5 : 10));
        }
        // Four rows plus a 3 mm gap: 25.4 mm.
        y += 4 * 5.6 + 3;
    }

    // The client card's line, only where there is a card.
    void CardLine(double& y) {
        // When the card has no fields, nothing is drawn and y is not moved.
        if (info.Age.empty() && info.Sex.empty() && info.Education.empty())
            return;
        QStringList parts;
        // Only the filled fields are shown, joined by " · ", e.g. "возраст 34 года 5 мес. · пол
        // м".
        if (!info.Age.empty())
            parts << QStringLiteral("возраст ") + Q(info.Age);
        if (!info.Sex.empty())
            parts << QStringLiteral("пол ") + Q(info.Sex);
        if (!info.Education.empty())
            parts << QStringLiteral("образование: ") + Q(info.Education);
        // Drawn 2 mm higher, in the 3 mm gap the header leaves below its table.
        Text(kMargin, y - 2, 30, 5.6, QStringLiteral("Карточка"), Font(8.5),
             Qt::AlignLeft | Qt::AlignVCenter, kGrey);
        Text(kMargin + 30, y - 2, kContentWidth - 30, 5.6, parts.join(QStringLiteral(" · ")),
             Font(10));
        y += 5.6;
    }

    void RecoveredMark(double& y) {
        const QRectF r = MmRect(kMargin, y, kContentWidth, 8);
        p.setPen(Pen(kInk, 0.6));
        p.setBrush(kMarkFill);
        p.drawRect(r);
        Text(kMargin + 3, y, kContentWidth - 6, 8,
             QStringLiteral("Обследование прервано и завершено по журналу: время и ответы — до "
                            "момента сбоя"),
             Font(10, true));
        // An 8 mm box plus a 3 mm gap.
        y += 11;
    }

    void ResultBlock(double& y) {
        struct Cell {
            QString Label;
            std::string Value;
            QString Unit;
        };
        const Cell cells[] = {
            {QStringLiteral("N общее"), f.CorrectCount, QStringLiteral("из 60")},
            {QStringLiteral("N20"), f.N20, QStringLiteral("за 20 мин")},
            {QStringLiteral("T-выполнения"), f.TestMinutes, QStringLiteral("мин")},
            {QStringLiteral("T-инструкции"), f.InstructionSeconds, QStringLiteral("сек")},
            {QStringLiteral("Tcp"), f.MeanTime, QStringLiteral("сек")},
            {QStringLiteral("SD"), f.TimeSD, QStringLiteral("сек")},
            {QStringLiteral("V"), f.TimeV, QStringLiteral("%")},
        };
        const bool incomplete = info.Recovered || f.Interrupted;
        const double gap = 2;
        // Seven cells with six 2 mm gaps: (174 − 12) / 7 ≈ 23.1 mm each.
        const double w = (kContentWidth - gap * 6) / 7;
        for (int i = 0; i < 7; ++i) {
            const double x = kMargin + i * (w + gap);
            // The first two cells, N общее and N20, are drawn larger with a heavier frame.
            const bool main = i < 2;
            // An interrupted examination's counts are of the tasks it reached: not a result to
            // be read as complete.
            const bool partial = main && incomplete;
            p.setPen(partial ? Pen(kWrong, 0.4, Qt::DashLine)
                             : Pen(main ? kInk : kGrey, main ? 0.5 : 0.25));
            p.setBrush(Qt::NoBrush);
            p.drawRect(MmRect(x, y, w, 19));
            Text(x, y + 1, w, 5, cells[i].Label, Font(8.5), Qt::AlignCenter, kGrey);
            // The values are the report's own strings, shown unconverted.
            Text(x, y + 5.5, w, 8, Q(cells[i].Value), Font(main ? 17 : 14, !partial),
                 Qt::AlignCenter, partial ? kGrey : kInk);
            Text(x, y + 13.5, w, 4.5, partial ? QStringLiteral("неполное") : cells[i].Unit,
                 Font(7.5, partial), Qt::AlignCenter, partial ? kWrong : kGrey);
        }
        // The 19 mm boxes plus a 3 mm gap; the band and norm lines follow.
        y += 22;
        BandAndNorm(y, incomplete);
    }

    // Small text wrapped to the page's width, below the last; y moves past it.
    void Paragraph(double& y, const QString& text, const QColor& color) {
        const QFont font = Font(7.5);
        p.setFont(font);
        p.setPen(color);
        // The box is 20 mm tall. boundingRect measures the height the wrapped text actually takes,
        // and y moves by that height, converted back to millimetres, plus 0.6 mm.
        const QRectF room = MmRect(kMargin, y, kContentWidth, 20);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        const QRectF used = p.boundingRect(room, flags, text);
        p.drawText(room, flags, text);
        y += used.height() / Mm(1) + 0.6;
    }

    // The score's 90 % band and its place in the local norm, or why there is none.
    void BandAndNorm(double& y, bool incomplete) {
        QString band, norm;
        const int score = f.RightCount();
        // When the examination is incomplete, only this band line is set. The norm stays empty, so
        // its paragraph is skipped below.
        if (incomplete) {
            band =
                QStringLiteral("Интервал и норма не даются: обследование прервано, балл неполный.");
        } else {
            if (info.Reliability) {
                const SheetReliability& r = *info.Reliability;
                // 1.645 is the two-sided 90 % normal quantile. Worked example: score 40 and SEM
                // 2.5 give half = 4.11, so lround gives 36–44. The ends are clamped to 0 and
                // TaskCount.
                const double half = 1.645 * r.SEM;
                const int low = std::max(0, int(std::lround(score - half)));
                const int high = std::min(TaskCount, int(std::lround(score + half)));
                band = QStringLiteral(
                           "90 %-й интервал N общее: %1–%2 (± 1,645 · SEM, SEM = %3 по "
                           "KR-20 = %4; %5 этого издания в регистре папки, по %6)")
                           .arg(low)
                           .arg(high)
                           .arg(Number(r.SEM, 2), Number(r.KR20, 2),
                                Q(RussianCount(r.Examinations, "завершённое обследование",
                                               "завершённых обследования",
                                               "завершённых обследований")),
                                Q(DateText(r.Date)));
            } else {
                // Without reliability figures, the reason from SheetInfo is printed in place of
                // the interval.
                band =
                    QStringLiteral("Интервала нет: ") + Q(info.NoBandReason) + QStringLiteral(".");
            }
            if (info.Norm) {
                const SheetNorm& n = *info.Norm;
                norm = QStringLiteral(
                           "Локальная норма этой папки, не норма теста: процентильный ранг "
                           "%1 (90 %: %2–%3) среди группы «%4», n = %5; таблица %6 от %7")
                           .arg(int(std::lround(n.Percentile)))
                           .arg(int(std::lround(n.Low)))
                           .arg(int(std::lround(n.High)))
                           .arg(Q(n.Group))
                           .arg(n.Examinations)
                           .arg(Q(n.File), Q(DateText(n.Date)));
            } else {
                norm = QStringLiteral("Локальной нормы нет: ") + Q(info.NoNormReason) +
                       QStringLiteral(".");
            }
        }
        Paragraph(y, band, kInk);
        if (!norm.isEmpty())
            Paragraph(y, norm, kInk);
        // The notes are printed in the wrong-answer colour, and also for an incomplete
        // examination.
        if (!info.PersonNotes.empty()) {
            QStringList notes;
            for (const std::string& note : info.PersonNotes)
                notes << Q(note);
            Paragraph(y,
                      QStringLiteral("Посмотреть: ") + notes.join(QStringLiteral("; ")) +
                          QStringLiteral("."),
                      kWrong);
        }
        y += 2;
    }

    // The plot's left edge and width, shared by both charts so their tasks line up.
    static constexpr double kPlotLeft = kMargin + 12;
    // 174 − 14 = 160 mm of plot, starting 30 mm from the page edge. Each of the TaskCount tasks
    // gets an equal slot.
    static constexpr double kPlotWidth = kContentWidth - 14;
    // Task n sits at the centre of its slot, so TaskX(n + 0.5) is the edge between tasks n and n +
    // 1.
    double TaskX(double task) const { return kPlotLeft + (task - 0.5) * kPlotWidth / TaskCount; }

    void SeriesBoundaries(double top, double height, bool labels) {
        p.setPen(Pen(kGrey, 0.25, Qt::DashLine));
        // Dashed lines between tasks 12 and 13, 24 and 25, and so on, mark the series of 12.
        for (int boundary = 12; boundary < TaskCount; boundary += 12) {
            const double x = TaskX(boundary + 0.5);
            p.drawLine(QPointF(Mm(x), Mm(top)), QPointF(Mm(x), Mm(top + height)));
        }
        if (!labels)
            return;
        for (int s = 0; s < 5; ++s) {
            // Each label is as wide as 12 slots and centred over its series, 4.5 mm above the
            // plot.
            Text(TaskX(s * 12 + 0.5), top - 4.5, TaskX(12) - TaskX(0), 4.5,
                 QStringLiteral("задания %1–%2").arg(s * 12 + 1).arg(s * 12 + 12), Font(7.5),
                 Qt::AlignCenter, kGrey);
        }
    }

    void YAxis(double top, double height, double scaleTop, double step, int decimals) {
        p.setPen(Pen(kInk, 0.25));
        p.drawLine(QPointF(Mm(kPlotLeft), Mm(top)), QPointF(Mm(kPlotLeft), Mm(top + height)));
        // The step/1000 slack keeps the top tick when repeated additions of step fall just short
        // of scaleTop.
        for (double v = 0; v <= scaleTop + step / 1000; v += step) {
            const double yv = top + height - v / scaleTop * height;
            p.setPen(Pen(kLight, 0.15));
            // No grid line is drawn at 0, because the x axis lies there.
            if (v > 0)
                p.drawLine(QPointF(Mm(kPlotLeft), Mm(yv)),
                           QPointF(Mm(kPlotLeft + kPlotWidth), Mm(yv)));
            // Tick labels are right-aligned in the 10.5 mm left of the plot.
            Text(kMargin, yv - 2, 10.5, 4, Number(v, decimals), Font(7),
                 Qt::AlignRight | Qt::AlignVCenter, kGrey);
        }
    }

    void XAxis(double base) {
        p.setPen(Pen(kInk, 0.3));
        p.drawLine(QPointF(Mm(kPlotLeft), Mm(base)), QPointF(Mm(kPlotLeft + kPlotWidth), Mm(base)));
        for (int task = 1; task <= TaskCount; ++task) {
            // Only task 1 and every multiple of 5 get a number.
            if (task != 1 && task % 5 != 0)
                continue;
            Text(TaskX(task) - 3, base + 0.5, 6, 3.5, QString::number(task), Font(6.5),
                 Qt::AlignCenter, kGrey);
        }
    }

    void ChartTitle(double y, const QString& title) {
        Text(kMargin, y, kContentWidth, 5, title, Font(10, true));
    }

    void TimeChart(double& y) {
        ChartTitle(y, QStringLiteral("Время по заданиям, сек"));
        y += 10;
        const double top = y;
        const double height = 50;
        double longest = 0;
        for (const ReportTask& t : f.Tasks)
            longest = std::max(longest, t.Time);
        // scaleTop is longest rounded up to whole steps, at least one step. Worked example:
        // longest 47 s gives step 10 and scaleTop 50.
        const double step = NiceStep(longest, 5);
        const double scaleTop = std::max(step, std::ceil(longest / step - 1e-9) * step);
        // One decimal is used only for steps below 1, e.g. 0.5.
        YAxis(top, height, scaleTop, step, step < 1 ? 1 : 0);
        SeriesBoundaries(top, height, true);
        const double slot = kPlotWidth / TaskCount;
        for (int task = 1; task <= TaskCount; ++task) {
            // f.Tasks is read at indices 0 to TaskCount − 1, so it must hold that many entries.
            const ReportTask& t = f.Tasks[std::size_t(task - 1)];
            // Bars are at least 0.5 mm tall, so a task with zero time still shows its outcome.
            const double h = std::max(0.5, t.Time / scaleTop * height);
            // A bar is 72 % of its slot wide and centred on the task.
            Swatch(p, MmRect(TaskX(task) - slot * 0.36, top + height - h, slot * 0.72, h),
                   OutcomeOf(t));
        }
        XAxis(top + height);
        y = top + height + 5;
        Legend(y);
        y += 8;
    }

    void Legend(double y) {
        std::vector<std::pair<Outcome, QString>> items = {
            {Outcome::Right, QStringLiteral("верно")},
            {Outcome::Wrong, QStringLiteral("неверно")},
            {Outcome::None, QStringLiteral("нет ответа")},
        };
        // The "не предъявлялось" key appears only when some task was not shown, as in the header.
        if (f.PresentedCount() < TaskCount)
            items.emplace_back(Outcome::NotPresented, QStringLiteral("не предъявлялось"));
        double x = kPlotLeft;
        const QFontMetricsF metrics(Font(8), p.device());
        for (const auto& [outcome, label] : items) {
            Swatch(p, MmRect(x, y + 0.8, 5, 3), outcome);
            // The label width is measured in page units and turned into millimetres, so the next
            // key starts 5 mm after this text.
            const double width = metrics.horizontalAdvance(label) / Mm(1);
            Text(x + 6.5, y, width + 1, 4.6, label, Font(8));
            x += 6.5 + width + 5;
        }
        // The note takes the room left after the last key, right-aligned to the plot's edge.
        Text(x, y, kPlotLeft + kPlotWidth - x, 4.6,
             QStringLiteral("высота — время на задании за все его показы"), Font(7.5),
             Qt::AlignRight | Qt::AlignVCenter, kGrey);
    }

    void CumulativeChart(double& y) {
        ChartTitle(y, QStringLiteral("Накопленное время по номерам заданий, мин"));
        y += 8;
        const double top = y;
        const double height = 34;
        // sum[n] is the minutes of tasks 1..n, and sum[0] stays 0.
        std::array<double, TaskCount + 1> sum{};
        for (int task = 1; task <= TaskCount; ++task)
            sum[std::size_t(task)] =
                sum[std::size_t(task - 1)] + f.Tasks[std::size_t(task - 1)].Time / 60;
        const double total = sum.back();
        // The 20 minutes in the scale keep the 20-minute line on the chart even when the total is
        // smaller. Worked example: a total of 26.4 gives step 10 and scaleTop 30.
        const double step = NiceStep(std::max(total, kTwentyMinutes), 4);
        const double scaleTop = std::ceil(std::max(total, kTwentyMinutes) / step - 1e-9) * step;
        YAxis(top, height, scaleTop, step, step < 1 ? 1 : 0);
        SeriesBoundaries(top, height, false);
        auto point = [&](double task, double minutes) {
            return QPointF(Mm(TaskX(task)), Mm(top + height - minutes / scaleTop * height));
        };
        // The 20-minute point: the line, and the task during which the running sum passes it.
        const double y20 = top + height - kTwentyMinutes / scaleTop * height;
        p.setPen(Pen(kWrong, 0.35, Qt::DashLine));
        p.drawLine(QPointF(Mm(kPlotLeft), Mm(y20)), QPointF(Mm(kPlotLeft + kPlotWidth), Mm(y20)));
        Text(kPlotLeft + 1, y20 - 4.2, 30, 4, QStringLiteral("20 минут"), Font(7.5, true),
             Qt::AlignLeft | Qt::AlignVCenter, kWrong);

        // The path starts at the left edge of task 1 and reaches each task's right edge, so the
        // rise over task n's slot is that task's own time.
        QPainterPath path(point(0.5, 0));
        for (int task = 1; task <= TaskCount; ++task)
            path.lineTo(point(task + 0.5, sum[std::size_t(task)]));
        p.setPen(Pen(kInk, 0.45));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        for (int task = 1; task <= TaskCount; ++task) {
            // The marker goes on the task whose running sum first reaches 20. With non-negative
            // times, only one task does.
            if (sum[std::size_t(task - 1)] < kTwentyMinutes &&
                sum[std::size_t(task)] >= kTwentyMinutes) {
                // share is the part of the task's time used before reaching 20. Worked example:
                // sums of 19 then 21 give 0.5, so the marker sits mid-slot.
                const double share = (kTwentyMinutes - sum[std::size_t(task - 1)]) /
                                     (sum[std::size_t(task)] - sum[std::size_t(task - 1)]);
                const QPointF at = point(task - 0.5 + share, kTwentyMinutes);
                p.setPen(Pen(kWrong, 0.4));
                p.setBrush(Qt::white);
                p.drawEllipse(at, Mm(1.1), Mm(1.1));
                // The label stands below the line, on the side of the marker with room for it.
                const double x = at.x() / Mm(1);
                // On the right half of the plot, the label goes to the marker's left,
                // right-aligned.
                const bool left = x > kPlotLeft + kPlotWidth / 2;
                Text(left ? x - 52 : x + 2, y20 + 0.5, 50, 4,
                     QStringLiteral("20 минут — на задании %1").arg(task), Font(7.5),
                     (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, kWrong);
            }
        }
        if (total < kTwentyMinutes) {
            // Here no marker is drawn. This note starts 32 mm in, clear of the 30 mm "20 минут"
            // label.
            Text(kPlotLeft + 32, y20 - 4.2, 120, 4,
                 QStringLiteral("сумма времени всех заданий — %1 мин, меньше 20")
                     .arg(Number(total, 1)),
                 Font(7.5), Qt::AlignLeft | Qt::AlignVCenter, kWrong);
        }
        XAxis(top + height);
        y = top + height + 5;
        Text(kPlotLeft, y, kPlotWidth, 4,
             QStringLiteral("Сумма времени заданий 1…n: задания можно было проходить в любом "
                            "порядке, поэтому это не хронология"),
             Font(7.5), Qt::AlignLeft | Qt::AlignVCenter, kGrey);
        y += 9;
    }

    void SeriesBlock(double& y) {
        ChartTitle(y, QStringLiteral("Верные ответы по сериям"));
        y += 7;
        const double w = kContentWidth / 5;
        // Five columns of 34.8 mm. Series s covers tasks 12s + 1 to 12s + 12.
        for (int s = 0; s < 5; ++s) {
            const int first = s * 12 + 1;
            const double x = kMargin + s * w;
            Text(x, y, w - 4, 4.5, QStringLiteral("задания %1–%2").arg(first).arg(first + 11),
                 Font(8), Qt::AlignLeft | Qt::AlignVCenter, kGrey);
            // The count, and what it counts, on one baseline.
            const int shown = f.PresentedCount(first, first + 11);
            const double baseline = Mm(y + 11.2);
            auto write = [&](double atX, const QFont& font, const QColor& color,
                             const QString& text) {
                p.setPen(color);
                p.setFont(font);
                p.drawText(QPointF(atX, baseline), text);
                // write returns the x just past its text, in page units, so a second write can
                // follow on the same baseline.
                return atX + QFontMetricsF(font, p.device()).horizontalAdvance(text);
            };
            if (shown == 0) {
                write(Mm(x), Font(10), kGrey, QStringLiteral("не предъявлялись"));
            } else {
                const QString count =
                    QStringLiteral("%1 из %2").arg(f.RightCount(first, first + 11)).arg(shown);
                // A full series shows the count large. A partial one adds "предъявленных" 0.8 mm
                // after the smaller count.
                if (shown == 12) {
                    write(Mm(x), Font(15, true), kInk, count);
                } else {
                    const double end = write(Mm(x), Font(11, true), kInk, count);
                    write(end + Mm(0.8), Font(6.5), kGrey, QStringLiteral("предъявленных"));
                }
            }
            // Twelve swatches share the column less 6 mm: 2.4 mm each, with 80 % of that filled.
            const double cell = (w - 6) / 12;
            for (int i = 0; i < 12; ++i) {
                Swatch(p, MmRect(x + i * cell, y + 14.5, cell * 0.8, 3.2),
                       OutcomeOf(f.Tasks[std::size_t(first - 1 + i)]));
            }
        }
        y += 22;
    }

    void Footer() {
        // The footer is fixed 22 mm above the page's bottom, whatever y the blocks reached, so
        // they must end above 275 mm.
        const double y = 297 - 22;
        p.setPen(Pen(kInk, 0.3));
        p.drawLine(QPointF(Mm(kMargin), Mm(y)), QPointF(Mm(kMargin + kContentWidth), Mm(y)));
        Text(kMargin, y + 1.5, kContentWidth, 9,
             QStringLiteral("Баллы — сырые баллы оригинального банка заданий, для которого "
                            "опубликованных норм нет; их нельзя переводить в IQ или процентили по "
                            "нормам других тестов."),
             Font(8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
        Text(kMargin, y + 10.5, kContentWidth, 4,
             QStringLiteral("HOKC-Raven %1 · издание банка заданий %2 · цифры — из файла %3")
                 .arg(Q(info.Version), Q(info.Edition), Q(info.ReportFile)),
             Font(7), Qt::AlignLeft | Qt::AlignVCenter, kGrey);
    }

    QPainter& p;
    const ReportFigures& f;
    const SheetInfo& info;
};

}  // namespace

void PaintExaminationSheet(QPainter& painter, const ReportFigures& figures, const SheetInfo& info) {
    SheetPainter(painter, figures, info).Draw();
}

std::filesystem::path SheetFile(const std::filesystem::path& reportFile) {
    std::filesystem::path sheet = reportFile;
    // Worked example: "dir/a.txt" becomes "dir/a.pdf". A name without an extension gets ".pdf"
    // appended.
    sheet.replace_extension(".pdf");
    return sheet;
}

std::string WriteExaminationSheet(const ReportFigures& figures, const SheetInfo& info,
                                  const std::filesystem::path& pdfFile) {
    QSaveFile file(Q(PathText(pdfFile)));
    // On failure, the error text is Qt's own message, and nothing has been written.
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString().toStdString();
    {
        // The writer lives in its own block, so it is destroyed before the file is committed.
        QPdfWriter writer(&file);
        // At 300 dpi the PDF's device units equal the page units, and zero margins put the origin
        // at the paper's corner.
        writer.setResolution(kDpi);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setCreator(QStringLiteral("HOKC-Raven ") + Q(info.Version));
        writer.setTitle(QStringLiteral("Лист обследования: ") + Q(figures.Code));
        QPainter painter;
        if (!painter.begin(&writer))
            return "страница PDF не начинается";
        PaintExaminationSheet(painter, figures, info);
        if (!painter.end())
            return "страница PDF не завершается";
    }
    if (!file.commit())
        return file.errorString().toStdString();
    // Owner-only, like the report beside it.
    QFile::setPermissions(file.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {};
}

std::string WriteSheetBesideReport(const std::filesystem::path& reportFile,
                                   const std::vector<std::string>& reportLines,
                                   const std::string& edition) {
    const ReportParse parse = ParseReport(reportLines);
    // A report that cannot be parsed produces no PDF, only this message with the parser's reason.
    if (!parse.Figures)
        return "отчёт не читается, лист обследования не нарисован: " + parse.Reason;
    SheetInfo info;
    info.Version = ProgramVersion();
    info.Edition = edition;
    // Only the file name is kept, since the page names it as the source of its figures.
    info.ReportFile = PathText(reportFile.filename());
    // The folder beside the report, the parsed figures, the edition and the date taken from the
    // report's path are passed on to fill the remaining SheetInfo fields.
    AddFolderFigures(info, reportFile.parent_path(), *parse.Figures, edition,
                     ExaminationDateOf(reportFile));
    return WriteExaminationSheet(*parse.Figures, info, SheetFile(reportFile));
}

}  // namespace hokc
