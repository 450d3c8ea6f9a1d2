#pragma once
// The player window's menus: the three the face's buttons drop (the main menu,
// the rate menu, the MyStation menu) and the window's own, which a right press
// on the face brings up as a title bar's would. Each item carries its command
// id; the window's command table answers it.

class QAction;
class QMenu;
class QString;
class QWidget;

namespace velkari {

class WindowMenus final
{
public:
    // The menus are children of `window`.
    explicit WindowMenus(QWidget& window);

    QMenu& main() const { return *m_main; }
    QMenu& rate() const { return *m_rate; }
    QMenu& myStation() const { return *m_myStation; }
    QMenu& system() const { return *m_system; }

    // The item of a command id in any of the menus; null for none.
    QAction* action(int id) const;
    // "About player..." at the end of the window's own menu.
    QAction* addAboutPlayer();
    // Radio-checks the rate item of `rating` (0-10); any other value clears them.
    void checkRating(int rating);
    // The MyStation item's text as it is: a title's own ampersands stay visible.
    void setMyStationText(QString text);

private:
    QWidget& m_window;
    QMenu* m_main;
    QMenu* m_rate;
    QMenu* m_myStation;
    QMenu* m_system;
};

} // namespace velkari
