#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/MediaResult.h"
#include "runtime/media/sources/playback/PlaybackSourceSettings.h"

#include <string>

// The local playback kinds as the source provider catalog sees them: their
// descriptors, advertised defaults and settings checks.
namespace Orvex::Native::Media::Sources::Playback
{

// The tracks every played or received stream declares, whatever it turns out to carry:
// 1920 x 1080 BGRA video in nanoseconds (queue 8), 48 kHz stereo float audio (queue 16).
MediaTrackDescriptor NominalVideoTrack();
MediaTrackDescriptor NominalAudioTrack();

MediaProviderDescriptor BuildFilePlaybackSourceDescriptor();
MediaProviderDescriptor BuildDynamicMediaPlaybackSourceDescriptor();
MediaProviderDescriptor BuildAudioPlaybackSourceDescriptor();

// The descriptor's catalog entry followed by the local playback defaults; the kind
// (file, audio, dynamic media) is told by source type 35 or 81, or the exact key.
Runtime::Providers::SourceProviderCatalogEntry EntryWithDefaults(MediaProviderDescriptor descriptor);

// The first problem found, or success.
MediaResult ValidateFilePlaybackSourceSettings(const FilePlaybackSourceSettings& settings);
MediaResult ValidateDynamicMediaPlaybackSourceSettings(const FilePlaybackSourceSettings& settings);
MediaResult ValidateAudioPlaybackSourceSettings(const FilePlaybackSourceSettings& settings);
// "Video source..." messages begin with "Audio source" instead; the key stays.
MediaResult RewordAudioSourceValidation(MediaResult result);

} // namespace Orvex::Native::Media::Sources::Playback
