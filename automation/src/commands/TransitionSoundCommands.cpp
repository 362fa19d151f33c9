/*
 * Describes the input fields of the transition sound commands and packs the given values into a
 * payload. Both functions look the command id up in the same table and report an id it lacks as
 * not theirs, with false or an empty optional.
 */
#include "automation/src/CommandRegistry.h"
#include "automation/src/commands/CommandFields.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"
#include "automation/src/sources/TransitionSoundChoices.h"

namespace Orvex::Native::Automation
{

// The targets and sounds are not in the workspace snapshot: the runtime lists them
// for the family and the collection.
bool TransitionSoundFields(FieldContext& context)
{
    const TransitionSoundCommand* row = FindTransitionSoundCommand(context.commandId);
    if (row == nullptr)
    {
        return false;
    }
    AddRequiredField(context.fields, "targetId", L"automation.transitionSound.target", "choice");
    if (row->needsSound)
    {
        AddRequiredField(context.fields, "soundId", L"automation.transitionSound.sound", "choice");
    }
    Core::Security::JsonValue choices;
    // Without a collection, or when the read fails, the command is still claimed: its fields stay,
    // with no choices appended.
    if (context.collectionId.empty() ||
        !ReadTransitionSoundChoices(context.registry.Runtime(), static_cast<OrvexRuntimeTransitionSoundFamily>(row->family),
                                    context.collectionId, choices))
    {
        return true;
    }
    // The fixed indexes need context.fields to be empty on entry, so that targetId is 0 and
    // soundId is 1.
    AppendTransitionSoundChoices(context.fields[0], choices, "targets");
    if (row->needsSound)
    {
        AppendTransitionSoundChoices(context.fields[1], choices, "sounds");
    }
    return true;
}

std::optional<bool> TransitionSoundPayload(PayloadBuilder& builder)
{
    if (FindTransitionSoundCommand(builder.commandId) == nullptr)
    {
        return std::nullopt;
    }
    builder.SetText(2, builder.collectionId);
    builder.SetText(1, builder.ReadText("targetId"));
    // Read for each command of the family, also one that offers no soundId field.
    builder.SetText(4, builder.ReadText("soundId"));
    return builder.Finish();
}

} // namespace Orvex::Native::Automation
