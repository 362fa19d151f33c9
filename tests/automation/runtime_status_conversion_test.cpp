// Runtime statuses turned into the library's statuses.

#include "automation/src/RuntimeStatusConversion.h"

#include "automation/src/AutomationRecords.h"

#include "tests/automation/automation_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace Orvex::Native::Automation;
using OrvexAutomationTest::Ascii;

// Has static storage, so a status may point at it after the helper below has returned.
const char16_t RuntimeMessage[] = u"The scene is locked.";

// Without a message only the view's size is set; its pointer stays null and its length zero.
OrvexRuntimeStatus RuntimeStatus(std::uint32_t code, std::uint32_t category, bool withMessage)
{
    OrvexRuntimeStatus status{};
    status.size = sizeof(status);
    status.code = static_cast<OrvexRuntimeStatusCode>(code);
    status.category = static_cast<OrvexRuntimeErrorCategory>(category);
    status.message.size = sizeof(status.message);
    if (withMessage)
    {
        status.message.data = RuntimeMessage;
        // The array size includes the terminator, which a text view does not count.
        status.message.length = sizeof(RuntimeMessage) / sizeof(char16_t) - 1;
    }
    return status;
}

TEST(ConvertStatus, MapsTheRuntimeCodesAndKeepsTheCategoryButNotTheRuntimesMessage)
{
    struct Case
    {
        std::uint32_t runtimeCode;
        std::uint32_t code;
    };
    // Most codes keep their number. Runtime code 7 joins 6, and 8 and 9 both become 7, so the
    // runtime code cannot always be told from the result.
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {5, 5}, {6, 6}, {7, 6}, {8, 7}, {9, 7}};
    for (const Case entry : cases)
    {
        SCOPED_TRACE(entry.runtimeCode);
        OrvexRuntimeStatus runtime = RuntimeStatus(entry.runtimeCode, entry.runtimeCode == 0 ? 0 : 4, true);
        OrvexAutomationStatus status = ConvertStatus(runtime, L"Automation settings could not be saved.");
        EXPECT_EQ(status.code, entry.code);
        // The runtime's category travels in the field called reserved. The runtime's own message
        // is left out: a failure carries the text passed in, and a success carries none.
        EXPECT_EQ(status.reserved, entry.runtimeCode == 0 ? 0u : 4u);
        EXPECT_EQ(Ascii(status.message), entry.code == 0 ? "" : "Automation settings could not be saved.");
        DisposeStatus(status);
    }
}

// Runs an expected text through the same status creation as the code under test, so a comparison
// does not depend on how the wording is changed there.
std::string MakeStatusText(const wchar_t* text)
{
    OrvexAutomationStatus status = MakeStatus(7, text);
    std::string message = Ascii(status.message);
    DisposeStatus(status);
    return message;
}

TEST(ConvertRuntimeStatus, PassesTheRuntimesMessageOrTheFallback)
{
    OrvexRuntimeStatus withMessage = RuntimeStatus(2, 4, true);
    // The caller's code 7 replaces the runtime's 2, and category 4 is not carried over, unlike in
    // ConvertStatus. The runtime's message is preferred to the fallback.
    OrvexAutomationStatus status = ConvertRuntimeStatus(withMessage, 7, L"fallback");
    EXPECT_EQ(status.code, 7u);
    EXPECT_EQ(status.reserved, 0u);
    EXPECT_EQ(Ascii(status.message), "The scene is locked.");
    // The variable is used again below, so each status is disposed before the next one overwrites
    // it and the message it holds.
    DisposeStatus(status);
    OrvexRuntimeStatus bare = RuntimeStatus(2, 4, false);
    status = ConvertRuntimeStatus(bare, 7, L"Try again.");
    EXPECT_EQ(Ascii(status.message), "Try again.");
    DisposeStatus(status);
    OrvexRuntimeStatus noFallback = RuntimeStatus(2, 4, false);
    status = ConvertRuntimeStatus(noFallback, 7, nullptr);
    // The default names the runtime, which the status filter words for users.
    EXPECT_EQ(status.message.length, MakeStatusText(L"Runtime command failed.").size());
    DisposeStatus(status);
    // Success wins over everything else passed in: neither the failure code 7 nor the runtime's
    // message may appear.
    OrvexRuntimeStatus success = RuntimeStatus(0, 0, true);
    status = ConvertRuntimeStatus(success, 7, nullptr);
    EXPECT_EQ(status.code, 0u);
    EXPECT_EQ(Ascii(status.message), "");
    DisposeStatus(status);
}

} // namespace
