// The output profile commands: their forms over the fixture's profiles, the payloads
// of creation, edits, sender options, toggles, audio tracks and render selection,
// and the payloads the validator lets through.

#include "tests/automation/output_profile_fixture.h"

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/commands/OutputDirectSettings.h"
#include "automation/src/commands/OutputProfileCommands.h"

namespace
{

using namespace Orvex::Native::Automation;
using namespace OrvexWorkspaceControlTest;
using OrvexOutputProfileTest::OutputProfileCommands;
using Change = std::function<void(OrvexAutomationCoreDomainMutationPayload&)>;

// Looks up the wording stored under a message key, so a test can compare a refusal with the
// message catalogue. Elsewhere the tests spell the English sentence out, which also pins the
// wording itself.
std::wstring Message(const wchar_t* key)
{
    return AutomationUiMessage(key);
}

// A text value with a NUL in the middle. The explicit length 3 matters: without it the string
// would be built from a C string, stop at the NUL and hold just "a", and the refusals that depend
// on this value would no longer be exercised.
JsonValue Nul()
{
    return JsonValue(std::string("a\0b", 3));
}

// Joins count copies of a text, giving an empty string for 0. Unlike the string constructor that
// repeats one char, it can repeat a character of several bytes: the four-byte character in
// Validation taken 512 times gives 2048 bytes but still 512 characters.
std::string Repeat(const char* text, std::size_t count)
{
    std::string repeated;
    for (std::size_t index = 0; index < count; ++index)
    {
        repeated += text;
    }
    return repeated;
}

// Collects the display texts in option order, so an index here names the same option as that index
// in the list of option values.
std::vector<std::wstring> Labels(const LocalControlCommandField& field)
{
    std::vector<std::wstring> labels;
    for (const LocalControlCommandOption& option : field.options)
    {
        labels.push_back(option.label);
    }
    return labels;
}

// Needs no fixture, because both rules work on plain numbers and command ids. The first decides
// whether a transport family may be applied to a profile, the second whether a command addresses
// an existing profile.
TEST(OutputTransportRules, FamiliesMatchTheirProfileKinds)
{
    // Family 1 takes kinds 10 to 12, family 2 takes kind 4, family 3 takes kind 9, and family 4
    // takes kind 1 with protocol 1 or 2. The protocol decides just the family 4 rows: 4, 1, 2
    // matches while 4, 1, 3 does not. Families 0 and 5 are outside the range and must match
    // nothing.
    const struct
    {
        std::uint32_t family, kind, protocol;
        bool matches;
    } cases[] = {
        {1, 10, 0, true}, {1, 11, 0, true}, {1, 12, 0, true}, {1, 4, 0, false}, {1, 13, 0, false},
        {2, 4, 0, true},  {2, 9, 0, false}, {3, 9, 0, true},  {3, 4, 0, false}, {4, 1, 1, true},
        {4, 1, 2, true},  {4, 1, 3, false}, {4, 1, 5, false}, {4, 2, 1, false}, {0, 4, 0, false},
        {5, 4, 0, false},
    };
    for (const auto& c : cases)
    {
        // The rows carry no name, so the three numbers are printed to identify the one that
        // failed.
        EXPECT_EQ(OutputTransportMatchesProfile(c.family, c.kind, c.protocol), c.matches)
            << c.family << " " << c.kind << " " << c.protocol;
    }
    const wchar_t* targeting[] = {
        L"output.profile.ndi.set", L"output.profile.transport.get", L"output.profile.mpegTs.set", L"output.profile.edit",
        L"output.profile.recording.set", L"output.profile.render.get", L"output.profile.srt.set",
        L"output.profile.audioTrack.set", L"output.profile.zadoRud.set", L"output.profile.deckLink.set",
        L"output.profile.broadcast.options.set", L"output.profile.delete", L"output.profile.audioTracks.get",
        L"output.profile.marking.set", L"output.profile.audioTrack.add", L"output.profile.rist.set",
        L"output.profile.render.set", L"output.profile.rtmp.set", L"output.profile.audioTrack.remove",
        L"output.profile.monitor.set"};
    for (const wchar_t* name : targeting)
    {
        EXPECT_TRUE(TargetsOutputProfile(CommandIdOf(name))) << Narrow(name);
    }
    // The name prefix does not decide the answer: several of these begin with output.profile and
    // still must give false. The selection command even takes an output profile id, but its
    // payload puts the layout in texts[1], where the targeting commands put the profile.
    for (const wchar_t* name : {L"output.profile.create", L"output.profile.broadcast.create", L"output.profile.list",
                                L"output.profile.selection.set", L"output.profile.deckLink.devices.get",
                                L"output.marking.manual.toggle", L"output.renderProfile.get"})
    {
        EXPECT_FALSE(TargetsOutputProfile(CommandIdOf(name))) << Narrow(name);
    }
    // Id 0 must be answered with a plain false too, so a caller may pass an id that names no
    // command.
    EXPECT_FALSE(TargetsOutputProfile(0));
}

// The form is asked for twice per command, once for each collection, because the choices depend on
// both the kinds a command accepts and the collection it is asked about.
TEST_F(OutputProfileCommands, ProfileChoicesFollowTheCommandsFilter)
{
    // The lists are compared whole, so order counts as well as membership. An empty list means
    // that no fixture profile has a fitting kind; the form still exists then. Marking takes the
    // stream and the recording, deletion takes all five profiles, and adding an audio track takes
    // all but the NDI one.
    const struct
    {
        const wchar_t* command;
        std::vector<std::wstring> offered;
    } cases[] = {
        {L"output.profile.recording.set", {recordingProfile}},
        {L"output.profile.monitor.set", {monitorProfile}},
        {L"output.profile.ndi.set", {ndiProfile}},
        {L"output.profile.srt.set", {srtProfile}},
        {L"output.profile.broadcast.options.set", {streamProfile}},
        {L"output.profile.marking.set", {streamProfile, recordingProfile}},
        {L"output.profile.rist.set", {}},
        {L"output.profile.mpegTs.set", {}},
        {L"output.profile.deckLink.set", {}},
        {L"output.profile.delete", {streamProfile, recordingProfile, monitorProfile, srtProfile, ndiProfile}},
        {L"output.profile.audioTrack.add", {streamProfile, recordingProfile, monitorProfile, srtProfile}},
    };
    for (const auto& c : cases)
    {
        // The form must not be empty before its first field is read. That field is the profile
        // choice in each of these commands, which is why the checks below can use index 0
        // throughout.
        const CommandFieldList fields = WorkspaceControlFields(*registry, CommandIdOf(c.command), pro);
        ASSERT_FALSE(fields.empty()) << Narrow(c.command);
        EXPECT_EQ(fields[0].key, "outputProfileId");
        EXPECT_TRUE(fields[0].required);
        EXPECT_EQ(fields[0].label, L"Output profile");
        EXPECT_EQ(Values(fields[0]), c.offered) << Narrow(c.command);
        // The Normal collection has no profiles, whatever their kinds.
        const CommandFieldList normalFields = WorkspaceControlFields(*registry, CommandIdOf(c.command), normal);
        // The profile field stays in the form even when there is nothing to choose; just its
        // options disappear.
        EXPECT_TRUE(normalFields[0].options.empty()) << Narrow(c.command);
    }
    // These commands need nothing beyond the profile, so a second key appearing here would mean
    // that the form had gained a parameter.
    for (const wchar_t* command : {L"output.profile.delete", L"output.profile.render.get", L"output.profile.transport.get",
                                   L"output.profile.audioTracks.get"})
    {
        EXPECT_EQ(Keys(WorkspaceControlFields(*registry, CommandIdOf(command), pro)),
                  std::vector<std::string>{"outputProfileId"});
    }
    // Asking for the devices concerns no single profile, so the command has an empty form, and its
    // payload carries just the collection.
    EXPECT_TRUE(WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.deckLink.devices.get"), pro).empty());
}

TEST_F(OutputProfileCommands, CreationAndLayoutForms)
{
    const CommandFieldList create = WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.create"), pro);
    // The order of the keys is part of the contract here, as the checks below address fields by
    // position. For example create[10] is the port, create[12] the playlist segment count,
    // create[19] the NDI groups and create[20] the alpha channel. A key inserted in the middle
    // shifts every index after it.
    EXPECT_EQ(Keys(create),
              (std::vector<std::string>{"name", "kind", "priority", "feed", "sceneId", "sourceId", "includeAudio",
                                        "recordVideo", "recordingFormat", "host", "port", "segmentDurationSeconds",
                                        "playlistSegmentCount", "maximumClients", "transportMode", "monitorId",
                                        "fullscreen", "deviceName", "deviceFormat", "ndiGroups", "alphaChannel"}));
    EXPECT_TRUE(create[0].required);
    // The same limit is enforced on the payload: Validation accepts a name of 512 characters and
    // refuses one of 513.
    EXPECT_EQ(create[0].maxLength, 512u);
    EXPECT_EQ(Values(create[1]), (std::vector<std::wstring>{L"recording", L"zadoRud", L"monitor", L"ndi", L"omt",
                                                            L"deckLink", L"srt", L"rist", L"udpMpegTs", L"tcpMpegTs",
                                                            L"rtpMpegTs"}));
    // Value and label part ways for this kind: the payload must carry the token zadoRud, while the
    // user reads "Live LAN". Both stand at index 1 of their lists.
    EXPECT_EQ(Labels(create[1])[1], L"Live LAN");
    EXPECT_EQ(Values(create[3]), (std::vector<std::wstring>{L"program", L"preview", L"scene", L"source",
                                                            L"replayChannelA", L"replayChannelB"}));
    // Feed scenes: the collection's visible scenes but its replay channels; feed
    // sources: those its scenes place.
    const std::vector<std::wstring> scenes = Values(create[4]);
    // The scene and source lists are searched rather than compared whole, so further entries and a
    // different order do not break the test. What matters is that the main scene is offered and
    // the three others are not.
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), main), scenes.end());
    EXPECT_EQ(std::find(scenes.begin(), scenes.end(), hidden), scenes.end());
    EXPECT_EQ(std::find(scenes.begin(), scenes.end(), replayScene), scenes.end());
    EXPECT_EQ(std::find(scenes.begin(), scenes.end(), normalScene), scenes.end());
    const std::vector<std::wstring> sources = Values(create[5]);
    EXPECT_NE(std::find(sources.begin(), sources.end(), solidSource), sources.end());
    EXPECT_NE(std::find(sources.begin(), sources.end(), textSource), sources.end());
    // Leaving the field out must stay distinguishable from choosing false, hence no default in the
    // form. CreationPayloads shows the effect: an explicit false gives flag 0, while a payload
    // without the field gets flag 1.
    EXPECT_FALSE(create[6].required);
    EXPECT_TRUE(create[6].defaultValue.empty());
    EXPECT_EQ(create[10].minimum, 1);
    EXPECT_EQ(create[10].maximum, 65535);
    EXPECT_EQ(create[12].minimum, 3);
    EXPECT_EQ(create[19].maxLength, 255u);
    EXPECT_EQ(Values(create[20]), (std::vector<std::wstring>{L"None", L"Straight", L"Premultiplied"}));

    const CommandFieldList broadcast =
        WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.broadcast.create"), pro);
    // There is no kind field, because the command itself fixes the kind. The account takes its
    // place, and the fields for hosts, recording and monitors are missing as well.
    EXPECT_EQ(Keys(broadcast), (std::vector<std::string>{"name", "broadcastAccountId", "priority", "feed", "sceneId",
                                                         "sourceId", "includeAudio"}));
    const CommandFieldList edit = WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.edit"), pro);
    EXPECT_EQ(Keys(edit), (std::vector<std::string>{"outputProfileId", "name", "priority", "feed", "sceneId", "sourceId"}));
    // Creation requires a name, an edit does not: a name left out of an edit means that the
    // current one is kept.
    EXPECT_FALSE(edit[1].required);

    const CommandFieldList selection =
        WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.selection.set"), pro);
    EXPECT_EQ(Keys(selection), (std::vector<std::string>{"layoutId", "outputProfileId", "selected"}));
    EXPECT_EQ(Values(selection[0]), (std::vector<std::wstring>{proLayout, secondLayout}));
    // Any of the five fixture profiles can be selected for a layout, whatever its kind, just as
    // any of them can be deleted.
    EXPECT_EQ(selection[1].options.size(), 5u);
    EXPECT_EQ(selection[2].defaultValue, L"true");
    const CommandFieldList list = WorkspaceControlFields(*registry, CommandIdOf(L"output.status.get"), pro);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"layoutId", "offset"}));
    EXPECT_EQ(list[1].defaultValue, L"0");
    // The limit is inclusive. Validation sends 1000001 as the offset of the profile list, one
    // above it, and expects a refusal.
    EXPECT_EQ(list[1].maximum, 1000000);
}

// Apart from the full key lists, the fields are reached by position, so each form's order is fixed
// by this test. The size assertions come first where a later index would otherwise run past the
// end of a shorter form.
TEST_F(OutputProfileCommands, OptionForms)
{
    const CommandFieldList srt = WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.srt.set"), pro);
    EXPECT_EQ(Keys(srt), (std::vector<std::string>{"outputProfileId", "transportMode", "host", "port",
                                                   "encryptionKeyLength", "latencyMs", "peerLatencyMs"}));
    EXPECT_EQ(Values(srt[1]), (std::vector<std::wstring>{L"caller", L"listener", L"rendezvous"}));
    EXPECT_EQ(Values(srt[4]), (std::vector<std::wstring>{L"0", L"16", L"24", L"32"}));
    // This is 2 to the power of 32 minus 1, the largest value an unsigned 32-bit word can hold.
    // TransportAndDevicePayloads sends exactly this latency to show that it arrives unchanged.
    EXPECT_EQ(srt[5].maximum, 4294967295.0);
    EXPECT_EQ(srt[2].maxLength, 512u);
    const CommandFieldList mpegTs = WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.mpegTs.set"), pro);
    // The profile choice plus sixteen options. The validator's limit on the number of settings
    // follows the same count: 17 fields less the profile give 16 settings, and a seventeenth is
    // refused. The other transports agree, with 7 fields and 6 settings for SRT, and 8 fields and
    // 7 settings for RIST.
    ASSERT_EQ(mpegTs.size(), 17u);
    // The form leaves out rendezvous, which SRT offers. The payload builder does not repeat this
    // restriction for an edit, as the rendezvous payload in TransportAndDevicePayloads shows.
    EXPECT_EQ(Values(mpegTs[1]), (std::vector<std::wstring>{L"caller", L"listener"}));
    EXPECT_EQ(Labels(mpegTs[1]), (std::vector<std::wstring>{L"Caller", L"Listener"}));
    EXPECT_EQ(mpegTs[8].key, "bindAddress");
    // An empty text is a legal entry for the bind address but not for the field at index 2, so the
    // two must not share one rule for text fields.
    EXPECT_TRUE(mpegTs[8].allowEmpty);
    EXPECT_FALSE(mpegTs[2].allowEmpty);
    EXPECT_EQ(mpegTs[16].type, "boolean");
    EXPECT_EQ(mpegTs[9].minimum, 188);
    const CommandFieldList rtmp = WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.rtmp.set"), pro);
    EXPECT_EQ(Keys(rtmp), (std::vector<std::string>{"outputProfileId", "ipVersion", "bindAddress", "tcpNoDelay"}));
    EXPECT_EQ(rtmp[3].label, L"Use low-latency TCP delivery");
    const CommandFieldList rist = WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.rist.set"), pro);
    ASSERT_EQ(rist.size(), 8u);
    EXPECT_EQ(Values(rist[3]), (std::vector<std::wstring>{L"simple", L"main", L"advanced"}));
    EXPECT_EQ(Values(rist[7]), (std::vector<std::wstring>{L"0", L"128", L"256"}));

    const CommandFieldList monitor = WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.monitor.set"), pro);
    EXPECT_EQ(Keys(monitor), (std::vector<std::string>{"outputProfileId", "monitorId", "fullscreen", "audioOutputDeviceId"}));
    ASSERT_FALSE(monitor[1].options.empty());
    EXPECT_EQ(monitor[1].options[0].value, L"primary");
    const std::vector<std::wstring> displays = Values(monitor[1]);
    // The primary entry must lead the list and must not appear a second time among the displays
    // that follow. The rest depends on the displays listed, so no complete list is expected here.
    EXPECT_EQ(std::count(displays.begin(), displays.end(), L"primary"), 1);
    ASSERT_FALSE(monitor[3].options.empty());
    EXPECT_EQ(monitor[3].options[0].value, L"default");
    const CommandFieldList deckLink = WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.deckLink.set"), pro);
    ASSERT_EQ(deckLink.size(), 9u);
    EXPECT_FALSE(deckLink[1].allowEmpty);
    EXPECT_TRUE(deckLink[6].allowEmpty);
    // The smallest signed 32-bit integer, so the field accepts negative numbers. Written with a
    // decimal point, the literal avoids the integer form, whose digits alone do not fit a signed
    // 32-bit type before the minus is applied.
    EXPECT_EQ(deckLink[8].minimum, -2147483648.0);

    // The reclaim toggle is not offered on this platform.
    const CommandFieldList recording =
        WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.recording.set"), pro);
    // The absent key is hidden from the form only. TogglePayloads still passes
    // reclaimOldRecordingsOnLowSpace to the same command and expects it to be built.
    EXPECT_EQ(Keys(recording), (std::vector<std::string>{"outputProfileId", "recordVideo", "recordAudio",
                                                         "isoRecordingEnabled", "generateFileNameWithoutSpace",
                                                         "overwriteIfFileExists", "automaticallyRemuxToMp4",
                                                         "recordingFormat", "isoOutputMode", "fileNameTemplate",
                                                         "alphaChannel", "segmentationMode", "chunkDurationMinutes"}));
    EXPECT_EQ(Labels(recording[7]), Values(recording[7]));
    const CommandFieldList broadcast =
        WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.broadcast.options.set"), pro);
    ASSERT_EQ(broadcast.size(), 10u);
    EXPECT_EQ(broadcast[1].key, "streamDelayEnabled");
    EXPECT_TRUE(broadcast[7].allowEmpty);
    const CommandFieldList marking = WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.marking.set"), pro);
    ASSERT_EQ(marking.size(), 11u);
    // Milliseconds, and the same limit as the refusal text gives in seconds: 600000 / 1000 = 600.
    EXPECT_EQ(marking[10].maximum, 600000);

    const CommandFieldList trackAdd = WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.audioTrack.add"), pro);
    EXPECT_EQ(Keys(trackAdd), (std::vector<std::string>{"outputProfileId", "name", "assignment", "busId", "sourceId", "delayMs"}));
    EXPECT_EQ(Values(trackAdd[3]).size(), 8u);
    EXPECT_EQ(Keys(WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.audioTrack.remove"), pro)),
              (std::vector<std::string>{"outputProfileId", "trackNumber"}));
    const CommandFieldList render = WorkspaceControlFields(*registry, CommandIdOf(L"output.profile.render.set"), pro);
    // Three leading fields, then five from index 3, then nineteen from index 8. The sum is 27,
    // which makes index 26 the last field; the checks below rely on these borders, with
    // videoPresetId at 3, videoWidth at 8 and resizePaddingColor at 26.
    ASSERT_EQ(render.size(), 3u + 5u + 19u);
    EXPECT_EQ(render[1].key, "mode");
    EXPECT_TRUE(render[1].required);
    for (const LocalControlCommandOption& option : render[2].options)
    {
        EXPECT_NE(option.value, L"render-default-active-layout");
    }
    EXPECT_EQ(render[3].key, "videoPresetId");
    EXPECT_EQ(render[8].key, "videoWidth");
    EXPECT_EQ(render[8].type, "integer");
    EXPECT_EQ(render[8].maximum, 16384);
    EXPECT_EQ(render[13].type, "choice");
    EXPECT_EQ(Labels(render[13]), (std::vector<std::wstring>{L"CBR", L"ABR", L"Quality"}));
    EXPECT_EQ(render[26].key, "resizePaddingColor");
    EXPECT_EQ(render[26].type, "text");
    // One # and eight hexadecimal digits, two for each of the four channels in the label, make
    // nine characters.
    EXPECT_EQ(render[26].maxLength, 9u);
    EXPECT_EQ(render[26].label, L"Resize padding color (#AARRGGBB)");
}

// The table covers which options a kind accepts or demands. The payloads after it show where each
// accepted option ends up, since the same numbered word serves different options depending on the
// kind.
TEST_F(OutputProfileCommands, CreationPayloads)
{
    const std::wstring invalid =
        Message(L"automation.output.profile.create.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload");
    // Most rows change one thing in an otherwise complete request. SRT may go without a port while
    // UDP may not, and a transport mode is accepted for TCP but refused for UDP even when it is a
    // known one. A missing feed counts as the program, so a source given without a feed is a stray
    // option. The Live LAN host has its own limit, with 64 characters accepted and 65 refused.
    const struct
    {
        const char* what;
        CommandParameters parameters;
        bool built;
    } cases[] = {
        {"upper-case kind", {{"name", Str("R")}, {"kind", Str("RECORDING")}}, false},
        {"srt without port", {{"name", Str("S")}, {"kind", Str("srt")}, {"host", Str("h")}}, true},
        {"udp without port", {{"name", Str("U")}, {"kind", Str("udpMpegTs")}, {"host", Str("h")}}, false},
        {"udp with port", {{"name", Str("U")}, {"kind", Str("udpMpegTs")}, {"host", Str("h")}, {"port", Int(9)}}, true},
        {"sender without host", {{"name", Str("S")}, {"kind", Str("rist")}, {"port", Int(9)}}, false},
        {"tcp rendezvous",
         {{"name", Str("T")}, {"kind", Str("tcpMpegTs")}, {"host", Str("h")}, {"port", Int(9)}, {"transportMode", Str("rendezvous")}},
         false},
        {"tcp listener",
         {{"name", Str("T")}, {"kind", Str("tcpMpegTs")}, {"host", Str("h")}, {"port", Int(9)}, {"transportMode", Str("listener")}},
         true},
        {"udp with a mode",
         {{"name", Str("U")}, {"kind", Str("udpMpegTs")}, {"host", Str("h")}, {"port", Int(9)}, {"transportMode", Str("caller")}},
         false},
        {"scene feed without scene", {{"name", Str("R")}, {"kind", Str("recording")}, {"feed", Str("scene")}}, false},
        {"program feed with a source", {{"name", Str("R")}, {"kind", Str("recording")}, {"sourceId", Str("s")}}, false},
        {"source feed with a source",
         {{"name", Str("R")}, {"kind", Str("recording")}, {"feed", Str("source")}, {"sourceId", Str("s")}}, true},
        {"monitor option on a recording", {{"name", Str("R")}, {"kind", Str("recording")}, {"fullscreen", Bool(true)}}, false},
        {"alpha on ndi", {{"name", Str("N")}, {"kind", Str("ndi")}, {"alphaChannel", Str("Straight")}}, true},
        {"alpha on a monitor", {{"name", Str("M")}, {"kind", Str("monitor")}, {"alphaChannel", Str("Straight")}}, false},
        {"host on a recording", {{"name", Str("R")}, {"kind", Str("recording")}, {"host", Str("h")}}, false},
        {"live LAN trio elsewhere", {{"name", Str("R")}, {"kind", Str("srt")}, {"host", Str("h")}, {"maximumClients", Int(3)}}, false},
        {"deckLink without device", {{"name", Str("D")}, {"kind", Str("deckLink")}}, false},
        {"deckLink with device", {{"name", Str("D")}, {"kind", Str("deckLink")}, {"deviceName", Str("d")}}, true},
        {"live LAN host of 64", {{"name", Str("L")}, {"kind", Str("zadoRud")}, {"host", JsonValue(std::string(64, 'h'))}}, true},
        {"live LAN host of 65", {{"name", Str("L")}, {"kind", Str("zadoRud")}, {"host", JsonValue(std::string(65, 'h'))}}, false},
        {"live LAN empty host", {{"name", Str("L")}, {"kind", Str("zadoRud")}, {"host", Str("")}}, false},
        {"nul in the name", {{"name", Nul()}, {"kind", Str("omt")}}, false},
    };
    for (const auto& c : cases)
    {
        const auto built = Build(L"output.profile.create", c.parameters);
        EXPECT_EQ(built.has_value(), c.built) << c.what;
        if (!c.built)
        {
            // The refusals come from three message keys, depending on which check fails. The case
            // name is turned into a string first, because comparing two char pointers would
            // compare addresses instead of text.
            const std::wstring expected =
                std::string(c.what) == "upper-case kind" ? Message(L"automation.output.profile.create.invalid")
                : std::string(c.what) == "nul in the name"
                    ? Message(L"automation.output.profile.create.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload2")
                    : invalid;
            EXPECT_EQ(error, expected) << c.what;
            // The keys all resolve to this one sentence, so the user reads the same advice
            // whichever check refused the request.
            EXPECT_EQ(error, L"Enter a profile name and choose settings that apply to the selected output type.");
        }
    }

    // The members of a recording and of a live LAN server.
    const auto recording = Build(L"output.profile.create",
                                 {{"name", Str("Rec")}, {"kind", Str("recording")}, {"feed", Str("nonsense")},
                                  {"recordingFormat", Str("mkv")}, {"alphaChannel", Str("None")}, {"priority", Int(7)},
                                  {"includeAudio", Bool(false)}});
    // Stops the test before the optional is dereferenced. A failed EXPECT would carry on and read
    // an empty result.
    ASSERT_TRUE(recording);
    // A profile that does not exist yet has no id to send. Validation fills this same slot for a
    // creation and expects the payload to be refused.
    EXPECT_EQ(recording->texts[1], std::nullopt);
    EXPECT_EQ(recording->texts[2], pro);
    EXPECT_EQ(recording->texts[3], L"Rec");
    EXPECT_EQ(recording->texts[6], L"mkv");
    EXPECT_EQ(recording->texts[8], L"None");
    EXPECT_EQ(recording->Integer(1), 2u);
    // The feed "nonsense" is not refused but falls back to 1, the program. This differs from an
    // unknown kind or segmentation mode, which refuses the whole request.
    EXPECT_EQ(recording->Integer(2), 1u) << "an unknown feed is the program";
    EXPECT_EQ(recording->Integer(4), 1u);
    EXPECT_EQ(recording->Integer(5), 1u) << "records video unless told";
    EXPECT_EQ(recording->Integer(8), 7u);
    EXPECT_EQ(recording->Flag(), 0u);
    EXPECT_TRUE(valid);
    const auto lan = Build(L"output.profile.create", {{"name", Str("LAN")}, {"kind", Str("zadoRud")}, {"port", Int(8080)},
                                                      {"segmentDurationSeconds", Int(4)}, {"playlistSegmentCount", Int(6)},
                                                      {"maximumClients", Int(12)}, {"feed", Str("scene")},
                                                      {"sceneId", JsonValue(Utf8(main))}});
    ASSERT_TRUE(lan);
    // For this kind words 3 to 6 hold the port, the segment duration, the playlist length and the
    // client limit: 8080, 4, 6 and 12. In the recording above, word 5 says whether video is
    // recorded, so these words must be read together with the kind.
    EXPECT_EQ(lan->Integer(1), 1u);
    // A scene feed is 3, and the chosen scene travels with it in texts[4]. The edit command uses
    // the same pair.
    EXPECT_EQ(lan->Integer(2), 3u);
    EXPECT_EQ(lan->texts[4], main);
    EXPECT_EQ(lan->Integer(3), 8080u);
    EXPECT_EQ(lan->Integer(4), 4u);
    EXPECT_EQ(lan->Integer(5), 6u);
    EXPECT_EQ(lan->Integer(6), 12u);
    EXPECT_EQ(lan->Flag(), 1u);
    const auto srt = Build(L"output.profile.create",
                           {{"name", Str("S")}, {"kind", Str("srt")}, {"host", Str("h")}, {"transportMode", Str("rendezvous")}});
    ASSERT_TRUE(srt);
    // Rendezvous is sent as 3, which is also its place in the choices caller, listener,
    // rendezvous.
    EXPECT_EQ(srt->Integer(4), 3u);
    EXPECT_EQ(srt->Integer(5), 0u);

    const auto account = Build(L"output.profile.broadcast.create",
                               {{"name", Str("Live")}, {"broadcastAccountId", Str("acct")}, {"kind", Str("RECORDING")}});
    // The same upper-case kind is refused by the general creation command. Here the parameter is
    // not consulted at all, so it can neither fail the request nor change the kind sent.
    ASSERT_TRUE(account) << "the broadcast kind is fixed";
    EXPECT_EQ(account->texts[1], L"acct");
    EXPECT_EQ(account->Integer(1), 1u);
    EXPECT_EQ(account->Integer(5), 0u);
    EXPECT_FALSE(Build(L"output.profile.broadcast.create", {{"name", Str("Live")}, {"recordVideo", Bool(true)}}));
}

TEST_F(OutputProfileCommands, EditAndLayoutPayloads)
{
    // The profile id alone is not an edit: at least one detail has to change, or the request is
    // refused.
    EXPECT_FALSE(Build(L"output.profile.edit", Profile()));
    EXPECT_EQ(error, L"Choose the output profile and review the changed details and feed target.");
    const auto priority = Build(L"output.profile.edit", Profile({{"priority", Int(0)}}));
    ASSERT_TRUE(priority);
    // Priority 0 is a real value and counts as a change. It can be told from a priority left out,
    // because that case is sent as 0xFFFFFFFF, as the renaming below shows.
    EXPECT_EQ(priority->Integer(8), 0u);
    // Word 1 is 0 when no feed is given, meaning that the feed stays as it is. A scene feed gives
    // 3 in the same word.
    EXPECT_EQ(priority->Integer(1), 0u);
    EXPECT_EQ(priority->texts[3], std::nullopt);
    EXPECT_EQ(priority->texts[4], std::nullopt);
    const auto named = Build(L"output.profile.edit", Profile({{"name", Str("New")}}));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->texts[1], L"p1");
    EXPECT_EQ(named->texts[3], L"New");
    EXPECT_EQ(named->Integer(8), 0xFFFFFFFFu) << "the priority stays";
    const auto scene = Build(L"output.profile.edit", Profile({{"feed", Str("scene")}, {"sceneId", Str("s1")}}));
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->Integer(1), 3u);
    EXPECT_EQ(scene->texts[4], L"s1");
    EXPECT_FALSE(Build(L"output.profile.edit", Profile({{"feed", Str("scene")}})));
    // The new name alone would be enough for an edit, but a source without a source feed spoils
    // the whole request instead of being dropped.
    EXPECT_FALSE(Build(L"output.profile.edit", Profile({{"name", Str("N")}, {"sourceId", Str("s")}})));

    const auto remove = Build(L"output.profile.delete", Profile({{"name", Str("ignored")}}));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->texts[1], L"p1");
    EXPECT_EQ(remove->texts[2], pro);
    // Deletion takes just the profile id and the collection. The name passed along is neither
    // refused nor carried.
    EXPECT_EQ(remove->texts[3], std::nullopt);
    const auto selection = Build(L"output.profile.selection.set",
                                 {{"layoutId", Str("l1")}, {"outputProfileId", Str("p2")}, {"selected", Bool(true)}});
    ASSERT_TRUE(selection);
    // In this command the layout takes the slot that holds the profile id elsewhere, and the
    // profile moves to texts[4]. This is why the command does not count as one that targets a
    // profile.
    EXPECT_EQ(selection->texts[1], L"l1");
    EXPECT_EQ(selection->texts[4], L"p2");
    EXPECT_EQ(selection->Flag(), 1u);
    const auto list = Build(L"output.profile.list", {{"layoutId", Str("l1")}, {"offset", Int(64)}});
    ASSERT_TRUE(list);
    EXPECT_EQ(list->Integer(1), 64u);
    const auto devices = Build(L"output.profile.deckLink.devices.get", {});
    ASSERT_TRUE(devices);
    EXPECT_EQ(devices->texts[2], pro);
    EXPECT_EQ(devices->texts[1], std::nullopt);
    EXPECT_TRUE(valid);
}

TEST_F(OutputProfileCommands, TransportAndDevicePayloads)
{
    const auto latency = Build(L"output.profile.srt.set", Profile({{"latencyMs", Int(4294967295)}}));
    ASSERT_TRUE(latency);
    // A transport edit sends a list of named settings instead of fixed words, and an option that
    // was not given has no entry. The receiver can thus tell "unchanged" from 0, false or an empty
    // text without a reserved value.
    ASSERT_EQ(latency->settings.size(), 1u);
    EXPECT_EQ(latency->settings[0].name, L"latencyMs");
    EXPECT_EQ(latency->settings[0].kind, 2u);
    // The top of the range must survive as a positive number; a passage through a signed 32-bit
    // integer would turn it into -1.
    EXPECT_EQ(latency->settings[0].integer, 4294967295);
    const auto mode = Build(L"output.profile.mpegTs.set",
                            Profile({{"tcpNoDelay", Bool(true)}, {"transportMode", Str("rendezvous")}, {"port", Int(5)}}));
    ASSERT_TRUE(mode);
    // The parameters are written as tcpNoDelay, transportMode, port and come out as transportMode,
    // port, tcpNoDelay, so the order is set by the option table and not by the caller. Each
    // entry's kind tells which member to read: 1 for the boolean, 2 for the integer, 4 for the
    // text.
    ASSERT_EQ(mode->settings.size(), 3u) << "table order, values unchecked here";
    EXPECT_EQ(mode->settings[0].name, L"transportMode");
    EXPECT_EQ(mode->settings[0].kind, 4u);
    EXPECT_EQ(mode->settings[0].text, L"rendezvous");
    EXPECT_EQ(mode->settings[1].name, L"port");
    EXPECT_EQ(mode->settings[2].name, L"tcpNoDelay");
    EXPECT_EQ(mode->settings[2].kind, 1u);
    EXPECT_EQ(mode->settings[2].boolean, 1u);
    // An option of another family is no option of this one.
    EXPECT_FALSE(Build(L"output.profile.rtmp.set", Profile({{"latencyMs", Int(5)}})));
    EXPECT_EQ(error, L"Enter valid options for the selected output transport.");
    EXPECT_FALSE(Build(L"output.profile.rist.set", Profile({{"profile", Nul()}})));
    EXPECT_EQ(error, Message(L"automation.output.profile.transport.invalidOptions"));

    const auto groups = Build(L"output.profile.ndi.set", Profile({{"ndiGroups", Str("")}}));
    ASSERT_TRUE(groups);
    // An empty text here is a change in its own right, so it is carried as an empty string. An
    // unset optional would mean that the groups were not mentioned.
    EXPECT_EQ(groups->texts[4], L"");
    EXPECT_EQ(groups->texts[5], std::nullopt);
    EXPECT_FALSE(Build(L"output.profile.ndi.set", Profile()));
    EXPECT_EQ(error, L"Provide at least one valid option for this output type.");
    const auto fullscreen = Build(L"output.profile.monitor.set", Profile({{"fullscreen", Bool(false)}}));
    ASSERT_TRUE(fullscreen);
    // An explicit false is sent as 1, and the DeckLink payload below sends a true as 2. False
    // therefore stays a visible change and cannot be mistaken for a zero word.
    EXPECT_EQ(fullscreen->Integer(1), 1u);
    EXPECT_EQ(fullscreen->texts[4], std::nullopt);
    const auto device = Build(L"output.profile.monitor.set", Profile({{"audioOutputDeviceId", Str("dev")}, {"monitorId", Str("")}}));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->texts[5], L"dev");
    // An empty monitor id is treated as not given, unlike the empty NDI groups above. The request
    // is still built, because the audio device is a change of its own.
    EXPECT_EQ(device->texts[4], std::nullopt);
    EXPECT_FALSE(Build(L"output.profile.monitor.set", Profile({{"monitorId", Nul()}})));

    const auto offset = Build(L"output.profile.deckLink.set", Profile({{"timingOffsetPixels", Int(0)}}));
    ASSERT_TRUE(offset);
    // An offset of 0 needs a separate mark to be noticed. Word 2 is 1 to say that an offset was
    // given, and word 8 holds the offset itself.
    EXPECT_EQ(offset->Integer(2), 1u);
    EXPECT_EQ(offset->Integer(8), 0u);
    const auto texts = Build(L"output.profile.deckLink.set",
                             Profile({{"deviceName", Str("card")}, {"levelAMode", Str("")}, {"timingOffsetPixels", Int(-3)},
                                      {"hasTimingOffset", Bool(true)}}));
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->texts[3], L"card");
    EXPECT_EQ(texts->texts[4], std::nullopt);
    // For DeckLink texts an empty value is kept as an empty string, while texts[4], for which
    // nothing was passed, stays unset.
    EXPECT_EQ(texts->texts[8], L"");
    EXPECT_EQ(texts->Integer(1), 2u);
    // The negative offset is carried bit for bit in an unsigned word: -3 becomes 4294967296 - 3 =
    // 4294967293, and the cast in the expectation does the same conversion.
    EXPECT_EQ(texts->Integer(8), static_cast<std::uint32_t>(-3));
    EXPECT_FALSE(Build(L"output.profile.deckLink.set", Profile()));
    EXPECT_FALSE(Build(L"output.profile.deckLink.set", Profile({{"duplexMode", Nul()}})));
    EXPECT_EQ(error, Message(L"automation.output.profile.external.invalid"));

    EXPECT_FALSE(Build(L"output.profile.zadoRud.set", Profile({{"host", Str("")}})));
    EXPECT_EQ(error, L"Enter at least one valid Live LAN setting.");
    EXPECT_FALSE(Build(L"output.profile.zadoRud.set", Profile()));
    const auto clients = Build(L"output.profile.zadoRud.set", Profile({{"maximumClients", Int(8)}}));
    ASSERT_TRUE(clients);
    EXPECT_EQ(clients->texts[4], std::nullopt);
    EXPECT_EQ(clients->Integer(6), 8u);
    // For Live LAN a port that was not given is sent as 0, and a host that was not given as an
    // unset text.
    EXPECT_EQ(clients->Integer(3), 0u);
}

// Toggles travel as two masks. The first marks which options are given, the second which of the
// given toggles are on, so switching something off is a bit present in the first and absent in the
// second.
TEST_F(OutputProfileCommands, TogglePayloads)
{
    const struct
    {
        const char* what;
        const wchar_t* command;
        CommandParameters parameters;
        bool built;
        // Turning audio recording off gives 2 and 0. Reclaim with video, both on, gives 64 + 1 =
        // 65 in both masks, yet reclaim on a broadcast is 16, so the bits belong to their command.
        // Delay on with backup off gives 4 + 1 = 5 changed and 1 on. A given buffer also sets a
        // changed bit, 512 for the end buffer, but no value bit, since its length has its own
        // word.
        std::uint32_t changed, value;
    } cases[] = {
        {"record audio off", L"output.profile.recording.set", Profile({{"recordAudio", Bool(false)}}), true, 2, 0},
        {"reclaim on a recording", L"output.profile.recording.set",
         Profile({{"reclaimOldRecordingsOnLowSpace", Bool(true)}, {"recordVideo", Bool(true)}}), true, 65, 65},
        {"unknown segmentation", L"output.profile.recording.set", Profile({{"segmentationMode", Str("daily")}}), false, 0, 0},
        {"format alone", L"output.profile.recording.set", Profile({{"recordingFormat", Str("mkv")}}), true, 0, 0},
        {"nul template", L"output.profile.recording.set", Profile({{"recordAudio", Bool(true)}, {"fileNameTemplate", Nul()}}),
         false, 0, 0},
        {"nothing to record", L"output.profile.recording.set", Profile(), false, 0, 0},
        {"empty backup template", L"output.profile.broadcast.options.set", Profile({{"backupFileNameTemplate", Str("")}}),
         true, 0, 0},
        {"reclaim on a broadcast", L"output.profile.broadcast.options.set",
         Profile({{"reclaimOldRecordingsOnLowSpace", Bool(true)}}), true, 16, 16},
        {"delay on, backup off", L"output.profile.broadcast.options.set",
         Profile({{"streamDelayEnabled", Bool(true)}, {"backupRecordingEnabled", Bool(false)}}), true, 5, 1},
        {"no broadcast option", L"output.profile.broadcast.options.set", Profile(), false, 0, 0},
        {"end buffer 0", L"output.profile.marking.set", Profile({{"endBufferMs", Int(0)}}), true, 512, 0},
        {"marking toggles", L"output.profile.marking.set",
         Profile({{"onDynamicVideo", Bool(true)}, {"manualEnabled", Bool(false)}, {"beginningBufferMs", Int(10)}}), true,
         128 | 1 | 256, 128},
        {"no marking option", L"output.profile.marking.set", Profile(), false, 0, 0},
    };
    for (const auto& c : cases)
    {
        const auto built = Build(c.command, c.parameters);
        ASSERT_EQ(built.has_value(), c.built) << c.what;
        if (built)
        {
            // Both masks may be 0 in a payload that is still built: a recording format or a backup
            // template travels as text and sets no bit, but it counts as an option given.
            EXPECT_EQ(built->Integer(1), c.changed) << c.what;
            EXPECT_EQ(built->Integer(2), c.value) << c.what;
            EXPECT_EQ(built->texts[1], L"p1");
            EXPECT_EQ(built->texts[2], pro);
        }
    }
    // The same requests are built again because error reflects the latest refusal, and the loop
    // above does not check its text.
    EXPECT_FALSE(Build(L"output.profile.marking.set", Profile()));
    EXPECT_EQ(error, L"Choose at least one marking option and enter a buffer from 0 to 600 seconds.");
    EXPECT_FALSE(Build(L"output.profile.recording.set", Profile()));
    EXPECT_EQ(error, L"Provide at least one valid recording option.");

    const auto recording = Build(L"output.profile.recording.set",
                                 Profile({{"segmentationMode", Str("chunked")}, {"chunkDurationMinutes", Int(15)},
                                          {"isoOutputMode", Str("SeparateFiles")}, {"alphaChannel", Str("")}}));
    ASSERT_TRUE(recording);
    // Chunked is sent as 2 and continuous as 1, as the broadcast payload below shows. An unknown
    // mode refuses the request, which the table covers with "daily".
    EXPECT_EQ(recording->Integer(3), 2u);
    EXPECT_EQ(recording->Integer(4), 15u);
    EXPECT_EQ(recording->texts[4], std::nullopt);
    EXPECT_EQ(recording->texts[5], L"SeparateFiles");
    // An empty alpha channel counts as not given and leaves its text unset, whereas the empty
    // backup template below is carried as an empty string.
    EXPECT_EQ(recording->texts[7], std::nullopt);
    const auto backup = Build(L"output.profile.broadcast.options.set",
                              Profile({{"backupFileNameTemplate", Str("")}, {"streamDelayMs", Int(5000)},
                                       {"backupSegmentationMode", Str("continuous")}, {"backupChunkDurationMinutes", Int(3)}}));
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->texts[5], L"");
    EXPECT_EQ(backup->texts[4], std::nullopt);
    // The words are laid out differently from a recording: the stream delay takes word 3, so
    // segmentation and chunk length move on to words 4 and 5.
    EXPECT_EQ(backup->Integer(3), 5000u);
    EXPECT_EQ(backup->Integer(4), 1u);
    EXPECT_EQ(backup->Integer(5), 3u);
    const auto buffers = Build(L"output.profile.marking.set",
                               Profile({{"beginningBufferMs", Int(1500)}, {"endBufferMs", Int(2500)}}));
    ASSERT_TRUE(buffers);
    EXPECT_EQ(buffers->Integer(3), 1500u);
    EXPECT_EQ(buffers->Integer(4), 2500u);
}

// Adding, changing and removing a track share one payload layout. Word 1 tells the action, as 1, 2
// or 3, and word 2 the track number.
TEST_F(OutputProfileCommands, AudioTrackPayloads)
{
    const auto added = Build(L"output.profile.audioTrack.add", Profile());
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Integer(1), 1u);
    // A new track has no number yet, so 0 is sent in its place.
    EXPECT_EQ(added->Integer(2), 0u);
    // No delay was given. As with the priority of an edit, the largest word stands for "not
    // given", which leaves 0 free as a real delay.
    EXPECT_EQ(added->Integer(8), 0xFFFFFFFFu);
    EXPECT_EQ(added->Integer(3), 0u);
    EXPECT_EQ(added->texts[3], std::nullopt);
    EXPECT_TRUE(valid);
    // An assignment and its target must agree: a bus needs its letter, an input needs its source,
    // and neither accepts the other's target. When a track is changed, an empty name does not
    // count as a change, so with nothing else given the request is refused, while a delay of 0 is
    // enough.
    const struct
    {
        const char* what;
        const wchar_t* command;
        CommandParameters parameters;
        bool built;
    } cases[] = {
        {"bus without letter", L"output.profile.audioTrack.add", Profile({{"assignment", Str("bus")}}), false},
        {"letter without bus", L"output.profile.audioTrack.add", Profile({{"busId", Str("C")}}), false},
        {"input without source", L"output.profile.audioTrack.add", Profile({{"assignment", Str("input")}}), false},
        {"source on a bus", L"output.profile.audioTrack.add",
         Profile({{"assignment", Str("bus")}, {"busId", Str("C")}, {"sourceId", Str("s")}}), false},
        {"empty name is no change", L"output.profile.audioTrack.set", Profile({{"trackNumber", Int(2)}, {"name", Str("")}}), false},
        {"delay 0 is a change", L"output.profile.audioTrack.set", Profile({{"trackNumber", Int(2)}, {"delayMs", Int(0)}}), true},
        {"nul name", L"output.profile.audioTrack.add", Profile({{"name", Nul()}}), false},
        {"remove", L"output.profile.audioTrack.remove", Profile({{"trackNumber", Int(64)}}), true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Build(c.command, c.parameters).has_value(), c.built) << c.what;
        if (!c.built)
        {
            EXPECT_EQ(error, L"Provide a valid audio-track name, assignment, or delay.") << c.what;
        }
    }
    const auto bus = Build(L"output.profile.audioTrack.set", Profile({{"trackNumber", Int(3)}, {"assignment", Str("bus")},
                                                                      {"busId", Str("C")}, {"name", Str("")}}));
    ASSERT_TRUE(bus);
    EXPECT_EQ(bus->Integer(1), 2u);
    EXPECT_EQ(bus->Integer(2), 3u);
    // A bus is 2 and an input 3, and both put their target into texts[4]. This word is what tells
    // the letter "C" of a bus from the source id "mic" of an input.
    EXPECT_EQ(bus->Integer(3), 2u);
    EXPECT_EQ(bus->texts[3], L"") << "a given name is carried, even empty";
    EXPECT_EQ(bus->texts[4], L"C");
    const auto input = Build(L"output.profile.audioTrack.add",
                             Profile({{"assignment", Str("input")}, {"sourceId", Str("mic")}, {"delayMs", Int(40)}}));
    ASSERT_TRUE(input);
    EXPECT_EQ(input->Integer(3), 3u);
    EXPECT_EQ(input->texts[4], L"mic");
    EXPECT_EQ(input->Integer(8), 40u);
    const auto removed = Build(L"output.profile.audioTrack.remove", Profile({{"trackNumber", Int(64)}}));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->Integer(1), 3u);
    EXPECT_EQ(removed->Integer(2), 64u);
    EXPECT_EQ(removed->texts[3], std::nullopt);
    // Removal needs just the action and the number, so the texts for name and target stay unset.
    EXPECT_EQ(removed->texts[4], std::nullopt);
}

// Adds a complete direct video section to the given parameters. The set is taken by value, so the
// caller's own copy is left as it was. A section is accepted as a whole, so a test that wants an
// incomplete one adds a single field by hand.
CommandParameters WithVideo(CommandParameters parameters)
{
    parameters.emplace("videoWidth", Int(1920));
    parameters.emplace("videoHeight", Int(1080));
    parameters.emplace("videoFrameRate", Int(60));
    parameters.emplace("videoBitrateKbps", Int(6000));
    parameters.emplace("videoKeyframeSeconds", Int(2));
    parameters.emplace("videoRateControl", Str("CBR"));
    return parameters;
}

// The audio counterpart, with the three fields that make up a complete direct audio section. The
// two helpers can be nested to get both sections in one request.
CommandParameters WithAudio(CommandParameters parameters)
{
    parameters.emplace("audioSampleRateHz", Int(48000));
    parameters.emplace("audioChannels", Int(2));
    parameters.emplace("audioBitrateKbps", Int(160));
    return parameters;
}

// An owning copy of direct render settings, so a test can look at them after the raw record is
// gone. The texts follow the order video, audio, codec, colour, resize. In sections the bit of a
// section matches its index: 1 for video, 2 for audio, 8 for colour and 16 for resize.
struct DirectTexts
{
    std::uint32_t sections = 0, width = 0, height = 0, frameRate = 0;
    std::optional<std::wstring> texts[5];
};

// Copies the texts behind the raw pointers into strings. A section without a text becomes an unset
// optional, which keeps it apart from a section whose text is empty.
DirectTexts ReadDirect(const OrvexRuntimeDirectRenderSettingsArgs& args)
{
    DirectTexts read{args.sections, args.width, args.height, args.frameRate, {}};
    const OrvexRuntimeChar16* texts[] = {args.videoDetails, args.audioDetails, args.codecDetails, args.colorDetails,
                                         args.resizeDetails};
    for (int index = 0; index < 5; ++index)
    {
        read.texts[index] = Text(texts[index]);
    }
    return read;
}

// Runs the encoder without the rest of a command. The settings are read before returning because
// args holds bare pointers, which must not be followed once texts has gone out of scope. An unset
// result means that the encoder refused; accepted parameters without a direct section give a
// result with sections 0.
std::optional<DirectTexts> Encode(const CommandParameters& parameters)
{
    OrvexRuntimeDirectRenderSettingsArgs args{};
    OutputDirectTexts texts;
    if (!EncodeOutputDirectSettings(parameters, args, texts))
    {
        return std::nullopt;
    }
    return ReadDirect(args);
}

TEST(OutputDirectSettings, SectionsAndTheirTexts)
{
    // One field of a section makes the others required, so a lone width is refused. In the same
    // way a padding colour cannot stand without a resize mode.
    EXPECT_FALSE(Encode({{"videoWidth", Int(1920)}}));
    EXPECT_FALSE(Encode({{"resizePaddingColor", Str("#FF000000")}}));
    const auto audio = Encode(WithAudio({}));
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->sections, 2u);
    EXPECT_EQ(audio->texts[1], L"Audio preset: 48000 Hz, 2 channel(s), 160 kbps.");
    EXPECT_EQ(audio->width, 0u);
    // The remaining sections must stay unset and not become empty texts, or a receiver would take
    // them for settings that were given.
    for (int index : {0, 2, 3, 4})
    {
        EXPECT_EQ(audio->texts[index], std::nullopt);
    }
    const auto video = Encode(WithVideo({}));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->sections, 1u);
    EXPECT_EQ(video->width, 1920u);
    EXPECT_EQ(video->height, 1080u);
    EXPECT_EQ(video->frameRate, 60u);
    EXPECT_EQ(video->texts[0], L"Video preset: 1920 x 1080, 60 fps, 6000 kbps, keyframe 2s, CBR.");
    const auto codec = Encode({{"videoEncoder", Str("hevc_hardware")}, {"audioEncoder", Str("aac")},
                               {"encoderPreset", Str("slow")}, {"encoderProfile", Str("main")}, {"encoderTune", Str("none")}});
    ASSERT_TRUE(codec);
    // The encoder arguments are optional: they were not passed and appear as empty quotes, so the
    // sentence keeps its fixed form.
    EXPECT_EQ(codec->texts[2], L"Video codec profile: hevc_hardware video, aac audio. Preset slow, profile main, tune none, "
                               L"video args '', audio args ''.");
    // The colour space alone decides the HDR switch: off for Rec. 2020, on for the two Rec. 2100
    // variants. The white level of 300 and the peak of 1000 were not passed either; the encoder
    // fills them in.
    const struct
    {
        const char* space;
        const wchar_t* text;
    } colours[] = {
        {"Rec. 2020", L"Color profile: format=RGBA (8-bit); space=Rec. 2020; range=Full; sdrWhiteNits=300; hdr=off; hdrPeakNits=1000."},
        {"Rec. 2100 (HLG)", L"Color profile: format=RGBA (8-bit); space=Rec. 2100 (HLG); range=Full; sdrWhiteNits=300; hdr=on; hdrPeakNits=1000."},
        {"Rec. 2100 (PQ)", L"Color profile: format=RGBA (8-bit); space=Rec. 2100 (PQ); range=Full; sdrWhiteNits=300; hdr=on; hdrPeakNits=1000."},
    };
    for (const auto& c : colours)
    {
        const auto colour = Encode({{"pixelFormat", Str("RGBA (8-bit)")}, {"colorSpace", Str(c.space)}, {"colorRange", Str("Full")}});
        ASSERT_TRUE(colour) << c.space;
        EXPECT_EQ(colour->sections, 8u);
        EXPECT_EQ(colour->texts[3], c.text);
    }
    // The accepted form is a # followed by exactly eight hexadecimal digits in either case.
    // "FF0000000" has the right length of nine but no #, "#FF00000G" ends in a character that is
    // no digit, and the two others are one digit short and one too long. An empty colour is
    // refused as well, although leaving it out is allowed.
    const struct
    {
        const char* color;
        bool accepted;
    } paddings[] = {{"#aB01Cd9F", true}, {"#FF00000", false}, {"FF0000000", false}, {"#FF00000G", false},
                    {"#FF0000000", false}, {"", false}};
    for (const auto& p : paddings)
    {
        const auto resize = Encode({{"resizeMode", Str("Fit")}, {"resizePaddingColor", Str(p.color)}});
        ASSERT_EQ(resize.has_value(), p.accepted) << p.color;
        if (resize)
        {
            // The colour is repeated as typed, with its mixed case, and the scaling method falls
            // back to Bicubic when none is given.
            EXPECT_EQ(resize->texts[4], L"Output resize policy: Fit, Bicubic scaling, padding #aB01Cd9F.");
        }
    }
    const auto plain = Encode({{"resizeMode", Str("Exact")}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->texts[4], L"Output resize policy: Exact, Bicubic scaling.");
    EXPECT_EQ(plain->sections, 16u);
    const auto none = Encode({{"mode", Str("custom")}});
    ASSERT_TRUE(none);
    // The mode is no direct setting, so the encoder accepts the parameters and reports no section
    // at all. This is how a choice made purely by presets gets through.
    EXPECT_EQ(none->sections, 0u);
    EXPECT_EQ(none->texts[0], std::nullopt);
    const auto both = Encode(WithAudio(WithVideo({})));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->sections, 3u);
    // The byte 0xFF cannot occur in UTF-8. Such a text raises an exception instead of the ordinary
    // refusal, so a caller has to be ready for both.
    EXPECT_THROW(Encode({{"resizeMode", JsonValue(std::string("\xff"))}}), std::invalid_argument);
}

TEST_F(OutputProfileCommands, RenderSelectionPayloads)
{
    const std::wstring invalid = L"Choose a render settings source and review its profile and presets.";
    const std::wstring incomplete =
        L"Provide every required field in each direct render section and use a valid padding color if supplied.";
    // The refusal is a pointer to one of the two sentences above, and null means that the payload
    // is built. In custom mode a section may come from a preset or from direct fields, not both: a
    // video preset clashes with direct video but goes with direct audio. The last row breaks two
    // rules and gets the message about incomplete fields, so the sections are checked before the
    // mode.
    const struct
    {
        const char* what;
        CommandParameters parameters;
        const std::wstring* refusal;
    } cases[] = {
        {"profile without id", Profile({{"mode", Str("profile")}}), &invalid},
        {"profile with id", Profile({{"mode", Str("profile")}, {"renderProfileId", Str("r")}}), nullptr},
        {"layout with id", Profile({{"mode", Str("layout")}, {"renderProfileId", Str("r")}}), &invalid},
        {"layout", Profile({{"mode", Str("layout")}}), nullptr},
        {"layout with a preset", Profile({{"mode", Str("layout")}, {"audioPresetId", Str("a")}}), &invalid},
        {"layout with direct audio", WithAudio(Profile({{"mode", Str("layout")}})), &invalid},
        {"unknown mode", Profile({{"mode", Str("Custom")}}), &invalid},
        {"custom preset and video of both kinds", WithVideo(Profile({{"mode", Str("custom")}, {"videoPresetId", Str("v")}})),
         &invalid},
        {"custom video preset and direct audio", WithAudio(Profile({{"mode", Str("custom")}, {"videoPresetId", Str("v")}})),
         nullptr},
        {"incomplete before the mode", Profile({{"mode", Str("nonsense")}, {"videoWidth", Int(5)}}), &incomplete},
    };
    for (const auto& c : cases)
    {
        const auto built = Build(L"output.profile.render.set", c.parameters);
        EXPECT_EQ(built.has_value(), c.refusal == nullptr) << c.what;
        if (c.refusal != nullptr)
        {
            EXPECT_EQ(error, *c.refusal) << c.what;
        }
    }
    // Filled by the callback while the record is at hand. ReadDirect copies the texts, so the
    // checks further down do not depend on pointers into that record.
    DirectTexts direct;
    const auto custom = Build(L"output.profile.render.set",
                              WithAudio(Profile({{"mode", Str("custom")}, {"videoPresetId", Str("v")}, {"resizePolicyId", Str("z")}})),
                              [&](OrvexAutomationCoreDomainMutationPayload& record)
                              { direct = ReadDirect(MutationDirectRenderSettings(record)); });
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->Integer(1), 2u);
    EXPECT_EQ(custom->texts[3], L"z");
    // In custom mode a preset or profile id that was not given is sent as an empty string, not as
    // an unset text. The given ones are the resize policy in texts[3] and the video preset in
    // texts[5].
    EXPECT_EQ(custom->texts[4], L"");
    EXPECT_EQ(custom->texts[5], L"v");
    EXPECT_EQ(custom->texts[6], L"");
    EXPECT_EQ(custom->texts[8], L"");
    EXPECT_EQ(direct.sections, 2u);
    EXPECT_EQ(direct.texts[1], L"Audio preset: 48000 Hz, 2 channel(s), 160 kbps.");
    // Video comes from the preset here, so there is no direct text for it, and sections holds 2
    // for audio alone.
    EXPECT_EQ(direct.texts[0], std::nullopt);
    EXPECT_TRUE(valid);
    const auto saved = Build(L"output.profile.render.set", Profile({{"mode", Str("profile")}, {"renderProfileId", Str("r")}}));
    ASSERT_TRUE(saved);
    // A saved profile is mode 1 and custom is mode 2. The profile id takes texts[4], the slot that
    // the custom payload above left empty.
    EXPECT_EQ(saved->Integer(1), 1u);
    EXPECT_EQ(saved->texts[4], L"r");
}

// Most rows pair with a valid one, so a refusal can be traced to the single thing that differs.
// Some differ in their parameters, others in a change made to the payload itself, which reaches
// states that the parameters cannot express.
TEST_F(OutputProfileCommands, Validation)
{
    // The changes store bare pointers into these strings, so the strings must stay alive and
    // unmodified until the loop has finished. The long one is one character over the limit of 512.
    const std::u16string other = u"other collection";
    const std::u16string longText(513, u'a');
    const std::u16string id = u"id";
    // Makes a change that sets just the number of settings. The count is captured by value,
    // because the returned function runs later in the loop, when the argument of the outer call no
    // longer exists.
    const auto settings = [](std::uint64_t count) { return [count](auto& p) { p.settingCount = count; }; };
    const CommandParameters srt = Profile({{"latencyMs", Int(5)}});
    // An empty change leaves the payload as it was built. The fields that the changes write match
    // what the payload tests read: text1 is the target, text2 the collection, value1 the flag and
    // value2 word 1. Setting value2 to 2 for a track addition thus claims to be a track edit, and
    // the validator must notice that it does not fit the command. The flag likewise accepts 0 and
    // 1 but not 2.
    const struct
    {
        const char* what;
        const wchar_t* command;
        CommandParameters parameters;
        Change change;
        bool valid;
    } cases[] = {
        {"srt", L"output.profile.srt.set", srt, {}, true},
        {"srt with six settings", L"output.profile.srt.set", srt, settings(6), true},
        {"srt with seven settings", L"output.profile.srt.set", srt, settings(7), false},
        {"rtmp with four settings", L"output.profile.rtmp.set", Profile({{"tcpNoDelay", Bool(true)}}), settings(4), false},
        {"rist with seven settings", L"output.profile.rist.set", Profile({{"bufferMs", Int(5)}}), settings(7), true},
        {"mpegTs with sixteen", L"output.profile.mpegTs.set", Profile({{"port", Int(5)}}), settings(16), true},
        {"mpegTs with seventeen", L"output.profile.mpegTs.set", Profile({{"port", Int(5)}}), settings(17), false},
        {"transport without settings", L"output.profile.srt.set", srt, [](auto& p) { p.settings = nullptr; }, false},
        {"transport with no count", L"output.profile.srt.set", srt, settings(0), false},
        {"another collection", L"output.profile.srt.set", srt, [&](auto& p) { p.text2 = other.c_str(); }, false},
        {"profile id too long", L"output.profile.delete", Profile(), [&](auto& p) { p.text1 = longText.c_str(); }, false},
        {"no profile id", L"output.profile.delete", {}, {}, false},
        {"track add", L"output.profile.audioTrack.add", Profile(), {}, true},
        {"track add as an edit", L"output.profile.audioTrack.add", Profile(), [](auto& p) { p.value2 = 2; }, false},
        {"track remove as an add", L"output.profile.audioTrack.remove", Profile({{"trackNumber", Int(1)}}),
         [](auto& p) { p.value2 = 1; }, false},
        {"create", L"output.profile.create", {{"name", Str("R")}, {"kind", Str("omt")}}, {}, true},
        {"create with a target", L"output.profile.create", {{"name", Str("R")}, {"kind", Str("omt")}},
         [&](auto& p) { p.text1 = id.c_str(); }, false},
        {"create without a name", L"output.profile.create", {{"kind", Str("omt")}}, {}, false},
        {"create name too long", L"output.profile.create", {{"name", JsonValue(std::string(513, 'n'))}, {"kind", Str("omt")}},
         {}, false},
        // Lengths count characters: 512 characters of four UTF-8 bytes (two UTF-16 units
        // each) are within the limit, 513 are not.
        {"create name of 512 wide characters", L"output.profile.create", {{"name", JsonValue(Repeat("\xF0\x9F\x98\x80", 512))}, {"kind", Str("omt")}},
         {}, true},
        {"create name of 513 wide characters", L"output.profile.create", {{"name", JsonValue(Repeat("\xF0\x9F\x98\x80", 513))}, {"kind", Str("omt")}},
         {}, false},
        {"create elsewhere", L"output.profile.create", {{"name", Str("R")}, {"kind", Str("omt")}},
         [&](auto& p) { p.text2 = other.c_str(); }, false},
        {"broadcast create", L"output.profile.broadcast.create", {{"name", Str("R")}, {"broadcastAccountId", Str("a")}}, {}, true},
        {"broadcast create without account", L"output.profile.broadcast.create", {{"name", Str("R")}}, {}, false},
        {"broadcast create of a recording", L"output.profile.broadcast.create",
         {{"name", Str("R")}, {"broadcastAccountId", Str("a")}}, [](auto& p) { p.value2 = 2; }, false},
        {"devices", L"output.profile.deckLink.devices.get", {}, {}, true},
        {"devices elsewhere", L"output.profile.deckLink.devices.get", {}, [&](auto& p) { p.text2 = other.c_str(); }, false},
        {"selection", L"output.profile.selection.set", {{"layoutId", Str("l")}, {"outputProfileId", Str("p")}, {"selected", Bool(false)}},
         {}, true},
        {"selection flag 2", L"output.profile.selection.set",
         {{"layoutId", Str("l")}, {"outputProfileId", Str("p")}, {"selected", Bool(false)}}, [](auto& p) { p.value1 = 2; }, false},
        {"selection without profile", L"output.profile.selection.set", {{"layoutId", Str("l")}, {"selected", Bool(true)}}, {},
         false},
        {"list past the last page", L"output.profile.list", {{"layoutId", Str("l")}, {"offset", Int(1000001)}}, {}, false},
        {"status without layout", L"output.status.get", {}, {}, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Valid(c.command, c.parameters, c.change), c.valid) << c.what;
    }
}

} // namespace
