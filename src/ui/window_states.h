#pragma once
// The face's look in and out of the service. Playing alone, the transport and the
// time readout take clicks and Connect is offered; in the service the rate button
// does, and Disconnect is offered; between two attempts to reach the service both
// items are, so the listener can try again at once. The cover and the time say
// what a click on them does.

#include <functional>
#include <optional>

class QAction;

namespace velkari {

class CHotControl;

enum class WindowState
{
    Local,
    Connected,
    RetryWait,
};

class WindowStates final
{
public:
    // The face's control and the menu item of an id; both exist for every id used.
    using ControlOf = std::function<CHotControl*(int id)>;
    using ItemOf = std::function<QAction*(int id)>;

    WindowStates(ControlOf control, ItemOf item);

    void enter(WindowState state);
    // None before the first state is entered.
    std::optional<WindowState> state() const { return m_state; }

private:
    void enterConnected();
    void enterLocal();

    ControlOf m_control;
    ItemOf m_item;
    std::optional<WindowState> m_state;
};

} // namespace velkari
