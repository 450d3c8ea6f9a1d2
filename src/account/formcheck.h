#pragma once
// The checks every form runs before its text goes to the server. Each check shows
// its message box and reports failure; a refused form stays open unchanged.

#include <string>

namespace velkari {

class Prompts;
class StationCatalogue;

// True when the text was refused (the message has been shown).
bool CheckFormText(const std::string& text, const std::string& fieldLabel, Prompts& prompts);
bool isAllowedFormCharacter(unsigned char c);

struct RegistrationFields
{
    std::string userName;
    std::string email;
    std::string ageRange;
    std::string gender;
    std::string zipCode;
    std::string connectionSpeed;
    std::string favouriteMusic;
    std::string password;
    std::string retypedPassword;
    bool receiveMailings = false;
};

// The accept handlers: true when every check passed and the form may close.
bool AcceptRegistrationForm(const RegistrationFields& fields, Prompts& prompts);
bool AcceptBroadcastForm(const std::string& stationName, const std::string& genre,
                         const std::string& comment, const StationCatalogue& catalogue,
                         Prompts& prompts);
bool AcceptReviewForm(const std::string& review, const std::string& subject, Prompts& prompts);

} // namespace velkari
