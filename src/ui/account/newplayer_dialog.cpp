/*
 * Asks one question in a modal dialog that a 50 ms child timer can also answer with a rejection,
 * by comparing the clock with the reading taken at construction.
 */
#include "ui/account/newplayer_dialog.h"

#include "platform/clock.h"
#include "ui/style/dialog_style.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace velkari {

NewPlayerDialog::NewPlayerDialog(const QString& text, const Clock& clock, const QColor& colour,
                                 QWidget* parent)
    : QDialog(parent), m_clock(clock), m_opened(clock.seconds()), m_timer(new QTimer(this))
{
    setWindowTitle(tr("New Player Available"));
    applyDialogColours(*this, colour);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setMinimumWidth(300);
    layout->addWidget(label);
    addAcceptRejectButtons(*this, layout, tr("Download Now!"));
    connect(m_timer, &QTimer::timeout, this, &NewPlayerDialog::checkTimeout);
    m_timer->start(50);
}

void NewPlayerDialog::checkTimeout()
{
    // Opened at clock second 100, the dialog stays at 129 and closes at 130.
    if (m_clock.seconds() - m_opened >= 30)
        reject();
}

} // namespace velkari
