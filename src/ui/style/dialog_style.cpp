/*
 * Colours dialogs and builds the small parts they share. One of the two colouring routes sets
 * palette roles, the other a style sheet whose rules name the widget types they reach; both turn
 * on background filling. New widgets are created under the parent or dialog the caller passes in,
 * and Qt deletes them with it.
 */
#include "ui/style/dialog_style.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

namespace velkari {

// Walks the grid row by row and pairs column 0 with column 1. A row is passed over when either
// cell is empty, the first holds no QLabel, or the second holds a nested layout or spacer, since a
// buddy has to be a widget.
void nameFieldsByTheirLabels(QGridLayout& grid)
{
    for (int row = 0; row < grid.rowCount(); ++row) {
        QLayoutItem* label = grid.itemAtPosition(row, 0);
        QLayoutItem* field = grid.itemAtPosition(row, 1);
        if (label == nullptr || field == nullptr)
            continue;
        auto* l = qobject_cast<QLabel*>(label->widget());
        if (l == nullptr || field->widget() == nullptr)
            continue;
        l->setBuddy(field->widget());
    }
}

void applyDialogPalette(QWidget& dialog, const QColor& dialogColour)
{
    QPalette p = dialog.palette();
    p.setColor(QPalette::Window, dialogColour);
    p.setColor(QPalette::WindowText, Qt::white);
    dialog.setPalette(p);
    dialog.setAutoFillBackground(true);
}

void applyDialogColours(QWidget& dialog, const QColor& colour)
{
    dialog.setAutoFillBackground(true);
    dialog.setStyleSheet(QStringLiteral("QDialog { background-color: %1; }"
                                        "QLabel, QCheckBox { color: white; }")
                             .arg(colour.name()));
}

void darkenCheckIndicators(QWidget& root, const QColor& colour)
{
    for (QAbstractButton* b : root.findChildren<QAbstractButton*>()) {
        if (qobject_cast<QCheckBox*>(b) == nullptr && qobject_cast<QRadioButton*>(b) == nullptr)
            continue;
        QPalette p = b->palette();
        // darker(190) divides the HSV value by 1.9, so a colour of value 105 gives a box of about
        // 55.
        p.setColor(QPalette::Base, colour.darker(190));
        b->setPalette(p);
    }
}

// An empty text, not just a null one, falls back to the translated default. The row is appended to
// layout, so content meant to stand above the buttons has to be added first.
void addAcceptRejectButtons(QDialog& dialog, QBoxLayout* layout, const QString& acceptText,
                            const QString& rejectText)
{
    auto* buttons = new QHBoxLayout;
    auto* accept = new QPushButton(
        acceptText.isEmpty() ? QCoreApplication::translate("Dialogs", "OK") : acceptText, &dialog);
    auto* reject = new QPushButton(
        rejectText.isEmpty() ? QCoreApplication::translate("Dialogs", "Cancel") : rejectText,
        &dialog);
    accept->setDefault(true);
    QObject::connect(accept, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(reject, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(accept);
    buttons->addWidget(reject);
    layout->addLayout(buttons);
}

QLineEdit* limitedEdit(QWidget* parent, int maxLength, bool password)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    if (password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

} // namespace velkari
