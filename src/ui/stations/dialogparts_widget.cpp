/*
 * Supplies the shared pieces that caption-less dialogs are built from: the draggable frameless
 * window, a painted title banner, buttons, numbered controls, a length limit for plain text and
 * conversion between local 8-bit strings and QString. The helpers keep no state of their own.
 * Widgets made here belong to the parent passed in, and LimitPlainText works through a connection
 * that lasts as long as its edit.
 */
#include "ui/stations/dialogparts_widget.h"

#include "ui/style/dialog_style.h"

#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QWindow>

namespace velkari {

CaptionlessDialog::CaptionlessDialog(const QColor& colour, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Velkari"));
    applyDialogColours(*this, colour);
}

void CaptionlessDialog::mousePressEvent(QMouseEvent* event)
{
    // With no title bar to hold, a left press on the dialog's background starts the window move.
    // Labels pass presses on to their parent, so the banner works as a handle too. The window
    // handle is null until a native window exists.
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr)
        windowHandle()->startSystemMove();
    QDialog::mousePressEvent(event);
}

QPixmap DialogBanner(const QString& title, const QColor& colour, int width, int height)
{
    QPixmap banner(width, height);
    QPainter p(&banner);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, colour.lighter(160));
    g.setColorAt(0.6, colour.darker(130));
    g.setColorAt(1, colour.darker(200));
    p.fillRect(banner.rect(), g);
    p.setPen(QColor(255, 255, 255, 40));
    // Faint lines on every fourth row, at 2, 6, 10 and so on, drawn before antialiasing is turned
    // on so that they stay sharp.
    for (int y = 2; y < height; y += 4)
        p.drawLine(0, y, width, y);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 90), 2));
    p.drawEllipse(QPoint(height / 2 + 4, height / 2), height / 3, height / 3);
    p.drawEllipse(QPoint(height / 2 + 4, height / 2), height / 7, height / 7);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(height / 2);
    font.setBold(true);
    p.setFont(font);
    // Clears the rings on the left. At height 40 they are centred at x = 24 with an outer radius
    // of 13, and the text starts at 48.
    const QRect text = banner.rect().adjusted(height + 8, 0, 0, 0);
    p.setPen(QColor(20, 20, 30));
    // The dark shadow goes first, so that the white title lies on top of it.
    p.drawText(text.translated(2, 2), Qt::AlignVCenter | Qt::AlignLeft, title);
    p.setPen(Qt::white);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, title);
    return banner;
}

void LimitPlainText(QPlainTextEdit& edit, int maxChars)
{
    QObject::connect(&edit, &QPlainTextEdit::textChanged, &edit, [&edit, maxChars] {
        // Removing text below emits textChanged again and re-enters this handler; the nested call
        // returns once the text fits.
        const int excess = static_cast<int>(edit.toPlainText().size()) - maxChars;
        if (excess <= 0)
            return;
        // Like a limited edit box: what was just typed or pasted past the limit
        // is refused, the text around it stays.
        QTextCursor cursor = edit.textCursor();
        // The cursor stands just after the new text, so the excess is taken from in front of it.
        // With a limit of 199, pasting 10 characters at 50 into 195 gives 205 and a cursor at 60;
        // characters 54 to 59 go and the first four pasted stay.
        const int end = cursor.position();
        const int start = std::max(0, end - excess);
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        // Still too long when fewer characters than the excess stood before the cursor, as after
        // setPlainText; the end is cut instead.
        if (edit.toPlainText().size() > maxChars) {
            cursor.setPosition(maxChars);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        edit.setTextCursor(cursor);
    });
}

QString localText(const std::string& text)
{
    // Passing the length keeps any zero bytes inside the string.
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string localBytes(const QString& text)
{
    // Characters the local encoding cannot hold are replaced, so they do not survive a trip
    // through localText and back.
    return text.toLocal8Bit().toStdString();
}

void setControlId(QWidget& widget, int id)
{
    // The number becomes the object name, so findChild can look up a control by "1052", for
    // example.
    widget.setObjectName(QString::number(id));
}

QLabel* dialogBannerLabel(const QString& title, const QColor& colour, int width, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setPixmap(DialogBanner(title, colour, width));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QPushButton* dialogButton(const QString& text, QWidget* parent, int id)
{
    auto* b = new QPushButton(text, parent);
    // Buttons in a QDialog are auto-default otherwise, and Enter in a text field would press one.
    b->setAutoDefault(false);
    if (id != 0)
        setControlId(*b, id);
    return b;
}

} // namespace velkari
