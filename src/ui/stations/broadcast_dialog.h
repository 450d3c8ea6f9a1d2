#pragma once
// The broadcast form (154): caption-less, in the dialog colour with white static
// texts.

#include "ports/listenerports.h"
#include "ui/stations/dialogparts_widget.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace velkari {

class Prompts;
class StationCatalogue;

// The genres a public MyStation may have, as the form lists them.
const QStringList& BroadcastGenres();

class BroadcastDialog : public CaptionlessDialog
{
    Q_OBJECT
public:
    static constexpr int kPublicId = 1049;
    static constexpr int kNameId = 1052;
    static constexpr int kGenreId = 1054;
    static constexpr int kCommentsId = 1051;
    static constexpr int kNameLimit = 24;
    static constexpr int kCommentsLimit = 199;

    // catalogue and prompts serve the form's checks and outlive the dialog.
    BroadcastDialog(const BroadcastForm& form, const StationCatalogue& catalogue, Prompts& prompts,
                    const QColor& colour, QWidget* parent = nullptr);

    BroadcastForm form() const;
    // Runs the form's checks; closes with Accepted only when they pass.
    void accept() override;

    QCheckBox* publicBox() const { return m_public; }
    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* genreBox() const { return m_genre; }
    QPlainTextEdit* commentsEdit() const { return m_comments; }

private:
    const StationCatalogue& m_catalogue;
    Prompts& m_prompts;
    QCheckBox* m_public;
    QLineEdit* m_name;
    QComboBox* m_genre;
    QPlainTextEdit* m_comments;
};

} // namespace velkari
