/*
 * Builds the form fields and choice lists for commands that create or edit template-based sources.
 * AppendMotionSourceFields loads one descriptor through the registry when the command is active,
 * then the source type picks the helper that turns the descriptor's templates, bindings or audio
 * buses into options. The helpers share nothing beyond the field list and the descriptor passed to
 * them. AppendLiveChatTemplateChoices takes the same path of loading and copying to fill a field
 * that its caller supplies.
 */
#include "automation/src/AutomationUiMessages.h"
#include "automation/src/sources/ConfiguredSourceFields.h"
#include "automation/src/sources/MotionSourceDescriptor.h"
#include "automation/src/sources/SourceVocabulary.h"

namespace Orvex::Native::Automation
{

namespace
{

// A field the command requires exactly when `required` holds.
LocalControlCommandField& AddField(CommandFieldList& fields, std::string key, std::wstring_view labelKey,
                                   std::string type, bool required = false)
{
    return required ? AddRequiredField(fields, std::move(key), labelKey, std::move(type))
                    : AddOptionalField(fields, std::move(key), labelKey, std::move(type));
}

void AppendOptions(LocalControlCommandField& field, std::span<const OrvexRuntimeMotionSourceOptionView> options)
{
    for (const OrvexRuntimeMotionSourceOptionView& option : options)
    {
        field.options.push_back({ViewText(option.value), ViewText(option.label), {}});
    }
}

// Only the template can be required, and only on create; the binding fields stay optional, so an
// edit may send just the ones it changes.
void AppendPlatformChatFields(CommandFieldList& fields, const CommandMotionSourceDescriptor& descriptor, bool create)
{
    AppendOptions(AddField(fields, "templateId",
                           L"liveChat.properties.selectedTemplate.WorkspaceCommandModel.AppendPlatformChatFields",
                           "choice", create),
                  descriptor.Templates());
    AddField(fields, "bindingFieldKey", L"automation.sourcePlatformChat.bindingField", "text").maxLength = 512;
    AppendOptions(AddField(fields, "bindingProperty", L"automation.sourcePlatformChat.bindingProperty", "choice"),
                  descriptor.Bindings());
    AddField(fields, "bindingFormat", L"automation.sourcePlatformChat.bindingFormat", "text").maxLength = 4096;
}

void AppendSubtitleFields(CommandFieldList& fields, const CommandMotionSourceDescriptor& descriptor, bool create)
{
    for (const SubtitleChoice& choice : SubtitleSourceChoices())
    {
        // A row that lists templates is required on create. A row that lists audio buses stays
        // optional in both modes and takes its options from the buses instead.
        const bool templates = choice.list == SubtitleChoice::List::Templates;
        AppendOptions(AddField(fields, choice.key, choice.labelKey, "choice", templates && create),
                      templates ? descriptor.Templates() : descriptor.AudioBuses());
    }
    LocalControlCommandField& language = AddField(fields, "language", L"automation.sourceSubtitle.language", "text");
    language.maxLength = 32;
    // A new source starts at auto. On edit the default is empty, so auto is not proposed over a
    // language the source already has.
    language.defaultValue = create ? L"auto" : L"";
    LocalControlCommandField& custom =
        AddField(fields, "customLanguageCode", L"automation.sourceSubtitle.customLanguage", "text");
    custom.maxLength = 32;
    custom.allowEmpty = true;
}

void AppendCameraGridTemplateFields(CommandFieldList& fields, const CommandMotionSourceDescriptor& descriptor)
{
    LocalControlCommandField& info = AddField(fields, "templateId", L"automation.sourceCameraGrid.templateId", "choice");
    info.allowEmpty = true;
    // The empty value goes in ahead of the loaded templates, so choosing no template is possible
    // even when the descriptor lists none.
    info.options.push_back({L"", AutomationUiMessage(L"automation.sourceCameraGrid.noTemplate"), {}});
    AppendOptions(info, descriptor.Templates());
    for (const auto& [key, label] : {std::pair{"nameField", L"automation.sourceCameraGrid.nameField"},
                                     std::pair{"headlineField", L"automation.sourceCameraGrid.headlineField"}})
    {
        LocalControlCommandField& binding = AddField(fields, key, label, "text");
        binding.allowEmpty = true;
        binding.maxLength = 512;
    }
}

} // namespace

void AppendMotionSourceFields(CommandRegistry& registry, CommandFieldList& fields, SourceType type, bool active,
                              bool create)
{
    CommandMotionSourceDescriptor descriptor;
    // Editing these two types adds no field below, so loading the descriptor would be wasted work.
    const bool editOnly = !create && (type == SourceType::MotionTemplate || type == SourceType::Widget);
    if (active && !editOnly)
    {
        // The load result is not needed here: the fields are appended either way, and the load
        // only affects which options they offer.
        descriptor.Load(registry, type, {});
    }
    switch (type)
    {
    case SourceType::PlatformChat:
        AppendPlatformChatFields(fields, descriptor, create);
        return;
    case SourceType::MotionTemplate:
    case SourceType::Widget:
        if (create)
        {
            AppendOptions(
                AddField(fields, "templateId",
                         L"liveChat.properties.selectedTemplate.WorkspaceCommandModel.ConfiguredSourceCommandFields",
                         "choice", true),
                descriptor.Templates());
        }
        return;
    case SourceType::Subtitle:
        AppendSubtitleFields(fields, descriptor, create);
        return;
    case SourceType::DynamicCameraGrid:
        AppendCameraGridTemplateFields(fields, descriptor);
        return;
    default:
        return;
    }
}

void AppendLiveChatTemplateChoices(CommandRegistry& registry, LocalControlCommandField& field, bool active)
{
    CommandMotionSourceDescriptor descriptor;
    // When the command is inactive or the load fails, the field keeps the options it came with.
    if (active && descriptor.Load(registry, SourceType::MotionTemplate, {}))
    {
        AppendOptions(field, descriptor.Templates());
    }
}

} // namespace Orvex::Native::Automation
