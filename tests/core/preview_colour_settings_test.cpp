/*
 * Checks that colour settings accept only well-formed colour texts and report a refusal with the
 * expected code and message. Each key is looked up in the core settings catalog, and the text is
 * validated against the descriptor found there, so nothing is stored. One test walks the guide
 * colours, one the two preview area colours, and the last covers a boolean flag and the catalog's
 * text defaults.
 */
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

// Only runs validation. An unknown key is recorded as a test failure and then returns early, so
// the null descriptor is not dereferenced. EXPECT is used because a gtest ASSERT cannot return
// from a function with a result.
CoreResult Write(std::wstring_view key, std::wstring text)
{
    const SettingDescriptor* descriptor = FindCoreSettingDescriptor(key);
    EXPECT_NE(descriptor, nullptr) << std::string(key.begin(), key.end());
    if (descriptor == nullptr)
    {
        return CoreOk();
    }
    return ValidateSettingValue(*descriptor, SettingValue::Text(std::move(text)));
}

// Each entry is the middle part of a key, so grid-3 becomes preview.guides.grid-3.color. The list
// is kept by hand, so a guide missing here is not covered by the test below.
constexpr std::wstring_view kGuideKinds[] = {
    L"action-safe",       L"title-safe",      L"smpte-ebu",  L"smpte-ebu-4-3", L"ninety-eighty", L"ninety-eighty-4-3",
    L"horizontal-center", L"vertical-center", L"square-1-1", L"vertical-9-16", L"grid-10",       L"grid-3",
    L"grid-4",            L"grid-16",         L"grid-32",    L"grid-64"};

TEST(PreviewColourSettings, EveryGuideColourRefusesTextsThatAreNotColours)
{
    for (const std::wstring_view kind : kGuideKinds)
    {
        const std::wstring key = L"preview.guides." + std::wstring(kind) + L".color";
        // In order: three digits instead of six, a colour name, an empty text, a missing hash
        // sign, and digits outside the hexadecimal range.
        for (const std::wstring_view bad : {L"#F00", L"red", L"", L"FF0000", L"#GG0000"})
        {
            const CoreResult refused = Write(key, std::wstring(bad));
            EXPECT_EQ(refused.code, CoreErrorCode::InvalidState) << std::string(key.begin(), key.end());
            EXPECT_EQ(refused.messageKey, L"native.renderState.previewGuideColor");
            EXPECT_EQ(refused.message, L"A preview guide setting could not be applied.");
        }
        EXPECT_TRUE(Write(key, L"#FF0000").Succeeded());
        // Eight digits are valid as well as six, and lower-case letters are accepted.
        EXPECT_TRUE(Write(key, L"#80ff0000").Succeeded());
    }
}

TEST(PreviewColourSettings, AreaColoursRefuseTextsThatAreNotColoursWithTheirOwnMessage)
{
    struct AreaCase
    {
        std::wstring_view key;
        std::wstring_view messageKey;
    };
    // The two keys share the message text but not the message key, so each case carries its own.
    const AreaCase cases[] = {
        {L"workspace.preview.previewAreaColor", L"native.54f4bdf343067d17"},
        {L"workspace.preview.programAreaColor", L"native.ApplicationSession.01b76e0a54e1"},
    };
    for (const AreaCase& c : cases)
    {
        // Five digits fit neither accepted length, six or eight.
        const CoreResult refused = Write(c.key, L"#12345");
        EXPECT_EQ(refused.code, CoreErrorCode::InvalidState);
        EXPECT_EQ(refused.messageKey, c.messageKey);
        EXPECT_EQ(refused.message, L"A preview color setting could not be applied.");
        EXPECT_TRUE(Write(c.key, L"#FF166534").Succeeded());
        EXPECT_TRUE(Write(c.key, L"#166534").Succeeded());
    }
}

TEST(PreviewColourSettings, EnabledFlagsAndOtherColourKeysAreNotColourChecked)
{
    const SettingDescriptor* enabled = FindCoreSettingDescriptor(L"preview.guides.grid-10.enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_TRUE(ValidateSettingValue(*enabled, SettingValue::Boolean(true)).Succeeded());
    // Every catalog default of the checked keys is itself a colour.
    for (const SettingDescriptor& row : CoreSettingsCatalog())
    {
        // Looks at each text row in the catalog, not just colours, so a default that its own
        // validation refuses fails here with its key printed.
        if (row.kind == SettingValueKind::Text)
        {
            EXPECT_TRUE(ValidateSettingValue(row, row.defaultValue).Succeeded())
                << std::string(row.key.begin(), row.key.end());
        }
    }
}

} // namespace
