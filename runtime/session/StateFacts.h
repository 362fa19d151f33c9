#pragma once

// State facts: what the host and the triggers learn about committed state. A fact is one
// (kind, key, scope) with a value text; the fact sets of two moments are compared and only
// what changed is delivered, in batches.

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/providers/SourceViewActivity.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{
struct DomainSnapshot;
}

namespace Orvex::Native::Runtime
{

enum class StateFactKind : std::uint32_t
{
    ProgramScene = 1,
    PreviewScene = 2,
    SceneItemShown = 3,
    SceneItemLocked = 4,
    OverlayChannelOn = 5,
    UnderlayChannelOn = 6,
    AudioMuted = 7,
    AudioVolume = 8,
    StudioMode = 9,
    RecordingRunning = 10,
    StreamingRunning = 11,
    OtherOutputRunning = 12,
    ReplayRecording = 13,
    ReplayLive = 14,
    ReplayChannelOnProgram = 15,
    ReplayChannelPlayback = 16,
    ReplayChannelSpeed = 17,
    SourcePlayback = 18,
    SourceViewProgram = 19,
    SourceViewPreview = 20,
};

inline constexpr wchar_t kGlobalStateScope[] = L"Global";
inline constexpr wchar_t kLayoutStateScopePrefix[] = L"Layout:";

// One record of a batch.
struct StateFact
{
    std::uint32_t kind = 0;
    std::wstring key;
    std::wstring value;
    std::wstring scope;
    bool initial = false;
};

struct StateFactKey
{
    std::uint32_t kind = 0;
    std::wstring key;
    std::wstring scope;
    auto operator<=>(const StateFactKey&) const = default;
};

// Fact key to value, ordered by kind, then key, then scope.
using StateFactSet = std::map<StateFactKey, std::wstring>;

// Hands one batch and the trigger context text of the delivering thread to the host;
// false when the host refused it.
using StateFactBatchSink = std::function<bool(std::span<const StateFact> batch, const std::wstring& context)>;

inline constexpr std::size_t kStateFactBatchLimit = 128;

// "true" or "false".
std::wstring_view StateFactBoolean(bool value) noexcept;
// A volume in fixed notation with six fractional digits ("0.500000").
std::wstring StateFactVolume(double volume);
// The value a fact has when it is absent: "0.000000" for volumes, "false" otherwise.
std::wstring_view StateFactDefault(std::uint32_t kind) noexcept;
// "Global" for an empty layout id, else "Layout:" and the id.
std::wstring StateFactScope(std::wstring_view layoutId);

// The facts of one committed workspace: scene selection, item visibility and locks and
// the channels of every active collection (with a copy per layout of the collection), and
// the persisted mute and volume of every used source whose provider handles audio.
StateFactSet DomainStateFacts(const Core::DomainSnapshot& domain,
                              const std::vector<Providers::SourceProviderCatalogEntry>& providers);

// The program and preview view flags of every (source, layout) entry.
StateFactSet SourceViewStateFacts(const SourceViewActivityMap& views);

// Delivers what changed from `previous` to `current`: first the facts that went away or
// back to their default (with the default), then the added ones and the other changes,
// each group in key order, cut into batches of at most 128 records. A refused batch is
// logged and the rest still delivered. Returns the number of records delivered.
std::size_t DispatchStateFactChanges(const StateFactSet& previous, const StateFactSet& current, bool initial,
                                     const std::wstring& context, const StateFactBatchSink& sink);

} // namespace Orvex::Native::Runtime
