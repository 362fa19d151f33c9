// Saved scene transitions with their browser settings, the transition board rules,
// and auto switchers with their items and the items' browser settings. Saved
// transitions and the transition override of an item share the move, shader and
// browser settings columns.
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/persistence/WorkspaceMapping.h"

#include <set>

namespace Orvex::Native::Core
{
namespace
{

// The 27 move settings columns, each named prefix + the field's name.
template <class R, class Get> void AddMoveColumns(ColumnMap<R>& map, const std::string& prefix, Get get)
{
    using M = MoveTransitionSettingsRecord;
    // Turns a pointer to a settings member into an accessor for the whole row record: get leads
    // from the row to its nested move record, then the member is applied. For a saved transition,
    // field(&M::move_scale_type) ends at r.move.move_scale_type; for an auto switcher item the
    // same call ends at r.transition.move.move_scale_type.
    const auto field = [get](auto member)
    {
        // get and member are captured by value because the accessor is kept in the map and called
        // long after this function has returned. The auto& return type matters too: a plain auto
        // would hand back a copy, and a value read from the database would never reach the record.
        return [ get, member ](R & r) -> auto&
        {
            return get(r).*member;
        };
    };
    // The order of these calls is the order of the columns, and reading and binding go by
    // position, so the group must stay in one piece for both tables that use it. A setting added
    // here needs a new column in core_saved_scene_transitions under its plain name and in
    // core_auto_switcher_items with "transition_" in front.
    map.Double(prefix + "move_switch_point_percent", field(&M::move_switch_point_percent))
        .Code(prefix + "move_matched_easing", field(&M::move_matched_easing))
        .Code(prefix + "move_appearing_easing", field(&M::move_appearing_easing))
        .Code(prefix + "move_disappearing_easing", field(&M::move_disappearing_easing))
        .Code(prefix + "move_matched_easing_function", field(&M::move_matched_easing_function))
        .Code(prefix + "move_appearing_easing_function", field(&M::move_appearing_easing_function))
        .Code(prefix + "move_disappearing_easing_function", field(&M::move_disappearing_easing_function))
        .Code(prefix + "move_matched_transition_type", field(&M::move_matched_transition_type))
        .Code(prefix + "move_appearing_transition_type", field(&M::move_appearing_transition_type))
        .Code(prefix + "move_disappearing_transition_type", field(&M::move_disappearing_transition_type))
        .Code(prefix + "move_appearing_position", field(&M::move_appearing_position))
        .Code(prefix + "move_disappearing_position", field(&M::move_disappearing_position))
        .Double(prefix + "move_appearing_custom_x", field(&M::move_appearing_custom_x))
        .Double(prefix + "move_appearing_custom_y", field(&M::move_appearing_custom_y))
        .Double(prefix + "move_disappearing_custom_x", field(&M::move_disappearing_custom_x))
        .Double(prefix + "move_disappearing_custom_y", field(&M::move_disappearing_custom_y))
        .Code(prefix + "move_scale_type", field(&M::move_scale_type))
        .Flag(prefix + "move_match_by_name_contains", field(&M::move_match_by_name_contains))
        .Flag(prefix + "move_match_by_name_without_trailing_numbers",
              field(&M::move_match_by_name_without_trailing_numbers))
        .Flag(prefix + "move_match_by_name_without_last_word", field(&M::move_match_by_name_without_last_word))
        .Double(prefix + "move_matched_curve", field(&M::move_matched_curve))
        .Double(prefix + "move_appearing_curve", field(&M::move_appearing_curve))
        .Double(prefix + "move_disappearing_curve", field(&M::move_disappearing_curve))
        .Double(prefix + "move_appearing_zoom_percent", field(&M::move_appearing_zoom_percent))
        .Double(prefix + "move_disappearing_zoom_percent", field(&M::move_disappearing_zoom_percent))
        .Double(prefix + "move_appearing_delay_percent", field(&M::move_appearing_delay_percent))
        .Double(prefix + "move_disappearing_delay_percent", field(&M::move_disappearing_delay_percent));
}

// The 12 shader settings columns, each named prefix + the field's name.
template <class R, class Get> void AddShaderColumns(ColumnMap<R>& map, const std::string& prefix, Get get)
{
    using S = ShaderTransitionSettingsRecord;
    // Same two-step accessor as for the move columns, here ending in the shader record that get
    // returns. Because R and Get are template parameters, one column list serves records that keep
    // their shader settings at different depths.
    const auto field = [get](auto member)
    {
        // Copies of get and member travel with the accessor, so it does not depend on this
        // function's locals once the map is stored in a static.
        return [ get, member ](R & r) -> auto&
        {
            return get(r).*member;
        };
    };
    // The colours are kept as text and the sample count as an unsigned number, while the other
    // measures are doubles. The type chosen here has to match the member's type as well as what
    // the column holds.
    map.Code(prefix + "shader_preset", field(&S::shader_preset))
        .Double(prefix + "shader_swap_reflection", field(&S::shader_swap_reflection))
        .Double(prefix + "shader_swap_perspective", field(&S::shader_swap_perspective))
        .Double(prefix + "shader_swap_depth", field(&S::shader_swap_depth))
        .Unsigned(prefix + "shader_diffuse_samples", field(&S::shader_diffuse_samples))
        .Text(prefix + "shader_swap_background_color", field(&S::shader_swap_background_color))
        .Text(prefix + "shader_page_color", field(&S::shader_page_color))
        .Double(prefix + "shader_page_transparency", field(&S::shader_page_transparency))
        .Double(prefix + "shader_pixel_power", field(&S::shader_pixel_power))
        .Double(prefix + "shader_pixel_center_x", field(&S::shader_pixel_center_x))
        .Double(prefix + "shader_pixel_center_y", field(&S::shader_pixel_center_y))
        .Double(prefix + "shader_zoom_strength", field(&S::shader_zoom_strength));
}

// The browser settings after the owner column; both browser tables share the names.
const ColumnMap<BrowserTransitionSettingsRecord>& BrowserColumns()
{
    using R = BrowserTransitionSettingsRecord;
    // Built on the first call and shared afterwards. The owner column is left out because its name
    // differs, transition_id in one table and item_id in the other; callers pass it as a leading
    // column instead. The 19 settings therefore start at result column 1 when read and at
    // parameter 2 when bound.
    static const ColumnMap<R> map =
        ColumnMap<R>()
            .Flag("local_file", &R::local_file)
            .Text("url", &R::url)
            .Text("local_file_path", &R::local_file_path)
            .Text("custom_css", &R::custom_css)
            .Flag("use_custom_frame_rate", &R::use_custom_frame_rate)
            .Unsigned("frame_rate", &R::frame_rate)
            .Flag("shutdown_when_not_visible", &R::shutdown_when_not_visible)
            .Flag("refresh_when_scene_becomes_active", &R::refresh_when_scene_becomes_active)
            .Unsigned("page_permission_level", &R::page_permission_level)
            .Flag("control_audio_via_mixer", &R::control_audio_via_mixer)
            .Flag("track_matte_enabled", &R::track_matte_enabled)
            .Code("matte_layout", &R::matte_layout)
            .Flag("invert_matte_colors", &R::invert_matte_colors)
            .Code("transition_point_type", &R::transition_point_type)
            .Double("transition_point_percent", &R::transition_point_percent)
            .Unsigned("transition_point_ms", &R::transition_point_ms)
            .Code("audio_fade_style", &R::audio_fade_style)
            .Double("audio_volume_percent", &R::audio_volume_percent)
            .Code("audio_monitoring", &R::audio_monitoring);
    return map;
}

// Covers the full row, id and collection_id included, so the generic record helpers can load and
// store a saved transition without extra code. The browser settings are absent because they live
// in a table of their own and are handled in a separate step.
const ColumnMap<SavedSceneTransitionRecord>& SavedTransitionColumns()
{
    using R = SavedSceneTransitionRecord;
    // The lambda is called on the spot, which allows the map to be built in several statements and
    // still be a const static that is initialised once. The two shared groups need this, since
    // they are added by functions that take the map by reference.
    static const ColumnMap<R> map = []
    {
        ColumnMap<R> m;
        // These 28 columns come first, followed by 27 for move and 12 for shader settings, 67 in
        // total. SELECT, INSERT, Read and Bind take their order from this one map, so a column can
        // be moved here without touching the load and write functions.
        m.Text("id", &R::id)
            .Text("collection_id", &R::collection_id)
            .Text("name", &R::name)
            .Flag("is_active", &R::is_active)
            .Flag("is_default", &R::is_default)
            .Flag("is_quick_transition", &R::is_quick_transition)
            .Unsigned("quick_duration_ms", &R::quick_duration_ms)
            .Code("transition_kind", &R::transition_kind)
            .Unsigned("duration_ms", &R::duration_ms)
            .Code("easing", &R::easing)
            .Code("direction", &R::direction)
            .Flag("swipe_in", &R::swipe_in)
            .Text("color", &R::color)
            .Double("switch_point", &R::switch_point)
            .Text("luma_wipe_name", &R::luma_wipe_name)
            .Text("luma_custom_image_path", &R::luma_custom_image_path)
            .Flag("luma_invert", &R::luma_invert)
            .Double("luma_softness", &R::luma_softness)
            .Text("stinger_path", &R::stinger_path)
            .Unsigned("stinger_detected_duration_ms", &R::stinger_detected_duration_ms)
            .Code("stinger_point_type", &R::stinger_point_type)
            .Unsigned("stinger_point_ms", &R::stinger_point_ms)
            .Unsigned("stinger_point_frame", &R::stinger_point_frame)
            .Flag("stinger_track_matte_enabled", &R::stinger_track_matte_enabled)
            .Code("stinger_matte_layout", &R::stinger_matte_layout)
            .Flag("stinger_invert_matte_colors", &R::stinger_invert_matte_colors)
            .Code("stinger_audio_monitoring", &R::stinger_audio_monitoring)
            .Flag("stinger_fade_audio", &R::stinger_fade_audio);
        // The prefix is empty because the shared names already begin with "move_". The lambda must
        // return a reference, as the accessors need to reach the move record inside r and not a
        // copy of it.
        AddMoveColumns(
            m, "", [](R & r) -> auto& { return r.move; });
        AddShaderColumns(
            m, "", [](R & r) -> auto& { return r.shader; });
        return m;
    }();
    return map;
}

// An item's columns from scene_id on: the id and the switcher id come first.
const ColumnMap<AutoSwitcherItemRecord>& ItemColumns()
{
    using R = AutoSwitcherItemRecord;
    // Holds 69 columns. With the two leading ids in front of them, scene_id is result column 2 and
    // display_type is result column 70; when binding, where counting starts at 1, they are
    // parameters 3 and 71.
    static const ColumnMap<R> map = []
    {
        ColumnMap<R> m;
        // Shortens the accessors for members of the nested transition override:
        // t(&O::transition_color) ends at r.transition.transition_color. The member is captured by
        // value since the accessor outlives this lambda. Columns of the item itself use plain
        // member pointers instead.
        const auto t = [](auto member)
        {
            return [member](R & r) -> auto&
            {
                return r.transition.*member;
            };
        };
        using O = SceneTransitionOverrideRecord;
        // scene_id has to stay first, because LoadAutoSwitcherItems reads it by number, as result
        // column 2, before it fills the record. Note also the two similar durations:
        // transition_duration_ms is a field of the item, while transition_settings_duration_ms
        // belongs to the override inside it.
        m.Text("scene_id", &R::scene_id)
            .Int64("display_order", &R::display_order)
            .Flag("is_enabled", &R::is_enabled)
            .Flag("starting_position_enabled", &R::starting_position_enabled)
            .Unsigned("starting_position_ms", &R::starting_position_ms)
            .Unsigned("duration_ms", &R::duration_ms)
            .Unsigned("transition_duration_ms", &R::transition_duration_ms)
            .Text("transition_name", t(&O::transition_name))
            .Code("transition_kind", t(&O::transition_kind))
            .Unsigned("transition_settings_duration_ms", t(&O::transition_settings_duration_ms))
            .Code("transition_easing", t(&O::transition_easing))
            .Code("transition_direction", t(&O::transition_direction))
            .Flag("transition_swipe_in", t(&O::transition_swipe_in))
            .Text("transition_color", t(&O::transition_color))
            .Double("transition_switch_point", t(&O::transition_switch_point))
            .Text("transition_luma_wipe_name", t(&O::transition_luma_wipe_name))
            .Text("transition_luma_custom_image_path", t(&O::transition_luma_custom_image_path))
            .Flag("transition_luma_invert", t(&O::transition_luma_invert))
            .Double("transition_luma_softness", t(&O::transition_luma_softness))
            .Text("transition_stinger_path", t(&O::transition_stinger_path))
            .Unsigned("transition_stinger_detected_duration_ms", t(&O::transition_stinger_detected_duration_ms))
            .Code("transition_stinger_point_type", t(&O::transition_stinger_point_type))
            .Unsigned("transition_stinger_point_ms", t(&O::transition_stinger_point_ms))
            .Unsigned("transition_stinger_point_frame", t(&O::transition_stinger_point_frame))
            .Flag("transition_stinger_track_matte_enabled", t(&O::transition_stinger_track_matte_enabled))
            .Code("transition_stinger_matte_layout", t(&O::transition_stinger_matte_layout))
            .Flag("transition_stinger_invert_matte_colors", t(&O::transition_stinger_invert_matte_colors))
            .Code("transition_stinger_audio_monitoring", t(&O::transition_stinger_audio_monitoring))
            .Flag("transition_stinger_fade_audio", t(&O::transition_stinger_fade_audio));
        // Here the prefix is needed, as the shared move names lack the one this table uses:
        // "transition_" + "move_scale_type" gives the column transition_move_scale_type. The
        // members written out above carry "transition_" in their own names and so need no prefix.
        AddMoveColumns(
            m, "transition_", [](R & r) -> auto& { return r.transition.move; });
        AddShaderColumns(
            m, "transition_", [](R & r) -> auto& { return r.transition.shader; });
        // Stands after the shared groups, so its position shifts whenever a move or shader column
        // is added. Nothing refers to it by number, which keeps such a change local to the maps
        // and the table.
        m.Code("display_type", &R::display_type);
        return m;
    }();
    return map;
}

// A rule refers to its two scenes and its transition by id text, and all six columns are plain
// members, so the generic helpers can read and write it without a leading column.
const ColumnMap<TransitionBoardRuleRecord>& BoardRuleColumns()
{
    using R = TransitionBoardRuleRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("collection_id", &R::collection_id)
                                        .Text("from_scene_id", &R::from_scene_id)
                                        .Text("to_scene_id", &R::to_scene_id)
                                        .Text("transition_id", &R::transition_id)
                                        .Unsigned("duration_ms", &R::duration_ms);
    return map;
}

// Maps the switcher's own row only. Its items vector is not a column: the items come from another
// table and are attached by LoadAutoSwitcherItems once the switchers are in the snapshot.
const ColumnMap<AutoSwitcherRecord>& SwitcherColumns()
{
    using R = AutoSwitcherRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("collection_id", &R::collection_id)
                                        .Text("name", &R::name)
                                        .Flag("loop", &R::loop)
                                        .Flag("start_from_selected", &R::start_from_selected)
                                        .Flag("clear_overlay", &R::clear_overlay)
                                        .Flag("clear_underlay", &R::clear_underlay)
                                        .Code("run_trigger", &R::run_trigger);
    return map;
}

// Exactly one browser settings row per owner: a row of an unknown or repeated owner
// is invalid, an owner left without a row makes the settings incomplete.
CoreResult LoadBrowserSettings(WorkspaceLoadContext& load, const char* table, const char* ownerColumn,
                               std::size_t owners,
                               const std::function<BrowserTransitionSettingsRecord*(std::wstring_view)>& find,
                               const wchar_t* invalid, const wchar_t* incomplete)
{
    // Remembers the owners whose row has been taken. It serves two checks: a failed insertion
    // reveals a repeated owner, and the final size tells how many different owners received
    // settings.
    std::set<std::wstring> accepted;
    // The owner column is requested as a leading column, which puts it at index 0, ahead of the
    // shared settings. Table and column names go into the SQL as text and cannot be bound as
    // parameters, so callers must pass fixed names, as both do here with literals.
    const std::string sql = BrowserColumns().Select(table, std::string(" ORDER BY ") + ownerColumn, {ownerColumn});
    if (CoreResult read = ReadRows(load, sql,
                                   [&](const SQLiteStatement& statement)
                                   {
                                       std::wstring owner = statement.ColumnText(0);
                                       BrowserTransitionSettingsRecord* settings = find(owner);
                                       // The order of the two tests matters. find runs first, so
                                       // an unknown owner never enters the set and cannot distort
                                       // the count; only then is the string moved into the set,
                                       // and it is not used again after that. With rows for A, B
                                       // and A, the third one fails because A is already present.
                                       if (settings == nullptr || !accepted.insert(std::move(owner)).second)
                                       {
                                           return Localization::Failure(CoreErrorCode::InvalidData, invalid);
                                       }
                                       // Writes straight into the record that find pointed to,
                                       // starting at column 1 because column 0 is the owner.
                                       BrowserColumns().Read(statement, *settings, 1);
                                       return CoreOk();
                                   });
        read.Failed())
    {
        // A read failure is passed on before the count is looked at, so a broken query or a
        // rejected row is reported as such and not as incomplete settings.
        return read;
    }
    // Comparing sizes is enough, since the set holds distinct owners that find has recognised.
    // With three owners and rows for two of them, 2 != 3 and the load fails; with no owners and no
    // rows, 0 equals 0 and it succeeds. The owners argument must count the same records that find
    // can reach.
    if (accepted.size() != owners)
    {
        return Localization::Failure(CoreErrorCode::InvalidData, incomplete);
    }
    return CoreOk();
}

// Expects an INSERT made from BrowserColumns with exactly one leading column, the owner. Both
// browser tables fit that shape, so the caller chooses the table through sql alone.
CoreResult WriteBrowserSettings(WorkspaceRowWriter& writer, const std::string& sql, std::wstring_view owner,
                                const BrowserTransitionSettingsRecord& settings)
{
    return writer.Run(sql,
                      [&](SQLiteStatement& statement)
                      {
                          // Parameters are numbered from 1, unlike result columns, which start at
                          // 0. The owner takes parameter 1 and the 19 settings take 2 to 20, in
                          // the order of the map.
                          if (CoreResult bound = statement.BindText(1, owner); bound.Failed())
                          {
                              return bound;
                          }
                          return BrowserColumns().Bind(statement, settings, 2);
                      });
}

} // namespace

CoreResult LoadTransitionBoardRules(WorkspaceLoadContext& load)
{
    // The text depends on nothing but the map and constants, so it is built once. Ending the sort
    // with id makes the order repeatable even if two rules share the same collection and scene
    // pair.
    static const std::string sql = BoardRuleColumns().Select("core_transition_board_rules",
                                                             " ORDER BY collection_id, from_scene_id, to_scene_id, id");
    return ReadRecords(load, BoardRuleColumns(), sql, load.snapshot.transition_board_rules);
}

// Leaves the switchers in the snapshot without items. LoadAutoSwitcherItems looks its parents up
// there, so it has to run after this function, and after the scenes have been loaded as well.
CoreResult LoadTransitions(WorkspaceLoadContext& load)
{
    // Sorting is_default in descending order puts the default transition ahead of the others in
    // its collection, since a set flag is greater than 0. Name and then id decide the order of the
    // rest.
    static const std::string transitions = SavedTransitionColumns().Select(
        "core_saved_scene_transitions", " ORDER BY collection_id, is_default DESC, name, id");
    static const std::string switchers =
        SwitcherColumns().Select("core_auto_switchers", " ORDER BY collection_id, name, id");
    DomainSnapshot& s = load.snapshot;
    // The steps are lambdas so that each one sees what the earlier ones loaded. The browser step
    // depends on this twice: it looks owners up among the loaded transitions and takes their
    // number from the vector's size, which would still lack the new rows if it were computed up
    // front.
    return FirstFailure({
        [&] { return ReadRecords(load, SavedTransitionColumns(), transitions, s.saved_scene_transitions); },
        [&]
        {
            return LoadBrowserSettings(
                load, "core_saved_scene_transition_browser_settings", "transition_id", s.saved_scene_transitions.size(),
                [&](std::wstring_view id) -> BrowserTransitionSettingsRecord*
                {
                    // The returned pointer leads into an element of the vector. It stays usable
                    // because no transition is added during this step, and it is needed only while
                    // the current row is being read.
                    SavedSceneTransitionRecord* transition = load.FindLoaded(s.saved_scene_transitions, id);
                    return transition != nullptr ? &transition->browser : nullptr;
                },
                L"native.b861da05fe04f625", L"native.481e4b0e6d756acb");
        },
        [&] { return ReadRecords(load, SwitcherColumns(), switchers, s.auto_switchers); },
    });
}

CoreResult LoadAutoSwitcherItems(WorkspaceLoadContext& load)
{
    // Sorting by switcher and then display_order means that appending rows as they arrive leaves
    // each switcher's items in display order, with id settling ties. The two leading columns take
    // result positions 0 and 1.
    static const std::string items = ItemColumns().Select(
        "core_auto_switcher_items", " ORDER BY auto_switcher_id, display_order, id", {"id", "auto_switcher_id"});
    DomainSnapshot& s = load.snapshot;
    return FirstFailure({
        [&]
        {
            return ReadRows(load, items,
                            [&](const SQLiteStatement& statement)
                            {
                                // Kept as a named value because it is used twice, for finding the
                                // parent and for the item's own auto_switcher_id field.
                                const std::wstring switcherId = statement.ColumnText(1);
                                AutoSwitcherRecord* switcher = load.FindLoaded(s.auto_switchers, switcherId);
                                if (switcher == nullptr)
                                {
                                    return CoreFailure(CoreErrorCode::InvalidData,
                                                       L"Core Auto Switcher item references a missing Auto Switcher.");
                                }
                                // Column 2 is scene_id, the first column of ItemColumns. Checking
                                // it before the record is built means that an item with an unknown
                                // scene never gets into the snapshot.
                                if (load.FindLoaded(s.scenes, statement.ColumnText(2)) == nullptr)
                                {
                                    return CoreFailure(CoreErrorCode::InvalidData,
                                                       L"Core Auto Switcher item references a missing scene.");
                                }
                                AutoSwitcherItemRecord item;
                                // The two ids are not part of ItemColumns, so they are filled in
                                // by hand; Read then takes over at column 2. Without these lines
                                // the item would keep an empty id and the browser step below could
                                // not find it.
                                item.id = statement.ColumnText(0);
                                item.auto_switcher_id = switcherId;
                                ItemColumns().Read(statement, item, 2);
                                switcher->items.push_back(std::move(item));
                                return CoreOk();
                            });
        },
        [&]
        {
            // The browser table is keyed by item id alone, so the expected number of rows is the
            // sum over the switchers: two switchers with 3 and 2 items need 5 rows. Counting
            // happens inside this step because the items are appended by the one before it.
            std::size_t count = 0;
            for (const AutoSwitcherRecord& switcher : s.auto_switchers)
            {
                count += switcher.items.size();
            }
            return LoadBrowserSettings(
                load, "core_auto_switcher_item_browser_transition_settings", "item_id", count,
                [&](std::wstring_view id) -> BrowserTransitionSettingsRecord*
                {
                    // A settings row does not name its switcher, so the switchers are searched one
                    // after another and the first matching item is used. This relies on item ids
                    // being unique across switchers, not just within one.
                    for (AutoSwitcherRecord& switcher : s.auto_switchers)
                    {
                        if (AutoSwitcherItemRecord* item = FindById(switcher.items, id); item != nullptr)
                        {
                            return &item->transition.browser;
                        }
                    }
                    return nullptr;
                },
                L"native.da60e1258c9dd4bd", L"native.aa971ebd183519f3");
        },
    });
}

// Writes the rows of the switchers but not their items, which are left to WriteAutoSwitcherItems.
// Board rules come after the saved transitions because they refer to them through transition_id.
CoreResult WriteTransitions(WorkspaceRowWriter& writer, const DomainSnapshot& part)
{
    static const std::string transitions = SavedTransitionColumns().Insert("core_saved_scene_transitions", true);
    static const std::string browser =
        BrowserColumns().Insert("core_saved_scene_transition_browser_settings", false, {"transition_id"});
    static const std::string rules = BoardRuleColumns().Insert("core_transition_board_rules", true);
    static const std::string switchers = SwitcherColumns().Insert("core_auto_switchers", true);
    for (const SavedSceneTransitionRecord& transition : part.saved_scene_transitions)
    {
        if (CoreResult written = writer.Insert(transitions, SavedTransitionColumns(), transition); written.Failed())
        {
            return written;
        }
        // Done for each transition whatever its kind, including those that use no browser. Loading
        // demands one settings row per transition, so skipping the unused ones here would make the
        // next load fail as incomplete.
        if (CoreResult written = WriteBrowserSettings(writer, browser, transition.id, transition.browser);
            written.Failed())
        {
            return written;
        }
    }
    if (CoreResult written = WriteRecords(writer, rules, BoardRuleColumns(), part.transition_board_rules);
        written.Failed())
    {
        return written;
    }
    return WriteRecords(writer, switchers, SwitcherColumns(), part.auto_switchers);
}

CoreResult WriteAutoSwitcherItems(WorkspaceRowWriter& writer, const DomainSnapshot& part)
{
    // The leading columns make the parameter order id, auto_switcher_id and then the map, which is
    // why the bindings below use 1, 2 and 3. Changing this list means changing those numbers too.
    static const std::string items = ItemColumns().Insert("core_auto_switcher_items", true, {"id", "auto_switcher_id"});
    static const std::string browser =
        BrowserColumns().Insert("core_auto_switcher_item_browser_transition_settings", false, {"item_id"});
    for (const AutoSwitcherRecord& switcher : part.auto_switchers)
    {
        // An item's display_order is stored from its own field and not from its place in the
        // vector. Reordering the vector alone would therefore be lost on the next load, which
        // sorts by the stored number.
        for (const AutoSwitcherItemRecord& item : switcher.items)
        {
            // The item belongs to the switcher that holds it, whatever its own field says.
            if (CoreResult written = writer.Run(items,
                                                [&](SQLiteStatement& statement)
                                                {
                                                    return FirstFailure({
                                                        [&] { return statement.BindText(1, item.id); },
                                                        [&] { return statement.BindText(2, switcher.id); },
                                                        [&] { return ItemColumns().Bind(statement, item, 3); },
                                                    });
                                                });
                written.Failed())
            {
                return written;
            }
            // Each item gets its row even if its override is not a browser transition, because
            // LoadAutoSwitcherItems compares the number of rows with the number of items.
            if (CoreResult written = WriteBrowserSettings(writer, browser, item.id, item.transition.browser);
                written.Failed())
            {
                return written;
            }
        }
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
