#pragma once
// The account dialogs as modal Qt windows, each over the player's window: the
// registration form, the two login dialogs and the new-version dialog.

#include "account/accountflow.h"

#include <QColor>
#include <optional>
#include <string>
#include <utility>

class QWidget;

namespace velkari {

class Clock;
class Prompts;

class QtAccountDialogs final : public AccountDialogs
{
public:
    QtAccountDialogs(const QColor& colour, Prompts& prompts, const Clock& clock)
        : m_colour(colour), m_prompts(prompts), m_clock(clock)
    {
    }
    void setParent(QWidget* parent) { m_parent = parent; }

    FormResult runRegistrationForm(RegistrationFields& fields) override;
    std::optional<std::pair<std::string, std::string>> runExistingUserDialog() override;
    std::optional<std::string> runPasswordDialog() override;
    bool runNewPlayerDialog(const std::string& text) override;

private:
    QColor m_colour;
    Prompts& m_prompts;
    const Clock& m_clock;
    QWidget* m_parent = nullptr;
};

} // namespace velkari
