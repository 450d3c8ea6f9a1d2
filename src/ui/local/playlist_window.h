#pragma once
// The playlist window (dialog 174): a caption-less modeless window with the list
// box, the five buttons along its foot, Up and Down beside the list, and Exit.
// Its commands run in PlaylistEditor; this file only shows and forwards.

#include "local/playlisteditor.h"
#include "ui/local/picture_button.h"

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

} // namespace velkari
