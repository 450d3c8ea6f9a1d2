#include "ui/playback/equalizer_window.h"

#include "state/skinlayout.h"
#include "ui/style/dialog_style.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>

namespace velkari {

namespace {

QRect dlu(int x, int y, int w, int h)
{
    return skin::dialogUnitsToPixels({x, y, w, h}).toQRect();
}

// Left edges of the sliders in dialog units, 22 apart.
constexpr std::array<int, kEqualizerSliderCount> kSliderX = {8, 30, 52, 74, 96, 118, 140, 162};
constexpr int kSliderY = 14;
constexpr int kSliderWidth = 15;
constexpr int kSliderHeight = 75;
constexpr int kLabelRowHeight = 7;

} // namespace

CEqualizerDialog::CEqualizerDialog(DecoderControl* decoder, const QColor& dialogColour,
                                   QWidget* parent)
    : QDialog(parent), m_decoder(decoder), m_colour(dialogColour)
{
    setWindowTitle(tr("Equalizer"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    setFont(font);
    applyDialogColours(*this, m_colour);
    // The same groove above and below the knob: a filled part would read as a level.
    // The knob is the face's metal, lit under the pointer and sunk while held.
    const auto metal = [](const QColor& top, const QColor& bottom) {
        return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
            .arg(top.name(), bottom.name());
    };
    setStyleSheet(styleSheet() +
                  QStringLiteral("QSlider::groove:vertical { width: 4px; border-radius: 2px;"
                                 " background: %1; border: 1px solid %2; }"
                                 "QSlider::handle:vertical { height: 10px; margin: 0 -6px;"
                                 " border-radius: 3px; border: 1px solid %2; background: %3; }"
                                 "QSlider::handle:vertical:hover { background: %4; }"
                                 "QSlider::handle:vertical:pressed { background: %5; }")
                      .arg(m_colour.darker(200).name(), m_colour.darker(300).name(),
                           metal(m_colour.lighter(190), m_colour.lighter(120)),
                           metal(m_colour.lighter(215), m_colour.lighter(140)),
                           metal(m_colour.darker(110), m_colour.lighter(130))));
    // A row under the sliders for their band labels.
    setFixedSize(dlu(0, 0, 186, 95 + kLabelRowHeight).size());

    SendControl(m_decoder, ControlMessage::RequestEqualizer());

    m_enable = new QCheckBox(tr("Enable EQ"), this);
    m_enable->setGeometry(dlu(5, 2, 50, 10));
    // The white text makes a white check mark; a dark box keeps it visible.
    QPalette box = m_enable->palette();
    box.setColor(QPalette::Base, m_colour.darker(190));
    m_enable->setPalette(box);
    connect(m_enable, &QCheckBox::clicked, this, &CEqualizerDialog::apply);

    QFont labelFont(QStringLiteral("Liberation Sans"));
    labelFont.setPixelSize(9);
    constexpr int kLabelWidth = 34;
    for (std::size_t i = 0; i < m_sliders.size(); ++i) {
        auto* s = new QSlider(Qt::Vertical, this);
        s->setObjectName(QStringLiteral("band%1").arg(kEqualizerSliders[i].id));
        s->setGeometry(dlu(kSliderX[i], kSliderY, kSliderWidth, kSliderHeight));
        s->setRange(-kEqualizerRange, kEqualizerRange);
        // -100 sits at the top, and the keys and the wheel move the knob the way
        // they point.
        s->setInvertedAppearance(true);
        s->setInvertedControls(true);
        s->setTickPosition(QSlider::NoTicks);
        s->setSingleStep(5);
        s->setPageStep(20);
        s->setValue(0);
        connect(s, &QSlider::valueChanged, this, &CEqualizerDialog::apply);
        m_sliders[i] = s;

        // Each slider's frequencies, centred under it in the dialog's white text.
        auto* label =
            new QLabel(QString::fromStdString(EqualizerBandLabel(kEqualizerSliders[i])), this);
        label->setObjectName(QStringLiteral("bandLabel%1").arg(i + 1));
        label->setFont(labelFont);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        const QRect slider = s->geometry();
        label->setGeometry(slider.center().x() - kLabelWidth / 2, slider.bottom() + 3, kLabelWidth,
                           labelFont.pixelSize() + 3);
    }
    auto* unit = new QLabel(QStringLiteral("kHz"), this);
    unit->setObjectName(QStringLiteral("bandUnit"));
    unit->setFont(labelFont);
    unit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    unit->setGeometry(dlu(130, 2, 50, 10));
}

SliderPositions CEqualizerDialog::positions() const
{
    SliderPositions p{};
    for (std::size_t i = 0; i < m_sliders.size(); ++i)
        p[i] = m_sliders[i]->value();
    return p;
}

void CEqualizerDialog::apply()
{
    ApplyEqualizer(m_decoder, m_enable->isChecked(), positions());
}

void CEqualizerDialog::onEqualizerState(const int8_t* table)
{
    // Showing the decoder's state must not send it back half-updated.
    const QSignalBlocker quiet(m_enable);
    if (table == nullptr) {
        m_enable->setChecked(false);
        return;
    }
    m_enable->setChecked(true);
    const SliderPositions p = SlidersFromBandTable(table);
    for (std::size_t i = 0; i < m_sliders.size(); ++i) {
        const QSignalBlocker quietSlider(m_sliders[i]);
        m_sliders[i]->setValue(p[i]);
    }
}

void CEqualizerDialog::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    // The flat line through the middle of the sliders, so "no change" is easy to find.
    QPainter p(this);
    const QRect first = m_sliders.front()->geometry();
    const QRect last = m_sliders.back()->geometry();
    const int y = first.center().y();
    p.setPen(QPen(m_colour.lighter(170), 1, Qt::DotLine));
    p.drawLine(first.left() - 6, y, last.right() + 6, y);
}

void RunEqualizerWindow(DecoderControl* decoder, CPlayerEvents* events, const QColor& dialogColour,
                        QWidget* parent)
{
    CEqualizerDialog dialog(decoder, dialogColour, parent);
    if (events != nullptr)
        events->addListener(&dialog);
    dialog.exec();
    if (events != nullptr)
        events->removeListener(&dialog);
}

} // namespace velkari
