/*
 * Lists the fields of the effect commands, turns chosen values into a domain mutation payload, and
 * checks such a payload against the workspace as it stands. The fields come from a fresh domain
 * view and, except for the preset commands, the filter catalog. Owners and parameters are offered
 * as small JSON texts, which the payload step parses into separate slots. Validation rebuilds the
 * same texts from those slots and looks for them among newly built choices. Both directions must
 * therefore go through the EffectText writers, because the texts are compared character by
 * character.
 */
#include "automation/src/effects/EffectControls.h"

#include "automation/src/AutomationUiMessages.h"
#include "automation/src/CommandRegistry.h"
#include "automation/src/commands/WorkspaceSnapshot.h"

#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>

namespace Orvex::Native::Automation
{

namespace
{

using Core::Security::JsonValue;
using Payload = OrvexAutomationCoreDomainMutationPayload;

constexpr std::uint32_t kPresetSave = 0xAB38200D;
constexpr std::uint32_t kPresetApply = 0xA20B516B;
constexpr std::uint32_t kPresetDelete = 0x6D65ED7F;
constexpr std::uint32_t kAdd = 0xF4B3DC11;
constexpr std::uint32_t kRemove = 0x5F5CA931;
constexpr std::uint32_t kMove = 0xBBE9C9FE;
constexpr std::uint32_t kEnabled = 0xC63D5C5F;
constexpr std::uint32_t kNumber = 0xAC1F25B9;
constexpr std::uint32_t kBoolean = 0x9935F426;
constexpr std::uint32_t kText = 0xF33ABF29;

struct EffectCommand
{
    std::uint32_t id;
    std::uint32_t operation;
};

// The three setters share operation 48 and are told apart by the value kind in value8. No entry
// uses operation 0, which OperationOf returns for an id that is not in the table.
constexpr std::array<EffectCommand, 10> kCommands{{
    {kPresetSave, 41},
    {kPresetApply, 42},
    {kPresetDelete, 43},
    {kAdd, 44},
    {kRemove, 45},
    {kMove, 46},
    {kEnabled, 47},
    {kNumber, 48},
    {kBoolean, 48},
    {kText, 48},
}};

// The upper limit of nodes in one saved preset. It is applied when the payload is built and again
// when it is validated, so both places refuse the same sizes.
constexpr std::size_t kMostPresetNodes = 1024;
constexpr std::size_t kJsonLimit = 2097152;

// Returns 0 for an unknown command. The callers read that as "not an effect command", so 0 must
// not be given to a table entry.
std::uint32_t OperationOf(std::uint32_t commandId) noexcept
{
    for (const EffectCommand& command : kCommands)
    {
        if (command.id == commandId)
        {
            return command.operation;
        }
    }
    return 0;
}

bool IsSetter(std::uint32_t commandId) noexcept
{
    return commandId == kNumber || commandId == kBoolean || commandId == kText;
}

// 2 number, 1 Boolean, 3 text.
std::uint32_t SetterValueKind(std::uint32_t commandId) noexcept
{
    // Any id other than the number and Boolean setters yields 3, so callers must check IsSetter
    // first, as both of them do.
    return commandId == kNumber ? 2 : commandId == kBoolean ? 1 : 3;
}

[[noreturn]] void InvalidText()
{
    throw std::invalid_argument("Invalid effect text");
}

// Null data gives an empty text. Data that cannot be converted throws, so a damaged name is not
// confused with a missing one.
std::wstring ViewWide(const OrvexRuntimeTextView& view)
{
    std::wstring wide;
    if (view.data != nullptr && !Core::Text::TryUtf16ToWide(std::u16string_view(view.data, view.length), wide))
    {
        InvalidText();
    }
    return wide;
}

std::u16string Units(std::wstring_view wide)
{
    std::u16string units;
    if (!Core::Text::TryWideToUtf16(wide, units))
    {
        InvalidText();
    }
    return units;
}

// The length is found by searching for the terminator, so the text must end in a zero character.
// Null and an empty text both come back empty, which lets validation refuse them with one test.
std::wstring Wide16(const OrvexAutomationChar16* text)
{
    return text == nullptr ? std::wstring() : ViewWide({sizeof(OrvexRuntimeTextView), 0, text,
                                                        std::char_traits<char16_t>::length(text)});
}

// The domain view and, when asked for, the filter catalog of one operation.
class Snapshots
{
public:
    // Both sizes are set before any call, since Release passes both structures to the runtime even
    // when only one was read. The catalog is fetched only when it is asked for and the domain view
    // was read.
    Snapshots(OrvexRuntimeHandle runtime, bool catalog)
    {
        domain_.size = sizeof(domain_);
        catalog_.size = sizeof(catalog_);
        OrvexRuntimeStatus status = orvex_runtime_core_get_domain_snapshot(runtime, &domain_);
        std::uint32_t code = status.code;
        orvex_runtime_status_dispose(&status);
        if (code == 0 && catalog)
        {
            status = orvex_runtime_core_get_filter_catalog(runtime, &catalog_);
            code = status.code;
            orvex_runtime_status_dispose(&status);
        }
        if (code != 0)
        {
            // The destructor does not run when a constructor throws, so a domain view that was
            // already read would leak if the catalog failed and this call were absent.
            Release();
            throw std::runtime_error("Effects unavailable");
        }
    }
    ~Snapshots() { Release(); }
    Snapshots(const Snapshots&) = delete;
    Snapshots& operator=(const Snapshots&) = delete;

    const OrvexRuntimeCoreDomainSnapshot& Domain() const noexcept { return domain_; }
    const OrvexRuntimeFilterCatalogSnapshot& Catalog() const noexcept { return catalog_; }

private:
    void Release() noexcept
    {
        orvex_runtime_filter_catalog_snapshot_dispose(&catalog_);
        orvex_runtime_core_domain_snapshot_dispose(&domain_);
    }

    OrvexRuntimeCoreDomainSnapshot domain_{};
    OrvexRuntimeFilterCatalogSnapshot catalog_{};
};

// Fields start out as required. Type-specific settings such as bounds, choices or an allowed empty
// text are added by the caller.
LocalControlCommandField Field(std::string key, std::wstring_view labelKey, std::string type)
{
    LocalControlCommandField field;
    field.key = std::move(key);
    field.label = AutomationUiMessage(labelKey);
    field.type = std::move(type);
    field.required = true;
    return field;
}

// Builds the owners an effect can be attached to: the available sources first, then each scene of
// the collection followed by its items. The kind in the reference is 1 for a source, 3 for a
// scene, 2 for a scene item and 6 for the solo entry of an item. These numbers must agree with the
// ownerKind of the filter nodes, since VisitNodes matches them as text.
std::vector<LocalControlCommandOption> OwnerChoices(const OrvexRuntimeCoreDomainSnapshot& view,
                                                    std::wstring_view collectionId)
{
    std::vector<LocalControlCommandOption> owners;
    const std::wstring sourceWord = AutomationUiMessage(L"assistant.effects.source");
    const std::wstring sceneWord = AutomationUiMessage(L"assistant.effects.scene");
    const std::wstring instanceWord = AutomationUiMessage(L"assistant.effects.instance");
    const std::wstring soloWord = AutomationUiMessage(L"assistant.effects.solo");
    for (std::uint64_t index = 0; index < view.sourceCount; ++index)
    {
        const OrvexRuntimeCoreSourceView& source = view.sources[index];
        if (source.availableInActiveCollection != 0)
        {
            owners.push_back({EffectText::Reference(1, ViewWide(source.id)), sourceWord + L" / " + ViewWide(source.name), {}});
        }
    }
    for (std::uint64_t sceneIndex = 0; sceneIndex < view.sceneCount; ++sceneIndex)
    {
        const OrvexRuntimeCoreSceneView& scene = view.scenes[sceneIndex];
        // Scenes, and through them their items, are limited to the given collection. Sources are
        // chosen by their availability flag instead.
        if (ViewWide(scene.collectionId) != collectionId)
        {
            continue;
        }
        const std::wstring sceneId = ViewWide(scene.id);
        const std::wstring sceneName = ViewWide(scene.name);
        owners.push_back({EffectText::Reference(3, sceneId), sceneWord + L" / " + sceneName, {}});
        for (std::uint64_t itemIndex = 0; itemIndex < view.sceneItemCount; ++itemIndex)
        {
            const OrvexRuntimeCoreSceneItemView& item = view.sceneItems[itemIndex];
            if (ViewWide(item.sceneId) != sceneId)
            {
                continue;
            }
            // Stays empty when no source has the item's id. The item is still offered, and its
            // label then shows the scene and the position only.
            std::wstring sourceName;
            const std::wstring sourceId = ViewWide(item.sourceId);
            for (std::uint64_t index = 0; index < view.sourceCount; ++index)
            {
                if (ViewWide(view.sources[index].id) == sourceId)
                {
                    sourceName = ViewWide(view.sources[index].name);
                    break;
                }
            }
            // Orders count from zero while labels count from one, so an item with order 0 is shown
            // as #1. The number also tells apart two items of one scene that use the same source.
            const std::wstring instance =
                sceneName + L" / " + sourceName + L" (#" + std::to_wstring(item.order + 1) + L")";
            const std::wstring itemId = ViewWide(item.id);
            owners.push_back({EffectText::Reference(2, itemId), instanceWord + L" / " + instance, {}});
            // The solo entry repeats the item's id, and only kind 6 instead of 2 separates the two
            // owners. Code that compares owners must look at the kind and the id together.
            if (item.visualFilterSolo != 0)
            {
                owners.push_back({EffectText::Reference(6, itemId), soloWord + L" / " + instance, {}});
            }
        }
    }
    return owners;
}

// The result points into the given vector, so it is valid only while that vector exists and is not
// changed.
const LocalControlCommandOption* FindOption(const std::vector<LocalControlCommandOption>& options,
                                            std::wstring_view value)
{
    for (const LocalControlCommandOption& option : options)
    {
        if (option.value == value)
        {
            return &option;
        }
    }
    return nullptr;
}

// Returns null for a kind the catalog does not list. Callers then fall back to the node's own
// texts or skip the node.
const OrvexRuntimeFilterCatalogRecordView* CatalogEntry(const OrvexRuntimeFilterCatalogSnapshot& catalog,
                                                        std::wstring_view kind)
{
    for (std::uint64_t index = 0; index < catalog.recordCount; ++index)
    {
        if (ViewWide(catalog.records[index].id) == kind)
        {
            return &catalog.records[index];
        }
    }
    return nullptr;
}

// Both pointers lead into the Snapshots object the node was read from, so a VisitedNode must not
// outlive it. The entry is null when the catalog does not know the node's kind.
struct VisitedNode
{
    const OrvexRuntimeCoreFilterNodeView* node;
    const OrvexRuntimeFilterCatalogRecordView* entry;
    std::wstring label;
};

// The nodes whose owner is offered, with their labels, in view order.
std::vector<VisitedNode> VisitNodes(const Snapshots& snapshots, const std::vector<LocalControlCommandOption>& owners)
{
    std::vector<VisitedNode> nodes;
    const OrvexRuntimeCoreDomainSnapshot& view = snapshots.Domain();
    for (std::uint64_t index = 0; index < view.filterNodeCount; ++index)
    {
        const OrvexRuntimeCoreFilterNodeView& node = view.filterNodes[index];
        // Building the reference and looking it up checks kind and id at once. A node with
        // ownerKind 3 and owner "s1" is kept only if {"kind":3,"id":"s1"} is among the offered
        // owners, which also drops nodes of other collections' scenes.
        const LocalControlCommandOption* owner =
            FindOption(owners, EffectText::Reference(node.ownerKind, ViewWide(node.ownerId)));
        if (owner == nullptr)
        {
            continue;
        }
        const std::wstring kind = ViewWide(node.nodeKind);
        const OrvexRuntimeFilterCatalogRecordView* entry = CatalogEntry(snapshots.Catalog(), kind);
        std::wstring title = ViewWide(node.name);
        // The title falls back from the node's own name to the catalog's display name, and to the
        // raw kind when the catalog has no entry.
        if (title.empty())
        {
            title = entry != nullptr ? ViewWide(entry->displayName) : kind;
        }
        nodes.push_back({&node, entry,
                         owner->label + L" / " + title + L" (#" + std::to_wstring(node.displayOrder + 1) + L")"});
    }
    return nodes;
}

// Writes what is known about one parameter of one node as a JSON object. It travels in the
// choice's detail, where ValidateEffectControlPayload later reads the range and the accepted
// values. Range and options depend on the node's present values, so the text describes the moment
// it was made.
std::string DetailsText(const OrvexRuntimeFilterParameterDefinitionView& definition,
                        const OrvexRuntimeFilterCatalogRecordView& entry, const OrvexRuntimeCoreFilterNodeView& node)
{
    double minimum = definition.minimum;
    double maximum = definition.maximum;
    bool hasRange = definition.hasRange != 0;
    // The first rule whose conditions hold wins and replaces both bounds, even when the definition
    // itself has no range. A rule without conditions matches any node and hides the rules after
    // it, so the order of the rules matters.
    for (std::uint64_t index = 0; index < definition.rangeRuleCount; ++index)
    {
        const OrvexRuntimeFilterParameterRangeRuleView& rule = definition.rangeRules[index];
        if (EffectConditionsMatch(rule.conditions, rule.conditionCount, node))
        {
            minimum = rule.minimum;
            maximum = rule.maximum;
            hasRange = true;
            break;
        }
    }
    // The bounds are written even when there is no range; readers must look at hasRange before
    // using them.
    std::string text = std::string("{\"hasRange\":") + (hasRange ? "true" : "false") +
                       ",\"minimum\":" + EffectText::Number(minimum) + ",\"maximum\":" + EffectText::Number(maximum) +
                       ",\"options\":[";
    bool first = true;
    for (std::uint64_t index = 0; index < definition.optionCount; ++index)
    {
        const OrvexRuntimeFilterParameterOptionView& option = definition.options[index];
        // An option may depend on other parameters of the node, so only those that apply to its
        // present values are listed.
        if (!EffectConditionsMatch(option.conditions, option.conditionCount, node))
        {
            continue;
        }
        text += first ? "" : ",";
        first = false;
        text += "{\"value\":" + EffectText::Quote(EffectText::Utf8(ViewWide(option.value))) +
                ",\"label\":" + EffectText::Quote(EffectText::Utf8(ViewWide(option.label))) + "}";
    }
    text += "]";
    // This mark lets EffectControlDiscoveryFields pass the options on. It is written only for
    // parameters of kind 5 in entries without a provider id; for others the options stay in the
    // details, and validation alone uses them.
    if (entry.providerId.length == 0 && definition.kind == 5)
    {
        text += ",\"publicValueOptions\":true";
    }
    const std::wstring key = ViewWide(definition.key);
    for (std::uint64_t index = 0; index < node.parameterCount; ++index)
    {
        const OrvexRuntimeCoreFilterParameterValueView& value = node.parameters[index];
        if (ViewWide(value.parameterId) == key)
        {
            // A value of kind 3 is text and needs quotes, while numbers and Booleans are already
            // written in JSON form. When the node holds no value for the key, the member is left
            // out.
            text += ",\"value\":" + (value.kind == 3 ? EffectText::Quote(EffectText::Value(value)) : EffectText::Value(value));
            break;
        }
    }
    return text + "}";
}

// These are the kinds of a parameter definition: 1 number, 2 Boolean, 3 to 6 text. They are not
// the kinds of a stored value, where EffectText::Value takes 1 as Boolean and 2 as number, so the
// two must not be mixed.
bool KindMatches(std::uint32_t commandId, std::int32_t kind) noexcept
{
    if (commandId == kNumber)
    {
        return kind == 1;
    }
    if (commandId == kBoolean)
    {
        return kind == 2;
    }
    return kind >= 3 && kind <= 6;
}

std::vector<LocalControlCommandOption> OnOff()
{
    return {{L"true", AutomationUiMessage(L"assistant.effects.on.EffectCommandModel.EffectControlFields"), {}},
            {L"false", AutomationUiMessage(L"assistant.effects.off.EffectCommandModel.EffectControlFields"), {}}};
}

// Composes the field list of one command from a few small builders. The owners are computed first
// because they also filter the nodes, so effects outside the collection are not offered. The keys
// used here are the ones WithEffectControlPayload reads and validation rebuilds, so a key must be
// changed in all three places.
CommandFieldList BuildFields(const Snapshots& snapshots, std::uint32_t commandId, std::wstring_view collectionId)
{
    const OrvexRuntimeCoreDomainSnapshot& view = snapshots.Domain();
    const std::vector<LocalControlCommandOption> owners = OwnerChoices(view, collectionId);
    CommandFieldList fields;
    const auto effectId = [&]
    {
        LocalControlCommandField field = Field("effectId", L"assistant.effects.existing", "choice");
        for (const VisitedNode& node : VisitNodes(snapshots, owners))
        {
            field.options.push_back({ViewWide(node.node->id), node.label, {}});
        }
        fields.push_back(std::move(field));
    };
    const auto presets = [&]
    {
        LocalControlCommandField field = Field("presetId", L"automation.effects.preset", "choice");
        for (std::uint64_t index = 0; index < view.filterPresetCount; ++index)
        {
            const OrvexRuntimeCoreFilterPresetView& preset = view.filterPresets[index];
            // Presets made for owner kinds 4 and 5 are left out. OwnerChoices offers no owner of
            // those kinds either.
            if (preset.ownerKind != 4 && preset.ownerKind != 5)
            {
                field.options.push_back({ViewWide(preset.id), ViewWide(preset.name), {}});
            }
        }
        fields.push_back(std::move(field));
    };
    const auto value = [&](const char* type)
    {
        LocalControlCommandField field = Field("value", L"assistant.effects.value", type);
        if (std::string_view(type) == "boolean")
        {
            field.defaultValue = L"true";
            field.options = OnOff();
        }
        else if (std::string_view(type) == "number")
        {
            field.defaultValue = L"0";
            // These bounds only keep the number within a wide span for the field as a whole. The
            // range of the chosen parameter is not known until the choice is made, and validation
            // reads it from the details.
            field.minimum = -1e12;
            field.maximum = 1e12;
        }
        else
        {
            // An empty text is a valid value for a text parameter, so it has to be allowed
            // explicitly; ParametersFitFields refuses empty texts otherwise.
            field.allowEmpty = true;
        }
        fields.push_back(std::move(field));
    };
    switch (commandId)
    {
    case kRemove: effectId(); break;
    case kMove:
    {
        effectId();
        LocalControlCommandField move = Field("move", L"assistant.effects.move", "choice");
        // The choice values are decimal texts that the payload step turns into the number in
        // value8. Validation turns the number back into text, so "3" must stay written exactly
        // like that.
        move.options = {{L"1", AutomationUiMessage(L"assistant.effects.up"), {}},
                        {L"2", AutomationUiMessage(L"assistant.effects.down"), {}},
                        {L"3", AutomationUiMessage(L"assistant.effects.first"), {}},
                        {L"4", AutomationUiMessage(L"assistant.effects.last"), {}}};
        fields.push_back(std::move(move));
        break;
    }
    case kEnabled:
        effectId();
        value("boolean");
        break;
    case kPresetSave:
    case kPresetApply:
    {
        LocalControlCommandField owner = Field("owner", L"assistant.effects.owner", "choice");
        for (const LocalControlCommandOption& choice : owners)
        {
            // A preset can be applied to any offered owner, so the search is skipped for that
            // command. Saving offers only owners with at least one node, in line with the payload
            // step, which refuses an empty node list.
            bool hasNodes = commandId == kPresetApply;
            for (std::uint64_t index = 0; !hasNodes && index < view.filterNodeCount; ++index)
            {
                const OrvexRuntimeCoreFilterNodeView& node = view.filterNodes[index];
                hasNodes = EffectText::Reference(node.ownerKind, ViewWide(node.ownerId)) == choice.value;
            }
            if (hasNodes)
            {
                owner.options.push_back(choice);
            }
        }
        fields.push_back(std::move(owner));
        if (commandId == kPresetSave)
        {
            fields.push_back(Field("name", L"assistant.workspace.name.EffectCommandModel.EffectControlFields", "text"));
        }
        else
        {
            presets();
        }
        break;
    }
    case kPresetDelete: presets(); break;
    case kAdd:
    {
        LocalControlCommandField owner = Field("owner", L"assistant.effects.owner.EffectCommandModel.EffectControlFields", "choice");
        owner.options = owners;
        fields.push_back(std::move(owner));
        LocalControlCommandField effect = Field("effect", L"assistant.effects.effect", "choice");
        const OrvexRuntimeFilterCatalogSnapshot& catalog = snapshots.Catalog();
        for (std::uint64_t index = 0; index < catalog.recordCount; ++index)
        {
            const OrvexRuntimeFilterCatalogRecordView& entry = catalog.records[index];
            // An effect is offered when it supports at least one of the three owner types. An
            // entry that supports none of them is left out.
            if (entry.supportsSourceOwners != 0 || entry.supportsSceneItemOwners != 0 || entry.supportsSceneOwners != 0)
            {
                effect.options.push_back(
                    {ViewWide(entry.id), ViewWide(entry.displayName) + L" / " + ViewWide(entry.category), {}});
            }
        }
        fields.push_back(std::move(effect));
        break;
    }
    // The three setters arrive here. They share the parameter list and differ in the kinds
    // KindMatches lets through and in the type of the value field.
    default:
    {
        LocalControlCommandField parameter = Field("parameter", L"assistant.effects.parameter", "choice");
        for (const VisitedNode& node : VisitNodes(snapshots, owners))
        {
            // Parameter definitions come from the catalog, so a node of an unknown kind has
            // nothing to offer to a setter, although it can still be chosen for remove, move and
            // enabled.
            if (node.entry == nullptr)
            {
                continue;
            }
            for (std::uint64_t index = 0; index < node.entry->parameterCount; ++index)
            {
                const OrvexRuntimeFilterParameterDefinitionView& definition = node.entry->parameters[index];
                // Any one of the bits 0x02, 0x04 and 0x10 hides the parameter, while flags of 0x01
                // or 0x08 alone do not. Its conditions are tested against the node's present
                // values, so a parameter can appear or vanish when another one changes.
                if (!KindMatches(commandId, definition.kind) || (definition.editorFlags & 0x16u) != 0 ||
                    !EffectConditionsMatch(definition.conditions, definition.conditionCount, *node.node))
                {
                    continue;
                }
                // The value names the node and the parameter key together, because two nodes of
                // the same kind have parameters with equal keys.
                parameter.options.push_back({EffectText::Parameter(ViewWide(node.node->id), ViewWide(definition.key)),
                                             node.label + L" / " + ViewWide(definition.displayName),
                                             DetailsText(definition, *node.entry, *node.node)});
            }
        }
        fields.push_back(std::move(parameter));
        value(commandId == kNumber ? "number" : commandId == kBoolean ? "boolean" : "text");
        break;
    }
    }
    return fields;
}

// A missing key and a value that is not a string both give an empty text, so callers cannot tell
// them apart and treat either as not given.
std::wstring TextParameter(const EffectParameters& parameters, std::string_view key)
{
    const auto found = parameters.find(key);
    if (found == parameters.end() || found->second.String() == nullptr)
    {
        return {};
    }
    return EffectText::Wide(*found->second.String());
}

struct Owner
{
    std::uint32_t kind = 0;
    std::wstring id;
};

// Turns an owner choice back into its parts: {"kind":3,"id":"s1"} becomes kind 3 and id "s1".
// Anything that is not an object with an integer kind and a string id gives no owner, and the
// caller then refuses the command.
std::optional<Owner> ReadOwner(const EffectParameters& parameters)
{
    JsonValue parsed;
    if (!EffectText::Parse(TextParameter(parameters, "owner"), parsed))
    {
        return std::nullopt;
    }
    // Parse succeeds only for an object, so this pointer is not null here.
    const JsonValue::Object& object = *parsed.ObjectValue();
    const auto kind = object.find("kind");
    const auto id = object.find("id");
    if (kind == object.end() || kind->second.Integer() == nullptr || id == object.end() || id->second.String() == nullptr)
    {
        return std::nullopt;
    }
    return Owner{static_cast<std::uint32_t>(*kind->second.Integer()), EffectText::Wide(*id->second.String())};
}

// The owned texts of one payload.
class PayloadTexts
{
public:
    // The returned pointer stays valid while the object lives, because a deque does not move its
    // elements when it grows at the end. In a vector, growth would move short strings along with
    // their characters and leave earlier pointers dangling.
    const char16_t* Store(std::wstring_view text)
    {
        texts_.push_back(Units(text));
        return texts_.back().c_str();
    }

private:
    std::deque<std::u16string> texts_;
};

// A choice field's value check, a Boolean's type, a number's bounds and a text's type:
// what a binding's stored parameters must satisfy against the command's fields.
bool ParametersFitFields(const CommandFieldList& fields, const EffectParameters& parameters)
{
    for (const auto& [key, value] : parameters)
    {
        const auto field = std::find_if(fields.begin(), fields.end(),
                                        [&](const LocalControlCommandField& f) { return f.key == key; });
        // A parameter the command has no field for refuses the whole set rather than being
        // ignored.
        if (field == fields.end())
        {
            return false;
        }
        if (field->type == "boolean")
        {
            const bool* flag = value.Boolean();
            if (flag == nullptr || FindOption(field->options, *flag ? L"true" : L"false") == nullptr)
            {
                return false;
            }
        }
        else if (field->type == "number")
        {
            const double* real = value.Number();
            const std::int64_t* integer = value.Integer();
            // Integers are accepted for number fields. A value of another type becomes NAN, which
            // the finite test below refuses along with infinities.
            const double number = real != nullptr ? *real : integer != nullptr ? static_cast<double>(*integer) : NAN;
            if (!std::isfinite(number) || number < field->minimum || number > field->maximum)
            {
                return false;
            }
        }
        else if (value.String() == nullptr ||
                 (field->type == "choice" && FindOption(field->options, EffectText::Wide(*value.String())) == nullptr) ||
                 (field->type == "text" && !field->allowEmpty && value.String()->empty()))
        {
            return false;
        }
    }
    // The loop above looks only at parameters that are present, so missing required fields have to
    // be found separately.
    return std::all_of(fields.begin(), fields.end(),
                       [&](const LocalControlCommandField& f) { return !f.required || parameters.count(f.key) != 0; });
}

// The first field with the key decides. A missing field or one without choices gives false, so an
// empty workspace accepts no id.
bool IsChoiceOf(const CommandFieldList& fields, std::string_view key, std::wstring_view text)
{
    for (const LocalControlCommandField& field : fields)
    {
        if (field.key == key)
        {
            return !field.options.empty() && FindOption(field.options, text) != nullptr;
        }
    }
    return false;
}

// Reads a bound in either number form, because 100.0 is written by EffectText::Number as 100 and
// may be parsed as an integer. A missing or non-numeric member counts as 0.
double DetailNumber(const JsonValue::Object& details, std::string_view key)
{
    const auto found = details.find(key);
    if (found == details.end())
    {
        return 0;
    }
    if (const double* real = found->second.Number())
    {
        return *real;
    }
    const std::int64_t* integer = found->second.Integer();
    return integer == nullptr ? 0 : static_cast<double>(*integer);
}

} // namespace

bool IsEffectControl(std::uint32_t commandId) noexcept
{
    return OperationOf(commandId) != 0;
}

namespace EffectText
{

// Escapes the text before adding the quotes, so ids and names with quotes or backslashes do not
// break the JSON put together by hand here.
std::string Quote(std::string_view utf8)
{
    return "\"" + Core::Security::EscapeJsonString(utf8) + "\"";
}

// Seventeen significant digits are enough to read any finite double back unchanged, at the price
// of longer texts: 0.5 stays 0.5, but 0.1 becomes 0.10000000000000001. The form does not depend on
// the locale, which JSON and the text comparisons here need.
std::string Number(double value)
{
    char digits[64];
    const auto written = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::general, 17);
    return std::string(digits, written.ptr);
}

std::string Utf8(std::wstring_view wide)
{
    std::string utf8;
    if (!wide.empty() && !Core::Text::TryWideToUtf8(wide, utf8))
    {
        InvalidText();
    }
    return utf8;
}

std::wstring Wide(std::string_view utf8)
{
    std::wstring wide;
    if (!utf8.empty() && !Core::Text::TryUtf8ToWide(utf8, wide))
    {
        InvalidText();
    }
    return wide;
}

// Succeeds only when the text is a JSON object, so callers may use ObjectValue without a test
// afterwards. Texts longer than 8192 wide characters are refused before any conversion.
bool Parse(std::wstring_view text, JsonValue& out)
{
    if (text.size() > 8192)
    {
        return false;
    }
    std::wstring error;
    return Core::Security::ParseJson(Utf8(text), out, error, kJsonLimit) && out.ObjectValue() != nullptr;
}

// Writes the parameters as one JSON object in the order the container yields them. Integers are
// tested before general numbers, so they are written digit by digit and do not pass through a
// double. Null, array and object values throw.
std::string Serialize(const EffectParameters& parameters)
{
    std::string text = "{";
    for (const auto& [key, value] : parameters)
    {
        // A length of 1 means only the opening brace has been written, so this is the first member
        // and takes no comma.
        text += text.size() == 1 ? "" : ",";
        text += Quote(key) + ":";
        if (const std::string* string = value.String())
        {
            text += Quote(*string);
        }
        else if (const bool* boolean = value.Boolean())
        {
            text += *boolean ? "true" : "false";
        }
        else if (const std::int64_t* integer = value.Integer())
        {
            text += std::to_string(*integer);
        }
        else if (const double* real = value.Number())
        {
            text += Number(*real);
        }
        else
        {
            throw std::invalid_argument("Invalid effect value");
        }
    }
    return text + "}";
}

// Gives the bare text of a stored value: "true" or "false" for kind 1, a number for kind 2 and the
// text itself otherwise. Text comes back without quotes, so conditions can compare it directly and
// JSON writers have to quote it themselves.
std::string Value(const OrvexRuntimeCoreFilterParameterValueView& value)
{
    if (value.kind == 2)
    {
        return Number(value.doubleValue);
    }
    if (value.kind == 1)
    {
        return value.booleanValue != 0 ? "true" : "false";
    }
    return Utf8(ViewWide(value.textValue));
}

// The order of the members and the absence of spaces are part of the contract, since references
// are compared as whole texts. Kind 2 with id "i7" gives {"kind":2,"id":"i7"}.
std::wstring Reference(std::uint32_t kind, std::wstring_view id)
{
    return Wide("{\"kind\":" + std::to_string(kind) + ",\"id\":" + Quote(Utf8(id)) + "}");
}

std::wstring Parameter(std::wstring_view nodeId, std::wstring_view parameterKey)
{
    return Wide("{\"node\":" + Quote(Utf8(nodeId)) + ",\"parameter\":" + Quote(Utf8(parameterKey)) + "}");
}

} // namespace EffectText

// The conditions are joined by "and", the accepted values within one condition by "or". With a
// condition on "mode" that accepts "a" and "b" and another on "on" that accepts "true", a node
// with mode "b" and on set to true matches, and one with mode "c" does not.
bool EffectConditionsMatch(const OrvexRuntimeFilterParameterConditionView* conditions, std::uint64_t count,
                           const OrvexRuntimeCoreFilterNodeView& node)
{
    // This test must come before the one for a node without parameters, so that an unconditional
    // rule or option also applies to such a node.
    if (count == 0)
    {
        return true;
    }
    if (node.parameterCount == 0)
    {
        return false;
    }
    for (std::uint64_t index = 0; index < count; ++index)
    {
        const OrvexRuntimeFilterParameterConditionView& condition = conditions[index];
        const std::wstring key = ViewWide(condition.parameterKey);
        bool holds = false;
        for (std::uint64_t value = 0; !holds && value < node.parameterCount; ++value)
        {
            if (ViewWide(node.parameters[value].parameterId) != key)
            {
                continue;
            }
            const std::string text = EffectText::Value(node.parameters[value]);
            for (std::uint64_t accepted = 0; !holds && accepted < condition.valueCount; ++accepted)
            {
                // Values are compared as text, so an accepted number matches only when it is
                // spelled the way EffectText::Number writes it, such as 0.5 or 2.
                holds = EffectText::Utf8(ViewWide(condition.values[accepted])) == text;
            }
        }
        if (!holds)
        {
            return false;
        }
    }
    return true;
}

// Reads the workspace anew on each call, so two calls may give different lists. The preset
// commands do without the catalog because their fields show only owners, names and presets.
CommandFieldList EffectControlFields(CommandRegistry& registry, std::uint32_t commandId,
                                     const std::wstring& collectionId)
{
    const bool catalog = commandId != kPresetSave && commandId != kPresetApply && commandId != kPresetDelete;
    const Snapshots snapshots(registry.Runtime(), catalog);
    return BuildFields(snapshots, commandId, collectionId);
}

// Turns a choice's details into members to be placed inside another JSON object, without the
// surrounding braces. Details of {"hasRange":true,"minimum":0,"maximum":1} give
// "minimum":0,"maximum":1,"hasRange":true. Empty, unreadable or non-object details give an empty
// text.
std::string EffectControlDiscoveryFields(std::string_view details)
{
    JsonValue parsed;
    std::wstring error;
    if (details.empty() || !Core::Security::ParseJson(details, parsed, error, kJsonLimit) ||
        parsed.ObjectValue() == nullptr)
    {
        return {};
    }
    const JsonValue::Object& object = *parsed.ObjectValue();
    std::string text;
    for (const char* key : {"minimum", "maximum", "hasRange", "value"})
    {
        const auto found = object.find(key);
        if (found == object.end())
        {
            continue;
        }
        std::string written;
        if (const bool* boolean = found->second.Boolean())
        {
            written = *boolean ? "true" : "false";
        }
        else if (const std::int64_t* integer = found->second.Integer())
        {
            written = std::to_string(*integer);
        }
        else if (const double* real = found->second.Number())
        {
            written = EffectText::Number(*real);
        }
        else
        {
            // Only Booleans and numbers are passed on. A present value that is text is left out of
            // the result.
            continue;
        }
        text += std::string(",\"") + key + "\":" + written;
    }
    const auto publicOptions = object.find("publicValueOptions");
    const auto options = object.find("options");
    // The options go out only when DetailsText marked them as public. The mark must be a Boolean
    // true; its mere presence is not enough.
    if (publicOptions != object.end() && publicOptions->second.Boolean() != nullptr && *publicOptions->second.Boolean() &&
        options != object.end() && options->second.ArrayValue() != nullptr)
    {
        text += ",\"valueOptions\":[";
        bool first = true;
        for (const JsonValue& element : *options->second.ArrayValue())
        {
            const JsonValue::Object* option = element.ObjectValue();
            if (option == nullptr)
            {
                continue;
            }
            const auto value = option->find("value");
            const auto label = option->find("label");
            if (value == option->end() || value->second.String() == nullptr || label == option->end() ||
                label->second.String() == nullptr)
            {
                // An option without a string value and a string label is skipped. The comma
                // therefore depends on what has been written so far, not on the position in the
                // array.
                continue;
            }
            text += first ? "" : ",";
            first = false;
            text += "{\"value\":" + EffectText::Quote(*value->second.String()) +
                    ",\"label\":" + EffectText::Quote(*label->second.String()) + "}";
        }
        text += "]";
    }
    // Each member was added with a comma in front, so the first character is cut off here.
    return text.empty() ? text : text.substr(1);
}

// Fills a payload from the chosen parameters and hands it to submit, which runs before this method
// returns. The payload borrows its texts from local objects, so submit must not keep the pointers.
// False means that submit was not called; true means that it was, and says nothing about its
// outcome.
bool WithEffectControlPayload(CommandRegistry& registry, std::uint32_t commandId, const EffectParameters& parameters,
                              const std::function<void(const OrvexAutomationCommandPayload&)>& submit,
                              std::wstring& message)
{
    const std::uint32_t operation = OperationOf(commandId);
    if (operation == 0)
    {
        return false;
    }
    OrvexAutomationCommandPayload command{};
    command.size = sizeof(command);
    command.kind = 6;
    // The payload is written directly into the record bytes of the command. The command starts
    // zeroed, so slots a branch does not use stay zero or null, and validation depends on that for
    // flags and value1.
    Payload& payload = *reinterpret_cast<Payload*>(command.record.bytes);
    payload.size = sizeof(Payload);
    payload.operation = operation;
    PayloadTexts texts;
    std::vector<const char16_t*> nodeIds;
    const auto text = [&](std::string_view key) { return texts.Store(TextParameter(parameters, key)); };
    if (commandId == kPresetDelete)
    {
        payload.text1 = text("presetId");
        submit(command);
        return true;
    }
    if (commandId == kPresetApply || commandId == kPresetSave || commandId == kAdd)
    {
        const std::wstring presetId = TextParameter(parameters, "presetId");
        const std::optional<Owner> owner = ReadOwner(parameters);
        if (!owner)
        {
            return false;
        }
        // For apply, save and add the owner is split into its id in text1 and its kind in value2.
        // Validation joins the two again with EffectText::Reference.
        payload.text1 = texts.Store(owner->id);
        payload.value2 = owner->kind;
        if (commandId == kPresetApply)
        {
            payload.text2 = texts.Store(presetId);
            submit(command);
            return true;
        }
        if (commandId == kPresetSave)
        {
            payload.text3 = text("name");
            const Snapshots snapshots(registry.Runtime(), false);
            const OrvexRuntimeCoreDomainSnapshot& view = snapshots.Domain();
            // Collects the owner's nodes as they are now, in view order. The user chose only the
            // owner, so the node list is not among the parameters.
            for (std::uint64_t index = 0; index < view.filterNodeCount; ++index)
            {
                const OrvexRuntimeCoreFilterNodeView& node = view.filterNodes[index];
                if (node.ownerKind == owner->kind && ViewWide(node.ownerId) == owner->id)
                {
                    nodeIds.push_back(texts.Store(ViewWide(node.id)));
                }
            }
            // An owner that has lost its last effect since the fields were shown is refused here.
            // Exactly 1024 nodes still pass, 1025 do not.
            if (nodeIds.empty() || nodeIds.size() > kMostPresetNodes)
            {
                return false;
            }
            // The pointer is taken only after the last push_back, because growth may move the
            // vector's storage.
            payload.textList = nodeIds.data();
            payload.textCount = nodeIds.size();
            submit(command);
            return true;
        }
        // Add needs nothing more and goes on to the common submit at the end.
        payload.text4 = text("effect");
    }
    else if (IsSetter(commandId))
    {
        JsonValue reference;
        if (!EffectText::Parse(TextParameter(parameters, "parameter"), reference))
        {
            return false;
        }
        const JsonValue::Object& object = *reference.ObjectValue();
        const auto node = object.find("node");
        const auto key = object.find("parameter");
        if (node == object.end() || node->second.String() == nullptr || key == object.end() ||
            key->second.String() == nullptr)
        {
            return false;
        }
        // For a setter, text1 holds the node and text4 the parameter key, both taken out of the
        // one chosen reference.
        payload.text1 = texts.Store(EffectText::Wide(*node->second.String()));
        payload.text4 = texts.Store(EffectText::Wide(*key->second.String()));
        // The setters share one operation, so this slot is what tells the receiver whether to read
        // number1, value1 or text5.
        payload.value8 = SetterValueKind(commandId);
        const auto value = parameters.find("value");
        if (value == parameters.end())
        {
            return false;
        }
        if (commandId == kNumber)
        {
            const double* real = value->second.Number();
            const std::int64_t* integer = value->second.Integer();
            if (real == nullptr && integer == nullptr)
            {
                return false;
            }
            // A whole number such as 5 may arrive as an integer and is stored as 5.0. When both
            // forms are present, the real one is used.
            payload.number1 = real != nullptr ? *real : static_cast<double>(*integer);
        }
        else if (commandId == kBoolean)
        {
            const bool* boolean = value->second.Boolean();
            if (boolean == nullptr)
            {
                return false;
            }
            payload.value1 = *boolean ? 1 : 0;
        }
        else
        {
            payload.text5 = text("value");
        }
    }
    else
    {
        // Remove, move and enabled are left for this branch. They name an existing node in text1,
        // and remove needs nothing else.
        payload.text1 = text("effectId");
        if (commandId == kMove)
        {
            const std::wstring move = TextParameter(parameters, "move");
            payload.value8 = static_cast<std::uint32_t>(std::stoi(move));
        }
        else if (commandId == kEnabled)
        {
            const auto value = parameters.find("value");
            if (value == parameters.end() || value->second.Boolean() == nullptr)
            {
                return false;
            }
            payload.value1 = *value->second.Boolean() ? 1 : 0;
        }
    }
    message.clear();
    submit(command);
    return true;
}

// Checks a finished payload by going back to the parameters it could have come from and testing
// those against newly built fields. The preset commands are checked directly, since they have few
// slots and one carries a node list. For setters the range or the accepted values of the chosen
// parameter are checked last, from the choice's details.
bool ValidateEffectControlPayload(CommandRegistry& registry, std::uint32_t commandId, const Payload& payload)
{
    const std::uint32_t operation = OperationOf(commandId);
    if (operation == 0 || payload.size != sizeof(Payload) || payload.operation != operation)
    {
        return false;
    }
    const std::wstring target = Wide16(payload.text1);
    // These conditions hold for all effect commands: no flags, a target in text1, a value1 of 0 or
    // 1 and a finite number1. The last two also cover commands that do not use those slots, where
    // zero is expected to pass.
    if (payload.flags != 0 || target.empty() || payload.value1 > 1 || !std::isfinite(payload.number1))
    {
        return false;
    }
    // The collection that is active now is used, so a payload made for a scene of another
    // collection fails because its owner is no longer offered.
    const std::wstring collection = ActiveCommandCollectionId(registry);
    if (commandId == kPresetDelete || commandId == kPresetApply || commandId == kPresetSave)
    {
        const CommandFieldList fields = EffectControlFields(registry, commandId, collection);
        if (commandId == kPresetDelete)
        {
            return IsChoiceOf(fields, "presetId", target);
        }
        // Kind 3 with target "s1" must appear as {"kind":3,"id":"s1"} among the owners. For save,
        // the field lists only owners with nodes, so an owner without any is refused at this point
        // too.
        if (!IsChoiceOf(fields, "owner", EffectText::Reference(payload.value2, target)))
        {
            return false;
        }
        if (commandId == kPresetApply)
        {
            return IsChoiceOf(fields, "presetId", Wide16(payload.text2));
        }
        // The list pointer and the count are checked before the loop below reads any element.
        if (Wide16(payload.text3).empty() || payload.textList == nullptr || payload.textCount < 1 ||
            payload.textCount > kMostPresetNodes)
        {
            return false;
        }
        const Snapshots snapshots(registry.Runtime(), false);
        const OrvexRuntimeCoreDomainSnapshot& view = snapshots.Domain();
        if (view.filterNodeCount == 0)
        {
            return false;
        }
        // Each listed id must still be a node of the given owner. One node that was deleted or
        // belongs to a different owner refuses the whole payload.
        for (std::uint64_t listed = 0; listed < payload.textCount; ++listed)
        {
            const std::wstring id = Wide16(payload.textList[listed]);
            bool owned = false;
            for (std::uint64_t index = 0; !owned && index < view.filterNodeCount; ++index)
            {
                const OrvexRuntimeCoreFilterNodeView& node = view.filterNodes[index];
                owned = ViewWide(node.id) == id && node.ownerKind == payload.value2 && ViewWide(node.ownerId) == target;
            }
            if (!owned)
            {
                return false;
            }
        }
        return true;
    }
    // From here the slots are turned back into named parameters, the reverse of
    // WithEffectControlPayload. A slot added there has to be read back here, or its value goes
    // unchecked.
    EffectParameters parameters;
    if (commandId == kAdd)
    {
        parameters.emplace("owner", JsonValue(EffectText::Utf8(EffectText::Reference(payload.value2, target))));
        parameters.emplace("effect", JsonValue(EffectText::Utf8(Wide16(payload.text4))));
    }
    else if (IsSetter(commandId))
    {
        // The kind in value8 must be the one this command writes. A Boolean setter with value8 2
        // would announce a number and is refused.
        if (payload.value8 != SetterValueKind(commandId) || payload.text4 == nullptr)
        {
            return false;
        }
        parameters.emplace("parameter", JsonValue(EffectText::Utf8(EffectText::Parameter(target, Wide16(payload.text4)))));
        if (commandId == kNumber)
        {
            parameters.emplace("value", JsonValue(payload.number1));
        }
        else if (commandId == kBoolean)
        {
            parameters.emplace("value", JsonValue(payload.value1 != 0));
        }
        else
        {
            // A null text5 becomes an empty text, which the value field allows; whether it fits
            // the parameter is decided by the options further down.
            parameters.emplace("value", JsonValue(EffectText::Utf8(Wide16(payload.text5))));
        }
    }
    else
    {
        parameters.emplace("effectId", JsonValue(EffectText::Utf8(target)));
        if (commandId == kMove)
        {
            // The range of the number needs no test of its own: a value8 of 7 becomes "7", which
            // is not among the four choices and is refused below.
            parameters.emplace("move", JsonValue(std::to_string(payload.value8)));
        }
        else if (commandId == kEnabled)
        {
            parameters.emplace("value", JsonValue(payload.value1 != 0));
        }
    }
    // The parameter choices built here also carry the details used at the end, so both checks rest
    // on one and the same reading of the workspace.
    const CommandFieldList fields = EffectControlFields(registry, commandId, collection);
    if (!ParametersFitFields(fields, parameters))
    {
        return false;
    }
    if (!IsSetter(commandId))
    {
        return true;
    }
    // The setter branch above added this entry as a string, so neither the lookup nor the pointer
    // can fail here.
    const std::string reference = *parameters.at("parameter").String();
    const LocalControlCommandOption* choice = nullptr;
    for (const LocalControlCommandField& field : fields)
    {
        if (field.key != "parameter")
        {
            continue;
        }
        // ParametersFitFields has already found this choice but reports only whether it fits. The
        // search is repeated to reach the choice's detail.
        for (const LocalControlCommandOption& option : field.options)
        {
            if (EffectText::Utf8(option.value) == reference)
            {
                choice = &option;
                break;
            }
        }
    }
    JsonValue details;
    std::wstring error;
    // Without readable details the parameter's limits are unknown, so the payload is refused
    // rather than let through.
    if (choice == nullptr || !Core::Security::ParseJson(choice->detail, details, error, kJsonLimit) ||
        details.ObjectValue() == nullptr)
    {
        return false;
    }
    const JsonValue::Object& object = *details.ObjectValue();
    if (commandId == kNumber)
    {
        const auto hasRange = object.find("hasRange");
        // Both bounds belong to the range: with 0 to 100, the value 100 passes and 100.5 does not.
        // Without a range only the wide bounds of the value field apply, which were checked above.
        if (hasRange != object.end() && hasRange->second.Boolean() != nullptr && *hasRange->second.Boolean())
        {
            return payload.number1 >= DetailNumber(object, "minimum") && payload.number1 <= DetailNumber(object, "maximum");
        }
        return true;
    }
    if (commandId == kText)
    {
        const auto options = object.find("options");
        // A parameter with listed options accepts only their exact values, so an empty text passes
        // only if it is one of them. With no options, any text is accepted.
        if (options != object.end() && options->second.ArrayValue() != nullptr && !options->second.ArrayValue()->empty())
        {
            const std::string value = *parameters.at("value").String();
            for (const JsonValue& element : *options->second.ArrayValue())
            {
                const JsonValue::Object* option = element.ObjectValue();
                if (option == nullptr)
                {
                    continue;
                }
                const auto found = option->find("value");
                if (found != option->end() && found->second.String() != nullptr && *found->second.String() == value)
                {
                    return true;
                }
            }
            return false;
        }
    }
    // Reached by Booleans, for which the type check was enough, and by texts of parameters without
    // listed options.
    return true;
}

} // namespace Orvex::Native::Automation
