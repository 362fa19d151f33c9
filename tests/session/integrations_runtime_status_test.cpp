/*
 * Checks how an integrations status becomes a runtime result, both its code and its text. Status
 * builds the input from a raw number, and the tests pass it to IntegrationResultToRuntimeStatus.
 * For a failure, the text comes from the localization key first, then from the message, then from
 * a fixed sentence; a success carries no text.
 */
#include "runtime/integrations/IntegrationTypes.h"
#include "runtime/session/ApplicationSession.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Runtime;
namespace Integrations = Orvex::Native::Integrations;
using Integrations::IntegrationStatusCode;

Integrations::IntegrationStatus Status(std::int32_t code, std::wstring message = {}, std::wstring key = {})
{
    Integrations::IntegrationStatus status;
    status.code = static_cast<IntegrationStatusCode>(code);
    status.message = std::move(message);
    status.localizationKey = std::move(key);
    return status;
}

TEST(IntegrationsRuntimeStatus, CodesMapToTheRuntimeNumbering)
{
    struct Case
    {
        std::int32_t code;
        RuntimeCode expected;
    };
    // Only 1 and 2 keep a meaning of their own here; 3, 6, 7 and the negative code all collapse
    // into Failed.
    const Case cases[] = {
        {1, RuntimeCode::InvalidArgument}, {2, RuntimeCode::NotFound}, {3, RuntimeCode::Failed},
        {6, RuntimeCode::Failed},          {7, RuntimeCode::Failed},   {-1, RuntimeCode::Failed},
    };
    for (const Case& item : cases)
    {
        const RuntimeResult result = IntegrationResultToRuntimeStatus(Status(item.code, L"Failed here."));
        EXPECT_EQ(result.code, item.expected) << item.code;
        EXPECT_EQ(result.message, L"Failed here.") << item.code;
    }
    const RuntimeResult ok = IntegrationResultToRuntimeStatus(Status(0, L"Integrations started."));
    EXPECT_TRUE(ok.Succeeded());
    EXPECT_TRUE(ok.message.empty());
}

TEST(IntegrationsRuntimeStatus, TheKeyWinsOverTheMessageAndAnEmptyFailureGetsTheConnectionSentence)
{
    // With neither message nor key, the fallback sentence fills the text while the code stays
    // specific.
    const RuntimeResult empty = IntegrationResultToRuntimeStatus(Status(2));
    EXPECT_EQ(empty.code, RuntimeCode::NotFound);
    EXPECT_EQ(empty.message, L"The connection could not complete the operation.");

    const RuntimeResult keyed =
        IntegrationResultToRuntimeStatus(Status(6, L"Some other words.", L"native.8ff80106e5680897"));
    EXPECT_EQ(keyed.code, RuntimeCode::Failed);
    EXPECT_EQ(keyed.message, L"The data exceeds the supported table size.");
}

} // namespace
