/*
 * Checks the settings of create and edit requests for motion template, widget, camera grid,
 * subtitle and instant replay sources, and collects extra values to be written along with them. A
 * Prepare function returns false to refuse the request, or true to accept it with any additions
 * placed in the shared write object. The usual path checks the options word and setting count,
 * then each argument's key, kind and range, and loads a template descriptor where names must be
 * matched against it. Desktop requests branch off early to rules of their own, such as larger
 * setting counts. For camera grid and subtitle edits, values stored on the existing source stand
 * in for ones the request leaves out.
 */
#include "automation/src/CommandRegistry.h"
#include "automation/src/commands/CommandFields.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/sources/ConfiguredSourceValidation.h"
#include "automation/src/sources/MotionSourceDescriptor.h"
#include "automation/src/sources/SourceVocabulary.h"

#include "foundation/json/WidgetVisibility.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace Orvex::Native::Automation
{

namespace
{

// An empty string passes, since only the kind and the pointer are tested; callers that need a
// length range use TextUpTo.
bool TextWithValue(const OrvexRuntimeCoreSourceSettingArg& argument) noexcept
{
    return argument.kind == 4 && argument.textValue != nullptr;
}

// Returns a pointer into the vocabulary, or null when the key is not a scalar member, which
// callers take as the cue to try other groups of keys.
const SettingMember* FindMember(const SourceVocabulary& vocabulary, std::wstring_view key)
{
    for (const SettingMember& member : vocabulary.members)
    {
        if (Wide(member.key) == key)
        {
            return &member;
        }
    }
    return nullptr;
}

const ChoiceSetting* FindChoice(const SourceVocabulary& vocabulary, std::wstring_view key)
{
    for (const ChoiceSetting& choice : vocabulary.choices)
    {
        if (Wide(choice.key) == key)
        {
            return &choice;
        }
    }
    return nullptr;
}

// No existing source and a source without a usable value for the key can both read as empty text,
// so callers can compare without a null check.
std::wstring ExistingText(const OrvexRuntimeCoreSourceView* existing, std::wstring_view key)
{
    return existing == nullptr ? std::wstring() : SettingText(SettingsOf(*existing), key);
}

// Every element id of the map names an element of the template document.
bool WidgetElementsKnown(const OrvexRuntimeMotionTemplateDocumentSnapshot& document,
                         const std::map<std::wstring, bool>& visibility)
{
    // Only nodes of kind 2 count as elements. A document without nodes gives an empty set, so a
    // map with any entry fails while an empty map still passes.
    std::set<std::wstring> elements;
    for (std::uint64_t index = 0; document.nodes != nullptr && index < document.nodeCount; ++index)
    {
        if (document.nodes[index].kind == 2)
        {
            elements.insert(ViewText(document.nodes[index].id));
        }
    }
    return std::all_of(visibility.begin(), visibility.end(),
                       [&](const auto& entry) { return elements.contains(entry.first); });
}

// Desktop-only keys of a camera grid's guest info template and their text limits.
std::size_t CameraGridDesktopTextLimit(std::wstring_view key) noexcept
{
    // The result is a limit in code points, as TextUpTo counts them. Zero means the key is not one
    // of these, and the caller refuses it.
    if (key == L"infoTemplate.id" || key == L"infoTemplate.name")
    {
        return 512;
    }
    if (key == L"infoTemplate.packagePath")
    {
        return 32768;
    }
    return key == L"infoTemplate.overrides" ? 4194304 : 0;
}

} // namespace

// Only creation gets as far as loading a template. A desktop edit is settled by its setting count
// alone, and an edit from elsewhere is refused. The options word must be zero and at least one
// setting present in every case.
bool PrepareMotionTemplateSourceSettings(CommandRegistry& registry, SourceType kind,
                                         const OrvexAutomationCoreDomainMutationPayload& payload, bool isCreate,
                                         bool fromDesktop, ConfiguredSourceWrite& write)
{
    const SettingArgs arguments = ArgumentsOf(payload);
    if (SettingsOptionsWord(payload) != 0 || payload.settings == nullptr || payload.settingCount == 0)
    {
        return false;
    }
    if (fromDesktop)
    {
        const Placement placement = PlacementOf(payload);
        // A desktop create that already carries a size, for example width 640 and height 0, is
        // accepted as it stands. With both at zero it falls through and must consist of a single
        // templateId, like any other create.
        if (isCreate && (placement.width != 0 || placement.height != 0))
        {
            return true;
        }
        if (!isCreate)
        {
            return payload.settingCount <= 4096;
        }
    }
    if (!isCreate || arguments.size() != 1)
    {
        return false;
    }
    const OrvexRuntimeCoreSourceSettingArg& argument = arguments.front();
    if (argument.size != sizeof(OrvexRuntimeCoreSourceSettingArg) || PayloadText(argument.key) != L"templateId" ||
        !TextUpTo(argument, 1, 512))
    {
        return false;
    }
    write.failureMessageKey =
        L"automation.sourceMotionTemplate.saveFailed.WorkspaceCommandModel.PrepareMotionTemplateSourceSettings";
    return PrepareConfiguredTemplateWrite(registry, kind, PayloadText(argument.textValue), true, write);
}

// The options word must be 0 on create and 1 on edit, and edits are accepted only from the
// desktop. Outside the desktop exactly one setting is allowed, and since templateId is mandatory
// it has to be that one.
bool PrepareWidgetSourceSettings(CommandRegistry& registry, const OrvexAutomationCoreDomainMutationPayload& payload,
                                 bool isCreate, bool fromDesktop, ConfiguredSourceWrite& write)
{
    if (SettingsOptionsWord(payload) != (isCreate ? 0u : 1u) || (!fromDesktop && !isCreate))
    {
        return false;
    }
    if (payload.settings == nullptr || payload.settingCount < 1 || payload.settingCount > (fromDesktop ? 4096u : 1u))
    {
        return false;
    }
    std::optional<std::wstring> templateId;
    std::optional<std::wstring> visibilityText;
    for (const OrvexRuntimeCoreSourceSettingArg& argument : ArgumentsOf(payload))
    {
        if (argument.size != sizeof(OrvexRuntimeCoreSourceSettingArg))
        {
            return false;
        }
        const std::wstring key = PayloadText(argument.key);
        // Desktop requests may carry any number of these prefixed keys within the overall count.
        // They are checked by key length and kind here and then skipped, so they never reach the
        // templateId and visibility handling.
        if (fromDesktop && (key.starts_with(L"customEvents.") || key.starts_with(L"templateOverride.element.") ||
                            key.starts_with(L"templateOverride.effect.")))
        {
            if (key.size() > 128 || (argument.kind != 1 && argument.kind != 2 && argument.kind != 4))
            {
                return false;
            }
            continue;
        }
        if (!TextWithValue(argument))
        {
            return false;
        }
        // Testing that the value is still unset makes a repeated templateId fall through to the
        // final branch and be refused. The visibility key works the same way.
        if (key == L"templateId" && !templateId)
        {
            templateId = PayloadText(argument.textValue);
        }
        else if (fromDesktop && key == Core::kWidgetVisibilitySetting && !visibilityText)
        {
            visibilityText = PayloadText(argument.textValue);
        }
        else
        {
            return false;
        }
    }
    // The template must load and have a document even when no visibility text was sent. The
    // descriptor owns the record used below, so it has to stay in scope until the size has been
    // appended.
    CommandMotionSourceDescriptor descriptor;
    if (!templateId || !LoadConfiguredTemplate(registry, SourceType::Widget, *templateId, descriptor) ||
        descriptor.Record().document == nullptr)
    {
        return false;
    }
    // The map is checked against the template named in this same request, so an element id that
    // belongs only to a different template is refused.
    if (visibilityText)
    {
        std::map<std::wstring, bool> visibility;
        if (!Core::DecodeWidgetVisibility(*visibilityText, visibility) ||
            !WidgetElementsKnown(*descriptor.Record().document, visibility))
        {
            return false;
        }
    }
    write.failureMessageKey = L"automation.sourceMotionTemplate.saveFailed";
    AppendConfiguredTemplateSize(descriptor.Record(), isCreate, write);
    return true;
}

// Mode 0 leaves the guest info template as it is, and mode 1 selects the one named in text7, where
// an empty name removes it. An edit in mode 0 with no settings is refused because it would change
// nothing, while mode 1 may come without settings.
bool PrepareCameraGridSettings(CommandRegistry& registry, const OrvexAutomationCoreDomainMutationPayload& payload,
                               bool isCreate, bool fromDesktop, const OrvexRuntimeCoreSourceView* existing,
                               ConfiguredSourceWrite& write)
{
    const std::uint32_t mode = KindInteger(payload);
    const std::uint32_t options = SettingsOptionsWord(payload);
    if (mode > 1 || payload.settingCount > 28 || (payload.settingCount != 0 && payload.settings == nullptr) ||
        (mode == 0 && payload.settingCount == 0 && !isCreate))
    {
        return false;
    }
    // Options 0 with mode 0 marks a desktop request that may set the infoTemplate keys directly.
    // Any other request must use options 0 on create and 1 on edit.
    const bool desktopFull = fromDesktop && options == 0 && mode == 0;
    if (!desktopFull && options != (isCreate ? 0u : 1u))
    {
        return false;
    }
    const SourceVocabulary& vocabulary = *MotionSourceVocabulary(SourceType::DynamicCameraGrid);
    SettingArgumentMap arguments;
    std::optional<std::wstring> nameBinding;
    std::optional<std::wstring> headlineBinding;
    for (const OrvexRuntimeCoreSourceSettingArg& argument : ArgumentsOf(payload))
    {
        const std::wstring key = PayloadText(argument.key);
        // The insertion doubles as the duplicate check: a second argument with the same key makes
        // emplace report false and the whole request is refused.
        if (argument.size != sizeof(OrvexRuntimeCoreSourceSettingArg) || key.empty() ||
            !arguments.emplace(key, &argument).second)
        {
            return false;
        }
        if (const SettingMember* member = FindMember(vocabulary, key))
        {
            if (!MemberValid(*member, argument))
            {
                return false;
            }
            continue;
        }
        if (const ChoiceSetting* choice = FindChoice(vocabulary, key))
        {
            if (argument.kind != 4 || FindChoiceOption(*choice, PayloadText(argument.textValue)) == nullptr)
            {
                return false;
            }
            continue;
        }
        const bool name = key == L"infoTemplate.binding.name";
        if (name || key == L"infoTemplate.binding.headline")
        {
            if (!TextUpTo(argument, 0, 512))
            {
                return false;
            }
            (name ? nameBinding : headlineBinding) = PayloadText(argument.textValue);
            continue;
        }
        // Outside a full desktop request the limit is zero, so infoTemplate.id, name, packagePath
        // and overrides are refused as plain settings and can only change through mode 1.
        const std::size_t limit = desktopFull ? CameraGridDesktopTextLimit(key) : 0;
        if (limit == 0 || !TextUpTo(argument, 0, limit))
        {
            return false;
        }
    }
    // No template is needed when the desktop sent everything itself, or when the template stays
    // and neither binding was touched, so the load is skipped.
    if (desktopFull || (mode == 0 && !nameBinding && !headlineBinding))
    {
        return true;
    }
    // In mode 0 the bindings are checked against the template the source already holds. In mode 1
    // they are checked against the newly chosen one.
    const std::wstring current = ExistingText(existing, L"infoTemplate.id");
    const std::wstring templateId = mode == 1 ? PayloadText(payload.text7) : current;
    CommandMotionSourceDescriptor descriptor;
    const bool hasTemplate = !templateId.empty();
    if (hasTemplate && !LoadCameraGridTemplate(registry, templateId, descriptor))
    {
        return false;
    }
    // A binding that was sent with text needs a template that has that field. An empty binding
    // clears the link and is accepted with or without a template.
    for (const std::optional<std::wstring>* binding : {&nameBinding, &headlineBinding})
    {
        if (*binding && !(*binding)->empty() && (!hasTemplate || !CameraGridTemplateHasField(descriptor, **binding)))
        {
            return false;
        }
    }
    if (mode == 0)
    {
        return true;
    }
    // Choosing the current template again keeps its name, overrides and bindings. The exception is
    // an empty id on a source that still has a packagePath set: that goes on to the writes below
    // so the package is cleared too.
    if (templateId == current &&
        (!templateId.empty() || existing == nullptr || !SettingTextSet(SettingsOf(*existing), L"infoTemplate.packagePath")))
    {
        // With no settings in the request and no change of template, the id is written back so
        // that the write still carries one value.
        if (payload.settingCount == 0)
        {
            write.textSettings.emplace_back(L"infoTemplate.id", templateId);
        }
        return true;
    }
    // A change of template resets everything tied to the old one: the package path and overrides
    // are emptied, and the name comes from the new descriptor or is emptied when there is none.
    write.textSettings.emplace_back(L"infoTemplate.id", templateId);
    write.textSettings.emplace_back(L"infoTemplate.name",
                                    hasTemplate ? ViewText(descriptor.Record().templateName) : std::wstring());
    write.textSettings.emplace_back(L"infoTemplate.packagePath", std::wstring());
    write.textSettings.emplace_back(L"infoTemplate.overrides", std::wstring());
    // A binding the request did not send gets a default. If the new template has a field called
    // Name, the name binding becomes Name, otherwise it is emptied so it cannot point at a field
    // of the old template. The headline binding does the same with Title.
    if (!nameBinding)
    {
        write.textSettings.emplace_back(
            L"infoTemplate.binding.name",
            hasTemplate && CameraGridTemplateHasField(descriptor, L"Name") ? L"Name" : L"");
    }
    if (!headlineBinding)
    {
        write.textSettings.emplace_back(
            L"infoTemplate.binding.headline",
            hasTemplate && CameraGridTemplateHasField(descriptor, L"Title") ? L"Title" : L"");
    }
    return true;
}

// These settings are not matched against a vocabulary. Keys must be unique and 1 to 4096 units
// long, and each value is judged by its kind alone: booleans 0 or 1, any integer, finite reals,
// and text up to 32768 code points.
bool ValidateDesktopSubtitleReplaySourceSettings(const OrvexAutomationCoreDomainMutationPayload& payload)
{
    SettingArgumentMap arguments;
    if (!UniqueArguments(payload, arguments))
    {
        return false;
    }
    for (const auto& [key, argument] : arguments)
    {
        if (key.empty() || key.size() > 4096)
        {
            return false;
        }
        switch (argument->kind)
        {
        case 1:
            if (!ValidBoolean(*argument))
            {
                return false;
            }
            break;
        case 2:
            break;
        case 3:
            if (!std::isfinite(argument->doubleValue))
            {
                return false;
            }
            break;
        case 4:
            if (CodePoints(argument->textValue) > 32768)
            {
                return false;
            }
            break;
        default:
            return false;
        }
    }
    return true;
}

bool PrepareSubtitleReplaySourceSettings(CommandRegistry& registry, SourceType kind,
                                         const OrvexAutomationCoreDomainMutationPayload& payload, bool isCreate,
                                         bool fromDesktop, const OrvexRuntimeCoreSourceView* existing,
                                         ConfiguredSourceWrite& write)
{
    const bool subtitle = kind == SourceType::Subtitle;
    // A desktop request with options 0 is taken as a complete set and gets the wider limits. A
    // subtitle create must also bring a size: with width 0 and height 0 it drops to the ordinary
    // path, with at most 12 settings and a required templateId.
    bool desktopComplete = fromDesktop && SettingsOptionsWord(payload) == 0;
    if (desktopComplete && subtitle && isCreate)
    {
        const Placement placement = PlacementOf(payload);
        desktopComplete = placement.width != 0 || placement.height != 0;
    }
    if (payload.settingCount > (desktopComplete ? 4096u : 12u) ||
        (payload.settingCount != 0 && payload.settings == nullptr) ||
        (!desktopComplete && !isCreate && payload.settingCount == 0))
    {
        return false;
    }
    if (desktopComplete)
    {
        return ValidateDesktopSubtitleReplaySourceSettings(payload);
    }
    if (SettingsOptionsWord(payload) != (isCreate ? 0u : 1u))
    {
        return false;
    }
    const SourceVocabulary& vocabulary = *FindSourceVocabulary(kind);
    SettingArgumentMap arguments;
    if (!UniqueArguments(payload, arguments))
    {
        return false;
    }
    CommandMotionSourceDescriptor descriptor;
    // Stays unset until a template or audio bus has to be looked up, then holds the load result. A
    // request with both loads the descriptor once, and one with neither never loads it in this
    // loop.
    std::optional<bool> described;
    for (const auto& [key, argument] : arguments)
    {
        if (const SettingMember* member = FindMember(vocabulary, key))
        {
            if (!MemberValid(*member, *argument))
            {
                return false;
            }
            continue;
        }
        if (!TextWithValue(*argument))
        {
            return false;
        }
        const std::wstring text = PayloadText(argument->textValue);
        if (!subtitle)
        {
            const ChoiceSetting* choice = FindChoice(vocabulary, key);
            if (choice == nullptr || FindChoiceOption(*choice, text) == nullptr)
            {
                return false;
            }
            continue;
        }
        // Each code is judged alone here, whatever order the arguments come in. Whether the two
        // fit together can only be decided after the loop.
        if (key == L"language" || key == L"customLanguageCode")
        {
            if (!ValidSubtitleLanguageCode(TrimSourceSettingText(text), key == L"customLanguageCode"))
            {
                return false;
            }
            continue;
        }
        const auto choices = SubtitleSourceChoices();
        const auto choice = std::find_if(choices.begin(), choices.end(),
                                         [&](const SubtitleChoice& row) { return Wide(row.key) == key; });
        if (choice == choices.end() || !TextUpTo(*argument, 1, 512))
        {
            return false;
        }
        if (!described)
        {
            described = descriptor.Load(registry, SourceType::Subtitle, {});
        }
        // The text must be listed under the right heading: an audio bus id sent as templateId is
        // refused unless the templates also list it.
        const auto listed = choice->list == SubtitleChoice::List::Templates ? descriptor.Templates()
                                                                            : descriptor.AudioBuses();
        if (!*described || !CommandMotionSourceDescriptor::Lists(listed, text))
        {
            return false;
        }
    }
    write.failureMessageKey =
        subtitle ? L"automation.sourceSubtitle.saveFailed" : L"automation.sourceInstantReplay.saveFailed";
    if (!subtitle)
    {
        return true;
    }
    const auto given = [&](std::wstring_view key) -> std::optional<std::wstring>
    {
        const auto found = arguments.find(std::wstring(key));
        return found == arguments.end() ? std::nullopt : std::optional(PayloadText(found->second->textValue));
    };
    const std::optional<std::wstring> templateId = given(L"templateId");
    if (isCreate && !templateId)
    {
        return false;
    }
    const std::optional<std::wstring> language = given(L"language");
    const std::optional<std::wstring> code = given(L"customLanguageCode");
    // The pair is checked as it will stand after the write, taking whatever is missing from the
    // stored source. For example, an edit that only switches the language to the custom choice is
    // tested against the stored customLanguageCode. The flag is false here, unlike the check in
    // the loop. If neither was sent, stored values are not tested again.
    if ((language || code) &&
        IsCustomSubtitleLanguage(language ? *language : ExistingText(existing, L"language")) &&
        !ValidSubtitleLanguageCode(TrimSourceSettingText(code ? *code : ExistingText(existing, L"customLanguageCode")),
                                   false))
    {
        return false;
    }
    if (isCreate)
    {
        return PrepareConfiguredTemplateWrite(registry, SourceType::Subtitle, *templateId, true, write);
    }
    // Sending the template the source already uses needs no further writes, unless a
    // templatePackagePath is stored; then the template is written again.
    if (!templateId ||
        (*templateId == ExistingText(existing, L"templateId") && ExistingText(existing, L"templatePackagePath").empty()))
    {
        return true;
    }
    return PrepareConfiguredTemplateWrite(registry, SourceType::Subtitle, *templateId, false, write);
}

} // namespace Orvex::Native::Automation
