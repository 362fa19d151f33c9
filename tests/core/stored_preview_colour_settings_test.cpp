#include "foundation/core/CoreResult.h"
#include "foundation/core/SettingValue.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/settings/SettingValidation.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace
{

using namespace Orvex::Native::Core;

struct StoredCase
{
    std::wstring_view key;
    SettingValue value;
    CoreErrorCode written; // what a write gives
    CoreErrorCode read;    // what reading it back from the store gives
};

// A preview colour that older files may hold is read back as it stands (the render state
// draws it in its default), while every other refusal still holds on reading.
TEST(StoredPreviewColourSettings, OnlyAPreviewColourTextThatIsNotAColourPassesOnReading)
{
    const StoredCase cases[] = {
        {L"preview.guides.grid-10.color", SettingValue::Text(L"#F00"), CoreErrorCode::InvalidState, CoreErrorCode::Ok},
        {L"preview.guides.action-safe.color", SettingValue::Text(L"red"), CoreErrorCode::InvalidState,
         CoreErrorCode::Ok},
        {L"workspace.preview.previewAreaColor", SettingValue::Text(L""), CoreErrorCode::InvalidState,
         CoreErrorCode::Ok},
        {L"workspace.preview.programAreaColor", SettingValue::Text(L"#12345"), CoreErrorCode::InvalidState,
         CoreErrorCode::Ok},
        {L"preview.guides.grid-10.color", SettingValue::Text(L"#80FF0000"), CoreErrorCode::Ok, CoreErrorCode::Ok},
        // The kind is still checked on these keys.
        {L"preview.guides.grid-10.color", SettingValue::Boolean(true), CoreErrorCode::InvalidArgument,
         CoreErrorCode::InvalidArgument},
        {L"preview.guides.grid-10.enabled", SettingValue::Text(L"#F00"), CoreErrorCode::InvalidArgument,
         CoreErrorCode::InvalidArgument},
    };
    for (const StoredCase& c : cases)
    {
        const SettingDescriptor* descriptor = FindCoreSettingDescriptor(c.key);
        ASSERT_NE(descriptor, nullptr) << std::string(c.key.begin(), c.key.end());
        EXPECT_EQ(ValidateSettingValue(*descriptor, c.value).code, c.written)
            << std::string(c.key.begin(), c.key.end());
        EXPECT_EQ(ValidateStoredSettingValue(*descriptor, c.value).code, c.read)
            << std::string(c.key.begin(), c.key.end());
    }
    // Other keys' refusals are not relaxed on reading.
    int countdownColours = 0;
    for (const SettingDescriptor& row : CoreSettingsCatalog())
    {
        if (row.kind == SettingValueKind::Text && row.key.starts_with(L"output.confirmation.") && row.key.ends_with(L".color"))
        {
            ++countdownColours;
            EXPECT_EQ(ValidateStoredSettingValue(row, SettingValue::Text(L"#F00")).code, CoreErrorCode::InvalidState);
        }
    }
    EXPECT_GT(countdownColours, 0);
}

} // namespace
