#pragma once
// A preset of the stations window: a large button with the skin's face and the
// preset's station as its caption, lit while a dragged station is over it.

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>

namespace velkari {

class CPresetButton : public QAbstractButton
{
    Q_OBJECT
public:
    // The skin gives the background colour and the two 26 x 26 button faces.
    CPresetButton(const QImage& skin, QWidget* parent);

    void setCaption(const QString& caption);
    QString caption() const { return text(); }
    void setHighlighted(bool on);
    bool highlighted() const { return m_highlighted; }
    // The button's rectangle on the screen.
    QRect screenRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_skin;
    QColor m_background;
    bool m_highlighted = false;
};

} // namespace velkari
