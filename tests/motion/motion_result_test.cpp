#include "runtime/motion/MotionResult.h"

#include <gtest/gtest.h>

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
        const MotionResult result = MotionFailure(MotionErrorCode::StorageFailure, c.message, L"detail", 7);
        EXPECT_EQ(result.Code, MotionErrorCode::StorageFailure);
        EXPECT_TRUE(result.Failed());
        EXPECT_EQ(result.Message, c.shown);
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
    EXPECT_THROW(MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"motion.no.such.key"), std::exception);
}

} // namespace
