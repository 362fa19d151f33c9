#pragma once

#include "runtime/core/domain/CollectionRecords.h"
#include "runtime/core/domain/LayoutRecords.h"
#include "runtime/core/domain/SceneItemRecords.h"
#include "runtime/core/domain/SceneRecords.h"
#include "runtime/core/scenes/SourcePresentation.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

// Whether a scene item counts as shown in a layout, and whether a hidden source keeps
// running anyway. Pure rules over workspace records; settings are found by exact key.
namespace Orvex::Native::Runtime
{

// Keyed by views of the records' own ids: the records outlive the index.
using SceneItemsById = std::unordered_map<std::wstring_view, const Core::SceneItemRecord*>;
using SceneItemLayoutStatesById = std::unordered_map<std::wstring_view, const Core::SceneItemLayoutStateRecord*>;
using SourcesById = std::unordered_map<std::wstring_view, const Core::SourceDefinitionRecord*>;
using PresentationFlagsByItemId = std::unordered_map<std::wstring, Core::SourcePresentationFlags>;

// An item is shown when it has a layout state and is spotlighted, or when it and every
// group above it are enabled (a spotlighted group shows what it holds). A parent chain
// that loops, or a parent without layout state, hides the item.
bool SceneItemVisible(const Core::SceneItemRecord& item, const SceneItemsById& itemsById,
                      const SceneItemLayoutStatesById& layoutStatesByItemId, const SourcesById& sourcesById,
                      const PresentationFlagsByItemId& presentationFlagsByItemId);

// What the rule reads about items, however the caller has indexed them: a pass that
// resolved its ids to positions once answers from there instead of hashing every id.
class SceneItemVisibilityRecords
{
public:
    virtual ~SceneItemVisibilityRecords() = default;
    // The item whose id is `itemId` (a parent group); null for none.
    virtual const Core::SceneItemRecord* Item(const std::wstring& itemId) const = 0;
    // Whether the item has a layout state in the layout being asked about.
    virtual bool HasLayoutState(const Core::SceneItemRecord& item) const = 0;
    // The source the item's source id names; null for none.
    virtual const Core::SourceDefinitionRecord* Source(const Core::SceneItemRecord& item) const = 0;
};

// The same rule over such records.
bool SceneItemVisible(const Core::SceneItemRecord& item, const SceneItemVisibilityRecords& records,
                      const PresentationFlagsByItemId& presentationFlagsByItemId);

// Cameras stay active while hidden unless told to deactivate; NDI inputs only when their
// hidden behaviour keeps them active or connected; everything else does not.
bool SourceProviderKeepsActiveWhenHidden(const Core::SourceDefinitionRecord& source);

} // namespace Orvex::Native::Runtime

namespace Orvex::Native::Runtime::Lifecycle
{

// Which sources receive a network stream: the network input types under their own
// provider keys, and the network playback kinds under the keys of their table rows.
// Exact, case-sensitive comparisons of the type value and the provider key.
bool IsNetworkSourceProvider(std::uint32_t sourceType, std::wstring_view providerKey) noexcept;

// Whether an opened media or network source stays open while no scene shows it: only in
// the active collection's layouts; web pages unless told to shut down or refresh; network
// inputs always (NDI by its hidden behaviour); network playback unless told to restart or
// close; local files only when told neither.
bool RetainOpenedMediaSourceWhenUnreferenced(const Core::SourceDefinitionRecord& source,
                                             const Core::LayoutRecord& layout,
                                             const Core::CollectionRecord* collection);

// False for a type whose sources the rule above never keeps, whatever their provider key,
// settings, layout or collection.
bool MayRetainOpenedMediaSourceOfType(std::uint32_t sourceType) noexcept;

} // namespace Orvex::Native::Runtime::Lifecycle
