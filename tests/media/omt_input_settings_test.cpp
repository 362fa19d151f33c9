/*
 * Checks how a list of provider settings becomes OMT input settings, which of those pass
 * validation, and which numbers the quality and colour names map to. Parsing is lenient: an entry
 * it cannot use leaves the default in place. Validation then decides, and a refused option comes
 * back in the result's detail. The last test goes through the factory, whose validation takes the
 * raw list and so covers both steps.
 */
#include "runtime/media/ndi/OmtInputSourceSettings.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Media::Sources::Omt;
using Orvex::Native::Media::MediaErrorCode;
using Orvex::Native::Runtime::Providers::SourceProviderSetting;
using Orvex::Native::Runtime::Providers::SourceProviderSettingKind;

SourceProviderSetting Text(std::wstring key, std::wstring value,
                           SourceProviderSettingKind kind = SourceProviderSettingKind::Text)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = kind;
    setting.textValue = std::move(value);
    return setting;
}

// The least that passes validation, so a test that changes one option sees the verdict on that
// option and not the refusal of an empty address.
OmtInputSourceSettings Addressed()
{
    OmtInputSourceSettings settings;
    settings.sourceAddress = L"omt://stub/Camera";
    return settings;
}

TEST(OmtInputSettings, AnEmptyListParsesToTheDefaultsAndNeedsOnlyAnAddress)
{
    const OmtInputSourceSettings parsed = ParseOmtInputSettings({});
    EXPECT_EQ(parsed, OmtInputSourceSettings{});
    EXPECT_EQ(parsed.quality, L"Default");
    const auto refused = ValidateOmtInputSourceSettings(parsed);
    EXPECT_EQ(refused.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(refused.messageKey, L"native.31b773c1e362b86d");
    // The address check is for an empty string, not a blank one: two spaces pass.
    OmtInputSourceSettings spaces;
    spaces.sourceAddress = L"  ";
    EXPECT_TRUE(ValidateOmtInputSourceSettings(spaces).Succeeded());
}

TEST(OmtInputSettings, OnlyTheFirstSettingOfAKeyAndItsOwnKindsCount)
{
    // This entry comes first but has the wrong kind. The parser does not go on to the later text
    // entry of the same key, so quality stays Default instead of High.
    SourceProviderSetting quality;
    quality.key = L"quality";
    quality.kind = SourceProviderSettingKind::Int64;
    quality.intValue = 100;
    const OmtInputSourceSettings parsed = ParseOmtInputSettings({
        quality,
        Text(L"quality", L"High"),
        Text(L"sourceAddress", L"omt://x", SourceProviderSettingKind::Path),
        Text(L"previewMode", L"true"),
    });
    EXPECT_EQ(parsed.quality, L"Default");
    EXPECT_EQ(parsed.sourceAddress, L"omt://x");
    EXPECT_FALSE(parsed.previewMode);
    // Equality compares the text as written, although validation treats High and high alike.
    OmtInputSourceSettings high = Addressed();
    high.quality = L"High";
    OmtInputSourceSettings lower = high;
    lower.quality = L"high";
    EXPECT_FALSE(high == lower);
}

TEST(OmtInputSettings, QualityAndColourOptionsIgnoreCaseAndSeparators)
{
    // Case, spaces and punctuation are ignored before the comparison: h-i.g_h counts as high and
    // gives 100.
    for (const wchar_t* quality : {L"HIGH", L" high ", L"h-i.g_h", L"Hi gh"})
    {
        OmtInputSourceSettings settings = Addressed();
        settings.quality = quality;
        EXPECT_TRUE(ValidateOmtInputSourceSettings(settings).Succeeded()) << quality;
        EXPECT_EQ(OmtQualityValue(quality), 100u) << quality;
    }
    EXPECT_EQ(OmtQualityValue(L"Low"), 1u);
    EXPECT_EQ(OmtQualityValue(L"medium"), 50u);
    EXPECT_EQ(OmtQualityValue(L"Default"), 0u);

    // The whole name must match, so a longer word that starts with high is refused.
    OmtInputSourceSettings highest = Addressed();
    highest.quality = L"highest";
    const auto refused = ValidateOmtInputSourceSettings(highest);
    EXPECT_EQ(refused.message, L"OMT input quality option is not recognized.");
    EXPECT_EQ(refused.detail, L"highest");

    EXPECT_EQ(OmtPreferredVideoFormatValue(L"BT2100_PQ_P010"), 5u);
    EXPECT_EQ(OmtPreferredVideoFormatValue(L"bt2100-hlg-p010"), 5u);
    EXPECT_EQ(OmtPreferredVideoFormatValue(L"BT709.P010"), 5u);
    EXPECT_EQ(OmtPreferredVideoFormatValue(L"BT709"), 1u);
    OmtInputSourceSettings rec = Addressed();
    rec.colorSpace = L"rec709";
    const auto colour = ValidateOmtInputSourceSettings(rec);
    EXPECT_EQ(colour.messageKey, L"native.d8038736425b80bc");
    EXPECT_EQ(colour.detail, L"rec709");
    rec.colorSpace = L"BT2100_HLG_P010";
    EXPECT_TRUE(ValidateOmtInputSourceSettings(rec).Succeeded());
}

TEST(OmtInputSettings, TheFactoryPublishesItsDescriptorAndFiveDefaults)
{
    OmtInputSourceProviderFactory factory;
    const auto entry = factory.DescribeProvider();
    EXPECT_EQ(entry.providerKey, L"OmtInput");
    EXPECT_EQ(entry.displayName, L"OMT Input");
    EXPECT_EQ(entry.sourceTypeValue, 42u);
    EXPECT_EQ(entry.capabilities, 3u);
    ASSERT_EQ(entry.defaultSettings.size(), 6u);
    EXPECT_EQ(entry.defaultSettings[0].key, L"media.providerKind");
    EXPECT_EQ(entry.defaultSettings[0].intValue, 15);
    // Slot 0 holds the provider kind, so key i sits at i + 1: previewMode, with i = 4, is entry 5.
    const wchar_t* keys[] = {L"sourceName", L"sourceAddress", L"quality", L"colorSpace", L"previewMode"};
    for (std::size_t i = 0; i < std::size(keys); ++i)
    {
        EXPECT_EQ(entry.defaultSettings[i + 1].key, keys[i]);
    }
    EXPECT_EQ(entry.defaultSettings[5].kind, SourceProviderSettingKind::Boolean);
    EXPECT_EQ(BuildOmtInputSourceDescriptor().tracks[1].queueDepth, 128u);

    // The address is present, so the refusal comes from the colour name, with the same key as the
    // direct validation of rec709.
    Orvex::Native::Runtime::Providers::SourceProviderCreateContext context;
    context.settings = {Text(L"sourceAddress", L"omt://x"), Text(L"colorSpace", L"sRGB")};
    EXPECT_EQ(factory.ValidateSettings(context).messageKey, L"native.d8038736425b80bc");
}

} // namespace
