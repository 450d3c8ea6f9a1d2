#pragma once
// The dialogs of the window's own commands: the file chooser with the MPEG
// filter, "Enter URL" and About, and QtCommandDialogs, which shows them for the
// player window.

#include "ports/uiports.h"

#include <QColor>
#include <QDialog>
#include <string>

class QLineEdit;

namespace velkari {

// Filters of the open-file dialog: the four MPEG extensions, then all files.
inline constexpr const char* kMpegFileFilter =
    QT_TRANSLATE_NOOP("velkari::CUrlDialog", "MPEG Audio Files (*.mpg *.mp1 *.mp2 *.mp3)");
inline constexpr const char* kAllFilesFilter =
    QT_TRANSLATE_NOOP("velkari::CUrlDialog", "All Files (*)");

class CUrlDialog final : public QDialog
{
    Q_OBJECT
public:
    // `exampleSite` is the service's web site, for the example address.
    CUrlDialog(const std::string& lastUrl, const std::string& exampleSite, QWidget* parent);
    std::string url() const;
    QLineEdit& edit() { return *m_edit; }

private:
    QLineEdit* m_edit;
};

class CAboutDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDialog(QWidget* parent);
};

inline constexpr const char* kVersionLine =
    QT_TRANSLATE_NOOP("velkari::CAboutDialog", "Player Version 0.8");
inline constexpr const char* kDecoderNotice = QT_TRANSLATE_NOOP(
    "velkari::CAboutDialog",
    "MPEG audio decoding by libmpg123 from the mpg123 project (mpg123.org), used under the "
    "GNU Lesser General Public License 2.1.");

class QtCommandDialogs final : public CommandDialogs
{
public:
    // Dialogs open over `parent` in `dialogColour`; `site` is the service's web site.
    QtCommandDialogs(QWidget* parent, QColor dialogColour, std::string site);

    std::optional<std::string> ChooseMpegFile() override;
    std::optional<std::string> EnterUrl(const std::string& lastUrl) override;
    void RunAbout() override;

private:
    QWidget* m_parent;
    QColor m_colour;
    std::string m_site;
};

} // namespace velkari
