#pragma once

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "core/RegionalSettings.h"
#include "desk/model/FolderScanner.h"
#include "desk/model/FolderWatcher.h"
#include "desk/window/ExaminationTable.h"
#include "desk/window/ExaminationView.h"
#include "results/DurableFiles.h"

class QPrinter;

namespace hokc {

// How the desk does what it cannot do alone: the results folder's files, the regional settings
// and the key of the built-in item bank for recovering an examination now.
struct DeskServices {
    DurableFiles* Files = nullptr;
    std::function<std::optional<AnswerKey>()> BuiltInKey;
    const RegionalSettings* Settings = nullptr;
    int BankEdition = 0;
    int CheckMs = 1000;  // the folder's light periodic check and the live view's refresh
    // Told what the window shows ("rows 3", "open A-17 завершено", "live A-17 task 12 ..."), for
    // the tests that drive the desk as a person would; empty: nothing is told.
    std::function<void(const std::string&)> Trace;
};

// The psychologist's desk: the examinations of a results folder, one examination's sheet, report,
// tasks, client card and history, and the examinations running now in a room of workstations.
class DeskWindow final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeskWindow)
public:
    DeskWindow(DeskServices services, const std::filesystem::path& folder);
    ~DeskWindow() override;

    void OpenFolder(const std::filesystem::path& folder);
    const std::filesystem::path& Folder() const { return m_folder; }

private:
    void BuildMenus();
    QWidget* BuildListPage();
    QWidget* BuildLivePage();
    void Rescan();
    void FitListColumns(bool first);
    void ShowLive();
    void OpenSelected();
    // The examination with its report's figures, read now when the list did not need them.
    DeskExamination WithFigures(const DeskExamination& examination);
    void ApplyDates();
    void EditCard();
    void PrintSheet();
    void SaveSheetPdf();
    void ShowInFolder();
    void AnalyseItemsNow();
    void ExportScores();
    void RecoverNow();
    void ChooseFolder();
    bool PaintOnPrinter(QPrinter& printer);
    void Trace(const std::string& line);
    void TraceRows();

    DeskServices m_services;
    std::filesystem::path m_folder;
    std::unique_ptr<FolderScanner> m_scanner;
    FolderWatcher* m_watcher = nullptr;
    QTimer m_liveTimer;
    ExaminationTable m_table;
    ExaminationFilter m_filter;
    QTabWidget* m_pages = nullptr;
    QTableView* m_list = nullptr;
    QLineEdit* m_filterEdit = nullptr;
    QCheckBox* m_useDates = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    ExaminationView* m_view = nullptr;
    QTableWidget* m_live = nullptr;
    QPushButton* m_recover = nullptr;
    QLabel* m_status = nullptr;
    std::string m_openReport;  // the examination shown, kept across rescans
    std::string m_lastLive;
    QSet<int> m_handSized;  // list columns the psychologist sized: no longer fitted
    bool m_fitting = false;
};

}  // namespace hokc
