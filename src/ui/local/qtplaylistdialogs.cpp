/*
 * Answers the editor's questions with modal Qt dialogs, each of which holds its caller until the
 * user decides. Every dialog takes its parent from owner(), its texts go through one translation
 * context except for the music filter, and chosen paths leave as file-system bytes. Cancelling
 * gives an empty result or false.
 */
#include "ui/local/qtplaylistdialogs.h"

#include "playback/filedecoder.h"
#include "ui/local/saveprompt_dialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>

namespace velkari {

namespace {

// Only marked for translation here; filter() looks the text up when a dialog opens, so it follows
// the translator installed by then.
const char* const kPlaylistFilter =
    QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Playlist Files (*.m3u)");
const char* const kMpegFilter =
    QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "MPEG Files (*.mpg *.mp1 *.mp2 *.mp3)");

// The file dialogs' texts.
QString filter(const char* text)
{
    return QCoreApplication::translate("velkari::CPlaylistDialog", text);
}

// Gives the bytes the file system uses for the name, which need not be UTF-8.
std::string local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

// A hidden or deleted playlist window cannot carry a dialog, so the fallback takes its place; that
// too may be null, and the dialog then has no parent.
QWidget* QtPlaylistDialogs::owner() const
{
    if (m_window && m_window->isVisible())
        return m_window.data();
    return m_fallback.data();
}

std::optional<std::string> QtPlaylistDialogs::choosePlaylistToOpen()
{
    QFileDialog dialog(owner(),
                       filter(QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Open Playlist")),
                       QString(), filter(kPlaylistFilter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("m3u"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return local(dialog.selectedFiles().front());
}

std::vector<std::string> QtPlaylistDialogs::chooseFilesToAdd()
{
    // Two semicolons separate the choices in a Qt filter; the first one, the music files, is
    // preselected.
    QFileDialog dialog(owner(), filter(QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Add Files")),
                       QString(),
                       QCoreApplication::translate("Messages", kMusicFileFilter) +
                           QStringLiteral(";;") + filter(kMpegFilter));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    std::vector<std::string> paths;
    if (dialog.exec() != QDialog::Accepted)
        return paths;
    // The user can pick several files, and their order is kept as the dialog reports it.
    for (const QString& f : dialog.selectedFiles())
        paths.push_back(local(f));
    return paths;
}

std::optional<std::string> QtPlaylistDialogs::choosePlaylistToSave(const std::string& initialName)
{
    QFileDialog dialog(owner(),
                       filter(QT_TRANSLATE_NOOP("velkari::CPlaylistDialog", "Save Playlist")),
                       QString(), filter(kPlaylistFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets one: "songs" is returned as "songs.m3u".
    dialog.setDefaultSuffix(QStringLiteral("m3u"));
    // The reverse of local(): the suggested name arrives as file-system bytes.
    if (!initialName.empty())
        dialog.selectFile(QFile::decodeName(initialName.c_str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return local(dialog.selectedFiles().front());
}

bool QtPlaylistDialogs::askSavePlaylist()
{
    CSavePromptDialog prompt(m_colour, owner());
    // Anything but Accepted, closing the prompt included, counts as no.
    return prompt.exec() == QDialog::Accepted;
}

} // namespace velkari
