/*
 * Presents the examinations of one folder snapshot as rows of a Qt table model and filters them
 * through a proxy. Each cell answers three kinds of request. DisplayRole gives the shown text,
 * SortRole gives a number to sort by, and DateRole gives the start date for filtering. SetSnapshot
 * swaps in a new snapshot as a full model reset. ExaminationFilter then hides rows by the code or
 * name text and an optional date range, reading them back through the model's own roles.
 * WidestForms supplies sample texts so the columns can be sized to fit.
 */
#include "desk/window/ExaminationTable.h"

#include <QBrush>
#include <QColor>
#include <QStringList>

#include <array>

#include "results/ResultsFolder.h"
#include "sheet/SheetFolderFigures.h"

namespace hokc {

namespace {

// Takes the length from the string itself rather than stopping at the first zero byte.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The report's number texts ("20,0") as numbers for sorting.
double Value(const std::string& text) {
    QString number = Q(text);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : -1.0;
}

}  // namespace

// Joins only the checks that reach their limits. For example, option 2 chosen 7 times from task 10
// gives "вариант 2 подряд: 7 (10–16)". When nothing is flagged, the text is empty.
QString ChecksText(const PersonCheck& check) {
    QStringList parts;
    if (check.Fast >= ManyFastAnswers)
        parts << QStringLiteral("быстрых ответов: %1").arg(check.Fast);
    if (check.LongestRun >= LongRun) {
        parts << QStringLiteral("вариант %1 подряд: %2 (%3–%4)")
                     .arg(check.RunOption)
                     .arg(check.LongestRun)
                     .arg(check.RunFirst)
                     .arg(check.RunFirst + check.LongestRun - 1);
    }
    // lz is shown with two decimals, a comma and a true minus sign, so -2.5 becomes "−2,50".
    if (check.Lz && *check.Lz < MisfitBelow) {
        parts << QStringLiteral("lz = %1").arg(QString::number(*check.Lz, 'f', 2)
                                                   .replace(QLatin1Char('.'), QLatin1Char(','))
                                                   .replace(QLatin1Char('-'), QChar(0x2212)));
    }
    return parts.join(QStringLiteral("; "));
}

// Empty when the code has no card, the start is unknown, or AgeAt finds no age.
QString AgeAtTesting(const DeskExamination& examination, const ClientCardsFile& clients) {
    const ClientCard* card = clients.Find(examination.Code);
    if (!card || !examination.Start)
        return {};
    const std::optional<Age> age = AgeAt(card->BirthDate, *examination.Start);
    return age ? Q(AgeText(age->Years, age->Months)) : QString();
}

// The reset makes the views and the filter ask for every row again. The snapshot is moved in, not
// copied.
void ExaminationTable::SetSnapshot(FolderSnapshot snapshot) {
    beginResetModel();
    m_snapshot = std::move(snapshot);
    endResetModel();
}

int ExaminationTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_snapshot.Examinations.size());
}

int ExaminationTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ExaminationTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const DeskExamination& e = Examination(index.row());
    // Null when the list holds no figures for this examination. The figure columns are then blank
    // and sort as -1.
    const ListedFigures* f = e.Listed ? &*e.Listed : nullptr;
    // Answered for any column. The filter reads it from column 0.
    if (role == DateRole) {
        return e.Start ? QDate(e.Start->Year, e.Start->Month, e.Start->Day) : QDate();
    }
    // Damaged examinations are drawn in red in every column.
    if (role == Qt::ForegroundRole && e.Status == ExaminationStatus::Damaged)
        return QBrush(QColor(0xb3, 0x3a, 0x2a));
    if (role == Qt::ToolTipRole && index.column() == ColNote)
        return Q(PathText(e.File) + "\n" + e.Note);
    // Each check note goes on its own line of the tooltip.
    if (role == Qt::ToolTipRole && index.column() == ColChecks && e.Checks &&
        !e.Checks->Notes.empty()) {
        std::string notes;
        for (const std::string& note : e.Checks->Notes)
            notes += (notes.empty() ? "" : "\n") + note;
        return Q(notes);
    }
    if (role != Qt::DisplayRole && role != SortRole)
        return {};
    const bool sort = role == SortRole;
    switch (index.column()) {
        case ColTime:
            if (sort) {  // a number: ten thousand rows are sorted by it at every change
                // Packs the start into one number, so 2026-12-28 23:58:58 becomes 20261228235858
                // and numeric order is time order.
                const LocalDateTime t = e.Start.value_or(LocalDateTime{0, 0, 0});
                return ((((qint64(t.Year) * 100 + t.Month) * 100 + t.Day) * 100 + t.Hour) * 100 +
                        t.Minute) *
                           100 +
                       t.Second;
            }
            return Q(ShownTime(e.Start));
        case ColCode:
            return Q(e.Code);
        case ColName:
            return Q(e.Name);
        case ColAge: {
            const ClientCard* card = m_snapshot.Clients.Find(e.Code);
            // Age sorts in months, so 7 years 3 months is 87. Without a card or start the key is
            // -1.
            if (sort && card && e.Start) {
                const auto age = AgeAt(card->BirthDate, *e.Start);
                return age ? age->Years * 12 + age->Months : -1;
            }
            return sort ? -1 : QVariant(AgeAtTesting(e, m_snapshot.Clients));
        }
        case ColCorrect:
            // Shows the report's text as it is, but sorts by its numeric value.
            return f ? (sort ? QVariant(Value(f->CorrectCount)) : QVariant(Q(f->CorrectCount)))
                     : QVariant(sort ? QVariant(-1.0) : QVariant());
        case ColN20:
            return f ? (sort ? QVariant(Value(f->N20)) : QVariant(Q(f->N20)))
                     : QVariant(sort ? QVariant(-1.0) : QVariant());
        case ColMinutes:
            return f ? (sort ? QVariant(Value(f->TestMinutes)) : QVariant(Q(f->TestMinutes)))
                     : QVariant(sort ? QVariant(-1.0) : QVariant());
        case ColStatus:
            return Q(std::string(StatusText(e.Status)));
        case ColEdition:
            // An edition of zero or less is blank and sorts as 0.
            return e.Edition > 0 ? QVariant(e.Edition) : (sort ? QVariant(0) : QVariant());
        case ColStation:
            return Q(e.Station);
        case ColChecks:
            if (sort)
                return e.Checks ? int(e.Checks->Notes.size()) : -1;
            return e.Checks ? ChecksText(*e.Checks) : QString();
        case ColNote:
            // For a damaged examination, the file name is put before the note so the row shows
            // which file failed.
            return e.Status == ExaminationStatus::Damaged
                       ? Q(PathText(e.File.filename()) + ": " + e.Note)
                       : Q(e.Note);
        default:
            return {};
    }
}

QVariant ExaminationTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles are in column order, one per column.
    static const char* const kTitles[ColumnCount] = {
        "Дата и время", "Код",       "Ф. И. О.", "Возраст",       "N общее",  "N20",
        "T-выполнения", "Состояние", "Издание",  "Рабочее место", "Проверки", "Примечание"};
    return QString::fromUtf8(kTitles[section]);
}

// The texts that the column's widest value could take, used for fitting its width. An empty list
// gives no sample.
QStringList ExaminationTable::WidestForms(int column) const {
    QStringList forms;
    switch (column) {
        case ColTime:
            forms << Q(ShownTime(LocalDateTime{2026, 12, 28, 23, 58, 58, 0}));
            break;
        case ColAge:
            if (!m_snapshot.Clients.Cards.empty()) {
                // Ages are only sampled when some client card exists, from 0 to 120 years with 11
                // months each.
                for (int years = 0; years <= 120; ++years)
                    forms << Q(AgeText(years, 11));
            }
            break;
        case ColCorrect:
        case ColN20:
            forms << QStringLiteral("60");
            break;
        case ColMinutes:
            forms << QStringLiteral("999,9");
            break;
        case ColStatus: {
            // Only statuses that occur in the snapshot are offered, each indexed by its enum
            // value.
            std::array<bool, 6> present{};
            for (const DeskExamination& e : m_snapshot.Examinations)
                present[std::size_t(e.Status)] = true;
            for (std::size_t status = 0; status < present.size(); ++status) {
                if (present[status])
                    forms << Q(std::string(StatusText(ExaminationStatus(status))));
            }
            break;
        }
        case ColEdition:
            forms << QStringLiteral("99");
            break;
        default:
            break;
    }
    return forms;
}

void ExaminationFilter::SetText(const QString& text) {
    // Trimming keeps stray spaces from blocking a match, and invalidateFilter reruns the filter
    // over every row.
    m_text = text.trimmed();
    invalidateFilter();
}

void ExaminationFilter::SetDates(const QDate& from, const QDate& to) {
    m_from = from;
    m_to = to;
    invalidateFilter();
}

bool ExaminationFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QAbstractItemModel* model = sourceModel();
    // A row passes when its code or its name contains the text, ignoring case.
    if (!m_text.isEmpty()) {
        const QString code =
            model->index(sourceRow, ExaminationTable::ColCode, sourceParent).data().toString();
        const QString name =
            model->index(sourceRow, ExaminationTable::ColName, sourceParent).data().toString();
        if (!code.contains(m_text, Qt::CaseInsensitive) &&
            !name.contains(m_text, Qt::CaseInsensitive))
            return false;
    }
    // An invalid bound leaves that side open, and the bounds themselves are included. Once either
    // bound is set, rows without a start date are hidden.
    if (m_from.isValid() || m_to.isValid()) {
        const QDate date =
            model->index(sourceRow, 0, sourceParent).data(ExaminationTable::DateRole).toDate();
        if (!date.isValid() || (m_from.isValid() && date < m_from) ||
            (m_to.isValid() && date > m_to))
            return false;
    }
    return true;
}

}  // namespace hokc
