#pragma once
// The liner pane: a 404 x 60 picture shown over the display panel while a pane
// event runs. It draws straight onto the window (it is an overlay), and while
// open it sits on top of the display's controls and swallows their clicks.
//
// The pane fetches its own picture: the download draws into the pane's fetch
// target on its worker thread and raises a flag; on the user-interface thread
// TakeFetchedPicture copies it into picture() and raises the ready flag, which
// the pane events read, and only then the picture. pictureMutex() guards
// drawing into and copying from the picture.

#include "display/imagetarget.h"
#include "display/picturefetch.h"
#include "ports/protocolports.h"
#include "ports/stationsports.h"

#include <QImage>
#include <QWidget>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace velkari {

class SkinFace;

class CLinerPane final : public QWidget, public LinerPane, public PanePicturePort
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

    // How pictures are downloaded (PictureFetcher::FetchImage); set once before
    // the first fetch. The fetcher must stop before the pane goes.
    void setPictureFetch(std::function<void(ImageFetchRequest)> fetch)
    {
        m_fetch = std::move(fetch);
    }
    // The address last fetched, a download into the fetch target, or the
    // picture already there marked ready.
    std::string PanePictureUrl() const override { return m_lastAddress; }
    void FetchPanePicture(const std::string& url) override;
    void MarkPanePictureReady() override { m_pictureReady = 1; }
    // On the user-interface thread, every timer tick: a finished download
    // becomes the pane's picture, so drawing and copying never overlap.
    void TakeFetchedPicture();
    bool pictureWaiting() const { return m_fetched.load() != 0; }

    bool showing() const { return m_showing; }
    bool shownOnce() const { return m_shownOnce; }
    bool isOpen() const { return isVisible(); }

    QImage& picture() { return m_picture; }
    std::mutex& pictureMutex() { return m_pictureMutex; }
    std::atomic<int>& pictureReady() { return m_pictureReady; }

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
    std::function<void(ImageFetchRequest)> m_fetch;
    ImageTarget m_fetchTarget;
    std::atomic<int32_t> m_fetched{0};
};

} // namespace velkari
