#pragma once
// CMessageDialog: the program's message box. The text, shown as typed (never read
// as markup), wraps beside no icon column, and one OK button ends it, the same
// button every dialog of the program has. A text too large for the screen scrolls
// inside the box, which stays on the screen with its button.

#include <QDialog>

class QAbstractButton;
class QLabel;

namespace velkari {

class CMessageDialog final : public QDialog
{
public:
    CMessageDialog(const QString& title, const QString& text, QWidget* parent = nullptr);

    QString text() const;
    QAbstractButton* okButton() const { return m_ok; }

private:
    QLabel* m_text;
    QAbstractButton* m_ok;
};

// The body every message and notice shares: the text over a row with the OK
// button, which accepts. Returns the text's label; `ok` gets the button.
QLabel* AddMessageBody(QDialog& dialog, const QString& text, QAbstractButton** ok = nullptr);

} // namespace velkari
