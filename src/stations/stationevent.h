#pragma once
// The base of schedule events. Events are created on the heap and owned by one
// holder at a time: a station's schedule queue, then the connection's running slot.

namespace velkari {

class CStationEvent
{
public:
    explicit CStationEvent(int eventId) : m_eventId(eventId) {}
    virtual ~CStationEvent() = default;

    // Whether the event shows the liner pane over the display.
    virtual int UsesPane() const { return 0; }
    // Every 50 ms while the event runs.
    virtual void Tick() {}
    // When the event leaves the queue.
    virtual void Start() = 0;
    // When the next event has started, or the connection closes during a pane event.
    virtual void Finish() = 0;

    int eventId() const { return m_eventId; }

private:
    int m_eventId;
};

} // namespace velkari
