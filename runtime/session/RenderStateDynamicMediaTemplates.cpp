/*
 * Expands every dynamic media source that has templates into ordinary motion template sources,
 * scene items and layout states, appended to the snapshot passed in. For each source and template
 * it builds one synthetic source holding the active item's field values, then one synthetic item
 * per scene item that shows the source, then one layout state per layout of that scene's
 * collection. Ids come from DynamicMediaTemplateSyntheticIdentity, so a caller can build the same
 * id to select an item. The work runs on copies of the sources and items because the vectors grow
 * meanwhile. A second run on the same snapshot would append the same ids again.
 */
#include "runtime/session/RenderStateDynamicMediaTemplates.h"

#include "foundation/text/CodePointCase.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SourceGroupGeometry.h"
#include "runtime/motion/session/MotionSession.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::wstring_view kIdentityPrefix = L"__orvex_dynamic_template__";
constexpr std::int64_t kMaximumBoxSide = 16384;
constexpr std::int64_t kLargestOrder = std::numeric_limits<std::int64_t>::max();

// Rounded half away from zero, at most 16384, below 2 becoming 1; the value must be
// finite.
std::int64_t LimitBoxSide(double value)
{
    // The limits are tested while the value is still a double, since casting one too large for the
    // integer type is undefined. 1.5 rounds to 2 and stays 2; 1.4 rounds to 1.
    const double rounded = std::round(value);
    if (rounded >= static_cast<double>(kMaximumBoxSide))
    {
        return kMaximumBoxSide;
    }
    if (rounded < 2.0)
    {
        return 1;
    }
    return static_cast<std::int64_t>(rounded);
}

std::int64_t BoxSide(const std::vector<Core::SourceSettingRecord>& settings, std::wstring_view key,
                     std::int64_t fallback)
{
    // If a key occurs twice, the first setting wins.
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [key](const Core::SourceSettingRecord& setting) { return setting.key == key; });
    if (found == settings.end())
    {
        return fallback;
    }
    if (found->value.kind == Core::SettingValueKind::Int64)
    {
        const std::int64_t value = found->value.int64Value;
        // Same limits as LimitBoxSide without a detour through double: 20000 becomes 16384, and 0
        // or a negative number becomes 1.
        return value > kMaximumBoxSide ? kMaximumBoxSide : (value < 2 ? 1 : value);
    }
    // An infinite or NaN double, like a setting of any other kind, falls through to the fallback.
    if (found->value.kind == Core::SettingValueKind::Double && std::isfinite(found->value.doubleValue))
    {
        return LimitBoxSide(found->value.doubleValue);
    }
    return fallback;
}

struct BoxSize
{
    std::int64_t width = 320;
    std::int64_t height = 180;
};

// The width is taken as stored, and a known aspect ratio then replaces the stored height. With a
// width of 320, 16:9 gives 180, 1:1 gives 320, and 9:16 gives 568.9, rounded to 569. An unknown or
// missing ratio keeps the stored height.
BoxSize ReadBoxSize(const std::vector<Core::SourceSettingRecord>& settings)
{
    BoxSize box;
    box.width = BoxSide(settings, L"boxWidth", 320);
    box.height = BoxSide(settings, L"boxHeight", 180);
    const std::wstring aspect = Core::Text::TrimLowerCodePoints(Core::SourceSettingText(settings, L"aspectRatio"));
    const double width = static_cast<double>(box.width);
    if (aspect == L"16:9" || aspect == L"16x9")
    {
        box.height = LimitBoxSide(width * 9.0 * 0.0625);
    }
    else if (aspect == L"1:1" || aspect == L"square")
    {
        box.height = box.width;
    }
    else if (aspect == L"9:16" || aspect == L"9x16")
    {
        // Can exceed the limit even for a legal width: 16384 gives about 29127, which is cut to
        // 16384.
        box.height = LimitBoxSide(width * 16.0 / 9.0);
    }
    return box;
}

bool IsActiveMedia(const Core::DynamicContentItemRecord& item, std::wstring_view sourceId)
{
    // Content of a kind other than image or video never counts as active here, even when it is
    // flagged active for the source.
    return item.source_id == sourceId && item.is_active_for_source &&
           (item.content_kind == Core::kDynamicContentImage || item.content_kind == Core::kDynamicContentVideo);
}

Core::SourceSettingRecord Setting(std::wstring key, Core::SettingValue value)
{
    return Core::SourceSettingRecord{std::move(key), std::move(value)};
}

struct TemplateField
{
    std::wstring key;
    std::wstring value;
};

} // namespace

// Each part is preceded by its length, so separators inside an id can't make two identities equal.
// Kind "item" with parts "ab" and "c" gives "__orvex_dynamic_template__item|2:ab|1:c". The single
// part "a|1:b" becomes "|5:a|1:b", while the parts "a" and "b" become "|1:a|1:b".
std::wstring DynamicMediaTemplateSyntheticIdentity(std::wstring_view kind,
                                                   std::initializer_list<std::wstring_view> parts)
{
    std::wstring identity(kIdentityPrefix);
    identity += kind;
    for (const std::wstring_view part : parts)
    {
        identity += L'|';
        identity += std::to_wstring(part.size());
        identity += L':';
        identity += part;
    }
    return identity;
}

// Adds to the snapshot and changes none of its existing records. Both pointers may be null:
// without a motion session templates take the size of their box, and without a selection no
// template is marked visible for editing.
RuntimeResult AppendDynamicMediaTemplateRenderProjection(Core::DomainSnapshot& snapshot,
                                                         const Motion::MotionSession* motionSession,
                                                         const std::vector<std::wstring>* selection)
{
    if (snapshot.dynamic_media_templates.empty())
    {
        return RuntimeOk();
    }

    // Copies, not references: source_definitions grows in the loop below and may reallocate.
    std::vector<Core::SourceDefinitionRecord> candidates;
    for (const Core::SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (source.source_type_value == static_cast<std::uint32_t>(Core::SourceType::DynamicMedia) &&
            std::any_of(snapshot.dynamic_media_templates.begin(), snapshot.dynamic_media_templates.end(),
                        [&source](const Core::DynamicMediaTemplateRecord& record)
                        { return record.source_id == source.id; }))
        {
            candidates.push_back(source);
        }
    }
    if (candidates.empty())
    {
        return RuntimeOk();
    }
    // Copied for the same reason, before scene_items grows. Items are taken whether enabled or
    // not.
    std::vector<Core::SceneItemRecord> boxItems;
    for (const Core::SceneItemRecord& item : snapshot.scene_items)
    {
        if (std::any_of(candidates.begin(), candidates.end(),
                        [&item](const Core::SourceDefinitionRecord& source) { return source.id == item.source_id; }))
        {
            boxItems.push_back(item);
        }
    }

    // The highest display order per scene, kept up to date as items are appended.
    std::unordered_map<std::wstring, std::int64_t> highestOrder;
    for (const Core::SceneItemRecord& item : snapshot.scene_items)
    {
        // Starting at 0 means that a scene with only negative orders counts as 0. It also keeps
        // the highest value non-negative, so subtracting it from the largest integer later can't
        // overflow.
        std::int64_t& highest = highestOrder.try_emplace(item.scene_id, 0).first->second;
        highest = std::max(highest, item.display_order);
    }

    for (const Core::SourceDefinitionRecord& source : candidates)
    {
        const auto activeFound = std::find_if(
            snapshot.dynamic_content_items.begin(), snapshot.dynamic_content_items.end(),
            [&source](const Core::DynamicContentItemRecord& item) { return IsActiveMedia(item, source.id); });
        // The first active image or video wins if several are flagged. The id is empty when there
        // is none, which leaves contentActive false further down.
        const std::optional<std::wstring> activeItemId =
            activeFound == snapshot.dynamic_content_items.end() ? std::nullopt : std::optional(activeFound->id);

        std::vector<Core::DynamicMediaTemplateRecord> templates;
        for (const Core::DynamicMediaTemplateRecord& record : snapshot.dynamic_media_templates)
        {
            if (record.source_id == source.id)
            {
                templates.push_back(record);
            }
        }
        // The position after sorting feeds the display order of the synthetic items. Ties fall
        // back to the id, so the result doesn't depend on how the templates are stored.
        std::stable_sort(templates.begin(), templates.end(),
                         [](const Core::DynamicMediaTemplateRecord& a, const Core::DynamicMediaTemplateRecord& b) {
                             return a.display_order != b.display_order ? a.display_order < b.display_order
                                                                       : a.id < b.id;
                         });

        bool editVisible = false;
        // The flag belongs to the source, not to a template: selecting one synthetic item in any
        // box marks all templates of this source. The identity must be built here from the same
        // kind and parts, in the same order, as for the item itself below.
        if (selection != nullptr)
        {
            for (const Core::SceneItemRecord& box : boxItems)
            {
                for (const Core::DynamicMediaTemplateRecord& record : templates)
                {
                    if (box.source_id == source.id && std::find(selection->begin(), selection->end(),
                                                                DynamicMediaTemplateSyntheticIdentity(
                                                                    L"item", {box.id, record.id})) != selection->end())
                    {
                        editVisible = true;
                    }
                }
            }
        }

        const BoxSize box = ReadBoxSize(source.settings);
        const std::int64_t templateCount = static_cast<std::int64_t>(templates.size());

        for (std::size_t index = 0; index < templates.size(); ++index)
        {
            const Core::DynamicMediaTemplateRecord& record = templates[index];
            std::int64_t templateWidth = box.width;
            std::int64_t templateHeight = box.height;
            std::optional<Motion::MotionSourceDescriptorSnapshot> descriptor;
            if (motionSession != nullptr)
            {
                // Asks the motion session for the template's own size and fields. If the call
                // fails, the box size stays and there is no descriptor.
                Motion::MotionSourceDescriptorSnapshot found = motionSession->SourceDescriptor(
                    static_cast<std::uint32_t>(Core::SourceType::MotionTemplate), record.template_id, std::wstring());
                if (!found.Status.Failed())
                {
                    // Each side is replaced on its own, and a zero side keeps that of the box. A
                    // 1920 by 0 descriptor in a 320 by 180 box gives 1920 by 180.
                    templateWidth = found.TemplateWidth != 0 ? found.TemplateWidth : templateWidth;
                    templateHeight = found.TemplateHeight != 0 ? found.TemplateHeight : templateHeight;
                    descriptor = std::move(found);
                }
            }

            bool contentActive = false;
            std::vector<TemplateField> fields;
            if (activeItemId)
            {
                // Any state of this item and template that hides it hides it.
                contentActive = std::none_of(snapshot.dynamic_media_template_content_states.begin(),
                                             snapshot.dynamic_media_template_content_states.end(),
                                             [&](const Core::DynamicMediaTemplateContentStateRecord& state) {
                                                 return state.content_item_id == *activeItemId &&
                                                        state.template_instance_id == record.id && !state.is_visible;
                                             });
                for (const Core::DynamicMediaTemplateFieldValueRecord& value :
                     snapshot.dynamic_media_template_field_values)
                {
                    if (value.content_item_id == *activeItemId && value.template_instance_id == record.id)
                    {
                        fields.push_back({value.field_key, value.field_value});
                    }
                }
                // Sorting by key gives the fields numbers that don't depend on storage order;
                // fields with equal keys keep their snapshot order.
                std::stable_sort(fields.begin(), fields.end(),
                                 [](const TemplateField& a, const TemplateField& b) { return a.key < b.key; });
            }
            else if (descriptor && !descriptor->Fields.empty())
            {
                // Without active content the template's declared fields are sent with empty
                // values, in the order of the descriptor. When there is an active item without
                // stored values, this branch is not taken and the list stays empty.
                for (const Motion::MotionSourceFieldDescriptorRecord& field : descriptor->Fields)
                {
                    fields.push_back({field.Key, std::wstring()});
                }
            }

            Core::SourceDefinitionRecord synthetic;
            // Built from the source and template only, so all items made for this pair share one
            // source.
            synthetic.id = DynamicMediaTemplateSyntheticIdentity(L"source", {source.id, record.id});
            synthetic.source_type_value = static_cast<std::uint32_t>(Core::SourceType::MotionTemplate);
            synthetic.provider_key = L"MotionTemplate";
            synthetic.name = record.name.empty() ? record.template_id : record.name;
            synthetic.hidden_in_mixer = true;
            std::vector<Core::SourceSettingRecord>& settings = synthetic.settings;
            settings.reserve(8 + 2 * fields.size() + 1);
            settings.push_back(Setting(L"templateId", Core::SettingValue::Text(record.template_id)));
            settings.push_back(Setting(L"templateWidth", Core::SettingValue::Int64(templateWidth)));
            settings.push_back(Setting(L"templateHeight", Core::SettingValue::Int64(templateHeight)));
            settings.push_back(Setting(L"dataSource.mode", Core::SettingValue::Text(L"manual")));
            settings.push_back(Setting(L"__orvexDynamicEditVisible", Core::SettingValue::Boolean(editVisible)));
            settings.push_back(Setting(L"__orvexDynamicContentActive", Core::SettingValue::Boolean(contentActive)));
            // These two settings lead back from the synthetic source to the real source and
            // template record it was made from.
            settings.push_back(Setting(L"__orvexDynamicOriginSourceId", Core::SettingValue::Text(source.id)));
            settings.push_back(Setting(L"__orvexDynamicTemplateInstanceId", Core::SettingValue::Text(record.id)));
            settings.push_back(Setting(L"manualData.selectedRow", Core::SettingValue::Int64(0)));
            // All fields go into one manual row, row 0, so the count is 1, or 0 without fields.
            settings.push_back(Setting(L"manualData.count", Core::SettingValue::Int64(fields.empty() ? 0 : 1)));
            if (!fields.empty())
            {
                settings.push_back(Setting(L"manualData.0.field.count",
                                           Core::SettingValue::Int64(static_cast<std::int64_t>(fields.size()))));
                for (std::size_t field = 0; field < fields.size(); ++field)
                {
                    // Two fields give "manualData.0.field.count" 2 and keys from
                    // "manualData.0.field.0.key" to "manualData.0.field.1.value".
                    const std::wstring prefix = L"manualData.0.field." + std::to_wstring(field);
                    settings.push_back(Setting(prefix + L".key", Core::SettingValue::Text(fields[field].key)));
                    settings.push_back(Setting(prefix + L".value", Core::SettingValue::Text(fields[field].value)));
                }
            }
            // Copied out before the move below empties the record; the items need it as their
            // source_id.
            const std::wstring syntheticSourceId = synthetic.id;
            snapshot.source_definitions.push_back(std::move(synthetic));

            for (const Core::SceneItemRecord& boxItem : boxItems)
            {
                if (boxItem.source_id != source.id)
                {
                    continue;
                }
                // The copy keeps the box item's scene and whatever else is not overwritten below.
                Core::SceneItemRecord item = boxItem;
                item.id = DynamicMediaTemplateSyntheticIdentity(L"item", {boxItem.id, record.id});
                item.source_id = syntheticSourceId;
                item.hide_in_mixer = true;
                // Reset, or the copy would carry the show and hide transitions of the box item as
                // well.
                item.show_transition = Core::SceneItemTransitionRecord{};
                item.hide_transition = Core::SceneItemTransitionRecord{};
                std::int64_t& highest = highestOrder.try_emplace(boxItem.scene_id, 0).first->second;
                // Puts the item above all others in its scene. From a highest order of 10, three
                // templates in one box get 11, 13 and 16, because highest already includes the
                // item appended before. When fewer than templateCount values remain, orders are
                // counted back from the largest integer so the sum can't overflow: with 3
                // templates and a highest of that maximum minus 1, they are the maximum minus 3,
                // minus 2 and minus 1.
                const std::int64_t order = kLargestOrder - highest < templateCount
                                               ? kLargestOrder - templateCount + static_cast<std::int64_t>(index)
                                               : highest + static_cast<std::int64_t>(index) + 1;
                item.display_order = order;
                // The maximum is needed because an order counted back from the limit can lie below
                // the current highest.
                highest = std::max(highest, order);
                // Both ids are saved before the item is moved into the snapshot, as the layout
                // states below still need them.
                const std::wstring itemId = item.id;
                const std::wstring sceneId = item.scene_id;
                snapshot.scene_items.push_back(std::move(item));

                const auto scene =
                    std::find_if(snapshot.scenes.begin(), snapshot.scenes.end(),
                                 [&sceneId](const Core::SceneRecord& candidate) { return candidate.id == sceneId; });
                // Without its scene the collection is unknown; the item stays in the snapshot but
                // gets no layout state.
                if (scene == snapshot.scenes.end())
                {
                    continue;
                }
                const std::wstring collectionId = scene->collection_id;
                for (const Core::LayoutRecord& layout : snapshot.layouts)
                {
                    // Layouts of other collections are passed over, so a state is made only where
                    // this scene belongs.
                    if (layout.collection_id != collectionId)
                    {
                        continue;
                    }
                    std::optional<Core::SceneItemLayoutStateRecord> state;
                    // A placement saved for the template itself comes before that of the box. It
                    // is looked up by layout, source and template, not by item, so every box of
                    // this source in that layout gets the same one.
                    const auto templateState =
                        std::find_if(snapshot.dynamic_media_template_layout_states.begin(),
                                     snapshot.dynamic_media_template_layout_states.end(),
                                     [&](const Core::DynamicMediaTemplateLayoutStateRecord& candidate)
                                     {
                                         return candidate.layout_id == layout.id && candidate.source_id == source.id &&
                                                candidate.template_instance_id == record.id;
                                     });
                    if (templateState != snapshot.dynamic_media_template_layout_states.end())
                    {
                        // Only position, scale and rotation are carried over; the remaining
                        // members keep their defaults.
                        state.emplace();
                        state->x = templateState->x;
                        state->y = templateState->y;
                        state->scale_x = templateState->scale_x;
                        state->scale_y = templateState->scale_y;
                        state->rotation_degrees = templateState->rotation_degrees;
                    }
                    else
                    {
                        const auto boxState = std::find_if(
                            snapshot.scene_item_layout_states.begin(), snapshot.scene_item_layout_states.end(),
                            [&](const Core::SceneItemLayoutStateRecord& candidate)
                            { return candidate.layout_id == layout.id && candidate.scene_item_id == boxItem.id; });
                        // With neither a template state nor a box state there is nothing to place
                        // the item by, so this layout gets none.
                        if (boxState == snapshot.scene_item_layout_states.end())
                        {
                            continue;
                        }
                        // Starts from the whole box state, so its rotation and other members carry
                        // over unless they are replaced below.
                        state = *boxState;
                        const Core::SourceGroups::Rect placement = Core::SourceGroups::ResolveItemPlacement(
                            *boxState, static_cast<double>(box.width), static_cast<double>(box.height));
                        // Moves the template to the centre of the resolved box: left 100 and width
                        // 320 give x 260, and top 50 and height 180 give y 140.
                        state->x = placement.left + placement.width * 0.5;
                        state->y = placement.top + placement.height * 0.5;
                        // A scale above 1 is the displayed size in layout pixels.
                        state->scale_x = static_cast<double>(templateWidth);
                        // The size comes from the template, not from the box, so a template larger
                        // than its box reaches beyond it on both sides of that centre.
                        state->scale_y = static_cast<double>(templateHeight);
                    }
                    // A state copied from the box still names the box item; without the new id it
                    // would be a second state for that item.
                    state->layout_id = layout.id;
                    state->scene_item_id = itemId;
                    // Alignment, crop and bounds of the box describe its own content, so they are
                    // cleared and don't act on the template.
                    state->alignment = 0;
                    state->crop = Core::DomainCrop{};
                    state->bounds = Core::DomainBounds{};
                    // This may reallocate the vector that boxState points into, so boxState must
                    // not be read after it.
                    snapshot.scene_item_layout_states.push_back(std::move(*state));
                }
            }
        }
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
