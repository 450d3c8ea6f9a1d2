#pragma once
// The preferences sheet "Options": a tabbed sheet with the "General" page (131)
// and the "Velkari" page (132), OK and Cancel. It shows the choices it is handed
// and gives back the user's; RunOptions applies them when the user accepts.

#include "account/preferences.h"

#include <QColor>
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace velkari {

enum PreferenceControlId : int
{
    PrefAutoconnect = 1024,
    PrefConnectionSpeed = 1032,
    PrefAlwaysOnTop = 1057,
    PrefFollowYours = 1058,
    PrefFollowProducer = 1059,
    PrefFollowListeners = 1060,
    PrefAutoSavePlaylist = 1081,
    PrefHighContrast = 1090, // ours: the display's texts and focus mark at most contrast
    PrefReplayGain = 1091,   // ours: the ReplayGain mode of local files
    PrefPreamp = 1092,       // ours: the pre-amp added to a file's ReplayGain
};

class CPropGeneral final : public QWidget
{
    Q_OBJECT
public:
    explicit CPropGeneral(const PreferenceChoices& initial, QWidget* parent = nullptr);
    QCheckBox* autoconnect;
    QCheckBox* alwaysOnTop;
    QCheckBox* autoSavePlaylist;
    QCheckBox* highContrast;
    QComboBox* replayGain; // off, track, album, in ReplayGainMode's order
    QDoubleSpinBox* preamp;
};

class CPropPersonal final : public QWidget
{
    Q_OBJECT
public:
    explicit CPropPersonal(const PreferenceChoices& initial, QWidget* parent = nullptr);
    QComboBox* connectionSpeed;
    std::array<QRadioButton*, 3> ratings{};
};

class CPrefSheet final : public QDialog
{
    Q_OBJECT
public:
    CPrefSheet(const PreferenceChoices& initial, const QColor& dialogColour,
               QWidget* parent = nullptr);

    PreferenceChoices choices() const;

    QTabWidget& tabs() const { return *m_tabs; }
    CPropGeneral& general() const { return *m_general; }
    CPropPersonal& personal() const { return *m_personal; }
    QPushButton& okButton() const { return *m_ok; }
    QPushButton& cancelButton() const { return *m_cancel; }

private:
    QTabWidget* m_tabs;
    CPropGeneral* m_general;
    CPropPersonal* m_personal;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Opens the sheet on the current settings and, on OK, applies what it shows.
// Returns whether the user accepted.
bool RunOptions(SettingsRecord& settings, PreferencePorts& ports, const QColor& dialogColour,
                QWidget* parent);

} // namespace velkari
