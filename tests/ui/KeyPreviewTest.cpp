/*
 * Tests the window's key preview. A listener set in SetUp records, in order, each key's virtual
 * code and the KeyResult the dispatch gave it. The tests check that plain keys pass on to the
 * focused field and that digits choose answers only within the task's options. They also check
 * that finishing silences every key, and that the twenty-minute count runs once when the timer
 * fires.
 */
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "WindowFixture.h"

namespace hokc::test {
namespace {

class KeyPreviewTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // Every key is recorded whether it is consumed or not, so m_keys lists the keys in the
        // order pressed.
        m_window->SetKeyListener([this](int virtualKey, const KeyResult& result) {
            // The simulated Shift key-down is not what these tests look at.
            if (virtualKey != 16)
                m_keys.push_back({virtualKey, result});
        });
    }
    std::vector<std::pair<int, KeyResult>> m_keys;
};

TEST_F(KeyPreviewTest, EveryKeyReachesTheDispatchAndThenTheFocusedField) {
    ChooseAboutItem();
    ClickOk();
    ASSERT_EQ(FocusedControl(), EditUser());
    struct Case {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int VirtualKey;
    };
    // Shifted 1 reports the same code as plain 1, while keypad 1 has its own.
    const Case cases[] = {
        {Qt::Key_1, Qt::NoModifier, 49},     {Qt::Key_Exclam, Qt::ShiftModifier, 49},
        {Qt::Key_1, Qt::KeypadModifier, 97}, {Qt::Key_F1, Qt::NoModifier, 112},
        {Qt::Key_A, Qt::NoModifier, 65},
    };
    for (const Case& c : cases)
        Key(c.Key, c.Modifiers);
    ASSERT_EQ(m_keys.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(m_keys[i].first, cases[i].VirtualKey) << i;
        EXPECT_EQ(m_keys[i].second.Command, kcNone) << i;
    }
    // None was consumed: the field got them all.
    EXPECT_EQ(EditUser()->text(), QStringLiteral("1!1a"));

    // Return is the first key here that yields a command; with the name empty it moves the focus
    // to the name field.
    Key(Qt::Key_Return);
    ASSERT_EQ(m_keys.size(), std::size(cases) + 1);
    EXPECT_EQ(m_keys.back(), (std::pair<int, KeyResult>{13, KeyResult{kcEntryEnter}}));
    EXPECT_EQ(FocusedControl(), EditPassword());
}

TEST_F(KeyPreviewTest, DigitKeysChooseAnswersWithinTheTasksOptions) {
    StartExamination();
    Key(Qt::Key_F1);
    ASSERT_EQ(m_window->Exam().GetPhase(), phTesting);
    EXPECT_EQ(m_window->FrontPanel()->objectName(), QStringLiteral("paTest"));
    EXPECT_TRUE(m_window->Timer()->isActive());
    // 1200000 ms is twenty minutes.
    EXPECT_EQ(m_window->Timer()->interval(), 1200000);

    // A keypad digit chooses no answer.
    Key(Qt::Key_2, Qt::KeypadModifier);
    EXPECT_EQ(m_window->Exam().Task(1).Answer, -1);
    Key(Qt::Key_7);  // task 1 has six options
    EXPECT_EQ(m_window->Exam().Task(1).Answer, -1);
    // Shift with 2 arrives as '@' and still chooses answer 2, as shifted 1 gave the digit's code
    // above.
    Key(Qt::Key_At, Qt::ShiftModifier);
    EXPECT_EQ(m_window->Exam().Task(1).Answer, 2);
    Key(Qt::Key_Return);
    EXPECT_EQ(m_window->Exam().CurrentTask(), 2);
}

TEST_F(KeyPreviewTest, FinishShowsTheEndScreenAndSilencesTheKeys) {
    StartExamination();
    Key(Qt::Key_F1);
    const QString caption = m_window->windowTitle();
    m_desktop->ClearCalls();
    Key(Qt::Key_F1);

    EXPECT_EQ(m_window->Exam().GetPhase(), phFinished);
    EXPECT_EQ(m_window->FrontPanel()->objectName(), QStringLiteral("paInstr"));
    // Finishing plays a sound and moves the mouse to 0, 0, while the title stays as it was.
    EXPECT_EQ(m_desktop->Calls(), (QStringList{QStringLiteral("PlaySound(ID_Finish)"),
                                               QStringLiteral("MouseEvent(0, 0)")}));
    EXPECT_EQ(m_window->windowTitle(), caption);
    EXPECT_FALSE(m_window->Timer()->isActive());

    const std::size_t lines = m_window->Log().Lines().size();
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_F1, Qt::Key_1})
        Key(key);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(m_window->Exam().GetPhase(), phFinished);
    EXPECT_EQ(m_window->Log().Lines().size(), lines);
}

TEST_F(KeyPreviewTest, TwentyMinuteCountRunsOnceWhenTheTimerFires) {
    StartExamination();
    Key(Qt::Key_F1);
    Key(Qt::Key_2);  // the key's answer to task 1
    ASSERT_EQ(m_window->Exam().CountCorrect(), 1);
    // The twenty minutes pass now.
    m_window->SetTimerInterval(1);
    // The timer stops after firing once, and N20 then counts the one correct answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_window->Timer()->isActive(); }, 600000));
    EXPECT_EQ(m_window->Exam().N20(), 1);
}

}  // namespace
}  // namespace hokc::test
