/*
 * Builds the panel "paInstr" lazily. The constructor only stores the example picture source, and
 * MakeControls creates the group box with its memo plus an example panel of labels and buttons; of
 * these, only bbTest is connected to anything. ShowInstruction and ShowEndScreen both work on the
 * one memo: they restyle it, refill it and show or hide the example panel. Each makes the controls
 * first if they are missing. A non-null gbInstr is the only marker that the controls exist.
 */
#include "ui/InstructionScreen.h"

#include <QLabel>
#include <array>

#include "ui/ClassicGroupBox.h"
#include "ui/InstructionMemo.h"
#include "ui/PictureView.h"
#include "ui/ScreenStyle.h"
#include "ui/SpeedButton.h"

namespace hokc {

namespace {

// SetLines turns each entry into one memo paragraph. Empty entries give the blank lines between
// paragraphs, and trailing spaces and hyphens are kept as written.
QStringList InstructionLines() {
    return {
        QStringLiteral("Вам необходимо прорешать 60 заданий. Каждое задание включает в себя "
                       "рисунок, из которого"),
        QStringLiteral("удален фрагмент, и набор фрагментов - вариантов ответа. Вам необходимо "
                       "просмотреть все "),
        QStringLiteral("варианты фрагментов и выбрать тот, который соответствует рисунку. Каждое "
                       "задание имеет"),
        QStringLiteral("только одно правильное решение. Задания расположены по степени возрастания "
                       "сложности."),
        QStringLiteral(""),
        QStringLiteral("Для ответа с помощью \"мыши\" либо клавиш клавиатуры выберете номер "
                       "варианта фрагмента на"),
        QStringLiteral("панели [Выбор ответа], который соответствует рисунку задания. Вы всегда "
                       "можете изменить"),
        QStringLiteral(
            "свой выбор. Для перехода к следующему заданию используйте клавишу [Enter] или кнопку"),
        QStringLiteral("[Enter-Переход]. Вы можете пропускать задания (важно время выполнения "
                       "теста). Используя"),
        QStringLiteral("кнопки на панели [Выбор задания], Вы можете всегда вернуться к любому "
                       "заданию и попыта-"),
        QStringLiteral("ться решить его вновь."),
        QStringLiteral(""),
        QStringLiteral("Помните, Вы должны работать быстро и решить правильно как можно большее "
                       "число заданий! В"),
        QStringLiteral("тесте контролируется общее время выполнения и число правильно решенных "
                       "задач. Когда Вы"),
        QStringLiteral(
            "закончите решение заданий, нажмите на клавишу [F1] или кнопку [F1-Завершение теста]."),
        QStringLiteral(""),
        QStringLiteral(
            "В приведенном ниже примере из рисунка удален фрагмент. Сопоставление представленных "),
        QStringLiteral("вариантов указывает, что только 3-й фрагмент соответствует рисунку."),
        QStringLiteral(""),
        QStringLiteral(
            "Если Вы готовы, нажмите на клавишу [F1] или кнопку [F1-Тест] и приступайте к решению"),
        QStringLiteral("заданий. С нажатием [F1] начинается отсчет времени выполнения теста."),
    };
}

// The two leading empty entries push the centred end text down from the top of the memo.
QStringList EndLines() {
    return {
        QStringLiteral(""),
        QStringLiteral(""),
        QStringLiteral("Тест закончен. Спасибо за работу."),
        QStringLiteral(""),
        QStringLiteral("Спокойно сидите в кресле, пока не получите новых инструкций от психолога."),
        QStringLiteral(""),
        QStringLiteral("Внимание! Просьба не разговаривать и не вертеться."),
    };
}

}  // namespace

// examplePicture is held only until the picture is made. The widget pointers stay null until
// MakeControls, and the widgets belong to their Qt parents.
struct InstructionScreen::Private {
    ExamplePictureSource examplePicture;
    ClassicGroupBox* gbInstr = nullptr;
    InstructionMemo* mInstruction = nullptr;
    QWidget* paExample = nullptr;
    PictureView* image1 = nullptr;
};

InstructionScreen::InstructionScreen(ExamplePictureSource examplePicture, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    setObjectName(QStringLiteral("paInstr"));
    setAutoFillBackground(true);
    m_d->examplePicture = std::move(examplePicture);
}

bool InstructionScreen::ControlsMade() const {
    // gbInstr is the first control MakeControls makes, so its pointer alone tells whether the
    // controls exist.
    return m_d->gbInstr != nullptr;
}

void InstructionScreen::MakeControls() {
    // A second call would otherwise make a second set of controls on top of the first.
    if (ControlsMade())
        return;
    m_d->gbInstr = ClassicGroupBox::Create(this, QStringLiteral("gbInstr"), {2, 2, 1018, 343},
                                           PixelFont("Arial", 19, false));

    m_d->mInstruction = new InstructionMemo(m_d->gbInstr);
    m_d->mInstruction->setObjectName(QStringLiteral("mInstruction"));
    // The memo is a child of the group box, so this geometry is in group-box coordinates and
    // leaves room for the caption above it.
    m_d->mInstruction->setGeometry(8, 24, 1001, 311);
    QPalette memoPalette = m_d->mInstruction->palette();
    memoPalette.setColor(QPalette::Base, Qt::white);
    m_d->mInstruction->setPalette(memoPalette);

    QWidget* example = new QWidget(this);
    m_d->paExample = example;
    example->setObjectName(QStringLiteral("paExample"));
    example->setAutoFillBackground(true);
    // The example panel covers the area below the group box: y 352 to 745, across the full width.
    example->setGeometry(0, 352, 1025, 393);

    m_d->image1 = new PictureView(false, example);
    m_d->image1->setObjectName(QStringLiteral("Image1"));
    m_d->image1->setGeometry(160, 3, 385, 280);
    // The source is called once, and without a source the view gets an empty image. Clearing it
    // afterwards releases whatever the function holds.
    m_d->image1->SetPicture(m_d->examplePicture ? m_d->examplePicture() : QImage());
    m_d->examplePicture = nullptr;

    // Each label is a child of the example panel, and its text colour is set through the palette
    // rather than a style sheet.
    auto staticText = [example](const char* name, const QString& text, QRect geometry) {
        auto* label = new QLabel(text, example);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(PixelFont("Times New Roman", 24, false));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, kMaroon);
        label->setPalette(pal);
        // Inside the window, whose background role is the button face, a label would otherwise
        // draw in the button text colour.
        label->setForegroundRole(QPalette::WindowText);
        label->setGeometry(geometry);
    };
    staticText("stPicture", QStringLiteral("Рисунок"), {48, 98, 91, 31});
    staticText("stFragment", QStringLiteral("Фрагменты"), {24, 210, 120, 31});

    auto groupBox = [example](const char* name, const QString& caption, QRect geometry) {
        return ClassicGroupBox::Create(example, QString::fromLatin1(name), geometry,
                                       PixelFont("Arial", 16, true), caption);
    };
    // The mock buttons can be pressed and nothing follows.
    auto mockButton = [](QWidget* parent, const QString& name, const QString& caption,
                         QRect geometry, QFont font, const QColor& color, bool enabled) {
        auto* button = new SpeedButton(parent);
        button->setObjectName(name);
        button->setText(caption);
        button->setFont(font);
        button->SetColor(color);
        button->setGeometry(geometry);
        button->setEnabled(enabled);
        return button;
    };

    ClassicGroupBox* answers =
        groupBox("GroupBox1", QStringLiteral("Выбор ответа"), {160, 292, 385, 93});
    struct MockAnswer {
        const char* name;
        int left;
        int top;
    };
    // Two rows of four: options 1 to 4 sit at y 28 and options 5 to 8 at y 60. The names do not
    // follow option order.
    constexpr std::array<MockAnswer, 8> mockAnswers{{{"BitBtn68", 40, 28},
                                                     {"BitBtn70", 120, 28},
                                                     {"BitBtn72", 208, 28},
                                                     {"BitBtn74", 296, 28},
                                                     {"BitBtn69", 40, 60},
                                                     {"BitBtn71", 120, 60},
                                                     {"BitBtn73", 208, 60},
                                                     {"BitBtn75", 296, 60}}};
    // Option 3 is drawn in red and the rest in black. The option <= 6 test disables options 7 and
    // 8.
    for (int option = 1; option <= 8; ++option) {
        const MockAnswer& mock = mockAnswers[std::size_t(option - 1)];
        SpeedButton* button =
            mockButton(answers, QString::fromLatin1(mock.name), QString::number(option),
                       {mock.left, mock.top, 57, 24}, PixelFont("MS Sans Serif", 16, true),
                       option == 3 ? kRed : kBlack, option <= 6);
        button->setCursor(Qt::PointingHandCursor);
    }

    ClassicGroupBox* tasks =
        groupBox("GroupBox2", QStringLiteral("Выбор задания (Первые 20 заданий теста)"),
                 {582, 25, 358, 104});
    // The colour is read from this screen's palette now, so a later palette change does not reach
    // the task buttons.
    const QColor windowText = palette().color(QPalette::WindowText);
    const QFont taskNumberFont = TaskNumberFont();
    // The buttons form a 10 x 2 grid with a 32 px pitch. For k = 13, the column is 12 % 10 = 2,
    // giving x 88, and the row is 12 / 10 = 1, giving y 65. Only task 1 is red.
    for (int k = 1; k <= 20; ++k) {
        mockButton(tasks, QStringLiteral("MockTaskButton%1").arg(k), QString::number(k),
                   {24 + 32 * ((k - 1) % 10), 33 + 32 * ((k - 1) / 10), 28, 26}, taskNumberFont,
                   k == 1 ? kRed : windowText, true);
    }

    const QFont actionFont = PixelFont("Times New Roman", 19, true);
    // These two action buttons are made disabled. bbTest is the only enabled action button.
    mockButton(example, QStringLiteral("BitBtn96"), QStringLiteral("F1-Завершение теста"),
               {712, 153, 201, 30}, actionFont, kMaroon, false);
    mockButton(example, QStringLiteral("BitBtn1"), QStringLiteral("Enter-Переход"),
               {552, 359, 150, 26}, actionFont, kMaroon, false);
    SpeedButton* bbTest =
        mockButton(example, QStringLiteral("bbTest"), QStringLiteral("F1 - Тест"),
                   {840, 337, 145, 40}, PixelFont("Times New Roman", 24, true), kMaroon, true);
    // A click on bbTest is passed on as the screen's own startTestRequested signal.
    connect(bbTest, &SpeedButton::clicked, this, &InstructionScreen::startTestRequested);

    // Filling the memo here makes a freshly made screen show the instruction, whoever called
    // MakeControls.
    RestoreInstruction();
    // Made on a panel already shown, a child is shown only when told.
    m_d->gbInstr->show();
}

InstructionScreen::~InstructionScreen() = default;

// This resets everything ShowEndScreen changes: caption, font, text colour, lines and the example
// panel. It needs the controls to exist.
void InstructionScreen::RestoreInstruction() {
    Private& d = *m_d;
    d.gbInstr->SetCaption(QStringLiteral("Инструкция"));
    d.mInstruction->setFont(PixelFont("Courier New", 19, false));
    QPalette pal = d.mInstruction->palette();
    // The text colour comes from the screen's own WindowText, which replaces the blue the end
    // screen sets.
    pal.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    d.mInstruction->setPalette(pal);
    d.mInstruction->SetLines(InstructionLines(), Qt::AlignLeft);
    d.paExample->show();
}

void InstructionScreen::ShowInstruction() {
    // MakeControls already ends in RestoreInstruction, so the else branch keeps it from running
    // twice.
    if (!ControlsMade())
        MakeControls();
    else
        RestoreInstruction();
    m_d->mInstruction->setFocus();
}

void InstructionScreen::ShowEndScreen() {
    // If the controls are new, MakeControls fills them with the instruction first, and the steps
    // below then replace it.
    MakeControls();
    Private& d = *m_d;
    d.paExample->hide();
    d.gbInstr->SetCaption(QStringLiteral("Задание выполнено"));
    d.mInstruction->clear();
    d.mInstruction->setFont(PixelFont("Courier New", 32, true));
    QPalette pal = d.mInstruction->palette();
    pal.setColor(QPalette::Text, kBlue);
    d.mInstruction->setPalette(pal);
    // Unlike the instruction lines, the end lines are centred.
    d.mInstruction->SetLines(EndLines(), Qt::AlignHCenter);
    d.mInstruction->setFocus();
}

}  // namespace hokc
