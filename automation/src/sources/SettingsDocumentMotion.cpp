/*
 * Builds the JSON members that describe the stored settings of template-based sources: widgets and
 * other configured motion templates, platform chat, subtitles, instant replay and camera grids.
 * Each public function reads raw settings, asks a CommandMotionSourceDescriptor what the runtime
 * knows about the template where one is involved, and adds its results to the caller's object.
 * Stored values are not trusted to be in range: a number, choice or name that does not fit is
 * replaced by a default or an empty text. The descriptor must load before its fields, size or
 * lists are used, and a failed load shows up as templateAvailable false or, for camera grids, as
 * absent members.
 */
#include "automation/src/commands/CommandFields.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/sources/MediaAndWebValidation.h"
#include "automation/src/sources/MotionSourceDescriptor.h"
#include "automation/src/sources/SettingsDocument.h"
#include "automation/src/sources/SourceVocabulary.h"

#include "foundation/json/WidgetVisibility.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"

#include <tuple>

namespace Orvex::Native::Automation
{

namespace
{

using Core::Security::JsonValue;

void Put(SettingsObject& object, std::string_view name, JsonValue value)
{
    object.emplace(std::string(name), std::move(value));
}

// UTF-8 of the text; the empty text when a code point has none.
std::string Utf8OrEmpty(std::wstring_view text)
{
    std::string utf8;
    return Core::Text::TryWideToUtf8(text, utf8) ? utf8 : std::string();
}

// Keeps a failed conversion apart from an empty text, so that a caller can leave out the whole
// entry instead of writing a blank id or label.
std::optional<std::string> Utf8Of(const OrvexRuntimeTextView& view)
{
    std::string utf8;
    if (!Core::Text::TryWideToUtf8(ViewText(view), utf8))
    {
        return std::nullopt;
    }
    return utf8;
}

// Both bounds are inclusive, and a value outside them is replaced, not clamped: a templateWidth of
// 9000 with the range 1 to 8192 reads as the fallback 1920, not as 8192. The fallback itself is
// not checked against the range.
std::int64_t NumberIn(SourceSettings settings, std::wstring_view key, std::int64_t minimum, std::int64_t maximum,
                      std::int64_t fallback)
{
    const std::optional<std::int64_t> value = ReadSourceNumber(settings, key);
    return value && *value >= minimum && *value <= maximum ? *value : fallback;
}

// A Boolean setting's value; true when it is absent or of another kind.
bool FlagOrTrue(SourceSettings settings, std::wstring_view key)
{
    const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, key);
    return setting == nullptr || setting->kind != 1 || setting->booleanValue != 0;
}

// Seconds of an Int64 setting in steps of five up to ten minutes, or 0.
std::int64_t FiveSecondSteps(SourceSettings settings, std::wstring_view key)
{
    const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, key);
    if (setting == nullptr || setting->kind != 2)
    {
        return 0;
    }
    const std::int64_t value = setting->int64Value;
    // Values off the grid are not rounded: 15 stays 15, while 12 and 605 both become 0.
    return value >= 0 && value <= 600 && value % 5 == 0 ? value : 0;
}

// Reduces the stored spellings to three fixed names. An absent or unknown mode ends as local, and
// both manual and manualdata end as manual. The result views a literal, so it stays valid after
// the local string is gone.
std::wstring_view DataSourceMode(SourceSettings settings)
{
    const std::wstring mode = Core::Text::TrimLowerCodePoints(SettingText(settings, L"dataSource.mode"));
    if (mode == L"databinding")
    {
        return L"dataBinding";
    }
    return mode == L"manual" || mode == L"manualdata" ? L"manual" : L"local";
}

std::wstring_view AnimationPlaybackMode(SourceSettings settings)
{
    std::wstring mode = Core::Text::LowerCodePoints(SettingText(settings, L"animationPlaybackMode"));
    // Blanks inside the text go too, so a stored "One Time" becomes "onetime" and matches below.
    // Without this step the function would not recognise the very name it returns.
    std::erase_if(mode, [](wchar_t character) { return Core::Text::IsWideSpace(character); });
    if (mode == L"off")
    {
        return L"Off";
    }
    return mode == L"onetime" || mode == L"once" ? L"One Time" : L"Every Time";
}

// Lists the nodes of kind 2 in document order. The visibility map decoded from the settings holds
// only overrides; a node that is missing from it keeps the flag of the template.
JsonValue::Array WidgetElements(const OrvexRuntimeMotionTemplateDocumentSnapshot& document, SourceSettings settings)
{
    std::map<std::wstring, bool> visibility;
    Core::DecodeWidgetVisibility(SettingText(settings, Core::kWidgetVisibilitySetting), visibility);
    JsonValue::Array elements;
    // A null node array gives an empty list whatever the count says.
    for (std::uint64_t index = 0; document.nodes != nullptr && index < document.nodeCount; ++index)
    {
        const OrvexRuntimeMotionTemplateDocumentNodeView& node = document.nodes[index];
        const std::optional<std::string> id = Utf8Of(node.id);
        const std::optional<std::string> label = Utf8Of(node.name);
        // A node is dropped when its id or name has no UTF-8 form, since the id could not be used
        // to refer back to it.
        if (node.kind != 2 || !id || !label)
        {
            continue;
        }
        // The lookup uses the wide id, because the decoded map is keyed by wide text and not by
        // the UTF-8 copy written to the document.
        const auto shown = visibility.find(ViewText(node.id));
        JsonValue::Object element;
        element.emplace("id", JsonValue(*id));
        element.emplace("label", JsonValue(*label));
        // A stored false hides a node that the template shows, and a stored true shows one that it
        // hides.
        element.emplace("visible", JsonValue(shown != visibility.end() ? shown->second : node.visible != 0));
        elements.emplace_back(std::move(element));
    }
    return elements;
}

} // namespace

// Writes the template members first, then splits by type: a Widget gets its trigger count and
// element list and returns early, while the other types get the data source, playback and timing
// members.
void AppendConfiguredMotionTemplateSettings(CommandRegistry& registry, SourceType type, SourceSettings settings,
                                            SettingsObject& object)
{
    const std::wstring templateId = SettingText(settings, L"templateId");
    CommandMotionSourceDescriptor descriptor;
    // The runtime names the template it resolved; an id it does not know is refused.
    const bool available = !templateId.empty() && descriptor.Load(registry, type, templateId) &&
                           !ViewEmpty(descriptor.Record().templateName);
    // The id is blanked when the template is not available, so a non-empty templateId here goes
    // with templateAvailable true unless the text cannot be converted. Platform chat differs and
    // keeps the stored id.
    Put(object, "templateId", JsonValue(available ? Utf8OrEmpty(templateId) : std::string()));
    Put(object, "templateAvailable", JsonValue(available));
    Put(object, "templateWidth", JsonValue(NumberIn(settings, L"templateWidth", 1, 8192, 1920)));
    Put(object, "templateHeight", JsonValue(NumberIn(settings, L"templateHeight", 1, 8192, 1080)));
    if (type == SourceType::Widget)
    {
        Put(object, "dataSourceMode", JsonValue(std::string("automatic")));
        Put(object, "dataTriggerCount", JsonValue(NumberIn(settings, L"customEvents.count", 0, 64, 0)));
        const OrvexRuntimeMotionTemplateDocumentSnapshot* document = descriptor.Record().document;
        // The member is written in every case, as an empty array when there is no usable template,
        // so a reader need not test for its presence.
        Put(object, "elements",
            JsonValue(available && document != nullptr ? WidgetElements(*document, settings) : JsonValue::Array()));
        return;
    }
    PutDocumentText(object, "dataSourceMode", DataSourceMode(settings));
    PutDocumentText(object, "animationPlaybackMode", AnimationPlaybackMode(settings));
    Put(object, "liveData", JsonValue(FlagOrTrue(settings, L"dataSource.live")));
    Put(object, "manualAutoNext", JsonValue(FlagOrTrue(settings, L"manualData.autoNext")));
    Put(object, "manualLoop", JsonValue(FlagOrTrue(settings, L"manualData.loop")));
    Put(object, "manualIntervalSeconds", JsonValue(NumberIn(settings, L"manualData.intervalSeconds", 1, 3600, 5)));
    Put(object, "autoHideSeconds", JsonValue(FiveSecondSteps(settings, L"autoHide.seconds")));
    Put(object, "showDelaySeconds", JsonValue(FiveSecondSteps(settings, L"showDelay.seconds")));
}

// Reports the stored templateId even when it cannot be loaded. Width and height are added only for
// a loaded template, while bindings is always present and is empty otherwise.
void AppendPlatformChatSettings(CommandRegistry& registry, SourceSettings settings, SettingsObject& object)
{
    const std::wstring templateId = SettingText(settings, L"templateId");
    Put(object, "templateId", JsonValue(Utf8OrEmpty(templateId)));
    CommandMotionSourceDescriptor descriptor;
    const bool loaded = !templateId.empty() && descriptor.Load(registry, SourceType::PlatformChat, templateId);
    Put(object, "templateAvailable", JsonValue(loaded));
    JsonValue::Array bindings;
    if (loaded)
    {
        // Falls back to the template's own size instead of a fixed one. A stored width of 0 or
        // 9000 is ignored, and so is one that is not an Int64 setting. The fallback is passed on
        // without a range check.
        const auto side = [&](std::wstring_view key, std::uint32_t fallback)
        {
            const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, key);
            return setting != nullptr && setting->kind == 2 && setting->int64Value >= 1 && setting->int64Value <= 8192
                       ? setting->int64Value
                       : static_cast<std::int64_t>(fallback);
        };
        Put(object, "templateWidth", JsonValue(side(L"templateWidth", descriptor.Record().width)));
        Put(object, "templateHeight", JsonValue(side(L"templateHeight", descriptor.Record().height)));
        // Only a missing or non-text setting takes the fallback. A text setting that is stored
        // empty stays empty.
        const auto textOr = [&](const std::wstring& key, std::wstring_view fallback)
        {
            const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, key);
            return Utf8OrEmpty(setting != nullptr && setting->kind == 4 ? ViewText(setting->textValue)
                                                                        : std::wstring(fallback));
        };
        for (const OrvexRuntimeMotionSourceFieldView& field : descriptor.Fields())
        {
            // A field with the key title is looked up under dataBinding.field.title.property and
            // dataBinding.field.title.format.
            const std::wstring name = L"dataBinding.field." + ViewText(field.key);
            JsonValue::Object binding;
            binding.emplace("key", JsonValue(Utf8OrEmpty(ViewText(field.key))));
            binding.emplace("label", JsonValue(Utf8OrEmpty(ViewText(field.label))));
            binding.emplace("kind", JsonValue(Utf8OrEmpty(ViewText(field.kind))));
            binding.emplace("property", JsonValue(textOr(name + L".property", L"Auto")));
            binding.emplace("format", JsonValue(textOr(name + L".format", L"{0}")));
            bindings.emplace_back(std::move(binding));
        }
    }
    Put(object, "bindings", JsonValue(std::move(bindings)));
}

// Instant replay needs no descriptor: its choices come from the source vocabulary and the function
// returns after them. The other path checks the stored template and audio bus against the lists
// the runtime reports, then settles the language.
void AppendSubtitleReplaySourceSettings(CommandRegistry& registry, SourceType type, SourceSettings settings,
                                        SettingsObject& object)
{
    if (type == SourceType::InstantReplay)
    {
        for (const ChoiceSetting& choice : FindSourceVocabulary(type)->choices)
        {
            const std::wstring stored = SettingText(settings, Wide(choice.key));
            const ChoiceOption* option = FindChoiceOption(choice, stored);
            if (option == nullptr && std::string_view(choice.key) == "fixedPoint")
            {
                // A fixed point is matched without blanks, dashes and letter case.
                if (const PlaybackFileChoice* points = FindPlaybackFileChoice("fixedPoint"))
                {
                    const PlaybackOption* point = FindPlaybackOption(*points, stored);
                    // A miss is reported as the end of the option list and not as null, so the end
                    // must be ruled out before the pointer is read.
                    if (point != points->options.data() + points->options.size())
                    {
                        // The matched value is looked up again among the options of this choice,
                        // so that the text written below is one of its own.
                        option = FindChoiceOption(choice, point->value);
                    }
                }
            }
            // The first option is the default for an unmatched value, which is why the options of
            // a choice must not be empty.
            PutDocumentText(object, choice.key, (option != nullptr ? *option : choice.options.front()).value);
        }
        return;
    }
    CommandMotionSourceDescriptor descriptor;
    // No template id is passed, since only the lists of templates and audio buses are read from
    // this descriptor.
    const bool loaded = descriptor.Load(registry, type, {});
    bool available = false;
    for (const SubtitleChoice& choice : SubtitleSourceChoices())
    {
        const std::wstring stored = SettingText(settings, Wide(choice.key));
        const bool templates = choice.list == SubtitleChoice::List::Templates;
        const bool found =
            loaded && CommandMotionSourceDescriptor::Lists(templates ? descriptor.Templates() : descriptor.AudioBuses(),
                                                           stored);
        // Only a listed template counts; a listed audio bus alone leaves templateAvailable false.
        available = available || (templates && found);
        PutDocumentText(object, choice.key, found ? std::wstring_view(stored) : choice.unlisted);
    }
    Put(object, "templateAvailable", JsonValue(available));
    Put(object, "templateWidth", JsonValue(NumberIn(settings, L"templateWidth", 1, 8192, 1920)));
    Put(object, "templateHeight", JsonValue(NumberIn(settings, L"templateHeight", 1, 8192, 240)));
    const std::wstring language = SettingText(settings, L"language");
    const std::wstring storedCode = SettingText(settings, L"customLanguageCode");
    // The trimmed results are views, so the two strings above are named and live to the end of the
    // function.
    const std::wstring_view trimmedLanguage = TrimSourceSettingText(language);
    const std::wstring_view code = TrimSourceSettingText(storedCode);
    const bool codeValid = ValidSubtitleLanguageCode(code, false);
    if (IsCustomSubtitleLanguage(trimmedLanguage))
    {
        // Custom is reported only together with a valid code; without one the language falls back
        // to auto.
        PutDocumentText(object, "language", codeValid ? L"custom" : L"auto");
    }
    else
    {
        PutDocumentText(object, "language",
                        ValidSubtitleLanguageCode(trimmedLanguage, false) ? trimmedLanguage : std::wstring_view(L"auto"));
    }
    // The code is written whatever the language is, so a valid code remains visible while another
    // language is chosen.
    PutDocumentText(object, "customLanguageCode", codeValid ? code : std::wstring_view());
}

// Adds nothing at all when the template cannot be loaded, so the absence of templateId is the sign
// of a failed load. Otherwise it lists the template's fields and the two bindings.
void AppendCameraGridTemplateFields(CommandRegistry& registry, SourceSettings settings, SettingsObject& object)
{
    CommandMotionSourceDescriptor descriptor;
    const std::wstring templateId = SettingText(settings, L"infoTemplate.id");
    if (!LoadCameraGridTemplate(registry, templateId, descriptor))
    {
        return;
    }
    PutDocumentText(object, "templateId", templateId);
    JsonValue::Array fields;
    for (const OrvexRuntimeMotionSourceFieldView& field : descriptor.Fields())
    {
        const std::optional<std::string> key = Utf8Of(field.key);
        const std::optional<std::string> label = Utf8Of(field.label);
        if (key && label)
        {
            JsonValue::Object entry;
            entry.emplace("key", JsonValue(*key));
            entry.emplace("label", JsonValue(*label));
            fields.emplace_back(std::move(entry));
        }
    }
    Put(object, "templateFields", JsonValue(std::move(fields)));
    for (const auto& [member, key, fallback] :
         {std::tuple{"nameField", L"infoTemplate.binding.name", L"Name"},
          std::tuple{"headlineField", L"infoTemplate.binding.headline", L"Title"}})
    {
        const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, key);
        const std::wstring bound = setting != nullptr && setting->kind == 4 ? ViewText(setting->textValue)
                                                                            : std::wstring(fallback);
        // The default names pass the same test as stored ones: with no binding stored and no field
        // Title in the template, headlineField is an empty text.
        Put(object, member,
            JsonValue(CameraGridTemplateHasField(descriptor, bound) ? Utf8OrEmpty(bound) : std::string()));
    }
}

} // namespace Orvex::Native::Automation
