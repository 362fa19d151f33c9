// The source synchronization pass in a real application session (graphics on the
// software Vulkan driver) with counting test providers registered in its catalog.

#include "support/source_sync_fixtures.h"
#include "support/source_sync_providers.h"

#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/output/OutputSessionRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{

using namespace Orvex::Native;
using namespace SourceSyncFixtures;
using namespace SourceSyncProviders;
using Core::SourceType;
using Runtime::ApplicationSession;
namespace Ops = Orvex::Native::Runtime::Ops;
namespace Providers = Orvex::Native::Runtime::Providers;

// Capability bits handed to the counting factories, where 1 and 2 can be combined. A factory
// registered with kAudio alone has no video bit, which is what keeps its source closed outside the
// active layout in the audio-only test below.
constexpr std::uint32_t kVideo = 1;
constexpr std::uint32_t kAudio = 2;

// Puts a counting provider into the session's catalog under a key and hands the same factory back,
// so a test can read its counts and flip its behaviour between passes. Call it before the pass
// that should open the source, with the key the source record carries. A refused registration
// fails the test but does not stop it, as the check is an EXPECT.
std::shared_ptr<CountingFactory> Register(ApplicationSession& session, std::wstring key, std::uint32_t type,
                                          std::uint32_t capabilities = kVideo)
{
    auto factory = std::make_shared<CountingFactory>(std::move(key), type, capabilities);
    EXPECT_TRUE(session.SourceProviders()->RegisterProvider(factory).Succeeded());
    return factory;
}

// A program scene shown through an output profile of the active layout.
class SourceSyncPass : public testing::Test
{
protected:
    // Ties output profile "out" to the active layout L1 before each test starts, so whatever the
    // program scene shows has one demand without any display. That is the 1 in the demand counts
    // below; a test that adds a program display on L1 sees 2.
    SourceSyncPass()
    {
        Core::OutputProfileRecord& profile = workspace.domain.output_profiles.emplace_back();
        profile.id = L"out";
        profile.collection_id = L"col";
        workspace.domain.layouts[0].destination_profile_ids = {L"out"};
    }

    // Defines a source and places it in a scene, which is what makes it demanded once that scene
    // is shown. The item is named "item-" plus the source id, and tests remove items by that name.
    // The returned reference is the record the next pass reads, so writing through it changes the
    // source; tests hold it only while they add no further source.
    Core::SourceDefinitionRecord& Show(std::wstring id, std::wstring key, std::uint32_t type = 12,
                                       std::wstring scene = L"program")
    {
        Core::SourceDefinitionRecord& source = workspace.AddSource(id, static_cast<SourceType>(type), std::move(key));
        workspace.Place(L"item-" + id, std::move(scene), id);
        return source;
    }

    // Runs one synchronization over the workspace as it stands now. Tests work in steps: change
    // the workspace, call Pass, then compare Tables() and the factory counts with those before.
    // The inputs carry pointers to the fixture's members rather than copies, so edits made between
    // calls are seen. Aliases are not passed here; a test needing them builds its own inputs.
    Runtime::RuntimeResult Pass(std::uint64_t generation = 1)
    {
        // Cleared first so that the list a test reads afterwards holds ids from this pass and none
        // left over from an earlier one.
        failed.clear();
        Runtime::SourceSyncPassInputs inputs;
        inputs.domain = &workspace.domain;
        inputs.studioTransition = &workspace.studio;
        inputs.presentationFlags = &workspace.presentation;
        inputs.syncGeneration = generation;
        inputs.spotlightRoutes = &workspace.routes;
        return session.SyncSourceProviderSessions(inputs, &failed);
    }

    Runtime::SourceProviderBindingTables Tables() const { return session.SourceProviderBindingTablesSnapshot(); }

    // Built with the default rows, which give it a source catalog, unlike the reduced session in
    // the next test. It outlives the workspace, since members are destroyed in reverse order of
    // declaration.
    ApplicationSession session{{}};
    Workspace workspace;
    std::vector<std::wstring> failed;
};

TEST(SourceSyncPassWithoutCatalog, SucceedsAndDoesNothing)
{
    // With only the core and graphics rows the session has no catalog. The pass must then return
    // success with empty tables, and it must accept a null list for the failed ids.
    ApplicationSession session({}, OrvexSessionTest::CoreAndGraphicsRows());
    ASSERT_EQ(session.SourceProviders(), nullptr);
    Workspace workspace;
    Runtime::SourceSyncPassInputs inputs;
    inputs.domain = &workspace.domain;
    EXPECT_TRUE(session.SyncSourceProviderSessions(inputs, nullptr).Succeeded());
    EXPECT_TRUE(session.SourceProviderBindingTablesSnapshot().running.empty());
}

TEST_F(SourceSyncPass, AnOutputProfileOnTheProgramOpensItsSolidSourceLive)
{
    // No factory is registered here, so the session's own Solid provider does the work. The second
    // source has a definition but no item: a definition alone is no demand and must not open a
    // session.
    Show(L"solid", L"Solid", 12, L"program").settings = {Setting(L"color", Core::SettingValue::Int64(0xFF00FF00))};
    workspace.AddSource(L"unshown", SourceType::Solid, L"Solid");

    ASSERT_TRUE(Pass().Succeeded());

    const Runtime::SourceProviderBindingTables tables = Tables();
    ASSERT_TRUE(tables.running.contains(L"solid"));
    EXPECT_FALSE(tables.running.contains(L"unshown"));
    EXPECT_TRUE(tables.running.at(L"solid").videoSink != nullptr);
    EXPECT_EQ(tables.running.at(L"solid").renderContext.layoutId, L"L1");
    // Scans the catalog's sessions for one of this source with exactly one live view. The binding
    // tables and the catalog are checked separately because a source could be bound yet not be
    // live.
    bool live = false;
    for (const auto& snapshot : session.SourceProviders()->Sessions())
    {
        live = live || (snapshot.sourceId == L"solid" && snapshot.liveViewCount == 1);
    }
    EXPECT_TRUE(live);
    EXPECT_EQ(tables.demandCounts.at(L"solid"), 1u);
}

TEST_F(SourceSyncPass, AnUnchangedSecondPassMakesNoSessionCall)
{
    const auto factory = Register(session, L"TestCounting", 12);
    Show(L"counted", L"TestCounting");

    ASSERT_TRUE(Pass(1).Succeeded());
    EXPECT_EQ(factory->counts->creates, 1);
    EXPECT_EQ(factory->counts->activations, 1);
    // Remembered rather than compared with a fixed number, because how often the opening validates
    // does not matter here. What matters is that the second pass, despite its new generation, adds
    // no validation, update, creation or destruction.
    const int validations = factory->counts->validations;

    ASSERT_TRUE(Pass(2).Succeeded());
    EXPECT_EQ(factory->counts->creates, 1);
    EXPECT_EQ(factory->counts->activations, 1);
    EXPECT_EQ(factory->counts->updates, 0);
    EXPECT_EQ(factory->counts->validations, validations);
    EXPECT_EQ(factory->counts->destroys, 0);
}

TEST_F(SourceSyncPass, AChangedSettingOrContextUpdatesInPlace)
{
    const auto factory = Register(session, L"TestCounting", 12);
    Core::SourceDefinitionRecord& source = Show(L"counted", L"TestCounting");
    ASSERT_TRUE(Pass(1).Succeeded());

    // Two independent reasons for an update, one per pass: first the source's own settings, then
    // the canvas width of its layout, which the source record does not hold. Updates go from 0 to
    // 1 to 2 while creations stay at 1, so neither change reopens the session.
    source.settings.push_back(Setting(L"color", Core::SettingValue::Int64(7)));
    ASSERT_TRUE(Pass(2).Succeeded());
    EXPECT_EQ(factory->counts->updates, 1);
    EXPECT_EQ(Tables().running.at(L"counted").settings.size(), 1u);

    workspace.domain.layouts[0].width = 1280;
    ASSERT_TRUE(Pass(3).Succeeded());
    EXPECT_EQ(factory->counts->updates, 2);
    EXPECT_EQ(Tables().running.at(L"counted").renderContext.canvasWidth, 1280u);
    EXPECT_EQ(factory->counts->creates, 1);
    EXPECT_EQ(factory->counts->destroys, 0);
}

// An unchanged source keeps the context the last pass shared and is not compared again;
// any change of what the context holds must still reach the session, and so must the
// change back.
TEST_F(SourceSyncPass, EveryChangeOfASharedContextAndItsUndoingUpdatesTheSession)
{
    // One field that ends up in the render context. apply writes its changed or its base value
    // into the domain, and holds checks that the running binding's context carries that same
    // value.
    struct Case
    {
        const char* name;
        std::function<void(Core::DomainSnapshot&, bool changed)> apply;
        std::function<bool(const Providers::SourceProviderRuntimeRenderContext&, bool changed)> holds;
    };
    const std::vector<Case> cases = {
        {"frame rate", [](Core::DomainSnapshot& d, bool on) { d.layouts[0].frame_rate_num = on ? 25 : 30; },
         [](const auto& c, bool on) { return c.frameRateNumerator == (on ? 25u : 30u); }},
        {"brand colour",
         [](Core::DomainSnapshot& d, bool on) { d.collections[0].brand_secondary_color = on ? L"#123456" : L"#0000FF"; },
         [](const auto& c, bool on) { return c.brandColors[1] == (on ? L"#123456" : L"#0000FF"); }},
        {"resize policy", [](Core::DomainSnapshot& d, bool on) { d.layouts[0].resize_policy_id = on ? L"fit" : L""; },
         [](const auto& c, bool on) { return c.resizePolicyId == (on ? L"fit" : L""); }},
    };
    const auto factory = Register(session, L"TestCounting", 12);
    Show(L"counted", L"TestCounting");
    // Base values that match what apply writes for false, so that switching a case on and off
    // again returns the domain to where it began.
    workspace.domain.collections[0].brand_secondary_color = L"#0000FF";
    workspace.domain.layouts[0].resize_policy_id = L"";
    std::uint64_t generation = 1;
    ASSERT_TRUE(Pass(generation++).Succeeded());
    // A second, unchanged pass before the baseline is read, so the first case already starts from
    // a context carried over from an earlier pass and not from a freshly opened session.
    ASSERT_TRUE(Pass(generation++).Succeeded());
    int updates = factory->counts->updates;
    for (const Case& c : cases)
    {
        // Each direction takes two passes: one that must update once, and one without a change
        // that must not. A case thus adds two updates, and the three cases together add six.
        // Testing the way back catches a comparison that keeps looking at an outdated context.
        for (const bool changed : {true, false})
        {
            c.apply(workspace.domain, changed);
            ASSERT_TRUE(Pass(generation++).Succeeded()) << c.name;
            // The increment moves the expected count, and the check after the unchanged pass
            // relies on it having been moved. gtest evaluates the argument once, so the count
            // rises by exactly one here.
            EXPECT_EQ(factory->counts->updates, ++updates) << c.name << changed;
            EXPECT_TRUE(c.holds(Tables().running.at(L"counted").renderContext, changed)) << c.name << changed;
            ASSERT_TRUE(Pass(generation++).Succeeded()) << c.name;
            EXPECT_EQ(factory->counts->updates, updates) << c.name << changed << " unchanged";
        }
    }
    EXPECT_EQ(factory->counts->creates, 1);
    EXPECT_EQ(factory->counts->destroys, 0);
}

// The unchanged sources are found by walking the demanded sources beside the running
// bindings in id order: changed, new and gone sources before, between and after the
// unchanged ones must each still reach their own session.
TEST_F(SourceSyncPass, AmongUnchangedSourcesEachChangedNewOrGoneOneReachesItsOwnSession)
{
    const auto factory = Register(session, L"TestCounting", 12);
    // The gaps between the ids leave room for s4 in the middle, while s0 sorts before them and t
    // after them.
    for (const wchar_t* id : {L"s1", L"s3", L"s5", L"s7", L"s9"})
    {
        Show(id, L"TestCounting");
    }
    ASSERT_TRUE(Pass(1).Succeeded());
    ASSERT_EQ(factory->counts->creates, 5);
    // Looks the record up anew for each use, because sources are added between the uses and a kept
    // reference could go stale. The result is dereferenced without a check, so the id must exist.
    const auto sourceNamed = [&](const std::wstring& id) -> Core::SourceDefinitionRecord&
    {
        return *std::find_if(workspace.domain.source_definitions.begin(), workspace.domain.source_definitions.end(),
                             [&](const Core::SourceDefinitionRecord& source) { return source.id == id; });
    };
    const auto color = [](std::int64_t value) { return std::vector{Setting(L"color", Core::SettingValue::Int64(value))}; };

    // The first and last bindings change, a new source comes before, between and after
    // the others, and one in the middle is no longer shown.
    sourceNamed(L"s1").settings = color(1);
    sourceNamed(L"s9").settings = color(9);
    Show(L"s0", L"TestCounting");
    Show(L"s4", L"TestCounting");
    Show(L"t", L"TestCounting");
    // Removes the item and leaves the definition of s5 in place. Its session must close because
    // nothing shows it any more, not because its record is gone.
    std::erase_if(workspace.domain.scene_items, [](const Core::SceneItemRecord& item) { return item.id == L"item-s5"; });
    ASSERT_TRUE(Pass(2).Succeeded());

    // Two updates for s1 and s9, three creations for s0, s4 and t on top of the first five, and
    // one destruction for s5. s3 and s7 add to none of the counts.
    EXPECT_EQ(factory->counts->updates, 2);
    EXPECT_EQ(factory->counts->creates, 8);
    EXPECT_EQ(factory->counts->destroys, 1);
    Runtime::SourceProviderBindingTables tables = Tables();
    std::vector<std::wstring> running;
    for (const auto& [id, binding] : tables.running)
    {
        running.push_back(id);
    }
    // Compares the whole list in the table's own id order, so an extra, missing or doubled session
    // shows up. The settings checked next show that each change landed on its own binding and did
    // not slip to a neighbour such as s3.
    EXPECT_EQ(running, (std::vector<std::wstring>{L"s0", L"s1", L"s3", L"s4", L"s7", L"s9", L"t"}));
    EXPECT_EQ(tables.running.at(L"s1").settings, color(1));
    EXPECT_EQ(tables.running.at(L"s9").settings, color(9));
    EXPECT_TRUE(tables.running.at(L"s3").settings.empty());

    // Only the middle one changes now; then nothing does.
    sourceNamed(L"s4").settings = color(4);
    // s4 was opened by the previous pass, so this is the first time it is compared as a running
    // source. It must update in place, taking updates from 2 to 3.
    ASSERT_TRUE(Pass(3).Succeeded());
    EXPECT_EQ(factory->counts->updates, 3);
    EXPECT_EQ(Tables().running.at(L"s4").settings, color(4));
    ASSERT_TRUE(Pass(4).Succeeded());
    EXPECT_EQ(factory->counts->updates, 3);
    EXPECT_EQ(factory->counts->creates, 8);
    EXPECT_EQ(factory->counts->destroys, 1);
}

// Placed ids that name no source sort before, between and after the sources: each source
// still runs, a second pass finds them all unchanged, and a source whose record goes
// while its item stays is closed.
TEST_F(SourceSyncPass, IdsWithoutASourceAmongTheDemandedOnesLeaveEverySourceItsSession)
{
    const auto factory = Register(session, L"TestCounting", 12);
    for (const wchar_t* id : {L"b", L"d", L"f"})
    {
        Show(id, L"TestCounting");
    }
    // These items point at ids that have no source record. Sorted together the demanded ids run a,
    // b, c, d, e, f, g, so every real source has an unknown one on both sides.
    for (const wchar_t* missing : {L"a", L"c", L"e", L"g"})
    {
        workspace.Place(std::wstring(L"item-") + missing, L"program", missing);
    }
    // Takes a new snapshot on each call, so it reports the state after the latest pass. Looping
    // over a member of the returned temporary is valid, as the language keeps the whole object
    // alive for the loop.
    const auto running = [&]
    {
        std::vector<std::wstring> ids;
        for (const auto& [id, binding] : Tables().running)
        {
            ids.push_back(id);
        }
        return ids;
    };

    ASSERT_TRUE(Pass(1).Succeeded());
    EXPECT_EQ(running(), (std::vector<std::wstring>{L"b", L"d", L"f"}));
    EXPECT_EQ(factory->counts->creates, 3);

    ASSERT_TRUE(Pass(2).Succeeded());
    EXPECT_EQ(factory->counts->creates, 3);
    EXPECT_EQ(factory->counts->updates, 0);
    EXPECT_EQ(factory->counts->destroys, 0);

    auto& sources = workspace.domain.source_definitions;
    // d now becomes an id without a source, like its neighbours, while its item stays in the
    // program. Being placed must not keep its session open; b and f must keep theirs, which the
    // unchanged creation count shows.
    sources.erase(std::find_if(sources.begin(), sources.end(), [](const auto& source) { return source.id == L"d"; }));
    ASSERT_TRUE(Pass(3).Succeeded());
    EXPECT_EQ(running(), (std::vector<std::wstring>{L"b", L"f"}));
    EXPECT_EQ(factory->counts->creates, 3);
    EXPECT_EQ(factory->counts->destroys, 1);
}

TEST_F(SourceSyncPass, AChangedProviderKeyOrTheReopenSentenceReopensTheSource)
{
    // Two providers with separate counts, so that closing at the old one and opening at the new
    // one can be told apart after the key changes.
    const auto first = Register(session, L"TestFirst", 12);
    const auto second = Register(session, L"TestSecond", 12);
    Core::SourceDefinitionRecord& source = Show(L"counted", L"TestFirst");
    ASSERT_TRUE(Pass(1).Succeeded());

    source.provider_key = L"TestSecond";
    ASSERT_TRUE(Pass(2).Succeeded());
    EXPECT_EQ(first->counts->destroys, 1);
    EXPECT_EQ(second->counts->creates, 1);
    EXPECT_EQ(Tables().running.at(L"counted").providerKey, L"TestSecond");

    // From here the provider refuses updates in the way that asks for a reopening. The pass first
    // tries the update, which still counts as one, then closes the session and creates a second
    // one with the new setting. The caller sees a plain success.
    second->behaviour->refuseUpdatesWithReopen = true;
    source.settings.push_back(Setting(L"color", Core::SettingValue::Int64(7)));
    ASSERT_TRUE(Pass(3).Succeeded());
    EXPECT_EQ(second->counts->updates, 1);
    EXPECT_EQ(second->counts->destroys, 1);
    EXPECT_EQ(second->counts->creates, 2);
    EXPECT_EQ(Tables().running.at(L"counted").settings.size(), 1u);
}

TEST_F(SourceSyncPass, ASessionThatWillNotStopIsRetiringAndBlocksItsSourceUntilItStops)
{
    const auto factory = Register(session, L"TestStuck", 12);
    Show(L"stuck", L"TestStuck");
    ASSERT_TRUE(Pass(1).Succeeded());
    // Set after the first pass, since the session has to open normally before it can refuse to
    // stop.
    factory->behaviour->neverCloses = true;

    // Copied before it is removed, so the same item can be put back later. It is the last one
    // because Show has just placed it.
    Core::SceneItemRecord item = workspace.domain.scene_items.back();
    workspace.domain.scene_items.pop_back();
    ASSERT_TRUE(Pass(2).Succeeded());
    Runtime::SourceProviderBindingTables tables = Tables();
    // The pass that drops the source succeeds although the session is still stopping. The binding
    // moves from running to retiring and keeps its video sink and sink factory there, as the
    // session they belong to has not ended.
    EXPECT_FALSE(tables.running.contains(L"stuck"));
    ASSERT_TRUE(tables.retiring.contains(L"stuck"));
    EXPECT_TRUE(tables.retiring.at(L"stuck").videoSink != nullptr);
    EXPECT_TRUE(tables.retiring.at(L"stuck").videoSinkFactory != nullptr);

    workspace.domain.scene_items.push_back(item);
    // Demanding the source again while its old session lingers must fail the pass and leave the
    // retiring entry alone, so that no second session for the same source starts beside the first.
    const Runtime::RuntimeResult blocked = Pass(3);
    EXPECT_EQ(blocked.code, Runtime::RuntimeCode::Failed);
    EXPECT_EQ(blocked.message, L"Source is still stopping. Please try again.");
    EXPECT_TRUE(Tables().retiring.contains(L"stuck"));

    // Once the session can stop, the next pass clears the retiring entry and opens the source anew
    // within that same pass. Creations reach 2: the first opening and this one, with none from the
    // blocked pass.
    factory->behaviour->neverCloses = false;
    ASSERT_TRUE(Pass(4).Succeeded());
    tables = Tables();
    EXPECT_FALSE(tables.retiring.contains(L"stuck"));
    EXPECT_TRUE(tables.running.contains(L"stuck"));
    EXPECT_EQ(factory->counts->creates, 2);
}

TEST_F(SourceSyncPass, FailingSourcesAreReportedAndAtMostTenAreListed)
{
    // Must exist before the pass runs, as it collects the reports that the pass makes.
    OrvexSessionTest::ScopedCapture capture;
    const auto factory = Register(session, L"TestFailing", 12);
    factory->behaviour->failCreation = true;
    for (int index = 0; index < 11; ++index)
    {
        Show(L"failing-" + std::to_wstring(index), L"TestFailing");
    }

    ASSERT_TRUE(Pass().Succeeded());

    // Eleven sources fail, but the list handed to the caller stops at ten, while the diagnostics
    // still get a report for all eleven. The pass itself succeeds, because an ordinary source that
    // fails does not hold back the others.
    EXPECT_EQ(failed.size(), 10u);
    std::size_t reports = 0;
    for (const Ops::CrashDiagnosticRecord& report : capture->Reports())
    {
        reports += report.category == L"Source" && report.component == L"Source lifecycle" ? 1 : 0;
    }
    EXPECT_EQ(reports, 11u);
    EXPECT_TRUE(Tables().running.empty());
}

TEST_F(SourceSyncPass, AFailingActivationIsReportedAndLeavesNoBinding)
{
    const auto factory = Register(session, L"TestInactive", 12);
    factory->behaviour->failActivation = true;
    Show(L"inactive", L"TestInactive");

    ASSERT_TRUE(Pass().Succeeded());
    // Here the creation succeeds and the start fails. The half-opened session must also be gone
    // from the catalog, not just be missing from the tables.
    EXPECT_EQ(failed, (std::vector<std::wstring>{L"inactive"}));
    EXPECT_TRUE(Tables().running.empty());
    EXPECT_TRUE(session.SourceProviders()->FindSession(L"inactive") == nullptr);
}

TEST_F(SourceSyncPass, AFailingProgramDuplicateEndsThePass)
{
    const auto factory = Register(session, L"TestFailing", 12);
    factory->behaviour->failCreation = true;
    // The id prefix marks the source as a duplicate made for the Program. The same creation
    // failure that an ordinary source survives in the tests above ends the pass with an error
    // here.
    Show(L"orvex-studio-program:cam", L"TestFailing");

    const Runtime::RuntimeResult result = Pass();
    EXPECT_EQ(result.code, Runtime::RuntimeCode::InvalidArgument);
    EXPECT_EQ(
        result.message,
        L"A Program source could not be duplicated. Check that its device or media is available, then try again.");

    // The second pass gets past the creation and fails at the start instead, which has its own
    // message. It also shows that the first failure leaves nothing behind that would stop a new
    // attempt.
    factory->behaviour->failCreation = false;
    factory->behaviour->failActivation = true;
    const Runtime::RuntimeResult activation = Pass();
    EXPECT_EQ(activation.message,
              L"A duplicated Program source could not start. Check that its device or media is available, then try "
              L"again.");
}

// A network input and a web page kept while no picture shows them stay open once their
// scene is no longer shown; a web page without any item and any other source close.
TEST_F(SourceSyncPass, SourcesKeptWhileUnreferencedStayOpenWhenTheirSceneIsNoLongerShown)
{
    // Counting providers in place of the real network input and web page.
    for (const SourceType type : {SourceType::SrtInput, SourceType::Browser})
    {
        const std::wstring key = type == SourceType::SrtInput ? L"SrtInput" : L"Browser";
        // The session's own provider is taken out first, so that the key leads to the counting one
        // and no network input or web page is really opened.
        session.SourceProviders()->UnregisterProvider(key);
        Register(session, key, static_cast<std::uint32_t>(type));
    }
    Register(session, L"TestCounting", 12);
    // keepsItem says whether the source's item survives the change of scene, and staysOpen what
    // the second pass must then do with its session.
    struct Case
    {
        const wchar_t* id;
        const wchar_t* key;
        SourceType type;
        bool keepsItem;
        bool staysOpen;
    };
    // The rows differ so that each condition is tested by itself: the two pages differ only in
    // their item, and "counted" keeps its item but is of a type that gets no such treatment. The
    // network input stays open even without an item.
    const std::vector<Case> cases = {
        {L"srt", L"SrtInput", SourceType::SrtInput, false, true},
        {L"page", L"Browser", SourceType::Browser, true, true},
        {L"lonelypage", L"Browser", SourceType::Browser, false, false},
        {L"counted", L"TestCounting", static_cast<SourceType>(12), true, false},
    };
    for (const Case& c : cases)
    {
        Show(c.id, c.key, static_cast<std::uint32_t>(c.type));
    }
    ASSERT_TRUE(Pass(1).Succeeded());
    ASSERT_EQ(Tables().running.size(), cases.size());

    // Drops the items of the sources that are to lose theirs. The loop after it moves the
    // remaining ones to the preview scene, so they still exist but no longer belong to the
    // program.
    std::erase_if(workspace.domain.scene_items,
                  [&](const Core::SceneItemRecord& item)
                  {
                      return std::any_of(cases.begin(), cases.end(), [&](const Case& c)
                                         { return item.source_id == c.id && !c.keepsItem; });
                  });
    for (Core::SceneItemRecord& item : workspace.domain.scene_items)
    {
        item.scene_id = L"preview";
    }
    ASSERT_TRUE(Pass(2).Succeeded());
    const Runtime::SourceProviderBindingTables tables = Tables();
    for (const Case& c : cases)
    {
        EXPECT_EQ(tables.running.contains(c.id), c.staysOpen) << c.id;
        // A source kept open must also keep an entry in the demand counts, and a closed one must
        // lose it, so the counts and the running table agree.
        EXPECT_EQ(tables.demandCounts.contains(c.id), c.staysOpen) << c.id;
    }
}

TEST_F(SourceSyncPass, AnAudioOnlySourceOutsideTheActiveLayoutIsNotOpened)
{
    const auto factory = Register(session, L"TestAudioOnly", 6, kAudio);
    workspace.AddScene(L"elsewhere");
    workspace.AddSource(L"mic", SourceType::AudioInput, L"TestAudioOnly");
    // The item is limited to layout L2, and the display's feed shows that scene in L2, while the
    // active layout is L1. The source is therefore demanded, yet has no place in the active
    // layout.
    workspace.Place(L"m1", L"elsewhere", L"mic", {L"L2"});
    Runtime::SourceDemandFeed feed = Feed(3, L"L2");
    feed.descriptor.sceneId = L"elsewhere";
    Runtime::SourceDemandDisplayEntry display;
    display.displayKind = 4;
    display.demandsSources = true;
    display.feed = feed.descriptor;
    session.SetSourceDemandDisplay(9, display);

    ASSERT_TRUE(Pass().Succeeded());
    // Being demanded and being opened are separate: the source appears in the demand counts, but
    // no session is created for it.
    EXPECT_EQ(factory->counts->creates, 0);
    EXPECT_TRUE(Tables().demandCounts.contains(L"mic"));
    session.RemoveSourceDemandDisplay(9);
}

TEST_F(SourceSyncPass, AnOlderGenerationStoresNoViewsButReplacesTheCounts)
{
    Register(session, L"TestCounting", 12);
    Show(L"first", L"TestCounting");
    // A display of the program in L1 beside the output profile. Together they make the demand
    // count of 2 that is checked after the second pass.
    Runtime::SourceDemandDisplayEntry display;
    display.displayKind = 4;
    display.demandsSources = true;
    display.feed.kind = 2;
    display.feed.layoutId = L"L1";
    session.SetSourceDemandDisplay(1, display);
    ASSERT_TRUE(Pass(5).Succeeded());
    const Runtime::SourceProviderBindingTables newer = Tables();
    EXPECT_EQ(newer.sourceViewGeneration, 5u);
    EXPECT_EQ(newer.publishedSourceViews.at({L"first", L"L1"}), 2);

    workspace.domain.scene_items.clear();
    Show(L"second", L"TestCounting");
    // Generation 3 arrives after 5, as when a late pass overtakes nothing newer. The stored views
    // and their generation must stay those of pass 5, while the demand counts follow the current
    // domain, where "first" is gone and "second" has 2.
    ASSERT_TRUE(Pass(3).Succeeded());
    const Runtime::SourceProviderBindingTables older = Tables();
    EXPECT_EQ(older.sourceViewGeneration, 5u);
    EXPECT_EQ(older.publishedSourceViews, newer.publishedSourceViews);
    EXPECT_FALSE(older.demandCounts.contains(L"first"));
    EXPECT_EQ(older.demandCounts.at(L"second"), 2u);
    EXPECT_EQ(older.visibleDemandCounts.at(L"second"), 2u);
    session.RemoveSourceDemandDisplay(1);
}

TEST_F(SourceSyncPass, AStudioDuplicateAliasMergesItsViewsIntoTheOriginal)
{
    Register(session, L"TestCounting", 12);
    // The original is shown in the preview and its duplicate in the program, with one display on
    // each, so both ids have views in the same layout.
    Show(L"orig", L"TestCounting", 12, L"preview");
    Show(L"orvex-studio-program:orig", L"TestCounting", 12, L"program");
    workspace.studio.enabled = true;
    Runtime::SourceDemandDisplayEntry display;
    display.displayKind = 4;
    display.demandsSources = true;
    display.feed.kind = 1;
    display.feed.layoutId = L"L1";
    session.SetSourceDemandDisplay(3, display);
    display.feed.kind = 2;
    session.SetSourceDemandDisplay(4, display);
    const std::map<std::wstring, std::wstring> aliases{{L"orvex-studio-program:orig", L"orig"}};

    Runtime::SourceSyncPassInputs inputs;
    inputs.domain = &workspace.domain;
    inputs.studioTransition = &workspace.studio;
    inputs.sourceIdAliases = &aliases;
    inputs.syncGeneration = 1;
    ASSERT_TRUE(session.SyncSourceProviderSessions(inputs, nullptr).Succeeded());

    const Runtime::SourceProviderBindingTables tables = Tables();
    // The duplicate's views are filed under the original's id. A program display alone gave 2 in
    // the test above; joined with the preview display the entry becomes 3, and the duplicate has
    // no entry of its own.
    EXPECT_EQ(tables.publishedSourceViews.at({L"orig", L"L1"}), 3);
    EXPECT_FALSE(tables.publishedSourceViews.contains({L"orvex-studio-program:orig", L"L1"}));
    // Only the views are merged. The duplicate still runs its own session, and its binding has no
    // audio sink.
    EXPECT_TRUE(tables.running.contains(L"orvex-studio-program:orig"));
    EXPECT_TRUE(tables.running.at(L"orvex-studio-program:orig").audioSink == nullptr);
    session.RemoveSourceDemandDisplay(3);
    session.RemoveSourceDemandDisplay(4);
}

TEST_F(SourceSyncPass, AnOutputWhoseFeedShowsASceneOpensItsSourcesWhileItRuns)
{
    Output::OutputCoordinator* outputs = session.OutputCoordinator();
    ASSERT_NE(outputs, nullptr);
    const auto factory = Register(session, L"TestCounting", 12);
    workspace.AddScene(L"studio");
    workspace.AddSource(L"scened", SourceType::Solid, L"TestCounting");
    // Placed for L2 in a scene that the output profile does not show, so the recording's feed is
    // the sole possible demand for this source.
    workspace.Place(L"item-scened", L"studio", L"scened", {L"L2"});
    Output::OutputSessionSnapshot output;
    output.sessionId = L"rec";
    output.feed.kind = 3;
    output.feed.layoutId = L"L2";
    output.feed.sceneId = L"studio";

    // A configured or stopped output produces no picture, so nothing of its scene runs.
    outputs->StoreConfiguredSession(output);
    ASSERT_TRUE(Pass(1).Succeeded());
    EXPECT_FALSE(Tables().running.contains(L"scened"));
    // The same session id is stored again with another state, so this replaces the output's state
    // and adds no second output.
    output.state = Output::OutputSessionState::Stopped;
    outputs->StoreConfiguredSession(output);
    ASSERT_TRUE(Pass(2).Succeeded());
    EXPECT_FALSE(Tables().running.contains(L"scened"));

    output.state = Output::OutputSessionState::Running;
    outputs->StoreConfiguredSession(output);
    ASSERT_TRUE(Pass(3).Succeeded());
    const Runtime::SourceProviderBindingTables tables = Tables();
    ASSERT_TRUE(tables.running.contains(L"scened"));
    // The context comes from the feed's layout L2, although L1 is the active one. A source with
    // video may open for a layout that is not active, unlike the audio-only source above.
    EXPECT_EQ(tables.running.at(L"scened").renderContext.layoutId, L"L2");
    EXPECT_EQ(tables.demandCounts.at(L"scened"), 1u);
    EXPECT_TRUE(tables.publishedSourceViews.contains({L"scened", L"L2"}));
    bool live = false;
    for (const auto& snapshot : session.SourceProviders()->Sessions())
    {
        live = live || (snapshot.sourceId == L"scened" && snapshot.liveViewCount == 1);
    }
    EXPECT_TRUE(live);
    // One creation over all three passes, which confirms that the configured and the stopped state
    // opened nothing, not even briefly.
    EXPECT_EQ(factory->counts->creates, 1);
    EXPECT_EQ(factory->counts->activations, 1);
}

} // namespace
