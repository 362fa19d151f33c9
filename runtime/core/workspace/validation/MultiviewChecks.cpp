/*
 * Validates the multiview records of a domain snapshot and, in a separate step, checks that each
 * collection has the channel and panel settings rows it needs. The two entry points,
 * CheckMultiviews and CheckChannelPresence, read the snapshot through the context and leave it
 * unchanged. Checks run in a fixed sequence and the first failure is returned at once, so a
 * snapshot with several faults reports one of them; std::nullopt means that the step passed.
 * CheckMultiviews goes through the collections first, then hands each multiview by index to a
 * helper that ends with its scene and source lists.
 */
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

#include <algorithm>

namespace Orvex::Native::Core::Validation
{
namespace
{

// Works for any record type whose collection_id compares with a wide string, which lets
// multiviews, channels and panel settings share it. Each call scans the whole vector, so a loop
// over the collections costs collections times records.
template <typename Record>
std::size_t CountForCollection(const std::vector<Record>& records, const std::wstring& collectionId)
{
    return static_cast<std::size_t>(std::count_if(
        records.begin(), records.end(), [&](const Record& record) { return record.collection_id == collectionId; }));
}

// Scene ids must be non-blank, unique within the multiview and part of its own collection. An
// empty list passes, because the loop body does not run.
RuleOutcome CheckMultiviewScenes(const DomainSnapshot& snapshot, const MultiviewRecord& multiview)
{
    for (std::size_t k = 0; k < multiview.scenes.size(); ++k)
    {
        const MultiviewSceneRecord& entry = multiview.scenes[k];
        if (IsBlank(entry.scene_id))
        {
            return Plain(CoreErrorCode::InvalidState, L"Core multiview scene id cannot be empty.", multiview.id);
        }
        // The search covers the entries before k, so each pair is compared once and the repeat,
        // not the first occurrence, triggers the failure. For k = 0 the range is empty.
        const auto earlier = multiview.scenes.begin() + static_cast<std::ptrdiff_t>(k);
        if (std::any_of(multiview.scenes.begin(), earlier,
                        [&](const MultiviewSceneRecord& other) { return other.scene_id == entry.scene_id; }))
        {
            return Plain(CoreErrorCode::InvalidState, L"Core multiview scene id is duplicated.", entry.scene_id);
        }
        if (!SceneBelongsToCollection(snapshot, entry.scene_id, multiview.collection_id))
        {
            return Plain(CoreErrorCode::NotFound, L"Core multiview scene does not belong to the multiview collection.",
                         entry.scene_id);
        }
        // The stored order has to equal the vector position: three scenes carry 0, 1, 2 in that
        // sequence. Orders 0, 2 fail at k = 1, and a shuffled pair 1, 0 fails at k = 0 even though
        // the numbers are complete.
        if (entry.display_order != static_cast<std::int64_t>(k))
        {
            return Plain(CoreErrorCode::InvalidState, L"Core multiview scene order must be normalized.", multiview.id);
        }
    }
    return std::nullopt;
}

// Follows the same pattern as the scene check with one difference: a source has to exist in the
// snapshot, but its collection is not compared with that of the multiview.
RuleOutcome CheckMultiviewSources(const DomainSnapshot& snapshot, const MultiviewRecord& multiview)
{
    for (std::size_t k = 0; k < multiview.sources.size(); ++k)
    {
        const MultiviewSourceRecord& entry = multiview.sources[k];
        if (IsBlank(entry.source_id))
        {
            return Plain(CoreErrorCode::InvalidState, L"Core Vizir Ivuv source id cannot be empty.", multiview.id);
        }
        const auto earlier = multiview.sources.begin() + static_cast<std::ptrdiff_t>(k);
        if (std::any_of(multiview.sources.begin(), earlier,
                        [&](const MultiviewSourceRecord& other) { return other.source_id == entry.source_id; }))
        {
            return Plain(CoreErrorCode::InvalidState, L"Core Vizir Ivuv source id is duplicated.", entry.source_id);
        }
        if (FindSourceDefinition(snapshot, entry.source_id) == nullptr)
        {
            return Plain(CoreErrorCode::NotFound, L"Core Vizir Ivuv source does not exist.", entry.source_id);
        }
        if (entry.display_order != static_cast<std::int64_t>(k))
        {
            return Plain(CoreErrorCode::InvalidState, L"Core Vizir Ivuv source order must be normalized.",
                         multiview.id);
        }
    }
    return std::nullopt;
}

// Takes an index instead of a record because the duplicate search starts at the next position. The
// field checks come before the nested lists, so a multiview with a bad name is reported for that
// name even if its scenes are wrong too.
RuleOutcome CheckMultiview(const DomainSnapshot& snapshot, std::size_t index)
{
    const std::vector<MultiviewRecord>& multiviews = snapshot.multiviews;
    const MultiviewRecord& multiview = multiviews[index];
    if (IsBlank(multiview.id))
    {
        return Plain(CoreErrorCode::InvalidState, L"Core multiview id cannot be empty.", multiview.name);
    }
    if (!CollectionExists(snapshot, multiview.collection_id))
    {
        return Plain(CoreErrorCode::NotFound, L"Core multiview references a missing collection.",
                     multiview.collection_id);
    }
    if (IsBlank(multiview.name))
    {
        return Plain(CoreErrorCode::InvalidState, L"Core multiview name cannot be empty.", multiview.id);
    }
    // Surrounding whitespace is rejected, not trimmed; the record is const here, so the caller
    // must have stored the trimmed name beforehand.
    if (TrimWhitespaceView(multiview.name) != multiview.name)
    {
        return Plain(CoreErrorCode::InvalidState, L"Core multiview name must be normalized.", multiview.id);
    }
    // One of the three groups is enough; the check fails when all three flags are off.
    if (!multiview.show_preview && !multiview.show_program && !multiview.show_scenes)
    {
        return Plain(CoreErrorCode::InvalidState, L"Core multiview must contain at least one output group.",
                     multiview.id);
    }
    if (multiview.scene_selection_mode < 1 || multiview.scene_selection_mode > 3)
    {
        return Plain(CoreErrorCode::InvalidState, L"Core multiview scene selection mode is not recognized.",
                     multiview.id);
    }
    if (multiview.grid_mode < 1 || multiview.grid_mode > 6)
    {
        return Plain(CoreErrorCode::InvalidState, L"Core multiview scene grid is not recognized.", multiview.id);
    }
    // Comparing with later records is enough because CheckMultiviews calls this for each index: a
    // clash between records 1 and 4 is found while checking 1. Ids must be unique across the whole
    // snapshot, names (ignoring case) and orders within one collection. Gaps are accepted here, so
    // orders 0 and 5 pass, unlike in the scene and source lists.
    for (std::size_t j = index + 1; j < multiviews.size(); ++j)
    {
        const MultiviewRecord& later = multiviews[j];
        if (later.id == multiview.id)
        {
            return Plain(CoreErrorCode::InvalidState, L"Core multiview id is duplicated.", multiview.id);
        }
        if (later.collection_id == multiview.collection_id && EqualIgnoreCase(later.name, multiview.name))
        {
            return Plain(CoreErrorCode::InvalidState, L"Core multiview name is duplicated in its collection.",
                         multiview.name);
        }
        if (later.collection_id == multiview.collection_id && later.display_order == multiview.display_order)
        {
            return Plain(CoreErrorCode::InvalidState, L"Core multiview order is duplicated in its collection.",
                         multiview.id);
        }
    }
    if (RuleOutcome failure = CheckMultiviewScenes(snapshot, multiview))
    {
        return failure;
    }
    return CheckMultiviewSources(snapshot, multiview);
}

} // namespace

// A collection without a multiview is reported before any multiview is inspected. With no
// collections, the first loop passes trivially, but a multiview left in the snapshot then fails
// its collection lookup.
RuleOutcome CheckMultiviews(ValidationContext& context)
{
    const DomainSnapshot& snapshot = context.snapshot;
    for (const CollectionRecord& collection : snapshot.collections)
    {
        if (CountForCollection(snapshot.multiviews, collection.id) == 0)
        {
            return Plain(CoreErrorCode::InvalidState, L"Core collection requires at least one multiview definition.",
                         collection.id);
        }
    }
    for (std::size_t i = 0; i < snapshot.multiviews.size(); ++i)
    {
        if (RuleOutcome failure = CheckMultiview(snapshot, i))
        {
            return failure;
        }
    }
    return std::nullopt;
}

// Looks at row counts per collection, not at the content of the rows. Rows that point to a
// collection missing from the snapshot go unnoticed here, because the loop starts from the
// collections.
RuleOutcome CheckChannelPresence(ValidationContext& context)
{
    const DomainSnapshot& snapshot = context.snapshot;
    for (const CollectionRecord& collection : snapshot.collections)
    {
        if (CountForCollection(snapshot.overlay_channels, collection.id) == 0)
        {
            return Plain(CoreErrorCode::InvalidState, L"Core collection requires at least one overlay scene channel.",
                         collection.id);
        }
        if (CountForCollection(snapshot.underlay_channels, collection.id) == 0)
        {
            return Plain(CoreErrorCode::InvalidState, L"Core collection requires at least one underlay scene channel.",
                         collection.id);
        }
        // Channels have a minimum of one, but settings are a single row per collection, so both
        // zero and two rows fail.
        if (CountForCollection(snapshot.overlay_panel_settings, collection.id) != 1)
        {
            return Plain(CoreErrorCode::InvalidState,
                         L"Core collection requires exactly one overlay panel settings record.", collection.id);
        }
        if (CountForCollection(snapshot.underlay_panel_settings, collection.id) != 1)
        {
            return Plain(CoreErrorCode::InvalidState,
                         L"Core collection requires exactly one underlay panel settings record.", collection.id);
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Core::Validation
