#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "desk/window/DeskWindow.h"
#include "desk/window/ExaminationTable.h"
#include "tests/results/ResultsTestSupport.h"

namespace hokc {
namespace {

using namespace testing;

class DeskList : public ::testing::Test {
protected:
    void Finished(const std::string& code, const std::string& name, int hour) {
        LiveExamination live(folder, russian);
        live.recorder->SetStation({"room-" + code, "test"});
        live.clock.Set({{2026, 3, 5, hour, 0, 0, 0}, 1'000'000});
        live.Start(code, name);
        live.RunTest(120, true, unsigned(hour));
        live.recorder->Flush();
    }
    DeskServices Services() {
        DeskServices services;
        services.Files = files.get();
        services.Settings = &russian;
        services.BankEdition = TestEdition;
        services.BuiltInKey = []() -> std::optional<AnswerKey> { return TestKey(); };
        services.CheckMs = 20;
        return services;
    }
    // The row's text in the column, by the code in the row.
    static QString Text(const QTableView& list, const QString& code, int column) {
        const QAbstractItemModel& model = *list.model();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row, ExaminationTable::ColCode).data().toString() == code)
                return model.index(row, column).data().toString();
        }
        return {};
    }

    TempFolder temp;
    fs::path folder = temp / "HOKC-Raven";
    PatternRegionalSettings russian = PatternRegionalSettings::Russian();
    std::unique_ptr<DurableFiles> files = CreateSystemDurableFiles();
};

// Every text of the list is shown whole without a hand on the header, also what appears after the
// list was first laid out: an age from a card saved later (the widest an age can be), a longer
// code and name, statuses that were not there, a damaged file's note. A column sized by hand stays
// as it was sized.
TEST_F(DeskList, EveryColumnShowsItsTextsWhole) {
    Finished("F-1", "Иванова А. Б.", 9);
    Finished("F-2", "Петров П. П.", 10);
    DeskWindow window(Services(), folder);
    window.resize(1024, 740);
    window.show();
    auto* list = window.findChild<QTableView*>(QStringLiteral("ExaminationList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 2);
    QHeaderView* header = list->horizontalHeader();
    const int ageBefore = header->sectionSize(ExaminationTable::ColAge);

    // Born a day short of 101 years before the examination: "100 лет 11 мес.".
    WriteText(folder / "clients.csv",
              ClientCardsHeader() + "F-1;Иванова А. Б.;1925-03-06;ж;;;;;\r\n");
    Finished("KLIENT-2026-000123", "Константинопольская-Старорусская В. В.", 11);
    WriteText(folder / "2026-03-05_07-00-00_D-1.journal.damaged",
              "HOKC-Raven journal 2\nstart\tnot a reading\tD-1\tn\n");
    {
        LiveExamination running(folder, russian);
        running.clock.Set({{2026, 3, 5, 12, 0, 0, 0}, 1'000'000});
        running.Start("L-1", "Имя L-1");
        running.recorder->Flush();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return list->model()->rowCount() == 5 &&
                       !Text(*list, QStringLiteral("F-1"), ExaminationTable::ColAge).isEmpty();
            },
            600'000));
    }
    EXPECT_EQ(Text(*list, QStringLiteral("F-1"), ExaminationTable::ColAge),
              QStringLiteral("100 лет 11 мес."));
    EXPECT_GT(header->sectionSize(ExaminationTable::ColAge), ageBefore);
    const QAbstractItemView* view = list;
    for (int column = 0; column < ExaminationTable::ColumnCount; ++column) {
        SCOPED_TRACE(list->model()->headerData(column, Qt::Horizontal).toString().toStdString());
        EXPECT_GE(header->sectionSize(column), view->sizeHintForColumn(column));
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
    }

    header->resizeSection(ExaminationTable::ColName, 40);
    Finished("F-3", "Ещё одна очень длинная фамилия Д. Д.", 13);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount() == 6; }, 600'000));
    EXPECT_EQ(header->sectionSize(ExaminationTable::ColName), 40);
}

}  // namespace
}  // namespace hokc

int main(int argc, char** argv) {
    // The window is tested without a display unless a platform is asked for; the folder it
    // remembers goes to a settings folder of its own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
