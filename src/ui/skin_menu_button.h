#pragma once

#include "ui/skin_button.h"

#include <functional>

class QAction;
class QMenu;

namespace velkari {

// A button that drops a menu just below its drawn face when pressed; the chosen
// item's id comes out as the command.
class CSkinMenuButton : public CSkinButton
{
    Q_OBJECT
public:
    // Shows the menu at a screen point and returns the chosen action (or null).
    using MenuRunner = std::function<QAction*(QMenu&, const QPoint&)>;

    CSkinMenuButton(int id, SkinFace& face, const FaceCursors& cursors, QWidget* parent);

    void SetMenu(QMenu* menu) { m_menu = menu; }
    QMenu* menu() const { return m_menu; }
    // Runs just before any menu drops (the MyStation item's text follows the track).
    void setAboutToDrop(std::function<void()> f) { m_aboutToDrop = std::move(f); }
    void setMenuRunner(MenuRunner runner) { m_runner = std::move(runner); }
    // Where the menu drops, in screen coordinates.
    QPoint dropPoint() const;
    // Drops the menu as a press does.
    void Press() override;
    bool pressable() const override { return m_active && m_menu != nullptr; }

protected:
    void leftButtonDown(QMouseEvent* e) override;

private:
    // Runs the menu and sends the chosen item's command.
    void dropMenu();

    QMenu* m_menu = nullptr;
    std::function<void()> m_aboutToDrop;
    MenuRunner m_runner;
};

} // namespace velkari
