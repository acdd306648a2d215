#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "results/ClientCards.h"

namespace hokc {

// The client's card: every field of clients.csv but the code, which names the client.
class ClientCardDialog final : public QDialog {
    Q_OBJECT
public:
    ClientCardDialog(const ClientCard& card, QWidget* parent);
    ClientCard Card() const;

private:
    ClientCard m_card;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_birthDate = nullptr;
    QComboBox* m_sex = nullptr;
    QComboBox* m_education = nullptr;
    QLineEdit* m_educationNote = nullptr;
    QLineEdit* m_examiner = nullptr;
    QLineEdit* m_referral = nullptr;
    QPlainTextEdit* m_notes = nullptr;
};

// "05.03.1990" for the card's "1990-03-05"; other texts as they are.
QString ShownDate(const std::string& isoDate);

}  // namespace hokc
