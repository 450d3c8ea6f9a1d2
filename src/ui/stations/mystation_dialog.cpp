#include "ui/stations/mystation_dialog.h"

#include "account/formcheck.h"
#include "ui/style/dialog_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkari {

namespace {

constexpr int kDialogWidth = 360;
constexpr int kTitleRole = Qt::UserRole;
constexpr int kTrackRole = Qt::UserRole + 1;
constexpr int kArtistRole = Qt::UserRole + 2;

QLabel* textLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

QLabel* bannerLabel(const QString& title, const QColor& colour, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setPixmap(DialogBanner(title, colour, kDialogWidth));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QPushButton* button(const QString& text, QWidget* parent, int id = 0)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    if (id != 0)
        setControlId(*b, id);
    return b;
}

} // namespace

QString MyStationListText(const MyStationEntry& entry)
{
    return QStringLiteral("\"") + localText(entry.title) + QStringLiteral(",\" by ") +
           localText(entry.artist);
}

MyStationEditDialog::MyStationEditDialog(MyStationList& list, const QColor& colour, QWidget* parent)
    : CaptionlessDialog(colour, parent), m_list(list)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bannerLabel(tr("MyStation"), colour, this));
    // What the window is called for assistive technology and the task bar.
    setWindowTitle(tr("MyStation"));
    layout->addWidget(
        textLabel(tr("At this time songs can only be removed from your personal station. "
                     "Note: songs from MyStation are played randomly, so this list cannot be "
                     "sorted."),
                  this));

    m_listBox = new QListWidget(this);
    setControlId(*m_listBox, kListId);
    m_listBox->setSortingEnabled(true);
    m_listBox->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const auto& entry : m_list) {
        auto* item = new QListWidgetItem(MyStationListText(entry));
        // The entry rides along with its line: a title may hold quotation marks
        // and commas, which would defeat reading it back out of the text, and two
        // entries may share a title.
        item->setData(kTitleRole, QByteArray::fromStdString(entry.title));
        item->setData(kTrackRole, static_cast<int>(entry.trackId));
        item->setData(kArtistRole, QByteArray::fromStdString(entry.artist));
        m_listBox->addItem(item);
    }
    m_listBox->setMinimumHeight(180);
    layout->addWidget(m_listBox);

    m_remove = button(tr("Remove"), this, kRemoveId);
    m_remove->setEnabled(false);
    m_cancel = button(tr("Cancel"), this, 2);
    m_ok = button(tr("OK"), this, 1);
    m_ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_remove);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    setFixedWidth(kDialogWidth + 24);

    connect(m_listBox, &QListWidget::itemSelectionChanged, this,
            [this] { m_remove->setEnabled(!m_listBox->selectedItems().isEmpty()); });
    connect(m_remove, &QPushButton::clicked, this, &MyStationEditDialog::removeSelected);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void MyStationEditDialog::removeSelected()
{
    const QList<QListWidgetItem*> selected = m_listBox->selectedItems();
    if (selected.isEmpty())
        return;
    QListWidgetItem* item = selected.front();
    const MyStationEntry chosen{static_cast<int16_t>(item->data(kTrackRole).toInt()),
                                item->data(kTitleRole).toByteArray().toStdString(),
                                item->data(kArtistRole).toByteArray().toStdString()};
    auto it = std::find_if(m_list.begin(), m_list.end(), [&chosen](const MyStationEntry& e) {
        return e.trackId == chosen.trackId && e.title == chosen.title && e.artist == chosen.artist;
    });
    if (it != m_list.end())
        m_list.erase(it);
    delete m_listBox->takeItem(m_listBox->row(item));
}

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
    layout->addWidget(bannerLabel(tr("Broadcast MyStation"), colour, this));
    // What the window is called for assistive technology and the task bar.
    setWindowTitle(tr("Broadcast MyStation"));
    layout->addWidget(
        textLabel(tr("Share the station you've created with the rest of Velkari. First click "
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
    m_name->setMaxLength(kNameLimit);
    m_name->setText(localText(form.publicName));

    m_genre = new QComboBox(this);
    setControlId(*m_genre, kGenreId);
    QStringList genres = BroadcastGenres();
    genres.sort(Qt::CaseInsensitive);
    m_genre->addItems(genres);
    m_genre->setCurrentIndex(m_genre->findText(localText(form.genre)));

    m_comments = new QPlainTextEdit(this);
    setControlId(*m_comments, kCommentsId);
    m_comments->setTabChangesFocus(true);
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
    nameFieldsByTheirLabels(*grid);
    layout->addLayout(grid);

    auto* ok = button(tr("OK"), this, 1);
    auto* cancel = button(tr("Cancel"), this, 2);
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
    const BroadcastForm f = form();
    if (AcceptBroadcastForm(f.publicName, f.genre, f.comments, m_catalogue, m_prompts))
        QDialog::accept();
}

} // namespace velkari
