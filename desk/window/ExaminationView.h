#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>

#include <optional>

#include "desk/model/ClientHistory.h"
#include "desk/model/FolderScanner.h"
#include "sheet/ExaminationSheet.h"

namespace hokc {

// The examination sheet painted straight onto the widget by the code that writes the PDF.
class SheetCanvas final : public QWidget {
    Q_OBJECT
public:
    explicit SheetCanvas(QWidget* parent);
    void SetSheet(std::shared_ptr<const ReportFigures> figures, const SheetInfo& info);
    void SetZoom(int percent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const ReportFigures> m_figures;
    SheetInfo m_info;
    int m_zoom = 100;
};

// Paints the one A4 page of the sheet onto any device: the widget, the printer.
void PaintSheetPage(QPainter& painter, const QRectF& page, const ReportFigures& figures,
                    const SheetInfo& info);

// The sheet's page in points (A4).
QSizeF SheetPagePoints();

// One examination: its sheet, its report's text, its 60 tasks, and its client's card and history.
class ExaminationView final : public QTabWidget {
    Q_OBJECT
public:
    explicit ExaminationView(QWidget* parent);

    // `examination` with its report's figures read, when it has them.
    void Show(const DeskExamination& examination, const FolderSnapshot& snapshot,
              const std::filesystem::path& folder);
    const std::optional<DeskExamination>& Current() const { return m_current; }
    SheetInfo CurrentSheetInfo() const { return m_info; }

signals:
    void EditCardRequested();

private:
    void ShowHistory(const FolderSnapshot& snapshot);
    // The change between the two examinations selected in the history, or the last two.
    void ShowChange();

    std::optional<DeskExamination> m_current;
    SheetInfo m_info;
    SheetCanvas* m_canvas = nullptr;
    QSpinBox* m_zoom = nullptr;
    QPlainTextEdit* m_report = nullptr;
    QTableWidget* m_tasks = nullptr;
    QLabel* m_card = nullptr;
    QPushButton* m_editCard = nullptr;
    QTableWidget* m_history = nullptr;
    QLabel* m_change = nullptr;
    std::vector<DeskExamination> m_historyRows;
    FolderEditions m_editions;
};

// What the sheet says beyond the report: version, edition, file, and what the folder adds (the
// client's card line, the band, the local norm), from what the last scan of the folder read.
SheetInfo SheetInfoFor(const DeskExamination& examination, const FolderSnapshot& snapshot,
                       const std::filesystem::path& folder);

}  // namespace hokc
