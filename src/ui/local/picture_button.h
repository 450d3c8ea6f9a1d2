#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace velkari {

// A button that is its own picture: the face with a short label or an arrow, lit
// under the pointer, sunk while pressed, dimmed when disabled; the hand cursor.
class CPictureButton final : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Glyph
    {
        Text,
        Up,
        Down
    };
    CPictureButton(int id, const QString& caption, const QString& label, Glyph glyph,
                   const QColor& colour, QWidget* parent);
    int id() const { return m_id; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    int m_id;
    QString m_label;
    Glyph m_glyph;
    QColor m_colour;
    bool m_hover = false;
};

} // namespace velkari
