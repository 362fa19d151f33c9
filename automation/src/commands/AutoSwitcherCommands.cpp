// Automatic switchers: reading their configuration and state, editing a sequence and
// its items, and the fields of starting one.

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <algorithm>
#include <map>

namespace Orvex::Native::Automation
{

namespace
{

// Command ids looked up by name in one place, so that the branches below compare numbers.
struct SwitcherIds
{
    std::uint32_t config = CommandIdOf(L"auto_switcher.config.get");
    std::uint32_t status = CommandIdOf(L"auto_switcher.status.get");
    std::uint32_t create = CommandIdOf(L"auto_switcher.create");
    std::uint32_t update = CommandIdOf(L"auto_switcher.update");
    std::uint32_t itemAdd = CommandIdOf(L"auto_switcher.item.add");
    std::uint32_t itemUpdate = CommandIdOf(L"auto_switcher.item.update");
    std::uint32_t itemMove = CommandIdOf(L"auto_switcher.item.order.move");
    std::uint32_t start = CommandIdOf(L"auto_switcher.start");
};

const SwitcherIds& Ids()
{
    // Built on the first call and shared afterwards; C++ lets just one thread run this
    // initialization while others wait.
    static const SwitcherIds ids;
    return ids;
}

// A yes/no setting that travels in two parts: its value in the flag or an integer slot, and its
// mask bit in the word of specified settings. The bit is what tells "set to off" from "not
// mentioned".
struct Toggle
{
    const char* key;
    const wchar_t* labelKey;
    std::uint32_t mask;
    // 0 the flag, else the integer.
    int integer;
};
// The bits leave out 0x01 for the name and 0x20 for the run trigger, which AutoSwitcherPayload
// sets itself. Integers 1 to 3 are used here; the trigger takes 4 and the word of specified
// settings 5.
constexpr Toggle kAutoSwitcherToggles[] = {
    {"loop", L"automation.autoSwitcher.loop", 0x02, 0},
    {"startFromSelected", L"automation.autoSwitcher.startFromSelected", 0x04, 1},
    {"clearOverlay", L"automation.autoSwitcher.clearOverlay", 0x08, 2},
    {"clearUnderlay", L"automation.autoSwitcher.clearUnderlay", 0x10, 3},
};
// Items number their bits separately: 0x04 is "enabled" here but "startFromSelected" above. The
// payload itself sets 0x01 for the scene, 0x02 for the transition and 0x80 for the display type.
constexpr Toggle kAutoSwitcherItemToggles[] = {
    {"enabled", L"automation.autoSwitcher.itemEnabled", 0x04, 0},
    {"startingPositionEnabled", L"automation.autoSwitcher.itemStartEnabled", 0x08, 1},
};

struct ItemTime
{
    const char* key;
    const wchar_t* labelKey;
    std::uint32_t mask;
    double minimum;
    double maximum;
    int integer;
};
// AppendItemSettings takes the bounds from here, AutoSwitcherPayload the bit and the integer slot.
// Slot 1 already belongs to startingPositionEnabled and 5 to the display type.
constexpr ItemTime kAutoSwitcherItemTimes[] = {
    {"startingPositionMilliseconds", L"automation.autoSwitcher.itemStartTime", 0x10, 0, 3600000, 2},
    {"durationMilliseconds", L"automation.autoSwitcher.itemDuration", 0x20, 100, 3600000, 3},
    {"transitionDurationMilliseconds", L"automation.autoSwitcher.itemTransitionDuration", 0x40, 0, 60000, 4},
};

// The values must stay single digits, since the payload converts only the first character: "3"
// gives 3, but "12" would give 1.
constexpr std::pair<const wchar_t*, const wchar_t*> kAutoSwitcherItemDisplays[] = {
    {L"1", L"automation.autoSwitcher.itemDisplayNormal"},
    {L"2", L"automation.autoSwitcher.itemDisplayPreview"},
    {L"3", L"automation.autoSwitcher.itemDisplayOverlay"},
    {L"4", L"automation.autoSwitcher.itemDisplayUnderlay"},
};

bool IsAutoSwitcherCommand(std::uint32_t commandId) noexcept
{
    // Returns before the comparison with Ids().start, so a zero id never counts as a match.
    if (commandId == 0)
    {
        return false;
    }
    const std::uint32_t operation = Operation(commandId);
    return (operation >= 164 && operation <= 167) || commandId == Ids().start;
}

// An optional choice whose empty first value says what leaving it out means.
LocalControlCommandField& AddLeading(CommandFieldList& fields, std::string key, std::wstring_view labelKey,
                                     std::string type, bool adds)
{
    LocalControlCommandField& field = AddOptionalField(fields, std::move(key), labelKey, std::move(type));
    field.options.push_back({L"",
                             AutomationUiMessage(adds ? L"automation.autoSwitcher.defaultValue.WorkspaceCommandModel.WorkspaceControlFields"
                                                      : L"automation.autoSwitcher.keepValue.WorkspaceCommandModel.WorkspaceControlFields"),
                             {}});
    // A boolean gets its values here. For a choice the caller appends its own options afterwards,
    // so the leading one stays first in both cases.
    if (field.type == "boolean")
    {
        for (LocalControlCommandOption& option : BooleanOptions())
        {
            field.options.push_back(std::move(option));
        }
    }
    return field;
}

void AppendSwitchers(const FieldContext& context, LocalControlCommandField& field)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.autoSwitcherCount; ++index)
    {
        const OrvexRuntimeCoreAutoSwitcherView& switcher = view.autoSwitchers[index];
        // Rows of other collections are skipped, so only switchers of the command's own collection
        // are offered.
        if (ViewEquals(switcher.collectionId, context.collectionId))
        {
            field.options.push_back({ViewText(switcher.id), ViewText(switcher.name), {}});
        }
    }
}

// Every item of the collection's switchers whose scene is the collection's.
void AppendItems(const FieldContext& context, LocalControlCommandField& field, bool enabledOnly)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    // One pass builds a table from scene id to name, so that each item needs a lookup instead of a
    // scan of the scenes. It also serves as the filter: an item whose scene is not in it is left
    // out.
    std::map<std::wstring, std::wstring> scenes;
    for (std::uint64_t index = 0; index < view.sceneCount; ++index)
    {
        if (ViewEquals(view.scenes[index].collectionId, context.collectionId))
        {
            scenes.emplace(ViewText(view.scenes[index].id), ViewText(view.scenes[index].name));
        }
    }
    for (std::uint64_t index = 0; index < view.autoSwitcherCount; ++index)
    {
        const OrvexRuntimeCoreAutoSwitcherView& switcher = view.autoSwitchers[index];
        if (!ViewEquals(switcher.collectionId, context.collectionId))
        {
            continue;
        }
        for (std::uint64_t item = 0; item < switcher.itemCount; ++item)
        {
            const OrvexRuntimeCoreAutoSwitcherItemView& row = switcher.items[item];
            const auto scene = scenes.find(ViewText(row.sceneId));
            if (scene != scenes.end() && (!enabledOnly || row.enabled != 0))
            {
                // An item is labelled by its switcher and scene, such as "Main / Intro". Two items
                // of one switcher with the same scene share a label and differ only in their
                // value.
                field.options.push_back({ViewText(row.id), ViewText(switcher.name) + L" / " + scene->second, {}});
            }
        }
    }
}

void AppendItemSettings(FieldContext& context, bool adds)
{
    CommandFieldList& fields = context.fields;
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    LocalControlCommandField& scene = AddRequiredField(fields, "sceneId", L"automation.autoSwitcher.itemScene", "choice");
    // A new item needs a scene; an update may leave it out, and the payload then does not mark the
    // scene as specified.
    scene.required = adds;
    for (std::uint64_t index = 0; index < view.sceneCount; ++index)
    {
        if (ViewEquals(view.scenes[index].collectionId, context.collectionId))
        {
            scene.options.push_back({ViewText(view.scenes[index].id), ViewText(view.scenes[index].name), {}});
        }
    }
    // Equal names are ordered by id, so scenes that share a name keep the same order whatever
    // order the snapshot has.
    std::stable_sort(scene.options.begin(), scene.options.end(), [](const auto& left, const auto& right)
                     { return left.label != right.label ? left.label < right.label : left.value < right.value; });
    LocalControlCommandField& transition =
        AddOptionalField(fields, "transitionId", L"automation.autoSwitcher.itemTransition", "choice");
    for (std::uint64_t index = 0; index < view.savedSceneTransitionCount; ++index)
    {
        const OrvexRuntimeCoreSavedSceneTransitionView& row = view.savedSceneTransitions[index];
        // Inactive transitions are not offered, even when they belong to the collection.
        if (row.isActive != 0 && ViewEquals(row.collectionId, context.collectionId))
        {
            transition.options.push_back({ViewText(row.id), ViewText(row.name), {}});
        }
    }
    // Clearing needs a field of its own, because an empty transitionId already means that the
    // transition is not mentioned.
    AddLeading(fields, "clearTransition", L"automation.autoSwitcher.itemClearTransition", "boolean", adds);
    for (const Toggle& toggle : kAutoSwitcherItemToggles)
    {
        AddLeading(fields, toggle.key, toggle.labelKey, "boolean", adds);
    }
    for (const ItemTime& time : kAutoSwitcherItemTimes)
    {
        LocalControlCommandField& field = AddOptionalField(fields, time.key, time.labelKey, "integer");
        field.minimum = time.minimum;
        field.maximum = time.maximum;
    }
    LocalControlCommandField& display =
        AddLeading(fields, "displayType", L"automation.autoSwitcher.itemDisplay", "choice", adds);
    for (const auto& [value, labelKey] : kAutoSwitcherItemDisplays)
    {
        display.options.push_back({value, AutomationUiMessage(labelKey), {}});
    }
}

void SetToggle(PayloadBuilder& builder, const Toggle& toggle, std::uint32_t& specified)
{
    // A missing key leaves both the value and the bit untouched. With startFromSelected given as
    // false, integer 1 becomes 0 and the word gains 0x04, so the setting is reported as switched
    // off.
    if (!builder.Has(toggle.key))
    {
        return;
    }
    const std::uint32_t value = builder.ReadRequiredBoolean(toggle.key) ? 1 : 0;
    if (toggle.integer == 0)
    {
        builder.SetFlag(value);
    }
    else
    {
        builder.SetInteger(toggle.integer, value);
    }
    specified |= toggle.mask;
}

} // namespace

// False means that the command belongs to another family and no field was added. True means it was
// handled here, even if it takes no fields, as with the status command.
bool AutoSwitcherFields(FieldContext& context)
{
    if (!IsAutoSwitcherCommand(context.commandId))
    {
        return false;
    }
    const SwitcherIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    // Start gets 0 so that it cannot enter the branch for operation 166; it is recognized by its
    // id alone.
    const std::uint32_t operation = id == ids.start ? 0 : Operation(id);
    CommandFieldList& fields = context.fields;
    if (id == ids.status)
    {
        return true;
    }
    if (id == ids.config)
    {
        AppendSwitchers(context, AddOptionalField(fields, "autoSwitcherId", L"automation.autoSwitcher.target", "choice"));
        LocalControlCommandField& offset = AddOptionalField(fields, "offset", L"automation.autoSwitcher.offset", "integer");
        offset.defaultValue = L"0";
        offset.maximum = 100000;
        return true;
    }
    // Decides what the leading options say: the default when something is created, keeping the
    // present value when it is changed.
    const bool adds = id == ids.create || id == ids.itemAdd;
    // A switcher being created has no id to choose yet; the other commands that get this far must
    // name their target.
    if (!(operation == 166 && id == ids.create))
    {
        AppendSwitchers(context, AddRequiredField(fields, "autoSwitcherId", L"automation.autoSwitcher.target", "choice"));
    }
    if (id == ids.start)
    {
        LocalControlCommandField& first =
            AddOptionalField(fields, "firstItemId", L"automation.autoSwitcher.firstItem", "choice");
        first.options.push_back({L"", AutomationUiMessage(L"automation.autoSwitcher.firstEnabled"), {}});
        // Only enabled items are offered as the first one, while the item commands below list
        // disabled items too, so that these can still be edited.
        AppendItems(context, first, true);
        return true;
    }
    if (operation == 166)
    {
        // Other commands of operation 166 need nothing beyond the switcher chosen above.
        if (id == ids.create || id == ids.update)
        {
            LocalControlCommandField& name = AddRequiredField(fields, "name", L"automation.autoSwitcher.name", "text");
            // The field is added as required and relaxed for an update, where leaving the name out
            // keeps it unmarked.
            name.required = id == ids.create;
            name.maxLength = 128;
            for (const Toggle& toggle : kAutoSwitcherToggles)
            {
                AddLeading(fields, toggle.key, toggle.labelKey, "boolean", adds);
            }
            LocalControlCommandField& trigger =
                AddLeading(fields, "runTrigger", L"automation.autoSwitcher.runTrigger", "choice", adds);
            trigger.options.push_back({L"0", AutomationUiMessage(L"automation.autoSwitcher.manual"), {}});
            trigger.options.push_back({L"1", AutomationUiMessage(L"automation.autoSwitcher.withOutputStart"), {}});
            trigger.options.push_back({L"2", AutomationUiMessage(L"automation.autoSwitcher.beforeOutputEnd"), {}});
        }
        return true;
    }
    // Adding is the one item command without an existing item to point to.
    if (id != ids.itemAdd)
    {
        AppendItems(context, AddRequiredField(fields, "autoSwitcherItemId", L"automation.autoSwitcher.itemTarget", "choice"),
                    false);
    }
    if (id == ids.itemMove)
    {
        AddRequiredField(fields, "position", L"automation.autoSwitcher.itemPosition", "integer").maximum = 100000;
    }
    if (id == ids.itemAdd || id == ids.itemUpdate)
    {
        AppendItemSettings(context, adds);
    }
    return true;
}

// No value means that the payload is not built here, which includes start although
// AutoSwitcherFields describes its fields. Otherwise the result is what Finish or Refuse returns.
std::optional<bool> AutoSwitcherPayload(PayloadBuilder& builder)
{
    if (!IsAutoSwitcherCommand(builder.commandId) || builder.commandId == Ids().start)
    {
        return std::nullopt;
    }
    const std::uint32_t operation = Operation(builder.commandId);
    // The collection goes into text 2 and a chosen switcher into text 1 for each operation handled
    // here; the other slots change meaning with the operation.
    builder.SetText(2, builder.collectionId);
    const std::wstring switcher = builder.ReadText("autoSwitcherId");
    if (operation == 164 || operation == 165)
    {
        if (!switcher.empty())
        {
            builder.SetText(1, switcher);
        }
        builder.SetInteger(1, builder.ReadInteger("offset"));
        return builder.Finish();
    }
    // Collects one bit for each setting the caller mentioned. An update with a name and loop set
    // to false ends with 0x01 | 0x02 = 0x03 and a flag of 0.
    std::uint32_t specified = 0;
    if (operation == 166)
    {
        if (!switcher.empty())
        {
            builder.SetText(1, switcher);
        }
        const std::wstring name = builder.ReadText("name");
        // An empty name is treated as not given, so an update cannot blank it.
        if (!name.empty())
        {
            builder.SetText(3, name);
            specified |= 0x01;
        }
        for (const Toggle& toggle : kAutoSwitcherToggles)
        {
            SetToggle(builder, toggle, specified);
        }
        const std::wstring trigger = builder.ReadText("runTrigger");
        if (!trigger.empty())
        {
            // Any text other than "1" or "2" is sent as 0, and the bit is set for it as well.
            builder.SetInteger(4, trigger == L"1" ? 1 : trigger == L"2" ? 2 : 0);
            specified |= 0x20;
        }
        // Written last, when each setting above has had its chance to add a bit. Items use integer
        // 7 for the same word, as 5 holds their display type.
        builder.SetInteger(5, specified);
        return builder.Finish();
    }
    builder.SetText(1, switcher);
    if (const std::wstring item = builder.ReadText("autoSwitcherItemId"); !item.empty())
    {
        builder.SetText(4, item);
    }
    if (const std::wstring scene = builder.ReadText("sceneId"); !scene.empty())
    {
        builder.SetText(5, scene);
        specified |= 0x01;
    }
    const std::wstring transition = builder.ReadText("transitionId");
    // The presence check comes first because the field is optional. An explicit false counts the
    // same as leaving it out.
    const bool clear = builder.Has("clearTransition") && builder.ReadRequiredBoolean("clearTransition");
    // Naming a transition and clearing it contradict each other, so the command is refused instead
    // of one of them winning silently.
    if (clear && !transition.empty())
    {
        return builder.Refuse(L"automation.autoSwitcher.itemTransitionConflict");
    }
    if (clear || !transition.empty())
    {
        // After the check above, clearing means that the text is empty. Empty text with bit 0x02
        // removes the transition; without the bit it would count as not mentioned.
        builder.SetText(6, transition);
        specified |= 0x02;
    }
    for (const Toggle& toggle : kAutoSwitcherItemToggles)
    {
        SetToggle(builder, toggle, specified);
    }
    for (const ItemTime& time : kAutoSwitcherItemTimes)
    {
        // Checked by presence and not by value, because 0 is a valid start time and transition
        // duration and must still set its bit.
        if (builder.Has(time.key))
        {
            builder.SetInteger(time.integer, builder.ReadInteger(time.key));
            specified |= time.mask;
        }
    }
    const std::wstring display = builder.ReadText("displayType");
    for (const auto& [value, labelKey] : kAutoSwitcherItemDisplays)
    {
        // Text that matches none of the listed values leaves both integer 5 and bit 0x80 unset.
        if (display == value)
        {
            builder.SetInteger(5, static_cast<std::uint32_t>(value[0] - L'0'));
            specified |= 0x80;
        }
    }
    // The position has no bit in the word; it is written for each item command, although only the
    // move command offers the field.
    builder.SetInteger(6, builder.ReadInteger("position"));
    // An item update with a scene and a duration of 5000 puts 5000 into integer 3 and 0x01 | 0x20
    // = 0x21 here.
    builder.SetInteger(7, specified);
    return builder.Finish();
}

} // namespace Orvex::Native::Automation
