/*
 * Checks the rules for text typed into the registration, review and broadcast forms, and the exact
 * message for each refusal. RecordingPrompts collects the message boxes in place of showing them.
 * Most tests run a table of cases, each with fresh prompts, and compare the whole list of
 * messages, so a second message after the first failure would also be caught. Note the opposite
 * senses: the Accept functions return true when the form is fine, CheckFormText when it has
 * refused the text.
 */
#include "account/formcheck.h"

#include "stations/station.h"
#include "support/recordingprompts.h"

#include <gtest/gtest.h>

namespace velkari {
namespace {

const std::string kRequired = "You must fill in all required fields to register.";
const std::string kEmail = "That doesn't look like an email address.";
const std::string kMismatch = "The passwords you entered don't match.";

// Builds the expected refusal for a single-byte character; longer characters are spelled out in
// the test that needs them.
std::string charMessage(char c, const std::string& field)
{
    return "I'm sorry, certain characters cannot be used in filling out this form.\n"
           "You've used the character '" +
           std::string(1, c) + "' in the '" + field +
           "' field, which is not allowed. Please change this.";
}

// A form that passes every check. Each case spoils a copy of it, so a refusal can only come from
// that edit.
RegistrationFields valid()
{
    RegistrationFields f;
    f.userName = "Jane Doe";
    f.email = "jane@example.org";
    f.zipCode = "12345";
    f.connectionSpeed = "56 kbps";
    f.password = "pw";
    f.retypedPassword = "pw";
    return f;
}

TEST(RegistrationForm, TheFirstFailedCheckIsTheOneShown)
{
    struct Case
    {
        const char* name;
        void (*edit)(RegistrationFields&);
        std::string expected; // empty: accepted
    };
    const Case cases[] = {
        {"all fine", [](RegistrationFields&) {}, ""},
        {"optional lists empty", [](RegistrationFields& f) { f.ageRange = f.gender = ""; }, ""},
        {"no name", [](RegistrationFields& f) { f.userName.clear(); }, kRequired},
        {"no zip", [](RegistrationFields& f) { f.zipCode.clear(); }, kRequired},
        {"no speed", [](RegistrationFields& f) { f.connectionSpeed.clear(); }, kRequired},
        {"no retype", [](RegistrationFields& f) { f.retypedPassword.clear(); }, kRequired},
        {"required before mismatch",
         [](RegistrationFields& f) { f.email.clear(), f.retypedPassword = "other"; }, kRequired},
        {"no at sign", [](RegistrationFields& f) { f.email = "jane.example.org"; }, kEmail},
        {"full stop only before at", [](RegistrationFields& f) { f.email = "j.ane@example"; },
         kEmail},
        {"at then full stop", [](RegistrationFields& f) { f.email = "a@b.c"; }, ""},
        {"email before mismatch",
         [](RegistrationFields& f) { f.email = "nope", f.retypedPassword = "x"; }, kEmail},
        {"mismatch", [](RegistrationFields& f) { f.retypedPassword = "PW"; }, kMismatch},
        {"forbidden word inside a longer name",
         [](RegistrationFields& f) { f.userName = "bigshitter"; },
         "I'm sorry, I've got a dog called \"bigshitter\" and that name is reserved for her."},
        {"capitalised word passes", [](RegistrationFields& f) { f.userName = "Shitake"; }, ""},
        {"colon in the name", [](RegistrationFields& f) { f.userName = "a:b"; },
         charMessage(':', "name")},
        {"name checked before password",
         [](RegistrationFields& f) { f.userName = "a;b", f.password = f.retypedPassword = "p/w"; },
         charMessage(';', "name")},
        {"slash in the password",
         [](RegistrationFields& f) { f.password = f.retypedPassword = "p/w"; },
         charMessage('/', "password")},
        {"hash in the email", [](RegistrationFields& f) { f.email = "a#b@c.d"; },
         charMessage('#', "email")},
        {"tab in the zipcode", [](RegistrationFields& f) { f.zipCode = "12\t3"; },
         charMessage('\t', "zipcode")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrationFields f = valid();
        c.edit(f);
        test::RecordingPrompts prompts;
        bool accepted = AcceptRegistrationForm(f, prompts);
        // An empty expected text stands for acceptance, so the result and the message list are
        // checked against the same field.
        EXPECT_EQ(accepted, c.expected.empty());
        if (c.expected.empty()) {
            EXPECT_TRUE(prompts.messageBoxes.empty());
        } else {
            EXPECT_EQ(prompts.messageBoxes, std::vector<std::string>{c.expected});
        }
    }
}

TEST(FormText, TheAllowedSetHasSeventyNineCharacters)
{
    int allowed = 0;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int c = 0; c < 256; ++c)
        allowed += isAllowedFormCharacter(static_cast<unsigned char>(c));
    EXPECT_EQ(allowed, 79);
    // These are refused one by one in addition to the count, since a total of 79 alone would not
    // show which characters are in the set.
    for (char c : std::string("\r\t:;/\\&#%<>[]"))
        EXPECT_FALSE(isAllowedFormCharacter(static_cast<unsigned char>(c))) << int(c);
    EXPECT_FALSE(isAllowedFormCharacter(0xE9));
}

TEST(FormText, TheMessageNamesTheWholeCharacterTyped)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string shown;
    };
    // Whole UTF-8 characters are quoted as typed, together with any combining accents: in "Jose"
    // plus an accent the "e" is shown too, although it is allowed by itself, and in the next row
    // the trailing "x" is left out. Bytes that form no character appear as an escape in plain
    // text, and a sequence cut short names only its first byte.
    const Case cases[] = {
        {"two-byte letter", "Jos\xC3\xA9", "\xC3\xA9"},
        {"three-byte sign", "5\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"four-byte emoji", "hi \xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
        {"accent typed after an allowed letter", "Jose\xCC\x81", "e\xCC\x81"},
        {"refused letter keeps its accents", "\xC3\xB8\xCC\x81x", "\xC3\xB8\xCC\x81"},
        {"a byte that is no character", "Jos\xE9", "\\xE9"},
        {"a sequence cut short", "ab\xE2\x82", "\\xE2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingPrompts prompts;
        EXPECT_TRUE(CheckFormText(c.text, "name", prompts));
        EXPECT_EQ(prompts.messageBoxes,
                  std::vector<std::string>{
                      "I'm sorry, certain characters cannot be used in filling out this form.\n"
                      "You've used the character '" +
                      c.shown +
                      "' in the 'name' field, which is not allowed. Please change this."});
    }
}

// After 1024 letters the colon is at index 1024, just past the part that is scanned, and goes
// unnoticed; after 1023 it is the last character scanned and is refused.
TEST(FormText, OnlyTheFirstKilobyteIsScanned)
{
    test::RecordingPrompts prompts;
    EXPECT_FALSE(CheckFormText(std::string(1024, 'a') + ":", "review", prompts));
    EXPECT_TRUE(CheckFormText(std::string(1023, 'a') + ":", "review", prompts));
}

// One prompts object serves all three calls, so the final list also shows that the first call,
// with its empty subject, raised no message. Its line breaks pass although a carriage return by
// itself is not an allowed character.
TEST(ReviewForm, ThreeLinesPassAndTheSubjectIsChecked)
{
    test::RecordingPrompts prompts;
    EXPECT_TRUE(AcceptReviewForm("Great record.\r\nSecond line\r\nthird", "", prompts));
    EXPECT_FALSE(AcceptReviewForm("", "subject", prompts));
    EXPECT_FALSE(AcceptReviewForm("fine", "a&b", prompts));
    // The order follows the calls: the empty review first, then the "&" in the subject.
    EXPECT_EQ(prompts.messageBoxes, (std::vector<std::string>{"The review field is required.",
                                                              charMessage('&', "subject")}));
}

TEST(BroadcastForm, ChecksInOrderAndNamesAgainstServiceStations)
{
    StationCatalogue catalogue;
    // The two stations differ in their last argument, 0 and 7, and only the name of the first is
    // reserved: "AXIS" is refused whatever its case, while "Bob Radio" can be used again.
    catalogue.append(std::make_unique<CStation>("axis", "Axis", 0));
    catalogue.append(std::make_unique<CStation>("plik", "Bob Radio", 7));
    // The rows follow the order of the checks. "ab" with no genre is told about its length, so the
    // name is judged before the genre is looked at. In the comment a line break passes but a tab
    // does not. The message about a taken name quotes the spelling that was typed, not the
    // station's own.
    const struct
    {
        const char *name, *genre, *comment;
        std::string expected;
    } cases[] = {
        {"", "", "", "The name field is required."},
        {"ab", "", "", "The station name has to be at least three characters long."},
        {"abc", "", "", "The genre field is required."},
        {"a:c", "Jazz", "", charMessage(':', "name")},
        {"abc", "Jazz", "line one\r\nline two", ""},
        {"abc", "Jazz", "tab\there", charMessage('\t', "comment")},
        {"AXIS", "Jazz", "",
         "I'm sorry, there's already a station called 'AXIS'. Please pick a unique name"},
        {"Bob Radio", "Jazz", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingPrompts prompts;
        bool accepted = AcceptBroadcastForm(c.name, c.genre, c.comment, catalogue, prompts);
        EXPECT_EQ(accepted, c.expected.empty());
        if (!c.expected.empty()) {
            EXPECT_EQ(prompts.messageBoxes, std::vector<std::string>{c.expected});
        }
    }
}

} // namespace
} // namespace velkari
