#include "ui/skin_link.h"

#include "ports/uiports.h"

#include <QMouseEvent>

namespace velkari {

CSkinLink::CSkinLink(int id, SkinFace& face, const FaceCursors& cursors, Browser& browser,
                     QWidget* parent)
    : CHotControl(id, face, cursors, parent), m_browser(browser)
{
}

void CSkinLink::SetAddress(const std::string& address)
{
    m_address = address;
    updateFocusPolicy();
}

void CSkinLink::Activate()
{
    CHotControl::Activate();
    updateFocusPolicy();
}

void CSkinLink::Deactivate()
{
    CHotControl::Deactivate();
    updateFocusPolicy();
}

void CSkinLink::updateFocusPolicy()
{
    // Only a link that leads somewhere is a stop: the banner while it shows, the logo.
    const bool stop = m_active && !m_address.empty();
    if (!stop && hasFocus())
        focusNextChild();
    setFocusPolicy(stop ? Qt::TabFocus : Qt::NoFocus);
}

void CSkinLink::Press()
{
    if (!m_address.empty())
        m_browser.OpenInBrowser(m_address);
    if (m_reportClick)
        emit clickReported();
}

void CSkinLink::leftButtonDown(QMouseEvent*)
{
    // The active flag only governs hovering: an inactive link with an address
    // still opens it.
    if (!m_address.empty())
        m_browser.OpenInBrowser(m_address);
    if (m_reportClick)
        emit clickReported();
}

void CSkinLink::leftButtonUp(QMouseEvent* e)
{
    if (!rect().contains(e->position().toPoint()))
        releaseTracking();
}

} // namespace velkari
