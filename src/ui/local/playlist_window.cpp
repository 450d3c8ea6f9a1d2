/*
 * Shows the playlist and turns clicks, double clicks and keys into calls on PlaylistEditor, which
 * answers through the PlaylistView methods. The constructor builds the list and the buttons and
 * only then registers the window as the editor's view; the destructor takes that back. A selection
 * change goes to the editor, which can read the rows back and set the button states. Both ways of
 * closing ask the save question first. All positions are in dialog units and pass through one
 * conversion.
 */
#include "ui/local/playlist_window.h"

#include "local/playlist.h"
#include "state/skinlayout.h"
#include "ui/stations/dialogparts_widget.h"
#include "ui/style/dialog_style.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace velkari {

namespace {

// Positions here are dialog units; what paintEvent draws and where the child widgets sit agree
// because both are converted by this one function.
QRect dlu(int x, int y, int w, int h)
{
    return skin::dialogUnitsToPixels({x, y, w, h}).toQRect();
}

// The dialog's size: the controls reach 214 x 231 units.
constexpr int kWidthUnits = 221;
// Exit reaches furthest, to 164 + 50 = 214 across and 217 + 14 = 231 down; 7 units of margin make
// 221 and 238.
constexpr int kHeightUnits = 238;

QFont dialogFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    return f;
}

// A groove like the face's recesses with a metal thumb, and no arrow buttons.
QString slimScrollBar(const QColor& colour)
{
    // The zero height on the line controls removes the arrow buttons, and the empty page
    // background lets the groove colour show above and below the thumb.
    return QStringLiteral("QScrollBar:vertical { width: 9px; margin: 0; border: none;"
                          " background: %1; }"
                          "QScrollBar::handle:vertical { min-height: 16px; margin: 1px;"
                          " border: 1px solid %2; border-radius: 3px; background:"
                          " qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %3, stop:1 %4); }"
                          "QScrollBar::handle:vertical:hover { background: %3; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                          " { height: 0; border: none; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                          " { background: none; }")
        .arg(colour.darker(230).name(), colour.darker(300).name(), colour.lighter(150).name(),
             colour.darker(110).name());
}

// The bytes are read as UTF-8, so the editor's lines have to arrive in that encoding to show
// correctly.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

CPlaylistDialog::CPlaylistDialog(PlaylistEditor& editor, const QColor& dialogColour,
                                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_editor(editor),
      m_colour(dialogColour)
{
    setWindowTitle(QCoreApplication::translate("velkari::CPlaylistDialog", "Playlist"));
    setFont(dialogFont());
    applyDialogColours(*this, m_colour);
    const QRect whole = dlu(0, 0, kWidthUnits, kHeightUnits);
    setFixedSize(whole.size());
    setModal(false);

    // The title banner the stations, MyStation and review windows carry.
    const QRect title = dlu(7, 7, 163, 20);
    // The banner is rendered once and kept as an image; paintEvent draws it at the same rectangle,
    // so the two sets of numbers have to change together.
    m_title = DialogBanner(QCoreApplication::translate("velkari::CPlaylistDialog", "Playlist"),
                           m_colour, title.width(), title.height())
                  .toImage();

    auto* hint = new QLabel(
        QCoreApplication::translate("velkari::CPlaylistDialog",
                                    "Here you can create or open a playlist for your MP3 "
                                    "files. Double-click on a file to play it."),
        this);
    hint->setWordWrap(true);
    hint->setGeometry(dlu(31, 27, 183, 20));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("playlist"));
    m_list->setGeometry(dlu(7, 47, 195, 138));
    // Several rows can be selected at once, which is why selectedRows returns a list and anchorRow
    // is a separate question.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // One slim scroll control, shown when the list is longer than the box: the
    // move buttons beside it must not read as a second one.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->verticalScrollBar()->setStyleSheet(slimScrollBar(m_colour));
    m_list->setUniformItemSizes(true);
    {
        // A play triangle lit like the LCD glass (the list's selection colour), the
        // size of the list's text, drawn at the screen's density.
        const int side = m_list->fontMetrics().height() - 4;
        const qreal ratio = devicePixelRatioF();
        // The pixmap has physical pixels while the drawing below uses logical ones: with a side of
        // 12 and a ratio of 2 it holds 24 x 24 pixels, and the corners still run from 0 to 12.
        QPixmap mark(QSize(side, side) * ratio);
        mark.setDevicePixelRatio(ratio);
        mark.fill(Qt::transparent);
        QPainter p(&mark);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_list->palette().color(QPalette::Highlight));
        const QPointF corners[] = {{1, 0}, {double(side) - 1, side / 2.0}, {1, double(side)}};
        p.drawPolygon(corners, 3);
        // The painter has to let go of the pixmap before the icon takes its copy.
        p.end();
        m_playMark = QIcon(mark);
        // Every row keeps the mark's room, so the texts stay in one column.
        QPixmap blank(side, side);
        blank.fill(Qt::transparent);
        m_noMark = QIcon(blank);
        m_list->setIconSize(QSize(side, side));
    }
    // Each change of selection by the user lets the editor decide again which buttons apply.
    // setLines blocks this signal while it refills the list.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { m_editor.updateButtons(); });
    // The item passed by the signal is not used: the first click of the pair has already selected
    // the row, and the editor starts from the selection.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { m_editor.startSelected(); });

    using G = CPictureButton::Glyph;
    // The texts are only marked for translation here; addButton looks them up. The first is the
    // tooltip and accessible name, the second the lettering on the face.
    addButton(PlaylistOpenButton, QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Open Playlist..."),
              QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Open"), G::Text, 10, 189, 36, 11);
    addButton(PlaylistSaveButton, QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Save Playlist..."),
              QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Save"), G::Text, 49, 189, 36, 11);
    addButton(PlaylistAddButton, QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Add Files..."),
              QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Add"), G::Text, 88, 189, 36, 11);
    addButton(PlaylistDeleteButton, QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Delete"),
              QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Delete"), G::Text, 127, 189, 36, 11);
    addButton(PlaylistShuffleButton, QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Shuffle"),
              QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Shuffle"), G::Text, 165, 189, 36, 11);
    addButton(PlaylistUpButton, QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Up"), {}, G::Up, 205,
              48, 9, 9);
    addButton(PlaylistDownButton, QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Down"), {},
              G::Down, 205, 176, 9, 9);
    // Nothing is selected yet, so the buttons that act on a selection start disabled. They have to
    // be added before this loop, since button() returns null for an id it does not find.
    for (int id : {PlaylistDeleteButton, PlaylistUpButton, PlaylistDownButton})
        button(id)->setEnabled(false);

    // Exit wears the same face as the window's other buttons; Enter still ends the
    // window with it (keyPressEvent).
    m_exit = new CPictureButton(1, QCoreApplication::translate("velkari::CPlaylistDialog", "Exit"),
                                QCoreApplication::translate("velkari::CPlaylistDialog", "Exit"),
                                G::Text, m_colour, this);
    m_exit->setGeometry(dlu(164, 217, 50, 14));
    // Exit is not put into m_buttons, so button() does not find it and exitButton() is the way to
    // reach it.
    connect(m_exit, &QAbstractButton::clicked, this, &CPlaylistDialog::accept);

    // Registered last, so that a call from the editor finds the list and the buttons in place.
    m_editor.setView(this);
}

// The editor keeps a pointer to its view and can outlive the window, so the pointer is cleared
// here. The editor must therefore still exist when the window is destroyed.
CPlaylistDialog::~CPlaylistDialog()
{
    m_editor.setView(nullptr);
}

// Makes a button, places it in dialog units and ties its id to an editor command. A new button
// needs its own case in the switch, or clicking it does nothing.
CPictureButton* CPlaylistDialog::addButton(int id, const char* caption, const char* label,
                                           CPictureButton::Glyph glyph, int x, int y, int w, int h)
{
    auto* b = new CPictureButton(
        id, QCoreApplication::translate("velkari::CPlaylistDialog", caption),
        label ? QCoreApplication::translate("velkari::CPlaylistDialog", label) : QString(), glyph,
        m_colour, this);
    b->setGeometry(dlu(x, y, w, h));
    connect(b, &QAbstractButton::clicked, this, [this, id] {
        switch (id) {
        case PlaylistOpenButton:
            m_editor.openPlaylist();
            break;
        case PlaylistSaveButton:
            m_editor.savePlaylistAs();
            break;
        case PlaylistAddButton:
            m_editor.addFiles();
            break;
        case PlaylistDeleteButton:
            m_editor.deleteSelected();
            break;
        case PlaylistShuffleButton:
            m_editor.shuffle();
            break;
        case PlaylistUpButton:
            m_editor.moveUp();
            break;
        case PlaylistDownButton:
            m_editor.moveDown();
            break;
        default:
            break;
        }
    });
    // The vector only finds buttons by id; the dialog owns them as their parent and deletes them.
    m_buttons.push_back(b);
    return b;
}

CPictureButton* CPlaylistDialog::button(int id) const
{
    for (CPictureButton* b : m_buttons)
        if (b->id() == id)
            return b;
    return nullptr;
}

// The question comes before the base class hides the window, so the prompt can still sit over a
// visible playlist window.
void CPlaylistDialog::accept()
{
    m_editor.SavePrompt();
    QDialog::accept();
}

// Escape and a close request from the window system both end up here through QDialog, so they ask
// the same question as Exit.
void CPlaylistDialog::reject()
{
    m_editor.SavePrompt();
    QDialog::reject();
}

// Replaces all rows without telling the editor, since the signals of the list are blocked. The new
// items have no selection, bold type or icon, so the caller has to set the selection, the button
// states and the playing mark again.
void CPlaylistDialog::setLines(const std::vector<std::string>& lines)
{
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const std::string& line : lines)
        m_list->addItem(q(line));
}

// The selection model promises no order, so the rows are sorted: clicking row 5 and then row 2
// with Ctrl gives 2, 5.
std::vector<int> CPlaylistDialog::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A list can keep a current row after its last selected row was cleared with Ctrl and a click. The
// selection is therefore checked first, and an empty one means no anchor.
std::optional<int> CPlaylistDialog::anchorRow() const
{
    if (m_list->selectionModel()->selectedRows().isEmpty())
        return std::nullopt;
    const int row = m_list->currentRow();
    if (row < 0)
        return std::nullopt;
    return row;
}

// Drops every other selected row and scrolls the chosen one into view. Signals are not blocked
// here, so a changed selection also reaches updateButtons.
void CPlaylistDialog::selectOnly(int row)
{
    m_list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    m_list->scrollToItem(m_list->item(row));
}

// Only these three depend on the selection; Open, Save, Add and Shuffle are left as they are.
void CPlaylistDialog::setButtonStates(bool deleteEnabled, bool upEnabled, bool downEnabled)
{
    button(PlaylistDeleteButton)->setEnabled(deleteEnabled);
    button(PlaylistUpButton)->setEnabled(upEnabled);
    button(PlaylistDownButton)->setEnabled(downEnabled);
}

// Changes the text in place, so selection, bold type and icon survive, unlike with setLines. A row
// outside the list gives a null item and is ignored.
void CPlaylistDialog::setLine(int row, const std::string& text)
{
    if (QListWidgetItem* item = m_list->item(row))
        item->setText(q(text));
}

// The playing entry's row is bold behind a play mark; its text stays the entry's.
void CPlaylistDialog::markPlaying(int row)
{
    // Every row is visited, so the row marked before loses its mark in the same pass. A number
    // that matches no row, such as -1, clears the mark everywhere.
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        const bool playing = i == row;
        QFont font = item->font();
        font.setBold(playing);
        item->setFont(font);
        item->setIcon(playing ? m_playMark : m_noMark);
        // Bold type and an icon say nothing to a screen reader, so the state is also given as a
        // description.
        item->setData(Qt::AccessibleDescriptionRole,
                      playing ? QStringLiteral("playing") : QString());
    }
}

// Draws the background first and the details over it; the child widgets paint themselves
// afterwards, on top of the groove.
void CPlaylistDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_colour);
    // A bevel round the window: it has no frame of its own.
    p.setPen(m_colour.lighter(150));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(m_colour.darker(200));
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawImage(dlu(7, 7, 163, 20).topLeft(), m_title);
    // The groove the five buttons sit in.
    const QRect groove = dlu(7, 188, 196, 12);
    // Switched on only now, so the bevel lines above stay sharp and just the rounded corners are
    // smoothed.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_colour.lighter(140), 1));
    p.setBrush(m_colour.darker(150));
    p.drawRoundedRect(QRectF(groove).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

// Without a title bar the window is dragged by its own surface, and the window system carries out
// the move. Presses that a child widget accepts, such as those on the list, do not get here. The
// native handle is null until the window has been created.
void CPlaylistDialog::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && windowHandle() != nullptr)
        windowHandle()->startSystemMove();
    QDialog::mousePressEvent(e);
}

// Receives the keys that the focused child did not use up. The picture buttons take no focus, so
// that child is normally the list.
void CPlaylistDialog::keyPressEvent(QKeyEvent* e)
{
    // Delete counts only without modifiers; with Shift or Ctrl held it goes on to QDialog.
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        m_editor.deleteSelected();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // On the list, Enter plays the entry as a double click does; elsewhere it
        // ends the window with Exit.
        if (m_list->hasFocus() && m_list->currentItem() != nullptr)
            m_editor.startSelected();
        else
            accept();
        return;
    }
    // The base class turns Escape into reject(), so keys not handled above have to be passed on.
    QDialog::keyPressEvent(e);
}

} // namespace velkari
