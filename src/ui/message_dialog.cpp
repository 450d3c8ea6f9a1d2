#include "ui/message_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkari {

QLabel* AddMessageBody(QDialog& dialog, const QString& text, QAbstractButton** ok)
{
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(text, &dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMinimumWidth(240);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    if (ok != nullptr)
        *ok = buttons->button(QDialogButtonBox::Ok);
    return label;
}

CMessageDialog::CMessageDialog(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    m_text = AddMessageBody(*this, text, &m_ok);
}

QString CMessageDialog::text() const
{
    return m_text->text();
}

} // namespace velkari
