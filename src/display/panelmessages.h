#pragma once
// The three-line message area: a queue of messages shown in turn, page by page
// (three lines of 12 pixels), each page sliding up into view, holding, and sliding
// down out of view.
// User-interface thread only. Texts are UTF-8.

#include "platform/clock.h"
#include "ports/displayports.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <ctime>
#include <list>
#include <string>

class QFontMetrics;

namespace velkari {

class Clock;

struct PanelMessage
{
    enum State
    {
        Entering = 0,
        Holding = 1,
        Leaving = 2,
        Gap = 3,
        Done = 4
    };

    int category = 0;
    int repeat = 0; // 0 = for ever
    int id = 0;
    State state = Gap;
    int timesShown = 0;
    QStringList lines;
    // Set in the larger size that Japanese and Chinese glyphs need to read.
    bool ideographic = false;
    int firstLine = 0;
    int holdSeconds = 12;
    int lastOffset = -1;
    int64_t startMs = 0;
    std::time_t holdStart = 0;
    bool withdrawn = false; // finishes its page, shows no further page
};

class PanelMessageQueue
{
public:
    static constexpr int kMaxQueued = 129;
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 36;
    static constexpr int kLineHeight = 12;
    static constexpr int kLinesPerPage = 3;
    // The texts' colour on the glass.
    static constexpr QRgb kInk = 0xff001111;

    PanelMessageQueue(const Clock& clock, const QFont& font);

    void attach(FaceSurface& face, QRgb background);

    // Returns false when the message was refused (queue full) or ignored (shorter
    // than two characters once carriage returns are gone, or nothing but line feeds).
    // Lines end at line feeds and where they grow wider than the area.
    bool AddPanelMessage(const std::string& text, int repeat, int category);
    void RemovePanelMessages(int mask);
    // The texts' colour from now on; a page that stands on the glass is drawn anew.
    void setInk(QRgb ink);

    // One 50 ms step.
    void step();
    // Nothing to show, or one message that stands alone on its page for good.
    bool atRest() const;
    // When a step has something to do next: every step while a page moves, the
    // end of a hold or of the gap between pages.
    DueIn nextDue() const;

    const std::list<PanelMessage>& queue() const { return m_queue; }
    int currentMessageId() const { return m_currentId; }
    const PanelMessage* currentMessage() const;

    // Breaks one line of text (no line feeds) into lines narrower than the area.
    static QStringList breakLines(QString text, const QFontMetrics& metrics);
    // Whether a text holds Japanese, Chinese or Korean characters.
    static bool hasIdeographs(const QString& text);

private:
    QFont fontFor(const PanelMessage& message) const;
    void start(PanelMessage& message);
    // Returns true when the picture changed.
    bool advance(PanelMessage& message);
    void drawPage(const PanelMessage& message, int offset);

    const Clock& m_clock;
    QFont m_font;
    FaceSurface* m_face = nullptr;
    QRgb m_background = 0xffffffff;
    QRgb m_ink = kInk;
    QImage m_buffer;
    QImage m_page; // the current page's text, rendered once per page
    int m_pageId = -1;
    int m_pageFirstLine = -1;

    std::list<PanelMessage> m_queue;
    int m_currentId = 0;
    int m_nextId = 1;
};

} // namespace velkari
