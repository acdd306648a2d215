/*
 * Main window of the psychologist's desk over one results folder. It has a filtered, sorted list
 * of examinations with a view of the selected one, a page of examinations running or interrupted,
 * and menu actions for printing, PDF, client cards, item analysis, export and recovery. OpenFolder
 * builds a FolderScanner and a FolderWatcher, and every change the watcher reports leads to
 * Rescan. Rescan hands the new snapshot to the table model, finds the open examination again by
 * its report path and redraws the view only when that examination's signature changed. A timer
 * redraws the live page between scans, because elapsed times grow without any change in the
 * folder.
 */
#include "desk/window/DeskWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

#include "ItemAnalysis.h"
#include "RegisterReader.h"
#include "ScoredExport.h"
#include "StatsReport.h"
#include "desk/window/ClientCardDialog.h"
#include "results/ClientCards.h"
#include "results/ResultsFolder.h"
#include "sheet/ExaminationSheet.h"

namespace hokc {

namespace fs = std::filesystem;

namespace {

// Decodes the bytes as UTF-8 with an explicit length, so a zero byte inside the text does not end
// it.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Built from UTF-8 bytes through u8string, so non-ASCII folder names reach the path intact
// whatever the system's narrow encoding.
fs::path PathOf(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Negative times show as 0:00 and fractions are dropped. Minutes are not capped: 125.7 s gives
// "2:05" and 3725 s gives "62:05".
QString Clock(double seconds) {
    if (seconds < 0)
        seconds = 0;
    const int whole = int(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// Selectable and enabled but not editable, so the live table can be read and selected but not
// typed into.
QTableWidgetItem* Item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// What of the examination shown would make the view worth drawing again: its status and figures,
// its client's card, and the client's examinations.
std::string ViewSignature(const DeskExamination& e, const FolderSnapshot& snapshot) {
    // Status, edition and the register's correct count; a missing register row adds an empty
    // count.
    std::string signature = std::string(StatusText(e.Status)) + '|' + std::to_string(e.Edition) +
                            '|' + (e.Listed ? e.Listed->CorrectCount : std::string());
    // The card's whole formatted text is added, so editing any field on another station changes
    // the signature.
    if (const ClientCard* card = snapshot.Clients.Find(e.Code))
        signature += FormatClientCard(*card);
    // Each of the client's examinations adds its file name and status, so a new or finished
    // examination of the same client forces a redraw of the history.
    for (const DeskExamination& other : snapshot.Examinations) {
        if (other.Code == e.Code) {
            // Appended piece by piece: GCC 12 takes `"|" + std::string&&` for an overlapping
            // copy (-Wrestrict) in optimised builds.
            signature += '|';
            signature += PathText(other.File.filename());
            signature += StatusText(other.Status);
        }
    }
    return signature;
}

}  // namespace

DeskWindow::DeskWindow(DeskServices services, const fs::path& folder)
    : m_services(std::move(services)), m_filter(this) {
    setObjectName(QStringLiteral("DeskWindow"));
    setWindowTitle(QStringLiteral("HOKC-Raven — кабинет психолога"));
    // The proxy sorts by the table's SortRole values rather than the displayed text.
    m_filter.setSourceModel(&m_table);
    m_filter.setSortRole(ExaminationTable::SortRole);

    // The menus only capture this; the widgets their lambdas use are built below and are reached
    // only when an action fires.
    BuildMenus();
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("DeskPages"));
    m_pages->addTab(BuildListPage(), QStringLiteral("Обследования"));
    m_pages->addTab(BuildLivePage(), QStringLiteral("Сейчас"));
    setCentralWidget(m_pages);
    // BuildListPage must have run first, since it creates m_view; both the page tabs and the
    // view's tabs report each switch to the trace.
    for (QTabWidget* tabs : {m_pages, static_cast<QTabWidget*>(m_view)}) {
        connect(tabs, &QTabWidget::currentChanged, this,
                [this, tabs](int index) { Trace("tab " + tabs->tabText(index).toStdString()); });
    }
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("DeskStatus"));
    statusBar()->addWidget(m_status, 1);

    // Same interval as the folder check, so running times and the time since the last key advance
    // even while the folder is unchanged.
    connect(&m_liveTimer, &QTimer::timeout, this, &DeskWindow::ShowLive);
    m_liveTimer.start(m_services.CheckMs);
    // Called last among the setup steps, because its Rescan fills m_list, m_view, m_status and
    // m_live, which must exist by then.
    OpenFolder(folder);
    resize(1200, 800);
}

DeskWindow::~DeskWindow() = default;

void DeskWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->addAction(QStringLiteral("Открыть папку…"), this, &DeskWindow::ChooseFolder);
    file->addSeparator();
    QAction* print = file->addAction(QStringLiteral("Печать…"), this, &DeskWindow::PrintSheet);
    print->setShortcut(QKeySequence::Print);
    file->addAction(QStringLiteral("Сохранить PDF…"), this, &DeskWindow::SaveSheetPdf);
    file->addAction(QStringLiteral("Показать в папке"), this, &DeskWindow::ShowInFolder);
    file->addSeparator();
    file->addAction(QStringLiteral("Выход"), this, &QWidget::close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("Вид"));
    view->addAction(QStringLiteral("Обследования"), this, [this] { m_pages->setCurrentIndex(0); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    view->addAction(QStringLiteral("Сейчас"), this, [this] { m_pages->setCurrentIndex(1); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    QAction* history = view->addAction(QStringLiteral("Клиент и история"), this, [this] {
        m_pages->setCurrentIndex(0);
        // Switches to the view's fourth tab, the one this action's title names as client and
        // history.
        m_view->setCurrentIndex(3);
    });
    history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_3));
    view->addAction(QStringLiteral("Поиск"), this,
                    [this] {
                        m_pages->setCurrentIndex(0);
                        m_filterEdit->setFocus();
                        m_filterEdit->selectAll();
                    })
        ->setShortcut(QKeySequence::Find);

    QMenu* client = menuBar()->addMenu(QStringLiteral("Клиент"));
    client->addAction(QStringLiteral("Карточка клиента…"), this, &DeskWindow::EditCard)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));

    QMenu* analysis = menuBar()->addMenu(QStringLiteral("Анализ"));
    analysis->addAction(QStringLiteral("Анализ заданий…"), this, &DeskWindow::AnalyseItemsNow);
    analysis->addAction(QStringLiteral("Экспорт для R/SPSS…"), this, &DeskWindow::ExportScores);
}

QWidget* DeskWindow::BuildListPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    m_filterEdit = new QLineEdit(page);
    m_filterEdit->setObjectName(QStringLiteral("FilterEdit"));
    m_filterEdit->setPlaceholderText(QStringLiteral("Код или Ф. И. О."));
    m_filterEdit->setClearButtonEnabled(true);
    // Each keystroke refilters the list and traces the new row count.
    connect(m_filterEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filter.SetText(text);
        TraceRows();
    });
    // Enter in the search opens the first examination found.
    connect(m_filterEdit, &QLineEdit::returnPressed, this, [this] {
        // Nothing is opened when the filter leaves no rows; otherwise the top row of the sorted,
        // filtered list becomes current, which opens it through currentRowChanged.
        if (m_filter.rowCount() == 0)
            return;
        m_list->setFocus();
        m_list->setCurrentIndex(m_filter.index(0, 0));
    });
    m_useDates = new QCheckBox(QStringLiteral("Период с"), page);
    m_useDates->setObjectName(QStringLiteral("UseDates"));
    const QDate today = QDate::currentDate();
    // The period defaults to the last month up to today; it filters only while the check box is
    // ticked.
    m_from = new QDateEdit(today.addMonths(-1), page);
    m_from->setObjectName(QStringLiteral("DateFrom"));
    m_to = new QDateEdit(today, page);
    m_to->setObjectName(QStringLiteral("DateTo"));
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // Each change of either date re-applies the period, as does ticking the box.
        connect(edit, &QDateEdit::dateChanged, this, &DeskWindow::ApplyDates);
    }
    connect(m_useDates, &QCheckBox::toggled, this, &DeskWindow::ApplyDates);
    bar->addWidget(new QLabel(QStringLiteral("Поиск:"), page));
    bar->addWidget(m_filterEdit, 1);
    bar->addWidget(m_useDates);
    bar->addWidget(m_from);
    bar->addWidget(new QLabel(QStringLiteral("по"), page));
    bar->addWidget(m_to);
    layout->addLayout(bar);

    auto* split = new QSplitter(Qt::Vertical, page);
    m_list = new QTableView(split);
    m_list->setObjectName(QStringLiteral("ExaminationList"));
    m_list->setModel(&m_filter);
    m_list->setSortingEnabled(true);
    // Sorted by time descending, so the first filtered row is the newest examination; Rescan
    // relies on this when it opens one first.
    m_list->sortByColumn(ExaminationTable::ColTime, Qt::DescendingOrder);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 8);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setWordWrap(false);
    // The resizes FitListColumns makes set m_fitting and are not taken for sizing by hand. The
    // stretched last column is excluded because its width follows the window.
    connect(m_list->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int) {
                if (!m_fitting && column != ExaminationTable::ColumnCount - 1)
                    m_handSized.insert(column);
            });
    // The selection model exists only once setModel has run, so this connection must follow it.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DeskWindow::OpenSelected);
    // The view takes the lower part of the splitter, sharing the height 2 to 3 with the list.
    m_view = new ExaminationView(split);
    connect(m_view, &ExaminationView::EditCardRequested, this, &DeskWindow::EditCard);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    layout->addWidget(split, 1);
    return page;
}

QWidget* DeskWindow::BuildLivePage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // Ten columns, whose order ShowLive's column indexes follow.
    m_live = new QTableWidget(0, 10, page);
    m_live->setObjectName(QStringLiteral("LiveTable"));
    m_live->setHorizontalHeaderLabels(
        {QStringLiteral("Рабочее место"), QStringLiteral("Код"), QStringLiteral("Ф. И. О."),
         QStringLiteral("Этап"), QStringLiteral("Задание"), QStringLiteral("Отвечено"),
         QStringLiteral("Время теста"), QStringLiteral("20 минут"),
         QStringLiteral("С последней клавиши"), QStringLiteral("Состояние")});
    m_live->verticalHeader()->hide();
    m_live->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_live->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_live->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_live, 1);
    auto* row = new QHBoxLayout;
    // Enabled only while ShowLive finds an interrupted examination.
    m_recover = new QPushButton(QStringLiteral("Восстановить сейчас"), page);
    m_recover->setObjectName(QStringLiteral("RecoverNow"));
    m_recover->setToolTip(QStringLiteral(
        "Дописать отчёты прерванных обследований по их журналам, как это делает программа "
        "обследования при запуске"));
    connect(m_recover, &QPushButton::clicked, this, &DeskWindow::RecoverNow);
    row->addWidget(m_recover);
    row->addStretch();
    layout->addLayout(row);
    return page;
}

// A new scanner each time, so report and register caches of the previous folder are dropped.
void DeskWindow::OpenFolder(const fs::path& folder) {
    m_folder = folder;
    m_scanner = std::make_unique<FolderScanner>(folder);
    // The built-in key is set only when both a key function and a positive bank edition are given.
    if (m_services.BuiltInKey && m_services.BankEdition > 0) {
        if (const std::optional<AnswerKey> key = m_services.BuiltInKey())
            m_scanner->SetKey(m_services.BankEdition, *key);
    }
    // Deleting the old watcher, or nullptr on the first call, stops notifications about the folder
    // left behind.
    delete m_watcher;
    m_watcher = new FolderWatcher(folder, m_services.CheckMs, this);
    connect(m_watcher, &FolderWatcher::Changed, this, &DeskWindow::Rescan);
    // An empty open report makes the next Rescan treat the folder as new and select its newest
    // examination.
    m_openReport.clear();
    // Remembered in QSettings under "folder".
    QSettings().setValue(QStringLiteral("folder"), Q(PathText(folder)));
    // The folder first: the program's name ends the title, as Qt would add it again otherwise.
    setWindowTitle(QStringLiteral("%1 — HOKC-Raven — кабинет психолога").arg(Q(PathText(folder))));
    Rescan();
}

// Every column of the list as wide as what it can show, with no hand on the header: a column of a
// fixed form (a date, an age, a score, a status) as wide as its widest form, so that an age a card
// adds later or a status that changes is never cut; the others as wide as their contents, only
// ever wider as the folder changes; the note, the last, also takes what is left of the width. A
// column sized by hand is left as it was sized.
void DeskWindow::FitListColumns(bool first) {
    QHeaderView* header = m_list->horizontalHeader();
    const QFontMetrics metrics(m_list->font());
    // The item delegate's text margins on both sides, the grid line and a little air.
    const int margin =
        2 * (m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1) + 7;
    const QAbstractItemView* view = m_list;
    m_fitting = true;
    for (int column = 0; column < ExaminationTable::ColumnCount; ++column) {
        if (m_handSized.contains(column))
            continue;
        // The header's own hint is the floor, so a column is never narrower than its title.
        int width = header->sectionSizeHint(column);
        const QStringList forms = m_table.WidestForms(column);
        for (const QString& form : forms)
            width = std::max(width, metrics.horizontalAdvance(form) + margin);
        // A column without fixed forms takes its contents' width. After the first fit it never
        // shrinks below its current width, so widths do not jump as rows come and go.
        if (forms.isEmpty()) {
            width = std::max(width, view->sizeHintForColumn(column));
            if (!first)
                width = std::max(width, header->sectionSize(column));
        }
        // Resized only on a change; the resize fires sectionResized, which m_fitting keeps from
        // marking the column as sized by hand.
        if (width != header->sectionSize(column))
            header->resizeSection(column, width);
    }
    m_fitting = false;
}

// A cancelled dialog returns an empty string and the current folder stays open.
void DeskWindow::ChooseFolder() {
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Открыть папку…"),
                                                             Q(PathText(m_folder)));
    if (!chosen.isEmpty())
        OpenFolder(PathOf(chosen));
}

void DeskWindow::Rescan() {
    FolderSnapshot scanned = m_scanner->Scan();
    // Taken from the old snapshot, before SetSnapshot replaces it, so it can be compared with the
    // same examination in the new one.
    const std::string before =
        m_view->Current() ? ViewSignature(*m_view->Current(), m_table.Snapshot()) : "";
    m_table.SetSnapshot(std::move(scanned));
    const FolderSnapshot& snapshot = m_table.Snapshot();
    int shown = -1;
    // The open examination is found by its report path, since its row index can change between
    // scans.
    for (int row = 0; row < m_table.rowCount(); ++row) {
        if (!m_openReport.empty() && PathText(m_table.Examination(row).File) == m_openReport) {
            shown = row;
            break;
        }
    }
    // First means nothing opened yet and rows exist: the newest is selected, and currentRowChanged
    // opens it.
    const bool first = m_openReport.empty() && m_table.rowCount() > 0;
    FitListColumns(first);
    if (first) {
        m_list->setCurrentIndex(m_filter.index(0, 0));  // shows the newest
    } else if (shown >= 0) {
        const QModelIndex index = m_filter.mapFromSource(m_table.index(shown, 0));
        {
            // Signals are blocked, so reselecting the same row does not call OpenSelected and
            // redraw the view each scan.
            const QSignalBlocker block(m_list->selectionModel());
            m_list->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        const DeskExamination& e = m_table.Examination(shown);
        // Redrawn only when status, figures, card or history differ. If the open examination is
        // gone from the folder, nothing is reselected and the view keeps what it showed.
        if (ViewSignature(e, snapshot) != before)
            m_view->Show(WithFigures(e), snapshot, m_folder);
    }
    // Damaged files are counted apart: 12 entries with 2 damaged read "обследований 10; файлов с
    // ошибками: 2".
    int damaged = 0;
    for (const DeskExamination& e : snapshot.Examinations)
        damaged += e.Status == ExaminationStatus::Damaged;
    QString status = QStringLiteral("Папка %1: обследований %2")
                         .arg(Q(PathText(m_folder)))
                         .arg(int(snapshot.Examinations.size()) - damaged);
    if (damaged > 0)
        status += QStringLiteral("; файлов с ошибками: %1 (см. «Примечание»)").arg(damaged);
    // An unreadable folder replaces the whole message; a damaged clients.csv note may still be
    // appended after it.
    if (!snapshot.Error.empty())
        status = QStringLiteral("Папка не читается: %1").arg(Q(snapshot.Error));
    if (snapshot.Clients.Damaged())
        status += QStringLiteral(
                      "; clients.csv: %1 строк не прочитано, при сохранении карточки "
                      "файл будет отложен в clients.csv.damaged")
                      .arg(snapshot.Clients.Problems.size());
    m_status->setText(status);
    TraceRows();
    // The live page is refreshed at once rather than at the next timer tick.
    ShowLive();
}

void DeskWindow::Trace(const std::string& line) {
    // The trace hook is optional; without it tracing does nothing.
    if (m_services.Trace)
        m_services.Trace(line);
}

void DeskWindow::TraceRows() {
    Trace("rows " + std::to_string(m_filter.rowCount()));
}

// The live table is rebuilt from the last snapshot at each tick, with elapsed times measured
// against the current clock.
void DeskWindow::ShowLive() {
    const FolderSnapshot& snapshot = m_table.Snapshot();
    const fs::file_time_type now = fs::file_time_type::clock::now();
    std::vector<const DeskExamination*> live;
    for (const DeskExamination& e : snapshot.Examinations) {
        if (e.Status == ExaminationStatus::Running || e.Status == ExaminationStatus::Interrupted)
            live.push_back(&e);
    }
    m_live->setRowCount(int(live.size()));
    for (std::size_t i = 0; i < live.size(); ++i) {
        const DeskExamination& e = *live[i];
        const LiveProgress& p = e.Progress;
        const int row = int(i);
        const bool running = e.Status == ExaminationStatus::Running;
        m_live->setItem(row, 0, Item(Q(e.Station)));
        m_live->setItem(row, 1, Item(Q(e.Code)));
        m_live->setItem(row, 2, Item(Q(e.Name)));
        m_live->setItem(row, 3,
                        Item(p.InTest ? QStringLiteral("тест") : QStringLiteral("инструкция")));
        m_live->setItem(row, 4, Item(p.InTest ? QString::number(p.CurrentTask) : QString()));
        m_live->setItem(row, 5, Item(QString::number(p.Answered)));
        const std::optional<double> testSeconds = p.TestSeconds(now);
        const std::optional<double> sinceKey = p.SecondsSinceLastKey(now);
        // The times advance only for a running examination; an interrupted one shows these cells
        // blank.
        m_live->setItem(row, 6, Item(testSeconds && running ? Clock(*testSeconds) : QString()));
        // Twenty minutes count as passed when the journal says so or the test time reaches 1200 s;
        // this is also checked for interrupted examinations.
        m_live->setItem(
            row, 7,
            Item(p.Past20 || testSeconds.value_or(0.0) >= 1200.0 ? QStringLiteral("прошли")
                                                                 : QStringLiteral("нет")));
        m_live->setItem(row, 8, Item(sinceKey && running ? Clock(*sinceKey) : QString()));
        auto* state = Item(running ? QStringLiteral("идёт") : QStringLiteral("прервано"));
        if (!running)
            state->setForeground(QColor(0xb3, 0x3a, 0x2a));
        m_live->setItem(row, 9, state);
    }
    // One trace line per live examination, traced only when the set or its progress changes; the
    // last newline is cut, and an empty set traces as "live none".
    std::string liveTrace;
    for (const DeskExamination* e : live) {
        liveTrace += "live " + e->Code + " task " + std::to_string(e->Progress.CurrentTask) +
                     " answered " + std::to_string(e->Progress.Answered) + " " +
                     std::string(StatusText(e->Status)) + "\n";
    }
    if (liveTrace != m_lastLive) {
        m_lastLive = liveTrace;
        Trace(liveTrace.empty() ? "live none" : liveTrace.substr(0, liveTrace.size() - 1));
    }
    bool anyInterrupted = false;
    for (const DeskExamination* e : live)
        anyInterrupted |= e->Status == ExaminationStatus::Interrupted;
    m_recover->setEnabled(anyInterrupted);
}

void DeskWindow::ApplyDates() {
    // An unticked box passes empty dates, which lifts the period.
    if (m_useDates->isChecked())
        m_filter.SetDates(m_from->date(), m_to->date());
    else
        m_filter.SetDates({}, {});
}

// Works on a copy, so the table's snapshot stays as scanned. The scanner reads the report's
// figures only when not read yet, and a read error goes into the note only if the examination has
// none already.
DeskExamination DeskWindow::WithFigures(const DeskExamination& examination) {
    DeskExamination shown = examination;
    std::string error;
    shown.Figures = m_scanner->Figures(examination, error);
    if (!shown.Figures && !error.empty() && shown.Note.empty())
        shown.Note = error;
    return shown;
}

void DeskWindow::OpenSelected() {
    // Mapped from the filter's row to the table's row. It is invalid when nothing is current, and
    // then nothing opens.
    const QModelIndex index = m_filter.mapToSource(m_list->currentIndex());
    if (!index.isValid())
        return;
    const DeskExamination& e = m_table.Examination(index.row());
    // Recorded so the next Rescan can find and keep this examination selected.
    m_openReport = PathText(e.File);
    m_view->Show(WithFigures(e), m_table.Snapshot(), m_folder);
    Trace("open " + e.Code + " " + std::string(StatusText(e.Status)));
    Trace("age " + m_view->CurrentSheetInfo().Age);
    Trace("history " +
          std::to_string(ClientHistory(m_table.Snapshot().Examinations, e.Code).size()));
}

// Needs an examination with a client code; otherwise nothing happens.
void DeskWindow::EditCard() {
    const auto& current = m_view->Current();
    if (!current || current->Code.empty())
        return;
    const ClientCard* existing = m_table.Snapshot().Clients.Find(current->Code);
    // Without a stored card the comparison base holds only the code, and the form starts with the
    // name from the examination.
    ClientCard before;
    before.Code = current->Code;
    if (existing)
        before = *existing;
    ClientCard start = before;
    if (!existing)
        start.Name = current->Name;
    ClientCardDialog dialog(start, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Passing the card as it was and as edited lets SaveClientCards compare both with the file's
    // current content. It reports per field where another station changed it meanwhile, keeping
    // the value entered here.
    const ClientCardEdit edits[] = {{before, dialog.Card()}};
    const ClientCardsSave save = SaveClientCards(*m_services.Files, m_folder, edits);
    if (!save.Ok) {
        QMessageBox::warning(
            this, QStringLiteral("Карточка не сохранена"),
            QStringLiteral("Карточка клиента не сохранена: %1").arg(Q(save.Error)));
        return;
    }
    QStringList notes;
    // A damaged clients.csv was set aside; its problems are listed with their line numbers where
    // known.
    if (!save.SetAside.empty()) {
        QStringList problems;
        for (const ClientCardsProblem& p : save.SetAsideProblems)
            problems << (p.Line > 0 ? QStringLiteral("строка %1: %2").arg(p.Line).arg(Q(p.Reason))
                                    : Q(p.Reason));
        notes << QStringLiteral(
                     "Файл clients.csv был повреждён; его прежнее содержимое "
                     "сохранено в %1.\n%2")
                     .arg(Q(PathText(save.SetAside)), problems.join(QLatin1Char('\n')));
    }
    for (const ClientCardConflict& c : save.Conflicts) {
        notes << QStringLiteral(
                     "Поле «%1» карточки %2 тем временем изменили на другом рабочем "
                     "месте («%3»); сохранено ваше значение «%4».")
                     .arg(Q(std::string(ClientCardFieldTitle(c.Field))), Q(c.Code), Q(c.Theirs),
                          Q(c.Mine));
    }
    if (!notes.isEmpty())
        QMessageBox::information(this, QStringLiteral("Карточка сохранена"),
                                 notes.join(QStringLiteral("\n\n")));
    // Rescan picks up the saved card. The view is then shown again whatever the signature test
    // decided, so the age and card on the sheet follow the edit.
    Rescan();
    const auto& shown = m_view->Current();
    if (shown)
        m_view->Show(*shown, m_table.Snapshot(), m_folder);
    Trace("card saved " + before.Code);
    Trace("age " + m_view->CurrentSheetInfo().Age);
}

// Needs the current examination's figures; returns false when the painter cannot start on the
// printer or cannot finish.
bool DeskWindow::PaintOnPrinter(QPrinter& printer) {
    const auto& current = m_view->Current();
    if (!current || !current->Figures)
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF area(0, 0, printer.width(), printer.height());
    // One scale for both sides keeps the sheet's proportions. If the printable area is 1.5 times
    // the sheet's width but twice its height, the scale is 1.5 and the space is left below the
    // page.
    const double scale = std::min(area.width() / SheetPageWidth, area.height() / SheetPageHeight);
    const QRectF page(0, 0, SheetPageWidth * scale, SheetPageHeight * scale);
    PaintSheetPage(painter, page, *current->Figures, m_view->CurrentSheetInfo());
    return painter.end();
}

void DeskWindow::PrintSheet() {
    const auto& current = m_view->Current();
    if (!current || !current->Figures) {
        QMessageBox::information(this, QStringLiteral("Печать"),
                                 QStringLiteral("Выберите завершённое обследование."));
        return;
    }
    // Full page, so drawing starts at the paper's corner rather than inside the printer's margins.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    printer.setDocName(Q(PathText(current->Report.stem())));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать бланка"));
    // A cancelled print dialog ends quietly.
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!PaintOnPrinter(printer)) {
        QMessageBox::warning(this, QStringLiteral("Печать"),
                             QStringLiteral("Бланк не напечатан: принтер не принял задание."));
        return;
    }
    Trace("printed " + printer.outputFileName().toStdString());
}

void DeskWindow::SaveSheetPdf() {
    const auto& current = m_view->Current();
    if (!current || !current->Figures) {
        QMessageBox::information(this, QStringLiteral("Сохранить PDF"),
                                 QStringLiteral("Выберите завершённое обследование."));
        return;
    }
    // The suggested name is the sheet file SheetFile gives for the report.
    const QString suggested = Q(PathText(SheetFile(current->Report)));
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить PDF…"),
                                                        suggested, QStringLiteral("PDF (*.pdf)"));
    if (chosen.isEmpty())
        return;
    // An empty error string means the PDF was written.
    const std::string error =
        WriteExaminationSheet(*current->Figures, m_view->CurrentSheetInfo(), PathOf(chosen));
    if (!error.empty())
        QMessageBox::warning(this, QStringLiteral("Сохранить PDF"),
                             QStringLiteral("Бланк не сохранён: %1").arg(Q(error)));
}

void DeskWindow::ShowInFolder() {
    // Opens the folder with the system's handler for local folders.
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(PathText(m_folder))));
}

void DeskWindow::AnalyseItemsNow() {
    // Three steps and no cancel button. processEvents after each step lets the dialog paint, since
    // the work runs on the UI thread.
    QProgressDialog progress(QStringLiteral("Анализ заданий по реестру results.csv…"), QString(), 0,
                             3, this);
    progress.setWindowTitle(QStringLiteral("Анализ заданий"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    QApplication::processEvents();
    RegisterReadOptions options;
    const std::string edition = std::to_string(m_services.BankEdition);
    options.Edition = edition;
    // Only rows of the program's own edition are read, since only that edition has the built-in
    // key.
    const RegisterContents contents = ReadRegisterFile(m_folder / RegisterFileName, options);
    progress.setValue(1);
    QApplication::processEvents();
    const std::optional<AnswerKey> key = m_services.BuiltInKey();
    // A missing key is reported as "нет ключа"; a register error shows its reason.
    if (!contents.Error.empty() || !key) {
        progress.cancel();
        QMessageBox::warning(this, QStringLiteral("Анализ заданий"),
                             QStringLiteral("Реестр не прочитан: %1")
                                 .arg(Q(contents.Error.empty() ? "нет ключа" : contents.Reason)));
        return;
    }
    std::vector<const RegisterExamination*> rows;
    for (const RegisterExamination& row : contents.Rows)
        rows.push_back(&row);
    const ItemAnalysis analysis = AnalyseItems(rows, *key, MinReliabilityExaminations);
    progress.setValue(2);
    QApplication::processEvents();
    StatsSource source;
    source.RegisterFile = std::string(RegisterFileName);
    source.Edition = edition;
    source.KeySource = "встроенный ключ программы (издание " + edition + ")";
    source.Notes = contents.Notes;
    // Rows of other editions are left out of the analysis and counted as notes in the report.
    for (const auto& [other, count] : contents.Editions) {
        if (other != edition)
            source.Notes.push_back("Не учтено строк издания " + other + ": " +
                                   std::to_string(count) + " — их задания другие.");
    }
    // One file per edition in the temporary folder, so each run overwrites the previous one.
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QStringLiteral("hokc-raven-items-%1.html").arg(Q(edition)));
    QFile out(file);
    const std::string html = StatsHtml(analysis, source);
    // Fails unless all bytes are written and flushed; the dialog is then closed and the error
    // shown.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(html.data(), qint64(html.size())) != qint64(html.size()) || !out.flush()) {
        progress.cancel();
        QMessageBox::warning(this, QStringLiteral("Анализ заданий"),
                             QStringLiteral("Отчёт не записан: %1").arg(out.errorString()));
        return;
    }
    out.close();
    progress.setValue(3);
    m_status->setText(QStringLiteral("Анализ заданий: %1").arg(file));
    // The report opens with the system's handler for HTML files.
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void DeskWindow::ExportScores() {
    const QString title = QStringLiteral("Экспорт для R/SPSS");
    const std::string edition = std::to_string(m_services.BankEdition);
    const std::optional<AnswerKey> key = m_services.BuiltInKey();
    RegisterReadOptions options;
    options.Edition = edition;
    // Read the same way as for the item analysis: only the program's edition, with the built-in
    // key.
    const RegisterContents contents = ReadRegisterFile(m_folder / RegisterFileName, options);
    if (!contents.Error.empty() || !key) {
        QMessageBox::warning(this, title,
                             QStringLiteral("Реестр не прочитан: %1")
                                 .arg(Q(contents.Error.empty() ? "нет ключа" : contents.Reason)));
        return;
    }
    // The default name in the results folder carries the edition, as scores-e7.csv for edition 7.
    const QString suggested =
        QDir(Q(PathText(m_folder))).filePath(QStringLiteral("scores-e%1.csv").arg(Q(edition)));
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт для R/SPSS…"),
                                                        suggested, QStringLiteral("CSV (*.csv)"));
    if (chosen.isEmpty())
        return;
    std::vector<const RegisterExamination*> rows;
    for (const RegisterExamination& row : contents.Rows)
        rows.push_back(&row);
    // Personal data for the rows comes from the client cards file.
    const std::vector<ExportPerson> persons = PersonsOf(rows, m_folder / ClientCardsFileName);
    const std::string csv = ScoredMatrixCsv(
        rows, persons, *key, m_services.Settings ? m_services.Settings->DecimalSeparator() : ",");
    // Written whole or not at all: a cut file would load in R as a shorter register.
    QSaveFile out(chosen);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(csv.data(), qint64(csv.size())) != qint64(csv.size()) || !out.commit()) {
        QMessageBox::warning(this, title,
                             QStringLiteral("Файл не записан: %1").arg(out.errorString()));
        return;
    }
    m_status->setText(QStringLiteral("Экспорт для R/SPSS: %1").arg(chosen));
}

void DeskWindow::RecoverNow() {
    const std::optional<AnswerKey> key = m_services.BuiltInKey();
    // Recovery needs both the built-in key and the settings; without either the button does
    // nothing.
    if (!key || !m_services.Settings)
        return;
    QStringList failures;
    // Each file that cannot be recovered adds its path and reason to the message.
    ResultsFolder folder(m_folder, *m_services.Files, *m_services.Settings,
                         [&](const fs::path& path, const std::string& reason) {
                             failures << Q(PathText(path) + ": " + reason);
                         });
    // After each report is recovered, its sheet is written beside it, for the report's edition or
    // the program's own when it gives none. A report that cannot be read gets no sheet.
    folder.SetCompletedHandler([this](const fs::path& report, int edition) {
        std::string text, error;
        bool missing = false;
        if (ReadWholeFile(report, text, missing, error)) {
            WriteSheetBesideReport(report, ReportTextLines(text),
                                   std::to_string(edition > 0 ? edition : m_services.BankEdition));
        }
    });
    const int recovered = folder.RecoverInterrupted(*key);
    QString message = QStringLiteral("Восстановлено обследований: %1.").arg(recovered);
    if (!failures.isEmpty())
        message += QStringLiteral("\n") + failures.join(QLatin1Char('\n'));
    m_status->setText(message);
    // The rescan moves recovered examinations out of the live page and into the list.
    Rescan();
}

}  // namespace hokc
