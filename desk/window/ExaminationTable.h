#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

#include <vector>

#include "desk/model/FolderScanner.h"

namespace hokc {

// The examinations of the folder as the desk's list shows them, one row each.
class ExaminationTable final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColTime,
        ColCode,
        ColName,
        ColAge,
        ColCorrect,
        ColN20,
        ColMinutes,
        ColStatus,
        ColEdition,
        ColStation,
        ColChecks,
        ColNote,
        ColumnCount
    };
    static constexpr int SortRole = Qt::UserRole;
    static constexpr int DateRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void SetSnapshot(FolderSnapshot snapshot);
    const FolderSnapshot& Snapshot() const { return m_snapshot; }
    const DeskExamination& Examination(int row) const {
        return m_snapshot.Examinations[std::size_t(row)];
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Texts as wide as the widest this column can show in the folder as it is, for the columns of
    // a fixed form: a date, a score, an age (any age, once the folder has client cards), the
    // statuses present. Empty for the texts that are the client's or the folder's own (code, name,
    // workstation, checks, note).
    QStringList WidestForms(int column) const;

private:
    FolderSnapshot m_snapshot;
};

// The age at testing as the list shows it; empty without a card or a birth date.
QString AgeAtTesting(const DeskExamination& examination, const ClientCardsFile& clients);

// The person checks in a few words for the list ("быстрых ответов: 12; lz −2,81"); empty when
// nothing is worth a second look.
QString ChecksText(const PersonCheck& check);

// Filters the list by code or name as the psychologist types, and by a date range.
class ExaminationFilter final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void SetText(const QString& text);
    void SetDates(const QDate& from, const QDate& to);  // null dates: no limit

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_text;
    QDate m_from;
    QDate m_to;
};

}  // namespace hokc
