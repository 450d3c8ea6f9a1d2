/*
 * Chooses accelerators in two passes: the first collects the letters already marked, the second
 * gives each unmarked text a letter, recording it as taken before the next text chooses. Letters
 * are compared in lower case throughout. GiveMnemonicsOnShow() runs this over a menu's actions and
 * writes back the texts that changed; since the marks stay in the actions, an item keeps its
 * letter at the next showing.
 */
#include "ui/menu_mnemonics.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

namespace velkari {

namespace {

bool usable(QChar c)
{
    // Limited to ASCII, because isLetterOrNumber() alone would also accept Japanese characters.
    return c.unicode() < 128 && c.isLetterOrNumber();
}

// The position of the text's accelerator ("&x"), or -1; "&&" is a plain "&".
qsizetype mnemonicAt(const QString& text)
{
    // Stops one short of the end, so a lone "&" as the last character is no accelerator.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

// The characters that could carry the accelerator: before the shortcut column,
// outside "&&".
std::vector<qsizetype> candidates(const QString& text)
{
    std::vector<qsizetype> out;
    std::set<QChar> seen;
    const qsizetype end =
        text.contains(QLatin1Char('\t')) ? text.indexOf(QLatin1Char('\t')) : text.size();
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // Each letter is offered once, at its first place: "Foo" gives positions 0 and 1.
        if (usable(text[i]) && seen.insert(text[i].toLower()).second)
            out.push_back(i);
    }
    return out;
}

} // namespace

QStringList WithMnemonics(const QStringList& texts)
{
    QStringList out = texts;
    std::set<QChar> taken;
    std::vector<qsizetype> bare;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const qsizetype at = mnemonicAt(texts[i]);
        if (at >= 0)
            taken.insert(texts[i][at].toLower());
        else if (!texts[i].isEmpty())
            bare.push_back(i);
    }
    // The items with the fewest choices choose first.
    std::stable_sort(bare.begin(), bare.end(), [&](qsizetype a, qsizetype b) {
        // With "Ab" and "A", the second has one choice and takes A, leaving b for the first. Equal
        // counts keep the menu's order.
        return candidates(texts[a]).size() < candidates(texts[b]).size();
    });
    for (qsizetype i : bare) {
        const QString& text = texts[i];
        const std::vector<qsizetype> choices = candidates(text);
        auto free = std::find_if(choices.begin(), choices.end(),
                                 [&](qsizetype at) { return !taken.count(text[at].toLower()); });
        if (free != choices.end() || !choices.empty()) {
            // With no free letter left the first candidate is shared. Example: beside "&Options",
            // "Open" becomes "O&pen" and a following "Play" becomes "P&lay".
            const qsizetype at = free != choices.end() ? *free : choices.front();
            taken.insert(text[at].toLower());
            out[i] = text.left(at) + QLatin1Char('&') + text.mid(at);
            continue;
        }
        // Nothing typeable in the text: a free letter after it, before the shortcut.
        QChar letter = QLatin1Char('A');
        while (letter <= QLatin1Char('Z') && taken.count(letter.toLower()))
            letter = QChar(letter.unicode() + 1);
        // All 26 letters are taken: the text stays unmarked.
        if (letter > QLatin1Char('Z'))
            continue;
        taken.insert(letter.toLower());
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        const QString mark = QStringLiteral("(&") + letter + QLatin1Char(')');
        // With A free, a Japanese text followed by a tab and "Ctrl+O" gets "(&A)" just before the
        // tab, so the shortcut column stays intact.
        out[i] = tab < 0 ? text + mark : text.left(tab) + mark + text.mid(tab);
    }
    return out;
}

void GiveMnemonicsOnShow(QMenu& menu)
{
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu] {
        QList<QAction*> items;
        QStringList texts;
        for (QAction* a : menu.actions()) {
            // Separators are left out of both lists, which keeps items and texts matched by index.
            if (a->isSeparator())
                continue;
            items.push_back(a);
            texts.push_back(a->text());
        }
        const QStringList marked = WithMnemonics(texts);
        for (qsizetype i = 0; i < items.size(); ++i)
            if (marked[i] != texts[i])
                items[i]->setText(marked[i]);
    });
}

} // namespace velkari
