/*
 * Pins the edges of the checks applied to single workspace records: colours, geometry, paths,
 * notes, settings, media points and triggers. Predicates answer with a bool, validators return a
 * result whose message key names the broken rule, and normalizers write the cleaned value to an
 * output argument. Two further tests build small snapshots to check walks across records, one
 * following scenes that show other scenes and one collecting the sources a collection uses. Inputs
 * are mostly picked as neighbours on either side of a limit.
 */
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/rules/TriggerRules.h"

#include "tests/core/support/N_WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Orvex::Native::Core
{
namespace
{

TEST(RecordRulesTest, OptionalArgbColourNormalizes)
{
    // Six digits get an opaque alpha in front, so 00ff00 becomes #FF00FF00, while eight digits
    // keep their own. Blank input is accepted and yields an empty colour, meaning that "no colour"
    // is not an error.
    const struct
    {
        const wchar_t* input;
        bool accepted;
        const wchar_t* output;
    } cases[] = {
        {L"  #00ff00 ", true, L"#FF00FF00"}, {L"80ffffff", true, L"#80FFFFFF"}, {L"", true, L""}, {L" \t ", true, L""},
        {L"#12345", false, L"unchanged"},    {L"#GG0000", false, L"unchanged"},
    };
    for (const auto& c : cases)
    {
        // Seeded with a marker so that a refusal can be seen to leave the output as it was.
        std::wstring out = L"unchanged";
        EXPECT_EQ(NormalizeOptionalArgbColor(c.input, out), c.accepted) << c.input;
        EXPECT_EQ(out, c.output) << c.input;
    }
}

TEST(RecordRulesTest, BrandColoursUseTheirFallbackAndCollectionsDropAlpha)
{
    // Unreadable input returns the fallback exactly as given. The collection variant works with
    // six digits, so #80a1b2c3 loses its 80 and becomes #A1B2C3.
    EXPECT_EQ(NormalizeBrandColor(L" #a1b2c3", L"#FF000000"), L"#FFA1B2C3");
    EXPECT_EQ(NormalizeBrandColor(L"red", L"#FF000000"), L"#FF000000");
    EXPECT_EQ(NormalizeCollectionBrandColor(L"#80a1b2c3", L"#FF0000"), L"#A1B2C3");
    EXPECT_EQ(NormalizeCollectionBrandColor(L"nope", L"#FF0000"), L"#FF0000");
}

TEST(RecordRulesTest, SceneChannelIdTakesOneLetterOrDigit)
{
    std::wstring out;
    EXPECT_TRUE(NormalizeSceneChannelId(L" a ", out).Succeeded());
    EXPECT_EQ(out, L"A");
    EXPECT_TRUE(NormalizeSceneChannelId(L"7", out).Succeeded());
    EXPECT_EQ(out, L"7");
    // Longer text is refused, not cut to its first letter, and the code is InvalidState, not
    // InvalidArgument.
    for (const wchar_t* bad : {L"AB", L"", L"-"})
    {
        EXPECT_EQ(NormalizeSceneChannelId(bad, out).code, CoreErrorCode::InvalidState) << bad;
    }
}

TEST(RecordRulesTest, GeometryPredicates)
{
    // The third value is tested by magnitude: -2.0 passes, so a negative sign is allowed, while
    // 0.00009 is too close to zero and 1000001 too large. NaN needs its own case because ordinary
    // range comparisons with it are false.
    EXPECT_TRUE(IsValidTransform({0, 0, -2.0, 1.0, 0}));
    EXPECT_FALSE(IsValidTransform({0, 0, 0.00009, 1.0, 0}));
    EXPECT_FALSE(IsValidTransform({0, 0, 1000001.0, 1.0, 0}));
    EXPECT_FALSE(IsValidTransform({std::nan(""), 0, 1.0, 1.0, 0}));
    // Negative zero compares equal to zero, so it must not be rejected as a negative crop.
    EXPECT_TRUE(IsValidCrop({-0.0, 0, 0, 0}));
    EXPECT_FALSE(IsValidCrop({0, std::numeric_limits<double>::infinity(), 0, 0}));
    // A zero size is fine while the first field is 0; once that field is 1, a width of 0 is
    // refused.
    EXPECT_TRUE(IsValidBounds({0, 0, 0.0, 0.0}));
    EXPECT_FALSE(IsValidBounds({1, 0, 0.0, 10.0}));
    // Alignment is a set of bits in which 1 and 2 exclude each other, as do 4 and 8. 3 and 7
    // contain both 1 and 2, 12 contains both 4 and 8, and 15 contains both pairs. The 10 accepted
    // below is 2 + 8, one from each pair.
    for (const int alignment : {3, 7, 12, 15})
    {
        EXPECT_FALSE(IsValidBounds({0, alignment, 0.0, 0.0})) << alignment;
    }
    EXPECT_TRUE(IsValidBounds({2, 10, 100.0, 100.0}));
}

TEST(RecordRulesTest, AssetsDirectoryMustBeAbsolute)
{
    EXPECT_TRUE(ValidCollectionAssetsDirectory(L""));
    EXPECT_TRUE(ValidCollectionAssetsDirectory(L"/media/assets"));
    EXPECT_FALSE(ValidCollectionAssetsDirectory(L"rel/dir"));
    EXPECT_FALSE(ValidCollectionAssetsDirectory(L"/media/a\nb"));
    // The leading slash plus 4096 letters makes 4097 characters.
    EXPECT_FALSE(ValidCollectionAssetsDirectory(std::wstring(L"/") + std::wstring(4096, L'a')));
    // The explicit length of 4 keeps the embedded null and the letter after it. Without it the
    // string would end at "/a", which is a plain absolute path.
    EXPECT_FALSE(ValidCollectionAssetsDirectory(std::wstring(L"/a\0b", 4)));
}

TEST(RecordRulesTest, VideoInAndOutPoints)
{
    DomainSnapshot snapshot;
    SourceDefinitionRecord media;
    media.id = L"src_media";
    media.source_type_value = 81;
    snapshot.source_definitions.push_back(media);
    // 0 and 0 mean that no points are set. Otherwise the out point must lie after the in point: 5
    // to 10 passes, while 5 to 5 and 5 to 0 fail with the same key. The last row is in proper
    // order, so its different key comes from the content kind.
    const struct
    {
        std::int32_t kind;
        std::int64_t in;
        std::int64_t out;
        const wchar_t* key;
    } cases[] = {
        {3, 0, 0, L""},
        {3, 5, 10, L""},
        {3, 5, 5, L"native.64c81514c2fef1c6"},
        {3, 5, 0, L"native.64c81514c2fef1c6"},
        {2, 0, 1, L"native.b2aee284a2b4138d"},
    };
    for (const auto& c : cases)
    {
        DynamicContentItemRecord item;
        item.id = L"dci";
        item.source_id = L"src_media";
        item.content_kind = c.kind;
        item.video_in_point_nanoseconds = c.in;
        item.video_out_point_nanoseconds = c.out;
        EXPECT_EQ(ValidateDynamicContentItem(snapshot, item).messageKey, c.key) << c.in << " " << c.out;
    }
}

TEST(RecordRulesTest, NoteLimits)
{
    SceneSourceNoteRecord note;
    // Builds 2000 words in 4000 characters, which still passes. The extra "w" added later makes it
    // 2001 words and 4001 characters.
    for (int i = 0; i < 2000; ++i)
    {
        note.plain_text += L"w ";
    }
    // The cursor may stand just behind the last character, so a position equal to the length is
    // valid. For "short" that makes 5 the highest position and 6 an error.
    note.cursor_position = static_cast<std::int64_t>(note.plain_text.size());
    note.vertical_scroll_offset = -0.0;
    EXPECT_TRUE(ValidateSceneSourceNote(note).Succeeded());
    note.plain_text += L"w";
    EXPECT_EQ(ValidateSceneSourceNote(note).messageKey, L"native.d6355ad55fb5e050");
    note.plain_text = L"short";
    note.cursor_position = 6;
    EXPECT_EQ(ValidateSceneSourceNote(note).messageKey, L"native.daa8784968b4a5db");
    // Each earlier violation is repaired before the next is introduced, so the returned key can
    // belong to just one of them.
    note.cursor_position = 0;
    note.vertical_scroll_offset = std::nan("");
    EXPECT_EQ(ValidateSceneSourceNote(note).messageKey, L"native.94df4206a97b1394");
}

TEST(RecordRulesTest, TemplateFieldKeyLimits)
{
    // 256 characters is the longest accepted key; one more is refused. A leading space is refused
    // with the same key instead of being trimmed.
    DynamicMediaTemplateFieldValueRecord value{L"dci", L"dmt", std::wstring(256, L'k'), L"", L""};
    EXPECT_TRUE(ValidateDynamicMediaTemplateFieldValue(value).Succeeded());
    value.field_key.push_back(L'k');
    EXPECT_EQ(ValidateDynamicMediaTemplateFieldValue(value).messageKey, L"native.dbb982046dde2e1d");
    value.field_key = L" title";
    EXPECT_EQ(ValidateDynamicMediaTemplateFieldValue(value).messageKey, L"native.dbb982046dde2e1d");
    // The key is made valid again so that the blank content item id is what causes the last
    // refusal.
    value.field_key = L"title";
    value.content_item_id = L" ";
    EXPECT_EQ(ValidateDynamicMediaTemplateFieldValue(value).code, CoreErrorCode::InvalidArgument);
}

TEST(RecordRulesTest, SourceSettingKinds)
{
    EXPECT_TRUE(ValidateSourceSetting({L"behavior.flexy", SettingValue::Boolean(true)}).Succeeded());
    EXPECT_TRUE(ValidateSourceSetting({L"filters.visual.edgeReference", SettingValue::Text(L"original")}).Succeeded());
    EXPECT_TRUE(ValidateSourceSetting({L"filters.visual.sync", SettingValue::Text(L"yes")}).Failed());
    // The same setting accepts "original" above, so the text itself is checked and not just its
    // type.
    EXPECT_TRUE(ValidateSourceSetting({L"filters.visual.edgeReference", SettingValue::Text(L"Current")}).Failed());
    EXPECT_TRUE(ValidateSourceSetting({L" ", SettingValue::Boolean(true)}).Failed());
}

TEST(RecordRulesTest, SceneReferencePathFollowsSceneSources)
{
    DomainSnapshot snapshot;
    for (const wchar_t* id : {L"s1", L"s2", L"s3"})
    {
        SceneRecord scene;
        scene.id = id;
        snapshot.scenes.push_back(scene);
    }
    // The scenes form a ring: s1 shows s2, s2 shows s3 and s3 shows s1. The link runs from a scene
    // item to a source of type 14, whose sceneId setting names the scene shown. From s2 the search
    // reaches s1 by way of s3, and it has to end despite the ring.
    const std::pair<const wchar_t*, const wchar_t*> shows[] = {{L"s1", L"s2"}, {L"s2", L"s3"}, {L"s3", L"s1"}};
    for (const auto& [owner, target] : shows)
    {
        SourceDefinitionRecord source;
        source.id = std::wstring(L"src_") + owner;
        source.source_type_value = 14;
        source.settings.push_back({L"sceneId", SettingValue::Text(target)});
        snapshot.source_definitions.push_back(source);
        SceneItemRecord item;
        item.id = std::wstring(L"itm_") + owner;
        item.scene_id = owner;
        item.source_id = source.id;
        snapshot.scene_items.push_back(item);
    }
    std::vector<std::wstring> path;
    EXPECT_TRUE(TryFindSceneReferencePath(snapshot, L"s2", L"s1", path));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), L"s2");
    // A fresh vector shows that a failed search adds nothing to the path.
    std::vector<std::wstring> untouched;
    EXPECT_FALSE(TryFindSceneReferencePath(snapshot, L"", L"s1", untouched));
    EXPECT_TRUE(untouched.empty());
}

TEST(RecordRulesTest, ReferencedSourcesOfACollectionInFirstSeenOrder)
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    SourceDefinitionRecord own;
    own.id = L"src_own";
    own.collection_id = L"col_main";
    snapshot.source_definitions.push_back(own);
    // The multiview lists src_multiview before src_own, yet src_own is expected first and just
    // once. Its place therefore comes from belonging to the collection, and the multiview entry
    // counts as a repeat.
    snapshot.multiviews[0].sources.push_back({L"src_multiview", 0});
    snapshot.multiviews[0].sources.push_back({L"src_own", 1});
    const std::vector<std::wstring> expected = {L"src_own", L"src_replay_a", L"src_replay_b", L"src_multiview"};
    EXPECT_EQ(ReferencedSourceIdsForCollection(snapshot, L"col_main"), expected);
}

TEST(TriggerRulesTest, EventScopesAndActions)
{
    EXPECT_TRUE(TriggerEventMatchesScope(0, 7));
    EXPECT_FALSE(TriggerEventMatchesScope(0, 8));
    EXPECT_TRUE(TriggerEventMatchesScope(1, 112));
    EXPECT_FALSE(TriggerEventMatchesScope(1, 7));
    EXPECT_TRUE(TriggerEventMatchesScope(2, 200));
    EXPECT_FALSE(TriggerEventMatchesScope(3, 200));
    for (const int kind : {0, 1, 100, 105, 200, 201, 300, 301, 900})
    {
        EXPECT_TRUE(IsKnownTriggerActionKind(kind)) << kind;
    }
    // These sit directly beside accepted kinds: 2 follows 1, 106 follows 105, 202 follows 201, 302
    // follows 301 and 899 precedes 900. Widening a range by one would fail here.
    for (const int kind : {2, 106, 202, 302, 899})
    {
        EXPECT_FALSE(IsKnownTriggerActionKind(kind)) << kind;
    }
    EXPECT_NE(FindApplicationTrigger(L"replay.recording.stopped"), nullptr);
    // An unknown name gives a null pointer, so callers must test the result before reading it.
    EXPECT_EQ(FindApplicationTrigger(L"Streaming.started"), nullptr);
}

} // namespace
} // namespace Orvex::Native::Core
