/*
 * Checks which buffer configurations are accepted, which message key each refusal carries, where a
 * run stores its files and when storage counts as low. The validation tests start from a
 * configuration that passes and change a little of it, so a refusal can be traced to that change.
 * The storage test and one validation check use a real temporary folder, while the folder naming
 * test only compares paths.
 */
#include "runtime/replay/ReplayBufferConfig.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Orvex::Native::Replay
{
namespace
{

ReplayCaptureInputSlot Input(std::uint32_t slot)
{
    ReplayCaptureInputSlot input;
    input.slot = slot;
    input.visualFeed.kind = 2;
    input.visualFeed.sceneId = L"scene-" + std::to_wstring(slot);
    return input;
}

// The baseline has to pass for both kinds, or the cases built on it would fail for the wrong
// reason. Two of the table's cases check just that by changing nothing.
ReplayBufferConfig GoodConfig(std::uint32_t kind)
{
    ReplayBufferConfig config;
    config.kind = kind;
    config.sessionName = L"Final";
    config.recordingFolder = "/rec";
    config.recordingFeed.kind = 1;
    config.width = 640;
    config.height = 360;
    config.fpsNumerator = 30000;
    config.fpsDenominator = 1001;
    config.quality = 2;
    config.recordAudio = true;
    // Only instant replay gets a retention time. The table shows the difference: 86401 s is
    // refused for kind 2 and accepted for kind 1.
    config.retentionSeconds = kind == kInstantReplayKind ? 30 : 0;
    config.maxBytes = kReplayMinimumMaxBytes;
    // The smallest estimate that is not zero; the table has zero refused.
    config.estimatedBytesPerSecond = 1;
    config.mediaFileDurationSeconds = 1200;
    config.recordingBufferSeconds = 2;
    config.inputs = {Input(1), Input(2)};
    return config;
}

// Each case takes the baseline of its kind, applies its change and compares the resulting key.
// Several limits are tested on both sides, such as width 8192 accepted and 8193 refused, so moving
// a limit by one fails a case. Some cases share a key, like width 8193 and height 0, because one
// rule covers both fields.
TEST(ReplayBufferConfigCheck, EveryRuleRefusesWithItsOwnKeyAndTheBoundsHold)
{
    struct Case
    {
        const char* name;
        // The kind the baseline is built for, not always the kind that is validated: the "kind 3"
        // case starts from kind 1 and then overwrites it.
        std::uint32_t kind;
        std::function<void(ReplayBufferConfig&)> change;
        std::wstring key; // empty: accepted
    };
    const Case cases[] = {
        {"a good replay buffer", 1, [](ReplayBufferConfig&) {}, L""},
        {"a good instant replay", 2, [](ReplayBufferConfig&) {}, L""},
        {"no session name", 1, [](ReplayBufferConfig& c) { c.sessionName.clear(); }, L"native.bc4cff3cbe68e87e"},
        {"kind 3", 1, [](ReplayBufferConfig& c) { c.kind = 3; }, L"native.62db9b0ef34f454f"},
        {"no folder", 1, [](ReplayBufferConfig& c) { c.recordingFolder.clear(); }, L"native.057238a7e0081bf9"},
        {"width 8193", 1, [](ReplayBufferConfig& c) { c.width = 8193; }, L"native.83c6654c8e9b9749"},
        {"height 0", 1, [](ReplayBufferConfig& c) { c.height = 0; }, L"native.83c6654c8e9b9749"},
        {"width 8192", 1, [](ReplayBufferConfig& c) { c.width = 8192; }, L""},
        {"no denominator", 1, [](ReplayBufferConfig& c) { c.fpsDenominator = 0; }, L"native.d287acee3d91f4b8"},
        {"quality 3", 1, [](ReplayBufferConfig& c) { c.quality = 3; }, L"native.13e664e736655568"},
        {"retention 86401 for instant replay", 2, [](ReplayBufferConfig& c) { c.retentionSeconds = 86'401; },
         L"native.c79882bf6f6794ad"},
        {"retention 86400 for instant replay", 2, [](ReplayBufferConfig& c) { c.retentionSeconds = 86'400; }, L""},
        {"retention 86401 for the replay buffer", 1, [](ReplayBufferConfig& c) { c.retentionSeconds = 86'401; }, L""},
        {"segment of 0 s", 1, [](ReplayBufferConfig& c) { c.mediaFileDurationSeconds = 0; },
         L"native.00966edc07e267fd"},
        {"segment of 3601 s", 1, [](ReplayBufferConfig& c) { c.mediaFileDurationSeconds = 3601; },
         L"native.00966edc07e267fd"},
        {"buffer of 31 s", 1, [](ReplayBufferConfig& c) { c.recordingBufferSeconds = 31; }, L"native.6d673e53ba6bb10b"},
        {"one byte under 64 MiB", 1, [](ReplayBufferConfig& c) { c.maxBytes = 67'108'863; },
         L"native.41e368bcc7d16cf5"},
        {"2 TiB", 1, [](ReplayBufferConfig& c) { c.maxBytes = kReplayMaximumMaxBytes; }, L""},
        {"one byte over 2 TiB", 1, [](ReplayBufferConfig& c) { c.maxBytes = kReplayMaximumMaxBytes + 1; },
         L"native.41e368bcc7d16cf5"},
        {"no estimate", 1, [](ReplayBufferConfig& c) { c.estimatedBytesPerSecond = 0; }, L"native.897972f6f92bc7cf"},
        {"reserve over 2 TiB", 1, [](ReplayBufferConfig& c) { c.lowDiskReserveBytes = kReplayMaximumMaxBytes + 1; },
         L"native.7a9eee48d0a60fd9"},
        {"no recording feed", 1, [](ReplayBufferConfig& c) { c.recordingFeed.kind = 0; }, L"native.3eb165950b4ba6e3"},
        {"no inputs", 1, [](ReplayBufferConfig& c) { c.inputs.clear(); }, L"native.3d303bd0426d0e3e"},
        {"no inputs, program only", 2,
         [](ReplayBufferConfig& c)
         {
             c.inputs.clear();
             // With this flag set, the empty input list passes for kind 2. The case above has an
             // empty list refused for kind 1 without the flag.
             c.allowProgramOnly = true;
         },
         L""},
        {"bad playback audio", 1, [](ReplayBufferConfig& c) { c.settings.playbackAudioSource = L"Input:01"; },
         L"native.ReplayBufferSession.c4b53ae678e7"},
        {"bad master bus", 1, [](ReplayBufferConfig& c) { c.settings.masterAudioPrimaryBus = L"Bus"; },
         L"native.ReplayBufferSession.65b3573a0502"},
        {"the same bus twice", 1,
         [](ReplayBufferConfig& c) { c.settings.masterAudioSecondaryBus = c.settings.masterAudioPrimaryBus; },
         L"native.ReplayBufferSession.65b3573a0502"},
        {"two master buses", 1, [](ReplayBufferConfig& c) { c.settings.masterAudioSecondaryBus = L"AudioBus:3"; }, L""},
        {"4097 inputs", 1,
         [](ReplayBufferConfig& c)
         {
             c.inputs.clear();
             for (std::uint32_t slot = 1; slot <= 4097; ++slot)
             {
                 // Slots run from 1 to 4097 with no zero and no repeat, so the rules on slot
                 // numbers cannot be what refuses this list. Only the count is left.
                 c.inputs.push_back(Input(slot));
             }
         },
         L"replay.inputs.invalid.ReplayBufferSession1"},
        {"slot 0", 1, [](ReplayBufferConfig& c) { c.inputs[1].slot = 0; }, L"native.3304d539e3f8381b"},
        {"an input without picture", 1, [](ReplayBufferConfig& c) { c.inputs[0].visualFeed.kind = 0; },
         L"native.3304d539e3f8381b"},
        {"a slot twice", 1, [](ReplayBufferConfig& c) { c.inputs[1].slot = 1; },
         L"native.ReplayBufferSession.d867c49ab543"},
        {"route kind 3", 1, [](ReplayBufferConfig& c) { c.inputs[0].audioRoute.routeKind = 3; },
         L"native.f63cc7141f1ae651"},
        {"bus 9", 1,
         [](ReplayBufferConfig& c)
         {
             // The bus number is tested under route kind 2, and the key expected differs from the
             // one for a bad route kind. That shows the route kind was accepted and the bus index
             // refused.
             c.inputs[0].audioRoute.routeKind = 2;
             c.inputs[0].audioRoute.busIndex = 9;
         },
         L"native.ReplayBufferSession.c465c0b432a4"},
        {"sources without a source route", 1,
         [](ReplayBufferConfig& c) { c.inputs[0].audioRoute.audioSourceIds = {L"mic"}; },
         L"native.ReplayBufferSession.96f33ca9b96c"},
        {"a relative storage folder", 1, [](ReplayBufferConfig& c) { c.inputs[0].storageFolder = "media"; },
         L"native.c0d8e68f16f942d2"},
        {"a missing storage folder", 1,
         [](ReplayBufferConfig& c) { c.inputs[0].storageFolder = "/nonexistent-orvex-storage"; },
         L"native.c0d8e68f16f942d2"},
    };
    for (const Case& c : cases)
    {
        // All cases share the expectations below, so a failure would not tell which case it
        // belongs to without this name.
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that one change cannot carry over into the next.
        ReplayBufferConfig config = GoodConfig(c.kind);
        c.change(config);
        // Both flags are true to get past the checks on the session and the audio graph, which
        // have a test of their own below.
        const ReplayResult result = ValidateReplayBufferConfig(config, true, true);
        EXPECT_EQ(result.message_key, c.key);
        // Catches a refusal that carries no key, which the comparison above would let pass for an
        // accepted case.
        EXPECT_EQ(result.Succeeded(), c.key.empty());
        if (!c.key.empty())
        {
            // Only the presence of a text is required, so its wording can change without touching
            // the table.
            EXPECT_FALSE(result.message.empty());
        }
    }
}

// Passes false for one of the two flags at a time. Both refusals are told apart by their message,
// since they share the code InvalidState.
TEST(ReplayBufferConfigCheck, TheSessionAndTheAudioGraphComeFirst)
{
    ReplayBufferConfig config = GoodConfig(1);
    // The missing name would be refused by itself. Getting InvalidState with the session message
    // instead proves that the session check runs first.
    config.sessionName.clear();
    const ReplayResult notStarted = ValidateReplayBufferConfig(config, false, true);
    EXPECT_EQ(notStarted.code, ReplayErrorCode::InvalidState);
    EXPECT_EQ(notStarted.message, L"Replay session is not started.");

    // Restores the session name, so that the missing audio graph is the only reason left to
    // refuse.
    config = GoodConfig(1);
    const ReplayResult noGraph = ValidateReplayBufferConfig(config, true, false);
    EXPECT_EQ(noGraph.code, ReplayErrorCode::InvalidState);
    EXPECT_EQ(noGraph.message, L"Darara Didir audio is not available.");
    // The graph is needed only when audio is recorded: the same call now passes with the graph
    // still missing.
    config.recordAudio = false;
    EXPECT_TRUE(ValidateReplayBufferConfig(config, true, false).Succeeded());

    Tests::TemporaryFolder folder;
    // An existing absolute folder is accepted, the counterpart to the relative and missing folders
    // refused in the table.
    config.inputs[0].storageFolder = folder.Path();
    EXPECT_TRUE(ValidateReplayBufferConfig(config, true, false).Succeeded());
}

TEST(ReplayBufferConfigCheck, InstantReplayRecordsIntoANewFolderPerRunNamedBySession)
{
    ReplayBufferConfig config = GoodConfig(2);
    config.recordingFolder = "/rec";
    // The space and the # each become an underscore, so the two in a row give the double
    // underscore in Main_Stage__1. The run number enters the path as plain digits.
    config.sessionName = L"Main Stage #1";
    EXPECT_EQ(ReplayBufferSessionFolder(config, 1'700'000'000'123),
              std::filesystem::path("/rec/buffers/Main_Stage__1/1700000000123"));
    // Letters, hyphens and underscores are kept as they are.
    config.sessionName = L"a-b_c";
    EXPECT_EQ(ReplayBufferSessionFolder(config, 5), std::filesystem::path("/rec/buffers/a-b_c/5"));
    // Kind 1 gets the recording folder itself, with neither session name nor run number, so all
    // its runs share one folder.
    config.kind = 1;
    EXPECT_EQ(ReplayBufferSessionFolder(config, 5), std::filesystem::path("/rec"));
}

TEST(ReplayBufferConfigCheck, StorageIsLowBelowTheReserveOrWhenAFolderCannotBeMeasured)
{
    Tests::TemporaryFolder folder;
    ReplayBufferConfig config = GoodConfig(1);
    config.recordingFolder = folder.Path();
    unsigned error = 0;
    std::uint64_t available = 0;
    // One byte is asked for, which a usable disk can meet. The call also fills in the free space
    // that the next check builds on.
    EXPECT_FALSE(ReplayStorageIsLow(config, 1, &available, error));
    EXPECT_EQ(error, 0u);
    EXPECT_GT(available, 0u);
    // Asks for 1 TiB more than was just measured, so space freed between the two calls will hardly
    // change the answer. The pointer for the free space may be null.
    EXPECT_TRUE(ReplayStorageIsLow(config, available + (1ull << 40), nullptr, error));

    // Only the second input's folder is missing and the recording folder still exists. One folder
    // that cannot be measured is enough for storage to count as low, even with a single byte asked
    // for.
    config.inputs[1].storageFolder = folder.Path() / "missing";
    EXPECT_TRUE(ReplayStorageIsLow(config, 1, &available, error));
    EXPECT_NE(error, 0u);
    // Instant replay measures only its recording folder.
    config.kind = 2;
    // The missing input folder is still configured but no longer matters. The error is 0 again
    // after the failure above, so the call resets it and a caller need not clear it first.
    EXPECT_FALSE(ReplayStorageIsLow(config, 1, &available, error));
    EXPECT_EQ(error, 0u);
}

} // namespace
} // namespace Orvex::Native::Replay
