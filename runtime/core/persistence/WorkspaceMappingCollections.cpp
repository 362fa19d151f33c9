// Collections with their metadata keys and the default rows of a new collection,
// dynamic source groups, custom layout presets, layouts and the direct render
// settings of layouts, render profiles and output profiles.
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/persistence/WorkspaceMapping.h"

#include <array>

namespace Orvex::Native::Core
{
namespace
{

// Lists the fields of a collection that have a column of their own in core_collections.
// LoadCollections builds its SELECT from this map and WriteCollections its INSERT, so a column
// added or renamed here changes both statements and must exist in the table. Fields such as
// use_floating_ui or assets_directory are absent because they are kept as metadata texts; see
// ReadCollectionMetadata.
const ColumnMap<CollectionRecord>& CollectionColumns()
{
    using R = CollectionRecord;
    // Built on the first call and shared afterwards. C++ guarantees that a local static is
    // initialized once even with several threads, and the returned reference stays valid until the
    // program ends.
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("name", &R::name)
                                        .Text("brand_primary_color", &R::brand_primary_color)
                                        .Text("brand_secondary_color", &R::brand_secondary_color)
                                        .Flag("is_active", &R::is_active)
                                        .Text("preview_scene_id", &R::preview_scene_id)
                                        .Text("program_scene_id", &R::program_scene_id)
                                        .Flag("transition_board_enabled", &R::transition_board_enabled)
                                        .Flag("replay_suite_enabled", &R::replay_suite_enabled)
                                        .Flag("instant_replay_enabled", &R::instant_replay_enabled)
                                        .Text("instant_replay_output_folder", &R::instant_replay_output_folder)
                                        .Int64("instant_replay_maximum_seconds", &R::instant_replay_maximum_seconds)
                                        .Text("brand_primary_text_color", &R::brand_primary_text_color)
                                        .Text("brand_secondary_text_color", &R::brand_secondary_text_color)
                                        .Text("brand_font", &R::brand_font)
                                        .Text("default_camera_id", &R::default_camera_id)
                                        .Text("default_audio_input_id", &R::default_audio_input_id)
                                        .Text("host_name", &R::host_name)
                                        .Text("host_headline", &R::host_headline)
                                        .Text("quick_access_source_types", &R::quick_access_source_types)
                                        .Code("functionality_level", &R::functionality_level);
    return map;
}

// The collection_id column ties a group to its collection, and display_order gives its place
// within that collection when LoadDynamicSourceGroups sorts the rows.
const ColumnMap<DynamicSourceGroupRecord>& DynamicSourceGroupColumns()
{
    using R = DynamicSourceGroupRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("collection_id", &R::collection_id)
                                        .Text("name", &R::name)
                                        .Int64("display_order", &R::display_order)
                                        .Code("behavior", &R::behavior);
    return map;
}

// Unlike layouts and source groups, these rows have no collection_id, so a preset is not bound to
// one collection. The load order therefore starts with kind.
const ColumnMap<CustomLayoutPresetRecord>& CustomLayoutPresetColumns()
{
    using R = CustomLayoutPresetRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Unsigned("kind", &R::kind)
                                        .Text("id", &R::id)
                                        .Text("name", &R::name)
                                        .Text("details", &R::details)
                                        .Unsigned("layout_type", &R::layout_type)
                                        .Unsigned("width", &R::width)
                                        .Unsigned("height", &R::height)
                                        .Unsigned("frame_rate", &R::frame_rate);
    return map;
}

// The direct render settings that a LayoutRecord inherits are not listed here. They go to a table
// of their own through DirectRenderSettingsColumns, so a change to them does not touch this map.
const ColumnMap<LayoutRecord>& LayoutColumns()
{
    using R = LayoutRecord;
    // The frame rate is held as numerator and denominator, so that a rate such as 30000/1001 stays
    // exact. Custom layout presets have a single whole number instead.
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("collection_id", &R::collection_id)
                                        .Text("name", &R::name)
                                        .Unsigned("layout_type", &R::layout_type)
                                        .Unsigned("width", &R::width)
                                        .Unsigned("height", &R::height)
                                        .Unsigned("frame_rate_num", &R::frame_rate_num)
                                        .Unsigned("frame_rate_den", &R::frame_rate_den)
                                        .Text("video_preset_id", &R::video_preset_id)
                                        .Text("audio_preset_id", &R::audio_preset_id)
                                        .Text("codec_profile_id", &R::codec_profile_id)
                                        .Text("video_color_profile_id", &R::video_color_profile_id)
                                        .Text("resize_policy_id", &R::resize_policy_id)
                                        .Flag("is_active", &R::is_active);
    return map;
}

// The settings columns after the three owner columns.
const ColumnMap<DirectRenderSettings>& DirectRenderSettingsColumns()
{
    using R = DirectRenderSettings;
    // The order of these nine entries must match the column lists written by hand in
    // LoadDirectRenderSettings and WriteDirectRenderSettingsRows. Neither statement is generated
    // from the map, so moving an entry here alone would put values into the wrong columns without
    // a compile error.
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Code("sections", &R::sections)
                                        .Code("width", &R::width)
                                        .Code("height", &R::height)
                                        .Code("frame_rate", &R::frame_rate)
                                        .Text("video_details", &R::video_details)
                                        .Text("audio_details", &R::audio_details)
                                        .Text("codec_details", &R::codec_details)
                                        .Text("color_details", &R::color_details)
                                        .Text("resize_details", &R::resize_details);
    return map;
}

// Prefixes of the metadata keys, each passed together with a collection id to tell which
// collection a value belongs to. They are part of the saved data: with a changed prefix, values
// saved under the former one would no longer be found.
constexpr wchar_t kNormalUserScenesKey[] = L"normal_user_scenes_initialized.";
constexpr wchar_t kNormalContentScreenKey[] = L"normal_content_screen_initialized.";
constexpr wchar_t kSimplifiedPreviewKey[] = L"simplified_scene_preview.";
constexpr wchar_t kAppearanceKey[] = L"collection_workspace_appearance.";
constexpr wchar_t kPanelPreviewsKey[] = L"collection_panel_previews.";
constexpr wchar_t kPreviewSettingsKey[] = L"collection_preview_settings.";
constexpr wchar_t kAudioMonitoringKey[] = L"collection_audio_monitoring.";
constexpr wchar_t kAssetsDirectoryKey[] = L"collection_assets_directory.";
constexpr wchar_t kTransitionSeedKey[] = L"collection_transition_duration_seed.";

// Sets the flags from a text of exactly as many "0"/"1" characters; false otherwise.
template <std::size_t N> bool ReadFlagText(std::wstring_view text, const std::array<bool*, N>& flags)
{
    // The length is checked first because the last loop indexes text up to N - 1. With N = 2, "1"
    // and "100" are both refused, and so is an empty text.
    if (text.size() != N)
    {
        return false;
    }
    // The whole text is checked before the first flag is set, so a false result leaves the targets
    // as they were. "1x" fails at its second character and does not switch on the first flag.
    for (const wchar_t c : text)
    {
        if (c != L'0' && c != L'1')
        {
            return false;
        }
    }
    // The position in the text decides which flag is set: "10" with two targets gives true for the
    // first and false for the second.
    for (std::size_t i = 0; i < N; ++i)
    {
        *flags[i] = text[i] == L'1';
    }
    return true;
}

// The inverse of ReadFlagText: {true, false, true} becomes "101". The result has one character per
// flag, which is the exact length the reader insists on.
template <std::size_t N> std::wstring FlagsText(const std::array<bool, N>& flags)
{
    std::wstring text;
    for (const bool flag : flags)
    {
        text += flag ? L'1' : L'0';
    }
    return text;
}

// Fills the collection fields that have no column, looking them up by c.id, so the id must already
// be read from the row. It stops at the first text it cannot accept. Fields handled before that
// point keep their new values, which is harmless for LoadCollections since it drops the record on
// failure.
CoreResult ReadCollectionMetadata(const WorkspaceLoadContext& load, CollectionRecord& c)
{
    // Looked up with FindMetadata so that a missing entry can be told from a malformed one.
    // Without an entry both flags keep the values the record was created with; an entry that is
    // present must be two flag characters.
    if (const std::wstring* appearance = load.FindMetadata(kAppearanceKey, c.id);
        appearance != nullptr &&
        !ReadFlagText(*appearance, std::array<bool*, 2>{&c.use_floating_ui, &c.use_glass_blur}))
    {
        return CoreFailure(CoreErrorCode::InvalidData, L"Collection appearance could not be read.");
    }
    // Just the exact text "1" means true. Another text reads as false and is not reported as an
    // error, unlike the flag groups around it.
    c.show_simplified_scene_preview = load.ReadMetadataText(kSimplifiedPreviewKey, c.id) == L"1";
    // There is no separate test for a missing entry here, in contrast to the appearance. An empty
    // text fails the length check and ends the load of this collection.
    if (!ReadFlagText(load.ReadMetadataText(kPanelPreviewsKey, c.id),
                      std::array<bool*, 2>{&c.scene_preview_card_only, &c.source_preview_card_only}))
    {
        return CoreFailure(CoreErrorCode::InvalidData, L"Collection panel settings could not be read.");
    }
    // The eight targets must stand in the same order as the eight values in
    // CollectionMetadataKeys. "11000000" turns on the scene and source previews and turns off the
    // hover, overlay and underlay ones. Swapping two entries on one side would exchange the
    // settings silently, since the length still fits.
    if (!ReadFlagText(load.ReadMetadataText(kPreviewSettingsKey, c.id),
                      std::array<bool*, 8>{&c.show_scene_preview, &c.show_source_preview, &c.show_scene_hover_preview,
                                           &c.show_source_hover_preview, &c.show_overlay_preview,
                                           &c.show_underlay_preview, &c.show_overlay_hover_preview,
                                           &c.show_underlay_hover_preview}))
    {
        return CoreFailure(CoreErrorCode::InvalidData, L"Collection preview settings could not be read.");
    }
    if (!ReadFlagText(load.ReadMetadataText(kAudioMonitoringKey, c.id),
                      std::array<bool*, 2>{&c.auto_assign_monitoring_channel, &c.monitor_new_inputs}))
    {
        return CoreFailure(CoreErrorCode::InvalidData, L"Collection monitoring settings could not be read.");
    }
    c.assets_directory = load.ReadMetadataText(kAssetsDirectoryKey, c.id);
    // The failure is passed on unchanged, because the read returns a full result; the flag texts
    // above yield just a bool and need a message from here.
    if (CoreResult seed =
            load.ReadMetadataTransitionDuration(kTransitionSeedKey, c.id, c.transition_duration_seed_ms, false);
        seed.Failed())
    {
        return seed;
    }
    // Works on the whole record, not on one field; NormalUserScenesStageText makes the text for
    // the same key from the record when it is saved.
    ApplyNormalUserScenesStageText(load.ReadMetadataText(kNormalUserScenesKey, c.id), c);
    c.normal_content_screen_initialized = load.ReadMetadataText(kNormalContentScreenKey, c.id) == L"1";
    return CoreOk();
}

// The metadata keys a collection's save writes, with their values.
std::array<std::pair<const wchar_t*, std::wstring>, 9> CollectionMetadataKeys(const CollectionRecord& c)
{
    // This is the one place that turns the fields into stored texts. WriteCollectionMetadata saves
    // them and CollectionMetadataAsStored compares them, so both work from the same form. The
    // array size is fixed at nine: with an entry removed but the size kept, the last prefix would
    // be a null pointer. The prefixes point to constants, while the values are strings owned by
    // the array.
    return {{
        {kNormalUserScenesKey, NormalUserScenesStageText(c)},
        {kNormalContentScreenKey, FlagText(c.normal_content_screen_initialized)},
        {kSimplifiedPreviewKey, FlagText(c.show_simplified_scene_preview)},
        {kAppearanceKey, FlagsText(std::array<bool, 2>{c.use_floating_ui, c.use_glass_blur})},
        {kPanelPreviewsKey, FlagsText(std::array<bool, 2>{c.scene_preview_card_only, c.source_preview_card_only})},
        {kPreviewSettingsKey,
         FlagsText(std::array<bool, 8>{c.show_scene_preview, c.show_source_preview, c.show_scene_hover_preview,
                                       c.show_source_hover_preview, c.show_overlay_preview, c.show_underlay_preview,
                                       c.show_overlay_hover_preview, c.show_underlay_hover_preview})},
        {kAudioMonitoringKey, FlagsText(std::array<bool, 2>{c.auto_assign_monitoring_channel, c.monitor_new_inputs})},
        {kAssetsDirectoryKey, c.assets_directory},
        {kTransitionSeedKey, std::to_wstring(c.transition_duration_seed_ms)},
    }};
}

CoreResult WriteCollectionMetadata(WorkspaceRowWriter& writer, const CollectionRecord& c)
{
    // The texts are made up front and stay alive in this local while the loop hands them to the
    // writer.
    const auto keys = CollectionMetadataKeys(c);
    for (const auto& [prefix, value] : keys)
    {
        // The first failure ends the loop, and entries before it have already been passed to the
        // writer by then.
        if (CoreResult upserted = writer.UpsertIncomingMetadata(prefix, c.id, value); upserted.Failed())
        {
            return upserted;
        }
    }
    return CoreOk();
}

// The rows every collection has beside the workspace tables: the default host input
// of a new collection, the preview lock of the guest settings and the replay
// configuration version. Existing rows are kept as they are.
CoreResult WriteCollectionDefaults(WorkspaceRowWriter& writer, const CollectionRecord& c)
{
    // The insert below has no conflict clause, so this test alone decides whether it runs. A
    // collection whose id is in the set gets no host row, which also means that a host removed
    // from an existing collection is not brought back by the next save.
    if (!writer.existingCollectionIds.contains(c.id))
    {
        if (CoreResult written = writer.Run(
                "INSERT INTO core_guest_host_inputs(collection_id,id,name,headline,video_feed_mode,camera_id,"
                "return_scene_id,audio_input_id,stage,audio_enabled,video_enabled,speaker_enabled,display_order,"
                "updated_utc) VALUES (?, ?, '', '', 'camera', ?, '', ?, 4, 1, 1, 1, 0, "
                "strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                [&](SQLiteStatement& statement)
                {
                    // Naming the pair type in the first entry lets the other entries be plain
                    // braces. The host id is derived from the collection id, so "main" gives
                    // "main-host". The camera and audio input start as the collection's defaults,
                    // and are copied into the row: changing those defaults later does not alter
                    // the host.
                    for (const auto& [index, text] : {std::pair<int, std::wstring>{1, c.id},
                                                      {2, c.id + L"-host"},
                                                      {3, c.default_camera_id},
                                                      {4, c.default_audio_input_id}})
                    {
                        if (CoreResult bound = statement.BindText(index, text); bound.Failed())
                        {
                            return bound;
                        }
                    }
                    return CoreOk();
                });
            written.Failed())
        {
            return written;
        }
    }
    // This runs for existing collections too, so that one without the row receives it. DO NOTHING
    // keeps a lock value that is already stored.
    if (CoreResult written = writer.Run(
            "INSERT INTO core_guest_settings(collection_id,key,kind,boolean_value,int64_value,double_value,text_value,"
            "updated_utc) VALUES (?,'workspace.preview.locked',1,?,0,0,'',strftime('%Y-%m-%dT%H:%M:%fZ','now')) ON "
            "CONFLICT(collection_id,key) DO NOTHING;",
            [&](SQLiteStatement& statement)
            {
                if (CoreResult bound = statement.BindText(1, c.id); bound.Failed())
                {
                    return bound;
                }
                // The starting value depends on the functionality level: 1 at the normal level and
                // 0 at the others. As a stored row is not overwritten, changing the level later
                // leaves the lock as it is.
                return statement.BindInt(2, c.functionality_level == kNormalFunctionalityLevel ? 1 : 0);
            });
        written.Failed())
    {
        return written;
    }
    // The version is stored in int64_value, which starts at 1. OR IGNORE leaves a row with the
    // same collection and key at the version it has.
    return writer.Run("INSERT OR IGNORE INTO core_replay_settings(collection_id, key, kind, boolean_value, "
                      "int64_value, double_value, text_value, updated_utc) VALUES (?, 'replay.configuration.version', "
                      "2, 0, 1, 0, '', strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
                      [&](SQLiteStatement& statement) { return statement.BindText(1, c.id); });
}

// Returns the settings part of the record with this id, or null if there is none. The pointer goes
// into the vector's own element, so it must not be used after the vector has grown or been
// reordered.
template <class R> DirectRenderSettings* FindDirectRenderSettingsOwner(std::vector<R>& owners, std::wstring_view id)
{
    // An empty id stands for an owner column that is not in use. Without this test it could match
    // a record that has an empty id itself.
    if (id.empty())
    {
        return nullptr;
    }
    R* owner = FindById(owners, id);
    return owner != nullptr ? static_cast<DirectRenderSettings*>(owner) : nullptr;
}

// One row per owner with settings, its id in the owner column of its kind (0 to 2)
// and NULL in the other two.
template <class R>
CoreResult WriteDirectRenderSettingsRows(WorkspaceRowWriter& writer, const std::vector<R>& owners, int ownerColumn)
{
    // Parameters 1 to 3 are the owner columns and 4 to 12 the settings. All three owner kinds
    // share this text and differ just in ownerColumn.
    static const std::string sql =
        "INSERT INTO core_direct_render_settings(layout_id, render_profile_id, output_profile_id, sections, width, "
        "height, frame_rate, video_details, audio_details, codec_details, color_details, resize_details) VALUES (?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
    for (const R& owner : owners)
    {
        // An owner with no sections gets no row. When loaded again, it then finds no settings and
        // keeps those of a fresh record.
        if (owner.sections == 0)
        {
            continue;
        }
        if (CoreResult written = writer.Run(sql,
                                            [&](SQLiteStatement& statement)
                                            {
                                                // The loop counts from 0 but SQLite numbers
                                                // parameters from 1, hence column + 1. For a render
                                                // profile ownerColumn is 1, so parameters 1 and 3
                                                // are NULL and parameter 2 holds the id.
                                                for (int column = 0; column < 3; ++column)
                                                {
                                                    // NULL is bound explicitly because SQLite keeps
                                                    // bindings when a statement is reset. If the
                                                    // statement is reused, an id from an earlier row
                                                    // would otherwise remain in a column of another
                                                    // kind.
                                                    CoreResult bound = column == ownerColumn
                                                                           ? statement.BindText(column + 1, owner.id)
                                                                           : statement.BindNull(column + 1);
                                                    if (bound.Failed())
                                                    {
                                                        return bound;
                                                    }
                                                }
                                                // The record is bound through its
                                                // DirectRenderSettings base, starting right after
                                                // the three owner parameters.
                                                return DirectRenderSettingsColumns().Bind(statement, owner, 4);
                                            });
            written.Failed())
        {
            return written;
        }
    }
    return CoreOk();
}

} // namespace

// Reads row by row instead of using ReadRecords, because a collection is complete only once its
// metadata has been added. The metadata lookups of the load context must therefore work by the
// time this is called.
CoreResult LoadCollections(WorkspaceLoadContext& load)
{
    // The id breaks ties, so collections with the same name come in the same order on each load.
    static const std::string sql = CollectionColumns().Select("core_collections", " ORDER BY name, id");
    return ReadRows(load, sql,
                    [&](const SQLiteStatement& statement)
                    {
                        CollectionRecord collection;
                        CollectionColumns().Read(statement, collection);
                        // Done before the record is moved into the snapshot, so a collection with
                        // unreadable metadata is not left there half filled.
                        if (CoreResult read = ReadCollectionMetadata(load, collection); read.Failed())
                        {
                            return read;
                        }
                        load.snapshot.collections.push_back(std::move(collection));
                        return CoreOk();
                    });
}

CoreResult LoadDynamicSourceGroups(WorkspaceLoadContext& load)
{
    // Groups come collection by collection in their display order; name and id settle the order
    // where two share a position.
    static const std::string sql = DynamicSourceGroupColumns().Select(
        "core_dynamic_source_groups", " ORDER BY collection_id, display_order, name, id");
    return ReadRecords(load, DynamicSourceGroupColumns(), sql, load.snapshot.dynamic_source_groups);
}

CoreResult LoadCustomLayoutPresets(WorkspaceLoadContext& load)
{
    static const std::string sql =
        CustomLayoutPresetColumns().Select("core_custom_layout_presets", " ORDER BY kind, name, id");
    return ReadRecords(load, CustomLayoutPresetColumns(), sql, load.snapshot.custom_layout_presets);
}

CoreResult LoadLayouts(WorkspaceLoadContext& load)
{
    // CASE takes the first condition that holds, and each one accepts either the name or the type.
    // A layout named "4K" with layout_type 1 is thus sorted with HD at 0, and one named "hd" goes
    // there whatever its type. Something named "Square" with layout_type 2 gets 100 and follows
    // the known ones by name.
    static const std::string sql = LayoutColumns().Select(
        "core_layouts", " ORDER BY CASE WHEN name COLLATE NOCASE = 'HD' OR layout_type = 1 THEN 0 WHEN name COLLATE "
                        "NOCASE = '4K' OR layout_type = 0 THEN 1 WHEN name COLLATE NOCASE = 'Vertical' OR layout_type "
                        "= 3 THEN 2 ELSE 100 END, name COLLATE NOCASE, id");
    return ReadRecords(load, LayoutColumns(), sql, load.snapshot.layouts);
}

// Has to run after layouts, render profiles and output profiles are in the snapshot, because it
// writes into those records and does not create any.
CoreResult LoadDirectRenderSettings(WorkspaceLoadContext& load)
{
    return ReadRows(load,
                    "SELECT layout_id, render_profile_id, output_profile_id, sections, width, height, frame_rate, "
                    "video_details, audio_details, codec_details, color_details, resize_details FROM "
                    "core_direct_render_settings;",
                    [&](const SQLiteStatement& statement)
                    {
                        DomainSnapshot& s = load.snapshot;
                        // The three lists are tried in the order of the owner columns, and the
                        // next one is searched just when the previous one gave nothing. The first
                        // match receives the settings.
                        DirectRenderSettings* owner = FindDirectRenderSettingsOwner(s.layouts, statement.ColumnText(0));
                        if (owner == nullptr)
                        {
                            owner = FindDirectRenderSettingsOwner(s.render_profiles, statement.ColumnText(1));
                        }
                        if (owner == nullptr)
                        {
                            owner = FindDirectRenderSettingsOwner(s.output_profiles, statement.ColumnText(2));
                        }
                        // A row whose owner is in none of the lists fails the load instead of
                        // being skipped.
                        if (owner == nullptr)
                        {
                            return CoreFailure(CoreErrorCode::InvalidData, L"Saved render settings could not be read.");
                        }
                        // Result columns count from 0, so the settings start at 3 here, whereas
                        // the same map is bound from parameter 4 on writing.
                        DirectRenderSettingsColumns().Read(statement, *owner, 3);
                        return CoreOk();
                    });
}

// Handles one collection completely before the next: metadata, then its row, then the default rows
// that refer to its id. A failure stops at once and leaves later collections unwritten.
CoreResult WriteCollections(WorkspaceRowWriter& writer, const DomainSnapshot& part)
{
    static const std::string sql = CollectionColumns().Insert("core_collections", true);
    for (const CollectionRecord& collection : part.collections)
    {
        if (CoreResult written = WriteCollectionMetadata(writer, collection); written.Failed())
        {
            return written;
        }
        if (CoreResult written = writer.Insert(sql, CollectionColumns(), collection); written.Failed())
        {
            return written;
        }
        // Defaults are added just on an incoming pass; otherwise the metadata and the collection
        // row are the whole work.
        if (writer.incoming)
        {
            if (CoreResult written = WriteCollectionDefaults(writer, collection); written.Failed())
            {
                return written;
            }
        }
    }
    return CoreOk();
}

// The collection ids in groups and layouts are bound as they stand, and nothing is looked up here.
// The three lists are independent of each other, but a failure in one prevents the later ones from
// being written.
CoreResult WriteCollectionChildren(WorkspaceRowWriter& writer, const DomainSnapshot& part)
{
    static const std::string groups = DynamicSourceGroupColumns().Insert("core_dynamic_source_groups", true);
    static const std::string presets = CustomLayoutPresetColumns().Insert("core_custom_layout_presets", true);
    static const std::string layouts = LayoutColumns().Insert("core_layouts", true);
    for (const DynamicSourceGroupRecord& group : part.dynamic_source_groups)
    {
        if (CoreResult written = writer.Insert(groups, DynamicSourceGroupColumns(), group); written.Failed())
        {
            return written;
        }
    }
    for (const CustomLayoutPresetRecord& preset : part.custom_layout_presets)
    {
        if (CoreResult written = writer.Insert(presets, CustomLayoutPresetColumns(), preset); written.Failed())
        {
            return written;
        }
    }
    for (const LayoutRecord& layout : part.layouts)
    {
        if (CoreResult written = writer.Insert(layouts, LayoutColumns(), layout); written.Failed())
        {
            return written;
        }
    }
    return CoreOk();
}

CoreResult WriteDirectRenderSettings(WorkspaceRowWriter& writer, const DomainSnapshot& part)
{
    // Without a change to the render settings no row is written and the result is success. The
    // function just adds rows, so removing earlier ones is not part of it.
    if (!writer.changes.render_settings)
    {
        return CoreOk();
    }
    // The numbers 0, 1 and 2 select the owner column and must agree with the order layout_id,
    // render_profile_id, output_profile_id in the INSERT.
    if (CoreResult written = WriteDirectRenderSettingsRows(writer, part.layouts, 0); written.Failed())
    {
        return written;
    }
    if (CoreResult written = WriteDirectRenderSettingsRows(writer, part.render_profiles, 1); written.Failed())
    {
        return written;
    }
    return WriteDirectRenderSettingsRows(writer, part.output_profiles, 2);
}

// Tells whether saving the loaded collections would produce the metadata texts that are already
// stored. It makes the texts anew from the records, so a value that was read leniently, such as an
// odd text taken as false, can show up as a difference. With no collections the answer is true.
bool CollectionMetadataAsStored(const WorkspaceLoadContext& load)
{
    for (const CollectionRecord& collection : load.snapshot.collections)
    {
        // The temporary array lives until the loop ends, so the references to its entries are
        // valid in the body.
        for (const auto& [prefix, value] : CollectionMetadataKeys(collection))
        {
            if (!load.MetadataAsStored(prefix, collection.id, value))
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace Orvex::Native::Core
