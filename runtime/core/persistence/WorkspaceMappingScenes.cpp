// Scene groups, scenes with their metadata keys, the notes of scenes, source
// definitions and dynamic content items, scene items with their transform origin key,
// and the per-layout states of scene items.
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/persistence/WorkspaceMapping.h"

#include <array>

namespace Orvex::Native::Core
{
namespace
{

// Ties core_scene_groups to the record. A group is stored completely in its row, so LoadScenes
// reads the list with the generic helper, unlike scenes, which need metadata as well.
const ColumnMap<SceneGroupRecord>& SceneGroupColumns()
{
    using R = SceneGroupRecord;
    // display_order is a stored value and is not renumbered here. Gaps and equal numbers survive a
    // load and a save.
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("collection_id", &R::collection_id)
                                        .Text("name", &R::name)
                                        .Int64("display_order", &R::display_order)
                                        .Flag("is_expanded", &R::is_expanded);
    return map;
}

// Holds the part of a scene that lives in core_scenes. The rest, such as the fixed source, the
// panel flags and the transition durations, is kept as metadata under the scene's id, and the note
// has a table of its own. A new scene setting goes either in this map or in both ReadSceneMetadata
// and SceneMetadataKeys.
const ColumnMap<SceneRecord>& SceneColumns()
{
    using R = SceneRecord;
    // id, name and managed_by_system are also inputs for the metadata: the id completes the
    // lookup, and the other two decide a default. They must stay in this map or be filled in some
    // other way before ReadSceneMetadata runs.
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("collection_id", &R::collection_id)
                                        .Text("parent_group_id", &R::parent_group_id)
                                        .Text("name", &R::name)
                                        .Int64("display_order", &R::display_order)
                                        .Flag("is_hidden", &R::is_hidden)
                                        .Code("scene_type", &R::scene_type)
                                        .Flag("allow_card_preview", &R::allow_card_preview)
                                        .Flag("allow_hover_preview", &R::allow_hover_preview)
                                        .Flag("allow_source_card_preview", &R::allow_source_card_preview)
                                        .Flag("allow_source_hover_preview", &R::allow_source_hover_preview)
                                        .Text("source_reference_scene_id", &R::source_reference_scene_id)
                                        .Text("source_reference_scene_item_id", &R::source_reference_scene_item_id)
                                        .Text("transition_id", &R::transition_id)
                                        .Flag("managed_by_system", &R::managed_by_system);
    // The map covers the row alone, so a scene read through it still has its metadata fields and
    // its note at their initial values.
    return map;
}

// Ties the content of a note to its record, without the owner's kind and id, which the record does
// not hold. WriteNote builds its INSERT from this map, but LoadNotes spells out its SELECT by
// hand. A column that is added or moved here must be changed in that text in the same way, or the
// fields are read from the wrong columns.
const ColumnMap<SceneSourceNoteRecord>& NoteColumns()
{
    using R = SceneSourceNoteRecord;
    // In the SELECT of LoadNotes these are columns 2 to 6, after the two owner columns. In the
    // INSERT they are parameters 3 to 7.
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("rich_text_rtf_base64", &R::rich_text_rtf_base64)
                                        .Text("plain_text", &R::plain_text)
                                        .Unsigned("cursor_position", &R::cursor_position)
                                        .Double("vertical_scroll_offset", &R::vertical_scroll_offset)
                                        .Flag("is_locked", &R::is_locked);
    return map;
}

// Ties core_scene_items to the record. The transform origin is missing here because it is stored
// as metadata, so LoadSceneItems and WriteSceneItems handle it next to the row.
const ColumnMap<SceneItemRecord>& SceneItemColumns()
{
    using R = SceneItemRecord;
    // The show and hide transitions are nested structs, and a pointer to member cannot name a
    // field inside a member. The lambdas reach it and return a reference, so the map can assign to
    // the field itself. Returning by value would leave the map with a copy.
    static const ColumnMap<R> map =
        ColumnMap<R>()
            .Text("id", &R::id)
            .Text("scene_id", &R::scene_id)
            .Text("source_id", &R::source_id)
            .Text("parent_group_item_id", &R::parent_group_item_id)
            .Int64("display_order", &R::display_order)
            .Flag("hide_in_mixer", &R::hide_in_mixer)
            .Flag("is_group_expanded", &R::is_group_expanded)
            .Text("list_color", &R::list_color)
            .Code("scale_filtering", &R::scale_filtering)
            .Code("blending_mode", &R::blending_mode)
            .Code("blending_method", &R::blending_method)
            .Code("deinterlacing_mode", &R::deinterlacing_mode)
            .Code("deinterlacing_field_order", &R::deinterlacing_field_order)
            .Flag(
                "show_transition_enabled", [](R & r) -> auto& { return r.show_transition.enabled; })
            .Text(
                "show_transition_id", [](R & r) -> auto& { return r.show_transition.transition_id; })
            .Unsigned(
                "show_transition_duration_ms", [](R & r) -> auto& { return r.show_transition.duration_ms; })
            .Flag(
                "hide_transition_enabled", [](R & r) -> auto& { return r.hide_transition.enabled; })
            .Text(
                "hide_transition_id", [](R & r) -> auto& { return r.hide_transition.transition_id; })
            .Unsigned(
                "hide_transition_duration_ms", [](R & r) -> auto& { return r.hide_transition.duration_ms; })
            .Flag("is_enabled", &R::is_enabled)
            .Flag("is_locked", &R::is_locked)
            .Text("gallery_group_id", &R::gallery_group_id)
            .Flag("visual_filter_solo", &R::visual_filter_solo)
            .Flag("solo_original_filter_edges", &R::solo_original_filter_edges)
            .Text("shared_source_id", &R::shared_source_id);
    // The same transition type serves for show and hide, so the prefix of the column name is what
    // keeps the two apart.
    return map;
}

// Ties the placement of an item in one layout to its record. The layout and the item are both
// named in the row, so an item shown in two layouts has two records, each with its own position,
// scale, crop and bounds.
const ColumnMap<SceneItemLayoutStateRecord>& ItemLayoutStateColumns()
{
    using R = SceneItemLayoutStateRecord;
    // Crop and bounds are nested structs, reached by lambdas that return references, as for the
    // transitions of a scene item. The position, scale and rotation are direct members.
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("layout_id", &R::layout_id)
                                        .Text("scene_item_id", &R::scene_item_id)
                                        .Unsigned("alignment", &R::alignment)
                                        .Double("x", &R::x)
                                        .Double("y", &R::y)
                                        .Double("scale_x", &R::scale_x)
                                        .Double("scale_y", &R::scale_y)
                                        .Double("rotation_degrees", &R::rotation_degrees)
                                        .Double(
                                            "crop_left", [](R & r) -> auto& { return r.crop.left; })
                                        .Double(
                                            "crop_top", [](R & r) -> auto& { return r.crop.top; })
                                        .Double(
                                            "crop_right", [](R & r) -> auto& { return r.crop.right; })
                                        .Double(
                                            "crop_bottom", [](R & r) -> auto& { return r.crop.bottom; })
                                        .Unsigned(
                                            "bounds_type", [](R & r) -> auto& { return r.bounds.type; })
                                        .Unsigned(
                                            "bounds_alignment", [](R & r) -> auto& { return r.bounds.alignment; })
                                        .Double(
                                            "bounds_width", [](R & r) -> auto& { return r.bounds.width; })
                                        .Double(
                                            "bounds_height", [](R & r) -> auto& { return r.bounds.height; });
    return map;
}

// The first part of the metadata key, which is used together with the item's id. The load, the
// save and the comparison in SceneMetadataAsStored share this constant. A changed spelling would
// no longer find the values stored under the old one.
constexpr wchar_t kTransformOriginKey[] = L"scene_item_transform_origin.";

// F: true exactly for "1".
bool ReadOne(const WorkspaceLoadContext& load, const wchar_t* prefix, std::wstring_view id)
{
    // An exact comparison: "0", "true", "01" and an empty text all give false. It suits settings
    // that are off unless someone turned them on.
    return load.ReadMetadataText(prefix, id) == L"1";
}

// D: the default for an absent or empty value, else true exactly for "1".
bool ReadFlagOr(const WorkspaceLoadContext& load, const wchar_t* prefix, std::wstring_view id, bool fallback)
{
    // Read once into a local, because the text is tested twice.
    const std::wstring value = load.ReadMetadataText(prefix, id);
    // The fallback applies to an empty text and not to an odd one. With a fallback of true, ""
    // gives true, "1" gives true, and both "0" and "yes" give false.
    return value.empty() ? fallback : value == L"1";
}

// Fills the fields of a scene that are stored as metadata. The columns of the scene must have been
// read before, because the id is needed for the lookups and the name and the managed_by_system
// flag for a default. The keys must match those in SceneMetadataKeys, which the save uses. The
// transition durations are the values whose failure ends the load of the scene.
CoreResult ReadSceneMetadata(const WorkspaceLoadContext& load, SceneRecord& s)
{
    // A view into the scene's own id. It stays valid because the id is not changed here and the
    // scene is moved only after this function has returned.
    const std::wstring_view id = s.id;
    // Comes first because the default for the normal panel below depends on it.
    s.fixed_source = load.ReadMetadataText(L"scene_fixed_source.", id);
    s.normal_background = ReadOne(load, L"scene_normal_background.", id);
    // With nothing stored, the panel is visible exactly when the scene has no fixed source. A
    // scene with fixed source "A" and no stored value gets false, and a stored "1" still turns the
    // panel on.
    s.normal_panel_visible = ReadFlagOr(load, L"scene_normal_panel_visible.", id, s.fixed_source.empty());
    s.flexy = ReadOne(load, L"scene_flexy.", id);
    // On by default, so a scene without this key accepts drops.
    s.accept_drop = ReadFlagOr(load, L"scene_accept_drop.", id, true);
    // The default is true for just one case: a scene managed by the system whose name is exactly
    // content_master. A user's scene of the same name gets false. A stored non-empty value decides
    // over both.
    s.center_and_fit =
        ReadFlagOr(load, L"scene_center_and_fit.", id, s.managed_by_system && s.name == L"content_master");
    s.normal_asset_name = load.ReadMetadataText(L"scene_normal_asset_name.", id);
    s.duplicate_source = load.ReadMetadataText(L"scene_duplicate_source.", id);
    s.transform_sync = ReadOne(load, L"scene_transform_sync.", id);
    s.list_color = load.ReadMetadataText(L"scene_list_color.", id);
    s.user_panel_visible = ReadFlagOr(load, L"scene_user_panel_visible.", id, true);
    // Kept in a local because the text is compared with several values.
    const std::wstring arrange = load.ReadMetadataText(L"scene_auto_arrange.", id);
    // Accepts exactly "1", "2" and "3". Anything else becomes 0, so "4", "01" and an empty text
    // all load as 0. A new mode has to be added here, or it is lost on the next load.
    s.auto_arrange = arrange == L"1" ? 1 : arrange == L"2" ? 2 : arrange == L"3" ? 3 : 0;
    // The target is handed over by reference, and no result is looked at here. A bad margin or
    // padding therefore does not stop the load at this point, unlike a bad duration below.
    load.ReadSceneMetadataNumber(L"scene_auto_arrange_margin.", id, s.auto_arrange_margin);
    load.ReadSceneMetadataNumber(L"scene_auto_arrange_padding.", id, s.auto_arrange_padding);
    // A failure is returned at once, with the later fields not yet read. The caller then drops the
    // half-filled scene. The last argument is false for this duration and true for the content and
    // spotlight durations, so the three calls are not interchangeable.
    if (CoreResult read =
            load.ReadMetadataTransitionDuration(L"scene_transition_duration.", id, s.transition_duration_ms, false);
        read.Failed())
    {
        return read;
    }
    s.content_transition = load.ReadMetadataText(L"scene_content_transition.", id);
    // Same reader as for the scene's own duration, but with true as the last argument.
    if (CoreResult read = load.ReadMetadataTransitionDuration(L"scene_content_transition_duration.", id,
                                                              s.content_transition_duration_ms, true);
        read.Failed())
    {
        return read;
    }
    s.spotlight_transition = load.ReadMetadataText(L"scene_spotlight_transition.", id);
    // The last value to read, so its result can be returned directly as the result for the scene.
    return load.ReadMetadataTransitionDuration(L"scene_spotlight_transition_duration.", id,
                                               s.spotlight_transition_duration_ms, true);
}

// The metadata keys a scene's save writes, with their values.
std::array<std::pair<const wchar_t*, std::wstring>, 19> SceneMetadataKeys(const SceneRecord& s)
{
    // The one list of what a scene stores as metadata, used by WriteSceneMetadata and by
    // SceneMetadataAsStored, so both work from the same text. The size of 19 has to follow the
    // entries: one entry too many does not compile, while a size raised without an entry leaves a
    // pair with a null prefix. Each value must be text that ReadSceneMetadata understands, so
    // FlagText has to give "1" for true and some other non-empty text for false, as ReadFlagOr
    // would take an empty text for its default.
    return {{
        {L"scene_normal_background.", FlagText(s.normal_background)},
        {L"scene_normal_asset_name.", s.normal_asset_name},
        {L"scene_fixed_source.", s.fixed_source},
        {L"scene_normal_panel_visible.", FlagText(s.normal_panel_visible)},
        {L"scene_flexy.", FlagText(s.flexy)},
        {L"scene_accept_drop.", FlagText(s.accept_drop)},
        {L"scene_duplicate_source.", s.duplicate_source},
        {L"scene_list_color.", s.list_color},
        {L"scene_user_panel_visible.", FlagText(s.user_panel_visible)},
        {L"scene_transform_sync.", FlagText(s.transform_sync)},
        {L"scene_center_and_fit.", FlagText(s.center_and_fit)},
        {L"scene_auto_arrange.", std::to_wstring(s.auto_arrange)},
        {L"scene_auto_arrange_margin.", std::to_wstring(s.auto_arrange_margin)},
        {L"scene_auto_arrange_padding.", std::to_wstring(s.auto_arrange_padding)},
        {L"scene_transition_duration.", std::to_wstring(s.transition_duration_ms)},
        {L"scene_content_transition.", s.content_transition},
        {L"scene_content_transition_duration.", std::to_wstring(s.content_transition_duration_ms)},
        {L"scene_spotlight_transition.", s.spotlight_transition},
        {L"scene_spotlight_transition_duration.", std::to_wstring(s.spotlight_transition_duration_ms)},
    }};
}

// Stores the metadata of one scene, key by key, and stops at the first failure. Keys handled
// before that point are not undone here.
CoreResult WriteSceneMetadata(WorkspaceRowWriter& writer, const SceneRecord& s)
{
    // Holds the array for the length of the loop. The values are strings of their own, so they do
    // not depend on the scene after this line.
    const auto keys = SceneMetadataKeys(s);
    for (const auto& [prefix, value] : keys)
    {
        // Passes on false flags, zeros and empty texts as well. This matters for settings with a
        // default of true: if an accept_drop of false were skipped, the next load would find no
        // value and turn it on.
        if (CoreResult upserted = writer.UpsertIncomingMetadata(prefix, s.id, value); upserted.Failed())
        {
            return upserted;
        }
    }
    return CoreOk();
}

// Inserts one note. The owner's kind and id are passed in because the three kinds of owner share
// one table and the note does not know its owner. The kind must be one that LoadNotes has a case
// for, or the next load fails.
CoreResult WriteNote(WorkspaceRowWriter& writer, std::int32_t ownerKind, std::wstring_view ownerId,
                     const SceneSourceNoteRecord& note)
{
    // The owner columns lead, so they take parameters 1 and 2, and the note's own columns follow.
    static const std::string sql = NoteColumns().Insert("core_scene_source_notes", true, {"owner_kind", "owner_id"});
    return writer.Run(sql,
                      [&](SQLiteStatement& statement)
                      {
                          // The two owner values are bound by hand, since the map knows nothing of
                          // them.
                          if (CoreResult bound = statement.BindInt(1, ownerKind); bound.Failed())
                          {
                              return bound;
                          }
                          if (CoreResult bound = statement.BindText(2, ownerId); bound.Failed())
                          {
                              return bound;
                          }
                          // Starts at parameter 3, after the owner. The matching read in LoadNotes
                          // starts at 2, because SQLite counts parameters from 1 and result
                          // columns from 0.
                          return NoteColumns().Bind(statement, note, 3);
                      });
}

// Writes the notes of a list of owners under one kind. It works for a type that has an id and a
// note, which lets scenes, source definitions and dynamic content items share it. The kind is not
// derived from the type, so the caller must pass the one that belongs to the list.
template <class R>
CoreResult WriteNotes(WorkspaceRowWriter& writer, std::int32_t ownerKind, const std::vector<R>& owners)
{
    for (const R& owner : owners)
    {
        // There is no test for an empty note, so an owner whose note has no text gets a row too.
        if (CoreResult written = WriteNote(writer, ownerKind, owner.id, owner.note); written.Failed())
        {
            return written;
        }
    }
    return CoreOk();
}

// Reads the notes of the three kinds of owner from one table and puts each into its owner. The
// owners must be loaded before. A note whose owner is not found makes the load fail with
// InvalidData, in contrast to a scene item state, which is taken as it is.
CoreResult LoadNotes(WorkspaceLoadContext& load)
{
    // Written by hand because the owner columns are not in the map. The five columns after them
    // must stay in the order of NoteColumns.
    return ReadRows(load,
                    "SELECT owner_kind, owner_id, rich_text_rtf_base64, plain_text, cursor_position, "
                    "vertical_scroll_offset, is_locked FROM core_scene_source_notes ORDER BY owner_kind, owner_id;",
                    [&](const SQLiteStatement& statement)
                    {
                        // Decides in which of the three collections the owner's id is looked up.
                        // An id alone would not be enough to tell.
                        const std::int32_t kind = statement.ColumnInt(0);
                        const std::wstring ownerId = statement.ColumnText(1);
                        SceneSourceNoteRecord note;
                        // The 2 skips the owner's kind and id.
                        NoteColumns().Read(statement, note, 2);
                        // Each case sets these two, the place for the note and the message for a
                        // missing owner, so that the test after the switch serves the three kinds.
                        SceneSourceNoteRecord* target = nullptr;
                        const wchar_t* missing = nullptr;
                        switch (kind)
                        {
                        case kSceneSourceNoteOwnerScene:
                        {
                            SceneRecord* scene = load.FindLoaded(load.snapshot.scenes, ownerId);
                            // The address of the note is taken only from an owner that was found.
                            // A null target carries the other case past the switch.
                            target = scene != nullptr ? &scene->note : nullptr;
                            // Set even when the scene was found. It is used just when the target
                            // is null.
                            missing = L"native.916410469af57027";
                            break;
                        }
                        case kSceneSourceNoteOwnerSourceDefinition:
                        {
                            // Source definitions and content items are found through lookups of
                            // the load context, while scenes are searched in the snapshot's list
                            // directly.
                            SourceDefinitionRecord* source = load.LookUpLoadedSourceDefinition(ownerId);
                            target = source != nullptr ? &source->note : nullptr;
                            missing = L"native.bb0474605aba7f34";
                            break;
                        }
                        case kSceneSourceNoteOwnerDynamicContentItem:
                        {
                            DynamicContentItemRecord* item = load.LookUpLoadedContentItem(ownerId);
                            target = item != nullptr ? &item->note : nullptr;
                            missing = L"native.c5072ad34ad66ab2";
                            break;
                        }
                        default:
                            // A kind without a case is an error and not a row to skip. It returns
                            // from inside the switch, since there is no collection to search.
                            return Localization::Failure(CoreErrorCode::InvalidData, L"native.d695cbc35bb51c18");
                        }
                        // From here on the kind no longer matters. The target points into a loaded
                        // record, which stays in place because no owner is added while the notes
                        // are read.
                        if (target == nullptr)
                        {
                            return Localization::Failure(CoreErrorCode::InvalidData, missing);
                        }
                        *target = std::move(note);
                        // The note has been moved into its owner by now. A second row for the same
                        // owner would replace the first, as the assignment does not check for an
                        // earlier note.
                        return CoreOk();
                    });
}

} // namespace

// Loads the groups, then the scenes with their metadata, then the notes. The notes come last
// because they look for their scenes in the snapshot. Source definitions and content items are not
// loaded here, so they must be available before this call if the table has notes for them.
CoreResult LoadScenes(WorkspaceLoadContext& load)
{
    // Sorted by collection and then by display order, so the list is already in the order of
    // display within a collection.
    static const std::string groups =
        SceneGroupColumns().Select("core_scene_groups", " ORDER BY collection_id, display_order, name");
    static const std::string scenes =
        SceneColumns().Select("core_scenes", " ORDER BY collection_id, display_order, name");
    // Groups need nothing beyond their row, so the generic helper does it.
    if (CoreResult read = ReadRecords(load, SceneGroupColumns(), groups, load.snapshot.scene_groups); read.Failed())
    {
        return read;
    }
    // Scenes have a callback of their own because the metadata has to be read for each row.
    if (CoreResult read = ReadRows(load, scenes,
                                   [&](const SQLiteStatement& statement)
                                   {
                                       SceneRecord scene;
                                       SceneColumns().Read(statement, scene);
                                       // Has to follow the column read, as it uses the id, the
                                       // name and the managed_by_system flag. With an empty id it
                                       // would look for the wrong keys.
                                       if (CoreResult metadata = ReadSceneMetadata(load, scene); metadata.Failed())
                                       {
                                           return metadata;
                                       }
                                       // Reached only after the metadata was read without failure,
                                       // so a half-filled scene does not get into the snapshot.
                                       load.snapshot.scenes.push_back(std::move(scene));
                                       return CoreOk();
                                   });
        read.Failed())
    {
        return read;
    }
    // By now the list of scenes is complete, which keeps the pointers into it valid while notes
    // are attached.
    return LoadNotes(load);
}

// Loads the scene items with their transform origin, and then their states per layout. The two
// lists stay separate: a state names its item and its layout by id and is not attached to either.
CoreResult LoadSceneItems(WorkspaceLoadContext& load)
{
    // The items of a scene come together and in display order, with the id deciding between equal
    // numbers.
    static const std::string items =
        SceneItemColumns().Select("core_scene_items", " ORDER BY scene_id, display_order, id");
    // Sorted by the two ids, which gives the same list on repeated loads.
    static const std::string states =
        ItemLayoutStateColumns().Select("core_scene_item_layout_states", " ORDER BY layout_id, scene_item_id");
    if (CoreResult read = ReadRows(load, items,
                                   [&](const SQLiteStatement& statement)
                                   {
                                       SceneItemRecord item;
                                       SceneItemColumns().Read(statement, item);
                                       // Needs the id from the column read above. The text is
                                       // taken over as stored, without a check of its content.
                                       item.transform_origin = load.ReadMetadataText(kTransformOriginKey, item.id);
                                       load.snapshot.scene_items.push_back(std::move(item));
                                       return CoreOk();
                                   });
        read.Failed())
    {
        return read;
    }
    // States are complete in their row and go straight into the snapshot. No item is looked up, so
    // the order of the two reads does not matter for the result.
    return ReadRecords(load, ItemLayoutStateColumns(), states, load.snapshot.scene_item_layout_states);
}

// Writes groups, scenes with their metadata and, if asked, the notes. It returns the first failure
// and leaves what was written before it in place, so undoing that is up to the caller.
CoreResult WriteScenes(WorkspaceRowWriter& writer, const DomainSnapshot& part)
{
    // Both statements come from the maps that LoadScenes reads with, so a column cannot be saved
    // under one name and loaded under another.
    static const std::string groups = SceneGroupColumns().Insert("core_scene_groups", true);
    static const std::string scenes = SceneColumns().Insert("core_scenes", true);
    // Groups go before scenes, because a scene names its group in parent_group_id.
    for (const SceneGroupRecord& group : part.scene_groups)
    {
        if (CoreResult written = writer.Insert(groups, SceneGroupColumns(), group); written.Failed())
        {
            return written;
        }
    }
    for (const SceneRecord& scene : part.scenes)
    {
        // A scene is saved in two places. Leaving out this call would keep the row correct but
        // lose changes to the settings that are stored as metadata.
        if (CoreResult written = WriteSceneMetadata(writer, scene); written.Failed())
        {
            return written;
        }
        if (CoreResult written = writer.Insert(scenes, SceneColumns(), scene); written.Failed())
        {
            return written;
        }
    }
    // Notes are written just when the change set says so. Otherwise the function ends here with
    // success, with groups and scenes already written and the note table untouched.
    if (!writer.changes.notes)
    {
        return CoreOk();
    }
    // The kind and the list must belong together: the load uses the kind to choose where to
    // search, so a wrong pairing would make it fail or attach the note to the wrong owner.
    if (CoreResult written = WriteNotes(writer, kSceneSourceNoteOwnerScene, part.scenes); written.Failed())
    {
        return written;
    }
    // Writes only the notes of these records. The source definitions themselves are not saved in
    // this function.
    if (CoreResult written = WriteNotes(writer, kSceneSourceNoteOwnerSourceDefinition, part.source_definitions);
        written.Failed())
    {
        return written;
    }
    // The same for the content items. As the last step, its result is that of the function.
    return WriteNotes(writer, kSceneSourceNoteOwnerDynamicContentItem, part.dynamic_content_items);
}

// Writes the items, each with its transform origin, and then the states per layout. It stops at
// the first failure without undoing earlier writes.
CoreResult WriteSceneItems(WorkspaceRowWriter& writer, const DomainSnapshot& part)
{
    // The counterparts of the two SELECT statements in LoadSceneItems, built from the same maps.
    static const std::string items = SceneItemColumns().Insert("core_scene_items", true);
    static const std::string states = ItemLayoutStateColumns().Insert("core_scene_item_layout_states", true);
    for (const SceneItemRecord& item : part.scene_items)
    {
        // The origin is no column of the item's table, so it is stored apart under the item's id.
        // An empty text is passed on as well, so that clearing the origin is not silently skipped
        // here.
        if (CoreResult written = writer.UpsertIncomingMetadata(kTransformOriginKey, item.id, item.transform_origin);
            written.Failed())
        {
            return written;
        }
        if (CoreResult written = writer.Insert(items, SceneItemColumns(), item); written.Failed())
        {
            return written;
        }
    }
    // States follow the items they name in scene_item_id. They are written from their own list, so
    // an item without states is fine and adds nothing here.
    for (const SceneItemLayoutStateRecord& state : part.scene_item_layout_states)
    {
        if (CoreResult written = writer.Insert(states, ItemLayoutStateColumns(), state); written.Failed())
        {
            return written;
        }
    }
    return CoreOk();
}

// Tells whether saving the loaded scenes and items would leave their metadata as it is. It builds
// the text a save would write and compares it with what is stored. The two can differ because the
// load changes some values: a stored auto arrange of "7" loads as 0, so a save would write "0".
// With no scenes and no items the result is true.
bool SceneMetadataAsStored(const WorkspaceLoadContext& load)
{
    for (const SceneRecord& scene : load.snapshot.scenes)
    {
        // Uses the same list as the save, so a key added there is compared here without further
        // work.
        for (const auto& [prefix, value] : SceneMetadataKeys(scene))
        {
            // One difference is enough for the answer, so the search ends at the first.
            if (!load.MetadataAsStored(prefix, scene.id, value))
            {
                return false;
            }
        }
    }
    // The transform origin is the one value of an item that is stored as metadata, so there is no
    // inner loop.
    for (const SceneItemRecord& item : load.snapshot.scene_items)
    {
        if (!load.MetadataAsStored(kTransformOriginKey, item.id, item.transform_origin))
        {
            return false;
        }
    }
    // Reached when no comparison failed. It speaks of the metadata alone: the columns of scenes
    // and items are not compared here.
    return true;
}

} // namespace Orvex::Native::Core
