#include "account/formcheck.h"

#include "platform/prompts.h"
#include "stations/station.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace velkari {

namespace {

constexpr std::size_t kScanLimit = 1024;
constexpr std::string_view kPunctuation = ",.()$!-=+*'\"@_?";
constexpr std::array<std::string_view, 4> kForbiddenWords = {"fuck", "shit", "cunt", "asshole"};

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

bool isAllowedFormCharacter(unsigned char c)
{
    if (c == '\n' || c == ' ')
        return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return kPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

bool CheckFormText(const std::string& text, const std::string& fieldLabel, Prompts& prompts)
{
    std::size_t n = std::min(text.size(), kScanLimit);
    for (std::size_t i = 0; i < n; ++i) {
        if (!isAllowedFormCharacter(static_cast<unsigned char>(text[i]))) {
            prompts.messageBox(
                "I'm sorry, certain characters cannot be used in filling out this form.\n"
                "You've used the character '" +
                std::string(1, text[i]) + "' in the '" + fieldLabel +
                "' field, which is not allowed. Please change this.");
            return true;
        }
    }
    return false;
}

std::string withoutCarriageReturns(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

bool AcceptRegistrationForm(const RegistrationFields& f, Prompts& prompts)
{
    if (f.userName.empty() || f.password.empty() || f.connectionSpeed.empty() ||
        f.retypedPassword.empty() || f.email.empty() || f.zipCode.empty()) {
        prompts.messageBox("You must fill in all required fields to register.");
        return false;
    }
    auto at = f.email.find('@');
    if (at == std::string::npos || f.email.find('.', at) == std::string::npos) {
        prompts.messageBox("That doesn't look like an email address.");
        return false;
    }
    if (f.password != f.retypedPassword) {
        prompts.messageBox("The passwords you entered don't match.");
        return false;
    }
    for (auto word : kForbiddenWords) {
        if (f.userName.find(word) != std::string::npos) {
            prompts.messageBox("I'm sorry, I've got a dog called \"" + f.userName +
                               "\" and that name is reserved for her.");
            return false;
        }
    }
    return !CheckFormText(f.userName, "name", prompts) &&
           !CheckFormText(f.password, "password", prompts) &&
           !CheckFormText(f.email, "email", prompts) &&
           !CheckFormText(f.zipCode, "zipcode", prompts);
}

bool AcceptBroadcastForm(const std::string& stationName, const std::string& genre,
                         const std::string& comment, const StationCatalogue& catalogue,
                         Prompts& prompts)
{
    if (stationName.empty()) {
        prompts.messageBox("The name field is required.");
        return false;
    }
    if (stationName.size() < 3) {
        prompts.messageBox("The station name has to be at least three characters long.");
        return false;
    }
    if (genre.empty()) {
        prompts.messageBox("The genre field is required.");
        return false;
    }
    if (CheckFormText(stationName, "name", prompts) ||
        CheckFormText(withoutCarriageReturns(comment), "comment", prompts))
        return false;
    const std::string wanted = lower(stationName);
    for (const auto& s : catalogue.stations()) {
        if (s->userStationId == 0 && lower(s->name) == wanted) {
            prompts.messageBox("I'm sorry, there's already a station called '" + stationName +
                               "'. Please pick a unique name");
            return false;
        }
    }
    return true;
}

bool AcceptReviewForm(const std::string& review, const std::string& subject, Prompts& prompts)
{
    if (review.empty()) {
        prompts.messageBox("The review field is required.");
        return false;
    }
    return !CheckFormText(withoutCarriageReturns(review), "review", prompts) &&
           !CheckFormText(subject, "subject", prompts);
}

} // namespace velkari
