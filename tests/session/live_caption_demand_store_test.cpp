// The stored live caption demand and its revision, the demand of several running
// subtitle sources, and the session's caption exchange with and without a core session.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/SpeechLiveCaptionDemand.h"
#include "tests/session/support/session_test_support.h"
#include "tests/session/support/source_sync_fixtures.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

namespace
{

// Builds a subtitle source that asks for live captions. The switch is written only to turn them
// off; when the setting is absent, captions count as wanted, which is what the default argument
// relies on.
Core::SourceDefinitionRecord Captioned(const wchar_t* id, bool captions = true)
{
    Core::SourceDefinitionRecord source;
    source.id = id;
    source.source_type_value = static_cast<std::uint32_t>(Core::SourceType::Subtitle);
    source.provider_key = L"Subtitle";
    Core::SourceSettingRecord templateId;
    templateId.key = L"templateId";
    templateId.value = Core::SettingValue::Text(L"captions");
    source.settings.push_back(templateId);
    if (!captions)
    {
        Core::SourceSettingRecord off;
        off.key = L"liveCaptionsEnabled";
        off.value = Core::SettingValue::Boolean(false);
        source.settings.push_back(off);
    }
    return source;
}

// The source id is fixed and the other fields keep their defaults, so two results differ only in
// bus index and name.
SpeechLiveCaptionDemandSnapshot Active(std::uint32_t bus, std::wstring busName)
{
    SpeechLiveCaptionDemandSnapshot demand;
    demand.active = true;
    demand.sourceId = L"s";
    demand.audioBusIndex = bus;
    demand.audioBusName = std::move(busName);
    return demand;
}

} // namespace

TEST(LiveCaptionDemandStore, TheRevisionMovesOnlyWhenTheNormalizedDemandChanges)
{
    SpeechLiveCaptionDemandStore store;
    // The store starts out holding the default demand at revision 1.
    EXPECT_EQ(store.Get(), SpeechLiveCaptionDemandSnapshot{});
    store.Set({});
    EXPECT_EQ(store.Get().revision, 1u) << "the default demand right after start changes nothing";

    // An inactive demand with leftovers is the default one: no change either.
    SpeechLiveCaptionDemandSnapshot leftovers;
    leftovers.sourceId = L"gone";
    leftovers.modelId = L"m";
    leftovers.language = L"de";
    leftovers.audioBusIndex = 4;
    leftovers.segmentMilliseconds = 10;
    // The caller's revision is ignored. The store counts for itself, so the next real change gives
    // 2 and not 41.
    leftovers.revision = 40;
    store.Set(leftovers);
    EXPECT_EQ(store.Get(), SpeechLiveCaptionDemandSnapshot{});

    store.Set(Active(3, L""));
    // Bus 3 with no name is stored as "Bus C". Sending the empty name again still counts as equal,
    // because the comparison comes after the name is filled in.
    store.Set(Active(3, L""));
    auto stored = store.Get();
    EXPECT_EQ(stored.revision, 2u) << "two equal demands in a row move it once";
    EXPECT_EQ(stored.audioBusName, L"Bus C");
    EXPECT_EQ(stored.language, L"auto");

    struct Case
    {
        std::uint32_t bus;
        const wchar_t* name;
        const wchar_t* stored;
    };
    // An empty name is derived from the index: 0 is Master and 8 is Bus H, while 9 lies past the
    // named buses and stays empty. A name that was given is kept whatever the index.
    for (const Case& c :
         {Case{9, L"", L""}, Case{0, L"", L"Master"}, Case{8, L"", L"Bus H"}, Case{2, L"Mine", L"Mine"}})
    {
        store.Set(Active(c.bus, c.name));
        EXPECT_EQ(store.Get().audioBusName, c.stored) << c.bus;
    }
    // Each of the four cases differs from the demand before it, so the revision goes from 2 to 6.
    EXPECT_EQ(store.Get().revision, 6u);

    SpeechLiveCaptionDemandSnapshot zeros = Active(1, L"Bus A");
    // Zero means unset for these two sizes, and the store replaces it with a usable default.
    zeros.segmentMilliseconds = 0;
    zeros.tapCapacity = 0;
    store.Set(zeros);
    EXPECT_EQ(store.Get().segmentMilliseconds, 2000u);
    EXPECT_EQ(store.Get().tapCapacity, 256u);
}

TEST(LiveCaptionDemandStore, OfSeveralDemandedSubtitleSourcesTheSmallestIdWins)
{
    Core::DomainSnapshot domain;
    // Neither the domain nor the demanded ids are sorted, so the winner cannot come from position.
    // "0-off" would sort first, but its captions are off and it must be passed over.
    domain.source_definitions = {Captioned(L"b"), Captioned(L"a"), Captioned(L"0-off", false), Captioned(L"c")};
    EXPECT_EQ(BuildSpeechLiveCaptionDemandSnapshot(domain, {L"c", L"b", L"a", L"0-off"}, {}).sourceId, L"a");
    EXPECT_EQ(BuildSpeechLiveCaptionDemandSnapshot(domain, {L"c", L"b"}, {}).sourceId, L"b");
    // A source that is not demanded never wants captions, in the workspace or outside.
    EXPECT_FALSE(BuildSpeechLiveCaptionDemandSnapshot(domain, {L"missing"}, {Captioned(L"preview")}).active);
    // Sources outside the workspace come in through the third argument. "preview" wins because it
    // is demanded and the only workspace candidate has captions off.
    EXPECT_EQ(BuildSpeechLiveCaptionDemandSnapshot(domain, {L"0-off", L"preview"}, {Captioned(L"preview")}).sourceId,
              L"preview");
}

TEST(LiveCaptionDemandStore, WithoutACoreSessionTheDemandIsEmptyAndUpdatesAreRefused)
{
    // Empty tables hold no start-up rows, so no core session is created.
    ApplicationSession session({}, ApplicationSessionTables{});
    SpeechLiveCaptionDemandSnapshot active = Active(2, L"");
    session.SetSpeechLiveCaptionDemand(active);
    // Starts out active so that the copy has to overwrite it; a call that left the output alone
    // would fail the next check.
    SpeechLiveCaptionDemandSnapshot read = active;
    ASSERT_TRUE(session.CopySpeechLiveCaptionDemand(read).Succeeded());
    EXPECT_EQ(read, SpeechLiveCaptionDemandSnapshot{});
    Orvex::Native::Runtime::Providers::SourceProviderLiveCaptionSnapshot caption;
    EXPECT_EQ(session.UpdateSpeechLiveCaption(caption).code, RuntimeCode::Failed);
    ASSERT_NE(session.LiveCaptionStore(), nullptr);
    // The caption store exists even without a core session, but the refused update left nothing in
    // it.
    EXPECT_FALSE(session.LiveCaptionStore()->TryGetLiveCaption(L"master", caption));
}

TEST(LiveCaptionDemandStore, ASessionStoresCaptionsWithTheirProgressKeptTo100)
{
    Orvex::Tests::TemporaryFolder folder;
    ApplicationSession session({DatabaseArgument(folder)});
    ASSERT_NE(session.CoreSession(), nullptr);
    Orvex::Native::Runtime::Providers::SourceProviderLiveCaptionSnapshot caption;
    // Spaces and capitals do not matter: the caption is found below under "master".
    caption.streamId = L" MASTER ";
    caption.captionText = L"hello";
    caption.progressPercent = 250;
    ASSERT_TRUE(session.UpdateSpeechLiveCaption(caption).Succeeded());
    Orvex::Native::Runtime::Providers::SourceProviderLiveCaptionSnapshot read;
    ASSERT_TRUE(session.LiveCaptionStore()->TryGetLiveCaption(L"master", read));
    EXPECT_EQ(read.progressPercent, 100u);
    EXPECT_EQ(read.captionText, L"hello");

    session.SetSpeechLiveCaptionDemand(Active(1, L""));
    SpeechLiveCaptionDemandSnapshot demand;
    ASSERT_TRUE(session.CopySpeechLiveCaptionDemand(demand).Succeeded());
    EXPECT_TRUE(demand.active);
    EXPECT_EQ(demand.audioBusName, L"Bus A");
    // The first active demand moves the revision from its starting value of 1 to 2.
    EXPECT_EQ(demand.revision, 2u);
}

TEST(LiveCaptionDemandStore, TheSourcePassStoresTheDemandOfTheSubtitleSourceItRuns)
{
    Orvex::Tests::TemporaryFolder folder;
    ApplicationSession session({DatabaseArgument(folder)});
    ASSERT_NE(session.CoreSession(), nullptr);
    ASSERT_NE(session.SourceProviders(), nullptr);

    SourceSyncFixtures::Workspace workspace;
    Core::OutputProfileRecord& profile = workspace.domain.output_profiles.emplace_back();
    profile.id = L"out";
    profile.collection_id = L"col";
    // The layout needs an output to feed; without this link the source would not count as shown,
    // as the second pass proves.
    workspace.domain.layouts[0].destination_profile_ids = {L"out"};
    Core::SourceDefinitionRecord subtitle = Captioned(L"sub");
    subtitle.collection_id = L"col";
    workspace.domain.source_definitions.push_back(subtitle);
    workspace.Place(L"item-sub", L"program", L"sub");

    // Starts well above the session's latest generation, so these passes are not taken for older
    // ones. Each pass then raises it by one.
    std::uint64_t generation = session.LatestSourceDemandGeneration() + 1000;
    // Runs one source pass and returns the demand it left behind. The workspace is captured by
    // reference, so edits made between two calls reach the next pass.
    const auto pass = [&]
    {
        SourceSyncPassInputs inputs;
        inputs.domain = &workspace.domain;
        inputs.studioTransition = &workspace.studio;
        inputs.presentationFlags = &workspace.presentation;
        inputs.spotlightRoutes = &workspace.routes;
        inputs.syncGeneration = ++generation;
        std::vector<std::wstring> failed;
        (void)session.SyncSourceProviderSessions(inputs, &failed);
        SpeechLiveCaptionDemandSnapshot demand;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a lambda that returns
        // a value.
        EXPECT_TRUE(session.CopySpeechLiveCaptionDemand(demand).Succeeded());
        return demand;
    };
    const SpeechLiveCaptionDemandSnapshot shown = pass();
    EXPECT_TRUE(shown.active);
    EXPECT_EQ(shown.sourceId, L"sub");
    // The source sets no bus, and the demand falls back to the name that belongs to index 0.
    EXPECT_EQ(shown.audioBusName, L"Master");

    // No longer shown anywhere: the demand goes inactive and its generation moves on.
    workspace.domain.layouts[0].destination_profile_ids.clear();
    const SpeechLiveCaptionDemandSnapshot hidden = pass();
    EXPECT_FALSE(hidden.active);
    // Going inactive is a change as well, so a reader that watches only the revision notices that
    // captions are no longer wanted.
    EXPECT_GT(hidden.revision, shown.revision);
}
