/*
 * Checks how guest graphic settings are read, how the template package they name is found, and how
 * custom event values are parsed. Settings arrive as a list of typed key and value entries;
 * parsing turns them into one snapshot or refuses them all with a message key. The snapshot then
 * leads to a package in the catalog, by id first and by path only when no id is given. The shared
 * preparation joins both steps and can insist that the package exists. The last tests need neither
 * settings nor a catalog and pin which texts count as numbers and playback modes.
 */
#include "runtime/motionsources/GuestInfoGraphicSettings.h"
#include "runtime/motionsources/MotionCustomEventValues.h"

#include "runtime/core/accounts/GuestInfoTemplateOverrides.h"
#include "tests/motion/support/MotionSessionFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using Motion::MotionTemplateCatalogSnapshot;
using Motion::MotionTemplatePackageRecord;
using Motion::Sources::MotionCustomEventDataType;
using Motion::Sources::MotionTemplateAnimationPlaybackMode;
using Runtime::Providers::SourceProviderGuestInfoTemplateSettingsSnapshot;
using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

// The message key that every refused setting shares, apart from overrides that cannot be decoded,
// which have their own.
constexpr std::wstring_view kInvalid = L"native.ecbd8a78202f11ce";

// The kind can be changed because a path keeps its value in the same text field; a test can then
// offer a path where plain text is wanted.
SourceProviderSetting Text(std::wstring key, std::wstring value,
                           SourceProviderSettingKind kind = SourceProviderSettingKind::Text)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = kind;
    setting.textValue = std::move(value);
    return setting;
}

SourceProviderSetting Number(std::wstring key, double value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Double;
    setting.doubleValue = value;
    return setting;
}

// Holds a whole number in its own field. The tests use it to show that a margin of this kind is
// refused instead of converted.
SourceProviderSetting Whole(std::wstring key, std::int64_t value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Int64;
    setting.intValue = value;
    return setting;
}

SourceProviderResult Parse(const SourceProviderSettings& settings, SourceProviderGuestInfoTemplateSettingsSnapshot& out)
{
    return Motion::Sources::ParseDynamicCameraGridGuestInfoSettings(settings, out);
}

TEST(MotionRenderGuestInfoSettings, SettingsWithoutGuestKeysParseToTheDefaults)
{
    SourceProviderGuestInfoTemplateSettingsSnapshot out;
    // The snapshot starts with old values, so the test also shows that parsing resets it and does
    // not merge into what was there.
    out.TemplateId = L"left over";
    out.MarginLeftPercent = 12;
    out.ElementOverrides.push_back({L"n", 3, L"v"});
    const SourceProviderResult result =
        Parse({Text(L"title", L"x"), Number(L"InfoTemplate.placement.marginLeftPercent", 1e9)}, out);
    ASSERT_TRUE(result.Succeeded()) << result.message;
    EXPECT_EQ(out.TemplateId, L"");
    EXPECT_EQ(out.BindingName, L"Name");
    EXPECT_EQ(out.BindingHeadline, L"Title");
    EXPECT_EQ(out.AnchorTarget, 2);
    EXPECT_EQ(out.HorizontalAnchor, 2);
    EXPECT_EQ(out.VerticalAnchor, 3);
    EXPECT_EQ(out.MarginLeftPercent, 0.0);
    EXPECT_EQ(out.MarginBottomPercent, 0.0);
    EXPECT_EQ(out.MinimumFontSize, 1.0);
    EXPECT_EQ(out.MaximumFontSize, 500.0);
    EXPECT_TRUE(out.ElementOverrides.empty());
    EXPECT_TRUE(out.EffectOverrides.empty());
}

TEST(MotionRenderGuestInfoSettings, FullSettingsAreTrimmedAndConverted)
{
    SourceProviderGuestInfoTemplateSettingsSnapshot out;
    // Each value sits at the edge of what is allowed: the side margins add up to 60 + 39.9 = 99.9,
    // just below 100, a margin of -0.0 does not count as negative, and the smallest and largest
    // font size may be equal.
    const SourceProviderResult result = Parse(
        {
            Text(L"infoTemplate.id", L"  lower-third \t"),
            Text(L"infoTemplate.name", L" Lower third "),
            Text(L"infoTemplate.packagePath", L" /lib/a.zip "),
            Text(L"infoTemplate.binding.name", L" Guest "),
            Text(L"infoTemplate.binding.headline", L"Role"),
            Text(L"infoTemplate.placement.anchorTarget", L"slot"),
            Text(L"infoTemplate.placement.horizontalAnchor", L"right"),
            Text(L"infoTemplate.placement.verticalAnchor", L"top"),
            Number(L"infoTemplate.placement.marginLeftPercent", 60),
            Number(L"infoTemplate.placement.marginRightPercent", 39.9),
            Number(L"infoTemplate.placement.marginTopPercent", -0.0),
            Number(L"infoTemplate.placement.marginBottomPercent", 5),
            Number(L"infoTemplate.placement.minimumFontSize", 12),
            Number(L"infoTemplate.placement.maximumFontSize", 12),
            // Only the first entry of a key counts.
            Text(L"infoTemplate.placement.anchorTarget", L"nonsense"),
        },
        out);
    ASSERT_TRUE(result.Succeeded()) << result.message;
    EXPECT_EQ(out.TemplateId, L"lower-third");
    EXPECT_EQ(out.TemplateName, L"Lower third");
    EXPECT_EQ(out.PackagePath, L"/lib/a.zip");
    EXPECT_EQ(out.BindingName, L"Guest");
    EXPECT_EQ(out.BindingHeadline, L"Role");
    // The later anchor target of nonsense would make the settings invalid if it were read, so
    // success shows that repeated entries are skipped without a check.
    EXPECT_EQ(out.AnchorTarget, 1);
    EXPECT_EQ(out.HorizontalAnchor, 3);
    EXPECT_EQ(out.VerticalAnchor, 1);
    EXPECT_EQ(out.MarginLeftPercent, 60.0);
    EXPECT_EQ(out.MarginRightPercent, 39.9);
    EXPECT_EQ(out.MarginBottomPercent, 5.0);
    EXPECT_EQ(out.MinimumFontSize, 12.0);
    EXPECT_EQ(out.MaximumFontSize, 12.0);
}

TEST(MotionRenderGuestInfoSettings, InvalidSettingsFailWithTheirKey)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each case breaks one rule: the kind of the value, the exact key, the range, the sum of
    // opposite margins, the order of the font sizes or the exact anchor word. A key that starts
    // with the guest prefix but is unknown is an error, whereas keys outside the prefix are
    // ignored. Anchor words, unlike ids, are neither trimmed nor matched in another case.
    const std::vector<std::pair<const char*, SourceProviderSettings>> cases = {
        {"an Int64 margin", {Whole(L"infoTemplate.placement.marginLeftPercent", 10)}},
        {"a text margin", {Text(L"infoTemplate.placement.marginLeftPercent", L"10")}},
        {"a number as template id", {Number(L"infoTemplate.id", 1)}},
        {"a path as binding", {Text(L"infoTemplate.binding.name", L"x", SourceProviderSettingKind::Path)}},
        {"an unknown key", {Text(L"infoTemplate.colour", L"red")}},
        {"a known key in other case", {Text(L"infoTemplate.ID", L"x")}},
        {"margins adding up to 100",
         {Number(L"infoTemplate.placement.marginLeftPercent", 60),
          Number(L"infoTemplate.placement.marginRightPercent", 40)}},
        {"top and bottom adding up to 100",
         {Number(L"infoTemplate.placement.marginTopPercent", 50),
          Number(L"infoTemplate.placement.marginBottomPercent", 50)}},
        {"a margin of 100", {Number(L"infoTemplate.placement.marginBottomPercent", 100)}},
        {"a negative margin", {Number(L"infoTemplate.placement.marginTopPercent", -0.5)}},
        {"a NaN margin", {Number(L"infoTemplate.placement.marginTopPercent", nan)}},
        {"a minimum font size of 0.5", {Number(L"infoTemplate.placement.minimumFontSize", 0.5)}},
        {"a maximum font size of 501", {Number(L"infoTemplate.placement.maximumFontSize", 501)}},
        {"an infinite minimum", {Number(L"infoTemplate.placement.minimumFontSize", inf)}},
        {"a minimum above the maximum",
         {Number(L"infoTemplate.placement.minimumFontSize", 40),
          Number(L"infoTemplate.placement.maximumFontSize", 30)}},
        {"the anchor Center", {Text(L"infoTemplate.placement.horizontalAnchor", L"Center")}},
        {"a padded anchor", {Text(L"infoTemplate.placement.verticalAnchor", L" top")}},
        {"a target of center", {Text(L"infoTemplate.placement.anchorTarget", L"center")}},
        {"a vertical left", {Text(L"infoTemplate.placement.verticalAnchor", L"left")}},
    };
    for (const auto& [name, settings] : cases)
    {
        // A new snapshot for each case keeps one refusal from affecting the next.
        SourceProviderGuestInfoTemplateSettingsSnapshot out;
        const SourceProviderResult result = Parse(settings, out);
        EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << name;
        EXPECT_EQ(result.messageKey, kInvalid) << name;
        EXPECT_EQ(result.message, L"Guest graphic settings are invalid. Review the template and placement settings.")
            << name;
    }

    SourceProviderGuestInfoTemplateSettingsSnapshot out;
    // The counterpart to the refused cases: the same margin of 10 passes as a Double, and center
    // passes in lower case as a horizontal anchor.
    EXPECT_TRUE(Parse({Number(L"infoTemplate.placement.marginLeftPercent", 10),
                       Text(L"infoTemplate.placement.horizontalAnchor", L"center")},
                      out)
                    .Succeeded());
    EXPECT_EQ(out.MarginLeftPercent, 10.0);
}

TEST(MotionRenderGuestInfoSettings, OverridesAreDecodedInOrderOrRefused)
{
    std::wstring encoded;
    // The overrides are given as numbered rows, with a count for each group. Node b is listed
    // before node a on purpose, so that the order of the result can be told from the order of the
    // rows.
    const std::vector<Core::SourceSettingRecord> rows = {
        {L"templateOverride.element.count", Core::SettingValue::Int64(2)},
        {L"templateOverride.element.0.nodeId", Core::SettingValue::Text(L"b")},
        {L"templateOverride.element.0.key", Core::SettingValue::Int64(3)},
        {L"templateOverride.element.0.value", Core::SettingValue::Text(L"second")},
        {L"templateOverride.element.1.nodeId", Core::SettingValue::Text(L"a")},
        {L"templateOverride.element.1.key", Core::SettingValue::Int64(3)},
        {L"templateOverride.element.1.value", Core::SettingValue::Text(L"first")},
        {L"templateOverride.effect.count", Core::SettingValue::Int64(1)},
        {L"templateOverride.effect.0.effectId", Core::SettingValue::Text(L"fx")},
        {L"templateOverride.effect.0.key", Core::SettingValue::Int64(4)},
        {L"templateOverride.effect.0.value", Core::SettingValue::Text(L"#FF0000")},
    };
    const Core::CoreResult encodedResult = Core::EncodeGuestInfoTemplateOverrides(rows, encoded);
    // Must hold before parsing, or a fault in the encoding would look like one in the parser.
    ASSERT_TRUE(encodedResult.Succeeded());

    SourceProviderGuestInfoTemplateSettingsSnapshot out;
    ASSERT_TRUE(Parse({Text(L"infoTemplate.overrides", encoded)}, out).Succeeded());
    ASSERT_EQ(out.ElementOverrides.size(), 2u);
    // The overrides come back ordered by node id and not by row number, so a, which was row 1, is
    // now first.
    EXPECT_EQ(out.ElementOverrides[0].NodeId, L"a");
    EXPECT_EQ(out.ElementOverrides[0].PropertyKey, 3u);
    EXPECT_EQ(out.ElementOverrides[0].Value, L"first");
    EXPECT_EQ(out.ElementOverrides[1].NodeId, L"b");
    ASSERT_EQ(out.EffectOverrides.size(), 1u);
    EXPECT_EQ(out.EffectOverrides[0].EffectId, L"fx");
    EXPECT_EQ(out.EffectOverrides[0].PropertyKey, 4u);
    EXPECT_EQ(out.EffectOverrides[0].Value, L"#FF0000");

    // Text that cannot be decoded is refused with a message of its own, which asks for the
    // template to be selected again.
    const SourceProviderResult refused = Parse({Text(L"infoTemplate.overrides", L"{not json")}, out);
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.messageKey, L"native.3edff1b0abc8d65b");
    EXPECT_EQ(refused.message, L"Guest graphic settings could not be loaded. Select the template again.");
}

TEST(MotionRenderGuestInfoSettings, TextSettingReadsTheFirstEntryWithText)
{
    const SourceProviderSettings settings = {Number(L"n", 1), Text(L"t", L"one"), Text(L"t", L"two"),
                                             Text(L"p", L"/a", SourceProviderSettingKind::Path), Text(L"", L"blank")};
    // With two entries for the same key the first one counts.
    EXPECT_EQ(Motion::Sources::TextSetting(settings, L"t", L"d"), L"one");
    // The key exists but holds a number, so the caller's default is returned and the number is not
    // turned into text.
    EXPECT_EQ(Motion::Sources::TextSetting(settings, L"n", L"d"), L"d");
    // A path counts as text here, although the guest bindings above refuse that kind.
    EXPECT_EQ(Motion::Sources::TextSetting(settings, L"p", L"d"), L"/a");
    // Keys are matched with their exact case.
    EXPECT_EQ(Motion::Sources::TextSetting(settings, L"T", L"d"), L"d");
    EXPECT_EQ(Motion::Sources::TextSetting(settings, L"", L"d"), L"blank");
}

// Fills in only what the lookups read; without a path the package can be found by id alone.
MotionTemplatePackageRecord Package(std::wstring id, std::wstring category, std::filesystem::path path = {})
{
    MotionTemplatePackageRecord package;
    package.TemplateId = std::move(id);
    package.Category = std::move(category);
    package.PackagePath = std::move(path);
    return package;
}

TEST(MotionRenderGuestInfoSettings, TemplatePackagesAreFoundByUnambiguousId)
{
    MotionTemplateCatalogSnapshot catalog;
    // The first two ids are the same once trimmed and put in one case, which makes that id
    // ambiguous.
    catalog.Packages = {Package(L"Lower", L"Motion Graphic"), Package(L" lower ", L"Motion Graphic"),
                        Package(L"Banner", L"Motion Graphic")};
    // With two candidates the lookup returns nothing instead of picking the first, so a guest
    // never gets a template by the accident of catalog order.
    EXPECT_EQ(Motion::Sources::FindTemplatePackage(catalog, L"lower"), nullptr);
    EXPECT_EQ(Motion::Sources::FindTemplatePackage(catalog, L"LOWER"), nullptr);
    EXPECT_EQ(Motion::Sources::FindTemplatePackage(catalog, L"  "), nullptr);
    // The result points into the catalog's own list, so it is usable only while that list stays
    // alive and unchanged.
    EXPECT_EQ(Motion::Sources::FindTemplatePackage(catalog, L"banner "), &catalog.Packages[2]);
    EXPECT_EQ(Motion::Sources::FindTemplatePackage(catalog, L"missing"), nullptr);
}

TEST(MotionRenderGuestInfoSettings, TheGuestPackageIsResolvedByIdFirstThenByPath)
{
    Orvex::Tests::TemporaryFolder folder;
    const std::filesystem::path file = folder.Path() / "graphic.zip";
    // The unnamed stream closes at the end of the statement, so the file is on disk before any
    // path is compared.
    std::ofstream(file) << "x";

    MotionTemplateCatalogSnapshot catalog;
    // The scene uses the same file and comes first, so a search that overlooked the category would
    // return it. A category below Motion Graphic, as in the second package, still counts as one.
    catalog.Packages = {Package(L"scene", L"Scene", file), Package(L"graphic", L"Motion Graphic/Guests", file),
                        Package(L"other", L"Motion Graphic", folder.Path() / "other.zip")};

    SourceProviderGuestInfoTemplateSettingsSnapshot settings;
    // No path is set yet, so this can only be found by its id, which is matched without padding
    // and in any case.
    settings.TemplateId = L" GRAPHIC ";
    std::optional<MotionTemplatePackageRecord> found =
        Motion::Sources::ResolveDynamicCameraGridGuestInfoPackage(catalog, settings);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->TemplateId, L"graphic");

    // An id that names no motion graphic ends the search even with a usable path.
    settings.TemplateId = L"scene";
    settings.PackagePath = file.wstring();
    EXPECT_FALSE(Motion::Sources::ResolveDynamicCameraGridGuestInfoPackage(catalog, settings));

    // By path the first motion graphic with the same file wins, however it is spelled.
    settings.TemplateId.clear();
    settings.PackagePath = (folder.Path() / "sub" / ".." / "graphic.zip").wstring();
    found = Motion::Sources::ResolveDynamicCameraGridGuestInfoPackage(catalog, settings);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->TemplateId, L"graphic");

    // This file is never created, so the match rests on the tidied path and not on a file on disk.
    settings.PackagePath = (folder.Path() / "." / "other.zip").wstring();
    found = Motion::Sources::ResolveDynamicCameraGridGuestInfoPackage(catalog, settings);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->TemplateId, L"other");

    // With no id and a path of blanks there is nothing to search by, and no package may be picked
    // by default.
    settings.PackagePath = L"  ";
    EXPECT_FALSE(Motion::Sources::ResolveDynamicCameraGridGuestInfoPackage(catalog, settings));
}

TEST(MotionRenderGuestInfoSettings, PackagePathsCompareAsFiles)
{
    Orvex::Tests::TemporaryFolder folder;
    const std::filesystem::path file = folder.Path() / "a.zip";
    std::ofstream(file) << "x";
    // A link has a different name but leads to the same file, so comparing the spelling alone
    // would not be enough.
    std::filesystem::create_symlink(file, folder.Path() / "link.zip");
    EXPECT_TRUE(Motion::Sources::PackagePathEquals(file, folder.Path() / "link.zip"));
    // Neither path exists here; they match because the step into x and back out is removed before
    // comparing.
    EXPECT_TRUE(Motion::Sources::PackagePathEquals(folder.Path() / "x" / ".." / "b.zip", folder.Path() / "b.zip"));
    EXPECT_FALSE(Motion::Sources::PackagePathEquals(file, folder.Path() / "b.zip"));
    // Two empty paths do not match, otherwise settings without a path would fit any package that
    // has none.
    EXPECT_FALSE(Motion::Sources::PackagePathEquals({}, {}));
    EXPECT_FALSE(Motion::Sources::PackagePathEquals(file, {}));
}

// Adds nothing to the session fixture; it gives these tests a suite name of their own.
class MotionRenderSharedGuestGraphic : public Orvex::Tests::MotionSessionTest
{
};

TEST_F(MotionRenderSharedGuestGraphic, ANamedTemplateMustExistOnlyWhenRequired)
{
    SourceProviderGuestInfoTemplateSettingsSnapshot out;
    // The last argument asks for the template to exist. Settings that name no template pass even
    // so, as there is nothing to look for.
    EXPECT_TRUE(Motion::Sources::PrepareSharedGuestInfoGraphic(Session(), {}, out, true).Succeeded());

    const SourceProviderSettings named = {Text(L"infoTemplate.id", L"absent")};
    // The id is well formed, so parsing succeeds and the failure comes from the lookup, with a
    // message that differs from the one for invalid settings.
    const SourceProviderResult missing = Motion::Sources::PrepareSharedGuestInfoGraphic(Session(), named, out, true);
    EXPECT_EQ(missing.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(missing.messageKey,
              L"native.7ca13e79aea424d0.MotionGraphicsSourceProviders.PrepareSharedGuestInfoGraphic");
    EXPECT_EQ(missing.message, L"Selected guest graphic is not available. Choose a template from the library.");

    // Naming the template by path alone is enough to make it required, and it fails in the same
    // way as a missing id.
    const SourceProviderSettings byPath = {Text(L"infoTemplate.packagePath", L"/nowhere/graphic.zip")};
    EXPECT_EQ(Motion::Sources::PrepareSharedGuestInfoGraphic(Session(), byPath, out, true).messageKey,
              missing.messageKey);

    // Without the requirement the missing template is let through and the parsed id is still
    // handed back to the caller.
    EXPECT_TRUE(Motion::Sources::PrepareSharedGuestInfoGraphic(Session(), named, out, false).Succeeded());
    EXPECT_EQ(out.TemplateId, L"absent");

    // Waiving the requirement does not waive the parsing: the capital in Slot still makes the
    // settings invalid.
    const SourceProviderResult invalid = Motion::Sources::PrepareSharedGuestInfoGraphic(
        Session(), {Text(L"infoTemplate.placement.anchorTarget", L"Slot")}, out, false);
    EXPECT_EQ(invalid.messageKey, kInvalid);
}

TEST(MotionRenderCustomEventValues, WholeNumbers)
{
    // Blanks around the number and one leading plus are accepted. The limits of the 64-bit range
    // pass, and one more than the largest is refused and not wrapped or held. A second sign, a
    // lone sign, a decimal point, an exponent or anything after the digits refuses the whole text,
    // and the last case shows that digits of other scripts are not read.
    const std::vector<std::pair<std::wstring, std::optional<std::int64_t>>> cases = {
        {L" +42 ", 42},
        {L"\t-17\n", -17},
        {L"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {L"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {L"9223372036854775808", std::nullopt},
        {L"+-1", std::nullopt},
        {L"++1", std::nullopt},
        {L"+", std::nullopt},
        {L"-", std::nullopt},
        {L"   ", std::nullopt},
        {L"", std::nullopt},
        {L"4.0", std::nullopt},
        {L"1e3", std::nullopt},
        {L"1-2", std::nullopt},
        {L"1 2", std::nullopt},
        {L"\x0661", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
    {
        EXPECT_EQ(Motion::Sources::ParseMotionCustomEventNumber<std::int64_t>(text), expected) << text.size();
        // The validity check must agree with the parser for every text, so that a value accepted
        // on entry can also be read later.
        EXPECT_EQ(Motion::Sources::IsMotionCustomEventValueValid(MotionCustomEventDataType::WholeNumber, text),
                  expected.has_value());
    }
}

TEST(MotionRenderCustomEventValues, DecimalNumbers)
{
    // A value too small for a normal double but still above zero, 1e-310, is kept, while 1e-400
    // would become 0 and is refused, as is the overflowing 1e400. A written zero such as 0e5 is a
    // true 0 and passes. The words inf and nan, a hexadecimal number and a decimal comma are
    // refused, although some number readers accept them.
    const std::vector<std::pair<std::wstring, std::optional<double>>> cases = {
        {L"1.5", 1.5},
        {L"-.5", -0.5},
        {L"5e-3", 0.005},
        {L" +2 ", 2.0},
        {L"0", 0.0},
        {L"-0.0", -0.0},
        {L"0e5", 0.0},
        {L"1e+2", 100.0},
        {L"1e-310", 1e-310},
        {L"1e-400", std::nullopt},
        {L"1e400", std::nullopt},
        {L"1,5", std::nullopt},
        {L"inf", std::nullopt},
        {L"nan", std::nullopt},
        {L"0x1p3", std::nullopt},
        {L"1.5.", std::nullopt},
        {L"+-2", std::nullopt},
        {L"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
    {
        // The comparison treats -0.0 and 0.0 as equal, so the sign of a zero is not checked here.
        EXPECT_EQ(Motion::Sources::ParseMotionCustomEventNumber<double>(text), expected) << text.size();
        EXPECT_EQ(Motion::Sources::IsMotionCustomEventValueValid(MotionCustomEventDataType::DecimalNumber, text),
                  expected.has_value());
    }
}

TEST(MotionRenderCustomEventValues, LengthsAndTypes)
{
    const std::wstring longest(4096, L'x');
    EXPECT_TRUE(Motion::Sources::IsMotionCustomEventValueValid(MotionCustomEventDataType::Text, longest));
    // The limit is inclusive: 4096 letters pass and 4097 do not.
    EXPECT_FALSE(Motion::Sources::IsMotionCustomEventValueValid(MotionCustomEventDataType::Text, longest + L"x"));
    EXPECT_TRUE(Motion::Sources::IsMotionCustomEventValueValid(MotionCustomEventDataType::Text, L""));
    // The text would be a valid number, so the refusal comes from the type alone: a value outside
    // the known types accepts nothing.
    EXPECT_FALSE(Motion::Sources::IsMotionCustomEventValueValid(static_cast<MotionCustomEventDataType>(3), L"1"));

    // The length limit counts after the trim and the plus.
    const std::wstring digits(4096, L'1');
    // The whole text has 4099 characters, but without the two blanks and the plus it has 4095 + 1
    // = 4096, exactly the limit. The leading zeros keep the value at 1, so its size cannot be the
    // cause of a refusal.
    EXPECT_TRUE(Motion::Sources::ParseMotionCustomEventNumber<double>(L" +" + std::wstring(4095, L'0') + L"1 "));
    EXPECT_FALSE(Motion::Sources::ParseMotionCustomEventNumber<double>(digits + L"0"));
}

TEST(MotionRenderCustomEventValues, PlaybackModes)
{
    // Case and blanks are ignored, even blanks inside a word, so o f f reads as Off. A hyphen is
    // not ignored, which makes one-time an unknown word. Unknown texts fall back to EveryTime
    // instead of failing.
    const std::vector<std::pair<std::wstring, MotionTemplateAnimationPlaybackMode>> cases = {
        {L"One Time", MotionTemplateAnimationPlaybackMode::OneTime},
        {L" ONCE ", MotionTemplateAnimationPlaybackMode::OneTime},
        {L"o f f", MotionTemplateAnimationPlaybackMode::Off},
        {L"EveryTime", MotionTemplateAnimationPlaybackMode::EveryTime},
        {L"", MotionTemplateAnimationPlaybackMode::EveryTime},
        {L"one-time", MotionTemplateAnimationPlaybackMode::EveryTime},
    };
    for (const auto& [text, expected] : cases)
    {
        EXPECT_EQ(Motion::Sources::NormalizeMotionTemplateAnimationPlaybackMode(text), expected);
    }
}

} // namespace
