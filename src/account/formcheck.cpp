/*
 * Decides whether the registration, broadcast and review forms may close. Each accept function
 * runs its tests in a fixed order and stops at the first failure, so a refused form shows one
 * message box. Presence and shape are tested before the character check, which all three forms
 * share through CheckFormText. The UTF-8 helpers serve only that check's message: they widen the
 * one refused byte to the whole character the user typed.
 */
#include "account/formcheck.h"
#include "platform/translation.h"

#include "platform/prompts.h"
#include "platform/text.h"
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
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold for bytes from 0x80 up.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The length of the UTF-8 sequence that starts at `at`, or 0 when no whole, valid
// sequence starts there.
std::size_t sequenceLength(const std::string& text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t n = 0;
    if (lead < 0x80)
        return 1;
    // Bytes 0x80 to 0xC1 and 0xF5 to 0xFF match no branch and leave n at 0: they are continuation
    // bytes or can never begin valid UTF-8.
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4;
    // This must come before the loop, which reads up to text[at + n - 1]. A lead byte 0xE2 at
    // index 4 of a 5-byte text needs 4 + 3 = 7 bytes, so the result is 0.
    if (n == 0 || at + n > text.size())
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 0;
    }
    return n;
}

// Combining diacritical marks (U+0300-U+036F) belong to the letter before them.
bool isCombiningMark(const std::string& text, std::size_t at)
{
    if (sequenceLength(text, at) != 2)
        return false;
    const auto a = static_cast<unsigned char>(text[at]);
    const auto b = static_cast<unsigned char>(text[at + 1]);
    // U+0300 to U+033F encode as CC 80 to CC BF, so any trail byte fits after CC. U+0340 to U+036F
    // encode as CD 80 to CD AF, and CD B0 is already the next block.
    return a == 0xCC || (a == 0xCD && b <= 0xAF);
}

// The character the user typed at byte `at`, whole: every byte of its UTF-8 form and
// any accents typed after it. A byte that starts no valid sequence shows as \xNN.
std::string characterAt(const std::string& text, std::size_t at)
{
    const std::size_t n = sequenceLength(text, at);
    if (n == 0) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        const auto b = static_cast<unsigned char>(text[at]);
        // The two halves of the byte index the digit table: 0xE9 gives 14 and 9, shown as \xE9.
        return std::string("\\x") + kHex[b >> 4] + kHex[b & 0xF];
    }
    std::size_t end = at + n;
    // A step of 2 is enough because isCombiningMark accepts only two-byte sequences.
    while (end < text.size() && isCombiningMark(text, end))
        end += 2;
    return text.substr(at, end - at);
}

// The start of the character that byte `at` belongs to: an accent typed on its own
// after an allowed letter is that letter's.
std::size_t characterStart(const std::string& text, std::size_t at)
{
    // For "e" followed by CC 81 the scan refuses byte 1, since the letter itself is allowed. This
    // steps back to byte 0, and characterAt then returns all three bytes, the accented letter as
    // typed. Several marks in a row are walked back one by one.
    while (at > 0 && isCombiningMark(text, at)) {
        std::size_t before = at - 1;
        while (before > 0 && (static_cast<unsigned char>(text[before]) & 0xC0) == 0x80)
            --before;
        // The bytes before the mark must form one whole sequence that ends exactly where the mark
        // starts; otherwise the mark is reported by itself.
        if (sequenceLength(text, before) != at - before)
            break;
        at = before;
        if (!isCombiningMark(text, at))
            break;
    }
    return at;
}

} // namespace

bool isAllowedFormCharacter(unsigned char c)
{
    if (c == '\n' || c == ' ')
        return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // The punctuation is all ASCII, so every byte from 0x80 up is refused. So is a carriage
    // return, which is why the comment and review texts go through withoutCarriageReturns first.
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
                characterAt(text, characterStart(text, i)) + "' in the '" + fieldLabel +
                "' field, which is not allowed. Please change this.");
            // True means refused here, the opposite of the accept functions, so callers negate it.
            // An empty text never enters the loop and passes.
            return true;
        }
    }
    return false;
}

bool AcceptRegistrationForm(const RegistrationFields& f, Prompts& prompts)
{
    if (f.userName.empty() || f.password.empty() || f.connectionSpeed.empty() ||
        f.retypedPassword.empty() || f.email.empty() || f.zipCode.empty()) {
        prompts.messageBox(Message(
            QT_TRANSLATE_NOOP("Messages", "You must fill in all required fields to register.")));
        return false;
    }
    auto at = f.email.find('@');
    if (at == std::string::npos || f.email.find('.', at) == std::string::npos) {
        prompts.messageBox(
            Message(QT_TRANSLATE_NOOP("Messages", "That doesn't look like an email address.")));
        return false;
    }
    if (f.password != f.retypedPassword) {
        prompts.messageBox(
            Message(QT_TRANSLATE_NOOP("Messages", "The passwords you entered don't match.")));
        return false;
    }
    for (auto word : kForbiddenWords) {
        if (f.userName.find(word) != std::string::npos) {
            prompts.messageBox(
                Message(QT_TRANSLATE_NOOP("Messages", "I'm sorry, I've got a dog called "
                                                      "\"%1\" and that name is reserved "
                                                      "for her."),
                        f.userName));
            return false;
        }
    }
    // The && chain stops at the first refused field, so the user sees one message at a time.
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
        prompts.messageBox(Message(QT_TRANSLATE_NOOP("Messages", "The name field is required.")));
        return false;
    }
    if (stationName.size() < 3) {
        prompts.messageBox(Message(QT_TRANSLATE_NOOP(
            "Messages", "The station name has to be at least three characters long.")));
        return false;
    }
    if (genre.empty()) {
        prompts.messageBox(Message(QT_TRANSLATE_NOOP("Messages", "The genre field is required.")));
        return false;
    }
    if (CheckFormText(stationName, "name", prompts) ||
        CheckFormText(withoutCarriageReturns(comment), "comment", prompts))
        return false;
    const std::string wanted = lower(stationName);
    for (const auto& s : catalogue.stations()) {
        // Both names are lowered, so "Jazz" clashes with "JAZZ". Only stations whose userStationId
        // is 0 reserve their name; the others are skipped.
        if (s->userStationId == 0 && lower(s->name) == wanted) {
            prompts.messageBox(
                Message(QT_TRANSLATE_NOOP("Messages", "I'm sorry, there's already a station "
                                                      "called '%1'. Please pick a unique name"),
                        stationName));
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
