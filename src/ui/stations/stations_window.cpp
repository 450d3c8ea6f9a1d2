/*
 * Lays out the stations window and wires its parts to one actions object built on the caller's
 * Stations. Clicking a preset, activating a list row or naming a user station each asks that
 * object to act, and the window closes only if the answer is true. Assigning a preset keeps the
 * window open and rereads the captions from the settings. The host runs the window modally and
 * remembers it meanwhile, so a refill requested during that time reaches the list.
 */
#include "ui/stations/stations_window.h"

#include "ui/stations/openuserstation_dialog.h"

#include "platform/prompts.h"
#include "state/settingsrecord.h"
#include "stations/station.h"
#include "stations/stations.h"
#include "ui/style/dialog_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkari {

namespace {

constexpr int kWindowWidth = 480;

QPixmap stationsStrip(const QColor& colour, int width)
{
    QPixmap strip(width, 8);
    QPainter p(&strip);
    p.fillRect(strip.rect(), colour.darker(160));
    p.setPen(colour.lighter(170));
    // One short diagonal stroke every 6 pixels, 80 of them over a width of 480.
    for (int x = 0; x < width; x += 6)
        p.drawLine(x, 2, x + 3, 5);
    return strip;
}

} // namespace

CStationsWindow::CStationsWindow(Stations& stations, const QImage& skin, const QColor& colour,
                                 QWidget* parent)
    : CaptionlessDialog(colour, parent), m_stations(stations), m_actions(stations), m_colour(colour)
{
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(this);
    banner->setPixmap(DialogBanner(tr("Velkari Stations"), colour, kWindowWidth));
    // What the window is called for assistive technology and the task bar.
    setWindowTitle(tr("Velkari Stations"));
    layout->addWidget(banner);
    auto* strip = new QLabel(this);
    strip->setPixmap(stationsStrip(colour, kWindowWidth));
    layout->addWidget(strip);

    auto* middle = new QHBoxLayout;
    auto* presets = new QVBoxLayout;
    for (int i = 0; i < kPresetCount; ++i) {
        auto* b = new CPresetButton(skin, this);
        setControlId(*b, kPresetIds[static_cast<std::size_t>(i)]);
        m_presets[static_cast<std::size_t>(i)] = b;
        presets->addWidget(b);
        // i counts from 0, presets from 1. It is captured by value because the loop is long over
        // when a click comes.
        connect(b, &QAbstractButton::clicked, this, [this, i] {
            if (m_actions.presetClicked(i + 1))
                accept();
        });
    }
    presets->addStretch();
    middle->addLayout(presets);

    m_list = new CStationListBox(stations.catalogue(), m_actions, this);
    setControlId(*m_list, kListId);
    // The buttons must exist by now; until the list has them, a drag finds no target.
    m_list->setPresetButtons(m_presets);
    // Room for about twelve rows: 14 * 12 + 4 = 172 pixels.
    m_list->setMinimumSize(280, CStationListBox::kItemHeight * 12 + 4);
    middle->addWidget(m_list, 1);
    layout->addLayout(middle);

    auto* help =
        new QLabel(tr("Double-click on a station to listen to it. To change your presets, drag "
                      "the stations from the right onto the presets on the left."),
                   this);
    help->setWordWrap(true);
    layout->addWidget(help);

    m_openUser = new QPushButton(tr("Open User Station..."), this);
    setControlId(*m_openUser, kOpenUserStationId);
    // Keeps OK the button that Enter presses, even while this one has the focus.
    m_openUser->setAutoDefault(false);
    m_ok = new QPushButton(tr("OK"), this);
    setControlId(*m_ok, 1);
    m_ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_openUser);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    setFixedWidth(kWindowWidth + 24);

    connect(m_list, &CStationListBox::stationActivated, this, [this](int row) {
        if (m_actions.listenTo(row))
            accept();
    });
    connect(m_list, &CStationListBox::presetsChanged, this,
            &CStationsWindow::RefreshPresetCaptions);
    connect(m_openUser, &QPushButton::clicked, this, &CStationsWindow::OpenUserStation);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    // Returns no value when the user cancels, which OpenUserStation() can tell apart from an
    // accepted empty name.
    m_askName = [this](const std::string& last) -> std::optional<std::string> {
        OpenUserStationDialog dialog(last, m_colour, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.name();
    };

    RefreshPresetCaptions();
    RefillStationList();
}

// Sorts the catalogue itself and then adds the lines in the same order, because the delegate takes
// row n for station n. Clearing the list also drops the selection.
void CStationsWindow::RefillStationList()
{
    SortCatalogue(m_stations.catalogue());
    m_list->clear();
    for (const auto& station : m_stations.catalogue().stations())
        m_list->addItem(localText(station->name) + QStringLiteral(" - ") +
                        localText(StationDescription(station->code)));
}

void CStationsWindow::RefreshPresetCaptions()
{
    const SettingsRecord& settings = m_stations.settings();
    for (int i = 0; i < kPresetCount; ++i)
        m_presets[static_cast<std::size_t>(i)]->setCaption(
            localText(fieldText(settings.presets[i].name)));
}

void CStationsWindow::OpenUserStation()
{
    // Asked first, so that no dialog appears when the answer is no.
    if (!m_actions.mayOpenUserStation())
        return;
    std::optional<std::string> name = m_askName(m_actions.lastUserStationName());
    if (name && m_actions.openUserStation(*name))
        accept();
}

// --- "Open Public Station"

void StationsWindowHost::RunStationsWindow(Stations& stations, QWidget* parent)
{
    CStationsWindow window(stations, m_skin, m_colour, parent);
    // exec() runs its own event loop, during which RefillStationList() can be called. The pointer
    // is cleared before the local window is destroyed.
    m_open = &window;
    window.exec();
    m_open = nullptr;
}

// Does nothing while no window is open; the next one fills its list in its constructor.
void StationsWindowHost::RefillStationList()
{
    if (m_open)
        m_open->RefillStationList();
}

} // namespace velkari
