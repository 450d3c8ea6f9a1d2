#pragma once
// Every menu item gets an accelerator (the underlined letter that chooses it from
// the keyboard), without changing the texts it was given: an item that has one
// keeps it, the others take the first of their letters or digits that no other
// item of the menu has. A text with no such character (a Japanese one, say) gets
// a free letter after it in brackets, as such menus are written. When every
// character is taken an item shares one: pressing it again moves to the next.

#include <QStringList>

class QMenu;

namespace velkari {

QStringList WithMnemonics(const QStringList& texts);
// Done afresh each time the menu is about to show, so changed texts get theirs.
void GiveMnemonicsOnShow(QMenu& menu);

} // namespace velkari
