// Live control of draw sources and their tool presets, and of scene zoom sources in
// the preview scene.

#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <set>

namespace Orvex::Native::Automation
{

namespace
{

// Holds the command ids of both families, looked up once by name. The position in draw is the
// action number that DrawFields branches on, so reordering the entries changes which fields each
// command gets. The zoom rows carry their own kind: in and out share kind 2 and differ in the sign
// of the second value, and the last member says whether the command takes x and y.
struct DrawIds
{
    // In action order: clear, undo, redo, list, create, update, apply, remove.
    std::array<std::uint32_t, 8> draw{CommandIdOf(L"source.draw.clear"),         CommandIdOf(L"source.draw.undo"),
                                      CommandIdOf(L"source.draw.redo"),          CommandIdOf(L"source.draw.preset.list"),
                                      CommandIdOf(L"source.draw.preset.create"), CommandIdOf(L"source.draw.preset.update"),
                                      CommandIdOf(L"source.draw.preset.apply"),  CommandIdOf(L"source.draw.preset.remove")};
    std::array<std::pair<std::uint32_t, SceneZoomControlRow>, 5> zoom{{
        {CommandIdOf(L"source.sceneZoom.follow.toggle"), {1, 0.0, false}},
        {CommandIdOf(L"source.sceneZoom.zoom.in"), {2, 1.0, false}},
        {CommandIdOf(L"source.sceneZoom.zoom.out"), {2, -1.0, false}},
        {CommandIdOf(L"source.sceneZoom.cursor.set"), {3, 0.0, true}},
        {CommandIdOf(L"source.sceneZoom.marker.pulse"), {4, 0.0, true}},
    }};
};

// Built at the first call and not at program start, so the name lookups do not depend on the order
// in which files are initialized. Later calls share the same table.
const DrawIds& Ids()
{
    static const DrawIds ids;
    return ids;
}

// Returns the first setting with exactly this key, as a pointer into the snapshot's row, or null.
const OrvexRuntimeCoreSourceSettingView* Setting(const OrvexRuntimeCoreSourceView& source, std::wstring_view name)
{
    for (std::uint64_t index = 0; index < source.settingCount; ++index)
    {
        if (ViewEquals(source.settings[index].key, name))
        {
            return &source.settings[index];
        }
    }
    return nullptr;
}

// A missing setting, one of another kind and a stored zero all read as false, so callers cannot
// tell "off" from "not set".
bool BooleanSetting(const OrvexRuntimeCoreSourceView& source, std::wstring_view name)
{
    const OrvexRuntimeCoreSourceSettingView* setting = Setting(source, name);
    return setting != nullptr && setting->kind == 1 && setting->booleanValue != 0;
}

// 0 Canvas Center, 1 Cursor Static, 2 Cursor Follow; -1 for any other text.
int SceneZoomAnchor(const std::wstring& text)
{
    const auto first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
    {
        return -1;
    }
    // The blank check above guarantees that a last character is found. For "  Cursor Follow " the
    // first is at 2 and the last at 14, which gives 14 - 2 + 1 = 13 characters.
    std::wstring trimmed = text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
    std::transform(trimmed.begin(), trimmed.end(), trimmed.begin(),
                   [](wchar_t character) { return static_cast<wchar_t>(std::towlower(character)); });
    return trimmed == L"canvas center" ? 0 : trimmed == L"cursor static" ? 1 : trimmed == L"cursor follow" ? 2 : -1;
}

// The fields by action: 0 to 2 ask for a source, 3 for an offset, 4 for a source and a name, 5 and
// 6 for a source and a preset, 7 for a preset alone.
void DrawFields(FieldContext& context, std::uint32_t action)
{
    // Listing offers no choices from the workspace, so it returns before a snapshot is taken.
    if (action == 3)
    {
        LocalControlCommandField& offset =
            AddRequiredField(context.fields, "offset", L"automation.transitionBoard.offset", "integer");
        // The builder marks the field as required, so this has to be undone by hand. The minimum
        // stays at its default 0, which makes the range 0 to 100000.
        offset.required = false;
        offset.defaultValue = L"0";
        offset.maximum = 100000;
        return;
    }
    context.snapshot = std::make_unique<Snapshot>(context.registry);
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    // With an inactive collection the fields are still added but their choices stay empty, so the
    // form keeps its shape.
    const bool active = SourceCommandCollectionActive(view, context.collectionId);
    if (action != 7)
    {
        LocalControlCommandField& source = AddRequiredField(
            context.fields, "sourceId", L"assistant.workspace.source.WorkspaceCommandModel.DrawCommandFields", "choice");
        const std::set<std::wstring> placed = active ? DrawWorkflowSources(view, context.collectionId) : std::set<std::wstring>{};
        // A source is offered when it is available, has the type tested here and is placed in a
        // scene of the collection. Clear, undo and redo also need drawing history, so a source
        // with temporaryDrawing on is missing there but is still offered for create, update and
        // apply.
        for (std::uint64_t index = 0; active && index < view.sourceCount; ++index)
        {
            const OrvexRuntimeCoreSourceView& row = view.sources[index];
            if (row.availableInActiveCollection == 0 || row.sourceType != 76 || !placed.contains(ViewText(row.id)) ||
                (action <= 2 && !DrawSourceSupportsHistory(row)))
            {
                continue;
            }
            source.options.push_back({ViewText(row.id), ViewText(row.name), {}});
        }
    }
    if (action >= 5)
    {
        // This append may move the list's storage, so the source reference above must not be used
        // from here on.
        LocalControlCommandField& preset =
            AddRequiredField(context.fields, "drawToolPresetId", L"automation.drawToolPreset.target", "choice");
        for (std::uint64_t index = 0; active && index < view.drawToolPresetCount; ++index)
        {
            const OrvexRuntimeCoreDrawToolPresetView& row = view.drawToolPresets[index];
            if (ViewEquals(row.collectionId, context.collectionId))
            {
                preset.options.push_back({ViewText(row.id), ViewText(row.name), {}});
            }
        }
    }
    if (action == 4)
    {
        AddRequiredField(context.fields, "name", L"assistant.workspace.name.WorkspaceCommandModel.DrawCommandFields",
                         "text");
    }
}

// Zoom commands act on the preview scene, so a source has to be placed there and have zoomEnabled
// on. Commands of kind 1 and kind 4 narrow the list further by the source's own settings.
void ZoomFields(FieldContext& context, const SceneZoomControlRow& control)
{
    context.snapshot = std::make_unique<Snapshot>(context.registry);
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    LocalControlCommandField& source = AddRequiredField(
        context.fields, "sourceId", L"assistant.workspace.source.WorkspaceCommandModel.WorkspaceControlFields", "choice");
    // Stays null unless the requested collection is also the active one. The source field then
    // remains without choices, as it does when the collection has no preview scene.
    const OrvexRuntimeCoreCollectionView* collection = nullptr;
    for (std::uint64_t index = 0; index < view.collectionCount && collection == nullptr; ++index)
    {
        if (view.collections[index].active != 0 && ViewEquals(view.collections[index].id, context.collectionId))
        {
            collection = &view.collections[index];
        }
    }
    if (collection != nullptr && !context.collectionId.empty() && !ViewEmpty(collection->previewSceneId))
    {
        // Only sources placed at the top level of the preview scene, not inside a group.
        std::set<std::wstring> topLevel;
        // Ids are turned into wide text so that they can be compared and kept in the set. A source
        // placed twice in the scene enters it once and is offered once.
        const std::wstring preview = ViewText(collection->previewSceneId);
        for (std::uint64_t index = 0; index < view.sceneItemCount; ++index)
        {
            const OrvexRuntimeCoreSceneItemView& item = view.sceneItems[index];
            if (ViewEquals(item.sceneId, preview) && ViewEmpty(item.parentGroupId))
            {
                topLevel.insert(ViewText(item.sourceId));
            }
        }
        for (std::uint64_t index = 0; index < view.sourceCount; ++index)
        {
            const OrvexRuntimeCoreSourceView& row = view.sources[index];
            if (row.availableInActiveCollection == 0 || row.sourceType != 77 || !topLevel.contains(ViewText(row.id)) ||
                !BooleanSetting(row, L"zoomEnabled"))
            {
                continue;
            }
            if (control.kind == 1)
            {
                const OrvexRuntimeCoreSourceSettingView* anchor = Setting(row, L"anchor");
                // A missing anchor and one that is not text both become -1, the same as a text
                // that is not recognized.
                const int parsed = anchor == nullptr || anchor->kind != 4 ? -1 : SceneZoomAnchor(ViewText(anchor->textValue));
                // Follow can be toggled for Cursor Follow (2) and for an anchor that cannot be
                // read (-1). "Canvas Center" parses to 0 and "Cursor Static" to 1, so those
                // sources are left out.
                if (parsed != 2 && parsed != -1)
                {
                    continue;
                }
            }
            // A marker can be pulsed only on a source whose showCursorMarker is on; a missing
            // setting counts as off.
            if (control.kind == 4 && !BooleanSetting(row, L"showCursorMarker"))
            {
                continue;
            }
            source.options.push_back({ViewText(row.id), ViewText(row.name), {}});
        }
    }
    // Appended after the last use of the source reference, because a new field may move the
    // earlier ones.
    if (control.usesPosition)
    {
        AddRequiredField(context.fields, "x", L"automation.sceneZoom.cursorX", "number");
        AddRequiredField(context.fields, "y", L"automation.sceneZoom.cursorY", "number");
    }
}

} // namespace

// Gives the position in the draw table, which is the action number. Entries of 0 are skipped, so
// command id 0 never matches.
std::optional<std::uint32_t> DrawSourceControl(std::uint32_t commandId) noexcept
{
    const auto& draw = Ids().draw;
    for (std::uint32_t action = 0; action < draw.size(); ++action)
    {
        if (draw[action] != 0 && draw[action] == commandId)
        {
            return action;
        }
    }
    return std::nullopt;
}

// Returns a copy of the matching row, or nothing when the id is not a zoom command. As with the
// draw ids, 0 never matches.
std::optional<SceneZoomControlRow> SceneZoomControl(std::uint32_t commandId) noexcept
{
    for (const auto& [id, row] : Ids().zoom)
    {
        if (id != 0 && id == commandId)
        {
            return row;
        }
    }
    return std::nullopt;
}

// Works in two passes, since an item names its scene but the collection is found on the scene:
// first the collection's scene ids, then the sources of the items in those scenes. Items inside
// groups count too, unlike in ZoomFields, and a source used in several scenes appears once.
std::set<std::wstring> DrawWorkflowSources(const OrvexRuntimeCoreDomainSnapshot& snapshot, std::wstring_view collectionId)
{
    std::set<std::wstring> scenes;
    for (std::uint64_t index = 0; index < snapshot.sceneCount; ++index)
    {
        if (ViewEquals(snapshot.scenes[index].collectionId, collectionId))
        {
            scenes.insert(ViewText(snapshot.scenes[index].id));
        }
    }
    std::set<std::wstring> sources;
    for (std::uint64_t index = 0; index < snapshot.sceneItemCount; ++index)
    {
        if (scenes.contains(ViewText(snapshot.sceneItems[index].sceneId)))
        {
            sources.insert(ViewText(snapshot.sceneItems[index].sourceId));
        }
    }
    return sources;
}

// A source without the temporaryDrawing setting supports history, because a missing setting reads
// as false.
bool DrawSourceSupportsHistory(const OrvexRuntimeCoreSourceView& source)
{
    return !BooleanSetting(source, L"temporaryDrawing");
}

// False means the command belongs to neither family and context is left untouched. True means the
// form was built, even if its choice lists are empty.
bool DrawZoomFields(FieldContext& context)
{
    if (const std::optional<std::uint32_t> action = DrawSourceControl(context.commandId))
    {
        DrawFields(context, *action);
        return true;
    }
    if (const std::optional<SceneZoomControlRow> control = SceneZoomControl(context.commandId))
    {
        ZoomFields(context, *control);
        return true;
    }
    return false;
}

// An empty result means the command is not from these families, while a bool is what Finish
// returned for one that is. Callers must keep "not mine" apart from false.
std::optional<bool> DrawZoomPayload(PayloadBuilder& builder)
{
    if (DrawSourceControl(builder.commandId))
    {
        // The eight draw commands share one set of reads, whichever fields their form has. Text
        // slot 1 takes the source, 2 the collection, 3 the name and 4 the preset, and integer slot
        // 1 takes the list offset.
        builder.SetText(2, builder.collectionId);
        builder.SetText(1, builder.ReadText("sourceId"));
        builder.SetText(4, builder.ReadText("drawToolPresetId"));
        builder.SetText(3, builder.ReadText("name"));
        builder.SetInteger(1, builder.ReadInteger("offset"));
        return builder.Finish();
    }
    if (const std::optional<SceneZoomControlRow> control = SceneZoomControl(builder.commandId))
    {
        builder.SetText(2, builder.collectionId);
        builder.SetText(1, builder.ReadText("sourceId"));
        // Only cursor set and marker pulse have x and y in their form, so the required reads are
        // limited to them; follow and zoom would otherwise ask for numbers their form never
        // offers.
        if (control->usesPosition)
        {
            builder.Record().number2 = builder.ReadRequiredNumber("x");
            builder.Record().number3 = builder.ReadRequiredNumber("y");
        }
        return builder.Finish();
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Automation
