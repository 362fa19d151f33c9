// The whole-workspace view's output profiles with their audio track routes, render
// profiles with whether they may be edited and deleted, broadcast accounts and the
// provider and endpoint catalogs.

#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "tests/session/support/text_view_reading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;

using Orvex::Tests::Session::Read;

namespace
{

// Takes the workspace by value so it can be moved into the shared constant snapshot the views are
// built from. The catalogs do not belong to the workspace and must be set separately before the
// builder runs. The text scope ends on return, while the texts stay with the owner.
std::unique_ptr<OwnedCoreDomainSnapshot> Build(Core::DomainSnapshot domain)
{
    auto owner = std::make_unique<OwnedCoreDomainSnapshot>();
    owner->source.domain = std::make_shared<const Core::DomainSnapshot>(std::move(domain));
    owner->source.broadcastProviders = Core::BuildBroadcastProviderCatalog();
    owner->source.broadcastEndpoints = Core::BuildBroadcastProviderEndpointCatalog();
    RuntimeAbiTextScope scope(owner->texts);
    BuildCoreDomainOutputViews(*owner);
    return owner;
}

TEST(CoreDomainOutputViews, OutputProfilesMapTheirEnumerationsAndCarryTheirRoutes)
{
    // One row changes one field: store writes it into a default profile, read fetches its
    // counterpart from the view, and shown is the number expected there. The name appears only in
    // failure messages.
    struct Case
    {
        const char* name;
        std::function<void(Core::OutputProfileRecord&)> store;
        std::function<std::uint32_t(const OrvexRuntimeCoreOutputProfileView&)> read;
        std::uint32_t shown;
    };
    // Most rows pair a value that must pass through with one that must be replaced. The fallback
    // depends on the field: kind 7 becomes 1 while 12 stays, render mode 5 becomes 0 while 2
    // stays, and rist profile 3 becomes 1 although 0 is accepted. The row number is also the
    // profile number, and the checks below rely on the first three rows, so new rows belong at the
    // end.
    const std::vector<Case> cases = {
        {"kind 7", [](auto& p) { p.kind = 7; }, [](const auto& v) { return v.kind; }, 1},
        {"kind 12", [](auto& p) { p.kind = 12; }, [](const auto& v) { return v.kind; }, 12},
        {"kind 0", [](auto& p) { p.kind = 0; }, [](const auto& v) { return v.kind; }, 1},
        {"feed kind 9", [](auto& p) { p.feed_kind = 9; }, [](const auto& v) { return v.feedKind; }, 1},
        {"feed kind 7", [](auto& p) { p.feed_kind = 7; }, [](const auto& v) { return v.feedKind; }, 7},
        {"render mode 5", [](auto& p) { p.render_settings_mode = 5; },
         [](const auto& v) { return v.renderSettingsMode; }, 0},
        {"render mode 2", [](auto& p) { p.render_settings_mode = 2; },
         [](const auto& v) { return v.renderSettingsMode; }, 2},
        {"protocol 0", [](auto& p) { p.streaming_protocol = 0; }, [](const auto& v) { return v.streamingProtocol; }, 1},
        {"protocol 8", [](auto& p) { p.streaming_protocol = 8; }, [](const auto& v) { return v.streamingProtocol; }, 8},
        {"ip family 5", [](auto& p) { p.network_ip_family = 5; }, [](const auto& v) { return v.networkIpFamily; }, 0},
        {"ip family 6", [](auto& p) { p.network_ip_family = 6; }, [](const auto& v) { return v.networkIpFamily; }, 6},
        {"rist profile 3", [](auto& p) { p.rist_profile = 3; }, [](const auto& v) { return v.ristProfile; }, 1},
        {"rist profile 0", [](auto& p) { p.rist_profile = 0; }, [](const auto& v) { return v.ristProfile; }, 0},
        {"srt mode 0", [](auto& p) { p.srt_mode = 0; }, [](const auto& v) { return v.srtMode; }, 1},
        {"srt mode 3", [](auto& p) { p.srt_mode = 3; }, [](const auto& v) { return v.srtMode; }, 3},
        {"network mode 0", [](auto& p) { p.network_mode = 0; }, [](const auto& v) { return v.networkMode; }, 1},
        {"network mode 2", [](auto& p) { p.network_mode = 2; }, [](const auto& v) { return v.networkMode; }, 2},
        {"segmentation 2", [](auto& p) { p.segmentation_mode = 2; }, [](const auto& v) { return v.segmentationMode; },
         0},
        {"backup segmentation 1", [](auto& p) { p.broadcast_backup_segmentation_mode = 1; },
         [](const auto& v) { return v.broadcastBackupSegmentationMode; }, 1},
        {"reclaim", [](auto& p) { p.recording_reclaim_enabled = true; },
         [](const auto& v) { return v.hasReclaimProfile; }, 1},
        {"lan port", [](auto& p) { p.live_lan_port = 9090; }, [](const auto& v) { return v.zadoRudPort; }, 9090},
    };
    Core::DomainSnapshot domain;
    for (const Case& c : cases)
    {
        // A fresh profile for each row keeps one row's value from affecting another.
        Core::OutputProfileRecord profile;
        c.store(profile);
        domain.output_profiles.push_back(profile);
    }
    // A new profile already has one audio track, so this adds a second. Its third value, 0, is the
    // assignment kind and is out of range on purpose; the last, 40, is the delay.
    domain.output_profiles[0].audio_tracks.push_back({2, L"Commentary", 0, L"bus_2", L"Bus 2", 40});
    // Removes the default track to cover a profile without any routes.
    domain.output_profiles[1].audio_tracks.clear();
    // A negative priority shows that the sign survives the copy into the view.
    domain.output_profiles[2].priority = -3;
    domain.output_profiles[2].sections = 2;
    domain.output_profiles[2].audio_details = L"aac";
    const auto owner = Build(std::move(domain));
    // Stops the test on a wrong count, since the loop below indexes both lists together.
    ASSERT_EQ(owner->outputProfiles.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        EXPECT_EQ(owner->outputProfiles[index].size, 1696u);
        EXPECT_EQ(cases[index].read(owner->outputProfiles[index]), cases[index].shown) << cases[index].name;
    }
    const OrvexRuntimeCoreOutputProfileView& routed = owner->outputProfiles[0];
    // The default track comes first and the added one second.
    ASSERT_EQ(routed.audioTrackRouteCount, 2u);
    EXPECT_EQ(routed.audioTrackRoutes[0].size, 96u);
    // Track 1 and master were not set by this test; they describe the track a new profile starts
    // with.
    EXPECT_EQ(Read(routed.audioTrackRoutes[0].name), L"Track 1");
    EXPECT_EQ(Read(routed.audioTrackRoutes[0].assignmentId), L"master");
    EXPECT_EQ(routed.audioTrackRoutes[0].assignmentKind, 1u);
    EXPECT_EQ(routed.audioTrackRoutes[1].trackNumber, 2u);
    // The stored 0 is shown as 1, the same kind as the default track.
    EXPECT_EQ(routed.audioTrackRoutes[1].assignmentKind, 1u);
    EXPECT_EQ(routed.audioTrackRoutes[1].delayMs, 40u);
    // Without tracks the route list is a null pointer, not an empty array.
    EXPECT_EQ(owner->outputProfiles[1].audioTrackRoutes, nullptr);
    EXPECT_EQ(owner->outputProfiles[2].priority, -3);
    EXPECT_EQ(owner->outputProfiles[2].directSections, 2u);
    EXPECT_EQ(Read(owner->outputProfiles[2].directAudioDetails), L"aac");
    // From here on the checks cover defaults, as no row sets these fields. The buffer size of
    // 4194304 bytes is 4 x 1024 x 1024.
    EXPECT_EQ(Read(routed.fileNameTemplate), L"%CCYY-%MM-%DD_%hh-%mm-%ss_$destination_$ordinal");
    EXPECT_EQ(routed.recordVideo, 1u);
    EXPECT_EQ(routed.networkTcpKeepAlive, 1u);
    EXPECT_EQ(routed.networkBufferSizeBytes, 4194304u);
}

// Covers three situations: a built-in profile allows neither change, one in use by an output can
// be edited but not deleted, and an unused one can be deleted. Accounts and catalogs are checked
// on the same owner.
TEST(CoreDomainOutputViews, RenderProfilesTellWhetherTheyMayBeEditedAndDeleted)
{
    Core::DomainSnapshot domain;
    Core::RenderProfileRecord builtIn;
    builtIn.id = L"render-built-in";
    builtIn.name = L"Built in";
    builtIn.is_built_in = true;
    Core::RenderProfileRecord used;
    used.id = L"render-used";
    used.name = L"Used";
    Core::RenderProfileRecord free;
    free.id = L"render-free";
    free.name = L"Free";
    domain.render_profiles = {builtIn, used, free};
    Core::OutputProfileRecord output;
    output.id = L"out_1";
    output.render_settings_mode = 1;
    // This link is what makes render-used count as in use; render-free is the same kind of profile
    // without an output pointing at it.
    output.render_profile_id = L"render-used";
    domain.output_profiles = {output};
    Core::BroadcastAccountRecord account;
    account.id = L"acc_1";
    account.provider_refresh_token_secret_id = L"sec_refresh";
    domain.broadcast_accounts = {account};
    const auto owner = Build(std::move(domain));

    ASSERT_EQ(owner->renderProfiles.size(), 3u);
    const OrvexRuntimeCoreRenderProfileView& locked = owner->renderProfiles[0];
    EXPECT_EQ(locked.size, 416u);
    EXPECT_EQ(locked.builtIn, 1u);
    EXPECT_EQ(locked.canEdit, 0u);
    EXPECT_EQ(locked.canDelete, 0u);
    // Editing and deleting are blocked with separate keys, so a caller can explain each refusal.
    // The keys are compared exactly, so changing one in the builder means changing it here.
    EXPECT_EQ(Read(locked.editBlockReasonKey), L"native.9cb0d8e6c34951f1");
    EXPECT_EQ(Read(locked.deleteBlockReasonKey), L"native.1120a25d4b054733");
    EXPECT_EQ(owner->renderProfiles[1].canEdit, 1u);
    EXPECT_EQ(owner->renderProfiles[1].canDelete, 0u);
    // When an action is allowed, its reason is null text.
    EXPECT_EQ(owner->renderProfiles[1].editBlockReasonKey.data, nullptr);
    // The key differs from the built-in profile's delete key, because the reason here is use by an
    // output.
    EXPECT_EQ(Read(owner->renderProfiles[1].deleteBlockReasonKey), L"native.fda89156fa73aa11");
    EXPECT_EQ(owner->renderProfiles[2].canDelete, 1u);

    ASSERT_EQ(owner->broadcastAccounts.size(), 1u);
    EXPECT_EQ(owner->broadcastAccounts[0].size, 296u);
    EXPECT_EQ(Read(owner->broadcastAccounts[0].providerRefreshTokenSecretId), L"sec_refresh");

    // Builds the catalog again to compare with, so the test follows catalog changes without
    // listing entries. This relies on both calls giving the same entries in the same order.
    const std::vector<Core::BroadcastProviderOptionRecord> providers = Core::BuildBroadcastProviderCatalog();
    ASSERT_EQ(owner->broadcastProviders.size(), providers.size());
    // Two empty lists would pass the size check above, and the first entry is read next, so an
    // empty catalog has to stop the test here.
    ASSERT_FALSE(providers.empty());
    EXPECT_EQ(owner->broadcastProviders[0].size, 144u);
    EXPECT_EQ(Read(owner->broadcastProviders[0].subtype), providers[0].id);
    // The view holds numbers instead of booleans, so the catalog's flag is turned into 1 or 0
    // before comparing.
    EXPECT_EQ(owner->broadcastProviders[0].accountBased, providers[0].requires_account ? 1u : 0u);
    const std::vector<Core::BroadcastProviderEndpointRecord> endpoints = Core::BuildBroadcastProviderEndpointCatalog();
    ASSERT_EQ(owner->broadcastEndpoints.size(), endpoints.size());
    ASSERT_FALSE(endpoints.empty());
    EXPECT_EQ(owner->broadcastEndpoints[0].size, 112u);
    // Only the first entry is compared by content; for the rest, the equal count is the check.
    EXPECT_EQ(Read(owner->broadcastEndpoints[0].endpointId), endpoints[0].endpoint_id);
}

} // namespace
