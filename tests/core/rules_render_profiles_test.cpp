/*
 * Checks the rules for render profiles, custom layout presets, layout destinations and broadcast
 * accounts. Validators judge a record as it stands, while normalizers write a cleaned copy and
 * also compare it with what the snapshot already holds, so the tests add records to the snapshot
 * between calls to provoke conflicts. The built-in profile and preset catalogs are run through the
 * same validators, which keeps the two in step with each other.
 */
#include "runtime/core/workspace/rules/RenderProfileRules.h"

#include "runtime/core/catalogs/RenderProfileCatalog.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Core
{
namespace
{

RenderProfileRecord CustomProfile()
{
    RenderProfileRecord profile;
    profile.id = L"render_custom";
    profile.name = L"Custom";
    return profile;
}

TEST(RenderProfileRulesTest, CustomProfilesCannotBeDefaults)
{
    RenderProfileRecord profile = CustomProfile();
    EXPECT_TRUE(ValidateRenderProfileMetadata(profile).Succeeded());
    profile.is_default = true;
    EXPECT_EQ(ValidateRenderProfileMetadata(profile).messageKey, L"native.77b0ee436fec0816");
    // Undone before the scope is changed, so the second key reports the scope alone.
    profile.is_default = false;
    profile.scope = 2;
    EXPECT_EQ(ValidateRenderProfileMetadata(profile).messageKey, L"native.8f5efe3f94b34fac");
}

TEST(RenderProfileRulesTest, SeedProfilesPassTheirMetadataAndPresetChecks)
{
    const std::vector<RenderProfileRecord> seeds = BuildSeedRenderProfileCatalog();
    const LayoutPresetCatalogIndex index(BuildLayoutPresetCatalog());
    // A seed that names a preset absent from the layout catalog would fail here, so the two
    // catalogs have to be changed together.
    for (const RenderProfileRecord& seed : seeds)
    {
        // The wide id is narrowed character by character because the failure message is a narrow
        // stream; it stays readable as long as ids are ASCII.
        EXPECT_TRUE(ValidateRenderProfileMetadata(seed).Succeeded()) << std::string(seed.id.begin(), seed.id.end());
        EXPECT_TRUE(ValidateRenderProfilePresetIds(seed, index).Succeeded())
            << std::string(seed.id.begin(), seed.id.end());
    }
}

TEST(RenderProfileRulesTest, DirectSectionsSkipTheIndexLookup)
{
    const LayoutPresetCatalogIndex index(BuildLayoutPresetCatalog());
    RenderProfileRecord profile = CustomProfile();
    profile.video_preset_id = L"video-unknown";
    EXPECT_EQ(ValidateRenderProfilePresetIds(profile, index).code, CoreErrorCode::InvalidArgument);
}

TEST(RenderProfileRulesTest, CustomLayoutPresetNormalization)
{
    DomainSnapshot snapshot;
    CustomLayoutPresetRecord out;
    // The layout type passed in is deliberately wrong. It is derived from the preset kind: kind 2
    // turns the 5 into 1, and kind 3 below turns a 1 into 5.
    CustomLayoutPresetRecord video{2, L" video-custom_a ", L" My HD ", L"1080p", 5, 1920, 1080, 30};
    ASSERT_TRUE(NormalizeCustomLayoutPreset(snapshot, video, video.id, out).Succeeded());
    EXPECT_EQ(out.id, L"video-custom_a");
    EXPECT_EQ(out.name, L"My HD");
    EXPECT_EQ(out.layout_type, 1);

    // Picture dimensions mean nothing for an audio preset, so the width of 10 is reset to 0
    // instead of causing an error.
    CustomLayoutPresetRecord audio{3, L"audio-custom_a", L"Voice", L"mono", 1, 10, 10, 10};
    ASSERT_TRUE(NormalizeCustomLayoutPreset(snapshot, audio, audio.id, out).Succeeded());
    EXPECT_EQ(out.layout_type, 5);
    EXPECT_EQ(out.width, 0);

    video.frame_rate = 0;
    EXPECT_EQ(NormalizeCustomLayoutPreset(snapshot, video, video.id, out).code, CoreErrorCode::InvalidArgument);

    // Names are compared trimmed and without regard to case, so " My HD " collides with "MY HD"
    // under another id. The collision is limited to one kind: the audio preset further down may
    // use the same name.
    snapshot.custom_layout_presets.push_back({2, L"video-custom_b", L"MY HD", L"x", 1, 1920, 1080, 30});
    // Restored so that the name clash, not the zero frame rate, decides the result.
    video.frame_rate = 30;
    EXPECT_EQ(NormalizeCustomLayoutPreset(snapshot, video, video.id, out).code, CoreErrorCode::InvalidState);
    CustomLayoutPresetRecord otherKind{3, L"audio-custom_b", L"My HD", L"x", 5, 0, 0, 0};
    EXPECT_TRUE(NormalizeCustomLayoutPreset(snapshot, otherKind, otherKind.id, out).Succeeded());

    // Built-in names are reserved too, even though this one is not in the snapshot. The sample is
    // the last catalog entry, and the check runs just when its kind is 2 or higher, so it depends
    // on catalog order.
    const LayoutPresetOptionRecord builtIn = BuildLayoutPresetCatalog().back();
    CustomLayoutPresetRecord clash{static_cast<std::int32_t>(builtIn.kind), L"custom", builtIn.name, L"x", 5, 1, 1, 1};
    if (clash.kind >= 2)
    {
        EXPECT_EQ(NormalizeCustomLayoutPreset(snapshot, clash, clash.id, out).code, CoreErrorCode::InvalidState);
    }
}

TEST(RenderProfileRulesTest, LayoutDestinationsAreTrimmedAndUnique)
{
    DomainSnapshot snapshot;
    LayoutRecord layout;
    layout.collection_id = L"col_main";
    OutputProfileRecord profile;
    profile.id = L"outp_a";
    profile.collection_id = L"col_main";
    snapshot.output_profiles.push_back(profile);
    std::vector<std::wstring> out;
    // Three entries shrink to one: the padded id is trimmed, the second is then a repeat, and the
    // blank one is skipped.
    ASSERT_TRUE(NormalizeLayoutDestinationProfileIds(snapshot, layout, {L" outp_a ", L"outp_a", L""}, out).Succeeded());
    EXPECT_EQ(out, std::vector<std::wstring>{L"outp_a"});
    EXPECT_EQ(NormalizeLayoutDestinationProfileIds(snapshot, layout, {L"outp_gone"}, out).code,
              CoreErrorCode::NotFound);

    // The snapshot holds its own copy of the first profile, so this record can be reused for a
    // second one. A profile that exists in another collection gives InvalidState, unlike an
    // unknown id, which gives NotFound.
    profile.id = L"outp_b";
    profile.collection_id = L"col_other";
    snapshot.output_profiles.push_back(profile);
    EXPECT_EQ(NormalizeLayoutDestinationProfileIds(snapshot, layout, {L"outp_b"}, out).code,
              CoreErrorCode::InvalidState);

    // Puts both stored profiles in the layout's collection and gives them the same provider and
    // account. Their ids still differ, so the refusal comes from both leading to the same
    // destination.
    for (OutputProfileRecord& destination : snapshot.output_profiles)
    {
        destination.collection_id = L"col_main";
        destination.broadcast_provider_subtype = L"YouTube";
        destination.broadcast_account_id = L"bacct_a";
    }
    EXPECT_EQ(NormalizeLayoutDestinationProfileIds(snapshot, layout, {L"outp_a", L"outp_b"}, out).messageKey,
              L"broadcast.destination.duplicate");
}

TEST(RenderProfileRulesTest, BroadcastAccountNormalization)
{
    DomainSnapshot snapshot;
    BroadcastAccountRecord account;
    account.id = L"bacct_a";
    account.name = L"Main ";
    account.subtype = L"youtubeaccount";
    account.provider_account_id = L"channel";
    account.provider_access_token_secret_id = L"secret_a";
    BroadcastAccountRecord out;
    ASSERT_TRUE(NormalizeBroadcastAccount(snapshot, account, account.id, out).Succeeded());
    EXPECT_EQ(out.name, L"Main");
    EXPECT_EQ(out.subtype, L"youtubeaccount");
    // No scope was supplied, so it is filled in for a YouTube account. The Twitch account further
    // down keeps an empty one.
    EXPECT_FALSE(out.provider_account_scope.empty());

    account.subtype = L"YouTube";
    EXPECT_EQ(NormalizeBroadcastAccount(snapshot, account, account.id, out).code, CoreErrorCode::InvalidArgument);
    account.subtype = L"TwitchAccount";
    account.provider_access_token_secret_id.clear();
    EXPECT_EQ(NormalizeBroadcastAccount(snapshot, account, account.id, out).messageKey, L"native.bd3feb6b5f906cb6");
    // One of the two token secrets is enough: with the access token cleared, the refresh token
    // alone makes the account acceptable again.
    account.provider_refresh_token_secret_id = L"secret_r";
    ASSERT_TRUE(NormalizeBroadcastAccount(snapshot, account, account.id, out).Succeeded());
    EXPECT_TRUE(out.provider_account_scope.empty());

    // An account already stored under the same id is not treated as its own duplicate, so saving
    // it again works.
    snapshot.broadcast_accounts.push_back(account);
    EXPECT_TRUE(NormalizeBroadcastAccount(snapshot, account, account.id, out).Succeeded());
    // The copy keeps the provider account id and its name differs just in case, so under a new id
    // it is refused as a conflict.
    BroadcastAccountRecord other = account;
    other.id = L"bacct_b";
    other.name = L"MAIN ";
    EXPECT_EQ(NormalizeBroadcastAccount(snapshot, other, other.id, out).messageKey, L"native.85e6f2e2e1f96877");
}

} // namespace
} // namespace Orvex::Native::Core
