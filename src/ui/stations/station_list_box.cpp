/*
 * Shows the catalogue's stations and turns mouse and keyboard input into two signals, one for
 * listening and one for changed presets. Rows are catalogue positions: the delegate paints
 * straight from the catalogue, so the list has to be refilled in step with it. A press starts
 * tracking, a move beyond the threshold turns it into a drag that lights the preset button under
 * the pointer, and the release assigns the dragged station to the lit button. The mouse handlers
 * do not call the base class, so a press makes the selection here.
 */
#include "ui/stations/station_list_box.h"

#include "stations/station.h"
#include "stations/stations.h"
#include "ui/stations/dialogparts_widget.h"
#include "ui/stations/preset_button.h"

#include <QApplication>
#include <QBitmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <cstdlib>

namespace velkari {

namespace {

// "MS Sans Serif" 8 point at 96 dpi.
QFont listFont(bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

// Draws the name in bold and the description in regular type, which a single item font could not
// do. The item's own text is not used for painting.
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
        // A row without a station behind it, as when the catalogue shrank before a refill, is left
        // unpainted.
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
        // The description begins where the bold name ended and gets the remaining width: in a row
        // of 200 pixels, a name of 60 leaves 138 after the 2 pixel margin.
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

} // namespace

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
    // The override cursor belongs to the application, so it would outlive a list destroyed in
    // mid-drag.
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
    // Painting has to end before the pixmap goes into a cursor. The hot spot 1, 1 is the tip of
    // the arrow.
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
        // A drag starts when either axis exceeds 3 pixels: an offset of 3, 3 is still a click, 4,
        // 0 is a drag.
        const QPoint d = event->position().toPoint() - m_pressPoint;
        if (std::abs(d.x()) <= kDragThreshold && std::abs(d.y()) <= kDragThreshold)
            return;
        m_dragging = true;
        // The choice is captured once, so the drop does not depend on the current row at release
        // time.
        m_dragged = m_actions.choiceAt(currentRow());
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
    // The target is the button lit by the last move, not one looked up from the release position.
    // An empty choice is passed on as a null pointer.
    for (int i = 0; i < kPresetCount; ++i) {
        CPresetButton* b = m_presets[static_cast<std::size_t>(i)];
        if (!b || !b->highlighted())
            continue;
        b->setHighlighted(false);
        m_actions.assignPreset(i + 1, m_dragged ? &*m_dragged : nullptr);
        dropped = true;
    }
    // This has to follow the loop, since assignPreset receives a pointer into m_dragged and
    // endDrag() resets it.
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
    // Returning without the base class leaves the event accepted, so the dialog's default button
    // does not react to the same Enter.
    if (row >= 0 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit stationActivated(row);
        return;
    }
    if (row >= 0 && control && event->key() >= Qt::Key_1 &&
        event->key() < Qt::Key_1 + kPresetCount) {
        const std::optional<StationChoice> chosen = m_actions.choiceAt(row);
        // Presets count from 1: Control+3 gives Key_3 - Key_1 + 1 = 3.
        m_actions.assignPreset(event->key() - Qt::Key_1 + 1, chosen ? &*chosen : nullptr);
        emit presetsChanged();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// The first press of the double click has already selected the row. No tracking starts here, so
// the release that follows is ignored.
void CStationListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    emit stationActivated(row(selected.front()));
}

} // namespace velkari
