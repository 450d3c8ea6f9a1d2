#pragma once
// The stations window (dialog 150): every catalogue station with its description,
// double-click to listen, the five presets as large buttons that take a station
// dragged onto them, and opening another listener's station by name. Modal,
// caption-less, in the dialog colour with white static texts. User-interface
// thread only.

#include "ports/stationsports.h"
#include "stations/stationswindowactions.h"
#include "ui/stations/dialogparts_widget.h"
#include "ui/stations/preset_button.h"
#include "ui/stations/station_list_box.h"

#include <QImage>
#include <array>
#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace velkari {

class StationCatalogue;
class Stations;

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
