// The output profile editor's exports as a host meets them: new profiles of each kind
// from the short record, sparse edits and their record rules, marking and render
// settings, and the two delete forms. What is stored is read back through the domain
// snapshot.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;
using OrvexAbiTest::Text;

namespace
{

// Null data becomes an empty string, so a test cannot tell an unset text from an empty one after
// this. The copy outlives the snapshot.
std::u16string ViewText(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// Keeps one char per UTF-16 unit, which is good enough for the ASCII messages shown when an
// assertion fails.
std::string Narrow(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

// The stored fields these tests look at.
struct StoredProfile
{
    std::u16string id;
    std::u16string name;
    std::uint32_t kind = 0;
    std::uint32_t feedKind = 0;
    std::u16string feedTargetId;
    std::int64_t priority = 0;
    std::u16string subtype;
    std::u16string monitorId;
    std::uint32_t fullscreen = 0;
    std::u16string srtHost;
    std::uint32_t srtPort = 0;
    std::uint32_t srtMode = 0;
    std::u16string networkHost;
    std::uint32_t networkPort = 0;
    std::uint32_t networkMode = 0;
    std::u16string ndiGroups;
    std::u16string deckLinkDeviceName;
    std::u16string liveLanBindAddress;
    std::uint32_t liveLanPort = 0;
    std::uint32_t liveLanMaximumClients = 0;
    std::uint32_t segmentationMode = 0;
    std::uint32_t chunkMinutes = 0;
    std::u16string recordingFormat;
    std::uint32_t manualMarking = 0;
    std::uint32_t markingBeginningBufferMs = 0;
    std::uint32_t renderSettingsMode = 0;
    std::u16string renderProfileId;
    std::u16string videoPresetId;
    // Runs in parallel with trackDelays: the same index in both vectors describes the same audio
    // track, in the order of the view's routes.
    std::vector<std::u16string> trackNames;
    std::vector<std::uint32_t> trackDelays;
};

// Copies the profiles out of a new domain snapshot, in the snapshot's order. Nothing returned
// points into the snapshot, so it can be disposed before the function ends.
std::vector<StoredProfile> Profiles(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeCoreDomainSnapshot domain{};
    domain.size = sizeof(domain);
    EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), 0u);
    std::vector<StoredProfile> profiles;
    for (std::uint64_t index = 0; index < domain.outputProfileCount; ++index)
    {
        const OrvexRuntimeCoreOutputProfileView& view = domain.outputProfiles[index];
        // The reference is used only until the next emplace_back, which may move the vector's
        // elements.
        StoredProfile& stored = profiles.emplace_back();
        stored.id = ViewText(view.id);
        stored.name = ViewText(view.name);
        stored.kind = view.kind;
        stored.feedKind = view.feedKind;
        stored.feedTargetId = ViewText(view.feedTargetId);
        stored.priority = view.priority;
        stored.subtype = ViewText(view.broadcastProviderSubtype);
        stored.monitorId = ViewText(view.monitorId);
        stored.fullscreen = view.fullscreen;
        stored.srtHost = ViewText(view.srtHost);
        stored.srtPort = view.srtPort;
        stored.srtMode = view.srtMode;
        stored.networkHost = ViewText(view.networkHost);
        stored.networkPort = view.networkPort;
        stored.networkMode = view.networkMode;
        stored.ndiGroups = ViewText(view.ndiGroups);
        stored.deckLinkDeviceName = ViewText(view.decklinkDeviceName);
        // The liveLan members are filled from the view's zadoRud fields. The create and edit
        // records use the liveLan names for the same settings.
        stored.liveLanBindAddress = ViewText(view.zadoRudBindAddress);
        stored.liveLanPort = view.zadoRudPort;
        stored.liveLanMaximumClients = view.zadoRudMaximumClients;
        stored.segmentationMode = view.segmentationMode;
        stored.chunkMinutes = view.chunkDurationMinutes;
        stored.recordingFormat = ViewText(view.recordingFormat);
        stored.manualMarking = view.manualMarkingEnabled;
        stored.markingBeginningBufferMs = view.markingBeginningBufferMs;
        stored.renderSettingsMode = view.renderSettingsMode;
        stored.renderProfileId = ViewText(view.renderProfileId);
        stored.videoPresetId = ViewText(view.videoPresetId);
        for (std::uint64_t at = 0; at < view.audioTrackRouteCount; ++at)
        {
            stored.trackNames.push_back(ViewText(view.audioTrackRoutes[at].name));
            stored.trackDelays.push_back(static_cast<std::uint32_t>(view.audioTrackRoutes[at].delayMs));
        }
    }
    orvex_runtime_core_domain_snapshot_dispose(&domain);
    return profiles;
}

// Gives the smallest record that kind 1 accepts; the tests then change single fields. The record
// points at the caller's strings, so a collection id or name built on the fly must outlive the
// create call.
OrvexRuntimeCoreOutputProfileCreateArgs CreateRecord(const std::u16string& collectionId, std::uint32_t kind,
                                                     const char16_t* name = u"Output")
{
    OrvexRuntimeCoreOutputProfileCreateArgs args{};
    args.size = sizeof(args);
    args.collectionId = collectionId.c_str();
    args.name = name;
    args.kind = kind;
    // Feed kind 1 goes without a target, so feedTargetId can stay null.
    args.feedKind = 1;
    args.includeAudio = 1;
    return args;
}

// The entry keeps the key pointer, so the key should be a literal or other text that lives as long
// as the entry. The double and boolean entries further down start from this one and change the
// kind.
OrvexRuntimeCoreSourceSettingArg IntegerEntry(const char16_t* key, std::int64_t value)
{
    OrvexRuntimeCoreSourceSettingArg entry{};
    entry.size = sizeof(entry);
    entry.key = key;
    entry.kind = ORVEX_RUNTIME_CORE_SETTING_INT64;
    entry.int64Value = value;
    return entry;
}

// A runtime over a fresh database with one active collection.
class OutputProfileEditExports : public LifecycleRuntime
{
protected:
    // The base SetUp must run first because it provides the runtime that the calls below use.
    void SetUp() override
    {
        LifecycleRuntime::SetUp();
        OrvexRuntimeCoreCollectionCreateArgs create{};
        create.size = sizeof(create);
        create.name = u"Show";
        create.brandPrimaryColor = u"#112233";
        create.brandSecondaryColor = u"#445566";
        create.brandPrimaryTextColor = u"#FFFFFF";
        create.brandSecondaryTextColor = u"#000000";
        create.flags = ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP;
        create.initialLayoutWidth = 1920;
        create.initialLayoutHeight = 1080;
        create.functionalityLevel = 2;
        ASSERT_EQ(Code(orvex_runtime_core_create_collection(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);

        OrvexRuntimeCoreDomainSnapshot domain{};
        domain.size = sizeof(domain);
        ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), 0u);
        ASSERT_GT(domain.layoutCount, 0u);
        // The collection id is taken from the first layout, which is why a layout count above zero
        // is asserted first. The text is copied before the dispose.
        collectionId = ViewText(domain.layouts[0].collectionId);
        orvex_runtime_core_domain_snapshot_dispose(&domain);
        ASSERT_FALSE(collectionId.empty());
    }

    // Returns the outcome without judging it, so it serves both successful and refused creates.
    // Passing no id pointer means the caller does not care about the new id.
    Outcome Create(const OrvexRuntimeCoreOutputProfileCreateArgs& args, std::u16string* id = nullptr)
    {
        OrvexRuntimeOwnedString made{};
        // A refused create leaves the owned string empty, so *id is overwritten with empty text.
        // The refusal test relies on this to show that no id was handed out.
        const Outcome outcome = Take(orvex_runtime_core_create_output_profile(runtime, &args, &made));
        if (id != nullptr)
        {
            *id = Text(made);
        }
        // Disposed on failure too, so both paths release the string in the same way.
        orvex_runtime_owned_string_dispose(&made);
        return outcome;
    }

    // For creates that a test takes for granted. A failure is reported with the runtime's message
    // and the id comes back empty, so a later Stored call finds no profile. Text set by adjust
    // must outlive the lambda, and the tests use literals for it.
    std::u16string MustCreate(std::uint32_t kind, const char16_t* name,
                              const std::function<void(OrvexRuntimeCoreOutputProfileCreateArgs&)>& adjust = {})
    {
        OrvexRuntimeCoreOutputProfileCreateArgs args = CreateRecord(collectionId, kind, name);
        if (adjust)
        {
            adjust(args);
        }
        std::u16string id;
        const Outcome created = Create(args, &id);
        EXPECT_EQ(created.code, 0u) << Narrow(created.message);
        return id;
    }

    // Takes a new snapshot on each call, so a result shows what the runtime holds at that moment
    // and never an earlier read. An unknown id gives nullopt, which some tests use to prove a
    // deletion.
    std::optional<StoredProfile> Stored(const std::u16string& id)
    {
        for (StoredProfile& profile : Profiles(runtime))
        {
            if (profile.id == id)
            {
                return profile;
            }
        }
        return std::nullopt;
    }

    // Starts an edit that changes nothing, so a test sets only the fields it is about. The record
    // points at the editedId member, and the next call reassigns that member, so send one record
    // before making another for a different profile.
    OrvexRuntimeCoreOutputProfileEditArgs EditRecord(const std::u16string& profileId)
    {
        editedId = profileId;
        OrvexRuntimeCoreOutputProfileEditArgs args{};
        args.size = sizeof(args);
        args.collectionId = collectionId.c_str();
        args.profileId = editedId.c_str();
        // Priority and track delay use -1 for no change, because 0 is a value they can really
        // hold. The other fields can stay null or zero to mean the same.
        args.priority = -1;
        args.audioTrack.delayMs = -1;
        return args;
    }

    std::u16string collectionId;
    // Backing storage for the profileId pointer in the record from EditRecord; a parameter's text
    // might be gone by the time the export runs.
    std::u16string editedId;
};

// The create record has shared fields such as host and port, and the kind decides where they end
// up. Each profile is read back to see which stored fields received them.
TEST_F(OutputProfileEditExports, CreateFillsEachKindFromItsOwnFields)
{
    std::u16string lan;
    ASSERT_EQ(Create(CreateRecord(collectionId, 1, u"Local"), &lan).code, 0u);
    const std::optional<StoredProfile> local = Stored(lan);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->kind, 1u);
    EXPECT_EQ(local->subtype, u"ZadoRud");
    // No host or port was given, so a bind address and a port in the stored profile must be
    // defaults filled in by the create.
    EXPECT_FALSE(local->liveLanBindAddress.empty());
    EXPECT_NE(local->liveLanPort, 0u);

    const std::u16string tuned = MustCreate(1, u"Tuned",
                                            [](auto& args)
                                            {
                                                args.host = u"127.0.0.1";
                                                args.port = 8181;
                                                args.liveLanMaximumClients = 3;
                                            });
    // For kind 1 the shared host and port become the bind address and port of the local server,
    // not a network target.
    EXPECT_EQ(Stored(tuned)->liveLanBindAddress, u"127.0.0.1");
    EXPECT_EQ(Stored(tuned)->liveLanPort, 8181u);
    EXPECT_EQ(Stored(tuned)->liveLanMaximumClients, 3u);

    const std::u16string monitor = MustCreate(3, u"Monitor", [](auto& args) { args.monitorId = u""; });
    EXPECT_EQ(Stored(monitor)->kind, 3u);
    // An empty monitor id is stored as the name of the primary monitor instead of staying blank.
    EXPECT_EQ(Stored(monitor)->monitorId, u"primary");

    const std::u16string recording = MustCreate(2, u"Archive",
                                                [](auto& args)
                                                {
                                                    args.recordVideo = 1;
                                                    args.recordingFormat = u"mp4";
                                                    args.feedKind = 2;
                                                    // 100 is the highest priority taken; the refusal
                                                    // test tries 101.
                                                    args.priority = 100;
                                                });
    EXPECT_EQ(Stored(recording)->recordingFormat, u"mp4");
    EXPECT_EQ(Stored(recording)->feedKind, 2u);
    EXPECT_EQ(Stored(recording)->priority, 100);

    // The address's own port and mode win over the separate fields.
    const std::u16string srt = MustCreate(4, u"Srt",
                                          [](auto& args)
                                          {
                                              args.host = u"srt://10.0.0.5:9000?mode=listener";
                                              args.port = 7000;
                                              args.srtMode = 1;
                                          });
    EXPECT_EQ(Stored(srt)->srtHost, u"10.0.0.5");
    EXPECT_EQ(Stored(srt)->srtPort, 9000u);
    EXPECT_EQ(Stored(srt)->srtMode, 2u);

    const std::u16string tcp = MustCreate(11, u"Tcp",
                                          [](auto& args)
                                          {
                                              args.host = u"0.0.0.0";
                                              args.port = 5000;
                                              args.networkMode = 2;
                                          });
    // Checked before the reads below, which dereference the optional.
    ASSERT_TRUE(Stored(tcp));
    EXPECT_EQ(Stored(tcp)->kind, 11u);
    EXPECT_EQ(Stored(tcp)->networkHost, u"0.0.0.0");
    EXPECT_EQ(Stored(tcp)->networkPort, 5000u);
    EXPECT_EQ(Stored(tcp)->networkMode, 2u);
}

// Each case starts from a record that would be accepted, so the refusal can be put down to the
// change the case makes. Where a case is about another kind, it sets that kind as well.
TEST_F(OutputProfileEditExports, CreateRefusesRecordsThatDoNotFitTheKind)
{
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeCoreOutputProfileCreateArgs&)> adjust;
    };
    // Used for both the name and the feed target. The lambdas capture it by reference, so it has
    // to be declared before the table and live as long as the loop.
    const std::u16string longName(513, u'n');
    const Case cases[] = {
        {"size", [](auto& args) { args.size = 148; }},
        {"empty name", [](auto& args) { args.name = u""; }},
        {"no collection", [](auto& args) { args.collectionId = nullptr; }},
        {"kind 7", [](auto& args) { args.kind = 7; }},
        {"kind 13", [](auto& args) { args.kind = 13; }},
        {"kind 0", [](auto& args) { args.kind = 0; }},
        {"feed kind 5", [](auto& args) { args.feedKind = 5; }},
        {"feed kind 0", [](auto& args) { args.feedKind = 0; }},
        {"feed kind 8", [](auto& args) { args.feedKind = 8; }},
        {"priority 101", [](auto& args) { args.priority = 101; }},
        {"negative priority", [](auto& args) { args.priority = 0xFFFFFFFFu; }},
        {"port 65536", [](auto& args) { args.port = 65536; }},
        {"include audio 2", [](auto& args) { args.includeAudio = 2; }},
        {"account with host",
         [](auto& args)
         {
             // A broadcast account cannot be combined with a host, a port or local server numbers.
             // The three cases add one of these at a time.
             args.broadcastAccountId = u"account-1";
             args.host = u"example.test";
         }},
        {"account with port",
         [](auto& args)
         {
             args.broadcastAccountId = u"account-1";
             args.port = 80;
         }},
        {"account with Live LAN numbers",
         [](auto& args)
         {
             args.broadcastAccountId = u"account-1";
             args.liveLanMaximumClients = 2;
         }},
        {"Live LAN numbers on a recording",
         [](auto& args)
         {
             // The local server numbers do not fit a recording, so a value there is refused and
             // not silently dropped.
             args.kind = 2;
             args.liveLanSegmentDurationSeconds = 4;
         }},
        {"account on a recording",
         [](auto& args)
         {
             args.kind = 2;
             args.broadcastAccountId = u"account-1";
         }},
        {"SRT mode 0",
         [](auto& args)
         {
             // srtMode stays 0 from the zeroed record and this address names no mode, so nothing
             // says how to connect. The address itself is well formed.
             args.kind = 4;
             args.host = u"srt://10.0.0.5:9000";
         }},
        {"UDP network mode 3",
         [](auto& args)
         {
             args.kind = 10;
             args.host = u"239.0.0.1";
             args.networkMode = 3;
         }},
        {"long name", [&](auto& args) { args.name = longName.c_str(); }},
        {"long feed target", [&](auto& args) { args.feedTargetId = longName.c_str(); }},
    };
    for (const Case& c : cases)
    {
        OrvexRuntimeCoreOutputProfileCreateArgs args = CreateRecord(collectionId, 1);
        c.adjust(args);
        // Starts with text so that the empty check below proves the create wrote to it.
        std::u16string id = u"unset";
        EXPECT_EQ(Create(args, &id).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
        EXPECT_TRUE(id.empty()) << c.name;
    }
    // Checked once after the loop: a profile stored by any of the cases would show up here.
    EXPECT_TRUE(Profiles(runtime).empty());

    const OrvexRuntimeCoreOutputProfileCreateArgs args = CreateRecord(collectionId, 1);
    // The record is valid this time and only the place for the new id is missing. The call must
    // fail before storing, or the host would have a profile whose id it never received.
    EXPECT_EQ(Code(orvex_runtime_core_create_output_profile(runtime, &args, nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_TRUE(Profiles(runtime).empty());
}

// The refusal carries its own readable sentence, unlike the general contract message, so the user
// learns where the passphrase has to be entered.
TEST_F(OutputProfileEditExports, AnSrtAddressCarryingAPassphraseIsSentToTheEditor)
{
    OrvexRuntimeCoreOutputProfileCreateArgs args = CreateRecord(collectionId, 4);
    args.host = u"srt://10.0.0.5:9000?passphrase=0123456789abc";
    args.srtMode = 1;
    const Outcome refused = Create(args);
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, u"Enter the passphrase in the output profile editor.");

    // A port that is not a number is refused as well. The exact status is left open and only
    // success is ruled out.
    args.host = u"srt://10.0.0.5:notaport";
    EXPECT_NE(Create(args).code, 0u);
    EXPECT_TRUE(Profiles(runtime).empty());
}

// The profile is a recording and stays the same throughout. Its stored state is read before the
// table runs and compared afterwards, so an edit that failed but still wrote something would be
// noticed.
TEST_F(OutputProfileEditExports, EditRecordsAreCheckedBeforeAnythingChanges)
{
    const std::u16string id = MustCreate(2, u"Archive");
    const std::u16string longText(513, u'x');
    // Static, so that the lambdas without a capture can name it. The length matters for the case
    // with seven SRT entries; the cases with an entry count of 1 borrow just the first element.
    static const OrvexRuntimeCoreSourceSettingArg sevenEntries[7] = {
        IntegerEntry(u"latency", 1), IntegerEntry(u"latency", 2), IntegerEntry(u"latency", 3),
        IntegerEntry(u"latency", 4), IntegerEntry(u"latency", 5), IntegerEntry(u"latency", 6),
        IntegerEntry(u"latency", 7)};
    // An integer entry turned into a double one, to show that a transport option of that type is
    // refused.
    static OrvexRuntimeCoreSourceSettingArg doubleEntry = []
    {
        OrvexRuntimeCoreSourceSettingArg entry = IntegerEntry(u"latency", 0);
        entry.kind = ORVEX_RUNTIME_CORE_SETTING_DOUBLE;
        entry.doubleValue = 1.5;
        return entry;
    }();
    // The kind is boolean but the value is 2, so the entry is refused for its value and not for
    // its type.
    static OrvexRuntimeCoreSourceSettingArg flagTwo = []
    {
        OrvexRuntimeCoreSourceSettingArg entry = IntegerEntry(u"tcp_nodelay", 0);
        entry.kind = ORVEX_RUNTIME_CORE_SETTING_BOOLEAN;
        entry.booleanValue = 2;
        return entry;
    }();
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeCoreOutputProfileEditArgs&)> adjust;
    };
    // Each lambda gets a record that changes nothing and makes one thing wrong with it. The first
    // case leaves it alone, because an edit without any change is itself refused.
    const Case cases[] = {
        {"nothing changed", [](auto&) {}},
        {"flag values without a mask",
         [](auto& args)
         {
             // Flag values count only where the mask has the same bit. With both masks at zero
             // these values do not make a change.
             args.recording.flagValues = 1;
             args.broadcast.flagValues = 0;
         }},
        {"size", [](auto& args) { args.size = 336; }},
        {"empty profile id", [](auto& args) { args.profileId = u""; }},
        {"empty new name", [](auto& args) { args.name = u""; }},
        {"priority 101", [](auto& args) { args.priority = 101; }},
        {"priority -2", [](auto& args) { args.priority = -2; }},
        {"feed kind 5", [](auto& args) { args.feedKind = 5; }},
        {"scene feed without target", [](auto& args) { args.feedKind = 3; }},
        {"program feed with target",
         [](auto& args)
         {
             // Feed kind 1 takes no target, while the case before it shows that feed kind 3 cannot
             // do without one.
             args.feedKind = 1;
             args.feedTargetId = u"scene-1";
         }},
        {"recording mask 128", [](auto& args) { args.recording.flagMask = 128; }},
        {"recording value outside mask",
         [](auto& args)
         {
             // The mask covers bit 1 and the value sets bit 2, so the value speaks about a flag
             // the edit did not claim to change.
             args.recording.flagMask = 1;
             args.recording.flagValues = 2;
         }},
        {"chunk minutes 31", [](auto& args) { args.recording.chunkDurationMinutes = 31; }},
        {"segmentation 3", [](auto& args) { args.recording.segmentation = 3; }},
        {"stream delay 999", [](auto& args) { args.broadcast.streamDelayMs = 999; }},
        {"stream delay 300001", [](auto& args) { args.broadcast.streamDelayMs = 300001; }},
        {"broadcast mask 32", [](auto& args) { args.broadcast.flagMask = 32; }},
        {"empty bind address", [](auto& args) { args.liveLanBindAddress = u""; }},
        {"port 65536", [](auto& args) { args.liveLanPort = 65536; }},
        {"track update without change",
         [](auto& args)
         {
             // Operation 2 updates a track. The delay is still -1 and neither a name nor an
             // assignment is set, so there is nothing to update.
             args.audioTrack.operation = 2;
             args.audioTrack.trackNumber = 3;
         }},
        {"track remove with a name",
         [](auto& args)
         {
             // Operation 3 removes a track and takes just its number; a name next to it makes the
             // request ambiguous.
             args.audioTrack.operation = 3;
             args.audioTrack.trackNumber = 2;
             args.audioTrack.name = u"Two";
         }},
        {"track add with a number",
         [](auto& args)
         {
             // Operation 1 adds a track, and the number is chosen for the caller, so giving one is
             // refused.
             args.audioTrack.operation = 1;
             args.audioTrack.trackNumber = 2;
         }},
        {"track delay 5001",
         [](auto& args)
         {
             args.audioTrack.operation = 2;
             args.audioTrack.trackNumber = 1;
             args.audioTrack.delayMs = 5001;
         }},
        {"bus without id",
         [](auto& args)
         {
             // Assignment kind 2 routes a bus and needs its id. Kind 1, the master, is the reverse
             // and must come without one, as the next case shows.
             args.audioTrack.operation = 2;
             args.audioTrack.trackNumber = 1;
             args.audioTrack.assignmentKind = 2;
         }},
        {"master with id",
         [](auto& args)
         {
             args.audioTrack.operation = 2;
             args.audioTrack.trackNumber = 1;
             args.audioTrack.assignmentKind = 1;
             args.audioTrack.assignmentId = u"A";
         }},
        {"bus I",
         [](auto& args)
         {
             args.audioTrack.operation = 2;
             args.audioTrack.trackNumber = 1;
             args.audioTrack.assignmentKind = 2;
             args.audioTrack.assignmentId = u"I";
         }},
        {"bus AB",
         [](auto& args)
         {
             args.audioTrack.operation = 2;
             args.audioTrack.trackNumber = 1;
             args.audioTrack.assignmentKind = 2;
             args.audioTrack.assignmentId = u"AB";
         }},
        {"blank track name",
         [](auto& args)
         {
             args.audioTrack.operation = 2;
             args.audioTrack.trackNumber = 1;
             args.audioTrack.name = u"  ";
         }},
        {"external kind 4", [](auto& args) { args.external.kind = 4; }},
        {"external kind 0 with a monitor", [](auto& args) { args.external.monitorId = u"HDMI-1"; }},
        {"monitor options with NDI groups",
         [](auto& args)
         {
             // The external options belong to one kind at a time. A monitor edit that also carries
             // NDI groups is refused even though its monitor part would do.
             args.external.kind = 3;
             args.external.monitorId = u"HDMI-1";
             args.external.ndiGroups = u"studio";
         }},
        {"NDI options without a field", [](auto& args) { args.external.kind = 5; }},
        {"DeckLink enabled 3", [](auto& args) { args.deckLink.timingOffsetEnabled = 3; }},
        {"DeckLink hyphen name", [](auto& args) { args.deckLink.deviceName = u"  -x"; }},
        {"DeckLink blank name", [](auto& args) { args.deckLink.deviceName = u"   "; }},
        {"transport kind 0 with entries",
         [](auto& args)
         {
             // Transport kind 0 means no transport edit, so entries have nothing to apply to.
             args.transport.entries = sevenEntries;
             args.transport.entryCount = 1;
         }},
        {"transport kind 5",
         [](auto& args)
         {
             args.transport.kind = 5;
             args.transport.entries = sevenEntries;
             args.transport.entryCount = 1;
         }},
        {"SRT transport with 7 entries",
         [](auto& args)
         {
             // One more entry than this transport accepts in total, or a repeated key, is enough
             // to refuse it; all seven entries here use the same key.
             args.transport.kind = 2;
             args.transport.entries = sevenEntries;
             args.transport.entryCount = 7;
         }},
        {"transport without entries", [](auto& args) { args.transport.kind = 1; }},
        {"double entry",
         [](auto& args)
         {
             args.transport.kind = 1;
             args.transport.entries = &doubleEntry;
             args.transport.entryCount = 1;
         }},
        {"boolean entry of 2",
         [](auto& args)
         {
             args.transport.kind = 1;
             args.transport.entries = &flagTwo;
             args.transport.entryCount = 1;
         }},
        {"long name", [&](auto& args) { args.name = longText.c_str(); }},
        {"isolated mode", [](auto& args) { args.recording.isoOutputMode = u"Separate"; }},
        {"long recording format",
         [](auto& args) { args.recording.recordingFormat = u"0123456789012345678901234567890123"; }},
        {"template with a line break", [](auto& args) { args.recording.fileNameTemplate = u"a\nb"; }},
    };
    const std::optional<StoredProfile> before = Stored(id);
    ASSERT_TRUE(before);
    for (const Case& c : cases)
    {
        // A new record for each case, so that one case's change cannot carry over into the next.
        OrvexRuntimeCoreOutputProfileEditArgs args = EditRecord(id);
        c.adjust(args);
        EXPECT_EQ(Code(orvex_runtime_core_edit_output_profile(runtime, &args)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
            << c.name;
    }
    EXPECT_EQ(Code(orvex_runtime_core_edit_output_profile(runtime, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // These fields stand for different parts of the edit record: the name, the priority, the audio
    // tracks and the recording options.
    const std::optional<StoredProfile> after = Stored(id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->name, before->name);
    EXPECT_EQ(after->priority, before->priority);
    EXPECT_EQ(after->trackNames, before->trackNames);
    EXPECT_EQ(after->recordingFormat, before->recordingFormat);
}

// Sends several edits to one recording in a row and checks after them that earlier values are
// still there. The order matters, since the track steps build on the tracks left by the step
// before.
TEST_F(OutputProfileEditExports, EditsChangeOnlyTheFieldsTheyCarry)
{
    const std::u16string id = MustCreate(2, u"Archive", [](auto& args) { args.recordingFormat = u"mkv"; });

    // Feed kind 0 with an empty target is no feed change at all.
    OrvexRuntimeCoreOutputProfileEditArgs rename = EditRecord(id);
    rename.name = u"Renamed";
    rename.feedTargetId = u"";
    rename.priority = 40;
    ASSERT_EQ(Code(orvex_runtime_core_edit_output_profile(runtime, &rename)), 0u);
    EXPECT_EQ(Stored(id)->name, u"Renamed");
    EXPECT_EQ(Stored(id)->priority, 40);
    EXPECT_EQ(Stored(id)->feedKind, 1u);
    EXPECT_EQ(Stored(id)->recordingFormat, u"mkv");

    OrvexRuntimeCoreOutputProfileEditArgs recording = EditRecord(id);
    // The edit value is one above the stored one, which leaves 0 free to mean no change:
    // segmentation 2 is stored as mode 1.
    recording.recording.segmentation = 2;
    // 30 minutes is the longest chunk taken; the refusal table tries 31.
    recording.recording.chunkDurationMinutes = 30;
    recording.recording.recordingFormat = u"mp4";
    ASSERT_EQ(Code(orvex_runtime_core_edit_output_profile(runtime, &recording)), 0u);
    EXPECT_EQ(Stored(id)->segmentationMode, 1u);
    EXPECT_EQ(Stored(id)->chunkMinutes, 30u);
    EXPECT_EQ(Stored(id)->recordingFormat, u"mp4");
    EXPECT_EQ(Stored(id)->name, u"Renamed");

    // The new track is numbered and named after the last one; master is taken.
    OrvexRuntimeCoreOutputProfileEditArgs add = EditRecord(id);
    // Neither a number nor a name is given. The recording already has Track 1, so the added one
    // becomes Track 2.
    add.audioTrack.operation = 1;
    add.audioTrack.assignmentKind = 2;
    add.audioTrack.assignmentId = u"B";
    ASSERT_EQ(Code(orvex_runtime_core_edit_output_profile(runtime, &add)), 0u);
    EXPECT_EQ(Stored(id)->trackNames, (std::vector<std::u16string>{u"Track 1", u"Track 2"}));

    OrvexRuntimeCoreOutputProfileEditArgs delay = EditRecord(id);
    delay.audioTrack.operation = 2;
    delay.audioTrack.trackNumber = 2;
    delay.audioTrack.name = u"Commentary";
    // Track delays are in milliseconds. The refusal table shows 5001 as too long.
    delay.audioTrack.delayMs = 250;
    ASSERT_EQ(Code(orvex_runtime_core_edit_output_profile(runtime, &delay)), 0u);
    EXPECT_EQ(Stored(id)->trackNames, (std::vector<std::u16string>{u"Track 1", u"Commentary"}));
    EXPECT_EQ(Stored(id)->trackDelays, (std::vector<std::uint32_t>{0, 250}));

    // Delay -1 leaves the delay as it is.
    OrvexRuntimeCoreOutputProfileEditArgs renameTrack = EditRecord(id);
    renameTrack.audioTrack.operation = 2;
    renameTrack.audioTrack.trackNumber = 2;
    renameTrack.audioTrack.name = u"Booth";
    ASSERT_EQ(Code(orvex_runtime_core_edit_output_profile(runtime, &renameTrack)), 0u);
    // Only the name was sent, so the 250 from the previous edit must still be there.
    EXPECT_EQ(Stored(id)->trackDelays, (std::vector<std::uint32_t>{0, 250}));

    OrvexRuntimeCoreOutputProfileEditArgs remove = EditRecord(id);
    remove.audioTrack.operation = 3;
    remove.audioTrack.trackNumber = 1;
    ASSERT_EQ(Code(orvex_runtime_core_edit_output_profile(runtime, &remove)), 0u);
    // The first track can be removed while another remains, and the renamed track moves up to the
    // front of the list.
    EXPECT_EQ(Stored(id)->trackNames, (std::vector<std::u16string>{u"Booth"}));

    // Options for another kind reach the core, which refuses them.
    OrvexRuntimeCoreOutputProfileEditArgs monitor = EditRecord(id);
    // The record itself is well formed, and a monitor profile accepts the same options in a later
    // test. It fails here because the profile is a recording.
    monitor.external.kind = 3;
    monitor.external.fullscreen = 2;
    EXPECT_NE(Code(orvex_runtime_core_edit_output_profile(runtime, &monitor)), 0u);

    OrvexRuntimeCoreOutputProfileEditArgs elsewhere = EditRecord(id);
    // The profile id is right but the collection is not, so the edit must not find the profile
    // through its id alone. The name check below confirms that it did not change.
    elsewhere.collectionId = u"no-such-collection";
    elsewhere.name = u"Moved";
    EXPECT_NE(Code(orvex_runtime_core_edit_output_profile(runtime, &elsewhere)), 0u);
    EXPECT_EQ(Stored(id)->name, u"Renamed");
}

// Covers the option groups that apply to a single profile kind, each on a profile of that kind.
TEST_F(OutputProfileEditExports, SenderAndDeviceOptionsAreEditedOnTheirKinds)
{
    const std::u16string ndi = MustCreate(5, u"Sender", [](auto& args) { args.ndiGroups = u"studio,booth"; });
    ASSERT_EQ(Stored(ndi)->ndiGroups, u"studio,booth");
    OrvexRuntimeCoreOutputProfileEditArgs clear = EditRecord(ndi);
    clear.external.kind = 5;
    // Empty text clears the groups, whereas null would leave them alone. An edit of kind 5 with
    // null groups carries no change and is refused.
    clear.external.ndiGroups = u"";
    ASSERT_EQ(Code(orvex_runtime_core_edit_output_profile(runtime, &clear)), 0u);
    EXPECT_EQ(Stored(ndi)->ndiGroups, u"");

    const std::u16string deckLink = MustCreate(6, u"Card", [](auto& args) { args.deckLinkDeviceName = u"Card 1"; });
    OrvexRuntimeCoreOutputProfileEditArgs name = EditRecord(deckLink);
    // Leading blanks are trimmed before storing, so two blanks and x become x. The hyphen check in
    // the refusal table also looks past the blanks.
    name.deckLink.deviceName = u"  x";
    ASSERT_EQ(Code(orvex_runtime_core_edit_output_profile(runtime, &name)), 0u);
    EXPECT_EQ(Stored(deckLink)->deckLinkDeviceName, u"x");

    const std::u16string monitor = MustCreate(3, u"Wall");
    OrvexRuntimeCoreOutputProfileEditArgs screen = EditRecord(monitor);
    screen.external.kind = 3;
    screen.external.monitorId = u"HDMI-2";
    // Shifted by one like segmentation, so that 0 can mean no change: 2 is stored as 1, fullscreen
    // on.
    screen.external.fullscreen = 2;
    ASSERT_EQ(Code(orvex_runtime_core_edit_output_profile(runtime, &screen)), 0u);
    EXPECT_EQ(Stored(monitor)->monitorId, u"HDMI-2");
    EXPECT_EQ(Stored(monitor)->fullscreen, 1u);
}

// The presence mask says which settings a call touches, and the values give the new state of the
// flags among them. The cases run in order on one profile, so the accepted ones add up.
TEST_F(OutputProfileEditExports, MarkingSetsTheMaskedFlagsAndBuffers)
{
    const std::u16string id = MustCreate(2, u"Archive");
    struct Case
    {
        // Bit 0x100 selects the beginning buffer. Bit 1 selects manual marking, whose new state
        // comes from the same bit in values.
        std::uint32_t mask;
        std::uint32_t values;
        std::uint32_t beginning;
        std::uint32_t code;
    };
    // An empty mask, the unknown bit 1024 and the value 2 outside mask 1 are refused. For the
    // beginning buffer, 600001 ms is one too many and 600000 ms is accepted.
    const Case cases[] = {
        {0, 0, 0, 1},          {1024, 0, 0, 1},       {0x200, 0x200, 0, 1}, {1, 2, 0, 1},
        {0x100, 0, 600001, 1}, {0x100, 0, 600000, 0}, {1, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        OrvexRuntimeCoreOutputProfileMarkingArgs args{};
        args.size = sizeof(args);
        args.collectionId = collectionId.c_str();
        args.profileId = id.c_str();
        args.presenceMask = c.mask;
        args.flagValues = c.values;
        args.beginningBufferMs = c.beginning;
        EXPECT_EQ(Code(orvex_runtime_core_set_output_profile_marking(runtime, &args)), c.code) << c.mask;
    }
    // The last accepted call sent a beginning buffer of 0, but its mask was 1 and lacked 0x100, so
    // the 600000 from the call before it stays.
    EXPECT_EQ(Stored(id)->markingBeginningBufferMs, 600000u);
    EXPECT_EQ(Stored(id)->manualMarking, 1u);

    // Marking belongs to recordings and broadcasts only.
    const std::u16string monitor = MustCreate(3, u"Wall");
    OrvexRuntimeCoreOutputProfileMarkingArgs args{};
    args.size = sizeof(args);
    args.collectionId = collectionId.c_str();
    args.profileId = monitor.c_str();
    // The same mask and value were accepted for the recording above, so the refusal comes from the
    // profile's kind.
    args.presenceMask = 1;
    args.flagValues = 1;
    EXPECT_NE(Code(orvex_runtime_core_set_output_profile_marking(runtime, &args)), 0u);
}

// The mode decides which other fields may be set. Mode 0 takes none, mode 1 needs a render
// profile, and mode 2 takes a preset or direct sections, but not both.
TEST_F(OutputProfileEditExports, RenderSelectionsFollowTheirMode)
{
    const std::u16string id = MustCreate(2, u"Archive");
    struct Case
    {
        const char* name;
        std::uint32_t mode;
        const char16_t* renderProfile;
        const char16_t* videoPreset;
        // A bit set naming which groups of direct settings are sent; a number such as width counts
        // only when its group's bit is set.
        std::uint32_t sections;
        std::uint32_t width;
    };
    // The default render profile cannot be named under mode 1. In the last case the width is 1280
    // but sections is 0, so the number belongs to no group and the record is refused.
    const Case refused[] = {
        {"mode 3", 3, nullptr, nullptr, 0, 0},
        {"mode 1 without profile", 1, nullptr, nullptr, 0, 0},
        {"mode 1 default profile", 1, u"render-default-active-layout", nullptr, 0, 0},
        {"mode 0 with profile", 0, u"render-1", nullptr, 0, 0},
        {"mode 0 with a preset", 0, nullptr, u"video-layout-hd30", 0, 0},
        {"mode 0 with a section", 0, nullptr, nullptr, 1, 1280},
        {"mode 2 preset and section", 2, nullptr, u"video-layout-hd30", 1, 1280},
        {"mode 2 numbers without video section", 2, nullptr, nullptr, 0, 1280},
    };
    // The lambda captures collectionId through this and id by reference, so the pointers in the
    // record hold for as long as the test runs. The texts in the cases are literals.
    auto record = [&](const Case& c)
    {
        OrvexRuntimeCoreOutputProfileRenderArgs args{};
        args.size = sizeof(args);
        args.collectionId = collectionId.c_str();
        args.profileId = id.c_str();
        args.renderSettingsMode = c.mode;
        args.renderProfileId = c.renderProfile;
        args.videoPresetId = c.videoPreset;
        args.directRenderSettings.sections = c.sections;
        args.directRenderSettings.width = c.width;
        return args;
    };
    for (const Case& c : refused)
    {
        const OrvexRuntimeCoreOutputProfileRenderArgs args = record(c);
        EXPECT_EQ(Code(orvex_runtime_core_set_output_profile_render(runtime, &args)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
            << c.name;
    }
    const OrvexRuntimeCoreOutputProfileRenderArgs presets =
        record({"presets", 2, nullptr, u"video-recording-hd30", 0, 0});
    ASSERT_EQ(Code(orvex_runtime_core_set_output_profile_render(runtime, &presets)), 0u);
    EXPECT_EQ(Stored(id)->renderSettingsMode, 2u);
    EXPECT_EQ(Stored(id)->videoPresetId, u"video-recording-hd30");

    // Going back to mode 0 needs no clearing step: a record without a profile, preset or section
    // is accepted straight after mode 2.
    const OrvexRuntimeCoreOutputProfileRenderArgs layout = record({"layout", 0, nullptr, nullptr, 0, 0});
    ASSERT_EQ(Code(orvex_runtime_core_set_output_profile_render(runtime, &layout)), 0u);
    EXPECT_EQ(Stored(id)->renderSettingsMode, 0u);
}

// One delete form takes a collection and a profile id, the other a record with just the profile
// id. Refused calls come first on both, so the profile must still be there before the accepted
// delete.
TEST_F(OutputProfileEditExports, DeletesFindTheProfileByIdOrWithinItsCollection)
{
    const std::u16string first = MustCreate(2, u"First");
    const std::u16string second = MustCreate(2, u"Second");

    EXPECT_EQ(Code(orvex_runtime_core_delete_output_profile_in_collection(runtime, u"", second.c_str())),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(Code(orvex_runtime_core_delete_output_profile_in_collection(runtime, collectionId.c_str(), nullptr)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // A collection that does not hold the profile makes the delete fail, even though the profile
    // id exists.
    EXPECT_NE(Code(orvex_runtime_core_delete_output_profile_in_collection(runtime, u"other", second.c_str())), 0u);
    EXPECT_TRUE(Stored(second));
    ASSERT_EQ(
        Code(orvex_runtime_core_delete_output_profile_in_collection(runtime, collectionId.c_str(), second.c_str())),
        0u);
    EXPECT_FALSE(Stored(second));

    OrvexRuntimeCoreEntityIdArgs args{};
    args.size = sizeof(args);
    args.id = nullptr;
    EXPECT_EQ(Code(orvex_runtime_core_delete_output_profile(runtime, &args)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The id is now valid and the size is not, so the refusal is due to the size alone.
    args.size = 16;
    args.id = first.c_str();
    EXPECT_EQ(Code(orvex_runtime_core_delete_output_profile(runtime, &args)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_TRUE(Stored(first));
    // An empty id passes the record check and is the core's to look up.
    args.size = sizeof(args);
    args.id = u"";
    EXPECT_NE(Code(orvex_runtime_core_delete_output_profile(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Kept in a variable because the record only points at the text. The blanks are trimmed before
    // the lookup, so the padded id still finds the profile.
    const std::u16string padded = u" " + first + u" ";
    args.id = padded.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_delete_output_profile(runtime, &args)), 0u);
    // Second was deleted through its collection above and First just now, so no profile is left.
    EXPECT_TRUE(Profiles(runtime).empty());
}

} // namespace
