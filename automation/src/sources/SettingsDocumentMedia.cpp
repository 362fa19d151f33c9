/*
 * Writes the file, media, text, gradient, slide show, camera grid and live chat members of a
 * settings document. AppendMediaAndLayoutFields switches on the source kind and delegates the
 * longer cases to helpers that add to the same object. References to groups, transitions and
 * sounds are checked against the collection, and ones that cannot be used are written as empty
 * text. Most unusable values fall back to a default, but bad gradient stops or a slide show text
 * without UTF-8 make the result false, and the partly filled object is then not a document.
 * Presentations are also opened through the runtime to learn their slide count and size.
 */
#include "automation/src/CommandRegistry.h"
#include "automation/src/commands/CommandFields.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/sources/ConfiguredSourceFields.h"
#include "automation/src/sources/MediaAndWebValidation.h"
#include "automation/src/sources/SettingsDocument.h"
#include "automation/src/sources/SourceVocabulary.h"

#include "foundation/format/TextFormatting.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/TextEncoding.h"
#include "orvex/runtime/media_probes.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace Orvex::Native::Automation
{

namespace
{

using Core::Security::JsonValue;

// The text of a Text setting, even an empty one; the fallback otherwise.
std::wstring TextSettingOr(SourceSettings settings, std::wstring_view key, std::wstring_view fallback)
{
    const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, key);
    return setting != nullptr && setting->kind == 4 ? ViewText(setting->textValue) : std::wstring(fallback);
}

// Folds only A to Z, so accented letters must match exactly. The length check comes first because
// one index runs over both texts.
bool AsciiEqualsIgnoringCase(std::wstring_view left, std::wstring_view right) noexcept
{
    if (left.size() != right.size())
    {
        return false;
    }
    for (std::size_t index = 0; index < left.size(); ++index)
    {
        wchar_t a = left[index];
        wchar_t b = right[index];
        a = a >= L'A' && a <= L'Z' ? static_cast<wchar_t>(a - L'A' + L'a') : a;
        b = b >= L'A' && b <= L'Z' ? static_cast<wchar_t>(b - L'A' + L'a') : b;
        if (a != b)
        {
            return false;
        }
    }
    return true;
}

// The first dynamic source group of the collection with the name in any ASCII case.
std::wstring DynamicSourceGroupId(const OrvexRuntimeCoreDomainSnapshot& snapshot, std::wstring_view collectionId,
                                  std::wstring_view name)
{
    for (std::uint64_t index = 0; index < snapshot.dynamicSourceGroupCount; ++index)
    {
        const OrvexRuntimeCoreDynamicSourceGroupView& group = snapshot.dynamicSourceGroups[index];
        // The collection is compared too, since the snapshot can hold groups of the same name in
        // other collections.
        if (ViewEquals(group.collectionId, collectionId) && AsciiEqualsIgnoringCase(ViewText(group.name), name))
        {
            return ViewText(group.id);
        }
    }
    // An empty id tells the caller that no group matched; the member is still written, with empty
    // text.
    return {};
}

// The slide count and size of the presentation; none when the runtime cannot open it.
std::optional<OrvexRuntimeImageSourceProbeResult> ProbePresentation(CommandRegistry& registry,
                                                                    const std::wstring& path)
{
    const std::u16string units(path.begin(), path.end());
    OrvexRuntimeImageSourceProbeArgs args{};
    args.size = sizeof(args);
    // The arguments only point into the string above, which must therefore stay alive until the
    // probe returns.
    args.path = units.c_str();
    OrvexRuntimeImageSourceProbeResult result{};
    result.size = sizeof(result);
    OrvexRuntimeStatus status = orvex_runtime_presentation_source_probe(registry.Runtime(), &args, &result);
    // The outcome is kept before the status is disposed; a failed probe returns nothing, so its
    // zeroed numbers are not mistaken for a size.
    const bool opened = status.code == 0;
    orvex_runtime_status_dispose(&status);
    return opened ? std::optional(result) : std::nullopt;
}

// A named choice within a fixed list; the first list value otherwise.
std::wstring_view ListedOr(std::span<const ChoiceOption> options, std::wstring_view value, std::wstring_view fallback)
{
    for (const ChoiceOption& option : options)
    {
        // Unlike the trimmed, case-folded lookup in ListedIndex, this comparison is exact.
        if (option.value == value)
        {
            return option.value;
        }
    }
    return fallback;
}

// Returns false at the first text without a UTF-8 form. Members added up to then stay in the
// object, so the caller must discard it.
bool AppendSlideShowFields(CommandRegistry& registry, const OrvexRuntimeCoreDomainSnapshot& snapshot,
                           std::wstring_view collectionId, const OrvexRuntimeCoreSourceView& source,
                           SettingsObject& object)
{
    const SourceSettings settings = SettingsOf(source);
    object.emplace("itemCount", JsonValue(static_cast<std::int64_t>(ReadSlideShowItems(source).size())));
    for (const SlideShowChoice& choice : SlideShowChoices())
    {
        // A stored empty text is kept as it is; the initial value is used only when the setting is
        // missing or not text.
        std::wstring value = TextSettingOr(settings, choice.settingKey, choice.initial);
        const std::string_view parameter = choice.parameter;
        if (parameter == "transitionId")
        {
            // A transition that cannot be used in this collection is cleared, but its member is
            // still written, so a reader finds the name with empty text.
            if (!ContentTransitionUsable(snapshot, collectionId, value))
            {
                value.clear();
            }
        }
        else if (parameter == "transitionSoundId")
        {
            if (!ContentTransitionSoundAvailable(registry, collectionId, value))
            {
                value.clear();
            }
        }
        else
        {
            // The returned view points at the option list or the initial value, not into the
            // string being assigned.
            value = ListedOr(choice.options, value, choice.initial);
        }
        std::string utf8;
        if (!Core::Text::TryWideToUtf8(value, utf8))
        {
            return false;
        }
        object.emplace(std::string(parameter), JsonValue(std::move(utf8)));
    }
    return true;
}

// The kind's name among the listed ones, compared as the runtime's parser compares.
std::size_t ListedIndex(std::span<const std::wstring_view> names, std::wstring_view text, std::size_t fallback)
{
    // The stored text is trimmed and lower-cased once, while the listed names are only
    // lower-cased; a listed name with spaces around it could not match.
    const std::wstring normalised = Core::Text::TrimLowerCodePoints(text);
    for (std::size_t index = 0; index < names.size(); ++index)
    {
        if (normalised == Core::Text::LowerCodePoints(names[index]))
        {
            return index;
        }
    }
    return fallback;
}

} // namespace

void AppendCameraGridChoices(SourceSettings settings, SettingsObject& object)
{
    for (const ChoiceSetting& choice : MotionSourceVocabulary(SourceType::DynamicCameraGrid)->choices)
    {
        // Unknown or missing text gives the choice's declared default, which need not be its first
        // option.
        const ChoiceOption* option = FindChoiceOption(choice, SettingText(settings, Wide(choice.key)));
        PutDocumentText(object, choice.key, (option != nullptr ? *option : DefaultChoiceOption(choice)).value);
    }
}

void AppendLiveChatFields(SourceSettings settings, SettingsObject& object)
{
    for (const LiveChatTextField& field : LiveChatTextFields())
    {
        // A text the user emptied stays empty, because the initial value replaces only a missing
        // or non-text setting.
        PutDocumentText(object, field.parameter, TextSettingOr(settings, field.settingKey, field.initial));
    }
}

// Each member passes three steps: choose the stored or initial text, normalise the text type, then
// check length and encoding. A member that fails the last step is left out, and the remaining
// members are still written.
void VisitTextSourceStrings(SourceType type, bool readsFromFile, SourceSettings settings, SettingsObject& object)
{
    for (const TextMember& member : TextSourceMembers(type))
    {
        const std::string_view key = member.key;
        // Skipped before any check, so a source that reads a file gets neither the content nor the
        // mark that it was omitted.
        if (key == "text" && readsFromFile)
        {
            continue;
        }
        const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, Wide(key));
        std::wstring value;
        if (setting != nullptr && setting->kind == 4)
        {
            value = ViewText(setting->textValue);
        }
        else if (key == "textType" && setting != nullptr && setting->kind == 2)
        {
            // A text type may be stored as an integer. It becomes decimal text, for example 1
            // becomes "1", so that the parser below handles both forms.
            value = std::to_wstring(setting->int64Value);
        }
        else
        {
            value = member.initial;
        }
        Core::Text::RenderTextMode mode{};
        if (key == "textType" && Core::Text::TryParseRenderTextMode(value, mode))
        {
            // The parsed mode's number is the index into the choice names, so that list must keep
            // the order of the enumeration. Text that does not parse is kept unchanged.
            value = TextSourceChoices("textType")[static_cast<std::size_t>(mode)];
        }
        std::string utf8;
        // The limit counts wide characters before the conversion, not UTF-8 bytes, and a text of
        // exactly the maximum length passes.
        if (value.size() > member.maxLength || !Core::Text::TryWideToUtf8(value, utf8))
        {
            // Only the content leaves a trace when dropped, so that a reader can tell an omitted
            // text from an empty one.
            if (key == "text")
            {
                object.emplace("contentOmitted", JsonValue(true));
            }
            continue;
        }
        object.emplace(member.parameter, JsonValue(std::move(utf8)));
    }
}

// An empty array is a valid answer, meaning no extra stops; no value at all means the stored stops
// contradict their count.
std::optional<JsonValue::Array> GradientStopsDocument(SourceSettings settings)
{
    const OrvexRuntimeCoreSourceSettingView* countSetting = FindSourceField(settings, L"stopCount");
    std::int64_t count = 0;
    if (countSetting != nullptr && countSetting->kind == 2)
    {
        count = countSetting->int64Value;
    }
    else if (countSetting != nullptr && countSetting->kind == 3 && std::isfinite(countSetting->doubleValue))
    {
        // A count stored as a real is rounded, so 2.6 gives 3 stops; infinity and NaN leave the
        // count at 0.
        count = static_cast<std::int64_t>(std::round(countSetting->doubleValue));
    }
    // A count outside 0 to 16 is treated as no stops rather than as a failure: 17 gives an empty
    // array.
    if (count < 0 || count > 16)
    {
        count = 0;
    }
    JsonValue::Array stops;
    for (std::int64_t index = 0; index < count; ++index)
    {
        // Index 0 reads "stop0Color" and "stop0Offset", index 1 reads "stop1Color" and
        // "stop1Offset", and so on.
        const std::wstring stop = L"stop" + std::to_wstring(index);
        const OrvexRuntimeCoreSourceSettingView* colour = FindSourceField(settings, stop + L"Color");
        const OrvexRuntimeCoreSourceSettingView* offsetSetting = FindSourceField(settings, stop + L"Offset");
        // The colour setting has to exist, but its content is not judged here: an unusable colour
        // becomes white below, whereas a missing one rejects the whole list.
        if (colour == nullptr || offsetSetting == nullptr || (offsetSetting->kind != 2 && offsetSetting->kind != 3))
        {
            return std::nullopt;
        }
        const double offset = offsetSetting->kind == 3 ? offsetSetting->doubleValue
                                                       : static_cast<double>(offsetSetting->int64Value);
        // The ends are excluded, so 0 and 1 are refused. An offset stored as an integer therefore
        // cannot pass, though its kind is accepted above.
        if (!std::isfinite(offset) || offset <= 0 || offset >= 1)
        {
            return std::nullopt;
        }
        // Opaque white stands for a colour of another kind or an integer outside the 32-bit range.
        std::uint32_t value = 0xFFFFFFFFu;
        if (colour->kind == 2 && colour->int64Value >= 0 && colour->int64Value <= 0xFFFFFFFFll)
        {
            value = static_cast<std::uint32_t>(colour->int64Value);
        }
        else if (colour->kind == 4 && !ParseSolidColor(ViewText(colour->textValue), value))
        {
            // Set again because a failed parse may have changed the value.
            value = 0xFFFFFFFFu;
        }
        char digits[32];
        // Without a precision, to_chars writes the shortest digits that read back as the same
        // number, whatever the locale. It adds no terminator, so the end pointer bounds the text.
        // An offset of 0.25 with white gives "0.25:#FFFFFFFF".
        const auto written = std::to_chars(digits, digits + sizeof(digits), offset);
        if (written.ec != std::errc{})
        {
            throw std::invalid_argument("Invalid gradient offset");
        }
        stops.emplace_back(std::string(digits, written.ptr) + ":" + FormatSourceArgb(value));
    }
    return stops;
}

bool AppendMediaAndLayoutFields(CommandRegistry& registry, const OrvexRuntimeCoreDomainSnapshot& snapshot,
                                std::wstring_view collectionId, SourceType type,
                                const OrvexRuntimeCoreSourceView& source, SettingsObject& object)
{
    const SourceSettings settings = SettingsOf(source);
    switch (type)
    {
    case SourceType::Video:
    case SourceType::Image:
    case SourceType::Audio:
    case SourceType::Presentation:
    case SourceType::ImageSequence:
    {
        // An image sequence is identified by its first frame, which is stored under a different
        // key from the other kinds' file.
        const std::wstring path =
            ConfiguredSourceAssetPath(settings, type == SourceType::ImageSequence ? L"firstFramePath" : L"filePath");
        object.emplace("fileConfigured", JsonValue(!path.empty()));
        // The probe opens the file, so it runs only with a path. Without one "fileAvailable" is
        // absent, and the slide count and size appear only when the probe succeeded.
        if (type == SourceType::Presentation && !path.empty())
        {
            const std::optional<OrvexRuntimeImageSourceProbeResult> probe = ProbePresentation(registry, path);
            object.emplace("fileAvailable", JsonValue(probe.has_value()));
            if (probe)
            {
                object.emplace("slideCount", JsonValue(static_cast<std::int64_t>(probe->frameCount)));
                object.emplace("width", JsonValue(static_cast<std::int64_t>(probe->width)));
                object.emplace("height", JsonValue(static_cast<std::int64_t>(probe->height)));
            }
        }
        return true;
    }
    case SourceType::DynamicMedia:
    {
        // The settings hold the group's name, while the document gives its id. A missing setting
        // means the group named "Default".
        PutDocumentText(object, "dynamicSourceGroupId",
                        DynamicSourceGroupId(snapshot, collectionId, TextSettingOr(settings, L"group", L"Default")));
        // An empty fallback is enough here: an unusable transition or sound ends as empty text in
        // any case.
        const std::wstring transition = TextSettingOr(settings, L"contentTransition", L"");
        PutDocumentText(object, "transitionId",
                        ContentTransitionUsable(snapshot, collectionId, transition) ? transition : std::wstring());
        const std::wstring sound = TextSettingOr(settings, L"contentTransitionSound", L"");
        PutDocumentText(object, "transitionSoundId",
                        ContentTransitionSoundAvailable(registry, collectionId, sound) ? sound : std::wstring());
        return true;
    }
    case SourceType::TextGdi:
    case SourceType::DynamicText:
    {
        const OrvexRuntimeCoreSourceSettingView* fromFile = FindSourceField(settings, L"readFromFile");
        // Only the TextGdi kind can read from a file; the same flag stored on a dynamic text is
        // ignored, so its content is still written.
        const bool readsFromFile = type == SourceType::TextGdi && fromFile != nullptr && fromFile->kind == 1 &&
                                   fromFile->booleanValue != 0;
        VisitTextSourceStrings(type, readsFromFile, settings, object);
        if (type == SourceType::TextGdi)
        {
            object.emplace("readFromFile", JsonValue(readsFromFile));
            object.emplace("fileConfigured", JsonValue(!SettingText(settings, L"filePath").empty()));
        }
        return true;
    }
    case SourceType::Gradient:
    {
        // Resolved before anything is added, so a gradient with bad stops fails without touching
        // the object.
        std::optional<JsonValue::Array> stops = GradientStopsDocument(settings);
        if (!stops)
        {
            return false;
        }
        const std::span<const std::wstring_view> kinds = GradientKindNames();
        // An unknown type gives index 0, so the first listed kind is the default.
        PutDocumentText(object, "gradientType", kinds[ListedIndex(kinds, SettingText(settings, L"gradientType"), 0)]);
        object.emplace("stops", JsonValue(std::move(*stops)));
        return true;
    }
    case SourceType::SceneZoom:
    {
        const std::span<const ChoiceOption> anchors = SceneZoomAnchorChoice().options;
        const std::wstring stored = Core::Text::TrimLowerCodePoints(SettingText(settings, L"anchor"));
        // "Center" is the older spelling of the canvas centre.
        std::size_t anchor = stored == L"center" ? 0 : 2;
        // A listed name overrides the starting index. Empty or unknown text stays at index 2, so
        // the list must have at least three anchors.
        for (std::size_t index = 0; index < anchors.size(); ++index)
        {
            if (stored == Core::Text::LowerCodePoints(anchors[index].value))
            {
                anchor = index;
            }
        }
        PutDocumentText(object, "anchor", anchors[anchor].value);
        return true;
    }
    case SourceType::Draw:
        // The image paths are not written, only whether each is set.
        object.emplace("toolImageConfigured", JsonValue(!SettingText(settings, L"toolImagePath").empty()));
        object.emplace("cursorImageConfigured", JsonValue(!SettingText(settings, L"cursorImagePath").empty()));
        return true;
    case SourceType::ImageSlideShow:
        // Besides the gradient, this is the only case that can return false.
        return AppendSlideShowFields(registry, snapshot, collectionId, source, object);
    default:
        // Kinds without members of this group succeed with nothing added, so the caller need not
        // know which kinds are handled.
        return true;
    }
}

} // namespace Orvex::Native::Automation
