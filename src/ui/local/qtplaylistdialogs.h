#pragma once

#include "local/playlisteditor.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

namespace velkari {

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

} // namespace velkari
