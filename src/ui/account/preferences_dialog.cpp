/*
 * Shows the preferences as two tabbed pages and turns the widgets back into a plain set of
 * choices. RunOptions gathers the starting values, the sheet hands them to both pages, and each
 * page fills its widgets once in its constructor. Nothing is written while the user edits:
 * choices() reads the widgets only after the sheet was accepted, and ApplyPreferences then
 * receives the result. The pages expose their widgets as public members because the sheet reads
 * them directly.
 */
#include "ui/account/preferences_dialog.h"

#include "account/accountflow.h"
#include "ui/style/dialog_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velkari {

namespace {

QFont pageFont()
{
    // Arial 9 points at 96 dots per inch.
    QFont f(QStringLiteral("Liberation Sans"));
    // 9 points at 96 dots per inch are 9 * 96 / 72 = 12 pixels. A pixel size keeps the text from
    // growing or shrinking with the resolution the screen reports.
    f.setPixelSize(12);
    return f;
}

// The id is stored as a dynamic property, which Qt itself ignores; it lets a control be identified
// by its number instead of its translated text.
QCheckBox* check(const QString& text, bool on, int id, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setChecked(on);
    box->setProperty("controlId", id);
    return box;
}

} // namespace

CPropGeneral::CPropGeneral(const PreferenceChoices& initial, QWidget* parent) : QWidget(parent)
{
    // The sheet's style rule "QWidget#page" selects by this object name, so both pages carry it
    // and a rename has to change the rule as well.
    setObjectName(QStringLiteral("page"));
    setFont(pageFont());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    autoconnect = check(tr("Autoconnect on startup"), initial.autoconnect, PrefAutoconnect, this);
    alwaysOnTop = check(tr("Window always on top"), initial.alwaysOnTop, PrefAlwaysOnTop, this);
    autoSavePlaylist = check(tr("Automatically save playlist changes"), initial.autoSavePlaylist,
                             PrefAutoSavePlaylist, this);
    layout->addWidget(autoconnect);
    layout->addWidget(alwaysOnTop);
    layout->addWidget(autoSavePlaylist);
    highContrast = check(tr("High contrast display"), initial.highContrast, PrefHighContrast, this);
    layout->addWidget(highContrast);

    auto* loudness = new QGroupBox(tr("Loudness of local files (ReplayGain)"), this);
    auto* rows = new QHBoxLayout(loudness);
    replayGain = new QComboBox(loudness);
    replayGain->setProperty("controlId", PrefReplayGain);
    replayGain->addItems({tr("Off"), tr("Track gain"), tr("Album gain")});
    // The mode's numeric value serves as the list index here, and choices() casts the index back.
    // Inserting or reordering entries without changing the enum would make the sheet show and
    // store a different mode.
    replayGain->setCurrentIndex(static_cast<int>(initial.replayGain.mode));
    auto* preampLabel = new QLabel(tr("Pre-amp"), loudness);
    preamp = new QDoubleSpinBox(loudness);
    preamp->setProperty("controlId", PrefPreamp);
    // The range has to be set before the value: a spin box starts at 0 to 99.99 and clamps, so a
    // pre-amp of -6.0 set first would turn into 0. Values outside the range are clamped too: 20.0
    // shows as 15.0, and OK then gives back 15.0.
    preamp->setRange(-15.0, 15.0);
    preamp->setSingleStep(0.5);
    preamp->setDecimals(1);
    preamp->setSuffix(QStringLiteral(" dB"));
    preamp->setValue(initial.replayGain.preampDb);
    preampLabel->setBuddy(preamp);
    rows->addWidget(replayGain, 1);
    rows->addWidget(preampLabel);
    rows->addWidget(preamp);
    layout->addWidget(loudness);
    layout->addStretch();
}

CPropPersonal::CPropPersonal(const PreferenceChoices& initial, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("page"));
    setFont(pageFont());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto* speedRow = new QHBoxLayout;
    auto* speedLabel =
        new QLabel(QCoreApplication::translate("velkari::CPropPersonal", "Connection Speed"), this);
    connectionSpeed = new QComboBox(this);
    connectionSpeed->setProperty("controlId", PrefConnectionSpeed);
    for (const std::string& choice : ConnectionSpeedChoices())
        connectionSpeed->addItem(QString::fromStdString(choice));
    // A stored speed that is not in the list gives index -1, which leaves the box with nothing
    // selected instead of quietly picking the first entry. choices() checks for that case.
    connectionSpeed->setCurrentIndex(
        connectionSpeed->findText(QString::fromStdString(initial.connectionSpeed)));
    speedLabel->setBuddy(connectionSpeed);
    speedRow->addWidget(speedLabel);
    speedRow->addWidget(connectionSpeed, 1);
    layout->addLayout(speedRow);

    auto* group =
        new QGroupBox(QCoreApplication::translate("velkari::CPropPersonal", "Song Ratings"), this);
    auto* radios = new QVBoxLayout(group);
    // The macro only marks the texts for the translation tools; the lookup happens in the loop.
    // Texts, ids, ratings and initial.ratingButtons share one index, so their order must change
    // together.
    const char* texts[3] = {
        QT_TRANSLATE_NOOP("velkari::CPropPersonal", "Follow your ratings"),
        QT_TRANSLATE_NOOP("velkari::CPropPersonal", "Follow producer's ratings"),
        QT_TRANSLATE_NOOP("velkari::CPropPersonal", "Follow Velkari listeners' ratings")};
    const int ids[3] = {PrefFollowYours, PrefFollowProducer, PrefFollowListeners};
    for (std::size_t i = 0; i < ratings.size(); ++i) {
        // Radio buttons with the same parent exclude each other, so the group box must be the
        // parent. If two of the initial flags were set, the later one would win; if none is set,
        // no button is checked.
        ratings[i] = new QRadioButton(
            QCoreApplication::translate("velkari::CPropPersonal", texts[i]), group);
        ratings[i]->setProperty("controlId", ids[i]);
        ratings[i]->setChecked(initial.ratingButtons[i]);
        radios->addWidget(ratings[i]);
    }
    layout->addWidget(group);
    layout->addStretch();
}

CPrefSheet::CPrefSheet(const PreferenceChoices& initial, const QColor& colour, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("velkari::CPrefSheet", "Options"));
    applyDialogColours(*this, colour);
    const QString c = colour.name();
    const QString light = colour.lighter(140).name();
    const QString dark = colour.darker(140).name();
    // The new rules are appended to the sheet the dialog already has, because setStyleSheet
    // replaces the whole text. In the rules %1 is the dialog colour, %2 the lighter border and %3
    // the darker unselected tab.
    setStyleSheet(styleSheet() +
                  QStringLiteral("QWidget#page { background-color: %1; }"
                                 "QRadioButton, QGroupBox { color: white; }"
                                 "QGroupBox { border: 1px solid %2; border-radius: 3px;"
                                 " margin-top: 8px; padding: 8px 6px 4px 6px; }"
                                 "QGroupBox::title { subcontrol-origin: margin; left: 8px;"
                                 " padding: 0 3px; }"
                                 "QTabWidget::pane { border: 1px solid %2; background: %1; }"
                                 "QTabBar::tab { background: %3; color: #d8dbe2;"
                                 " border: 1px solid %2; border-bottom: none;"
                                 " padding: 4px 14px; margin-right: 2px; }"
                                 "QTabBar::tab:selected { background: %1; color: white; }")
                      .arg(c, light, dark));

    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_general = new CPropGeneral(initial, m_tabs);
    m_personal = new CPropPersonal(initial, m_tabs);
    m_tabs->addTab(m_general, QCoreApplication::translate("velkari::CPrefSheet", "General"));
    m_tabs->addTab(m_personal, QCoreApplication::translate("velkari::CPrefSheet", "Velkari"));
    layout->addWidget(m_tabs);

    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(QCoreApplication::translate("velkari::CPrefSheet", "OK"), this);
    m_cancel = new QPushButton(QCoreApplication::translate("velkari::CPrefSheet", "Cancel"), this);
    // Makes Enter press OK; Escape rejects through QDialog, the same result as Cancel.
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    setMinimumWidth(340);
    darkenCheckIndicators(*this, colour);
}

// Reads the widgets as they stand. This works after exec() has returned, since closing the sheet
// only hides it and the pages live as long as the sheet object.
PreferenceChoices CPrefSheet::choices() const
{
    PreferenceChoices c;
    c.autoconnect = m_general->autoconnect->isChecked();
    c.alwaysOnTop = m_general->alwaysOnTop->isChecked();
    c.autoSavePlaylist = m_general->autoSavePlaylist->isChecked();
    c.highContrast = m_general->highContrast->isChecked();
    c.replayGain.mode = static_cast<ReplayGainMode>(m_general->replayGain->currentIndex());
    c.replayGain.preampDb = m_general->preamp->value();
    // With no speed selected the field keeps the default of PreferenceChoices rather than taking
    // the empty text of the box.
    if (m_personal->connectionSpeed->currentIndex() >= 0)
        c.connectionSpeed = m_personal->connectionSpeed->currentText().toStdString();
    for (std::size_t i = 0; i < c.ratingButtons.size(); ++i)
        c.ratingButtons[i] = m_personal->ratings[i]->isChecked();
    return c;
}

// Settings and ports are passed to ApplyPreferences only after OK; Cancel, Escape or closing the
// window returns false before that call.
bool RunOptions(SettingsRecord& settings, PreferencePorts& ports, const QColor& dialogColour,
                QWidget* parent)
{
    PreferenceChoices initial = PreferencesFromSettings(settings);
    // These two choices are taken from the ports, so they replace whatever PreferencesFromSettings
    // put there. They must be set before the sheet is built, because the pages read the initial
    // values only in their constructors.
    initial.highContrast = ports.highContrast;
    initial.replayGain = ports.replayGain;
    CPrefSheet sheet(initial, dialogColour, parent);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    ApplyPreferences(sheet.choices(), settings, ports);
    return true;
}

} // namespace velkari
