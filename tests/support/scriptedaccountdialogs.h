#pragma once
// Account dialogs answered from a script: records which dialog opened, what the
// form was filled with, and returns the scripted answers.

#include "account/accountflow.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velkari::test {

class ScriptedAccountDialogs final : public AccountDialogs
{
public:
    FormResult runRegistrationForm(RegistrationFields& fields) override
    {
        shown.push_back("registration");
        formWasFilledWith = fields;
        if (typed)
            fields = *typed;
        return formAnswer;
    }
    std::optional<std::pair<std::string, std::string>> runExistingUserDialog() override
    {
        shown.push_back("existing");
        return existingAnswer;
    }
    // Each password is typed once; with none left the dialog is cancelled.
    std::optional<std::string> runPasswordDialog() override
    {
        shown.push_back("password");
        if (passwords.empty())
            return std::nullopt;
        std::string p = passwords.front();
        passwords.pop_front();
        return p;
    }
    bool runNewPlayerDialog(const std::string&) override
    {
        shown.push_back("new player");
        return downloadNewPlayer;
    }

    FormResult formAnswer = FormResult::Cancel;
    std::optional<RegistrationFields> typed; // what the user types into the form
    std::optional<std::pair<std::string, std::string>> existingAnswer;
    std::deque<std::string> passwords;
    bool downloadNewPlayer = false;
    std::vector<std::string> shown;
    RegistrationFields formWasFilledWith;
};

} // namespace velkari::test
