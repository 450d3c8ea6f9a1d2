#pragma once
// How the program's dialogs look: the dialog colour with white static texts, check
// boxes that stay readable on it, and the accept/reject button row.

#include <QColor>
#include <QString>

class QBoxLayout;
class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace velkari {

// The boxes and notices: background in the skin's dialog colour through the
// palette, static texts white; edit and list boxes keep their own colours.
void applyDialogPalette(QWidget& dialog, const QColor& dialogColour);
// A form laid out as labels in the first column and their fields in the second:
// each label becomes its field's buddy, so assistive technology names the field
// by it.
void nameFieldsByTheirLabels(QGridLayout& grid);
// Paints a dialog in the program's dialog colour with white static texts.
void applyDialogColours(QWidget& dialog, const QColor& colour);
// White texts make white check marks: gives the check and radio boxes under root a
// dark box so the marks stay visible. Call once the boxes exist.
void darkenCheckIndicators(QWidget& root, const QColor& colour);
// The row of a dialog's two buttons at the right: the first is the default and
// accepts, the second rejects. Without texts they are OK and Cancel in the
// listener's language.
// A line edit that takes at most maxLength characters; a password's are hidden.
QLineEdit* limitedEdit(QWidget* parent, int maxLength, bool password = false);
// A static text that wraps at the dialog's width.
QLabel* wrappedLabel(const QString& text, QWidget* parent);
void addAcceptRejectButtons(QDialog& dialog, QBoxLayout* layout,
                            const QString& acceptText = QString(),
                            const QString& rejectText = QString());

} // namespace velkari
