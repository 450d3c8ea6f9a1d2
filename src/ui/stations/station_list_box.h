#pragma once
// The stations window's list: every catalogue station in bold with its description,
// double-click or Enter to listen, dragged onto a preset button (or Control+1 to
// Control+5) to put it there.

#include "ports/stationsports.h"
#include "stations/stationswindowactions.h"

#include <QListWidget>
#include <QPoint>
#include <array>
#include <optional>

namespace velkari {

class CPresetButton;
class StationCatalogue;

class CStationListBox : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int kItemHeight = 14;
    static constexpr int kDragThreshold = 3;

    CStationListBox(const StationCatalogue& catalogue, StationsWindowActions& actions,
                    QWidget* parent);
    ~CStationListBox() override;

    // The drop targets, presets 1 to 5 in order.
    void setPresetButtons(const std::array<CPresetButton*, kPresetCount>& buttons)
    {
        m_presets = buttons;
    }
    bool tracking() const { return m_tracking; }
    bool dragging() const { return m_dragging; }
    static QCursor dragCursor();

signals:
    void stationActivated(int row);
    void presetsChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Without a mouse: Enter listens to the current station as a double click does,
    // Control+1 to Control+5 put it on that preset as a drop there does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void endDrag();

    StationsWindowActions& m_actions;
    std::array<CPresetButton*, kPresetCount> m_presets{};
    bool m_tracking = false;
    bool m_dragging = false;
    QPoint m_pressPoint;
    std::optional<StationChoice> m_dragged;
};

} // namespace velkari
