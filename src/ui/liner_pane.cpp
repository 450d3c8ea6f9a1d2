/*
 * Passes a downloaded picture along two flags until it shows on the window. FetchPanePicture hands
 * the request m_fetched to raise, TakeFetchedPicture trades that flag for m_pictureReady, and
 * PresentPictureWhenReady trades that for m_showing and draws. Redraw draws nothing while
 * m_showing is false.
 */
#include "ui/liner_pane.h"

#include "state/skinlayout.h"
#include "ui/skin_face.h"

#include <QMouseEvent>

namespace velkari {

CLinerPane::CLinerPane(int id, SkinFace& face, QWidget* parent)
    : QWidget(parent), m_id(id), m_face(face),
      m_fetchTarget(skin::faceControlRect(skin::LinerPane).toQRect().size())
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
    // The picture was drawn straight onto the window, so hiding the widget does not take it away;
    // the face is flushed over the same rectangle.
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

void CLinerPane::FetchPanePicture(const std::string& url)
{
    m_lastAddress = url;
    if (m_fetch)
        m_fetch({url, &m_fetchTarget, &m_fetched, nullptr, true});
}

void CLinerPane::TakeFetchedPicture()
{
    // Reading and clearing in one step keeps a flag raised just afterwards for the next tick.
    if (m_fetched.exchange(0) == 0)
        return;
    {
        std::lock_guard lock(m_pictureMutex);
        m_picture = m_fetchTarget.snapshot();
    }
    m_pictureReady = 1;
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
