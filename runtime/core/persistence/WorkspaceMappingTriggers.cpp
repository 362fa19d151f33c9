// Triggers with their actions and the actions' command parameters.
#include "runtime/core/persistence/SettingValueColumns.h"
#include "runtime/core/persistence/WorkspaceMapping.h"

namespace Orvex::Native::Core
{
namespace
{

// Covers the whole trigger row, so the generic helpers can load and store it. Actions are held in
// their own table and are added to the trigger afterwards by LoadTriggerActions.
const ColumnMap<TriggerRecord>& TriggerColumns()
{
    using R = TriggerRecord;
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Text("id", &R::id)
                                        .Text("collection_id", &R::collection_id)
                                        .Text("name", &R::name)
                                        .Code("scope_kind", &R::scope_kind)
                                        .Text("scope_id", &R::scope_id)
                                        .Text("scope_scene_id", &R::scope_scene_id)
                                        .Text("scope_source_definition_id", &R::scope_source_definition_id)
                                        .Code("event_kind", &R::event_kind)
                                        .Flag("is_enabled", &R::is_enabled)
                                        .Unsigned("delay_ms", &R::delay_ms)
                                        .Unsigned("cooldown_ms", &R::cooldown_ms)
                                        .Flag("stop_when_scope_inactive", &R::stop_when_scope_inactive)
                                        .Int64("display_order", &R::display_order)
                                        .Unsigned("event_time_ms", &R::event_time_ms);
    return map;
}

// The action's columns after its id and trigger id.
const ColumnMap<TriggerActionRecord>& ActionColumns()
{
    using R = TriggerActionRecord;
    // The order must match the hand-written SELECT in LoadTriggerActions, where action_kind is
    // result column 2 and command_id is column 10. Read goes by position, so a column added or
    // moved here without the same edit there would put values into the wrong members.
    static const ColumnMap<R> map = ColumnMap<R>()
                                        .Code("action_kind", &R::action_kind)
                                        .Int64("display_order", &R::display_order)
                                        .Flag("is_enabled", &R::is_enabled)
                                        .Unsigned("delay_ms", &R::delay_ms)
                                        .Text("target_scene_id", &R::target_scene_id)
                                        .Text("target_scene_item_id", &R::target_scene_item_id)
                                        .Text("target_source_definition_id", &R::target_source_definition_id)
                                        .Text("target_auto_switcher_id", &R::target_auto_switcher_id)
                                        .Text("command_id", &R::command_id);
    return map;
}

// Parameter rows name only their action, so the triggers are searched in turn until one holds the
// id; null means that none does. The pointer leads into a trigger's actions vector and becomes
// invalid if that vector grows.
TriggerActionRecord* FindAction(std::vector<TriggerRecord>& triggers, std::wstring_view id)
{
    for (TriggerRecord& trigger : triggers)
    {
        if (TriggerActionRecord* action = FindById(trigger.actions, id); action != nullptr)
        {
            return action;
        }
    }
    return nullptr;
}

} // namespace

CoreResult LoadTriggers(WorkspaceLoadContext& load)
{
    // Within a collection the triggers are grouped by scope and then follow display_order, with id
    // as the tie-breaker, so the loaded order is repeatable.
    static const std::string sql =
        TriggerColumns().Select("core_triggers", " ORDER BY collection_id, scope_kind, scope_id, display_order, id");
    return ReadRecords(load, TriggerColumns(), sql, load.snapshot.triggers);
}

// Needs the triggers in the snapshot already, because actions are attached to them and a row
// without its trigger is rejected. The parameters in turn need the actions, which fixes the order
// of the two steps.
CoreResult LoadTriggerActions(WorkspaceLoadContext& load)
{
    static const std::string actions =
        "SELECT id, trigger_id, action_kind, display_order, is_enabled, delay_ms, target_scene_id, "
        "target_scene_item_id, target_source_definition_id, target_auto_switcher_id, command_id FROM "
        "core_trigger_actions ORDER BY trigger_id, display_order, id;";
    return FirstFailure({
        [&]
        {
            return ReadRows(load, actions,
                            [&](const SQLiteStatement& statement)
                            {
                                const std::wstring triggerId = statement.ColumnText(1);
                                // The parent is looked up before anything is built, so a row that
                                // fails this test leaves the snapshot unchanged. The failure
                                // carries the missing trigger's id to help locate the bad row.
                                TriggerRecord* trigger = load.FindLoaded(load.snapshot.triggers, triggerId);
                                if (trigger == nullptr)
                                {
                                    return CoreFailure(CoreErrorCode::InvalidData,
                                                       L"Core Trigger action references a missing Trigger.", triggerId);
                                }
                                TriggerActionRecord action;
                                // id and trigger_id are outside ActionColumns and are set by hand,
                                // which is why Read starts at column 2. The id is needed right
                                // away: the second step finds the action by it.
                                action.id = statement.ColumnText(0);
                                action.trigger_id = triggerId;
                                ActionColumns().Read(statement, action, 2);
                                trigger->actions.push_back(std::move(action));
                                return CoreOk();
                            });
        },
        [&]
        {
            // display_order is used for sorting but not selected, since the record has no need of
            // it here: the position in command_parameters carries the order. parameter_key settles
            // ties.
            return ReadRows(
                load,
                "SELECT action_id, parameter_key, value_kind, boolean_value, int64_value, double_value, text_value "
                "FROM core_trigger_action_command_parameters ORDER BY action_id, display_order, parameter_key;",
                [&](const SQLiteStatement& statement)
                {
                    const std::wstring actionId = statement.ColumnText(0);
                    // Safe to hold while the row is handled, as this step appends to the action's
                    // parameters and never to a trigger's actions.
                    TriggerActionRecord* action = FindAction(load.snapshot.triggers, actionId);
                    if (action == nullptr)
                    {
                        return CoreFailure(CoreErrorCode::InvalidData,
                                           L"Core Trigger command parameter references a missing Trigger action.",
                                           actionId);
                    }
                    // All five members as stored: a parameter keeps what its row holds.
                    TriggerCommandParameterRecord parameter;
                    parameter.parameter_key = statement.ColumnText(1);
                    parameter.value.kind = static_cast<SettingValueKind>(statement.ColumnInt(2));
                    parameter.value.booleanValue = statement.ColumnInt(3) != 0;
                    parameter.value.int64Value = statement.ColumnInt64(4);
                    parameter.value.doubleValue = statement.ColumnDouble(5);
                    parameter.value.textValue = statement.ColumnText(6);
                    action->command_parameters.push_back(std::move(parameter));
                    return CoreOk();
                });
        },
    });
}

CoreResult WriteTriggers(WorkspaceRowWriter& writer, const DomainSnapshot& part)
{
    static const std::string sql = TriggerColumns().Insert("core_triggers", true);
    return WriteRecords(writer, sql, TriggerColumns(), part.triggers);
}

// Stores actions and parameters only; the trigger rows themselves are written by WriteTriggers.
// Parameters follow directly after the action that owns them.
CoreResult WriteTriggerActions(WorkspaceRowWriter& writer, const DomainSnapshot& part)
{
    static const std::string actions = ActionColumns().Insert("core_trigger_actions", true, {"id", "trigger_id"});
    // Nine columns but eight parameters: SQLite fills updated_utc itself with the current UTC
    // time, to the millisecond. The column order decides the binding numbers below, with the value
    // in 3 to 7 and display_order in 8.
    static const std::string parameters =
        "INSERT INTO core_trigger_action_command_parameters(action_id, parameter_key, value_kind, boolean_value, "
        "int64_value, double_value, text_value, display_order, updated_utc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
        "strftime('%Y-%m-%dT%H:%M:%fZ','now'));";
    for (const TriggerRecord& trigger : part.triggers)
    {
        for (const TriggerActionRecord& action : trigger.actions)
        {
            // The action belongs to the trigger that holds it, whatever its own field says.
            if (CoreResult written =
                    writer.Run(actions,
                               [&](SQLiteStatement& statement)
                               {
                                   if (CoreResult bound = statement.BindText(1, action.id); bound.Failed())
                                   {
                                       return bound;
                                   }
                                   if (CoreResult bound = statement.BindText(2, trigger.id); bound.Failed())
                                   {
                                       return bound;
                                   }
                                   // The ids occupy parameters 1 and 2, so the nine mapped columns
                                   // take 3 to 11.
                                   return ActionColumns().Bind(statement, action, 3);
                               });
                written.Failed())
            {
                return written;
            }
            // The index is needed because it is stored as the display order. Three parameters get
            // 0, 1 and 2, and the sorted read brings them back in the same sequence, so moving an
            // entry in the vector is enough to reorder it.
            for (std::size_t position = 0; position < action.command_parameters.size(); ++position)
            {
                const TriggerCommandParameterRecord& parameter = action.command_parameters[position];
                if (CoreResult written =
                        writer.Run(parameters,
                                   [&](SQLiteStatement& statement)
                                   {
                                       // BindSettingValue starts at 3 and has to fill the five
                                       // places for kind, boolean, integer, double and text, since
                                       // the next explicit binding is 8. The owner is taken from
                                       // the enclosing action, so a parameter needs no action id
                                       // of its own.
                                       return FirstFailure({
                                           [&] { return statement.BindText(1, action.id); },
                                           [&] { return statement.BindText(2, parameter.parameter_key); },
                                           [&] { return BindSettingValue(statement, 3, parameter.value); },
                                           [&] { return statement.BindInt64(8, static_cast<std::int64_t>(position)); },
                                       });
                                   });
                    written.Failed())
                {
                    return written;
                }
            }
        }
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
