#pragma once

#include "runtime/core/domain/SceneRecords.h"

#include <cstdint>
#include <string>
#include <string_view>

// Stable texts for sources and guest inputs. Producers and consumers compute them
// independently, so they must come out the same in every process.
namespace Orvex::Native::Runtime
{

// 64-bit FNV-1a over whole code units, as 16 lower-case hex digits. The camera form
// upper-cases a to z first, so ids that differ only in ASCII case hash alike.
std::wstring StableCaseSensitiveIdentityHashText(std::wstring_view text);
std::wstring StableDynamicCameraGridCameraHashText(std::wstring_view text);

// Lower-cased (A to Z only), without white space, '-' and '_'.
std::wstring NormalizeSourcePolicyText(std::wstring text);

// Equal after both sides are trimmed of white space and lower-cased (A to Z only).
bool TextEqualsInvariant(std::wstring_view left, std::wstring_view right);

Core::SourceSettingRecord TextSourceSetting(std::wstring key, std::wstring text);

// The ids of guest audio inputs, host audio inputs and host cameras; empty when the
// trimmed ids they derive from are empty.
std::wstring GuestParticipantAudioSourceId(std::wstring_view roomId, std::wstring_view participantId);
std::wstring NormalizeGuestHostAudioEndpointId(std::wstring_view endpointId);
std::wstring GuestHostAudioEndpointBindingKey(std::wstring_view endpointId);
std::wstring GuestHostRawCameraSourceId(std::wstring_view cameraId);
// Empty for the default endpoint.
std::wstring ExplicitCapturePhysicalInputId(std::wstring_view endpointId);

// Return feed kinds: 1 backstage, 2 on screen, 3 coordinator; other kinds give "".
std::wstring GuestReturnFeedSettingKey(std::uint32_t kind, std::wstring_view suffix);

} // namespace Orvex::Native::Runtime
