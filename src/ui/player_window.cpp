/*
 * Runs the player's main window: it scales the skinned face, builds and wires the controls and
 * menus, and turns keys, menu items, clicks and close requests into command ids that OnCommand
 * passes to the command table. The calls have an order: the constructor makes controls and menus,
 * attach supplies the commands, and RunModal then initialises the window and runs its loop.
 * Drawing on the face reaches the window through one update sink, which gathers rectangles during
 * a tick and otherwise asks for an ordinary update. The end goes through done, which raises
 * m_ending, stops the ticks and removes the event filter before the dialog closes.
 */
#include "ui/player_window.h"

#include "platform/clock.h"
#include "state/playerstate.h"
#include "state/settingsrecord.h"
#include "state/skinlayout.h"
#include "stations/listenercommands.h"
#include "ui/face_accessibility.h"
#include "ui/face_controls.h"
#include "ui/face_text.h"
#include "ui/resource_image.h"
#include "ui/track_texts.h"
#include "ui/window_menus.h"
#include "ui/window_placement.h"
#include "ui/window_states.h"
#include "ui/window_surface.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTextDocument>
#include <QWindow>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace velkari {

namespace {

using namespace skin;

// Each cursor is replaced only when its image could be read, so a missing resource leaves the
// FaceCursors default for that one and does not affect the other.
FaceCursors loadCursors()
{
    FaceCursors c;
    const QPixmap arrow =
        QPixmap::fromImage(ReadResourceImage(QString::fromLatin1(kArrowCursorResource), "PNG"));
    if (!arrow.isNull())
        c.normal = QCursor(arrow, kArrowCursorHotSpot.x, kArrowCursorHotSpot.y);
    const QPixmap hand =
        QPixmap::fromImage(ReadResourceImage(QString::fromLatin1(kHandCursorResource), "PNG"));
    if (!hand.isNull())
        c.hot = QCursor(hand, kHandCursorHotSpot.x, kHandCursorHotSpot.y);
    return c;
}

// Sizes whose image cannot be read are skipped; if none can be read the icon is simply empty.
QIcon loadIcon()
{
    QIcon icon;
    for (int size : kIconSizes) {
        const QString name = QString::fromLatin1(kIconResourcePattern).arg(size);
        const QImage image = ReadResourceImage(name, "PNG");
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

void CheckColourDepth(int bitsPerPixel, Prompts& prompts)
{
    // Depths from 1 to 8 bits warn, so 8 (256 colours) does and 16 does not. Zero or a negative
    // depth counts as unknown and stays silent.
    if (bitsPerPixel >= 1 && bitsPerPixel <= 8)
        prompts.messageBox(faceMessage(QT_TRANSLATE_NOOP(
            "Face",
            "The Velkari player is designed to run in 16-bit color (65536 colors) or greater. "
            "Please go to Settings->Control Panels->Display->Settings and change your color "
            "depth for optimal viewing pleasure.")));
}

// The callbacks given to the members capture this and look up controls, menus and commands only
// when called, because none of those exist yet while the members are being built. The quit
// callback dereferences m_commands, so attach must have run before an outside quit can finish.
playerdialog::playerdialog(const QImage& skin, PlayerWindowPorts ports, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), m_ports(std::move(ports)),
      m_face(skin), m_surface(*this, m_face), m_states([this](int id) { return m_controls.at(id); },
                                                       [this](int id) { return menuAction(id); }),
      m_idle(
          m_ports.clock, m_ports.prompts, m_ports.service, [this] { return listening(); },
          []() -> std::optional<QPoint> { return QCursor::pos(); }),
      m_outsideQuit(*this, [this] {
          m_commands->windows.PlaylistKeepUnasked();
          EndPlayer();
      })
{
    m_faceHeight = m_face.faceRect().height();
    // The scale is set before the window size is computed from it, and before createControls makes
    // the controls for this face.
    m_face.setScale(FaceScale(AutomaticFaceScale(devicePixelRatioF()), devicePixelRatioF()));
    setFixedSize(m_face.scale().windowSize(m_face.faceRect().size()));
    // The face reports changes in face pixels, and toWindow converts them. While a tick is being
    // drawn they are added to m_tickDrawn for one repaint at its end; at other times each becomes
    // a normal update request.
    m_face.setUpdateSink([this](const QRect& r) {
        if (m_tickDrawn)
            *m_tickDrawn += m_face.scale().toWindow(r);
        else
            update(m_face.scale().toWindow(r));
    });
    // A loop that waits inside a tick paints what the tick drew so far the usual
    // way, and what the tick draws after it.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (!m_tickDrawn)
                return;
            // Clearing m_tickDrawn after handing its region to update sends the rest of the tick's
            // drawing down the sink's other branch. Without this, a nested loop, such as a message
            // box opened by the tick, would show a stale face until it ended.
            update(*m_tickDrawn);
            m_tickDrawn.reset();
        });
    m_face.setOverlayTest([this](const QRect& r) { return overlayCovers(r); });
    m_dialogColour = m_face.dialogColour();
    InstallFaceAccessibility();
    createControls();
    m_menus.emplace(*this);
    hookMenus();
    // Qt reports focus changes for the whole application, including other windows; followFocus
    // sorts out which ones concern the face.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { followFocus(now); });
}

playerdialog::~playerdialog()
{
    // The controls draw on m_face and read m_cursors; they go first, while both
    // still exist, so no late event reaches a control whose face is gone.
    m_ports.ticks.StopTicks();
    // Both callbacks capture this, so they are dropped before the controls are destroyed and
    // nothing drawn on the way out can reach a half-destroyed window.
    m_face.setUpdateSink({});
    m_face.setOverlayTest({});
    // Clearing the map only forgets the pointers; the widgets themselves are deleted on the next
    // line. Left to the QObject base destructor, they would outlive m_face and m_cursors, which
    // are members of this class.
    m_controls.clear();
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

// Keeps plain pointers to the controls that CreateFaceControls returns. They stay valid until the
// destructor deletes the window's children.
void playerdialog::createControls()
{
    FaceControls made = CreateFaceControls(*this, m_face, m_cursors, m_ports.clock, m_ports.browser,
                                           [this] { return listening(); });
    m_controls = made.controls;
    m_presets = made.presets;
    m_presetRow.setButtons(made.presets);
    m_lid = made.lid;
    m_liner = made.liner;
    m_volume = made.volume;
    m_balance = made.balance;
    m_readout = made.readout;
    for (auto& [id, c] : m_controls)
        connect(c, &CHotControl::command, this, &playerdialog::OnCommand);
    // What the overlays hide of the face, kept: every flush of the face asks.
    m_linerCovers = PlacedFaceRect(*m_liner).adjusted(2, 2, -2, -2);
    // Both rectangles are shrunk by 2 face pixels on each side, so the outer edge does not count
    // as hidden: a 100 x 50 placement covers 96 x 46. They are computed once, so they hold only
    // while the lid and the liner keep their places on the face.
    m_lidCovers = PlacedFaceRect(*m_lid).adjusted(2, 2, -2, -2);
    for (CSkinButton* p : m_presets)
        connect(p, &CSkinButton::openStations, this, [this] { OnCommand(CmdStations); });
    connect(static_cast<CSkinLink*>(m_controls.at(BannerLink)), &CSkinLink::clickReported, this,
            [this] {
                if (m_ports.reportBannerClick)
                    m_ports.reportBannerClick();
            });
}

// The mark is an empty rectangle, which removes it, unless the keyboard last moved the focus and
// the new widget is a direct child of the window with a place on the face. The filter has set
// m_keyboardFocus by then, since Qt delivers FocusIn before it emits focusChanged.
void playerdialog::followFocus(QWidget* now)
{
    QRect mark;
    if (m_keyboardFocus && now != nullptr && now->parentWidget() == this)
        if (std::optional<QRect> at = FacePlacement(*now))
            mark = *at;
    m_surface.setFocusMark(mark);
}

void playerdialog::SetHighContrast(bool on)
{
    m_face.setHighContrast(on);
    m_surface.redrawFocusMark();
}

void playerdialog::hookMenus()
{
    static_cast<CSkinMenuButton*>(m_controls.at(MenuButton))->SetMenu(&m_menus->main());
    static_cast<CSkinMenuButton*>(m_controls.at(RateButton))->SetMenu(&m_menus->rate());
    static_cast<CSkinMenuButton*>(m_controls.at(MyStationButton))->SetMenu(&m_menus->myStation());
    // All three buttons refresh the text, whichever menu drops, so m_menuTrack matches the last
    // menu opened.
    for (int id : {MenuButton, RateButton, MyStationButton})
        static_cast<CSkinMenuButton*>(m_controls.at(id))->setAboutToDrop([this] {
            updateMyStationMenuText();
        });
}

void playerdialog::setMenuRunner(const CSkinMenuButton::MenuRunner& runner)
{
    for (int id : {MenuButton, RateButton, MyStationButton})
        static_cast<CSkinMenuButton*>(m_controls.at(id))->setMenuRunner(runner);
}

QAction* playerdialog::menuAction(int id) const
{
    return m_menus->action(id);
}

// Returns null for an unknown id, unlike the m_controls.at calls elsewhere, which throw.
CHotControl* playerdialog::control(int id) const
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// Null both for an unknown id and for a control that is not a CSkinButton.
CSkinButton* playerdialog::button(int id) const
{
    return qobject_cast<CSkinButton*>(control(id));
}

// Initialisation can run dialogs of its own, so an outside quit is checked after it and keeps exec
// from starting. Every path that skips the loop returns Accepted, so the result does not tell why
// the window ended.
int playerdialog::RunModal()
{
    if (!OnInitDialog() || m_outsideQuit.started())
        return QDialog::Accepted;
    return exec();
}

// Needs attach first, because the preset refresh uses m_commands. The order matters: sliders get
// their geometry before they are bound, the ticks run before the account step, and the service is
// started or left only after that step succeeds.
bool playerdialog::OnInitDialog()
{
    std::srand(static_cast<unsigned>(m_ports.clock.seconds()));

    QAction* aboutPlayer = m_menus->addAboutPlayer();
    connect(aboutPlayer, &QAction::triggered, this, [this] { OnCommand(CmdSystemAbout); });

    setWindowIcon(loadIcon());

    QScreen* s = screen();
    // With no screen to ask, 32 bits is assumed, which gives no warning.
    CheckColourDepth(s != nullptr ? s->depth() : 32, m_ports.prompts);

    for (CSkinSlider* slider : {m_volume, m_balance}) {
        slider->Locate();
        slider->knobSprite() = (slider == m_volume ? kVolumeKnob : kBalanceKnob).toQRect();
        // The travel is the distance the knob's left edge can move: a track 100 wide with a knob
        // 10 wide leaves 90. The knob sprite has to be set first, since its width is subtracted
        // here.
        slider->travel() = slider->track().width() - slider->knobSprite().width();
    }
    if (m_ports.startup.bindMixerSliders)
        m_ports.startup.bindMixerSliders(*m_volume, *m_balance);
    m_volume->Redraw();
    m_balance->Redraw();

    GiveSprites(m_controls, m_ports.settings.alwaysOnTop != 0);
    m_presetRow.forgetTooltips();
    m_liner->Prepare();

    static_cast<CSkinLink*>(m_controls.at(LogoLink))->SetAddress(m_ports.homePageUrl);
    for (int id : {HeadlineLink, BannerLink, TrackLine})
        m_controls.at(id)->Deactivate();
    static_cast<CSkinLink*>(m_controls.at(BannerLink))->reportClick() = true;

    if (m_ports.startup.initialiseDisplayPanel)
        m_ports.startup.initialiseDisplayPanel();
    if (m_ports.startup.createDecoderPlayer)
        m_ports.startup.createDecoderPlayer();

    AddTooltips(m_controls);
    m_commands->stations.RefreshPresetButtons();

    // A failed timer is reported, but the window still opens.
    if (!m_ports.ticks.StartTicks())
        m_ports.prompts.messageBox(
            faceMessage(QT_TRANSLATE_NOOP("Face", "Error allocating timer.")));
    // The focus mark follows the keyboard and the mouse on every control.
    QCoreApplication::instance()->installEventFilter(this);

    m_cursors = loadCursors();

    // A missing account step counts as passed. On refusal the ticks started above are stopped
    // here, because exec never runs and done may not be reached; m_ending makes later close events
    // pass straight through.
    if (m_ports.startup.runAccountStep && !m_ports.startup.runAccountStep()) {
        m_ending = true;
        m_ports.ticks.StopTicks();
        return false;
    }

    // staysLocal is asked only when autoconnect is on; either a zero setting or a true answer
    // starts the player local.
    const bool connecting = m_ports.settings.autoconnect != 0 &&
                            !(m_ports.startup.staysLocal && m_ports.startup.staysLocal());
    // Connecting clears the playlist-active flag that the restore reads; going
    // local drops the decoder's input, which the restore fills.
    if (connecting && m_ports.startup.restorePlaylist)
        m_ports.startup.restorePlaylist();
    if (connecting) {
        m_lid->CloseNow();
        m_ports.service.Connect();
    } else {
        // Starting local goes through Disconnect as well, and the playlist restore for this case
        // waits until further down, after the drawer and level meter steps.
        m_ports.service.Disconnect();
    }

    std::srand(static_cast<unsigned>(m_ports.clock.seconds()));
    // A song announced during the steps above is already in m_title, because ShowNowPlaying leaves
    // the window title alone while it is still empty.
    setWindowTitle(m_title.isEmpty() ? QStringLiteral("Velkari") : m_title);
    ApplyStayOnTop();

    PlaceOnFace(*m_controls.at(BannerLink), kBannerRect.toQRect(), m_face.scale());

    if (m_ports.startup.prepareDrawer)
        m_ports.startup.prepareDrawer();
    if (m_ports.startup.initialiseLevelMeter)
        m_ports.startup.initialiseLevelMeter();
    if (!connecting && m_ports.startup.restorePlaylist)
        m_ports.startup.restorePlaylist();
    if (m_ports.startup.ready)
        m_ports.startup.ready();
    return true;
}

bool playerdialog::listening() const
{
    return m_ports.connection.playerMode == PlayerMode::ServiceListening;
}

// Tells the face whether an overlay hides part of r. The liner counts only while listening with a
// running event whose UsesPane is 1; the lid counts whenever it reports that it covers. Touching
// the covered area is enough, r need not lie wholly inside it.
bool playerdialog::overlayCovers(const QRect& r) const
{
    const ConnectionState& c = m_ports.connection;
    if (listening() && c.runningEvent && c.runningEvent->UsesPane() == 1 &&
        r.intersects(m_linerCovers))
        return true;
    return m_lid->covering() && r.intersects(m_lidCovers);
}

// --- painting and input

void playerdialog::paintEvent(QPaintEvent* e)
{
    QPoint offset;
    // When Qt paints the window into another device, redirected gives that device and the offset
    // within it. With a shared painter the store stays null, and the surface is given only the
    // region.
    QPaintDevice* store = sharedPainter() == nullptr ? redirected(&offset) : nullptr;
    m_surface.paint(e->region(), store, offset);
}

// An empty value returns the face to the automatic scale for its screen.
void playerdialog::SetFaceScale(std::optional<int> scale)
{
    m_requestedScale = scale;
    applyFaceScale();
}

// The native window's pixel ratio is preferred once it exists, since it follows the screen the
// window is on. Children are placed again from their face rectangles and not from their current
// pixels, so repeated changes add up no rounding. The height comes from m_faceHeight, which keeps
// an open drawer open.
void playerdialog::applyFaceScale()
{
    const double ratio =
        windowHandle() != nullptr ? windowHandle()->devicePixelRatio() : devicePixelRatioF();
    const FaceScale scale(m_requestedScale.value_or(AutomaticFaceScale(ratio)), ratio);
    if (scale == m_face.scale())
        return;
    m_face.setScale(scale);
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (std::optional<QRect> at = FacePlacement(*w))
            PlaceOnFace(*w, *at, scale);
    setFixedSize(scale.windowSize(QSize(m_face.faceRect().width(), m_faceHeight)));
    m_surface.rescale();
    update();
}

void playerdialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Moved to a screen of another density, the face follows it.
    if (!m_screenWatched && windowHandle() != nullptr) {
        m_screenWatched = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { applyFaceScale(); });
    }
    applyFaceScale();
}

void playerdialog::keyPressEvent(QKeyEvent* e)
{
    const KeyDecision d = FilterKey(e->key(), (e->modifiers() & Qt::ControlModifier) != 0);
    if (d.consumed) {
        e->accept();
        // Held down, the arrows keep seeking; the other keys act once.
        const bool seeking =
            d.command == KeyCommand::SeekBack || d.command == KeyCommand::SeekForward;
        // Repeats of other keys are still accepted above, so holding one neither repeats its
        // command nor passes the key on to QDialog.
        if (!e->isAutoRepeat() || seeking)
            runKeyCommand(d.command);
        return;
    }
    // QDialog would press a default button on Enter and call reject on Escape; accepting the keys
    // here stops both.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        e->accept();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

// One key can both seek and run a command; a zero in either field means that part is absent.
void playerdialog::runKeyCommand(KeyCommand c)
{
    const KeyAction a = KeyActionOf(c);
    if (a.seekSeconds != 0)
        m_ports.playback.SeekBy(a.seekSeconds);
    if (a.command == 0)
        return;
    // Some keys stand for menu items and must obey the same enabled state, or a key could run what
    // the menu shows greyed out.
    if (a.whenItemEnabled && !menuAction(a.command)->isEnabled())
        return;
    OnCommand(a.command);
}

void playerdialog::mousePressEvent(QMouseEvent* e)
{
    // A press on the face outside every control drags the window; a right press
    // brings up the window's own menu, as a title bar would.
    if (e->button() == Qt::LeftButton) {
        if (windowHandle() != nullptr)
            windowHandle()->startSystemMove();
        e->accept();
        return;
    }
    if (e->button() == Qt::RightButton) {
        e->accept();
        m_menus->system().popup(e->globalPosition().toPoint());
        return;
    }
    QDialog::mousePressEvent(e);
}

void playerdialog::closeEvent(QCloseEvent* e)
{
    // The window manager's close (its button, the session closing windows) is how
    // people end a program on this desktop: it is Exit.
    if (m_ending) {
        e->accept();
        return;
    }
    // The event is refused first and the Exit command decides. If it ends the window, done has
    // already set m_ending, so a close event that follows is accepted above.
    e->ignore();
    OnCommand(CmdExit);
}

void playerdialog::QuitFromOutside()
{
    if (m_ending)
        return;
    m_outsideQuit.start();
}

void playerdialog::beginTickDrawing()
{
    // Ticks can nest when one runs a loop of its own. Only the outermost starts a region: depth 0
    // to 1 creates it, 1 to 2 leaves it as it is, even if it was already flushed by a waiting
    // loop.
    if (m_tickDepth++ == 0)
        m_tickDrawn.emplace();
}

void playerdialog::endTickDrawing()
{
    // An inner end, say depth 2 to 1, returns here and leaves painting to the outermost one.
    if (m_tickDepth > 0 && --m_tickDepth > 0)
        return;
    // Empty when a waiting loop has already passed the region to update.
    if (!m_tickDrawn)
        return;
    // The region is copied and cleared before repaint, which paints at once, so anything drawn
    // during that painting takes the ordinary update path.
    const QRegion drawn = *m_tickDrawn;
    m_tickDrawn.reset();
    if (!drawn.isEmpty())
        repaint(drawn);
}

// Only watches: it sets or clears the mark and passes each event on. A mouse press counts on the
// window itself or on a direct child, not in menus or other dialogs.
bool playerdialog::eventFilter(QObject* watched, QEvent* e)
{
    // The focus mark shows once the keyboard moves the focus, and goes when the
    // mouse is used on the face, as focus rectangles do on desktops.
    const bool onFace =
        watched->isWidgetType() && static_cast<QWidget*>(watched)->parentWidget() == this;
    if (e->type() == QEvent::FocusIn && onFace) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            m_keyboardFocus = true;
    } else if (e->type() == QEvent::MouseButtonPress && m_keyboardFocus &&
               (watched == this || onFace)) {
        m_keyboardFocus = false;
        m_surface.setFocusMark(QRect());
    }
    return QDialog::eventFilter(watched, e);
}

// --- commands

void playerdialog::resetButton(int id)
{
    // An id that names no CSkinButton is ignored.
    if (CSkinButton* b = button(id))
        b->ResetState();
}

// Builds the command table from the ports, the given commands and a set of callbacks into this
// window. The callbacks are matched to WindowActions by position, so their order must follow its
// fields.
void playerdialog::attach(WindowCommands commands)
{
    m_commands.emplace(commands);
    WindowActions window{
        [this](int id) { resetButton(id); },
        [this] { showMinimized(); },
        [this] { toggleStayOnTop(); },
        [this] { m_lid->Click(); },
        [this] { m_lid->Open(); },
        [this] { EndPlayer(); },
        [this] { return std::exchange(m_menuTrack, std::nullopt); },
        [this] { return listening(); },
    };
    m_commandTable =
        PlayerCommandTable({m_ports.playback, m_ports.service, m_ports.browser, m_ports.settings,
                            commands, std::move(window), m_ports.helpPageUrl});
}

void playerdialog::OnCommand(int id)
{
    m_commandTable.run(id);
}

void playerdialog::EndPlayer()
{
    done(QDialog::Accepted);
}

// EndPlayer comes through here, so the ticks, the filter and m_ending are dealt with however the
// loop is ended.
void playerdialog::done(int result)
{
    // Once the loop ends nothing may tick any more: shutdown closes the
    // connection the timer would poll.
    m_ending = true;
    m_ports.ticks.StopTicks();
    QCoreApplication::instance()->removeEventFilter(this);
    QDialog::done(result);
}

void playerdialog::CheckRatingMenu(int rating)
{
    m_menus->checkRating(rating);
}

void playerdialog::toggleStayOnTop()
{
    SettingsRecord& s = m_ports.settings;
    // Any nonzero setting counts as on and turns to 0, so the stored value becomes exactly 0 or 1.
    s.alwaysOnTop = s.alwaysOnTop != 0 ? 0 : 1;
    SyncStayOnTop();
}

void playerdialog::SyncStayOnTop()
{
    CSkinButton* b = button(StayOnTopButton);
    b->latched() = m_ports.settings.alwaysOnTop != 0;
    b->Redraw();
    ApplyStayOnTop();
}

void playerdialog::MarkRateMenu()
{
    const ConnectionState& state = m_ports.connection;
    // With no current track, -1 lies outside 0 to 10 and so clears the check marks.
    CheckRatingMenu(state.currentTrack ? state.currentTrack->userRating : -1);
}

void playerdialog::ResetRateButton()
{
    resetButton(RateButton);
}

void playerdialog::ResetArtistButton()
{
    resetButton(ArtistButton);
}

void playerdialog::CloseAnimated()
{
    m_lid->CloseAnimated();
}

void playerdialog::ApplyStayOnTop()
{
    m_onTop = m_ports.settings.alwaysOnTop != 0;
    SetStaysOnTop(*this, m_onTop);
}

void playerdialog::ResizeWindow(int height)
{
    // The height is remembered in face pixels so that a later change of scale can rebuild the same
    // window size.
    m_faceHeight = height;
    ResizeInPlace(*this, m_face.scale().windowSize(QSize(m_face.faceRect().width(), height)));
}

void playerdialog::PlaceOnScreen(std::optional<QPoint> last)
{
    // The qualifier is needed: inside the class the plain name finds this member and hides the
    // free function.
    velkari::PlaceOnScreen(*this, m_face.scale().toWindow(m_face.faceRect().size()), last);
}

std::optional<QPoint> playerdialog::Placement() const
{
    return ScreenPlacement(*this);
}

void playerdialog::SetWindowRegion(const QRegion& region)
{
    m_surface.setShape(region);
}

// --- states

void playerdialog::EnterConnectedState()
{
    m_states.enter(WindowState::Connected);
}

void playerdialog::EnterRetryWaitState()
{
    m_states.enter(WindowState::RetryWait);
}

void playerdialog::EnterLocalState()
{
    // Cancelled before the state changes, so an automatic close still pending cannot shut the lid
    // in the local state.
    m_lid->CancelAutoClose();
    m_states.enter(WindowState::Local);
}

void playerdialog::UpdateTrackTooltip()
{
    CHotControl* line = m_controls.at(TrackLine);
    const TrackInfo* t = m_ports.connection.currentTrack.get();
    if (t == nullptr) {
        line->setToolTip(QString());
        m_trackTooltip = false;
        return;
    }
    line->setToolTip(TrackLineTip(*t));
    m_trackTooltip = true;
}

// An empty song clears m_title, which brings back the plain player name. Before initialisation the
// title is only stored, and OnInitDialog shows it.
void playerdialog::ShowNowPlaying(const std::string& title, const std::string& artist,
                                  const std::string& station)
{
    const QString song = NowPlayingSong(title, artist);
    m_readout->setNowPlaying(song, QString::fromStdString(station));
    m_title =
        song.isEmpty() ? QString() : faceText(QT_TRANSLATE_NOOP("Face", "%1 - Velkari")).arg(song);
    // The title "Velkari" comes with the window's initialisation.
    if (!windowTitle().isEmpty())
        setWindowTitle(m_title.isEmpty() ? QStringLiteral("Velkari") : m_title);
}

void playerdialog::updateMyStationMenuText()
{
    const TrackInfo* named = MyStationMenuTrack(m_ports.connection);
    // The track is copied, so the command acts on the one the menu named even if the current track
    // changes while the menu is open.
    m_menuTrack = named ? std::optional<TrackInfo>(*named) : std::nullopt;
    m_menus->setMyStationText(localText(MyStationMenuText(m_ports.connection)));
}

} // namespace velkari
