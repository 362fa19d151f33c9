#pragma once

// A recording output profile made through the export: H.264 and AAC of the active
// layout into a folder, with one track of the master bus. Listed among a layout's
// destinations it makes the layout's program demanded, so the sources it shows run.

#include "orvex/runtime/core_settings.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace OrvexAbiTest
{

// The id of the profile made in `collectionId`, empty after a failure the test reports.
inline std::u16string UpsertRecordingProfile(OrvexRuntimeHandle runtime, const std::u16string& collectionId,
                                             const char16_t* name, const std::u16string& outputFolder,
                                             const char16_t* format = u"mkv")
{
    OrvexRuntimeCoreOutputProfileMutationArgs args{};
    args.size = sizeof(args);
    args.collectionId = collectionId.c_str();
    args.name = name;
    args.kind = 2;
    args.renderProfileId = u"render-default-active-layout";
    args.videoPresetId = u"video-layout-hd30";
    args.audioPresetId = u"audio-default-aac-48khz-stereo-160k";
    args.codecProfileId = u"codec-h264-aac-live";
    args.videoColorProfileId = u"video-color-sdr-rec709-limited";
    args.resizePolicyId = u"resize-policy-stretch";
    args.recordingFormat = format;
    args.outputFolder = outputFolder.c_str();
    args.recordVideo = 1;
    args.recordAudio = 1;
    args.isoOutputMode = u"SeparateFiles";
    args.customMuxerSettings = u"";
    args.fileNameTemplate = u"%CCYY-%MM-%DD_%hh-%mm-%ss";
    args.chunkDurationMinutes = 5;
    args.includeAudio = 1;
    args.audioOutputDeviceId = u"default";
    args.alphaChannelMode = u"None";
    args.ndiGroups = u"";
    args.networkBindIpAddress = u"";
    args.ristHost = u"";
    args.networkHost = u"";
    OrvexRuntimeCoreOutputAudioTrackArg track{};
    track.size = sizeof(track);
    track.trackNumber = 1;
    track.name = u"Track";
    track.assignmentKind = 1;
    track.assignmentId = u"master";
    track.assignmentDisplayName = u"Master";
    args.audioTracks = &track;
    args.audioTrackCount = 1;
    OrvexRuntimeOwnedString made{};
    const OrvexLifecycleTest::Outcome upserted =
        OrvexLifecycleTest::Take(orvex_runtime_core_upsert_output_profile(runtime, &args, &made));
    EXPECT_EQ(upserted.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(upserted.message.begin(), upserted.message.end());
    const std::u16string id = Text(made);
    orvex_runtime_owned_string_dispose(&made);
    return id;
}

} // namespace OrvexAbiTest
