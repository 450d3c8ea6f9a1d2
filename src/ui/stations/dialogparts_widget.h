#pragma once
// Pieces the stations' dialogs share: the caption-less dialog base, the banner
// artwork and the length limit of multi-line edits.

#include <QColor>
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace velkari {

// A dialog without a title bar; a press on its surface moves it.
class CaptionlessDialog : public QDialog
{
    Q_OBJECT
public:
    CaptionlessDialog(const QColor& colour, QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A banner strip with a title over the dialog colour.
QPixmap DialogBanner(const QString& title, const QColor& colour, int width, int height = 44);

// DialogBanner as a centred label of the dialog.
QLabel* dialogBannerLabel(const QString& title, const QColor& colour, int width, QWidget* parent);
// A button that Enter does not press unless it has the focus, with its designed id
// (none when id is 0).
QPushButton* dialogButton(const QString& text, QWidget* parent, int id = 0);

// The edit accepts no more than maxChars characters, typed or pasted.
void LimitPlainText(QPlainTextEdit& edit, int maxChars);

// Texts of the settings and the server are the system code page's bytes.
QString localText(const std::string& text);
std::string localBytes(const QString& text);

// The designed control id, for tests and accessibility tools.
void setControlId(QWidget& widget, int id);

} // namespace velkari
