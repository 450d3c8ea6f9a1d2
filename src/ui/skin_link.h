#pragma once

#include "ui/hot_control.h"

#include <string>

namespace velkari {

class Browser;

// An area that opens a web address when pressed. It sends no command; with the
// report flag set it signals the press too, address or not.
class CSkinLink : public CHotControl
{
    Q_OBJECT
public:
    CSkinLink(int id, SkinFace& face, const FaceCursors& cursors, Browser& browser,
              QWidget* parent);

    // A link with an address is a stop of the keyboard's tour of the face.
    void SetAddress(const std::string& address);
    const std::string& address() const { return m_address; }
    bool& reportClick() { return m_reportClick; }
    bool reportsClick() const { return m_reportClick; }
    // Opens the address and reports the press, as the mouse does.
    void Press() override;
    bool pressable() const override { return !m_address.empty() || m_reportClick; }
    void Activate() override;
    void Deactivate() override;

signals:
    void clickReported();

protected:
    void leftButtonDown(QMouseEvent* e) override;
    void leftButtonUp(QMouseEvent* e) override;

private:
    void updateFocusPolicy();

    Browser& m_browser;
    std::string m_address;
    bool m_reportClick = false;
};

} // namespace velkari
