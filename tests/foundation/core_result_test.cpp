/*
 * Pins down how a failure becomes a record that can be shown to a user. A success must equal a
 * value-initialized CoreResult, and whether a record counts as failed depends on its code alone.
 * CoreFailure lets a plain message through with an empty key, but swaps wording that
 * ContainsTechnicalFragment recognises for the sentence and key that belong to the code. The table
 * tests check that exchange from both sides, and the last test runs the generic sentences back
 * through the detector. The tests share no state, so they can run in any order.
 */
#include "foundation/core/CoreResult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;

// Compares field by field with EXPECT rather than as one value, so a mismatch names the field and
// the remaining fields are still reported. A field added to CoreResult has to be added here too,
// or the success test will not notice a wrong default.
void ExpectFieldsEqual(const CoreResult& actual, const CoreResult& expected)
{
    EXPECT_EQ(actual.code, expected.code);
    EXPECT_EQ(actual.nativeCode, expected.nativeCode);
    EXPECT_EQ(actual.message, expected.message);
    EXPECT_EQ(actual.detail, expected.detail);
    EXPECT_EQ(actual.messageKey, expected.messageKey);
}

TEST(CoreResult, SuccessIsTheValueInitializedRecord)
{
    const CoreResult initialized{};
    ExpectFieldsEqual(CoreOk(), initialized);
    EXPECT_TRUE(CoreOk().Succeeded());
    EXPECT_FALSE(CoreOk().Failed());
}

TEST(CoreResult, SucceededAndFailedLookOnlyAtTheCode)
{
    // The default record has to count as a success. Text, native code and key are then filled in
    // while the code stays untouched, which must not turn it into a failure.
    CoreResult result;
    result.message = L"Something";
    result.nativeCode = 5;
    result.messageKey = L"native.824316d6da10e30b";
    EXPECT_TRUE(result.Succeeded());
    result.code = CoreErrorCode::NotFound;
    EXPECT_TRUE(result.Failed());
    EXPECT_FALSE(result.Succeeded());
    // Failure means any code other than zero, not just a known one, so a value with all 32 bits
    // set must fail as well.
    result.code = static_cast<CoreErrorCode>(0xFFFFFFFFu);
    EXPECT_TRUE(result.Failed());
}

// The code is kept as a plain number so that rows can use values such as 77 and 99 that need no
// enumerator. An empty expectedKey goes with a message that is passed on unchanged or with code 0,
// whose replacement is itself empty.
struct FailureCase
{
    const char* name;
    std::uint32_t code;
    std::wstring message;
    std::wstring expectedMessage;
    std::wstring expectedKey;
};

TEST(CoreFailure, ReplacesTechnicalWordingWithTheGenericSentenceOfTheCode)
{
    // Detection ignores ASCII letter case and looks inside words: "Metallic" matches through
    // "metal" and "capability" through "abi". The words "path" and "core" are stricter and need a
    // neighbour, so "Invalid path" is replaced while "Path" alone stays. After a match the code
    // picks the sentence: 2 speaks of saving, 5 of loading, 1 and 6 share the advice on options,
    // and 3, 4, 9, 10 and the unlisted 77 share the general one.
    const std::vector<FailureCase> cases = {
        {"plain message kept", 1, L"Choose a file to export.", L"Choose a file to export.", L""},
        {"plain message kept for any code", 7, L"That scene is gone.", L"That scene is gone.", L""},
        {"database in capitals", 2, L"The DATABASE is locked.", L"Project data could not be saved.",
         L"native.3a417e7ad4141a0b"},
        {"database mixed case", 2, L"DataBase write failed.", L"Project data could not be saved.",
         L"native.3a417e7ad4141a0b"},
        {"abi inside capability", 1, L"No capability for that.", L"Check the selected options and try again.",
         L"native.257c98dc86fe44ca"},
        {"metal inside metallic", 6, L"Metallic look is not allowed.", L"Check the selected options and try again.",
         L"native.CoreTypes.32c3a9ee6601"},
        {"not open", 3, L"The runtime is starting.", L"Request could not be completed.", L"native.824316d6da10e30b"},
        {"unsupported version", 4, L"Unknown schema 9.", L"Request could not be completed.",
         L"native.824316d6da10e30b"},
        {"invalid data", 5, L"Broken manifest entry.", L"Project data could not be loaded.",
         L"native.f8dab3ff1637d67b"},
        {"not found", 7, L"Catalog entry missing.", L"The requested item could not be found.",
         L"native.be51e069e257eb16"},
        {"security", 8, L"Protected secret unreadable.", L"The secure action could not be completed.",
         L"native.0ce48fec4f604e49"},
        {"dependency", 9, L"libfoo.so missing", L"Request could not be completed.", L"native.824316d6da10e30b"},
        {"internal", 10, L"Native step failed.", L"Request could not be completed.", L"native.824316d6da10e30b"},
        {"unknown code", 77, L"An exception occurred.", L"Request could not be completed.", L"native.824316d6da10e30b"},
        {"drive path", 2, L"C:\\data", L"Project data could not be saved.", L"native.3a417e7ad4141a0b"},
        {"unc path", 2, L"\\\\server\\share", L"Project data could not be saved.", L"native.3a417e7ad4141a0b"},
        {"url", 9, L"See https://example.invalid", L"Request could not be completed.", L"native.824316d6da10e30b"},
        {"home folder", 2, L"Cannot write /home/user/x", L"Project data could not be saved.",
         L"native.3a417e7ad4141a0b"},
        {"application support", 2, L"In /Library/Application Support/X", L"Project data could not be saved.",
         L"native.3a417e7ad4141a0b"},
        {"word path at the end", 1, L"Invalid path", L"Check the selected options and try again.",
         L"native.257c98dc86fe44ca"},
        {"word path at the start", 1, L"Path missing", L"Check the selected options and try again.",
         L"native.257c98dc86fe44ca"},
        {"core at the start", 1, L"Core failed", L"Check the selected options and try again.",
         L"native.257c98dc86fe44ca"},
        {"core at the end", 1, L"Failed in core", L"Check the selected options and try again.",
         L"native.257c98dc86fe44ca"},
        {"lone words are no fragment", 1, L"Path", L"Path", L""},
        {"non-ascii capitals are not lowered", 1, L"\u00C4BI", L"\u00C4BI", L""},
        {"sha", 8, L"SHA-256 mismatch", L"The secure action could not be completed.", L"native.0ce48fec4f604e49"},
        {"atomically", 2, L"Could not replace atomically.", L"Project data could not be saved.",
         L"native.3a417e7ad4141a0b"},
        {"code zero technical", 0, L"sqlite busy", L"", L""},
        {"code zero plain", 0, L"All good.", L"All good.", L""},
        {"empty message", 2, L"", L"", L""},
        {"empty message unknown code", 99, L"", L"", L""},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Detail text and a native code of 42 are passed in for every row, so the checks below
        // prove that they are dropped, even where the message itself is kept.
        const CoreResult result = CoreFailure(static_cast<CoreErrorCode>(c.code), c.message, L"detail text", 42);
        // The code survives unchanged, including unlisted ones such as 77. Only the wording falls
        // back to the general sentence.
        EXPECT_EQ(static_cast<std::uint32_t>(result.code), c.code);
        EXPECT_EQ(result.message, c.expectedMessage);
        EXPECT_EQ(result.messageKey, c.expectedKey);
        EXPECT_TRUE(result.detail.empty());
        EXPECT_EQ(result.nativeCode, 0u);
    }
}

// What a user would otherwise be shown: paths, addresses, platform libraries and
// services, storage and internal component names, in any letter case and inside
// longer words. Plain sentences pass unchanged.
TEST(CoreFailure, TechnicalWordingGivesTheGenericSentence)
{
    struct Case
    {
        const wchar_t* message;
        bool technical;
    };
    // The false rows guard against matching too much. "Pathways and scores." and "The scorecard is
    // full." contain "path" and "core" only as parts of longer words, so they must pass, whereas
    // "The file path is missing." and "Core workspace is busy." must not.
    const Case cases[] = {
        {L"Saved under C:\\Users\\Ana.", true},
        {L"Share \\\\media\\clips is offline.", true},
        {L"Could not reach https://ingest.example.", true},
        {L"Could not open /home/ana/clip.mov.", true},
        {L"The file path is missing.", true},
        {L"Loading libavcodec.so.59 failed.", true},
        {L"The VULKAN device was lost.", true},
        {L"A metallic frame.", true},
        {L"PipeWire stream ended.", true},
        {L"The SQLite database is locked.", true},
        {L"Core workspace is busy.", true},
        {L"The Protected Secret is unreadable.", true},
        {L"The payload did not match its schema.", true},
        {L"Saved atomically.", true},
        {L"An Exception occurred.", true},
        {L"Choose a scene name.", false},
        {L"Pathways and scores.", false},
        {L"The scorecard is full.", false},
        {L"", false},
    };
    for (const Case& c : cases)
    {
        const std::wstring message = c.message;
        // Narrowing one character at a time loses nothing here because the messages in the table
        // are plain ASCII. The text only labels a failing row.
        SCOPED_TRACE(std::string(message.begin(), message.end()));
        EXPECT_EQ(ContainsTechnicalFragment(message), c.technical);
        // One fixed code is enough, since this table is about detection. Checking CoreFailure
        // beside the detector shows that both reach the same verdict on the same text.
        const CoreResult result = CoreFailure(CoreErrorCode::NotFound, message);
        if (c.technical)
        {
            EXPECT_EQ(result.message, L"The requested item could not be found.");
            EXPECT_EQ(result.messageKey, L"native.be51e069e257eb16");
        }
        else
        {
            // An empty key tells the reader of the record that the message is the caller's own
            // text and not one of the generic sentences.
            EXPECT_EQ(result.message, message);
            EXPECT_TRUE(result.messageKey.empty());
        }
    }
}

TEST(CoreFailure, GenericSentencesCarryNoFragmentsThemselves)
{
    // Covers zero, the codes 1 to 10 used in the first table, and one more. If a generic sentence
    // held a fragment, handing it to CoreFailure again under another code would replace it a
    // second time and change its meaning.
    for (std::uint32_t code = 0; code <= 11; ++code)
    {
        EXPECT_FALSE(ContainsTechnicalFragment(GenericFailureMessage(static_cast<CoreErrorCode>(code)))) << code;
    }
}

} // namespace
