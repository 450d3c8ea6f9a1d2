#pragma once
// The stations window (dialog 150): every catalogue station with its description,
// double-click to listen, the five presets as large buttons that take a station
// dragged onto them, and opening another listener's station by name. Modal,
// caption-less, in the dialog colour with white static texts. User-interface
// thread only.

#include "ports/stationsports.h"
#include "stations/stationswindowactions.h"
#include "ui/stations/dialogparts_widget.h"

#include <QAbstractButton>
#include <QImage>
#include <QListWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace velkari {

class StationCatalogue;
class Stations;

class CPresetButton : public QAbstractButton
{
    Q_OBJECT
public:
    // The skin gives the background colour and the two 26 x 26 button faces.
    CPresetButton(const QImage& skin, QWidget* parent);

    void setCaption(const QString& caption);
    QString caption() const { return text(); }
    void setHighlighted(bool on);
    bool highlighted() const { return m_highlighted; }
    // The button's rectangle on the screen.
    QRect screenRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_skin;
    QColor m_background;
    bool m_highlighted = false;
};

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

class CStationsWindow : public CaptionlessDialog
{
    Q_OBJECT
public:
    static constexpr int kListId = 1038;
    static constexpr int kOpenUserStationId = 1082;
    static constexpr std::array<int, kPresetCount> kPresetIds = {1004, 1006, 1008, 1009, 1010};

    // Asks for a user station's name given the last one; nothing on Cancel.
    using NameAsker = std::function<std::optional<std::string>(const std::string& last)>;

    // stations outlives the window; skin is the player's skin bitmap.
    CStationsWindow(Stations& stations, const QImage& skin, const QColor& colour,
                    QWidget* parent = nullptr);

    // Sorts the catalogue and lists it anew.
    void RefillStationList();
    void RefreshPresetCaptions();
    void OpenUserStation();
    // Replaces the "Open Public Station" dialog (tests answer at once).
    void setNameAsker(NameAsker asker) { m_askName = std::move(asker); }

    CStationListBox* listBox() const { return m_list; }
    CPresetButton* presetButton(int preset) const { return m_presets.at(preset - 1); }
    QPushButton* openUserStationButton() const { return m_openUser; }
    QPushButton* okButton() const { return m_ok; }

private:
    Stations& m_stations;
    StationsWindowActions m_actions;
    QColor m_colour;
    CStationListBox* m_list;
    std::array<CPresetButton*, kPresetCount> m_presets{};
    QPushButton* m_openUser;
    QPushButton* m_ok;
    NameAsker m_askName;
};

// Dialog 155, "Open Public Station".
class OpenUserStationDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kNameId = 1052;
    static constexpr int kNameLimit = 30;

    OpenUserStationDialog(const std::string& lastName, const QColor& colour,
                          QWidget* parent = nullptr);
    std::string name() const;
    QLineEdit* nameEdit() const { return m_name; }

private:
    QLineEdit* m_name;
};

// The stations window as the catalogue sees it: registered while it is open.
class StationsWindowHost final : public StationsWindow
{
public:
    StationsWindowHost(const QImage& skin, const QColor& colour) : m_skin(skin), m_colour(colour) {}

    // Runs the window modally; returns when it has closed.
    void RunStationsWindow(Stations& stations, QWidget* parent = nullptr);

    bool IsStationsWindowOpen() const override { return m_open != nullptr; }
    void RefillStationList() override;
    CStationsWindow* openWindow() const { return m_open; }

private:
    QImage m_skin;
    QColor m_colour;
    CStationsWindow* m_open = nullptr;
};

} // namespace velkari
