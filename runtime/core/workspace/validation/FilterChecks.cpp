/*
 * Checks the filter nodes, filter presets and draw tool presets of a snapshot, stopping at the
 * first broken rule. An empty outcome means the records passed; otherwise it carries an error code
 * and, in many cases, the id or name concerned. The three entry points at the end each walk one
 * list and hand its records to a helper above. Filter nodes are matched with their owners through
 * indexes built once per run, while presets are compared with the later entries of their own list.
 * The snapshot is read and not changed.
 */
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceIndex.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Core::Validation
{
namespace
{

constexpr std::size_t kMaximumFilterNameLength = 256;
constexpr std::size_t kMaximumPresetNameLength = 128;

// Empty, or at most 256 characters, not blank and free of control characters.
bool IsAcceptableFilterName(const std::wstring& name)
{
    // An empty name passes before the blank test is reached, so a filter may go unnamed while a
    // name made up of spaces is refused.
    if (name.empty())
    {
        return true;
    }
    return name.size() <= kMaximumFilterNameLength && !IsBlank(name) &&
           std::none_of(name.begin(), name.end(), Text::IsWideControl);
}

// The owners a filter node may name, each the first record with the id.
struct FilterOwners
{
    RecordIndex<SourceDefinitionRecord> sources;
    RecordIndex<SceneItemRecord> items;
    RecordIndex<SceneRecord> scenes;
};

// Accepts a node that sits directly on a video, image or dynamic media source; scene and scene
// item owners are refused whatever they show. A missing source also gives false, so a dangling
// owner of this filter kind is reported as InvalidState here, before the NotFound test in
// CheckFilterNode is reached.
bool SelectedFaceBlurOwnerValid(const FilterOwners& owners, const FilterNodeRecord& node)
{
    if (node.owner_kind != FilterNodeOwnerKinds::Source)
    {
        return false;
    }
    const SourceDefinitionRecord* source = owners.sources.Find(node.owner_id);
    return source != nullptr && (IsSourceType(source->source_type_value, SourceType::Video) ||
                                 IsSourceType(source->source_type_value, SourceType::Image) ||
                                 IsSourceType(source->source_type_value, SourceType::DynamicMedia));
}

// The order of the tests decides which failure is reported when a node breaks several rules. The
// general owner lookup comes last, so a node with both a bad parameter and a missing owner reports
// the parameter.
RuleOutcome CheckFilterNode(const FilterOwners& owners, const FilterNodeRecord& node)
{
    if (node.node_kind.empty())
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.2095caca5e6ec27e", node.id);
    }
    if (!IsAcceptableFilterName(node.name))
    {
        return Keyed(CoreErrorCode::InvalidState, L"filters.rename.invalid");
    }
    if (node.node_kind == SelectedFaceBlurFilterKind && !SelectedFaceBlurOwnerValid(owners, node))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.afce6e3c61b6e9e3");
    }
    if (RuleOutcome failure = Forward(ValidateFilterNodeAdmission(node.owner_kind, node.node_kind)))
    {
        return failure;
    }
    if (RuleOutcome failure = Forward(ValidateFilterParameterValues(node.node_kind, node.parameters)))
    {
        return failure;
    }
    switch (node.owner_kind)
    {
    case FilterNodeOwnerKinds::Source:
        if (owners.sources.Find(node.owner_id) == nullptr)
        {
            return Keyed(CoreErrorCode::NotFound, L"native.4a824fa4c7ccea16", node.owner_id);
        }
        break;
    // Both kinds keep a scene item id in owner_id, so they share one lookup.
    case FilterNodeOwnerKinds::SceneItem:
    case FilterNodeOwnerKinds::SceneItemAsSource:
        if (owners.items.Find(node.owner_id) == nullptr)
        {
            return Keyed(CoreErrorCode::NotFound, L"native.96c9f92898359966", node.owner_id);
        }
        break;
    case FilterNodeOwnerKinds::Scene:
        if (owners.scenes.Find(node.owner_id) == nullptr)
        {
            return Keyed(CoreErrorCode::NotFound, L"native.ef4157bc3864fe24", node.owner_id);
        }
        break;
    // Owner kinds without an index here need a non-empty owner id; whether that owner exists is
    // not tested at this point.
    default:
        if (node.owner_id.empty())
        {
            return Keyed(CoreErrorCode::NotFound, L"native.c283f0f58afd7b59", node.id);
        }
        break;
    }
    return std::nullopt;
}

// Applies the node rules to the items of a preset, with the owner kind taken from the preset
// because items have none of their own here. It also requires the items to share one catalog
// domain.
RuleOutcome CheckPresetItems(const FilterPresetRecord& preset)
{
    std::shared_ptr<const FilterCatalogRecord> firstRow;
    for (const FilterPresetItemRecord& item : preset.items)
    {
        if (!IsAcceptableFilterName(item.name))
        {
            return Keyed(CoreErrorCode::InvalidState, L"filters.rename.invalid.WorkspaceSession.context1");
        }
        if (RuleOutcome failure = Forward(ValidateFilterNodeAdmission(preset.owner_kind, item.node_kind)))
        {
            return failure;
        }
        std::shared_ptr<const FilterCatalogRecord> row = FindCoreFilter(item.node_kind);
        // The first catalog row found sets the domain for the rest. An item without a row is
        // skipped by the comparison below: if item 0 has no row, the row of item 1 becomes the
        // reference, and item 1 then compares equal to itself.
        if (!firstRow)
        {
            firstRow = row;
        }
        if (row && firstRow && row->domain != firstRow->domain)
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.76a2e8db6de22781", preset.id);
        }
        if (RuleOutcome failure = Forward(ValidateFilterParameterValues(item.node_kind, item.parameters)))
        {
            return failure;
        }
    }
    return std::nullopt;
}

// Tests one preset and then looks for clashes among the entries after it. The caller visits the
// indexes in order, so each pair is compared once: with three presets, 0 is held against 1 and 2,
// and 1 against 2.
RuleOutcome CheckFilterPreset(const std::vector<FilterPresetRecord>& presets, std::size_t index)
{
    const FilterPresetRecord& preset = presets[index];
    // The name goes out as the detail here because a blank id could not identify the preset.
    if (IsBlank(preset.id))
    {
        return Plain(CoreErrorCode::InvalidState, L"Core filter preset id cannot be empty.", preset.name);
    }
    if (IsBlank(preset.name))
    {
        return Plain(CoreErrorCode::InvalidState, L"Core filter preset name cannot be empty.", preset.id);
    }
    // Stored names must already be trimmed. A name such as " Warm" is refused rather than
    // corrected, since validation does not rewrite records.
    if (TrimWhitespaceView(preset.name) != preset.name)
    {
        return Plain(CoreErrorCode::InvalidState, L"Core filter preset name must be normalized.", preset.id);
    }
    if (preset.name.size() > kMaximumPresetNameLength)
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.8cfb2838ce27fd9d", preset.id);
    }
    // Owner kinds 1 to 6 are accepted, both ends included, and a preset must hold at least one
    // item.
    if (preset.owner_kind < 1 || preset.owner_kind > 6 || preset.items.empty() ||
        preset.items.size() > MaxFilterPresetItems)
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.389843d4cb937a96", preset.id);
    }
    if (RuleOutcome failure = CheckPresetItems(preset))
    {
        return failure;
    }
    for (std::size_t j = index + 1; j < presets.size(); ++j)
    {
        if (presets[j].id == preset.id)
        {
            return Plain(CoreErrorCode::InvalidState, L"Core filter preset id is duplicated.", preset.id);
        }
        // Names clash without regard to case, but only within one owner kind: "Soft" and "soft"
        // collide when both presets have owner kind 1, and may coexist under kinds 1 and 2. Ids,
        // by contrast, must be unique over the whole list.
        if (presets[j].owner_kind == preset.owner_kind && EqualIgnoreCase(presets[j].name, preset.name))
        {
            return Plain(CoreErrorCode::InvalidState,
                         L"Core filter preset name is duplicated for the same native filter kind.", preset.name);
        }
    }
    return std::nullopt;
}

// Both ends are included, so -100.0 and 100.0 pass for the alpha percentage. NaN and the
// infinities are refused.
bool InRange(double value, double low, double high) noexcept
{
    return std::isfinite(value) && value >= low && value <= high;
}

// Takes the whole snapshot rather than the list alone because the collection of the preset must be
// looked up too.
RuleOutcome CheckDrawToolPreset(const DomainSnapshot& snapshot, std::size_t index)
{
    const std::vector<DrawToolPresetRecord>& presets = snapshot.draw_tool_presets;
    const DrawToolPresetRecord& preset = presets[index];
    if (!IsNonEmptyNormalized(preset.id))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.4b840de7c274431e", preset.name);
    }
    if (!CollectionExists(snapshot, preset.collection_id))
    {
        return Keyed(CoreErrorCode::NotFound, L"native.5ebf054178722748", preset.id);
    }
    if (!IsNonEmptyNormalized(preset.name) || preset.name.size() > kMaximumPresetNameLength)
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.b8f1eac7d8e8a8dc", preset.id);
    }
    // The unsigned cast lets one comparison cover both ends: tool values 0 to 11 pass, and a
    // negative value would wrap to a huge number and fail. The image path may be empty, as its
    // length has an upper limit only.
    if (static_cast<std::uint32_t>(preset.tool) > 11 || preset.tool_image_path.size() > 32768 ||
        !InRange(preset.tool_alpha_percent, -100.0, 100.0) || !InRange(preset.tool_size_pixels, 0.0, 100.0))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.35d75a88d112eb4e", preset.id);
    }
    for (std::size_t j = index + 1; j < presets.size(); ++j)
    {
        if (presets[j].id == preset.id)
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.4526b96a59ce97ad", preset.id);
        }
        // Names need to be unique, ignoring case, within a collection; two collections may hold
        // presets of the same name.
        if (presets[j].collection_id == preset.collection_id && EqualIgnoreCase(presets[j].name, preset.name))
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.d0de24955f9d882e", preset.name);
        }
    }
    return std::nullopt;
}

} // namespace

RuleOutcome CheckFilterNodes(ValidationContext& context)
{
    const DomainSnapshot& snapshot = context.snapshot;
    // Returning early avoids building three indexes when there is nothing to look up.
    if (snapshot.filter_nodes.empty())
    {
        return std::nullopt;
    }
    const FilterOwners owners{RecordIndex<SourceDefinitionRecord>(snapshot.source_definitions),
                              RecordIndex<SceneItemRecord>(snapshot.scene_items),
                              RecordIndex<SceneRecord>(snapshot.scenes)};
    for (const FilterNodeRecord& node : snapshot.filter_nodes)
    {
        if (RuleOutcome failure = CheckFilterNode(owners, node))
        {
            return failure;
        }
    }
    return std::nullopt;
}

RuleOutcome CheckFilterPresets(ValidationContext& context)
{
    for (std::size_t i = 0; i < context.snapshot.filter_presets.size(); ++i)
    {
        if (RuleOutcome failure = CheckFilterPreset(context.snapshot.filter_presets, i))
        {
            return failure;
        }
    }
    return std::nullopt;
}

RuleOutcome CheckDrawToolPresets(ValidationContext& context)
{
    for (std::size_t i = 0; i < context.snapshot.draw_tool_presets.size(); ++i)
    {
        if (RuleOutcome failure = CheckDrawToolPreset(context.snapshot, i))
        {
            return failure;
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Core::Validation
