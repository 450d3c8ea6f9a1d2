/*
 * Asks the user for a file or an address and shows the About text, each through a modal dialog
 * that lives on the stack of the call. The dialog classes build their widgets; QtCommandDialogs
 * supplies the parent, the palette and the site, runs exec() and returns an optional that is empty
 * unless the user accepted. Text changes form at this border: addresses use the local 8-bit
 * encoding, file paths the one Qt uses for file names.
 */
#include "ui/command_dialogs.h"

#include "playback/filedecoder.h"
#include "state/skinlayout.h"
#include "ui/resource_image.h"
#include "ui/style/dialog_style.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

namespace velkari {

namespace {

QString local(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

CUrlDialog::CUrlDialog(const std::string& lastUrl, const std::string& exampleSite, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Enter URL"));
    auto* layout = new QVBoxLayout(this);
    QString site = local(exampleSite);
    // The example path is appended straight to the site, so a missing slash is added: a site
    // ending in "host" becomes "host/" and the help shows "host/music/sample.mp3". An empty site
    // stays empty, which selects the fallback address below.
    if (!site.isEmpty() && !site.endsWith(QLatin1Char('/')))
        site += QLatin1Char('/');
    auto* help =
        new QLabel(tr("Enter the address of an MPEG audio file, for example\n%1music/sample.mp3\n\n"
                      "To listen to a Shoutcast or Icecast streaming server, use tcp:// in "
                      "place of http:// in its address.")
                       .arg(site.isEmpty() ? QStringLiteral("http://www.example.com/") : site),
                   this);
    help->setWordWrap(true);
    layout->addWidget(help);
    m_edit = new QLineEdit(local(lastUrl), this);
    m_edit->setObjectName(QStringLiteral("url"));
    m_edit->setMinimumWidth(320);
    // The last address comes up selected, so typing replaces it at once.
    m_edit->selectAll();
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::string CUrlDialog::url() const
{
    return m_edit->text().toLocal8Bit().toStdString();
}

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Velkari"));
    auto* layout = new QVBoxLayout(this);
    QPixmap picture(QString::fromLatin1(skin::kAboutPictureResource));
    // A picture that fails to load gives a null pixmap; the dialog then opens with its text alone.
    if (!picture.isNull()) {
        auto* image = new QLabel(this);
        image->setPixmap(SharpPixmap(picture, devicePixelRatioF()));
        image->setAlignment(Qt::AlignCenter);
        layout->addWidget(image);
    }
    const char* lines[] = {
        kVersionLine,
        QT_TR_NOOP("Velkari internet radio for Linux"),
        QT_TR_NOOP("Player, skin and service written by the Velkari team."),
        kDecoderNotice,
    };
    // The lines are stored untranslated and looked up here by tr(), in this class's context.
    for (const char* line : lines) {
        auto* label = new QLabel(tr(line), this);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

QtCommandDialogs::QtCommandDialogs(QWidget* parent, QColor dialogColour, std::string site)
    : m_parent(parent), m_colour(dialogColour), m_site(std::move(site))
{
}

std::optional<std::string> QtCommandDialogs::ChooseMpegFile()
{
    QFileDialog dialog(m_parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(QStringLiteral("mp3"));
    // A filter is found only under the context it was marked with; otherwise translate() hands
    // back the source text.
    dialog.setNameFilters({QCoreApplication::translate("Messages", kMusicFileFilter),
                           QCoreApplication::translate("velkari::CUrlDialog", kMpegFileFilter),
                           QCoreApplication::translate("velkari::CUrlDialog", kAllFilesFilter)});
    // Cancelling and an empty selection look the same to the caller: no path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

std::optional<std::string> QtCommandDialogs::EnterUrl(const std::string& lastUrl)
{
    CUrlDialog dialog(lastUrl, m_site, m_parent);
    applyDialogPalette(dialog, m_colour);
    // An accepted empty field comes back as an empty string, which differs from the nullopt of a
    // cancelled dialog.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.url();
}

void QtCommandDialogs::RunAbout()
{
    CAboutDialog dialog(m_parent);
    applyDialogPalette(dialog, m_colour);
    dialog.exec();
}

} // namespace velkari
