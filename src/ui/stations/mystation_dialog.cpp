/*
 * Builds an editor over a caller-owned list of songs, in which a song can be picked and removed.
 * The constructor turns every entry into a line of a sorted list box and stores the entry's own
 * fields on that line. Remove works from those stored fields, not from the row number, and changes
 * the caller's list and the box together. OK and Cancel only end the dialog with a different
 * result.
 */
#include "ui/stations/mystation_dialog.h"

#include "ui/style/dialog_style.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkari {

namespace {

constexpr int kDialogWidth = 360;
constexpr int kTitleRole = Qt::UserRole;
constexpr int kTrackRole = Qt::UserRole + 1;
constexpr int kArtistRole = Qt::UserRole + 2;

} // namespace

// The comma sits inside the closing quotation mark: title Blue and artist Ann give "Blue," by Ann.
// The box sorts by this text, too.
QString MyStationListText(const MyStationEntry& entry)
{
    return QStringLiteral("\"") + localText(entry.title) + QStringLiteral(",\" by ") +
           localText(entry.artist);
}

MyStationEditDialog::MyStationEditDialog(MyStationList& list, const QColor& colour, QWidget* parent)
    : CaptionlessDialog(colour, parent), m_list(list)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dialogBannerLabel(tr("MyStation"), colour, kDialogWidth, this));
    // What the window is called for assistive technology and the task bar.
    setWindowTitle(tr("MyStation"));
    layout->addWidget(
        wrappedLabel(tr("At this time songs can only be removed from your personal station. "
                        "Note: songs from MyStation are played randomly, so this list cannot be "
                        "sorted."),
                     this));

    m_listBox = new QListWidget(this);
    setControlId(*m_listBox, kListId);
    // With sorting on, a line's row in the box need not be its entry's position in m_list.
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

    m_remove = dialogButton(tr("Remove"), this, kRemoveId);
    m_remove->setEnabled(false);
    m_cancel = dialogButton(tr("Cancel"), this, 2);
    m_ok = dialogButton(tr("OK"), this, 1);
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

// Finds the entry by track, title and artist, because rows and list positions differ. If several
// entries agree in all three, the first of them goes, together with the one selected line.
void MyStationEditDialog::removeSelected()
{
    const QList<QListWidgetItem*> selected = m_listBox->selectedItems();
    if (selected.isEmpty())
        return;
    QListWidgetItem* item = selected.front();
    // The strings were stored as raw bytes, not as displayed text, so the comparison needs no
    // conversion back to the code page.
    const MyStationEntry chosen{static_cast<int16_t>(item->data(kTrackRole).toInt()),
                                item->data(kTitleRole).toByteArray().toStdString(),
                                item->data(kArtistRole).toByteArray().toStdString()};
    auto it = std::find_if(m_list.begin(), m_list.end(), [&chosen](const MyStationEntry& e) {
        return e.trackId == chosen.trackId && e.title == chosen.title && e.artist == chosen.artist;
    });
    if (it != m_list.end())
        m_list.erase(it);
    // takeItem gives up ownership of the line, so it has to be deleted here.
    delete m_listBox->takeItem(m_listBox->row(item));
}

} // namespace velkari
