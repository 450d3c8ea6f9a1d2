#pragma once

#include <QColor>
#include <QDialog>

namespace velkari {

// "Save Playlist?" (dialog 180): Yes accepts, No rejects.
class CSavePromptDialog final : public QDialog
{
    Q_OBJECT
public:
    CSavePromptDialog(const QColor& colour, QWidget* parent = nullptr);
};

} // namespace velkari
