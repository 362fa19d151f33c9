/*
 * Suggests a name for a copy of a layout and makes the copy inside the same collection.
 * SuggestDuplicateLayoutName only reads the state under a StateLock, while DuplicateLayout works
 * in a lambda handed to RunEdit: it checks the name, appends the copied record under a new id,
 * repeats the per-layout rows through CopyLayoutStates, then has the designer layers ensured and
 * the state validated. A suggested name is not reserved, so DuplicateLayout checks for a clash
 * again.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/core/Timestamps.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/NumberedNames.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/ChannelDesignerLayers.h"
#include "runtime/core/workspace/rules/LayoutConfiguration.h"

#include <string>
#include <utility>
#include <vector>

// Copies of a layout inside its collection.
namespace Orvex::Native::Core
{
namespace
{

constexpr int kLastCopyNumber = 999;

// The per-layout rows of `from` again for the layout `to`, appended in model order.
void CopyLayoutStates(DomainSnapshot& snapshot, std::wstring_view from, const std::wstring& to)
{
    // The copies are gathered aside first, because appending to the vector while the loop walks it
    // could reallocate it and invalidate the loop's iterators.
    std::vector<SceneItemLayoutStateRecord> items;
    for (const SceneItemLayoutStateRecord& state : snapshot.scene_item_layout_states)
    {
        if (state.layout_id == from)
        {
            items.push_back(state);
            items.back().layout_id = to;
        }
    }
    snapshot.scene_item_layout_states.insert(snapshot.scene_item_layout_states.end(),
                                             std::make_move_iterator(items.begin()),
                                             std::make_move_iterator(items.end()));

    std::vector<DynamicMediaTemplateLayoutStateRecord> templates;
    // Taken once, so all the copied template rows carry the same update time.
    const std::wstring stamp = UtcTimestampNow();
    for (const DynamicMediaTemplateLayoutStateRecord& state : snapshot.dynamic_media_template_layout_states)
    {
        if (state.layout_id == from)
        {
            templates.push_back(state);
            templates.back().layout_id = to;
            templates.back().updated_utc = stamp;
        }
    }
    snapshot.dynamic_media_template_layout_states.insert(snapshot.dynamic_media_template_layout_states.end(),
                                                         std::make_move_iterator(templates.begin()),
                                                         std::make_move_iterator(templates.end()));
}

} // namespace

CoreResult WorkspaceSession::SuggestDuplicateLayoutName(std::wstring_view layoutId, std::wstring& name) const
{
    const StateLock lock(*this);
    name.clear();
    const LayoutRecord* layout = FindLayoutById(state_, layoutId);
    if (layout == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core layout was not found for duplicate-name suggestion.",
                           std::wstring(layoutId));
    }
    // A layout named "Main" leads to "Main Copy" and to numbered names that start with "Main Copy
    // "; a blank name leads to "Layout Copy".
    std::wstring base = TrimWhitespace(layout->name);
    if (base.empty())
    {
        base = L"Layout";
    }
    // The source layout's own name counts as taken.
    name = FirstFreeNumberedName(base + L" Copy", base + L" Copy ", kLastCopyNumber, [&](const std::wstring& candidate) {
        return LayoutNameExists(state_, layout->collection_id, candidate, {});
    });
    return CoreOk();
}

CoreResult WorkspaceSession::DuplicateLayout(std::wstring_view layoutId, std::wstring_view name, LayoutRecord& layout)
{
    // Cleared before the edit starts, so a caller sees an empty record after a failure.
    layout = {};
    return RunEdit([&]() -> CoreResult {
        if (CoreResult result = RequireNonEmpty(name, L"layout.name"); result.Failed())
        {
            return result;
        }
        const LayoutRecord* source = FindLayoutById(state_, layoutId);
        if (source == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core layout was not found for duplicate.",
                               std::wstring(layoutId));
        }
        std::wstring trimmed = TrimWhitespace(name);
        if (LayoutNameExists(state_, source->collection_id, trimmed, {}))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.110b8ec2083bf421");
        }
        // Whatever is not overwritten below carries over from the source, including its collection
        // and its destination profiles.
        LayoutRecord copy = *source;
        copy.id = NewDomainId(L"lay");
        if (copy.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError, L"Core domain could not generate a duplicate layout id.");
        }
        copy.name = std::move(trimmed);
        // The source may be the active layout, and copying its flag would leave two layouts marked
        // active.
        copy.is_active = false;
        // The push_back below may reallocate state_.layouts and leave `source` dangling, so the id
        // is saved before it.
        const std::wstring sourceId = source->id;
        state_.layouts.push_back(copy);
        CopyLayoutStates(state_, sourceId, copy.id);
        if (CoreResult result = EnsureDorezuzOvezorovLayers(state_, *idRandom_); result.Failed())
        {
            return result;
        }
        if (CoreResult result = ValidateState(); result.Failed())
        {
            return result;
        }
        // Handed out last, when both the layer step and the validation have passed.
        layout = std::move(copy);
        return CoreOk();
    });
}

} // namespace Orvex::Native::Core
