/*
 * Builds the tabbed view of one examination and the canvas that paints its sheet. Show is the
 * entry point: it stores the examination, derives the sheet's extra lines through SheetInfoFor,
 * hands the figures to SheetCanvas, loads the report text, fills the task table and the client
 * card summary, and then calls ShowHistory. ShowHistory keeps copies of the client's history rows
 * and the folder's editions, so that ShowChange can run later from selection signals without the
 * snapshot. PaintSheetPage maps the sheet's own coordinate space onto any rectangle, so the same
 * drawing serves the on-screen canvas and any other paint device.
 */
#include "desk/window/ExaminationView.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPageSize>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "desk/window/ClientCardDialog.h"
#include "desk/window/ExaminationTable.h"
#include "results/ResultsFolder.h"
#include "sheet/ProgramVersion.h"
#include "sheet/SheetFolderFigures.h"

namespace hokc {

namespace {

// Reads the bytes as UTF-8 using the string's own length rather than stopping at a terminating
// null.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Shows numbers with a decimal comma, e.g. Fixed(1.5, 2) gives "1,50".
QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Cells are selectable but lack the editable flag, so no table in this view can be edited in
// place; each table takes ownership of the item on setItem.
QTableWidgetItem* Item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

// save and restore keep the viewport and window changes from leaking into the caller's later
// drawing; setting the window to SheetPageWidth by SheetPageHeight lets the sheet draw in its
// fixed units, scaled to whatever rectangle `page` is.
void PaintSheetPage(QPainter& painter, const QRectF& page, const ReportFigures& figures,
                    const SheetInfo& info) {
    painter.save();
    painter.setViewport(page.toRect());
    painter.setWindow(0, 0, SheetPageWidth, SheetPageHeight);
    PaintExaminationSheet(painter, figures, info);
    painter.restore();
}

// Points are 1/72 inch; SetZoom turns them into pixels with the screen's logical DPI.
QSizeF SheetPagePoints() {
    return QPageSize(QPageSize::A4).size(QPageSize::Point);
}

// Edition 0 or below is shown as "не указано". Without figures only the version, edition, file
// name and recovery flag are set. With figures, an edition found in the snapshot supplies the
// folder figures; otherwise they are read from the folder using the edition number as text, or an
// empty key.
SheetInfo SheetInfoFor(const DeskExamination& examination, const FolderSnapshot& snapshot,
                       const std::filesystem::path& folder) {
    SheetInfo info;
    info.Version = ProgramVersion();
    info.Edition = examination.Edition > 0 ? std::to_string(examination.Edition) : "не указано";
    info.ReportFile = PathText(examination.Report.filename());
    info.Recovered = examination.Status == ExaminationStatus::Recovered;
    if (!examination.Figures)
        return info;
    const std::string date = ExaminationDateOf(examination.Report);
    const auto edition = snapshot.Editions.find(examination.Edition);
    if (edition != snapshot.Editions.end()) {
        AddFolderFigures(info, snapshot.Clients, *edition->second, *examination.Figures, date);
    } else {
        // An edition whose key the scan found nowhere: the report's own key.
        AddFolderFigures(
            info, folder, *examination.Figures,
            examination.Edition > 0 ? std::to_string(examination.Edition) : std::string(), date);
    }
    return info;
}

SheetCanvas::SheetCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SheetCanvas"));
    setAutoFillBackground(true);
    // Sizes the widget before its first paint, matching the spin box's starting value of 100.
    SetZoom(100);
}

void SheetCanvas::SetSheet(std::shared_ptr<const ReportFigures> figures, const SheetInfo& info) {
    m_figures = std::move(figures);
    m_info = info;
    update();
}

void SheetCanvas::SetZoom(int percent) {
    m_zoom = percent;
    // E.g. A4 is 595 by 842 points; at 96 dpi and 100 % that scales by 96/72 to about 793 by 1123
    // pixels, plus 24 for the 12-pixel margin on each side.
    const QSizeF page = SheetPagePoints() * (logicalDpiX() / 72.0) * (m_zoom / 100.0);
    // A fixed size makes the surrounding scroll area scroll rather than squeeze the page.
    setFixedSize(page.toSize() + QSize(24, 24));
    update();
}

void SheetCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    // The 12-pixel inset matches the 24 pixels SetZoom adds, leaving a grey border around the
    // white page.
    const QRectF page(12, 12, width() - 24, height() - 24);
    painter.fillRect(page, Qt::white);
    // An examination without figures shows only this message on the blank page.
    if (!m_figures) {
        painter.drawText(page, Qt::AlignCenter,
                         QStringLiteral("Отчёт обследования неполный: бланка нет"));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PaintSheetPage(painter, page, *m_figures, m_info);
}

ExaminationView::ExaminationView(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("ExaminationView"));

    auto* sheetPage = new QWidget(this);
    auto* sheetLayout = new QVBoxLayout(sheetPage);
    auto* zoomRow = new QHBoxLayout;
    m_zoom = new QSpinBox(sheetPage);
    m_zoom->setObjectName(QStringLiteral("SheetZoom"));
    // Zoom runs from 25 % to 400 % in steps of 25.
    m_zoom->setRange(25, 400);
    m_zoom->setSingleStep(25);
    m_zoom->setSuffix(QStringLiteral(" %"));
    m_zoom->setValue(100);
    zoomRow->addWidget(new QLabel(QStringLiteral("Масштаб:"), sheetPage));
    zoomRow->addWidget(m_zoom);
    zoomRow->addStretch();
    sheetLayout->addLayout(zoomRow);
    auto* scroll = new QScrollArea(sheetPage);
    m_canvas = new SheetCanvas(scroll);
    scroll->setWidget(m_canvas);
    scroll->setAlignment(Qt::AlignHCenter);
    sheetLayout->addWidget(scroll);
    // Each spin box change resizes and repaints the canvas directly.
    connect(m_zoom, &QSpinBox::valueChanged, m_canvas, &SheetCanvas::SetZoom);
    addTab(sheetPage, QStringLiteral("Бланк"));

    m_report = new QPlainTextEdit(this);
    m_report->setObjectName(QStringLiteral("ReportText"));
    m_report->setReadOnly(true);
    m_report->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    m_report->setFont(mono);
    addTab(m_report, QStringLiteral("Отчёт"));

    // One fixed row per task; the five columns match the labels below.
    m_tasks = new QTableWidget(TaskCount, 5, this);
    m_tasks->setObjectName(QStringLiteral("TaskTable"));
    m_tasks->setHorizontalHeaderLabels({QStringLiteral("Задание"), QStringLiteral("Ответ"),
                                        QStringLiteral("Ключ"), QStringLiteral("Время, с"),
                                        QStringLiteral("Итог")});
    m_tasks->verticalHeader()->hide();
    m_tasks->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    addTab(m_tasks, QStringLiteral("Задания"));

    auto* clientPage = new QWidget(this);
    auto* clientLayout = new QVBoxLayout(clientPage);
    m_card = new QLabel(clientPage);
    m_card->setObjectName(QStringLiteral("CardSummary"));
    m_card->setWordWrap(true);
    m_card->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_editCard = new QPushButton(QStringLiteral("Карточка клиента…"), clientPage);
    m_editCard->setObjectName(QStringLiteral("EditCardButton"));
    // The button only forwards its click as EditCardRequested; what happens then is up to whoever
    // connects to that signal.
    connect(m_editCard, &QPushButton::clicked, this, &ExaminationView::EditCardRequested);
    auto* cardRow = new QHBoxLayout;
    cardRow->addWidget(m_card, 1);
    cardRow->addWidget(m_editCard, 0, Qt::AlignTop);
    clientLayout->addLayout(cardRow);
    clientLayout->addWidget(new QLabel(QStringLiteral("<b>История обследований</b>"), clientPage));
    m_history = new QTableWidget(0, 7, clientPage);
    m_history->setObjectName(QStringLiteral("HistoryTable"));
    m_history->setHorizontalHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Интервал"),
                                          QStringLiteral("Возраст"), QStringLiteral("N общее"),
                                          QStringLiteral("N20"), QStringLiteral("Tcp, с"),
                                          QStringLiteral("Издание")});
    m_history->verticalHeader()->hide();
    m_history->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Whole-row, extended selection lets the user pick two examinations; each change recomputes
    // the comparison through ShowChange.
    m_history->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_history->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_history->setToolTip(QStringLiteral("Выделите два обследования, чтобы сравнить их"));
    connect(m_history, &QTableWidget::itemSelectionChanged, this, &ExaminationView::ShowChange);
    clientLayout->addWidget(m_history, 1);
    m_change = new QLabel(clientPage);
    m_change->setObjectName(QStringLiteral("HistoryChange"));
    m_change->setWordWrap(true);
    clientLayout->addWidget(m_change);
    addTab(clientPage, QStringLiteral("Клиент и история"));
}

void ExaminationView::Show(const DeskExamination& e, const FolderSnapshot& snapshot,
                           const std::filesystem::path& folder) {
    // m_current is set first because ShowHistory reads its Code.
    m_current = e;
    m_info = SheetInfoFor(e, snapshot, folder);
    m_canvas->SetSheet(e.Figures, m_info);

    QString text;
    QFile file(Q(PathText(e.Report)));
    // Report file text when the path is non-empty and opens, otherwise the examination's note,
    // otherwise an empty text.
    if (!e.Report.empty() && file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    else if (!e.Note.empty())
        text = Q(e.Note);
    m_report->setPlainText(text);

    for (int task = 1; task <= TaskCount; ++task) {
        const int row = task - 1;
        m_tasks->setItem(row, 0, Item(QString::number(task)));
        // Without figures the other cells are overwritten with empty items so values from the
        // previously shown examination do not remain.
        if (!e.Figures) {
            for (int column = 1; column < 5; ++column)
                m_tasks->setItem(row, column, Item(QString()));
            continue;
        }
        const ReportTask& t = e.Figures->Tasks[std::size_t(row)];
        // Answer -1 means no answer; a task with neither an answer nor a positive time counts as
        // not presented.
        const bool presented = t.Answer != -1 || t.Time > 0.0;
        m_tasks->setItem(row, 1,
                         Item(t.Answer == -1 ? QStringLiteral("—") : QString::number(t.Answer)));
        m_tasks->setItem(row, 2, Item(QString::number(t.Key)));
        m_tasks->setItem(row, 3, Item(Q(t.TimeText)));
        // Three cases: an answer gives right or wrong; no answer but time spent gives "нет
        // ответа"; neither gives "не предъявлено". Only answered tasks get a colour, blue for
        // right, red for wrong.
        const QString verdict =
            t.Answer != -1 ? (t.Right() ? QStringLiteral("верно") : QStringLiteral("неверно"))
            : presented ? QStringLiteral("нет ответа")
                        : QStringLiteral("не предъявлено");
        auto* item = Item(verdict);
        if (t.Answer != -1)
            item->setForeground(t.Right() ? QColor(0x2b, 0x5f, 0x8c) : QColor(0xb3, 0x3a, 0x2a));
        m_tasks->setItem(row, 4, item);
    }

    const ClientCard* card = snapshot.Clients.Find(e.Code);
    QStringList lines;
    // The label renders rich text because of the <b> tags, so the card's free text is HTML-escaped
    // before it goes in.
    lines << QStringLiteral("<b>Код:</b> %1").arg(Q(e.Code).toHtmlEscaped());
    if (card) {
        lines << QStringLiteral("<b>Ф. И. О.:</b> %1").arg(Q(card->Name).toHtmlEscaped());
        const QString age = AgeAtTesting(e, snapshot.Clients);
        lines << QStringLiteral("<b>Дата рождения:</b> %1%2")
                     .arg(ShownDate(card->BirthDate),
                          age.isEmpty()
                              ? QString()
                              : QStringLiteral(" (возраст на дату обследования: %1)").arg(age));
        lines << QStringLiteral("<b>Пол:</b> %1").arg(Q(card->Sex));
        lines << QStringLiteral("<b>Образование:</b> %1 %2")
                     .arg(Q(card->Education).toHtmlEscaped(),
                          Q(card->EducationNote).toHtmlEscaped());
        lines << QStringLiteral("<b>Психолог:</b> %1").arg(Q(card->Examiner).toHtmlEscaped());
        lines << QStringLiteral("<b>Причина направления:</b> %1")
                     .arg(Q(card->Referral).toHtmlEscaped());
        lines << QStringLiteral("<b>Заметки:</b> %1").arg(Q(card->Notes).toHtmlEscaped());
    } else {
        lines << QStringLiteral("Карточки клиента нет: возраст не известен.");
    }
    m_card->setText(lines.join(QStringLiteral("<br>")));
    // Without a code there is no card to edit, so the button is disabled.
    m_editCard->setEnabled(!e.Code.empty());
    ShowHistory(snapshot);
}

void ExaminationView::ShowHistory(const FolderSnapshot& snapshot) {
    const std::vector<DeskExamination> history =
        ClientHistory(snapshot.Examinations, m_current->Code);
    // Blocking signals keeps ShowChange from firing while rows are rebuilt against the old
    // m_historyRows; it is called explicitly at the end, once the copies are current.
    const QSignalBlocker block(m_history);
    m_history->clearSelection();
    m_history->setRowCount(int(history.size()));
    for (std::size_t i = 0; i < history.size(); ++i) {
        const DeskExamination& h = history[i];
        const int row = int(i);
        m_history->setItem(row, 0, Item(Q(ShownTime(h.Start))));
        QString interval;
        if (i > 0) {
            // Days since the previous row, rounded down: 36 hours gives 1.5 and shows "1 дн."; the
            // first row has no interval.
            const double days = SecondsBetween(*history[i - 1].Start, *h.Start) / 86400.0;
            interval = QStringLiteral("%1 дн.").arg(std::floor(days));
        }
        m_history->setItem(row, 1, Item(interval));
        m_history->setItem(row, 2, Item(AgeAtTesting(h, snapshot.Clients)));
        m_history->setItem(row, 3, Item(Q(h.Listed->CorrectCount)));
        m_history->setItem(row, 4, Item(Q(h.Listed->N20)));
        m_history->setItem(row, 5, Item(Q(h.Listed->MeanTime)));
        m_history->setItem(row, 6, Item(h.Edition > 0 ? QString::number(h.Edition) : QString()));
    }
    // Kept so that ShowChange, run later from a selection signal, still has the rows and editions
    // of the examination now shown.
    m_historyRows = history;
    m_editions = snapshot.Editions;
    ShowChange();
}

void ExaminationView::ShowChange() {
    const std::vector<DeskExamination>& history = m_historyRows;
    std::vector<int> chosen;
    // Only rows that exist in the stored history are taken.
    for (const QModelIndex& index : m_history->selectionModel()->selectedRows()) {
        if (std::size_t(index.row()) < history.size())
            chosen.push_back(index.row());
    }
    // Sorting makes the lower row the earlier examination of the pair.
    std::sort(chosen.begin(), chosen.end());
    // Anything other than exactly two selected rows falls back to the last two; with fewer than
    // two rows there is nothing to compare.
    if (chosen.size() != 2 && history.size() >= 2)
        chosen = {int(history.size()) - 2, int(history.size()) - 1};
    QStringList text;
    if (chosen.size() == 2) {
        const DeskExamination& earlier = history[std::size_t(chosen[0])];
        const DeskExamination& later = history[std::size_t(chosen[1])];
        // The reliability comes from the later examination's edition.
        const ScoreChange change =
            CompareExaminations(earlier, later, ReliabilityFor(m_editions, later));
        if (change.Comparable) {
            // Positive differences get an explicit "+"; negative ones already carry their minus
            // sign.
            text << QStringLiteral("<b>Изменение N общее</b> с %1 по %2: %3%4")
                        .arg(Q(ShownTime(earlier.Start)), Q(ShownTime(later.Start)),
                             change.Difference > 0 ? QStringLiteral("+") : QString(),
                             QString::number(change.Difference));
            if (change.Rci) {
                text << QStringLiteral("Индекс надёжного изменения RCI = %1 (%2)")
                            .arg(Fixed(*change.Rci, 2),
                                 std::abs(*change.Rci) >= 1.96
                                     ? QStringLiteral("изменение надёжно, p < 0,05")
                                     : QStringLiteral("изменение в пределах ошибки измерения"));
            }
        }
        // Notes are shown even when the pair is not comparable.
        for (const std::string& note : change.Notes)
            text << Q(note);
    } else {
        text << QStringLiteral("Одно обследование: сравнивать не с чем.");
    }
    m_change->setText(text.join(QStringLiteral("<br>")));
}

}  // namespace hokc
