// The application's texts by key, for the libraries and hosts beside the runtime.

#include "orvex/runtime/localization.h"

#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using OrvexLifecycleTest::Take;

// Looks up application texts by key through the localization export, first one that is found and
// then five calls that are refused. Neither test creates a runtime, so the lookup has to work
// without one. A found text comes back as an owned string that the caller disposes, while a
// refused call leaves the caller's record as it was.
TEST(LocalizationExports, GivesTheTextOfAKeyInTheInterfaceLanguage)
{
    OrvexRuntimeOwnedString text{};
    const auto outcome = Take(orvex_runtime_localization_get_text(u"permission.request.invalid_request", &text));
    ASSERT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(text.data, nullptr);
    EXPECT_EQ(std::u16string(text.data, text.length), u"Platform permission request is invalid.");
    // The caller left size at 0, so this value was written by the export.
    EXPECT_EQ(text.size, sizeof(OrvexRuntimeOwnedString));
    orvex_runtime_owned_string_dispose(&text);
    EXPECT_EQ(text.data, nullptr);
}

TEST(LocalizationExports, RefusesMissingArgumentsAndKeysNoCatalogHolds)
{
    struct Case
    {
        const char* what;
        const OrvexRuntimeChar16* key;
        bool withOutput;
        std::uint32_t code;
    };
    const Case cases[] = {
        {"no output", u"permission.request.invalid_request", false, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
        {"no key", nullptr, true, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
        {"an empty key", u"", true, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
        {"a key no catalog holds", u"automation.no.such.key", true, ORVEX_RUNTIME_STATUS_FAILED},
        {"a key in another case", u"Permission.request.invalid_request", true, ORVEX_RUNTIME_STATUS_FAILED},
    };
    for (const Case& entry : cases)
    {
        OrvexRuntimeOwnedString text{};
        // A marker: if length is still 77 after the refusal, the export did not write it. In the
        // first case the export gets null instead of the record, so there the check holds by
        // itself.
        text.length = 77;
        const auto outcome = Take(orvex_runtime_localization_get_text(entry.key, entry.withOutput ? &text : nullptr));
        EXPECT_EQ(outcome.code, entry.code) << entry.what;
        EXPECT_EQ(outcome.message, u"Application text is unavailable.") << entry.what;
        EXPECT_EQ(text.length, 77u) << entry.what;
    }
}

} // namespace
