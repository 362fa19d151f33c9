/*
 * Checks how names are made unique within a workspace snapshot, and how brand colours and group
 * names are normalized. The small helpers fill a snapshot with taken names, and the tests then ask
 * a builder for a free one. A builder trims the wish, replaces a blank one with a default,
 * compares without regard to case and counts up from 2. Builders differ in the scope in which
 * names collide, in whether a suffix is added at once, and in what happens when the numbers run
 * out.
 */
#include "runtime/core/workspace/WorkspaceSession.h"
#include "runtime/core/workspace/rules/AutoSwitcherRules.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/rules/RenderProfileRules.h"
#include "runtime/core/workspace/rules/UniqueNames.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Native::Core
{
namespace
{

// The id comes from the current size, so the first collection is col_0. Ids stay unique as long as
// nothing is removed from the snapshot.
void AddCollection(DomainSnapshot& snapshot, const std::wstring& name)
{
    CollectionRecord collection;
    collection.id = L"col_" + std::to_wstring(snapshot.collections.size());
    collection.name = name;
    snapshot.collections.push_back(collection);
}

void AddLayout(DomainSnapshot& snapshot, const wchar_t* collectionId, const std::wstring& name)
{
    LayoutRecord layout;
    layout.id = L"lay_" + std::to_wstring(snapshot.layouts.size());
    layout.collection_id = collectionId;
    layout.name = name;
    snapshot.layouts.push_back(layout);
}

void AddRenderProfile(DomainSnapshot& snapshot, const std::wstring& name)
{
    RenderProfileRecord profile;
    profile.id = L"render_" + std::to_wstring(snapshot.render_profiles.size());
    profile.name = name;
    snapshot.render_profiles.push_back(profile);
}

// The number in the id runs across collections and kinds: the third profile added is outp_2,
// whatever its scope. The exclusion check below relies on this.
void AddOutputProfile(DomainSnapshot& snapshot, const wchar_t* collectionId, std::int32_t kind,
                      const std::wstring& name)
{
    OutputProfileRecord profile;
    profile.id = L"outp_" + std::to_wstring(snapshot.output_profiles.size());
    profile.collection_id = collectionId;
    profile.kind = kind;
    profile.name = name;
    snapshot.output_profiles.push_back(profile);
}

// "<base> " followed by an ISO-8601 UTC time stamp.
bool EndsInTimestamp(const std::wstring& name, const std::wstring& base)
{
    // The literal 20 is the start of the year. A numbered name such as "Main 20" would pass the
    // first check but has no closing Z, and the length check demands more than 16 characters for
    // the base "Main".
    return name.starts_with(base + L" 20") && name.ends_with(L"Z") && name.size() > base.size() + 12;
}

TEST(UniqueNamesTest, ImportedCollectionNamesAreTrimmedAndNumbered)
{
    DomainSnapshot snapshot;
    EXPECT_EQ(BuildImportedCollectionName(snapshot, L"  Show \t"), L"Show");
    // Both entries block the wish despite their case: "Show" meets "show", "Show 2" meets "SHOW
    // 2", so 3 is the first free number. The result keeps the case of the wish.
    AddCollection(snapshot, L"show");
    AddCollection(snapshot, L"SHOW 2");
    EXPECT_EQ(BuildImportedCollectionName(snapshot, L"  Show \t"), L"Show 3");
    EXPECT_EQ(BuildImportedCollectionName(snapshot, L" \r\n"), L"Imported Collection");
    // The default name has no special standing and is numbered like a wished one.
    AddCollection(snapshot, L"imported COLLECTION");
    EXPECT_EQ(BuildImportedCollectionName(snapshot, L""), L"Imported Collection 2");
}

TEST(UniqueNamesTest, ImportedLayoutNamesCollideOnlyInTheirCollection)
{
    DomainSnapshot snapshot;
    AddLayout(snapshot, L"col_other", L"Main");
    EXPECT_EQ(BuildImportedLayoutName(snapshot, L"col_a", L"Main"), L"Main");
    EXPECT_EQ(BuildImportedLayoutName(snapshot, L"col_a", L"\t"), L"Imported Layout");
    AddLayout(snapshot, L"col_a", L"main");
    EXPECT_EQ(BuildImportedLayoutName(snapshot, L"col_a", L"Main"), L"Main 2");
    // With "main" already present, this takes the numbers 2 to 999. The builder then gives up
    // counting and appends a time stamp instead of trying 1000.
    for (int number = 2; number <= 999; ++number)
    {
        AddLayout(snapshot, L"col_a", L"Main " + std::to_wstring(number));
    }
    EXPECT_TRUE(EndsInTimestamp(BuildImportedLayoutName(snapshot, L"col_a", L"Main"), L"Main"));
    // The other collection holds just "Main", so the crowded one has no effect on it.
    EXPECT_EQ(BuildImportedLayoutName(snapshot, L"col_other", L"Main"), L"Main 2");
}

TEST(UniqueNamesTest, RenderProfileNamesTakeTheSuffixFirst)
{
    DomainSnapshot snapshot;
    // The suffix is added although plain "Broadcast" is free. Numbers come after the suffix, as in
    // "Broadcast Imported 2".
    EXPECT_EQ(BuildUniqueRenderProfileName(snapshot, L"Broadcast", L" Imported"), L"Broadcast Imported");
    AddRenderProfile(snapshot, L"Broadcast Imported");
    // Spaces around the base are trimmed, but the leading space of the suffix must survive, as it
    // separates the two parts.
    EXPECT_EQ(BuildUniqueRenderProfileName(snapshot, L" Broadcast ", L" Imported"), L"Broadcast Imported 2");
    EXPECT_EQ(BuildUniqueRenderProfileName(snapshot, L"", L" Imported"), L"Render Profile Imported");
    for (int number = 2; number <= 999; ++number)
    {
        AddRenderProfile(snapshot, L"Broadcast Imported " + std::to_wstring(number));
    }
    // Once 999 is taken, the name ends in a generated part. Its 32 characters are checked by
    // length alone.
    const std::wstring fallback = BuildUniqueRenderProfileName(snapshot, L"Broadcast", L" Imported");
    EXPECT_TRUE(fallback.starts_with(L"Broadcast Imported rendername_")) << fallback.size();
    EXPECT_EQ(fallback.size(), std::wstring(L"Broadcast Imported rendername_").size() + 32);
}

TEST(UniqueNamesTest, OutputProfileNamesKeepAFreeNameAndCountToNineThousand)
{
    // Profiles store their kind as a plain integer, so the two kinds are named here.
    constexpr std::int32_t kBroadcast = 1;
    constexpr std::int32_t kRecording = 2;
    DomainSnapshot snapshot;
    // Neither row blocks "Stream": the first has another kind and the second another collection. A
    // name collides when both match.
    AddOutputProfile(snapshot, L"col_a", kRecording, L"Stream");
    AddOutputProfile(snapshot, L"col_b", kBroadcast, L"Stream");
    EXPECT_EQ(BuildUniqueOutputProfileName(snapshot, L"col_a", kBroadcast, L" Stream ", L" Copy", L""), L"Stream");
    EXPECT_EQ(BuildUniqueOutputProfileName(snapshot, L"col_a", kBroadcast, L"  ", L" Copy", L""), L"Output Profile");
    // This becomes outp_2, the id excluded further down. Unlike render profiles, the suffix is
    // added just when the plain name is taken.
    AddOutputProfile(snapshot, L"col_a", kBroadcast, L"STREAM");
    EXPECT_EQ(BuildUniqueOutputProfileName(snapshot, L"col_a", kBroadcast, L"Stream", L" Copy", L""), L"Stream Copy");
    // The excluded profile does not count against its own name.
    EXPECT_EQ(BuildUniqueOutputProfileName(snapshot, L"col_a", kBroadcast, L"Stream", L" Copy", L"outp_2"), L"Stream");
    AddOutputProfile(snapshot, L"col_a", kBroadcast, L"Stream Copy");
    // Counting goes on past 999 here, where layouts and render profiles switch to their fallbacks:
    // with 2 to 1000 taken the answer is 1001.
    for (int number = 2; number <= 1000; ++number)
    {
        AddOutputProfile(snapshot, L"col_a", kBroadcast, L"Stream Copy " + std::to_wstring(number));
    }
    EXPECT_EQ(BuildUniqueOutputProfileName(snapshot, L"col_a", kBroadcast, L"Stream", L" Copy", L""),
              L"Stream Copy 1001");
}

TEST(UniqueNamesTest, ExistsTestsHonourScopeCaseAndExclusion)
{
    DomainSnapshot snapshot;
    MultiviewRecord multiview;
    multiview.id = L"mvw_a";
    multiview.collection_id = L"col_a";
    multiview.name = L"Wall";
    snapshot.multiviews.push_back(multiview);
    EXPECT_TRUE(MultiviewNameExists(snapshot, L"col_a", L"WALL", L""));
    EXPECT_FALSE(MultiviewNameExists(snapshot, L"col_a", L"WALL", L"mvw_a"));
    EXPECT_FALSE(MultiviewNameExists(snapshot, L"col_b", L"Wall", L""));
    // The existence check compares the name as given, without trimming; a trailing space makes it
    // a different name. Callers that want trimmed names must trim first.
    EXPECT_FALSE(MultiviewNameExists(snapshot, L"col_a", L"Wall ", L""));

    AddRenderProfile(snapshot, L"Main");
    EXPECT_TRUE(RenderProfileNameExists(snapshot, L"main", L""));
    EXPECT_FALSE(RenderProfileNameExists(snapshot, L"main", L"render_0"));
    // This profile has no id set. The exclusion is a comparison of ids, so an empty exclusion id
    // leaves such a profile out, and its name counts as free.
    RenderProfileRecord unnamedId;
    unnamedId.name = L"Blank";
    snapshot.render_profiles.push_back(unnamedId);
    EXPECT_FALSE(RenderProfileNameExists(snapshot, L"blank", L""));

    CustomLayoutPresetRecord preset;
    // The id hints at video while the kind says audio. The lookup goes by the kind.
    preset.id = L"video-custom_a";
    preset.kind = static_cast<std::int32_t>(LayoutPresetOptionKind::AudioPreset);
    preset.name = L"Mine";
    snapshot.custom_layout_presets.push_back(preset);
    EXPECT_FALSE(CustomLayoutPresetNameExists(snapshot, LayoutPresetOptionKind::VideoPreset, L"mine", L""));
    EXPECT_TRUE(CustomLayoutPresetNameExists(snapshot, LayoutPresetOptionKind::AudioPreset, L"mine", L""));
    EXPECT_FALSE(CustomLayoutPresetNameExists(snapshot, LayoutPresetOptionKind::AudioPreset, L"mine", preset.id));
}

TEST(UniqueNamesTest, BrandColoursAndGroupNamesNormalize)
{
    EXPECT_EQ(NormalizeCollectionBrandColor(L"ff0000", L"#FF0000"), L"#FF0000");
    // Eight digits are read as alpha first: 80 is dropped and A1B2C3 remains. This differs from
    // transition colours, which keep their alpha.
    EXPECT_EQ(NormalizeCollectionBrandColor(L"#80a1b2c3", L"#FF0000"), L"#A1B2C3");
    // A colour name is not understood here, so the second argument is returned.
    EXPECT_EQ(NormalizeCollectionBrandColor(L"teal", L"#0000FF"), L"#0000FF");
    EXPECT_EQ(NormalizeDynamicSourceGroupName(L"\t"), L"Default");
    EXPECT_EQ(NormalizeDynamicSourceGroupName(L"  Guests "), L"Guests");
}

} // namespace
} // namespace Orvex::Native::Core
