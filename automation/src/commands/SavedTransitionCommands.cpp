// Saved transition controls: select, delete, quick marks and durations of one saved
// transition, running it, and the T-bar.

#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

namespace Orvex::Native::Automation
{

namespace
{

// Covers two groups: the commands that address a saved transition, and release and cancel, which
// end a T-bar movement without naming one. SavedTransitionControl and TransitionBarRelease keep
// the groups apart.
struct ControlIds
{
    std::uint32_t select = CommandIdOf(L"transition.saved.select");
    std::uint32_t quickSet = CommandIdOf(L"transition.saved.quick.set");
    std::uint32_t remove = CommandIdOf(L"transition.saved.delete");
    std::uint32_t duration = CommandIdOf(L"transition.saved.duration.set");
    std::uint32_t run = CommandIdOf(L"transition.saved.run");
    std::uint32_t quickRun = CommandIdOf(L"transition.saved.quick.run");
    std::uint32_t tbar = CommandIdOf(L"transition.saved.tbar.set");
    std::uint32_t release = CommandIdOf(L"transition.tbar.release");
    std::uint32_t cancel = CommandIdOf(L"transition.tbar.cancel");
};

const ControlIds& Ids()
{
    static const ControlIds ids;
    return ids;
}

constexpr std::uint32_t kCutKind = 1;
constexpr std::uint32_t kStingerKind = 6;

// Fills the target choices with active transitions of the context's collection, then drops those
// the command cannot act on. Select, delete, run and quick.set get no further filter.
void AppendControlTransitions(const FieldContext& context, LocalControlCommandField& field)
{
    const ControlIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.savedSceneTransitionCount; ++index)
    {
        const OrvexRuntimeCoreSavedSceneTransitionView& transition = view.savedSceneTransitions[index];
        if (!ViewEquals(transition.collectionId, context.collectionId) || transition.isActive == 0)
        {
            continue;
        }
        // A cut has no duration and no T-bar; a stinger plays through and has no T-bar.
        if ((id == ids.duration || id == ids.tbar) && transition.transitionKind == kCutKind)
        {
            continue;
        }
        if (id == ids.tbar && transition.transitionKind == kStingerKind)
        {
            continue;
        }
        // The quick run offers just the transitions already marked as quick, a mark that quick.set
        // can be used to change.
        if (id == ids.quickRun && transition.isQuickTransition == 0)
        {
            continue;
        }
        field.options.push_back({ViewText(transition.id), ViewText(transition.name), {}});
    }
}

// The studio action of the run commands and the T-bar; 0 for the others.
std::uint32_t StudioAction(std::uint32_t commandId) noexcept
{
    const ControlIds& ids = Ids();
    // A nonzero result also decides the payload layout: it takes integer slot 1 and moves the
    // duration to slot 2.
    return commandId == ids.run ? 5 : commandId == ids.quickRun ? 6 : commandId == ids.tbar ? 7
         : commandId == ids.release ? 3 : commandId == ids.cancel ? 4 : 0;
}

} // namespace

// Release and cancel are left out on purpose, as they have no transition field. The test against 0
// keeps an unset command id from matching a member that might hold 0.
bool SavedTransitionControl(std::uint32_t commandId) noexcept
{
    const ControlIds& ids = Ids();
    return commandId != 0 && (commandId == ids.select || commandId == ids.quickSet || commandId == ids.remove ||
                              commandId == ids.duration || commandId == ids.run || commandId == ids.quickRun ||
                              commandId == ids.tbar);
}

bool TransitionBarRelease(std::uint32_t commandId) noexcept
{
    const ControlIds& ids = Ids();
    return commandId != 0 && (commandId == ids.release || commandId == ids.cancel);
}

std::uint32_t SavedTransitionStudioAction(std::uint32_t commandId) noexcept
{
    return StudioAction(commandId);
}

bool SavedTransitionControlFields(FieldContext& context)
{
    if (!SavedTransitionControl(context.commandId))
    {
        return false;
    }
    const ControlIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    CommandFieldList& fields = context.fields;
    LocalControlCommandField& target = AddRequiredField(fields, "transitionId", L"automation.transition.target", "choice");
    // Run, quick run and T-bar may go without a transition, so the field is added as required and
    // then relaxed for these three.
    target.required = id != ids.run && id != ids.tbar && id != ids.quickRun;
    AppendControlTransitions(context, target);
    if (id == ids.tbar)
    {
        LocalControlCommandField& position = AddRequiredField(fields, "position", L"automation.transition.position", "number");
        position.maximum = 1;
    }
    // This block and the next both add durationMs, but their command ids do not overlap, so a
    // command gets the key at most once. Here the duration is optional and reaches 600000 ms, or
    // ten minutes.
    if (id == ids.run || id == ids.tbar)
    {
        LocalControlCommandField& duration = AddRequiredField(fields, "durationMs", L"automation.transition.durationMs", "integer");
        duration.required = false;
        duration.minimum = 1;
        duration.maximum = 600000;
    }
    if (id == ids.quickSet || id == ids.duration)
    {
        LocalControlCommandField& duration = AddRequiredField(
            fields, "durationMs", L"automation.transition.durationMs.WorkspaceCommandModel.WorkspaceControlFields", "integer");
        duration.maximum = 60000;
        // Quick.set may leave the duration out and defaults to 0, while duration.set requires at
        // least 1. Both stop at 60000 ms.
        if (id == ids.quickSet)
        {
            duration.required = false;
            duration.defaultValue = L"0";
        }
        else
        {
            duration.minimum = 1;
        }
    }
    if (id == ids.quickSet)
    {
        AddRequiredField(fields, "enabled", L"automation.transition.quickEnabled", "boolean").defaultValue = L"true";
    }
    return true;
}

// An empty optional means the command is not of this family; otherwise the bool comes from Finish.
std::optional<bool> SavedTransitionControlPayload(PayloadBuilder& builder)
{
    const std::uint32_t id = builder.commandId;
    // This test must come before the next one, because SavedTransitionControl rejects release and
    // cancel and the method would then return an empty optional for them.
    if (TransitionBarRelease(id))
    {
        builder.SetText(2, builder.collectionId);
        builder.SetInteger(1, StudioAction(id));
        return builder.Finish();
    }
    if (!SavedTransitionControl(id))
    {
        return std::nullopt;
    }
    builder.SetText(1, builder.ReadText("transitionId"));
    builder.SetText(2, builder.collectionId);
    const std::uint32_t action = StudioAction(id);
    if (builder.Has("durationMs"))
    {
        // Integer slot 1 belongs to the studio action when there is one. A run with 500 ms sends 5
        // in slot 1 and 500 in slot 2; duration.set has action 0 and sends 500 in slot 1. Without
        // a duration the slot is not written here.
        builder.SetInteger(action != 0 ? 2 : 1, builder.ReadInteger("durationMs"));
    }
    if (id == Ids().quickSet)
    {
        builder.SetFlag(builder.ReadRequiredBoolean("enabled") ? 1 : 0);
    }
    if (action != 0)
    {
        builder.SetInteger(1, action);
    }
    if (id == Ids().tbar)
    {
        // The position is fractional, from the field with maximum 1, so it travels in the record's
        // number member instead of an integer slot.
        builder.Record().number1 = builder.ReadRequiredNumber("position");
    }
    return builder.Finish();
}

} // namespace Orvex::Native::Automation
