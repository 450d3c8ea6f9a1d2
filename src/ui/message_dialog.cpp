#include "ui/message_dialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace velkari {

namespace {

// Room the frame, the margins and the button row take beside the text.
constexpr int kRoomAroundTheText = 140;
constexpr int kScrolledTextWidth = 480;

// A text larger than the screen allows scrolls in an area that fits it, so the
// box and its OK button stay on the screen.
void addText(QDialog& dialog, QVBoxLayout& layout, QLabel& label)
{
    const QScreen* screen = dialog.screen() ? dialog.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        layout.addWidget(&label);
        return;
    }
    const QSize room =
        screen->availableGeometry().size() - QSize(kRoomAroundTheText / 2, kRoomAroundTheText);
    const QSize wanted = label.sizeHint();
    const int width = std::min(wanted.width(), room.width());
    const int height =
        label.heightForWidth(width) > 0 ? label.heightForWidth(width) : wanted.height();
    if (wanted.width() <= room.width() && height <= room.height()) {
        layout.addWidget(&label);
        return;
    }
    // A long text reads better in wider lines than a short one's.
    const int wide = std::min(std::max(width, kScrolledTextWidth), room.width());
    auto* area = new QScrollArea(&dialog);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(&label);
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    area->setFixedSize(std::min(wide + bar, room.width()),
                       std::min(label.heightForWidth(wide), room.height()));
    layout.addWidget(area);
}

} // namespace

QLabel* AddMessageBody(QDialog& dialog, const QString& text, QAbstractButton** ok)
{
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(text, &dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMinimumWidth(240);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addText(dialog, *layout, *label);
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
