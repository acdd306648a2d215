/*
 * Edits one client card in a modal form. The constructor fills a line, combo or text box for each
 * field from the card it is given. Card() then copies that card and overwrites each shown field
 * with what the form holds. Anything the form does not show, the code among it, comes back
 * unchanged. Every field but the notes is trimmed of surrounding blanks on the way back.
 */
#include "desk/window/ClientCardDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace hokc {

namespace {

// Decodes the bytes as UTF-8 with an explicit length, so the conversion does not stop at a zero
// byte inside the text.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Surrounding spaces and line breaks are dropped before conversion, so a field holding only blanks
// comes back as an empty string.
std::string S(const QString& text) {
    return text.trimmed().toStdString();
}

}  // namespace

// A text ParseIsoDate rejects comes back unchanged, so a date once typed by hand stays visible. An
// accepted one is rebuilt day first with zero padding: "1990-03-05" becomes "05.03.1990".
QString ShownDate(const std::string& isoDate) {
    const auto date = ParseIsoDate(isoDate);
    if (!date)
        return Q(isoDate);
    return QStringLiteral("%1.%2.%3")
        .arg(date->Day, 2, 10, QLatin1Char('0'))
        .arg(date->Month, 2, 10, QLatin1Char('0'))
        .arg(date->Year, 4, 10, QLatin1Char('0'));
}

ClientCardDialog::ClientCardDialog(const ClientCard& card, QWidget* parent)
    : QDialog(parent), m_card(card) {
    setObjectName(QStringLiteral("ClientCardDialog"));
    setWindowTitle(QStringLiteral("Карточка клиента %1").arg(Q(card.Code)));
    auto* form = new QFormLayout;
    // Each edit is parented to the dialog, so Qt deletes it with the dialog; the object name lets
    // the widget be found by name.
    auto line = [&](const char* objectName, const std::string& value) {
        auto* edit = new QLineEdit(Q(value), this);
        edit->setObjectName(QString::fromLatin1(objectName));
        return edit;
    };
    m_name = line("CardName", card.Name);
    // Built empty and filled afterwards, because the helper takes a std::string while ShownDate
    // already yields the displayed QString.
    m_birthDate = line("CardBirthDate", std::string());
    m_birthDate->setText(ShownDate(card.BirthDate));
    m_birthDate->setPlaceholderText(QStringLiteral("ДД.ММ.ГГГГ"));
    m_sex = new QComboBox(this);
    m_sex->setObjectName(QStringLiteral("CardSex"));
    // The empty first item stays selected when the stored value is none of these, since the list
    // cannot be edited; Card() then returns the sex as empty.
    m_sex->addItems({QString(), QStringLiteral("м"), QStringLiteral("ж")});
    m_sex->setCurrentText(Q(card.Sex));
    m_education = new QComboBox(this);
    m_education->setObjectName(QStringLiteral("CardEducation"));
    // Editable, so a level outside EducationLevels can be kept or typed in; the empty first item
    // lets a card have none.
    m_education->setEditable(true);
    m_education->addItem(QString());
    for (std::string_view level : EducationLevels())
        m_education->addItem(Q(std::string(level)));
    m_education->setCurrentText(Q(card.Education));
    m_educationNote = line("CardEducationNote", card.EducationNote);
    m_examiner = line("CardExaminer", card.Examiner);
    m_referral = line("CardReferral", card.Referral);
    m_notes = new QPlainTextEdit(Q(card.Notes), this);
    m_notes->setObjectName(QStringLiteral("CardNotes"));
    // Tab moves to the next field instead of inserting a tab character into the notes.
    m_notes->setTabChangesFocus(true);

    // The code is shown as a label, not an edit, so it cannot be changed here.
    form->addRow(QStringLiteral("Код:"), new QLabel(Q(card.Code), this));
    form->addRow(QStringLiteral("Ф. И. О.:"), m_name);
    form->addRow(QStringLiteral("Дата рождения:"), m_birthDate);
    form->addRow(QStringLiteral("Пол:"), m_sex);
    form->addRow(QStringLiteral("Образование:"), m_education);
    form->addRow(QStringLiteral("Образование подробнее:"), m_educationNote);
    form->addRow(QStringLiteral("Психолог:"), m_examiner);
    form->addRow(QStringLiteral("Причина направления:"), m_referral);
    form->addRow(QStringLiteral("Заметки:"), m_notes);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Сохранить"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    // Save accepts the dialog and Cancel rejects it; the caller reads Card() only after an
    // accepted exec().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    setLayout(form);
    resize(520, 420);
}

ClientCard ClientCardDialog::Card() const {
    // Starting from the card given to the constructor keeps every field the form does not edit.
    ClientCard card = m_card;
    card.Name = S(m_name->text());
    card.BirthDate = S(m_birthDate->text());
    card.Sex = S(m_sex->currentText());
    card.Education = S(m_education->currentText());
    card.EducationNote = S(m_educationNote->text());
    card.Examiner = S(m_examiner->text());
    card.Referral = S(m_referral->text());
    // The notes are taken untrimmed, so their leading blanks and line breaks are saved as typed.
    card.Notes = m_notes->toPlainText().toStdString();
    return card;
}

}  // namespace hokc
