#pragma once

// The small conversions the output profile synchronization and the output commands
// share: the render state of a profile, the output results as runtime results, which
// broadcast accounts stream only to a target their platform prepared, and the
// fingerprints that tell whether a configured session changed.

#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/output/OutputRenderProfileResolution.h"
#include "runtime/output/OutputResult.h"
#include "runtime/session/RuntimeResult.h"

#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime
{

// Which render settings the profile's session gets, by `render_settings_mode`: 0 the
// layout's (a recording with an alpha channel other than "None" refused), 1 a render
// profile of the workspace, 2 the profile's own. `state` is valid only on success.
RuntimeResult ResolveOutputProfileRenderState(const Core::DomainSnapshot& snapshot, const Core::LayoutRecord& layout,
                                              const std::vector<Core::LayoutPresetOptionRecord>& presetOptions,
                                              const Core::OutputProfileRecord& profile,
                                              Output::OutputRenderProfileState& state);

// The render settings of an output configured without a profile: the active layout's,
// at the given size and rate. Code 1 when any of the four numbers is 0, code 4 when
// no layout is active.
RuntimeResult ResolveDirectOutputRenderProfileState(const Core::DomainSnapshot& snapshot,
                                                    const std::vector<Core::LayoutPresetOptionRecord>& presetOptions,
                                                    std::uint32_t width, std::uint32_t height,
                                                    std::uint32_t frameRateNumerator,
                                                    std::uint32_t frameRateDenominator,
                                                    Output::OutputRenderProfileState& state);

// Success stays success; output codes 1-8 become 1, 8, 4, 8, 1, 8, 8, 6, any other
// 8. The message is the text of the result's key when it has one.
RuntimeResult OutputResultToRuntimeStatus(const Output::OutputResult& result);

// True for the account subtypes whose platforms hand out the ingest address and key
// per broadcast (YouTube, X, Twitch, Restream, Kick, Vimeo, Facebook, LinkedIn).
bool RequiresProviderPreparedBroadcastTarget(std::wstring_view subtype);
// True for the account subtypes whose platforms keep broadcast events of their own
// (YouTube, YouTube HLS, X, Vimeo, Facebook, LinkedIn).
bool UsesRemoteBroadcastEvent(std::wstring_view subtype);
// The platform's name shown to users: "YouTube", "Twitch", ... or "Broadcast".
std::wstring BroadcastAccountDisplayName(std::wstring_view subtype);
// Subtypes compared after trimming blanks, ignoring letter case.
bool SameBroadcastAccountSubtype(std::wstring_view left, std::wstring_view right);

// What a profile's session shows: its feed kind (2..7, else the program) with the
// scene, source or multiview it names, on the layout of `layoutId`.
Output::OutputFeedBinding ToOutputFeedBinding(const Core::OutputProfileRecord& profile, std::wstring_view layoutId);

// The transport settings of a profile of kinds 1, 9 and 10-12 as one text; empty for
// the other kinds. A stream whose account needs a prepared target ends with the
// session id when it has one, else "awaiting-provider-target".
std::wstring BuildOutputProfileConfigFingerprint(const Core::OutputProfileRecord& profile, bool needsProviderTarget,
                                                 bool hasPreparedTarget, std::wstring_view sessionId);
// Everything a recording's files depend on.
std::wstring BuildRecordingProfileFingerprint(const Core::OutputProfileRecord& profile);
// The profile id and every audio track's fields.
std::wstring BuildAudioTracksFingerprint(const Core::OutputProfileRecord& profile);

} // namespace Orvex::Native::Runtime
