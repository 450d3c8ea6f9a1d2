#pragma once
// A face made of QImages for display tests. The skin's every pixel tells where it
// came from (red = x % 256, green = y % 256, blue = 0x80 + x / 256 * 2 + y / 256),
// so a pixel check shows which skin pixel was copied where.

#include "ports/displayports.h"

#include <QPainter>
#include <vector>

namespace velkari::test {

inline QRgb skinPixelAt(int x, int y)
{
    return qRgb(x % 256, y % 256, 0x80 + x / 256 * 2 + y / 256);
}

class FakeFace final : public FaceSurface
{
public:
    FakeFace() : m_skin(432, 436, QImage::Format_RGB32), m_back(432, 116, QImage::Format_RGB32)
    {
        for (int y = 0; y < m_skin.height(); ++y)
            for (int x = 0; x < m_skin.width(); ++x)
                m_skin.setPixel(x, y, skinPixelAt(x, y));
        RestoreFromSkin(m_back.rect());
    }

    QImage& backBuffer() override { return m_back; }
    const QImage& skinImage() const override { return m_skin; }
    void RestoreFromSkin(const QRect& r) override
    {
        QPainter p(&m_back);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(r.topLeft(), m_skin, r);
        ++restores;
    }
    void FlushRect(const QRect& r, bool force) override
    {
        flushed.push_back(r);
        if (force)
            ++forcedFlushes;
    }

    // Sets one skin pixel (a test picks the message background colour this way).
    void setSkinPixel(int x, int y, QRgb colour) { m_skin.setPixel(x, y, colour); }
    bool showsSkinAt(int x, int y) const { return m_back.pixel(x, y) == m_skin.pixel(x, y); }
    bool regionIsClean(const QRect& r) const
    {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (!showsSkinAt(x, y))
                    return false;
        return true;
    }

    std::vector<QRect> flushed;
    int forcedFlushes = 0;
    int restores = 0;

private:
    QImage m_skin;
    QImage m_back;
};

struct FakePanelSource final : PanelSource
{
    PlayerMode playerMode() const override { return mode; }
    std::optional<TimeReadout> timeReadout() const override { return time; }
    int bitRate() const override { return rate; }
    bool stereo() const override { return isStereo; }
    std::string currentStationName() const override { return station; }

    PlayerMode mode = PlayerMode::Idle;
    std::optional<TimeReadout> time;
    int rate = 0;
    bool isStereo = false;
    std::string station;
};

} // namespace velkari::test
