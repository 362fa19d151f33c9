#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>

namespace Orvex::Native::Core::Testing
{

// A custom RTMP broadcast of "col_main" named "Live" that names no preset and records
// nothing, so that only what a test sets on it can make the workspace refuse it.
inline OutputProfileRecord BroadcastOutputProfile(const wchar_t* id)
{
    OutputProfileRecord profile;
    profile.id = id;
    profile.collection_id = L"col_main";
    profile.name = L"Live";
    profile.destination_name = L"Live";
    profile.kind = static_cast<std::int32_t>(OutputProfileKind::Broadcast);
    profile.broadcast_provider_subtype = L"CustomRtmp";
    profile.target_url = L"rtmp://ingest.example.net/live";
    profile.video_preset_id.clear();
    profile.audio_preset_id.clear();
    profile.codec_profile_id.clear();
    profile.video_color_profile_id.clear();
    profile.resize_policy_id.clear();
    profile.recording_format.clear();
    profile.file_name_template.clear();
    profile.record_video = false;
    profile.record_audio = false;
    return profile;
}

} // namespace Orvex::Native::Core::Testing
