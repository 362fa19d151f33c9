// The transition board: a collection's rules choosing the transition between a pair
// of scenes, its enabled switch and its archive text.

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"

#include <map>

namespace Orvex::Native::Automation
{

namespace
{

// Builds the forms and payloads for the transition board commands, which share operation 144.
// TransitionBoardFields fills the choices from the runtime snapshot, limited to the current
// collection, and TransitionBoardPayload packs the submitted values. Payloads take one of three
// routes: a list of rule ids for bulk delete and export, the archive text for import, and shared
// numbered slots for the rest. Some slots change meaning between routes, so a slot has to be read
// together with its command.
struct BoardIds
{
    std::uint32_t get = CommandIdOf(L"transition.board.get");
    std::uint32_t enabled = CommandIdOf(L"transition.board.enabled.set");
    std::uint32_t save = CommandIdOf(L"transition.board.rule.save");
    std::uint32_t remove = CommandIdOf(L"transition.board.rule.delete");
    std::uint32_t removeMany = CommandIdOf(L"transition.board.rules.delete");
    std::uint32_t exportArchive = CommandIdOf(L"transition.board.archive.export");
    std::uint32_t importArchive = CommandIdOf(L"transition.board.archive.import");
};

const BoardIds& Ids()
{
    static const BoardIds ids;
    return ids;
}

// Bounds both the field's item count and the payload check, so the form and the payload agree on
// the limit.
constexpr std::size_t kMostRuleIds = 10000;
constexpr std::size_t kLongestArchive = 2097152;

// A side of a rule: the scene's name, the id itself when the collection has no such
// scene, or "Any Scene" for the empty id.
std::wstring SceneLabel(const std::map<std::wstring, std::wstring>& names, const std::wstring& id)
{
    if (id.empty())
    {
        return AutomationUiMessage(L"automation.transitionBoard.anyScene");
    }
    const auto found = names.find(id);
    return found == names.end() ? id : found->second;
}

// Names are gathered first from every scene of the collection, hidden ones included. A rule that
// points at a hidden scene therefore still shows its name, although BoardScenes does not offer
// that scene for saving.
void AppendRules(FieldContext& context, LocalControlCommandField& field)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    std::map<std::wstring, std::wstring> names;
    for (std::uint64_t index = 0; index < view.sceneCount; ++index)
    {
        if (ViewEquals(view.scenes[index].collectionId, context.collectionId))
        {
            // If two scenes share an id, emplace keeps the name of the first.
            names.emplace(ViewText(view.scenes[index].id), ViewText(view.scenes[index].name));
        }
    }
    for (std::uint64_t index = 0; index < view.transitionBoardRuleCount; ++index)
    {
        const OrvexRuntimeCoreTransitionBoardRuleView& rule = view.transitionBoardRules[index];
        if (ViewEquals(rule.collectionId, context.collectionId))
        {
            // The label reads from source to target: a rule with an empty fromSceneId and a target
            // named "Live" shows as "Any Scene → Live".
            field.options.push_back({ViewText(rule.id),
                                     SceneLabel(names, ViewText(rule.fromSceneId)) + L" \u2192 " +
                                         SceneLabel(names, ViewText(rule.toSceneId)),
                                     {}});
        }
    }
}

// Scenes a rule may name: visible ones that are not replay channels.
std::vector<LocalControlCommandOption> BoardScenes(const FieldContext& context)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    std::vector<LocalControlCommandOption> scenes;
    for (std::uint64_t index = 0; index < view.sceneCount; ++index)
    {
        const OrvexRuntimeCoreSceneView& scene = view.scenes[index];
        if (ViewEquals(scene.collectionId, context.collectionId) && scene.isHidden == 0 && scene.sceneType != 3)
        {
            scenes.push_back({ViewText(scene.id), ViewText(scene.name), {}});
        }
    }
    return scenes;
}

void AppendActiveTransitions(const FieldContext& context, LocalControlCommandField& field)
{
    const OrvexRuntimeCoreDomainSnapshot& view = context.View();
    for (std::uint64_t index = 0; index < view.savedSceneTransitionCount; ++index)
    {
        const OrvexRuntimeCoreSavedSceneTransitionView& transition = view.savedSceneTransitions[index];
        // Saved transitions that are not active are left out, so they cannot be picked for a rule.
        if (ViewEquals(transition.collectionId, context.collectionId) && transition.isActive != 0)
        {
            field.options.push_back({ViewText(transition.id), ViewText(transition.name), {}});
        }
    }
}

LocalControlCommandField& AddRuleIdsField(CommandFieldList& fields, bool required)
{
    LocalControlCommandField& ids = AddRequiredField(fields, "ruleIds", L"automation.transitionBoard.ruleIds", "array");
    // Bulk delete requires the list and export does not, which matches how the payload treats a
    // missing one.
    ids.required = required;
    ids.maxItems = kMostRuleIds;
    ids.maxLength = 512;
    return ids;
}

} // namespace

bool IsTransitionBoardCommand(std::uint32_t commandId) noexcept
{
    // Id 0 is ruled out before the operation lookup.
    return commandId != 0 && Operation(commandId) == 144;
}

bool TransitionBoardFields(FieldContext& context)
{
    if (!IsTransitionBoardCommand(context.commandId))
    {
        return false;
    }
    const BoardIds& ids = Ids();
    const std::uint32_t id = context.commandId;
    CommandFieldList& fields = context.fields;
    if (id == ids.get)
    {
        LocalControlCommandField& offset = AddRequiredField(
            fields, "offset", L"automation.transitionBoard.offset.WorkspaceCommandModel.WorkspaceControlFields", "integer");
        offset.required = false;
        offset.defaultValue = L"0";
        offset.maximum = 1000000;
    }
    else if (id == ids.enabled)
    {
        // The default is cleared so that the form does not choose on or off for the user.
        AddOnOffField(fields, "enabled", L"automation.transitionBoard.enabled").defaultValue.clear();
    }
    else if (id == ids.save || id == ids.remove)
    {
        LocalControlCommandField& rule = AddRequiredField(fields, "ruleId", L"automation.transitionBoard.rule", "choice");
        // Deleting must name a rule, while saving may go without one.
        rule.required = id == ids.remove;
        AppendRules(context, rule);
        if (id == ids.save)
        {
            // Collected once and copied into both fields, since each field holds its own options.
            const std::vector<LocalControlCommandOption> scenes = BoardScenes(context);
            LocalControlCommandField& from =
                AddRequiredField(fields, "fromSceneId", L"automation.transitionBoard.from", "choice");
            // Either side may be left out, because an empty scene id stands for any scene in a
            // rule.
            from.required = false;
            from.options = scenes;
            LocalControlCommandField& to = AddRequiredField(fields, "toSceneId", L"automation.transitionBoard.to", "choice");
            to.required = false;
            to.options = scenes;
            // Unlike the scenes, the transition and the duration stay required for saving; the
            // duration may be at most 20000.
            AppendActiveTransitions(
                context, AddRequiredField(fields, "transitionId", L"automation.transitionBoard.transition", "choice"));
            AddRequiredField(fields, "durationMs", L"automation.transitionBoard.duration", "integer").maximum = 20000;
        }
    }
    else if (id == ids.removeMany || id == ids.exportArchive)
    {
        AddRuleIdsField(fields, id == ids.removeMany);
    }
    else if (id == ids.importArchive)
    {
        AddRequiredField(fields, "archiveJson", L"automation.transitionBoard.archiveJson", "text").maxLength =
            kLongestArchive;
    }
    return true;
}

std::optional<bool> TransitionBoardPayload(PayloadBuilder& builder)
{
    if (!IsTransitionBoardCommand(builder.commandId))
    {
        return std::nullopt;
    }
    const BoardIds& ids = Ids();
    const std::uint32_t id = builder.commandId;
    // The collection goes into text 2 on all routes, so it is set before they part.
    builder.SetText(2, builder.collectionId);
    if (id == ids.removeMany || id == ids.exportArchive)
    {
        const auto found = builder.parameters.find("ruleIds");
        if (found == builder.parameters.end())
        {
            // Exporting no named rules exports them all; deleting needs names.
            return id == ids.exportArchive
                       ? builder.Finish()
                       : builder.Refuse(
                             L"automation.parameters.identifierList.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload5");
        }
        const Core::Security::JsonValue::Array* rules = found->second.ArrayValue();
        // An empty list is refused even for export, so "all rules" can be asked for only by
        // leaving the key out. A list of 10000 ids passes and one of 10001 does not.
        if (rules == nullptr || rules->empty() || rules->size() > kMostRuleIds)
        {
            return builder.Refuse(
                L"automation.parameters.identifierList.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload5");
        }
        // All entries are checked before the first is added, so a list with one bad entry adds no
        // identifiers at all. The second loop relies on this when it dereferences String().
        for (const Core::Security::JsonValue& rule : *rules)
        {
            if (rule.String() == nullptr)
            {
                return builder.Refuse(
                    L"automation.parameters.identifierList.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload6");
            }
        }
        for (const Core::Security::JsonValue& rule : *rules)
        {
            builder.AddIdentifier(Wide(*rule.String()));
        }
        return builder.Finish();
    }
    if (id == ids.importArchive)
    {
        const std::wstring archive = builder.ReadText("archiveJson");
        // An archive must have content and must not hold a zero character, at which a reader of
        // zero-terminated text would stop.
        if (archive.empty() || archive.find(L'\0') != std::wstring::npos)
        {
            return builder.Refuse(L"automation.transitionBoard.invalid.WorkspaceCommandModel.WithWorkspaceControlPayload");
        }
        // Text 4 carries the archive here, but the source scene on the shared route below.
        builder.SetText(4, archive);
        return builder.Finish();
    }
    // Reading, switching, saving and deleting a single rule share this route. The texts are read
    // whichever of these commands it is, while the numbers and the flag are set only when given.
    builder.SetText(1, builder.ReadText("ruleId"));
    builder.SetText(4, builder.ReadText("fromSceneId"));
    builder.SetText(5, builder.ReadText("toSceneId"));
    builder.SetText(6, builder.ReadText("transitionId"));
    // The duration wins over a page offset given beside it.
    if (builder.Has("offset"))
    {
        builder.SetInteger(1, builder.ReadInteger("offset"));
    }
    // Must stay after the offset, because both write integer 1: offset 40 with durationMs 500 ends
    // as 500.
    if (builder.Has("durationMs"))
    {
        builder.SetInteger(1, builder.ReadInteger("durationMs"));
    }
    // Set only when the parameter is present, so a save without it does not send an explicit off.
    if (builder.Has("enabled"))
    {
        builder.SetFlag(builder.ReadRequiredBoolean("enabled") ? 1 : 0);
    }
    return builder.Finish();
}

} // namespace Orvex::Native::Automation
