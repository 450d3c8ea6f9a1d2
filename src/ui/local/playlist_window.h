#pragma once
// The playlist window (dialog 174): a caption-less modeless window with the list
// box, the five buttons along its foot, Up and Down beside the list, and Exit.
// Its commands run in PlaylistEditor; this file only shows and forwards.
//
// PlaylistTool is the one object the player keeps for the whole run: it owns the
// editor and makes the window, hidden, the first time it is needed.

#include "local/playlisteditor.h"

#include <QAbstractButton>
#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QPointer>

class QLabel;
class QListWidget;

namespace velkari {

enum PlaylistControlId : int
{
    PlaylistExitButton = 1,
    PlaylistOpenButton = 1000,
    PlaylistListBox = 1068,
    PlaylistDeleteButton = 1069,
    PlaylistSaveButton = 1071,
    PlaylistAddButton = 1072,
    PlaylistUpButton = 1073,
    PlaylistDownButton = 1074,
    PlaylistShuffleButton = 1076,
};

// A button that is its own picture: the face with a short label or an arrow, lit
// under the pointer, sunk while pressed, dimmed when disabled; the hand cursor.
class CPictureButton final : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Glyph
    {
        Text,
        Up,
        Down
    };
    CPictureButton(int id, const QString& caption, const QString& label, Glyph glyph,
                   const QColor& colour, QWidget* parent);
    int id() const { return m_id; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    int m_id;
    QString m_label;
    Glyph m_glyph;
    QColor m_colour;
    bool m_hover = false;
};

class CPlaylistDialog final : public QDialog, public PlaylistView
{
    Q_OBJECT
public:
    CPlaylistDialog(PlaylistEditor& editor, const QColor& dialogColour, QWidget* parent = nullptr);
    ~CPlaylistDialog() override;

    // Exit and Enter, Escape: the save question, then the window hides. The
    // playlist stays as it is.
    void accept() override;
    void reject() override;

    // PlaylistView
    void setLines(const std::vector<std::string>& lines) override;
    std::vector<int> selectedRows() const override;
    std::optional<int> anchorRow() const override;
    void selectOnly(int row) override;
    void setButtonStates(bool deleteEnabled, bool upEnabled, bool downEnabled) override;
    void markPlaying(int row) override;
    void setLine(int row, const std::string& text) override;

    QListWidget& list() const { return *m_list; }
    CPictureButton* button(int id) const;
    CPictureButton& exitButton() const { return *m_exit; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    // The Delete key does what the Delete button does.
    void keyPressEvent(QKeyEvent* e) override;

private:
    CPictureButton* addButton(int id, const char* caption, const char* label,
                              CPictureButton::Glyph glyph, int x, int y, int w, int h);

    PlaylistEditor& m_editor;
    QColor m_colour;
    QImage m_title;
    QIcon m_playMark; // beside the playing entry
    QIcon m_noMark;
    QListWidget* m_list = nullptr;
    CPictureButton* m_exit = nullptr;
    std::vector<CPictureButton*> m_buttons;
};

// The file choosers and "Save Playlist?" as modal Qt dialogs over the window.
class QtPlaylistDialogs final : public PlaylistDialogs
{
public:
    // Dialogs open over the playlist window while it shows, else over `fallback`
    // (the player window: Exit asks the question with the playlist hidden).
    QtPlaylistDialogs(const QColor& colour, QWidget* fallback)
        : m_colour(colour), m_fallback(fallback)
    {
    }
    void setWindow(QWidget* window) { m_window = window; }

    std::optional<std::string> choosePlaylistToOpen() override;
    std::vector<std::string> chooseFilesToAdd() override;
    std::optional<std::string> choosePlaylistToSave(const std::string& initialName) override;
    bool askSavePlaylist() override;

private:
    QWidget* owner() const;

    QColor m_colour;
    QPointer<QWidget> m_fallback;
    QPointer<QWidget> m_window;
};

// "Save Playlist?" (dialog 180): Yes accepts, No rejects.
class CSavePromptDialog final : public QDialog
{
    Q_OBJECT
public:
    CSavePromptDialog(const QColor& colour, QWidget* parent = nullptr);
};

class PlaylistTool
{
public:
    // `parent` is the player window; the playlist window floats over it. Without
    // `dialogs` the Qt dialogs are used (tests pass ones that answer at once).
    PlaylistTool(Playlist& playlist, SettingsRecord& settings, PlaylistPlayer& player,
                 const QColor& dialogColour, QWidget* parent, PlaylistDialogs* dialogs = nullptr);
    ~PlaylistTool();

    // Makes the window when there is none yet, then shows and raises it.
    void ShowWindow();
    void SavePrompt() { m_editor.SavePrompt(); }
    void KeepUnasked(const std::string& fileForUnnamed) { m_editor.KeepUnasked(fileForUnnamed); }
    // The start-up restore; the window is made, hidden, when the playlist was active.
    void Restore();

    PlaylistEditor& editor() { return m_editor; }
    // Null until first needed.
    CPlaylistDialog* window() const { return m_window.data(); }

private:
    CPlaylistDialog& ensureWindow();

    SettingsRecord& m_settings;
    QColor m_colour;
    QWidget* m_parent;
    QtPlaylistDialogs m_qtDialogs;
    PlaylistEditor m_editor;
    // The parent may delete the window first; the guard then reads null.
    QPointer<CPlaylistDialog> m_window;
};

} // namespace velkari
