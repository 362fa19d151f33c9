/*
 * Checks how motion sources refer to files: how references are normalized, which override settings
 * name a file outside the package, how such a file is replaced, and how the frames of an image
 * sequence are numbered. The helpers build a source from the inside out, from single settings to
 * override rows to the source record, and Collect lists its external files. A listed setting key
 * is also what the replacement call expects; that call edits the source in place and reports the
 * change as old and new text.
 */
#include "foundation/platform/ApplicationFolders.h"
#include "runtime/core/accounts/GuestInfoTemplateOverrides.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Motion::Sources;
using Core::SettingValue;
using Core::SourceSettingRecord;

SourceSettingRecord Setting(std::wstring key, SettingValue value)
{
    return SourceSettingRecord{std::move(key), std::move(value)};
}

// The index is text, not a number, so that tests can pass odd spellings such as "0007" or "+1".
// The row order is fixed, count, node id, key, value, because later tests reach for the key at
// position 2 and the value at position 3.
std::vector<SourceSettingRecord> ElementOverride(std::wstring_view index, std::int64_t key, std::wstring value,
                                                 std::int64_t count = 1)
{
    const std::wstring base = L"templateOverride.element." + std::wstring(index);
    return {Setting(L"templateOverride.element.count", SettingValue::Int64(count)),
            Setting(base + L".nodeId", SettingValue::Text(L"motion-node-4")),
            Setting(base + L".key", SettingValue::Int64(key)), Setting(base + L".value", SettingValue::Text(value))};
}

Core::SourceDefinitionRecord Source(Core::SourceType type, std::vector<SourceSettingRecord> settings)
{
    Core::SourceDefinitionRecord source;
    source.id = L"source-1";
    source.source_type_value = static_cast<std::uint32_t>(type);
    source.settings = std::move(settings);
    return source;
}

std::vector<MotionSourceExternalAsset> Collect(const Core::SourceDefinitionRecord& source)
{
    // The stale entry shows that the collector clears its output first: if it only appended, the
    // size checks would be one too high. The check below is an EXPECT because ASSERT can't be used
    // in a function that returns a value.
    std::vector<MotionSourceExternalAsset> assets{{L"stale", L"stale"}};
    EXPECT_TRUE(CollectMotionSourceExternalAssets(source, assets).Succeeded());
    return assets;
}

TEST(MotionVocabularyAssets, PackageReferencesAreRecognizedAfterNormalization)
{
    EXPECT_FALSE(IsPackageAssetReference(L"assets/"));
    // Outer blanks and leading slashes go, backslashes become slashes, and letter case is ignored,
    // so this reads as "assets/logo.png". The bare "assets/" above is refused because no name
    // follows.
    EXPECT_TRUE(IsPackageAssetReference(L"  /Assets\\logo.png\t"));
    EXPECT_TRUE(IsPackageAssetReference(L"\\\\ASSETS/a"));
    EXPECT_FALSE(IsPackageAssetReference(L"assets/../secret.png"));
    // Two dots are refused anywhere in the reference, even inside a file name where they don't
    // climb a folder.
    EXPECT_FALSE(IsPackageAssetReference(L"assets/logo..png"));
    EXPECT_FALSE(IsPackageAssetReference(L"images/logo.png"));
    EXPECT_EQ(NormalizeAssetReference(L" //a\\b "), L"a/b");
}

TEST(MotionVocabularyAssets, ChatIconsLieBesideTheExecutable)
{
    const std::filesystem::path folder = Orvex::Platform::Foundation::ResolveExecutablePath().parent_path();
    const std::wstring x = (folder / "Resources" / "PlatformChat" / "X.png").wstring();
    // Blanks and letter case don't matter, and both names lead to the same icon. A name without an
    // icon gives an empty path.
    EXPECT_EQ(PlatformChatIconPath(L"  TWITTER "), x);
    EXPECT_EQ(PlatformChatIconPath(L"x"), x);
    EXPECT_EQ(PlatformChatIconPath(L"YouTube"), (folder / "Resources" / "PlatformChat" / "YouTube.png").wstring());
    EXPECT_EQ(PlatformChatIconPath(L"kick"), L"");
    EXPECT_EQ(PlatformChatAvatarPlaceholderPath(),
              (folder / "Resources" / "Guest" / "ProfessionalGuestPlaceholder.png").wstring());
}

TEST(MotionVocabularyAssets, PackageCategoriesMakeWidgetsAndMotionGraphics)
{
    // The match covers the whole first segment, so "WidgetsExtra" and "Motion Graphics" fail while
    // a subfolder passes. Case counts for "Widgets" but not for "Motion Graphic", whose blanks and
    // backslashes are tidied as well.
    const struct
    {
        const wchar_t* category;
        bool widget;
        bool motionGraphic;
    } cases[] = {
        {L"Widgets", true, false},         {L"Widgets/Scores", true, false},          {L"widgets", false, false},
        {L"WidgetsExtra", false, false},   {L" Motion Graphic\\Lower ", false, true}, {L"MOTION GRAPHIC", false, true},
        {L"Motion Graphics", false, false}};
    for (const auto& c : cases)
    {
        Motion::MotionTemplatePackageRecord package;
        package.Category = c.category;
        EXPECT_EQ(MotionTemplatePackageIsWidget(package), c.widget) << c.category;
        EXPECT_EQ(MotionTemplatePackageIsMotionGraphic(package), c.motionGraphic) << c.category;
    }
}

TEST(MotionVocabularyAssets, OverridesOfFileKeysOutsideThePackageAreListed)
{
    const auto asset = [](std::vector<SourceSettingRecord> settings)
    { return Collect(Source(Core::SourceType::MotionTemplate, std::move(settings))); };
    const std::vector<MotionSourceExternalAsset> padded = asset(ElementOverride(L"0007", 26, L"logos/a.png", 8));
    ASSERT_EQ(padded.size(), 1u);
    // Index 7 lies below the count of 8. The key keeps the zeros as written, since it has to find
    // the same setting again.
    EXPECT_EQ(padded[0].SettingKey, L"templateOverride.element.0007.value");
    EXPECT_EQ(padded[0].Path, L"logos/a.png");
    // Indices stop at 8191 even though the count says 20000, so a huge count can't widen the
    // range: 8191 is listed, 8192 isn't.
    EXPECT_EQ(asset(ElementOverride(L"8191", 65, L"/a.png", 20000)).size(), 1u);
    EXPECT_TRUE(asset(ElementOverride(L"8192", 26, L"/a.png", 20000)).empty());
    EXPECT_TRUE(asset(ElementOverride(L"0", 26, L"/a.png", -1)).empty());
    // Value 1 would fit the count of 5, but five digits are too many, while the four of "0007"
    // pass. A sign or a letter rules an index out as well.
    EXPECT_TRUE(asset(ElementOverride(L"00001", 26, L"/a.png", 5)).empty());
    EXPECT_TRUE(asset(ElementOverride(L"+1", 26, L"/a.png", 5)).empty());
    EXPECT_TRUE(asset(ElementOverride(L"1a", 26, L"/a.png", 5)).empty());
    EXPECT_TRUE(asset(ElementOverride(L"0", 14, L"/a.png")).empty());
    EXPECT_TRUE(asset(ElementOverride(L"0", 26, L"HTTPS://example.com/a.png")).empty());
    EXPECT_TRUE(asset(ElementOverride(L"0", 26, L"assets/a.png")).empty());
    std::vector<SourceSettingRecord> textKey = ElementOverride(L"0", 26, L"/a.png");
    // The key has to be stored as an integer; the same number as text doesn't count.
    textKey[2].value = SettingValue::Text(L"26");
    EXPECT_TRUE(asset(textKey).empty());
    std::vector<SourceSettingRecord> effect = {
        Setting(L"templateOverride.effect.count", SettingValue::Int64(1)),
        Setting(L"templateOverride.effect.0.effectId", SettingValue::Text(L"motion-effect-2")),
        Setting(L"templateOverride.effect.0.key", SettingValue::Int64(61)),
        Setting(L"templateOverride.effect.0.value", SettingValue::Text(L"/masks/m.png"))};
    EXPECT_EQ(asset(effect).size(), 1u);
    // The same rows on another source type list nothing, so the type decides before the settings
    // do.
    EXPECT_TRUE(Collect(Source(Core::SourceType::Image, ElementOverride(L"0", 26, L"/a.png"))).empty());
}

TEST(MotionVocabularyAssets, ReplacementsCheckTheKeyAndTheFile)
{
    const Orvex::Tests::TemporaryFolder folder;
    const std::filesystem::path file = folder.Path() / "new.png";
    std::ofstream(file) << "png";
    Core::SourceDefinitionRecord source =
        Source(Core::SourceType::MotionTemplate, ElementOverride(L"0", 26, L"/old.png"));
    const Core::SourceDefinitionRecord before = source;
    std::vector<Core::MissingSourceSettingChange> changes{{L"stale", L"", L""}};

    // The source has only element 0, so this key is refused although the file exists. The stale
    // change is cleared even on failure.
    Core::CoreResult result =
        PrepareMotionSourceAssetReplacement(source, L"templateOverride.element.1.value", file, changes);
    EXPECT_EQ(result.messageKey, L"native.a5691cf8b1317fde");
    EXPECT_EQ(result.code, Core::CoreErrorCode::InvalidArgument);
    EXPECT_TRUE(changes.empty());
    // A folder doesn't count as a replacement file. After both refusals the source must equal its
    // copy, so a failed call leaves no half-made edit.
    result = PrepareMotionSourceAssetReplacement(source, L"templateOverride.element.0.value", folder.Path(), changes);
    EXPECT_EQ(result.messageKey, L"native.73784b09b14febff");
    EXPECT_EQ(result.code, Core::CoreErrorCode::NotFound);
    EXPECT_EQ(source, before);

    result = PrepareMotionSourceAssetReplacement(source, L"templateOverride.element.0.value", file, changes);
    ASSERT_TRUE(result.Succeeded()) << result.message;
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].key, L"templateOverride.element.0.value");
    EXPECT_EQ(changes[0].expected_text, L"/old.png");
    EXPECT_EQ(changes[0].replacement_text, file.wstring());
    // Position 3 is the value row: the source already holds the new path, and the change record
    // repeats it beside the old text.
    EXPECT_EQ(source.settings[3].value.textValue, file.wstring());
}

TEST(MotionVocabularyAssets, EncodedOverridesAreReplacedInsideTheirDocument)
{
    std::wstring encoded;
    std::vector<SourceSettingRecord> rows = ElementOverride(L"0", 26, L"/guest/old.png");
    rows.push_back(Setting(L"templateOverride.effect.count", SettingValue::Int64(0)));
    ASSERT_TRUE(Core::EncodeGuestInfoTemplateOverrides(rows, encoded).Succeeded());
    // This source keeps all overrides as one encoded text in a single setting. The listed key
    // therefore joins the outer setting's name and the inner key.
    Core::SourceDefinitionRecord grid =
        Source(Core::SourceType::DynamicCameraGrid, {Setting(L"infoTemplate.overrides", SettingValue::Text(encoded))});
    const std::vector<MotionSourceExternalAsset> assets = Collect(grid);
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].SettingKey, L"infoTemplate.overrides.templateOverride.element.0.value");

    std::vector<Core::MissingSourceSettingChange> changes;
    // An empty path clears the reference and needs no file on disk. The change names the outer
    // setting and holds the whole encoded text before and after, not just the inner value.
    ASSERT_TRUE(PrepareMotionSourceAssetReplacement(grid, assets[0].SettingKey, {}, changes).Succeeded());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].key, L"infoTemplate.overrides");
    EXPECT_EQ(changes[0].expected_text, encoded);
    EXPECT_EQ(changes[0].replacement_text, grid.settings[0].value.textValue);
    std::vector<SourceSettingRecord> decoded;
    ASSERT_TRUE(
        Core::DecodeGuestInfoTemplateOverridesAsSourceSettings(grid.settings[0].value.textValue, decoded).Succeeded());
    bool emptied = false;
    for (const auto& setting : decoded)
    {
        // Needs the row to be present and empty, so dropping the row from the document wouldn't
        // pass.
        emptied = emptied || (setting.key == L"templateOverride.element.0.value" && setting.value.textValue.empty());
    }
    EXPECT_TRUE(emptied);
    EXPECT_TRUE(Collect(grid).empty());

    Core::SourceDefinitionRecord unencoded = Source(Core::SourceType::GuestMedia, {});
    EXPECT_TRUE(Collect(unencoded).empty());
}

TEST(MotionVocabularyAssets, SequenceFramesAreNumberedFromTheFirstFrame)
{
    // The digits before the extension are the first frame's number and the offset is added to it:
    // 9 + 1 gives 10, one digit wider. Zeros are kept otherwise, so 0001 with offset 2 becomes
    // 0003.
    EXPECT_EQ(ImageSequenceFrameReference(L"/seq/frame9.png", 1), L"/seq/frame10.png");
    EXPECT_EQ(ImageSequenceFrameReference(L"/seq/frame99.png", 1), L"/seq/frame100.png");
    EXPECT_EQ(ImageSequenceFrameReference(L"/seq/frame.png", 3), L"/seq/frame.png");
    EXPECT_EQ(ImageSequenceFrameReference(L"/seq/frame0001.png", 0), L"/seq/frame0001.png");
    EXPECT_EQ(ImageSequenceFrameReference(L"assets\\seq\\f0001.png", 2), L"assets/seq/f0003.png");
    EXPECT_EQ(ImageSequenceFrameReference(L"f01", 1), L"f02");
    EXPECT_EQ(*MotionImageSequenceFramePath("/s/a0009.png", 2), "/s/a0011.png");
    EXPECT_EQ(*MotionImageSequenceFramePath("/s/a.png", 0), "/s/a.png");
    // Without digits there is just the one frame, so offset 0 returns the path and any later frame
    // has none. The reference form above returns its text unchanged instead.
    EXPECT_FALSE(MotionImageSequenceFramePath("/s/a.png", 1).has_value());

    const Orvex::Tests::TemporaryFolder folder;
    for (const char* name :
         {"shot0001.png", "shot0002.png", "shot0003.png", "shot0004.png", "shot0005.png", "shot0007.png"})
    {
        std::ofstream(folder.Path() / name) << "x";
    }
    // A folder takes the place of frame 6. Discovery stops at the first number that isn't a file,
    // so it finds frames 1 to 5 and never reaches 7.
    std::filesystem::create_directory(folder.Path() / "shot0006.png");
    const std::vector<std::filesystem::path> frames =
        Motion::DiscoverMotionImageSequenceFrames(folder.Path() / "shot0001.png");
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[4], folder.Path() / "shot0005.png");
    EXPECT_TRUE(Motion::DiscoverMotionImageSequenceFrames(folder.Path() / "missing0001.png").empty());
}

} // namespace
