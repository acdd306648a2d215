/*
 * Tests the examinee entry panel. With the code or the name missing, Enter or BtnEnter keeps the
 * phase and moves the focus to the name field. With both filled, they start the examination, move
 * the mouse, log the entry and write the report. Other tests cover texts taken as typed, Enter
 * before the about box is confirmed, BtnExit and the Tab cycle.
 */
#include <QLineEdit>
#include <QPushButton>

#include "WindowFixture.h"

namespace hokc::test {
namespace {

using EntryPanelTest = WindowFixture;

TEST_F(EntryPanelTest, EnterWithAFieldEmptyFocusesTheNameField) {
    const std::pair<QString, QString> cases[] = {
        {QString(), QString()},
        {QString(), QStringLiteral("Петров П.П.")},
        {QStringLiteral("K-1"), QString()},
    };
    // The first case uses the fixture's window; CreateWindow at the end of each pass gives the
    // next case a fresh one. The printed sizes name the failing case.
    for (const auto& [code, name] : cases) {
        EnterExamineeData(code, name);
        EditUser()->setFocus();
        Key(Qt::Key_Return);
        EXPECT_EQ(m_window->Exam().GetPhase(), phExamineeEntry) << code.size() << name.size();
        EXPECT_EQ(FocusedControl(), EditPassword()) << code.size() << name.size();
        EXPECT_EQ(EditUser()->text(), code);
        EXPECT_EQ(EditPassword()->text(), name);
        EXPECT_TRUE(m_window->Log().Lines().empty());
        CreateWindow();
    }
}

TEST_F(EntryPanelTest, EnterWithBothFilledStartsTheExamination) {
    EnterExamineeData(QStringLiteral("K-17"), QStringLiteral("Иванов И.И."));
    m_desktop->ClearCalls();
    // The screen work of the start takes time; the instruction time starts after it.
    m_desktop->SetMouseEventHook([this] { m_clock.Advance(25); });
    Key(Qt::Key_Return);
    EXPECT_EQ(m_window->Exam().TaskMark().MonotonicMs, m_clock.Reading().MonotonicMs);
    EXPECT_EQ(m_window->Exam().TaskMark().MSec, 25);

    EXPECT_EQ(m_window->Exam().GetPhase(), phInstruction);
    EXPECT_EQ(m_window->FrontPanel()->objectName(), QStringLiteral("paInstr"));
    EXPECT_FALSE(
        m_window->Canvas()->findChild<QWidget*>(QStringLiteral("PaPassword"))->isVisible());
    // 1000, 120 on the fake's 1024 x 768 screen.
    EXPECT_EQ(m_desktop->Calls(), QStringList{QStringLiteral("MouseEvent(63999, 10240)")});
    EXPECT_EQ(EditUser()->text(), QStringLiteral("K-17"));
    EXPECT_EQ(EditPassword()->text(), QStringLiteral("Иванов И.И."));
    EXPECT_TRUE(FocusedControl() == nullptr || FocusedControl()->isVisible());

    const std::vector<std::string>& log = m_window->Log().Lines();
    ASSERT_EQ(log.size(), 2u);
    // The second log line carries the code, the name and the fake clock's date.
    EXPECT_NE(log[1].find("K-17"), std::string::npos);
    EXPECT_NE(log[1].find("Иванов И.И."), std::string::npos);
    EXPECT_NE(log[1].find("05.03.2024"), std::string::npos);
    const auto files = ReportFiles();
    ASSERT_EQ(files.size(), 1u);
    // The report on disk matches the log line for line.
    EXPECT_EQ(ReadLines(files[0]), log);
}

TEST_F(EntryPanelTest, BlanksAndLongTextsCountAsTheyAre) {
    const QString longName(40000, QLatin1Char('a'));
    // A lone space counts as a filled code. The 40000-character name is cut neither by the field
    // nor in the log.
    EnterExamineeData(QStringLiteral(" "), longName);
    EXPECT_EQ(EditPassword()->text().size(), longName.size());
    Key(Qt::Key_Return);
    ASSERT_EQ(m_window->Exam().GetPhase(), phInstruction);
    EXPECT_NE(m_window->Log().Lines()[1].find(longName.toStdString()), std::string::npos);
}

TEST_F(EntryPanelTest, EnterBeforeTheAboutBoxOkDoesNothing) {
    m_desktop->ClearCalls();
    Key(Qt::Key_Return);
    // Before the about box is confirmed the entry controls are hidden, Enter changes nothing and
    // no desktop call is made.
    EXPECT_EQ(m_window->Exam().GetPhase(), phOperatorEntry);
    EXPECT_FALSE(m_window->Exam().ExamineeMode());
    EXPECT_TRUE(m_desktop->Calls().isEmpty());
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("НОКС - Матрицы Равена"));
    EXPECT_FALSE(EditUser()->isVisible());
}

TEST_F(EntryPanelTest, ButtonsRunTheEnterAndExitActions) {
    EnterExamineeData(QString(), QStringLiteral("Петров П.П."));
    // With the code empty, the button acts as Enter does and focuses the name field.
    Control<QPushButton>("BtnEnter")->click();
    EXPECT_EQ(FocusedControl(), EditPassword());
    EditUser()->setText(QStringLiteral("K-3"));
    Control<QPushButton>("BtnEnter")->click();
    EXPECT_EQ(m_window->Exam().GetPhase(), phInstruction);

    CreateWindow();
    EnterExamineeData(QString(), QString());
    Control<QPushButton>("BtnExit")->click();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(m_desktop->TaskbarHidden());
}

TEST_F(EntryPanelTest, TabRunsThroughTheEntryControlsOnly) {
    EnterExamineeData(QString(), QString());
    QStringList order;
    // Starting in the code field, five presses of Tab pass the four entry controls and come round
    // to the name field again.
    for (int i = 0; i < 5; ++i) {
        Key(Qt::Key_Tab);
        order << (FocusedControl() ? FocusedControl()->objectName() : QStringLiteral("-"));
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("EditPassword"), QStringLiteral("BtnEnter"),
                                  QStringLiteral("BtnExit"), QStringLiteral("EditUser"),
                                  QStringLiteral("EditPassword")}));
}

}  // namespace
}  // namespace hokc::test
