#pragma once
// The liner pane: a 404 x 60 picture shown over the display panel while a pane
// event runs. It draws straight onto the window (it is an overlay), and while
// open it sits on top of the display's controls and swallows their clicks.
//
// The picture fetch fills picture() on its worker thread and then raises the
// ready flag; the user-interface thread reads the flag, and only then the
// picture. pictureMutex() guards drawing into and copying from the picture.

#include "stations/ports.h"

#include <QImage>
#include <QWidget>
#include <atomic>
#include <mutex>
#include <string>

namespace velkari {

class SkinFace;

class CLinerPane final : public QWidget, public LinerPane
{
    Q_OBJECT
public:
    static constexpr int kPictureWidth = 404;
    static constexpr int kPictureHeight = 60;

    CLinerPane(int id, SkinFace& face, QWidget* parent);

    int id() const { return m_id; }
    void Prepare();
    void OpenPane() override;
    void ClosePane() override;
    void PresentPictureWhenReady() override;
    void ShowAgainIfShownOnce() override { m_showing = m_shownOnce; }
    void Redraw();

    bool showing() const { return m_showing; }
    bool shownOnce() const { return m_shownOnce; }
    bool isOpen() const { return isVisible(); }

    QImage& picture() { return m_picture; }
    std::mutex& pictureMutex() { return m_pictureMutex; }
    std::atomic<int>& pictureReady() { return m_pictureReady; }
    std::string& lastPictureAddress() { return m_lastAddress; }

protected:
    void paintEvent(QPaintEvent*) override {}
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int m_id;
    SkinFace& m_face;
    bool m_showing = false;
    bool m_shownOnce = false;
    std::atomic<int> m_pictureReady{0};
    std::string m_lastAddress;
    QImage m_picture;
    std::mutex m_pictureMutex;
};

} // namespace velkari
