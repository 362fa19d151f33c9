#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

void ClearOutputCustomRenderPresetIds(OutputProfileRecord& profile) noexcept;
bool RenderProfileExists(const DomainSnapshot& snapshot, std::wstring_view renderProfileId) noexcept;
// The first default render profile meant for the output; for a broadcast it must also
// belong to the render family of the output's provider. Null when none suits.
const RenderProfileRecord* FindDefaultRenderProfileForOutput(const DomainSnapshot& snapshot,
                                                             const OutputProfileRecord& output);
CoreResult ValidateOutputRenderProfileReference(const DomainSnapshot& snapshot, const OutputProfileRecord& output);
// The direct settings, then the five preset ids in the order video, audio, codec,
// colour, resize; only the video preset is checked against the output type.
CoreResult ValidateOutputCustomRenderPresetIds(const OutputProfileRecord& output,
                                               const std::vector<LayoutPresetOptionRecord>& catalog);

std::wstring AudioTrackAssignmentDisplayName(const DomainSnapshot& snapshot, std::int32_t kind,
                                             std::wstring_view assignmentId, std::wstring_view displayName);
// Numbers, names and routes the tracks in place; keeps only the first track of each
// distinct route. Without audio the list is emptied.
CoreResult NormalizeOutputAudioTracks(const DomainSnapshot& snapshot, bool includeAudio,
                                      std::vector<AudioTrackRouteRecord>& tracks);

// The stored form of an output profile. `out` is written even on failure; callers use it
// only on success. `id`, when not empty, is the id the profile is stored under.
CoreResult NormalizeOutputProfile(const DomainSnapshot& snapshot, const OutputProfileRecord& input,
                                  std::wstring_view id, OutputProfileRecord& out);

// Names of output profiles: another profile of the collection and kind (an id other than
// `excludeId`) already carries the name, letter case ignored. Names are compared as stored.
bool OutputProfileNameExists(const DomainSnapshot& snapshot, std::wstring_view collectionId, std::int32_t kind,
                             std::wstring_view name, std::wstring_view excludeId);

} // namespace Orvex::Native::Core
