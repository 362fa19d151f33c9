/*
 * Finds the filter node a quick control edits, or prepares a default one when the target has none.
 * The filter kind decides between audio and visual, which decides how the target id turns into an
 * owner; `node` then serves as the search key before it becomes the result. The domain is only
 * read, so storing a new node is left to the caller.
 */
#include "runtime/core/filterchains/QuickSourceFilter.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/filters/FilterCatalog.h"

#include <algorithm>
#include <array>

namespace Orvex::Native::Core
{

namespace
{

// A kind must be in one of these two lists to be accepted; the list also selects the owner rule
// and the preference rule.
constexpr std::array<std::wstring_view, 3> kAudioQuickFilters{L"orvex_audio_room_echo", L"orvex_audio_echo_cleanup",
                                                              L"orvex_audio_echo_cancel"};
constexpr std::array<std::wstring_view, 3> kVisualQuickFilters{L"orvex_shader_zoom", L"orvex_shader_frame_style",
                                                               L"orvex_color_correction"};

bool Contains(const std::array<std::wstring_view, 3>& kinds, std::wstring_view kind)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Whether `candidate` is preferred to `chosen`: for audio controls an enabled node beats a
// disabled one; then the higher display order, then the greater id (a longer id beats
// its own prefix).
bool Preferred(const FilterNodeRecord& candidate, const FilterNodeRecord& chosen, bool audio)
{
    if (audio && candidate.is_enabled != chosen.is_enabled)
    {
        return candidate.is_enabled;
    }
    if (candidate.display_order != chosen.display_order)
    {
        return candidate.display_order > chosen.display_order;
    }
    return candidate.id > chosen.id;
}

} // namespace

CoreResult ResolveQuickSourceFilter(const DomainSnapshot& domain, std::wstring_view targetId,
                                    std::wstring_view filterKind, FilterNodeRecord& node)
{
    const bool audio = Contains(kAudioQuickFilters, filterKind);
    // Returns before `node` is touched; the later failures leave it reset.
    if (!audio && !Contains(kVisualQuickFilters, filterKind))
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"quickSource.unavailable.QuickSourceFilter1");
    }
    node = FilterNodeRecord{};
    // An audio target is only tested for being empty, not looked up, while a visual target must
    // exist as a scene item.
    if (audio)
    {
        if (targetId.empty())
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"quickSource.unavailable");
        }
        node.owner_kind = FilterNodeOwnerKinds::AudioInput;
        node.owner_id = targetId;
    }
    else
    {
        const auto item = std::find_if(domain.scene_items.begin(), domain.scene_items.end(),
                                       [&](const SceneItemRecord& candidate) { return candidate.id == targetId; });
        if (item == domain.scene_items.end())
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument,
                                         L"quickSource.unavailable.QuickSourceFilter2");
        }
        if (item->visual_filter_solo)
        {
            node.owner_kind = FilterNodeOwnerKinds::SceneItemAsSource;
            node.owner_id = item->id;
        }
        else
        {
            node.owner_kind = FilterNodeOwnerKinds::Source;
            // A shared source takes precedence over the item's own, so items that share one edit
            // the same node.
            node.owner_id = item->shared_source_id.empty() ? item->source_id : item->shared_source_id;
        }
    }
    node.node_kind = filterKind;

    // With a disabled node at order 5 and an enabled one at order 2, an audio control takes the
    // enabled node and a visual control takes order 5.
    const FilterNodeRecord* chosen = nullptr;
    for (const FilterNodeRecord& candidate : domain.filter_nodes)
    {
        if (candidate.owner_kind == node.owner_kind && candidate.owner_id == node.owner_id &&
            candidate.node_kind == node.node_kind && (chosen == nullptr || Preferred(candidate, *chosen, audio)))
        {
            chosen = &candidate;
        }
    }
    if (chosen != nullptr)
    {
        // Replaces the search key entirely, so the caller receives the stored id and parameters.
        node = *chosen;
        return CoreOk();
    }
    // The owner and kind set above stay in place, and the id stays empty, which marks the node as
    // new. A failure to build the defaults is passed on.
    return BuildDefaultFilterParameterValues(filterKind, node.parameters);
}

} // namespace Orvex::Native::Core
