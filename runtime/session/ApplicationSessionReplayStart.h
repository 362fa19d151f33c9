#pragma once

// What a replay recording start works out before it hands a run to a recorder: the
// layout whose picture and format a recording follows, the inputs it records, whether
// a feed can be recorded, and the two default storage folders.

#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/output/OutputRenderProfileResolution.h"
#include "runtime/replay/ReplayBufferConfig.h"
#include "runtime/session/ApplicationSessionReplaySettings.h"
#include "runtime/session/RuntimeResult.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
class CoreSession;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime::Ops
{
class OperationsService;
} // namespace Orvex::Native::Runtime::Ops

namespace Orvex::Native::Runtime
{

// The layout the feed names when it exists, else the first active layout; none without
// either.
const Core::LayoutRecord* ResolveReplayRenderLayout(const Core::DomainSnapshot& domain,
                                                    const Graphics::DisplayFeedDescriptor& feed);

// The inputs that record, in the settings' order: each input whose scene exists, as a
// kind 3 feed of the scene under its collection's layout (the active one, else the
// first), with its sound ("AudioBus:<0-8>" one bus, the scene's own sources among
// `audioCapableSourceIds`, any other text that one source) and its storage folder.
std::vector<Replay::ReplayCaptureInputSlot>
ResolveReplayCaptureInputSlots(const ReplaySettingsState& settings, const Core::DomainSnapshot& domain,
                               const std::set<std::wstring>& audioCapableSourceIds);

// A feed of kinds 1 to 5 whose targets exist in the workspace.
RuntimeResult ValidateReplayCaptureFeed(const Core::DomainSnapshot& domain,
                                        const Graphics::DisplayFeedDescriptor& feed);

// The application data folder's "Replay" folder.
RuntimeResult ResolveDefaultReplaySessionFolder(const Ops::OperationsService* operations,
                                                std::filesystem::path& folder);

// The recording folder's "Instant Replay" folder of the feed's layout, named by the
// layout (its id when unnamed) with every character but letters, digits, "-" and "_"
// turned into "_" ("default" when nothing is left). `root` changes only on success.
RuntimeResult ResolveInstantReplayBufferStorageRoot(const ReplaySettingsState& settings,
                                                    const Core::DomainSnapshot& domain,
                                                    const Graphics::DisplayFeedDescriptor& feed,
                                                    std::filesystem::path& root);

// The render profile of the layout the feed renders, resolved from its preset options
// as the active layout's render profile; with `useReplaySize` the settings' width,
// height and frame rate replace the layout's in the state and its profile.
RuntimeResult ResolveReplayRecordingRenderState(const Core::DomainSnapshot& domain,
                                                const std::vector<Core::LayoutPresetOptionRecord>& presets,
                                                const ReplaySettingsState& settings,
                                                const Graphics::DisplayFeedDescriptor& feed, bool useReplaySize,
                                                Output::OutputRenderProfileState& out);

// What a recording may fill: the free space less the reserve, at most the largest
// budget; 0 when that is below the smallest budget a recording accepts (64 MiB).
std::uint64_t ReplayRecordingBudget(std::uint64_t availableBytes, std::uint64_t reserveBytes) noexcept;

// What pruning asks before it deletes a replay recording's old segment files: under
// `catalogMutex` the collection's catalog of `root` loses the events that play any of
// them and is stored again. A catalog that cannot be loaded or stored fails the check,
// so the files stay.
Replay::ReplaySegmentReleaseCheck MakeReplaySegmentReleaseCheck(Core::CoreSession& core, std::mutex& catalogMutex,
                                                                std::wstring collectionId, std::filesystem::path root);

} // namespace Orvex::Native::Runtime
