/*
 * Builds the JSON text that describes the current settings of one configured source.
 * ConfiguredSourceSettingsDocument takes a snapshot, works out the source type, finds the source
 * and passes its stored settings through a chain of append steps that all fill one settings
 * object. AppendValueFields handles the scalar members of the type's vocabulary and replaces
 * unusable stored values with the member's initial value. The finished object is wrapped with the
 * source id and encoded, with reals going through FormatDocumentReal.
 */
#include "automation/src/sources/SettingsDocument.h"

#include "automation/src/CommandCatalog.h"
#include "automation/src/commands/CommandFields.h"
#include "automation/src/commands/JsonText.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceSnapshot.h"
#include "automation/src/sources/ConfiguredSourceFields.h"
#include "automation/src/sources/ConfiguredSourceValidation.h"
#include "automation/src/sources/SourceVocabulary.h"

#include "foundation/json/JsonWriter.h"
#include "foundation/text/TextEncoding.h"

#include <array>
#include <charconv>
#include <cmath>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::array<std::string_view, 12> kColourKeys{"color",      "colorOne",    "colorTwo",     "startColor",
                                                       "endColor",   "textColor",   "toolColor",    "markerColor",
                                                       "cursorColor", "outlineColor", "gradientColor", "backgroundColor"};

// The match is exact and case-sensitive. A listed key may be stored as colour text, which
// AppendValueFields parses; an unlisted integer key may not.
bool IsColourKey(std::string_view key) noexcept
{
    for (const std::string_view colour : kColourKeys)
    {
        if (key == colour)
        {
            return true;
        }
    }
    return false;
}

void Put(SettingsObject& object, std::string_view name, Core::Security::JsonValue value)
{
    object.emplace(std::string(name), std::move(value));
}

// The returned view points into holder, so the caller must keep holder alive and unchanged while
// using it. An unknown command id gives an empty view, which matches no name prefix.
std::wstring_view CommandName(std::uint32_t commandId, std::wstring& holder)
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptor(commandId);
    if (descriptor == nullptr)
    {
        return {};
    }
    const std::u16string_view name = DescriptorName(*descriptor);
    holder.assign(name.begin(), name.end());
    return holder;
}

} // namespace

// Text that cannot be converted to UTF-8 is left out, so the name is then missing from the object
// instead of holding an empty string.
void PutDocumentText(SettingsObject& object, std::string_view name, std::wstring_view text)
{
    std::string utf8;
    if (Core::Text::TryWideToUtf8(text, utf8))
    {
        object.emplace(std::string(name), Core::Security::JsonValue(std::move(utf8)));
    }
}

std::string FormatDocumentReal(double value)
{
    char digits[40];
    // Seventeen significant digits are enough for any finite double to be read back as the same
    // value; 0.1 comes out as 0.10000000000000001.
    const auto written = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::general, 17);
    std::string text(digits, written.ptr);
    // Keeps whole numbers recognisable as reals: 5 is formatted as "5" and becomes "5.0", while
    // 1e+20 already has an exponent and stays as it is.
    if (text.find_first_of(".eE") == std::string::npos)
    {
        text += ".0";
    }
    return text;
}

std::string EncodeSettingsDocument(const Core::Security::JsonValue& value)
{
    std::string out;
    Core::Security::JsonWriter writer(out);
    // The callback replaces the writer's own number format for doubles, so reals throughout the
    // document keep the decimal point or exponent.
    WriteJsonValue(value, writer,
                   [](double number, Core::Security::JsonWriter& out) { out.Raw(FormatDocumentReal(number)); });
    return out;
}

// Does nothing for a type without a vocabulary. Otherwise each member is written whether or not
// the source stores it, so a reader finds the effective value.
void AppendValueFields(SourceType type, SourceSettings settings, SettingsObject& object)
{
    const SourceVocabulary* vocabulary = FindSourceVocabulary(type);
    if (vocabulary == nullptr)
    {
        return;
    }
    for (const SettingMember& member : vocabulary->members)
    {
        // The name in the document comes from this lookup and can differ from the key under which
        // the setting is stored.
        const std::string_view name = ConfiguredSourceScalarField(type, member.key);
        const OrvexRuntimeCoreSourceSettingView* setting = FindSourceField(settings, Wide(member.key));
        if (member.kind == MemberKind::Boolean)
        {
            Put(object, name,
                Core::Security::JsonValue(setting != nullptr && setting->kind == 1 ? setting->booleanValue != 0
                                                                                   : member.initial != 0));
            continue;
        }
        if (member.kind == MemberKind::Real)
        {
            double value = member.initial;
            if (setting != nullptr && (setting->kind == 3 || setting->kind == 2))
            {
                const double held = setting->kind == 3 ? setting->doubleValue : static_cast<double>(setting->int64Value);
                // A value outside the range is not clamped. With a range of 0 to 1, a stored 1.5
                // gives the member's initial value, not 1. Integers are accepted as reals too.
                if (std::isfinite(held) && held >= member.minimum && held <= member.maximum)
                {
                    value = held;
                }
            }
            Put(object, name, Core::Security::JsonValue(value));
            continue;
        }
        // Colours and other integers accept different stored forms. Both take an integer; a real
        // is rounded only for non-colours, so 2.5 becomes 3; text is parsed only for colours.
        const bool colour = IsColourKey(member.key);
        std::optional<double> candidate;
        if (setting != nullptr && setting->kind == 2)
        {
            candidate = static_cast<double>(setting->int64Value);
        }
        else if (setting != nullptr && setting->kind == 3 && !colour)
        {
            candidate = std::round(setting->doubleValue);
        }
        else if (setting != nullptr && setting->kind == 4 && colour)
        {
            std::uint32_t parsed = 0;
            if (ParseSolidColor(ViewText(setting->textValue), parsed))
            {
                candidate = parsed;
            }
        }
        double value = member.initial;
        // The range test runs on the double before any cast, so a huge stored real cannot overflow
        // the integer conversion of a member whose bounds fit.
        if (candidate && std::isfinite(*candidate) && *candidate >= member.minimum && *candidate <= member.maximum)
        {
            value = *candidate;
        }
        // Only the key "color" is written as formatted ARGB text. The other colour keys, such as
        // textColor, go out as plain integers.
        if (std::string_view(member.key) == "color")
        {
            Put(object, name, Core::Security::JsonValue(FormatSourceArgb(static_cast<std::uint32_t>(value))));
        }
        else
        {
            Put(object, name, Core::Security::JsonValue(static_cast<std::int64_t>(value)));
        }
    }
}

// Returns no document when the request has the wrong shape, its collection is not active, or the
// source cannot be found. The request must have operation 181, a zero options word and no
// settings, since this call only reads.
std::optional<std::wstring> ConfiguredSourceSettingsDocument(CommandRegistry& registry, std::uint32_t commandId,
                                                             const OrvexAutomationCoreDomainMutationPayload& payload)
{
    if (payload.size != sizeof(OrvexAutomationCoreDomainMutationPayload) || payload.operation != 181 ||
        SettingsOptionsWord(payload) != 0 || payload.settingCount != 0)
    {
        return std::nullopt;
    }
    // The source found below points into this snapshot's view, so the snapshot has to live until
    // the document is encoded.
    const Snapshot snapshot(registry);
    if (!SourceCommandCollectionActive(snapshot.View(), PayloadText(payload.text2)))
    {
        return std::nullopt;
    }
    const std::wstring sourceId = PayloadText(payload.text1);
    std::wstring holder;
    const std::wstring_view name = CommandName(commandId, holder);
    // Network input commands do not fix the type by their id, so it is read from the source
    // itself. For other commands the command id decides it.
    const std::optional<SourceType> type = name.starts_with(L"source.networkInput.")
                                               ? FindNetworkInputSourceType(snapshot.View(), sourceId)
                                               : ConfiguredSourceType(commandId);
    if (!type)
    {
        return std::nullopt;
    }
    // The lookup uses both id and type, so an id that belongs to a source of another type gives no
    // document.
    const OrvexRuntimeCoreSourceView* source = FindConfiguredSource(snapshot.View(), sourceId, *type);
    if (source == nullptr)
    {
        return std::nullopt;
    }
    const SourceSettings stored = SettingsOf(*source);
    SettingsObject settings;
    // The append steps share one object, and their order matters wherever two of them use the same
    // name. Defaults, scalar values and the web and remote step run for each type; the steps
    // between and after them depend on the type.
    AppendMachineDefaults(registry, *type, stored, settings);
    AppendValueFields(*type, stored, settings);
    if (*type == SourceType::MotionTemplate || *type == SourceType::Widget)
    {
        AppendConfiguredMotionTemplateSettings(registry, *type, stored, settings);
    }
    if (*type == SourceType::InstantReplay || *type == SourceType::Subtitle)
    {
        AppendSubtitleReplaySourceSettings(registry, *type, stored, settings);
    }
    AppendWebAndRemoteFields(registry, *type, *source, settings);
    if (*type == SourceType::DynamicCameraGrid)
    {
        AppendCameraGridChoices(stored, settings);
        AppendCameraGridTemplateFields(registry, stored, settings);
    }
    if (*type == SourceType::PlatformChat)
    {
        AppendPlatformChatSettings(registry, stored, settings);
    }
    if (*type == SourceType::LiveChatSource)
    {
        AppendLiveChatFields(stored, settings);
    }
    if (IsCaptureSource(*type))
    {
        AppendCaptureFields(*type, stored, settings);
    }
    else if (*type == SourceType::Video || *type == SourceType::DynamicMedia || *type == SourceType::Audio)
    {
        VisitPlaybackFileChoices(*type, stored, settings);
    }
    // This is the one append step that can fail, and its failure drops the whole document,
    // including the fields already gathered.
    if (!AppendMediaAndLayoutFields(registry, snapshot.View(), PayloadText(payload.text2), *type, *source, settings))
    {
        return std::nullopt;
    }
    std::string id;
    // Unlike optional text, the id is essential: if it cannot be converted, no document is
    // returned.
    if (!Core::Text::TryWideToUtf8(ViewText(source->id), id))
    {
        return std::nullopt;
    }
    // The result has the form {"settings": {...}, "sourceId": "..."}. Both values are moved in, so
    // settings and id must not be used afterwards.
    SettingsObject document;
    document.emplace("settings", Core::Security::JsonValue(std::move(settings)));
    document.emplace("sourceId", Core::Security::JsonValue(std::move(id)));
    return Wide(EncodeSettingsDocument(Core::Security::JsonValue(std::move(document))));
}

} // namespace Orvex::Native::Automation
