#include "ui/liner_pane.h"

#include "ui/skin_face.h"

#include <QMouseEvent>

namespace velkari {

CLinerPane::CLinerPane(int id, SkinFace& face, QWidget* parent)
    : QWidget(parent), m_id(id), m_face(face)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Closed: hidden, so the pointer reaches the controls beneath.
    setVisible(false);
}

void CLinerPane::Prepare()
{
    std::lock_guard lock(m_pictureMutex);
    m_picture = QImage(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    m_picture.fill(Qt::black);
}

void CLinerPane::OpenPane()
{
    setVisible(true);
    raise();
}

void CLinerPane::ClosePane()
{
    setVisible(false);
    m_pictureReady = 0;
    m_showing = false;
    m_face.FlushRect(PlacedFaceRect(*this), true);
}

void CLinerPane::PresentPictureWhenReady()
{
    if (m_pictureReady == 0)
        return;
    m_showing = true;
    m_shownOnce = true;
    m_pictureReady = 0;
    Redraw();
}

void CLinerPane::Redraw()
{
    if (!m_showing)
        return;
    std::lock_guard lock(m_pictureMutex);
    m_face.DrawOnWindow(PlacedFaceRect(*this).topLeft(), m_picture, m_picture.rect());
}

void CLinerPane::mousePressEvent(QMouseEvent* e)
{
    e->accept();
}

void CLinerPane::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
}

} // namespace velkari
