/*
 * Pins what a motion result may tell the user: failure messages are filtered for technical
 * wording, and a message key is kept only beside the text it stands for. Failures built from free
 * text run through a table of inputs and expected sentences. Results built from a catalog key are
 * checked singly and then for the whole English motion catalog, read from the source tree, so a
 * newly added sentence that the filter would swallow fails here.
 */
#include "runtime/motion/MotionResult.h"

#include "foundation/text/TextEncoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{

using namespace Orvex::Native::Motion;

TEST(MotionResult, OkCarriesNothing)
{
    const MotionResult ok = OkMotionResult();
    EXPECT_EQ(ok.Code, MotionErrorCode::Ok);
    EXPECT_FALSE(ok.Failed());
    EXPECT_TRUE(ok.Message.empty());
    EXPECT_TRUE(ok.MessageKey.empty());
    EXPECT_EQ(ok.NativeErrorCode, 0u);
}

TEST(MotionResult, TechnicalMessagesBecomeTheGenericSentence)
{
    // Three outcomes are mixed in this table: text kept as it is, text with single words dropped
    // or replaced, and text replaced whole by the generic sentence. Dropping "Native " from the
    // start leaves the next word in lower case. An ordinary sentence can be caught too, as the one
    // about a metallic style shows, so the wording of a new message matters.
    const struct
    {
        const wchar_t* message;
        const wchar_t* shown;
    } cases[] = {
        {L"", L""},
        {L"Template could not be opened at C:\\Templates.", L"Motion operation could not be completed."},
        {L"Template name: Lower third.", L"Template name: Lower third."},
        {L"The ZIP archive is damaged.", L"Motion operation could not be completed."},
        {L"Missing capability.", L"Motion operation could not be completed."},
        {L"Metallic style is unavailable.", L"Motion operation could not be completed."},
        {L"Read from https://example.com failed.", L"Motion operation could not be completed."},
        {L"Native template library is full.", L"template library is full."},
        {L"The native preview is off.", L"The preview is off."},
        {L"WIC could not read the image.", L"Image service could not read the image."},
        {L"WIC codec failed.", L"Motion operation could not be completed."},
        {L"The package was atomically committed.", L"The package was saved."},
        {L"The file was atomically replaced.", L"The file was saved."},
    };
    for (const auto& c : cases)
    {
        // A detail text and the native code 7 go in for each case, and neither may come out again,
        // even where the message itself is kept. The error code is the part that survives
        // unchanged.
        const MotionResult result = MotionFailure(MotionErrorCode::StorageFailure, c.message, L"detail", 7);
        EXPECT_EQ(result.Code, MotionErrorCode::StorageFailure);
        EXPECT_TRUE(result.Failed());
        EXPECT_EQ(result.Message, c.shown);
        // Only the generic sentence has a key here. A message that was merely reworded carries
        // none, because no catalog entry stands for it.
        EXPECT_EQ(result.MessageKey,
                  result.Message == L"Motion operation could not be completed." ? L"status.e489c83d85ffbaa9" : L"");
        EXPECT_TRUE(result.Detail.empty());
        EXPECT_EQ(result.NativeErrorCode, 0u);
    }
    // The generic sentence passed in carries its key too.
    EXPECT_EQ(MotionFailure(MotionErrorCode::Unavailable, L"Motion operation could not be completed.").MessageKey,
              L"status.e489c83d85ffbaa9");
}

TEST(MotionResult, LocalizedResultsCarryTheirKeyOnlyWhenTheTextIsKept)
{
    const MotionResult generic =
        MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"status.e489c83d85ffbaa9");
    EXPECT_EQ(generic.Message, L"Motion operation could not be completed.");
    EXPECT_EQ(generic.MessageKey, L"status.e489c83d85ffbaa9");
    // An unknown key throws instead of giving a failed result, so a mistyped key cannot reach the
    // user as an empty message.
    EXPECT_THROW(MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"motion.no.such.key"), std::exception);
}

} // namespace

namespace
{

using namespace Orvex::Native::Motion;

// Every key of the motion catalog reaches the user with its own text and key: none
// is worded so that the technical-wording rule would replace it by the generic
// sentence and drop the key.
TEST(MotionResult, EveryMotionCatalogKeyKeepsItsTextAndKey)
{
    const char* root = std::getenv("ORVEX_TEST_SOURCE_DIR");
    // Outside ctest the variable may be unset; the test is then skipped and not failed, since
    // there is no catalog to read.
    if (root == nullptr)
    {
        GTEST_SKIP() << "ORVEX_TEST_SOURCE_DIR names the source tree under ctest";
    }
    std::ifstream catalog(std::filesystem::path(root) / "foundation/localization/catalog/en-US/motion.tsv");
    ASSERT_TRUE(catalog.is_open());
    std::size_t keys = 0;
    for (std::string line; std::getline(catalog, line);)
    {
        // The first tab parts key and text. Blank lines, lines starting with # and lines without a
        // tab hold no entry and are passed over.
        const std::size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
        {
            continue;
        }
        std::wstring key;
        std::wstring text;
        ASSERT_TRUE(Orvex::Native::Core::Text::TryUtf8ToWide(line.substr(0, tab), key));
        // Everything after the first tab is taken as the text, so a further column in the file
        // would count as part of it and break the comparison below.
        ASSERT_TRUE(Orvex::Native::Core::Text::TryUtf8ToWide(line.substr(tab + 1), text));
        const MotionResult result = MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, key);
        EXPECT_EQ(result.Message, text) << line;
        EXPECT_EQ(result.MessageKey, key) << line;
        ++keys;
    }
    // Without this check a catalog that yields no entries would pass, as the loop would have
    // compared nothing.
    EXPECT_GT(keys, 0u);
}

} // namespace
