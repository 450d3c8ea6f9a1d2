#pragma once
// playerdialog: the player's one main window. A frameless 432 x 116 dialog whose
// whole surface is the skinned face; the application runs it modally and the
// program ends when its loop ends. It holds the face, its controls, menus and
// surface, takes the window's events and hands them on: commands to the command
// table, the ticks' start and end to the tick (which drives the display, the
// connection, the lid and the rest).
//
// Everything here runs on the user-interface thread.

#include "platform/clock.h"
#include "platform/prompts.h"
#include "ports/listenerports.h"
#include "ports/protocolports.h"
#include "ports/stationsports.h"
#include "ports/uiports.h"
#include "state/playerstate.h"
#include "ui/command_table.h"
#include "ui/display_readout.h"
#include "ui/idle_watch.h"
#include "ui/key_commands.h"
#include "ui/lid_control.h"
#include "ui/liner_pane.h"
#include "ui/outside_quit.h"
#include "ui/player_menus.h"
#include "ui/preset_row.h"
#include "ui/skin_face.h"
#include "ui/skin_link.h"
#include "ui/skin_menu_button.h"
#include "ui/skin_slider.h"
#include "ui/window_menus.h"
#include "ui/window_states.h"
#include "ui/window_surface.h"

#include <QDialog>
#include <QRegion>
#include <array>
#include <functional>
#include <map>
#include <optional>

class QMenu;

namespace velkari {

class Clock;
struct ConnectionState;
struct SettingsRecord;

// Screens of 256 colours or fewer get one warning; the program goes on.
void CheckColourDepth(int bitsPerPixel, Prompts& prompts);

// Everything the window is handed. The referenced objects outlive the window.
struct PlayerWindowPorts
{
    PlaybackCommands& playback;
    ServiceCommands& service;
    Browser& browser;
    Prompts& prompts;
    const Clock& clock;
    SettingsRecord& settings;
    const ConnectionState& connection;
    StartupSteps startup;
    Ticks& ticks;
    // The banner link was pressed: the drawer owner sends the click report when
    // its banner identifier is not 0.
    std::function<void()> reportBannerClick;
    // The logo link's address and the help page.
    std::string homePageUrl;
    std::string helpPageUrl;
};

// The window is the connection's window port and the listener commands' view of
// the rate menu and buttons.
class playerdialog final : public QDialog, public PlayerWindowPort, public ListenerControls
{
    Q_OBJECT
public:
    // `skin` is the skin bitmap (432 x 436 with the shipped skin).
    playerdialog(const QImage& skin, PlayerWindowPorts ports, QWidget* parent = nullptr);
    ~playerdialog() override;
    // Hands over what the commands reach; the commands run from then on.
    void attach(WindowCommands commands);

    // Initialises and runs the window modally; returns when it has ended.
    int RunModal();
    // The window's initialisation. False when the account step gave up, in which
    // case the window must not run.
    bool OnInitDialog();

    // Runs the command of a control or menu item; an id without one does nothing.
    void OnCommand(int id);
    // The idle check, a step of the tick.
    IdleWatch& idleWatch() { return m_idle; }
    // Around every tick: what the tick draws on the face is painted and sent to
    // the display at its end, in one go and at once. Asked for through update(),
    // each frame also cost a posted event and a round of the loop to wake it.
    void beginTickDrawing();
    void endTickDrawing();

    // The window's states while in and out of the service: the transport and
    // time buttons, the rate button, the connect and disconnect items and the
    // tooltips. The connection calls these; the lid, the display, the drawer and
    // the presets have their own steps.
    void EnterConnectedState() override;
    void EnterLocalState() override;
    void EnterRetryWaitState() override;
    // The track line's tooltip from the connection's current track.
    void UpdateTrackTooltip() override;
    // What plays (UTF-8; all empty when nothing does): the window's title says it,
    // and the display reads it to assistive technology.
    void ShowNowPlaying(const std::string& title, const std::string& artist,
                        const std::string& station);
    DisplayReadout& displayReadout() { return *m_readout; }
    // The face rectangle the keyboard's focus mark surrounds; empty when no
    // control of the face has the keyboard.
    QRect focusMark() const { return m_surface.focusMark(); }
    // The focus mark in the skin's most contrasting colours (the display's texts
    // are the display panel's).
    void SetHighContrast(bool on);
    // Radio-checks the rate item of `rating` (0-10); any other value clears them.
    void CheckRatingMenu(int rating) override;
    // The rate menu marks the current track's user rating.
    void MarkRateMenu() override;
    void ResetRateButton() override;
    void ResetArtistButton() override;
    // Ends the modal loop without asking anything (a refused account step, a
    // chosen player download).
    void EndPlayer() override;
    // A quit from outside (a signal, the session manager): nobody is there to
    // answer, so whatever dialog or menu is open is cancelled, one after the
    // other, and the window then ends as on Exit, without the playlist question.
    // Before the window runs, it keeps it from running.
    void QuitFromOutside();
    // The lid closes over the transport buttons with its animation.
    void CloseAnimated() override;
    // Topmost or normal band from the settings, without moving the window.
    void ApplyStayOnTop();
    // The stay-on-top button and band follow the setting (after the options).
    void SyncStayOnTop();
    bool staysOnTop() const { return m_onTop; }
    // The window's height: the face, or the face with the drawer out. The region
    // decides what of it is visible. Both are in face pixels. The top left corner
    // stays where it is.
    void ResizeWindow(int height);
    // Puts the window where it was last (kept on a screen), or in the middle of the
    // screen; done before the window initialises, so the first-start form and the
    // dialogs open centred on it.
    void PlaceOnScreen(std::optional<QPoint> last);
    // The window's top left corner on the desktop, or nothing where the desktop
    // does not tell (Wayland).
    std::optional<QPoint> Placement() const;
    void SetWindowRegion(const QRegion& region);
    int faceHeight() const { return m_faceHeight; }
    const QRegion& faceRegion() const { return m_surface.shape(); }
    // Each face pixel shown as scale x scale device pixels; nothing follows the
    // screen's density.
    void SetFaceScale(std::optional<int> scale);

    // The preset buttons, as the stations see them.
    PresetRow& presets() { return m_presetRow; }

    SkinFace& face() { return m_face; }
    QColor dialogColour() const { return m_dialogColour; }
    CHotControl* control(int id) const;
    CSkinButton* button(int id) const;
    CLidControl& lid() { return *m_lid; }
    CLinerPane& linerPane() { return *m_liner; }
    CSkinSlider& volumeSlider() { return *m_volume; }
    CSkinSlider& balanceSlider() { return *m_balance; }
    QMenu& mainMenu() { return m_menus->main(); }
    QMenu& rateMenu() { return m_menus->rate(); }
    QMenu& myStationMenu() { return m_menus->myStation(); }
    QMenu& systemMenu() { return m_menus->system(); }
    QAction* menuAction(int id) const;
    const FaceCursors& cursors() const { return m_cursors; }

    // Seams for tests: how the cursor position is read (nothing when it cannot
    // be), and how menus are run.
    void setCursorReader(IdleWatch::CursorReader reader)
    {
        m_idle.setCursorReader(std::move(reader));
    }
    void setMenuRunner(const CSkinMenuButton::MenuRunner& runner);

public slots:
    // Enter and Escape do nothing; only close, Exit and Control+Q end the window.
    void accept() override {}
    void reject() override {}
    // Ends the modal loop and the ticks with it.
    void done(int result) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void createControls();
    void followFocus(QWidget* now);
    // The buttons drop the menus.
    void hookMenus();
    bool overlayCovers(const QRect& r) const;
    bool listening() const;
    void runKeyCommand(KeyCommand c);
    void resetButton(int id);
    void toggleStayOnTop();
    void updateMyStationMenuText();
    void applyFaceScale();

    PlayerWindowPorts m_ports;
    std::optional<WindowCommands> m_commands;
    CommandTable m_commandTable;
    SkinFace m_face;
    WindowSurface m_surface;
    QColor m_dialogColour;
    FaceCursors m_cursors;
    std::map<int, CHotControl*> m_controls;
    WindowStates m_states;
    std::array<CSkinButton*, kPresetCount> m_presets{};
    PresetRow m_presetRow;
    bool m_trackTooltip = false;
    // The track the MyStation item named when a menu last dropped.
    std::optional<TrackInfo> m_menuTrack;
    CLidControl* m_lid = nullptr;
    CLinerPane* m_liner = nullptr;
    CSkinSlider* m_volume = nullptr;
    CSkinSlider* m_balance = nullptr;
    DisplayReadout* m_readout = nullptr;
    QString m_title;
    bool m_keyboardFocus = false; // the focus last moved by Tab or Shift+Tab
    // Made after the controls: they come first among the window's children.
    std::optional<WindowMenus> m_menus;
    bool m_onTop = false;
    // While a tick runs: the window's part that its drawing changed.
    std::optional<QRegion> m_tickDrawn;
    int m_tickDepth = 0;
    std::optional<int> m_requestedScale;
    bool m_screenWatched = false;
    int m_faceHeight = 0;
    QRect m_linerCovers;
    QRect m_lidCovers;
    bool m_ending = false;

    IdleWatch m_idle;
    OutsideQuit m_outsideQuit;
};

} // namespace velkari
