/*
 * Validates the overlay and underlay panel data of a snapshot: settings, panel scenes, exclusions
 * and channel assignments. Each of the four entry points runs one shared helper on the overlay
 * rows and then on the underlay rows, so an overlay failure hides an underlay one. The helpers
 * take the rows to inspect plus the snapshot for lookups, and most compare each row with the later
 * ones to find duplicates. References are checked before duplicates and order. The first failure
 * is returned, std::nullopt means success, and the snapshot stays unchanged.
 */
#include "runtime/core/workspace/PanelLookups.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

namespace Orvex::Native::Core::Validation
{
namespace
{

RuleFailure Conflict(const wchar_t* message, std::wstring detail)
{
    return Plain(CoreErrorCode::InvalidState, message, std::move(detail));
}

// A record's order is normalized when it equals the number of records of its collection
// with a smaller order.
template <typename Record> bool OrderNormalized(const std::vector<Record>& records, const Record& record)
{
    // Works on values, not on vector positions, so rows may be stored in any sequence. Orders 0,
    // 1, 2 pass; with 0 and 2, the row with 2 has one smaller neighbour and fails. Equal orders
    // can slip through, as 0 and 0 both count zero, which is why the callers test for duplicates
    // first.
    std::int64_t smaller = 0;
    for (const Record& other : records)
    {
        smaller += other.collection_id == record.collection_id && other.display_order < record.display_order ? 1 : 0;
    }
    return smaller == record.display_order;
}

// The overlay flag selects the wording of the messages and nothing else. A collection without a
// settings row is not noticed here, since the loop starts from the rows.
RuleOutcome CheckPanelSettings(const DomainSnapshot& snapshot, const std::vector<SceneChannelPanelSettingsRecord>& rows,
                               bool overlay)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        if (!CollectionExists(snapshot, rows[i].collection_id))
        {
            return Plain(CoreErrorCode::NotFound,
                         overlay ? L"Core overlay panel settings reference a missing collection."
                                 : L"Core underlay panel settings reference a missing collection.",
                         rows[i].collection_id);
        }
        for (std::size_t j = i + 1; j < rows.size(); ++j)
        {
            if (rows[j].collection_id == rows[i].collection_id)
            {
                return Conflict(overlay ? L"Core overlay panel settings are duplicated for a collection."
                                        : L"Core underlay panel settings are duplicated for a collection.",
                                rows[i].collection_id);
            }
        }
    }
    return std::nullopt;
}

// Both panels share these rules and messages, so a failure does not tell which panel it came from.
RuleOutcome CheckPanelScenes(const DomainSnapshot& snapshot, const std::vector<SceneChannelPanelSceneRecord>& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const SceneChannelPanelSceneRecord& row = rows[i];
        if (!CollectionExists(snapshot, row.collection_id))
        {
            return Plain(CoreErrorCode::NotFound, L"Core scene-channel panel record references a missing collection.",
                         row.collection_id);
        }
        if (!SceneBelongsToCollection(snapshot, row.scene_id, row.collection_id))
        {
            return Plain(CoreErrorCode::NotFound,
                         L"Core scene-channel panel record references a scene outside its collection.", row.scene_id);
        }
        // Both ends count as valid: 1 and 60000 pass, 0 and 60001 fail. The type is unsigned, so a
        // negative number converted to it would turn into a huge value and fail at the upper
        // bound.
        const auto durationValid = [](std::uint32_t ms) { return ms >= 1 && ms <= 60000; };
        if (!durationValid(row.in_duration_ms) || !durationValid(row.out_duration_ms))
        {
            return Keyed(CoreErrorCode::InvalidState, L"sceneChannel.transitionDuration.invalid");
        }
        // Iterating over pointers lets the in and out transitions share one check without copying
        // the strings. Both are required, and the failing id is reported.
        for (const std::wstring* transition : {&row.in_transition_id, &row.out_transition_id})
        {
            if (!HasCollectionTransition(snapshot, row.collection_id, *transition))
            {
                return Conflict(L"Core scene-channel item transition must reference an active saved transition.",
                                *transition);
            }
        }
        // Rows of other collections are skipped because scene and order need to be unique within
        // one collection of this panel. The overlay and underlay lists are separate vectors, so
        // the same scene may appear in both.
        for (std::size_t j = i + 1; j < rows.size(); ++j)
        {
            if (rows[j].collection_id != row.collection_id)
            {
                continue;
            }
            if (rows[j].scene_id == row.scene_id)
            {
                return Conflict(L"Core scene-channel panel contains a duplicate scene.", row.scene_id);
            }
            if (rows[j].display_order == row.display_order)
            {
                return Conflict(L"Core scene-channel panel order is duplicated.", row.scene_id);
            }
        }
        // Runs once the loop has ruled out a later row with the same order, since a tie would not
        // show up in the count.
        if (!OrderNormalized(rows, row))
        {
            return Conflict(L"Core scene-channel panel order must be normalized.", row.scene_id);
        }
    }
    return std::nullopt;
}

// The kind is needed to look up panel items on the right panel; the rows alone do not say whether
// they belong to the overlay or the underlay.
RuleOutcome CheckExclusions(const DomainSnapshot& snapshot, SceneChannelPanelKind kind,
                            const std::vector<SceneChannelExcludedSceneRecord>& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const SceneChannelExcludedSceneRecord& row = rows[i];
        if (!CollectionExists(snapshot, row.collection_id))
        {
            return Plain(CoreErrorCode::NotFound, L"Core scene-channel exclusion references a missing collection.",
                         row.collection_id);
        }
        if (!SceneBelongsToCollection(snapshot, row.scene_id, row.collection_id))
        {
            return Plain(CoreErrorCode::NotFound,
                         L"Core scene-channel exclusion references a scene outside its collection.", row.scene_id);
        }
        // An empty item_scene_id is allowed and skips the lookup. A filled one must name a scene
        // that is on the panel of this kind, so removing a panel scene requires removing the
        // exclusions tied to it as well.
        if (!row.item_scene_id.empty() && !PanelSceneExists(snapshot, kind, row.collection_id, row.item_scene_id))
        {
            return Keyed(CoreErrorCode::NotFound, L"exclusion.validate.itemUnavailable");
        }
        for (std::size_t j = i + 1; j < rows.size(); ++j)
        {
            if (rows[j].collection_id != row.collection_id)
            {
                continue;
            }
            // The key is the pair of scene and item. The same scene may be excluded for two
            // different items, or once with an empty item and once with a filled one.
            if (rows[j].scene_id == row.scene_id && rows[j].item_scene_id == row.item_scene_id)
            {
                return Conflict(L"Core scene-channel exclusion contains a duplicate scene.", row.scene_id);
            }
            if (rows[j].display_order == row.display_order)
            {
                return Conflict(L"Core scene-channel exclusion order is duplicated.", row.scene_id);
            }
        }
        // Order is counted across all exclusions of the collection, not per item: two exclusions
        // for one item and one for another need 0, 1, 2 among them.
        if (!OrderNormalized(rows, row))
        {
            return Conflict(L"Core scene-channel exclusion order must be normalized.", row.scene_id);
        }
    }
    return std::nullopt;
}

// The assigned scene has to be on the panel of the given kind, which is stricter than merely
// belonging to the collection. The overlay and underlay differ in the channel lookup and in what
// counts as a duplicate.
RuleOutcome CheckAssignments(const DomainSnapshot& snapshot, SceneChannelPanelKind kind,
                             const std::vector<SceneChannelAssignmentRecord>& rows)
{
    const bool overlay = kind == SceneChannelPanelKind::Overlay;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const SceneChannelAssignmentRecord& row = rows[i];
        if (!CollectionExists(snapshot, row.collection_id))
        {
            return Plain(CoreErrorCode::NotFound, L"Core scene-channel assignment references a missing collection.",
                         row.collection_id);
        }
        if (!PanelSceneExists(snapshot, kind, row.collection_id, row.scene_id))
        {
            return Keyed(CoreErrorCode::NotFound, L"native.e8d3ca3db39f6330", row.scene_id);
        }
        std::wstring letter;
        // Normalization writes its result to letter. If it fails, the detail of the forwarded
        // failure is replaced with the scene id so that the report points to the row; this relies
        // on Forward having filled the forwarded member.
        if (RuleOutcome failure = Forward(NormalizeSceneChannelId(row.channel_id, letter)))
        {
            failure->forwarded->detail = row.scene_id;
            return failure;
        }
        // An id that could be normalized but is stored in another form is rejected. The channel
        // lookup below can then use the stored id as it is.
        if (letter != row.channel_id)
        {
            return Conflict(L"Core scene-channel assignment id must be normalized.", row.scene_id);
        }
        // Channels live in separate overlay and underlay sets, so the same channel id can be
        // present in one and missing in the other.
        const bool channelExists = overlay ? OverlayChannelExists(snapshot, row.collection_id, row.channel_id, {})
                                           : UnderlayChannelExists(snapshot, row.collection_id, row.channel_id, {});
        if (!channelExists)
        {
            return Plain(CoreErrorCode::NotFound, L"Core scene-channel assignment references a missing channel.",
                         row.channel_id);
        }
        for (std::size_t j = i + 1; j < rows.size(); ++j)
        {
            if (rows[j].collection_id != row.collection_id)
            {
                continue;
            }
            // An overlay scene may sit on several channels and a channel may hold several scenes;
            // just the exact pair must not repeat.
            if (overlay && rows[j].scene_id == row.scene_id && rows[j].channel_id == row.channel_id)
            {
                return Conflict(L"Core overlay scene-channel assignment is duplicated for a scene and channel.",
                                row.scene_id);
            }
            // For the underlay, any second row of the same collection is a failure, whatever its
            // scene or channel. The limit is one assignment per collection, so two collections can
            // each have their own.
            if (!overlay)
            {
                return Conflict(L"Core underlay scene-channel assignment allows only one active scene per collection.",
                                row.scene_id);
            }
        }
    }
    return std::nullopt;
}

} // namespace

// The boolean has to match the vector that is passed, as it picks the message text: true goes with
// the overlay rows, false with the underlay rows.
RuleOutcome CheckPanelSettingsRecords(ValidationContext& context)
{
    if (RuleOutcome failure = CheckPanelSettings(context.snapshot, context.snapshot.overlay_panel_settings, true))
    {
        return failure;
    }
    return CheckPanelSettings(context.snapshot, context.snapshot.underlay_panel_settings, false);
}

// Needs no panel kind, because the scene rules are identical for both panels and no lookup depends
// on the kind.
RuleOutcome CheckPanelSceneRecords(ValidationContext& context)
{
    if (RuleOutcome failure = CheckPanelScenes(context.snapshot, context.snapshot.overlay_panel_scenes))
    {
        return failure;
    }
    return CheckPanelScenes(context.snapshot, context.snapshot.underlay_panel_scenes);
}

// The kind and the row vector must be passed as a matching pair. Mixing them would look up the
// items of one panel among the scenes of the other.
RuleOutcome CheckExcludedSceneRecords(ValidationContext& context)
{
    if (RuleOutcome failure =
            CheckExclusions(context.snapshot, SceneChannelPanelKind::Overlay, context.snapshot.overlay_excluded_scenes))
    {
        return failure;
    }
    return CheckExclusions(context.snapshot, SceneChannelPanelKind::Underlay,
                           context.snapshot.underlay_excluded_scenes);
}

// Assignments rely on panel scenes and channels in the same snapshot, so after a panel scene or a
// channel is removed, its leftover assignments make this step fail with NotFound.
RuleOutcome CheckSceneChannelAssignments(ValidationContext& context)
{
    if (RuleOutcome failure = CheckAssignments(context.snapshot, SceneChannelPanelKind::Overlay,
                                               context.snapshot.overlay_scene_channel_assignments))
    {
        return failure;
    }
    return CheckAssignments(context.snapshot, SceneChannelPanelKind::Underlay,
                            context.snapshot.underlay_scene_channel_assignments);
}

} // namespace Orvex::Native::Core::Validation
