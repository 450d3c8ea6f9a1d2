/*
 * Lets the listener edit the details of a public station and hands them back as a BroadcastForm.
 * The constructor fills the fields from a given form, turning its local 8-bit strings into
 * QString; form() makes the opposite trip from whatever the fields hold at that moment. OK leads
 * to accept(), which has AcceptBroadcastForm judge the entries and closes the dialog on success;
 * on refusal it stays open. Cancel closes it without any check.
 */
#include "ui/stations/broadcast_dialog.h"
#include "ui/stations/mystation_dialog.h"

#include "account/formcheck.h"
#include "ui/style/dialog_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkari {

namespace {

constexpr int kDialogWidth = 360;

} // namespace

// These names double as the values kept in BroadcastForm and looked up with findText, so they stay
// out of tr(): a translated name would no longer match a saved genre.
const QStringList& BroadcastGenres()
{
    static const QStringList genres = {
        QStringLiteral("Alternative"),
        QStringLiteral("Americana"),
        QStringLiteral("Blues"),
        QStringLiteral("Classical"),
        QStringLiteral("Electronic"),
        QStringLiteral("Experimental"),
        QStringLiteral("Folk"),
        QStringLiteral("Hip Hop"),
        QStringLiteral("Jazz"),
        QStringLiteral("Latin"),
        QStringLiteral("New Age/Ambient"),
        QStringLiteral("Pop"),
        QStringLiteral("Punk/Hardcore"),
        QStringLiteral("Reggae"),
        QStringLiteral("R&B/Urban"),
        QStringLiteral("Trip Hop"),
        QStringLiteral("World"),
    };
    return genres;
}

BroadcastDialog::BroadcastDialog(const BroadcastForm& form, const StationCatalogue& catalogue,
                                 Prompts& prompts, const QColor& colour, QWidget* parent)
    : CaptionlessDialog(colour, parent), m_catalogue(catalogue), m_prompts(prompts)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialogBannerLabel(tr("Broadcast MyStation"), colour, kDialogWidth, this));
    // What the window is called for assistive technology and the task bar.
    setWindowTitle(tr("Broadcast MyStation"));
    layout->addWidget(
        wrappedLabel(tr("Share the station you've created with the rest of Velkari. First click "
                        "the \"Make MyStation available\" box. Then pick a name, a genre, and "
                        "optionally a comment, and your station goes live over the Velkari "
                        "network."),
                     this));

    m_public = new QCheckBox(tr("Make MyStation available to other Velkari listeners"), this);
    setControlId(*m_public, kPublicId);
    m_public->setChecked(form.makePublic);
    layout->addWidget(m_public);

    m_name = new QLineEdit(this);
    setControlId(*m_name, kNameId);
    // Set before the text goes in, so that a longer stored name is cut to 24 characters.
    m_name->setMaxLength(kNameLimit);
    m_name->setText(localText(form.publicName));

    m_genre = new QComboBox(this);
    setControlId(*m_genre, kGenreId);
    QStringList genres = BroadcastGenres();
    // Sorts a copy, leaving the shared list as it is. R&B/Urban moves ahead of Reggae here,
    // because & sorts before e.
    genres.sort(Qt::CaseInsensitive);
    m_genre->addItems(genres);
    // Filling an empty box selects its first entry, so the index is set even when nothing matches:
    // findText then gives -1, the box shows no genre and form() returns an empty one.
    m_genre->setCurrentIndex(m_genre->findText(localText(form.genre)));

    m_comments = new QPlainTextEdit(this);
    setControlId(*m_comments, kCommentsId);
    // Otherwise Tab would insert a tab character and keep the keyboard inside the comments.
    m_comments->setTabChangesFocus(true);
    // Connected before the text goes in, so stored comments are limited too. setPlainText leaves
    // the cursor at the start, with nothing before it to remove, so the tail is cut: of 250
    // characters the last 51 go.
    LimitPlainText(*m_comments, kCommentsLimit);
    m_comments->setPlainText(localText(form.comments));
    m_comments->setFixedHeight(80);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Station Name"), this), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(new QLabel(tr("Genre"), this), 1, 0);
    grid->addWidget(m_genre, 1, 1);
    grid->addWidget(new QLabel(tr("Comments"), this), 2, 0, Qt::AlignTop);
    grid->addWidget(m_comments, 2, 1);
    // Has to follow the addWidget calls, as the grid is all it is given to pair labels with
    // fields.
    nameFieldsByTheirLabels(*grid);
    layout->addLayout(grid);

    auto* ok = dialogButton(tr("OK"), this, 1);
    auto* cancel = dialogButton(tr("Cancel"), this, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setFixedWidth(kDialogWidth + 24);

    connect(ok, &QPushButton::clicked, this, &BroadcastDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

BroadcastForm BroadcastDialog::form() const
{
    BroadcastForm f;
    f.makePublic = m_public->isChecked();
    f.publicName = localBytes(m_name->text());
    f.genre = m_genre->currentIndex() < 0 ? std::string() : localBytes(m_genre->currentText());
    f.comments = localBytes(m_comments->toPlainText());
    return f;
}

void BroadcastDialog::accept()
{
    // One snapshot of the fields serves all the checks. The public box is not among the values
    // passed on, so ticking it does not change what is checked.
    const BroadcastForm f = form();
    if (AcceptBroadcastForm(f.publicName, f.genre, f.comments, m_catalogue, m_prompts))
        QDialog::accept();
}

} // namespace velkari
