/*
 * Collects the data of a new account in a frameless form. The constructor fills the widgets from
 * the given fields, fields() reads them back, and accept() passes that snapshot to the form checks
 * before it lets the dialog close. The form has three ways out: a checked accept, a plain reject,
 * and a result code of its own for users who already have an account.
 */
#include "ui/account/registration_dialog.h"

#include "platform/prompts.h"
#include "ui/account/newplayer_dialog.h"
#include "ui/style/dialog_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWindow>

namespace velkari {

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string s(const QString& q)
{
    return q.toStdString();
}

// Builds a drop-down list with a blank first entry and selects `current`. The blank is added after
// the sort so that it stays at index 0; a text that is not in the list falls back to it. fields()
// then reports an unchosen list as an empty string.
QComboBox* list(QWidget* parent, const std::vector<std::string>& items, bool sorted,
                const std::string& current)
{
    auto* box = new QComboBox(parent);
    QStringList entries;
    for (const auto& item : items)
        entries << q(item);
    if (sorted)
        entries.sort(Qt::CaseInsensitive);
    box->addItem(QString()); // nothing chosen
    box->addItems(entries);
    int index = box->findText(q(current));
    box->setCurrentIndex(index < 0 ? 0 : index);
    return box;
}

// The form's banner: the service's name on a dark band, drawn once.
QPixmap registrationBanner(const QColor& colour)
{
    QPixmap banner(360, 48);
    QPainter p(&banner);
    QLinearGradient g(0, 0, 0, 48);
    g.setColorAt(0, colour.lighter(150));
    g.setColorAt(1, colour.darker(180));
    p.fillRect(banner.rect(), g);
    p.setPen(QColor(255, 255, 255, 60));
    // Each line climbs 48 pixels while it runs 48 to the right. Starting at x = -48 lets the
    // slanted lines also fill the upper left corner, which would stay bare if the first one began
    // at 0.
    for (int x = -48; x < 360; x += 12)
        p.drawLine(x, 48, x + 48, 0);
    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(20, 20, 30));
    // The dark copy, two pixels right and down, is a shadow; it is drawn first so that the white
    // text covers it.
    p.drawText(banner.rect().translated(2, 2), Qt::AlignCenter, QStringLiteral("Velkari"));
    p.setPen(Qt::white);
    p.drawText(banner.rect(), Qt::AlignCenter, QStringLiteral("Velkari"));
    return banner;
}

} // namespace

RegistrationDialog::RegistrationDialog(const RegistrationFields& f, const QColor& colour,
                                       Prompts& prompts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_prompts(prompts)
{
    setWindowTitle(QStringLiteral("Velkari"));
    applyDialogColours(*this, colour);
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(this);
    banner->setPixmap(registrationBanner(colour));
    banner->setAlignment(Qt::AlignCenter);
    layout->addWidget(banner);

    m_userName = limitedEdit(this, 31);
    m_email = limitedEdit(this, 40);
    m_age = list(this, AgeChoices(), true, f.ageRange);
    m_gender = list(this, GenderChoices(), true, f.gender);
    m_zip = limitedEdit(this, 5);
    // The speeds keep the order ConnectionSpeedChoices gives them, while the other three lists are
    // sorted by text.
    m_speed = list(this, ConnectionSpeedChoices(), false, f.connectionSpeed);
    m_music = list(this, MusicChoices(), true, f.favouriteMusic);
    m_password = limitedEdit(this, 8, true);
    m_retype = limitedEdit(this, 8, true);
    m_userName->setText(q(f.userName));
    m_email->setText(q(f.email));
    m_zip->setText(q(f.zipCode));
    m_password->setText(q(f.password));
    m_retype->setText(q(f.retypedPassword));

    auto* grid = new QGridLayout;
    // The array decides the row order on screen. The widgets were created above in the same order,
    // which Qt's default Tab order follows, so a moved row needs its creation moved too. The
    // labels are only marked for translation here and are looked up by tr() in the loop.
    const std::pair<const char*, QWidget*> rows[] = {
        {QT_TR_NOOP("User Name"), m_userName},
        {QT_TR_NOOP("Email"), m_email},
        {QT_TR_NOOP("Age"), m_age},
        {QT_TR_NOOP("Gender"), m_gender},
        {QT_TR_NOOP("Zipcode"), m_zip},
        {QT_TR_NOOP("Connection Speed"), m_speed},
        {QT_TR_NOOP("Favorite Music"), m_music},
        {QT_TR_NOOP("Password"), m_password},
        {QT_TR_NOOP("Retype Password"), m_retype},
    };
    int row = 0;
    for (auto [text, widget] : rows) {
        grid->addWidget(new QLabel(tr(text), this), row, 0);
        grid->addWidget(widget, row, 1);
        ++row;
    }
    nameFieldsByTheirLabels(*grid);
    layout->addLayout(grid);

    m_mailings = new QCheckBox(tr("Receive mailings"), this);
    m_mailings->setChecked(f.receiveMailings);
    layout->addWidget(m_mailings);
    layout->addWidget(wrappedLabel(tr("Selecting \"Receive Mailings\" will add you to the "
                                      "Velkari mailing list. Note: Velkari never gives out "
                                      "personal information or email addresses."),
                                   this));

    auto* buttons = new QHBoxLayout;
    auto* reg = new QPushButton(tr("Register"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    auto* already = new QPushButton(tr("I'm Already Registered!"), this);
    reg->setDefault(true);
    // The button, and Enter through the default button, reach the override of accept() and so its
    // checks.
    connect(reg, &QPushButton::clicked, this, &RegistrationDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &RegistrationDialog::reject);
    // done() ends the dialog directly, so an empty or half-filled form can be left this way
    // without a check. The code 3 differs from QDialog's Rejected (0) and Accepted (1), which lets
    // the caller tell the three results apart.
    connect(already, &QPushButton::clicked, this, [this] { done(kAlreadyRegistered); });
    buttons->addWidget(reg);
    buttons->addWidget(cancel);
    buttons->addWidget(already);
    layout->addLayout(buttons);
    darkenCheckIndicators(*this, colour);
}

RegistrationFields RegistrationDialog::fields() const
{
    RegistrationFields f;
    f.userName = s(m_userName->text());
    f.email = s(m_email->text());
    f.ageRange = s(m_age->currentText());
    f.gender = s(m_gender->currentText());
    f.zipCode = s(m_zip->text());
    f.connectionSpeed = s(m_speed->currentText());
    f.favouriteMusic = s(m_music->currentText());
    f.password = s(m_password->text());
    f.retypedPassword = s(m_retype->text());
    f.receiveMailings = m_mailings->isChecked();
    return f;
}

// When a check fails the dialog just stays open with everything typed still in place. The base
// call must stay qualified, as a plain accept() would call this function again without end.
void RegistrationDialog::accept()
{
    if (AcceptRegistrationForm(fields(), m_prompts))
        QDialog::accept();
}

// With no caption to grab, a left press on the surface hands the drag to the window system. Edits,
// lists and buttons consume their own presses, while plain labels pass them on, so the banner
// drags the form as well. windowHandle() is null until the native window exists.
void RegistrationDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QDialog::mousePressEvent(event);
}

} // namespace velkari
