#include "runtime/browser/BrowserResult.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace Orvex::Native::Browser;

struct MessageCase
{
    const char* name;
    BrowserErrorCode code;
    std::wstring message;
    std::wstring expectedMessage;
    std::wstring expectedKey;
};

TEST(BrowserResults, MessagesAreKeptOrReplacedByTheGenericSentenceOfTheirCode)
{
    const MessageCase cases[] = {
        {"spaces with components unavailable", BrowserErrorCode::ComponentsUnavailable, L"   ",
         L"Browser source could not be started.", L"status.e236a0f83861891c"},
        {"success without message", BrowserErrorCode::None, L"", L"", L""},
        {"success keeps a plain message", BrowserErrorCode::None, L"Loaded.", L"Loaded.", L""},
        {"plain message trimmed", BrowserErrorCode::OperationFailed, L"  Page is gone.\t", L"Page is gone.", L""},
        {"drive path", BrowserErrorCode::InvalidRequest, L"Missing C:\\page.html",
         L"Browser request could not be applied.", L"status.6150281d35b19877"},
        {"address", BrowserErrorCode::OperationFailed, L"Could not open a://b", L"Browser operation failed.",
         L"status.740bc6c5c04bb8cb"},
        {"token in capitals", BrowserErrorCode::HostFailure, L"Bad TOKEN given",
         L"Browser source could not be started.", L"status.e236a0f83861891c"},
        {"unnamed code 5", static_cast<BrowserErrorCode>(5), L"", L"Browser source could not be started.",
         L"status.e236a0f83861891c"},
        {"code 9", static_cast<BrowserErrorCode>(9), L"", L"Browser operation failed.", L"status.740bc6c5c04bb8cb"},
        {"generic sentence with another code keeps the sentence's key", BrowserErrorCode::InvalidRequest,
         L"Browser source could not be started.", L"Browser source could not be started.", L"status.e236a0f83861891c"},
        {"sixteen hexadecimal digits", BrowserErrorCode::ProcessFailure, L"Id 0123456789abcdef",
         L"Browser source could not be started.", L"status.e236a0f83861891c"},
    };
    for (const MessageCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        const BrowserResult result = MakeBrowserResult(row.code, row.message, L"", 77);
        EXPECT_EQ(result.code, row.code);
        EXPECT_EQ(result.message, row.expectedMessage);
        EXPECT_EQ(result.messageKey, row.expectedKey);
        EXPECT_EQ(result.nativeCode, 0u);
    }
}

TEST(BrowserResults, DetailsAreCutDroppedWhenTechnicalOrKept)
{
    struct DetailCase
    {
        const char* name;
        std::wstring detail;
        std::wstring expected;
    };
    const DetailCase cases[] = {
        {"400 plain characters", std::wstring(400, L'x'), std::wstring(320, L'x')},
        {"the word path", L"bad path given", L""},
        {"an address", L"see a://b", L""},
        {"http", L"HTTP 404", L""},
        {"plain folder names", L"Users/guest/pages", L"Users/guest/pages"},
        {"fifteen hexadecimal digits", L"id 0123456789abcde", L"id 0123456789abcde"},
        {"sixteen hexadecimal digits", L"id 0123456789abcdef", L""},
        {"trimmed", L"  kept  ", L"kept"},
    };
    for (const DetailCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MakeBrowserResult(BrowserErrorCode::OperationFailed, L"Failed.", row.detail).detail, row.expected);
    }
}

TEST(BrowserResults, EveryUnsafeFragmentMarksATextAsInternal)
{
    for (const std::wstring_view fragment : kUnsafeFragments)
    {
        std::wstring text = L"Plain words ";
        text += fragment;
        EXPECT_TRUE(LooksLikeInternalBrowserText(text)) << std::string(fragment.begin(), fragment.end());
    }
    EXPECT_FALSE(LooksLikeInternalBrowserText(L"The page could not be loaded."));
    EXPECT_TRUE(LooksLikeInternalBrowserText(L"a\\\\b"));
    EXPECT_TRUE(LooksLikeInternalBrowserText(L"x:/y"));
}

TEST(BrowserResults, LocalizedResultsKeepTheirKeyUnlessTheTextIsReplaced)
{
    const BrowserResult kept = MakeLocalizedBrowserResult(BrowserErrorCode::HostFailure, L"native.6e87a790b2614b0f");
    EXPECT_EQ(kept.message, L"Browser source is busy applying another command.");
    EXPECT_EQ(kept.messageKey, L"native.6e87a790b2614b0f");

    // A text that names an address is never shown; the code's sentence and its key are.
    const BrowserResult replaced = MakeBrowserResult(BrowserErrorCode::HostFailure, L"Browser URL is wrong.");
    EXPECT_EQ(replaced.message, L"Browser source could not be started.");
    EXPECT_EQ(replaced.messageKey, L"status.e236a0f83861891c");
}

TEST(BrowserResults, ProviderResultsTakeTheStatusCodeOfTheirBrowserCode)
{
    struct StatusCase
    {
        std::uint32_t code;
        OrvexRuntimeStatusCode status;
    };
    const StatusCase cases[] = {{1, 1}, {2, 4}, {3, 4}, {4, 1}, {5, 1},
                                {6, 8}, {7, 8}, {8, 8}, {9, 8}, {0xFFFFFFFFu, 8}};
    for (const StatusCase& row : cases)
    {
        SCOPED_TRACE(row.code);
        const auto provider =
            FromBrowserResult(MakeBrowserResult(static_cast<BrowserErrorCode>(row.code), L"Page stopped.", L"d", 5));
        EXPECT_EQ(provider.code, row.status);
        EXPECT_EQ(provider.message, L"Page stopped.");
        EXPECT_TRUE(provider.technicalDetail.empty());
        EXPECT_EQ(provider.nativeCode, 0u);
    }
    EXPECT_TRUE(FromBrowserResult(OkBrowserResult()).Succeeded());

    const auto keyed = FromBrowserResult(MakeBrowserResult(BrowserErrorCode::ProcessFailure, L""));
    EXPECT_EQ(keyed.message, L"Browser source could not be started.");
    EXPECT_EQ(keyed.messageKey, L"status.e236a0f83861891c");
}

} // namespace
