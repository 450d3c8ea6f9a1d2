/*
 * Builds the player window's four menus and finds their items again by command id. Three come from
 * item tables through buildMenu, which stores each id as the action's data; the system menu is put
 * together in code. checkRating and setMyStationText reach their items through action(), so the
 * ids they use must be present in the menus.
 */
#include "ui/window_menus.h"

#include "ui/face_text.h"
#include "ui/menu_mnemonics.h"
#include "ui/player_menus.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>
#include <QWindow>
#include <span>

namespace velkari {

namespace {

QMenu* buildMenu(QWidget* parent, std::span<const MenuItem> items)
{
    auto* menu = new QMenu(parent);
    for (const MenuItem& item : items) {
        // An id of 0 marks a separator, so no command in the tables can use it.
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(faceText(item.text));
        a->setData(item.id);
        if (isRateCommand(item.id))
            a->setCheckable(true);
    }
    return menu;
}

} // namespace

WindowMenus::WindowMenus(QWidget& window)
    : m_window(window), m_main(buildMenu(&window, kMainMenu)),
      m_rate(buildMenu(&window, kRateMenu)), m_myStation(buildMenu(&window, kMyStationMenu)),
      m_system(new QMenu(&window))
{
    // Without a title bar the window's own menu carries what the window manager's
    // menu would.
    QAction* move = m_system->addAction(faceText(QT_TRANSLATE_NOOP("Face", "&Move")));
    // windowHandle() is null until the native window exists; the move itself is run by the window
    // system.
    QObject::connect(move, &QAction::triggered, &window, [&window] {
        if (window.windowHandle() != nullptr)
            window.windowHandle()->startSystemMove();
    });
    QAction* minimise = m_system->addAction(faceText(QT_TRANSLATE_NOOP("Face", "Mi&nimize")));
    QObject::connect(minimise, &QAction::triggered, &window, [&window] { window.showMinimized(); });
    for (QMenu* m : {m_main, m_rate, m_myStation, m_system})
        GiveMnemonicsOnShow(*m);
}

QAction* WindowMenus::action(int id) const
{
    // Move, Minimise and separators carry no data. Without the isValid test their empty QVariant
    // would read as 0 and match a search for id 0.
    for (QMenu* m : {m_main, m_rate, m_myStation, m_system})
        for (QAction* a : m->actions())
            if (a->data().isValid() && a->data().toInt() == id)
                return a;
    return nullptr;
}

QAction* WindowMenus::addAboutPlayer()
{
    m_system->addSeparator();
    QAction* about = m_system->addAction(faceText(QT_TRANSLATE_NOOP("Face", "&About player...")));
    about->setData(static_cast<int>(CmdSystemAbout));
    return about;
}

void WindowMenus::checkRating(int rating)
{
    // Relies on the rate ids running upwards from CmdRate10 to CmdRate0, each with an item in a
    // menu.
    for (int id = CmdRate10; id <= CmdRate0; ++id)
        action(id)->setChecked(rateOf(id) == rating);
}

void WindowMenus::setMyStationText(QString text)
{
    // A menu shows "&" as a mnemonic.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // By now a title such as "R&B" reads "R&&B", which the menu shows with one ampersand.
    action(CmdAddToMyStation)->setText(text);
}

} // namespace velkari
