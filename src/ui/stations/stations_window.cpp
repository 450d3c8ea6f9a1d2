#include "ui/stations/stations_window.h"

#include "platform/prompts.h"
#include "state/settingsrecord.h"
#include "stations/station.h"
#include "stations/stations.h"
#include "ui/style/dialog_style.h"

#include <QApplication>
#include <QBitmap>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cstdlib>

namespace velkari {

namespace {

// Skin pixels the preset buttons take their look from.
constexpr QPoint kPresetBackgroundPixel(258, 277);
constexpr QPoint kPresetFace(256, 275);
constexpr QPoint kPresetFaceHighlighted(283, 275);
constexpr int kPresetFaceSize = 26;
constexpr int kCaptionGap = 6;
const QColor kHighlightedCaption(204, 119, 68);
constexpr int kWindowWidth = 480;

QFont pixelFont(const char* family, int pixels, bool bold)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// "MS Sans Serif" 8 point and "Arial" 12 point at 96 dpi.
QFont listFont(bool bold)
{
    return pixelFont("DejaVu Sans", 11, bold);
}

QFont presetFont()
{
    return pixelFont("Liberation Sans", 16, true);
}

class StationItemDelegate final : public QStyledItemDelegate
{
public:
    StationItemDelegate(const StationCatalogue& catalogue, QObject* parent)
        : QStyledItemDelegate(parent), m_catalogue(catalogue), m_bold(listFont(true)),
          m_regular(listFont(false))
    {
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const int row = index.row();
        if (row < 0 || row >= m_catalogue.size())
            return;
        const CStation& station = *m_catalogue.stations()[static_cast<std::size_t>(row)];
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        const QPalette& colours = option.palette;
        p->fillRect(option.rect, selected ? colours.highlight() : colours.base());
        p->setPen(selected ? colours.color(QPalette::HighlightedText)
                           : colours.color(QPalette::Text));
        QRect r = option.rect.adjusted(2, 0, 0, 0);
        // What does not fit the row ends in an ellipsis.
        const QString name =
            QFontMetrics(m_bold).elidedText(localText(station.name), Qt::ElideRight, r.width());
        p->setFont(m_bold);
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
        r.setLeft(r.left() + QFontMetrics(m_bold).horizontalAdvance(name));
        p->setFont(m_regular);
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontMetrics(m_regular).elidedText(
                        QStringLiteral(" - ") + localText(StationDescription(station.code)),
                        Qt::ElideRight, std::max(0, r.width())));
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {100, CStationListBox::kItemHeight};
    }

private:
    const StationCatalogue& m_catalogue;
    QFont m_bold;
    QFont m_regular;
};

QPixmap stationsStrip(const QColor& colour, int width)
{
    QPixmap strip(width, 8);
    QPainter p(&strip);
    p.fillRect(strip.rect(), colour.darker(160));
    p.setPen(colour.lighter(170));
    for (int x = 0; x < width; x += 6)
        p.drawLine(x, 2, x + 3, 5);
    return strip;
}

} // namespace

// --- preset buttons

CPresetButton::CPresetButton(const QImage& skin, QWidget* parent)
    : QAbstractButton(parent), m_skin(skin)
{
    m_background = m_skin.valid(kPresetBackgroundPixel) ? m_skin.pixelColor(kPresetBackgroundPixel)
                                                        : QColor(Qt::darkGray);
    setFont(presetFont());
    setFocusPolicy(Qt::NoFocus);
}

void CPresetButton::setCaption(const QString& caption)
{
    setText(caption);
    update();
}

void CPresetButton::setHighlighted(bool on)
{
    if (on == m_highlighted)
        return;
    m_highlighted = on;
    update();
}

QRect CPresetButton::screenRect() const
{
    return QRect(mapToGlobal(QPoint(0, 0)), size());
}

QSize CPresetButton::sizeHint() const
{
    return {170, kPresetFaceSize};
}

void CPresetButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
    const QPoint from = m_highlighted ? kPresetFaceHighlighted : kPresetFace;
    p.drawImage(QPoint(0, 0), m_skin, QRect(from, QSize(kPresetFaceSize, kPresetFaceSize)));
    const QRect textRect = rect().adjusted(kPresetFaceSize + kCaptionGap, 0, 0, 0);
    p.setFont(font());
    p.setPen(m_highlighted ? kHighlightedCaption : QColor(Qt::white));
    const QString shown = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// --- station list

CStationListBox::CStationListBox(const StationCatalogue& catalogue, StationsWindowActions& actions,
                                 QWidget* parent)
    : QListWidget(parent), m_actions(actions)
{
    setItemDelegate(new StationItemDelegate(catalogue, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setSortingEnabled(false);
    setMouseTracking(false);
    setDragEnabled(false);
    setAccessibleDescription(
        tr("Enter listens to the station; Control+1 to Control+5 put it on a preset."));
}

CStationListBox::~CStationListBox()
{
    if (m_dragging)
        QGuiApplication::restoreOverrideCursor();
}

QCursor CStationListBox::dragCursor()
{
    // An arrow carrying a small disc.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 17);
    arrow.lineTo(5, 13);
    arrow.lineTo(8, 20);
    arrow.lineTo(11, 19);
    arrow.lineTo(8, 12);
    arrow.lineTo(13, 12);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    p.setBrush(QColor(204, 119, 68));
    p.drawEllipse(QRect(15, 15, 14, 14));
    p.setBrush(Qt::black);
    p.drawEllipse(QRect(20, 20, 4, 4));
    p.end();
    return QCursor(pixmap, 1, 1);
}

void CStationListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    m_tracking = true;
    m_pressPoint = event->position().toPoint();
    if (!item(index.row())->isSelected())
        setCurrentRow(index.row());
}

void CStationListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracking)
        return;
    if (!m_dragging) {
        const QPoint d = event->position().toPoint() - m_pressPoint;
        if (std::abs(d.x()) <= kDragThreshold && std::abs(d.y()) <= kDragThreshold)
            return;
        m_dragging = true;
        m_dragged = m_actions.ChoiceAt(currentRow());
        QGuiApplication::setOverrideCursor(dragCursor());
    }
    const QPoint global = event->globalPosition().toPoint();
    for (CPresetButton* b : m_presets)
        if (b)
            b->setHighlighted(b->screenRect().contains(global));
}

void CStationListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_tracking)
        return;
    m_tracking = false;
    if (!m_dragging)
        return;
    bool dropped = false;
    for (int i = 0; i < kPresetCount; ++i) {
        CPresetButton* b = m_presets[static_cast<std::size_t>(i)];
        if (!b || !b->highlighted())
            continue;
        b->setHighlighted(false);
        m_actions.AssignPreset(i + 1, m_dragged ? &*m_dragged : nullptr);
        dropped = true;
    }
    endDrag();
    if (dropped)
        emit presetsChanged();
}

void CStationListBox::endDrag()
{
    m_dragging = false;
    m_dragged.reset();
    QGuiApplication::restoreOverrideCursor();
}

void CStationListBox::keyPressEvent(QKeyEvent* event)
{
    const int row = currentRow();
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    if (row >= 0 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit stationActivated(row);
        return;
    }
    if (row >= 0 && control && event->key() >= Qt::Key_1 &&
        event->key() < Qt::Key_1 + kPresetCount) {
        const std::optional<StationChoice> chosen = m_actions.ChoiceAt(row);
        m_actions.AssignPreset(event->key() - Qt::Key_1 + 1, chosen ? &*chosen : nullptr);
        emit presetsChanged();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void CStationListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    emit stationActivated(row(selected.front()));
}

// --- the window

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
        connect(b, &QAbstractButton::clicked, this, [this, i] {
            if (m_actions.PresetClicked(i + 1))
                accept();
        });
    }
    presets->addStretch();
    middle->addLayout(presets);

    m_list = new CStationListBox(stations.catalogue(), m_actions, this);
    setControlId(*m_list, kListId);
    m_list->setPresetButtons(m_presets);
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
        if (m_actions.ListenTo(row))
            accept();
    });
    connect(m_list, &CStationListBox::presetsChanged, this,
            &CStationsWindow::RefreshPresetCaptions);
    connect(m_openUser, &QPushButton::clicked, this, &CStationsWindow::OpenUserStation);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    m_askName = [this](const std::string& last) -> std::optional<std::string> {
        OpenUserStationDialog dialog(last, m_colour, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.name();
    };

    RefreshPresetCaptions();
    RefillStationList();
}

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
    if (!m_actions.MayOpenUserStation())
        return;
    std::optional<std::string> name = m_askName(m_actions.lastUserStationName());
    if (name && m_actions.OpenUserStation(*name))
        accept();
}

// --- "Open Public Station"

OpenUserStationDialog::OpenUserStationDialog(const std::string& lastName, const QColor& colour,
                                             QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Open Public Station"));
    setControlId(*this, 155);
    applyDialogColours(*this, colour);
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(tr("Type in the name of a user's broadcasted station:"), this);
    layout->addWidget(prompt);
    m_name = new QLineEdit(this);
    prompt->setBuddy(m_name);
    setControlId(*m_name, kNameId);
    m_name->setMaxLength(kNameLimit);
    m_name->setText(localText(lastName));
    layout->addWidget(m_name);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::string OpenUserStationDialog::name() const
{
    return localBytes(m_name->text());
}

// --- host

void StationsWindowHost::RunStationsWindow(Stations& stations, QWidget* parent)
{
    CStationsWindow window(stations, m_skin, m_colour, parent);
    m_open = &window;
    window.exec();
    m_open = nullptr;
}

void StationsWindowHost::RefillStationList()
{
    if (m_open)
        m_open->RefillStationList();
}

} // namespace velkari
