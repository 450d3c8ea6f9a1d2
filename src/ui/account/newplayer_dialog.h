#pragma once
// "New Player Available": a text and "Download Now!" / "Cancel". Left alone for
// 30 clock seconds it closes as Cancel: "Download Now!" opens the browser and ends
// the player, which only a person may choose.

#include <QColor>
#include <QDialog>

class QTimer;

namespace velkari {

class Clock;

class NewPlayerDialog : public QDialog
{
    Q_OBJECT
public:
    NewPlayerDialog(const QString& text, const Clock& clock, const QColor& colour,
                    QWidget* parent = nullptr);
    // Called every 50 ms; public so a test can drive it with a fake clock.
    void checkTimeout();

private:
    const Clock& m_clock;
    long long m_opened;
    QTimer* m_timer;
};

} // namespace velkari
