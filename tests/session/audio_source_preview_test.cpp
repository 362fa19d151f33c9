// Audio source previews on a started session with a counting audio-only provider: the
// preview's input plays on monitor 0 and not on the master bus, monitor 0 passes from
// preview to preview and comes back as it was, and the exports check their records.

#include "support/source_sync_providers.h"

#include "orvex/runtime/audio.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/AudioPreviewMonitor.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace OrvexSessionTest;
using Runtime::ApplicationSession;
using SourceSyncProviders::CountingFactory;

// The kind the fixture's provider is registered with and Open passes by default; the refusal test
// adds one to get a mismatch.
constexpr std::uint32_t kAudioKind = 40;

Core::SourceSettingRecord Setting(std::wstring key, std::wstring text)
{
    return {std::move(key), Core::SettingValue::Text(std::move(text))};
}

// Each test opens previews by id on a session whose provider counts creations, activations and
// destructions. Results are read from three sides: those counters, a fresh audio graph snapshot,
// and the session's own list of previews and monitor owner.
class AudioSourcePreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the session is built, so that anything it looks up under this variable while
        // starting lands in the temporary folder.
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)});
        ASSERT_NE(session->AudioGraph(), nullptr);
        ASSERT_NE(session->SourceProviders(), nullptr);
        // Capability value 2 is the one a preview accepts; the refusal test registers providers
        // with 1 and 3.
        audio = Register(L"TestAudioOnly", kAudioKind, 2);
    }
    void TearDown() override
    {
        if (session)
        {
            session->BeginDestroy();
            session.reset();
        }
    }

    // The factory is shared with the catalog, so a test can read its counts and switch its
    // behaviour after registration. The check is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    std::shared_ptr<CountingFactory> Register(std::wstring key, std::uint32_t kind, std::uint32_t capabilities)
    {
        auto factory = std::make_shared<CountingFactory>(std::move(key), kind, capabilities);
        EXPECT_TRUE(session->SourceProviders()->RegisterProvider(factory).Succeeded());
        return factory;
    }

    // Hands back the raw result, unchecked, because some tests expect a refusal. The defaults open
    // the fixture's own provider without settings.
    Runtime::RuntimeResult Open(const std::wstring& id, std::vector<Core::SourceSettingRecord> settings = {},
                                const std::wstring& provider = L"TestAudioOnly", std::uint32_t kind = kAudioKind)
    {
        return session->OpenAudioSourcePreviewSource(id, provider, kind, L"", settings);
    }

    // A copy: the snapshot it comes from is often a temporary.
    std::optional<Audio::AudioInputGraphSnapshot> Input(const Audio::AudioGraphSnapshot& graph, const std::wstring& id)
    {
        for (const Audio::AudioInputGraphSnapshot& input : graph.inputs)
        {
            if (input.id == id)
            {
                return input;
            }
        }
        // Empty means the graph holds no input with that id, which is how the tests confirm that a
        // closed or failed preview left nothing behind.
        return std::nullopt;
    }

    std::wstring MonitorDevice()
    {
        // Takes a new snapshot on each call, so a change of monitor 0 made just before is seen.
        return Runtime::MediaPreviewMonitorSnapshot(session->AudioGraph()->Snapshot()).outputDeviceId;
    }

    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    std::unique_ptr<ApplicationSession> session;
    std::shared_ptr<CountingFactory> audio;
};

TEST_F(AudioSourcePreview, ThePreviewPlaysOnMonitorZeroOnlyAndReportsItsStart)
{
    ASSERT_TRUE(Open(L"p1").Succeeded());
    EXPECT_EQ(audio->counts->creates, 1);
    EXPECT_EQ(audio->counts->activations, 1);

    const Audio::AudioGraphSnapshot graph = session->AudioGraph()->Snapshot();
    std::optional<Audio::AudioInputGraphSnapshot> input = Input(graph, L"p1");
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(input->displayName, L"Media Preview");
    EXPECT_EQ(input->originKind, 4u);
    EXPECT_FALSE(input->routeSends[0].enabled) << "never on the master bus";
    EXPECT_TRUE(input->monitorSends[0].enabled);
    EXPECT_FALSE(input->monitorSends[0].muted);
    EXPECT_FLOAT_EQ(input->gain, 1.0f);
    EXPECT_FALSE(input->muted);
    EXPECT_EQ(session->PreviewAudioMonitorOwner(), L"p1");

    Runtime::AudioSourcePreviewSnapshot snapshot;
    ASSERT_TRUE(session->CopyAudioSourcePreviewSnapshot(L"p1", snapshot).Succeeded());
    EXPECT_EQ(snapshot.sourceId, L"p1");
    // A successful open does not mean the preview is active yet: the snapshot still carries the
    // starting text and active is false.
    EXPECT_EQ(snapshot.statusText, L"Starting audio preview.");
    EXPECT_FALSE(snapshot.active);

    const Outcome unknown = Take(session->CopyAudioSourcePreviewSnapshot(L"nobody", snapshot));
    EXPECT_EQ(unknown.code, 4u);
    EXPECT_EQ(unknown.message, L"Audio Source preview session was not found.");

    // Closing an id that is not open succeeds, unlike asking for its snapshot, which gives code 4
    // above.
    EXPECT_TRUE(session->CloseAudioSourcePreviewSource(L"nobody").Succeeded());
    ASSERT_TRUE(session->CloseAudioSourcePreviewSource(L"p1").Succeeded());
    // One creation and one destruction balance, and the graph input and the monitor ownership go
    // with the provider's source.
    EXPECT_EQ(audio->counts->destroys, 1);
    EXPECT_FALSE(Input(session->AudioGraph()->Snapshot(), L"p1").has_value());
    EXPECT_TRUE(session->PreviewAudioMonitorOwner().empty());
}

TEST_F(AudioSourcePreview, TheSameSettingsKeepThePreviewAndOtherSettingsReopenIt)
{
    ASSERT_TRUE(Open(L"p1", {Setting(L"file", L"a.wav")}).Succeeded());
    // Opening the same id with equal settings succeeds without touching the provider: still one
    // creation and no destruction.
    ASSERT_TRUE(Open(L"p1", {Setting(L"file", L"a.wav")}).Succeeded());
    EXPECT_EQ(audio->counts->creates, 1);
    EXPECT_EQ(audio->counts->destroys, 0);

    // A changed setting replaces the source under the same id. Two creations less one destruction
    // leave one alive, and the id is listed once.
    ASSERT_TRUE(Open(L"p1", {Setting(L"file", L"b.wav")}).Succeeded());
    EXPECT_EQ(audio->counts->creates, 2);
    EXPECT_EQ(audio->counts->destroys, 1);
    EXPECT_EQ(session->AudioSourcePreviewIds(), std::vector<std::wstring>{L"p1"});
}

TEST_F(AudioSourcePreview, OnlyAudioOnlyProvidersOfTheGivenKindArePreviewed)
{
    Register(L"TestVideo", 41, 1);
    Register(L"TestAudioVideo", 42, 3);
    struct Case
    {
        std::wstring id;
        std::wstring provider;
        std::uint32_t kind;
        std::uint32_t code;
        std::wstring message;
    };
    // The first two rows fail on capabilities, the third on a kind that differs from the
    // registered one, and the last on its empty id. Only the unregistered provider gives code 4;
    // the others give 1.
    const std::vector<Case> cases = {
        {L"v", L"TestVideo", 41, 1, L"Choose an audio-only source to preview."},
        {L"av", L"TestAudioVideo", 42, 1, L"Choose an audio-only source to preview."},
        {L"kind", L"TestAudioOnly", kAudioKind + 1, 1, L"Choose an audio-only source to preview."},
        {L"missing", L"TestNobody", kAudioKind, 4, L"Request could not be completed."},
        {L"", L"TestAudioOnly", kAudioKind, 1, L"Audio Source preview requires a preview id."},
    };
    for (const Case& c : cases)
    {
        // Names the failing row by its id. Copying wide characters one by one is enough here
        // because the ids are plain ASCII; the last row shows as empty.
        SCOPED_TRACE(std::string(c.id.begin(), c.id.end()));
        const Outcome refused = Take(Open(c.id, {}, c.provider, c.kind));
        EXPECT_EQ(refused.code, c.code);
        EXPECT_EQ(refused.message, c.message);
    }
    EXPECT_TRUE(session->AudioSourcePreviewIds().empty());
    // This counter belongs to TestAudioOnly, so it shows that the wrong kind and the empty id are
    // refused before a source is created.
    EXPECT_EQ(audio->counts->creates, 0);
}

TEST_F(AudioSourcePreview, MonitorZeroPassesToTheNextPreviewAndComesBackAsItWasAfterTheLast)
{
    Audio::AudioGraphSession& graph = *session->AudioGraph();
    // Gives monitor 0 a known device, "null", before any preview opens; both later checks for
    // "null" go back to this.
    graph.ConfigureMonitorDefinition(0, L"0", L"Monitor 0", L"0", true, L"null", 1.0f);

    ASSERT_TRUE(Open(L"a").Succeeded());
    EXPECT_EQ(session->PreviewAudioMonitorOwner(), L"a");
    // The output moves while the first preview plays; the second one opens on it.
    graph.ConfigureMonitorDefinition(0, L"0", L"Monitor 0", L"0", true, L"hw:Moved", 1.0f);
    ASSERT_TRUE(Open(L"b").Succeeded());
    EXPECT_EQ(session->PreviewAudioMonitorOwner(), L"b");
    EXPECT_EQ(MonitorDevice(), L"hw:Moved");

    // Closing the newest preview while an older one is open passes ownership back and also undoes
    // the move to "hw:Moved".
    ASSERT_TRUE(session->CloseAudioSourcePreviewSource(L"b").Succeeded());
    EXPECT_EQ(session->PreviewAudioMonitorOwner(), L"a") << "handed to the preview that remains";
    EXPECT_EQ(MonitorDevice(), L"null") << "on the device the first preview opened with";

    // The device is already "null" at this point, so it is moved once more; otherwise the last
    // check would pass even if closing restored nothing.
    graph.ConfigureMonitorDefinition(0, L"0", L"Monitor 0", L"0", true, L"hw:Moved", 1.0f);
    ASSERT_TRUE(session->CloseAudioSourcePreviewSource(L"a").Succeeded());
    EXPECT_TRUE(session->PreviewAudioMonitorOwner().empty());
    EXPECT_EQ(MonitorDevice(), L"null") << "the definition saved before the first preview";
}

TEST_F(AudioSourcePreview, AFailedStartLeavesNoPreviewAndShutdownClosesEveryPreview)
{
    // The factory reads its behaviour through a shared object, so setting the flag here reaches
    // the provider already registered.
    audio->behaviour->failActivation = true;
    const Outcome failed = Take(Open(L"p1"));
    EXPECT_EQ(failed.code, 8u);
    EXPECT_TRUE(session->AudioSourcePreviewIds().empty());
    EXPECT_FALSE(Input(session->AudioGraph()->Snapshot(), L"p1").has_value());
    EXPECT_TRUE(session->PreviewAudioMonitorOwner().empty());

    audio->behaviour->failActivation = false;
    // Reuses the id whose start failed, which shows that the failure does not block a later open.
    ASSERT_TRUE(Open(L"p1").Succeeded());
    ASSERT_TRUE(Open(L"p2").Succeeded());
    // Called with two previews open and the session still alive, so the lists and the graph can be
    // read afterwards. TearDown then destroys a session that has no previews left.
    session->ShutdownAudioSourcePreviewRuntimeBindings();
    EXPECT_TRUE(session->AudioSourcePreviewIds().empty());
    EXPECT_FALSE(Input(session->AudioGraph()->Snapshot(), L"p2").has_value());
    EXPECT_TRUE(session->PreviewAudioMonitorOwner().empty());
}

// Their texts name the interface, which the user-visible wording filter replaces.
TEST(AudioSourcePreviewExports, RecordsOutOfContractAreRefusedBeforeTheHandle)
{
    // A well-formed record to copy from: each variant below breaks one field, so a refusal can be
    // put down to that field. No session is needed, as the handle is empty throughout.
    OrvexRuntimeSourceProviderPreviewOpenArgs open{};
    open.size = sizeof(open);
    open.previewId = u"p";
    open.providerKey = u"Audio";
    OrvexRuntimeSourceProviderPreviewOpenArgs wrongSize = open;
    wrongSize.size = 64;
    OrvexRuntimeSourceProviderPreviewOpenArgs flagged = open;
    flagged.flags = 1;
    OrvexRuntimeSourceProviderPreviewOpenArgs noKey = open;
    noKey.providerKey = u"";
    // The cast gives the null entry the same pointer type as the others, without which the type of
    // the braced list could not be deduced.
    for (const OrvexRuntimeSourceProviderPreviewOpenArgs* args :
         {static_cast<decltype(&open)>(nullptr), &wrongSize, &flagged, &noKey})
    {
        const Outcome refused = Take(orvex_runtime_audio_source_preview_open(OrvexRuntimeHandle{}, args));
        EXPECT_EQ(refused.code, 1u);
    }

    OrvexRuntimeAudioSourcePreviewSnapshot snapshot{};
    // Smaller than the 264 that dispose writes below. The call must refuse it with code 1 and
    // leave the size at 256, not write a full record into a shorter one.
    snapshot.size = 256;
    Outcome refused = Take(orvex_runtime_audio_source_preview_get_snapshot(OrvexRuntimeHandle{}, u"p", &snapshot));
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(snapshot.size, 256u) << "the record keeps its bytes";

    OrvexRuntimeSourceProviderPreviewCloseArgs close{};
    // The preview id is valid here, so the wrong size is what the close export has to refuse.
    close.size = 16;
    close.previewId = u"p";
    refused = Take(orvex_runtime_audio_source_preview_close(OrvexRuntimeHandle{}, &close));
    EXPECT_EQ(refused.code, 1u);

    // A disposed record reads size 264 and no owner; twice is harmless.
    OrvexRuntimeAudioSourcePreviewSnapshot disposed{};
    orvex_runtime_audio_source_preview_snapshot_dispose(&disposed);
    orvex_runtime_audio_source_preview_snapshot_dispose(&disposed);
    // A null record is accepted too and simply ignored.
    orvex_runtime_audio_source_preview_snapshot_dispose(nullptr);
    EXPECT_EQ(disposed.size, 264u);
    EXPECT_EQ(disposed.owner, nullptr);
}

} // namespace
