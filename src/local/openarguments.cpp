/*
 * Turns the names and addresses given to the program into playback. Each argument is classified as
 * a file, stream, playlist or bad item; the bad ones' messages are gathered while the rest go on
 * to be played. A single item is played directly, whereas several are added to the playlist as one
 * run of entries and started at the first. Relative names are resolved against the working
 * directory passed in, not the process's own.
 */
#include "local/openarguments.h"
#include "platform/translation.h"

#include "local/playlist.h"
#include "local/playlisteditor.h"
#include "platform/prompts.h"
#include "playback/networkinput.h"
#include "ports/uiports.h"

#include <algorithm>
#include <cstdio>

#include <QUrl>
#include <filesystem>
#include <system_error>

namespace velkari {

namespace {

bool hasScheme(const std::string& s)
{
    const std::size_t colon = s.find("://");
    if (colon == std::string::npos || colon == 0)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = s[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return false;
    }
    return true;
}

// Only s is folded to lower case, and only for ASCII letters, so tail must be given in lower case:
// "LIST.M3U" matches ".m3u".
bool endsWithNoCase(const std::string& s, const std::string& tail)
{
    if (s.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char c = s[s.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i])
            return false;
    }
    return true;
}

// Works on the text alone, so the file need not exist: "../a.mp3" in "/home/u" becomes
// "/home/a.mp3". With an empty working directory a relative path stays relative.
std::string absolute(const std::string& path, const std::string& workingDirectory)
{
    std::filesystem::path p(path);
    if (p.is_relative() && !workingDirectory.empty())
        p = std::filesystem::path(workingDirectory) / p;
    return p.lexically_normal().string();
}

} // namespace

std::vector<std::string> AbsoluteOpenArguments(const std::vector<std::string>& arguments,
                                               const std::string& workingDirectory)
{
    std::vector<std::string> out;
    // Empty names and addresses pass through unchanged, so the result keeps the count and order of
    // the arguments, and an empty one is still reported when classified.
    for (const std::string& a : arguments)
        out.push_back(a.empty() || hasScheme(a) ? a : absolute(a, workingDirectory));
    return out;
}

OpenItem ClassifyOpenArgument(const std::string& argument, const std::string& workingDirectory)
{
    if (argument.empty())
        return {OpenItem::Bad, argument,
                Message(QT_TRANSLATE_NOOP("Messages", "An empty name cannot be played."))};
    std::string path = argument;
    if (hasScheme(argument)) {
        NetworkInput::Kind kind;
        if (NetworkInput::classify(argument, kind))
            return {OpenItem::Stream, argument, {}};
        const QUrl url(QString::fromStdString(argument));
        if (!url.isLocalFile() || !url.host().isEmpty())
            return {OpenItem::Bad, argument,
                    Message(QT_TRANSLATE_NOOP("Messages", "Cannot play %1: only files and http, "
                                                          "https or tcp addresses can be played."),
                            argument)};
        path = url.toLocalFile().toStdString();
    }
    path = absolute(path, workingDirectory);
    // With the error code, status reports failure instead of throwing. It follows symbolic links,
    // so a link to a regular file counts as a file.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        return {
            OpenItem::Bad, path,
            Message(QT_TRANSLATE_NOOP("Messages", "Cannot open %1: there is no such file."), path)};
    if (!std::filesystem::is_regular_file(status))
        return {OpenItem::Bad, path,
                Message(QT_TRANSLATE_NOOP("Messages", "Cannot open %1: it is not a file."), path)};
    if (endsWithNoCase(path, ".m3u") || endsWithNoCase(path, ".m3u8"))
        return {OpenItem::Playlist, path, {}};
    return {OpenItem::File, path, {}};
}

namespace {
void playItems(const std::vector<OpenItem>& items, OpenPorts& ports);
} // namespace

void PlayOpenArguments(const std::vector<std::string>& arguments,
                       const std::string& workingDirectory, OpenPorts ports)
{
    std::vector<OpenItem> items;
    std::string problems;
    for (const std::string& a : arguments) {
        OpenItem item = ClassifyOpenArgument(a, workingDirectory);
        // Messages are joined by line breaks, so several bad arguments share one box.
        if (item.kind == OpenItem::Bad)
            problems += (problems.empty() ? "" : "\n") + item.message;
        else
            items.push_back(std::move(item));
    }
    // What can play starts first; the message about the rest comes after it.
    playItems(items, ports);
    if (!problems.empty())
        ports.prompts.messageBox(problems);
}

namespace {

void playItems(const std::vector<OpenItem>& items, OpenPorts& ports)
{
    if (items.empty())
        return;
    // One item leaves by a return in its own case, so the code after the switch handles two or
    // more.
    if (items.size() == 1) {
        const OpenItem& only = items.front();
        switch (only.kind) {
        case OpenItem::File:
            ports.playback.PlayLocalFile(only.value);
            ports.player.openLid();
            return;
        case OpenItem::Stream:
            ports.playback.PlayUserUrl(only.value);
            return;
        case OpenItem::Playlist:
            // An empty playlist has no entry 0 to start, hence the count check.
            if (ports.editor.loadPlaylistFile(only.value) && ports.playlist.count() > 0) {
                ports.player.startPlaylistEntry(0);
                ports.player.openLid();
            }
            return;
        case OpenItem::Bad:
            return;
        }
    }

    // Several: they join the playlist, so nothing the listener had there is lost.
    std::vector<std::string> entries;
    // A playlist is replaced by its entries at its own place: a.mp3, a list of x and y, then b.mp3
    // gives a.mp3, x, y, b.mp3. A list that cannot be opened is reported and the others still
    // join.
    for (const OpenItem& item : items) {
        if (item.kind != OpenItem::Playlist) {
            entries.push_back(item.value);
            continue;
        }
        std::FILE* f = std::fopen(item.value.c_str(), "rb");
        if (f == nullptr) {
            ports.prompts.messageBox(Message(
                QT_TRANSLATE_NOOP("Messages", "Can't read file! File name: %1"), item.value));
            continue;
        }
        for (std::string& e : ReadPlaylistEntries(f))
            entries.push_back(std::move(e));
        std::fclose(f);
    }
    if (entries.empty())
        return;
    ports.editor.addPaths(entries);
    const std::vector<std::string>& listed = ports.playlist.entries();
    // The start is looked up by value after the entries have been added. If the same entry was
    // listed earlier, find stops at that earlier place; if it is not listed at all, nothing
    // starts.
    const auto first = std::find(listed.begin(), listed.end(), entries.front());
    if (first == listed.end())
        return;
    ports.player.startPlaylistEntry(static_cast<int>(first - listed.begin()));
    ports.player.openLid();
}

} // namespace

} // namespace velkari
