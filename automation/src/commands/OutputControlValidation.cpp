// The checks a finished output profile, render profile or component preset payload
// passes before it runs: which texts are present, their lengths, the collection, the
// action codes and the number of transport settings.

#include "automation/src/commands/ChoiceTexts.h"
#include "automation/src/commands/DomainMutationMembers.h"
#include "automation/src/commands/OutputProfileCommands.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

namespace Orvex::Native::Automation
{

namespace
{

using Payload = OrvexAutomationCoreDomainMutationPayload;

// The wide text of a terminated UTF-16 text; none for a null pointer.
std::optional<std::wstring> Read(const OrvexAutomationChar16* text)
{
    if (text == nullptr)
    {
        return std::nullopt;
    }
    const OrvexRuntimeTextView view{sizeof(OrvexRuntimeTextView), 0, text, std::char_traits<char16_t>::length(text)};
    return ViewText(view);
}

// Null and empty both come back as an empty string. Checks that demand an absent text therefore
// compare the pointer itself, since an empty text would not count as absent there.
std::wstring Value(const OrvexAutomationChar16* text)
{
    return Read(text).value_or(std::wstring());
}

// 1 to 512 characters.
bool Bounded(const OrvexAutomationChar16* text)
{
    const std::wstring value = Value(text);
    return !value.empty() && value.size() <= 512;
}

// An empty text fails even when the collection is empty too, so two missing ids never pass as
// equal.
bool InCollection(const OrvexAutomationChar16* text, std::wstring_view collection)
{
    const std::wstring value = Value(text);
    return !value.empty() && value == collection;
}

// Values 1 to 9: the flag is value 1, integer N is value N + 1.
std::uint32_t Word(const Payload& payload, int value) noexcept
{
    // Word(payload, 2) thus reads integer 1, the slot written by SetInteger(1, ...).
    return value == 1 ? MutationFlag(payload) : MutationInteger(payload, value - 1);
}

struct ValidationIds
{
    std::uint32_t renderCreate = CommandIdOf(L"output.renderProfile.create");
    std::uint32_t renderList = CommandIdOf(L"output.renderProfile.list");
    std::uint32_t presetCreate = CommandIdOf(L"output.componentPreset.create");
    std::uint32_t presetList = CommandIdOf(L"output.componentPreset.list");
    std::uint32_t create = CommandIdOf(L"output.profile.create");
    std::uint32_t broadcastCreate = CommandIdOf(L"output.profile.broadcast.create");
    std::uint32_t deckLinkDevices = CommandIdOf(L"output.profile.deckLink.devices.get");
    std::uint32_t trackAdd = CommandIdOf(L"output.profile.audioTrack.add");
    std::uint32_t trackSet = CommandIdOf(L"output.profile.audioTrack.set");
    std::uint32_t trackRemove = CommandIdOf(L"output.profile.audioTrack.remove");
    std::uint32_t selection = CommandIdOf(L"output.profile.selection.set");
    std::uint32_t list = CommandIdOf(L"output.profile.list");
    std::uint32_t status = CommandIdOf(L"output.status.get");
};

const ValidationIds& Ids()
{
    static const ValidationIds ids;
    return ids;
}

// Create must carry a name in text 3 and no id, list must carry no id, and every other command of
// the operation needs an id in text 1. Text 2, compared with the collection for output profiles,
// must be null here.
bool RenderProfile(std::uint32_t id, const Payload& payload)
{
    const ValidationIds& ids = Ids();
    if (payload.textCount != 0 || payload.settingCount != 0 || payload.text2 != nullptr)
    {
        return false;
    }
    if (id == ids.renderCreate)
    {
        return payload.text1 == nullptr && Bounded(payload.text3);
    }
    if (id == ids.renderList)
    {
        // The value is unsigned, so only the upper limit needs a test; 0 passes.
        return Word(payload, 2) <= 1000000 && payload.text1 == nullptr;
    }
    return Bounded(payload.text1);
}

// Follows the pattern of RenderProfile, but value 2 must be a kind that has a name. This moves the
// limited number of the list command to value 3.
bool ComponentPreset(std::uint32_t id, const Payload& payload)
{
    const ValidationIds& ids = Ids();
    if (payload.textCount != 0 || payload.settingCount != 0 || payload.text2 != nullptr ||
        ComponentPresetKindName(Word(payload, 2)).empty())
    {
        return false;
    }
    if (id == ids.presetCreate)
    {
        // Text 4 has to be present, but unlike the name it has no upper length here.
        return payload.text1 == nullptr && Bounded(payload.text3) && !Value(payload.text4).empty();
    }
    if (id == ids.presetList)
    {
        return Word(payload, 3) <= 1000000 && payload.text1 == nullptr;
    }
    return Bounded(payload.text1);
}

// The number of transport settings each family takes: one per option it has.
bool TransportCount(std::uint32_t family, const Payload& payload) noexcept
{
    // The family is the index, so it must lie between 1 and 4; the caller rules out 0 by testing
    // the family first. Family 2, for example, takes 1 to 6 settings.
    constexpr std::uint64_t most[] = {0, 16, 6, 7, 3};
    return payload.settings != nullptr && payload.settingCount >= 1 && payload.settingCount <= most[family];
}

bool ProfileEdit(std::uint32_t id, const Payload& payload, std::wstring_view collection)
{
    const ValidationIds& ids = Ids();
    // Stays true for an edit that concerns neither an audio track nor a transport; such a command
    // needs only the right collection and a profile id.
    bool own = true;
    if (id == ids.trackAdd || id == ids.trackSet || id == ids.trackRemove)
    {
        // The action in the payload must agree with the command: a track set passes with value 2
        // and fails with 3, the code of a removal.
        own = Word(payload, 2) == (id == ids.trackAdd ? 1u : id == ids.trackSet ? 2u : 3u);
    }
    else if (const std::uint32_t family = OutputTransportCommandFamily(id))
    {
        own = TransportCount(family, payload);
    }
    return own && InCollection(payload.text2, collection) && Bounded(payload.text1);
}

} // namespace

// False means the payload breaks a rule; an empty result means that no rule here covers the
// command. The operation is looked at first, then single commands, and creation is settled before
// the general test for commands that target a profile.
std::optional<bool> ValidateOutputControlPayload(std::uint32_t commandId, const Payload& payload,
                                                 std::wstring_view collection)
{
    const ValidationIds& ids = Ids();
    const std::uint32_t operation = Operation(commandId);
    if (operation == 158)
    {
        return RenderProfile(commandId, payload);
    }
    if (operation == 159)
    {
        return ComponentPreset(commandId, payload);
    }
    if (commandId == ids.create || commandId == ids.broadcastCreate)
    {
        if (!InCollection(payload.text2, collection) || !Bounded(payload.text3) || payload.textCount != 0)
        {
            return false;
        }
        // A plain create must not carry text 1. The broadcast variant needs it, together with
        // value 2 set to 1.
        return commandId == ids.create ? payload.text1 == nullptr : Word(payload, 2) == 1 && Bounded(payload.text1);
    }
    if (commandId == ids.deckLinkDevices)
    {
        return InCollection(payload.text2, collection);
    }
    if (TargetsOutputProfile(commandId))
    {
        return ProfileEdit(commandId, payload, collection);
    }
    if (commandId == ids.selection || commandId == ids.list || commandId == ids.status)
    {
        if (!InCollection(payload.text2, collection) || !Bounded(payload.text1))
        {
            return false;
        }
        // Selection needs text 4 and a flag of 0 or 1, while list and status only have value 2
        // limited.
        return commandId == ids.selection ? Bounded(payload.text4) && Word(payload, 1) <= 1
                                          : Word(payload, 2) <= 1000000;
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Automation
