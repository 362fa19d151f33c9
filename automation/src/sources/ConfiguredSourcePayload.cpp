#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceControlOperations.h"
#include "automation/src/sources/ConfiguredSourceFields.h"
#include "automation/src/sources/DynamicMediaPlacement.h"
#include "automation/src/sources/MotionSourceDescriptor.h"
#include "automation/src/sources/SourceVocabulary.h"

#include "foundation/text/ArgbColor.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Orvex::Native::Automation
{

namespace
{

const Core::Security::JsonValue* Find(const PayloadBuilder& builder, std::string_view key) noexcept
{
    const auto found = builder.parameters.find(key);
    return found == builder.parameters.end() ? nullptr : &found->second;
}

std::wstring RequiredText(PayloadBuilder& builder, std::string_view key)
{
    const Core::Security::JsonValue& value = builder.parameters.at(std::string(key));
    if (value.String() == nullptr)
    {
        builder.MarkInvalid();
        return {};
    }
    return Wide(*value.String());
}

// The text of a present parameter; a value of another JSON type refuses the payload.
std::optional<std::wstring> OptionalText(PayloadBuilder& builder, std::string_view key)
{
    const Core::Security::JsonValue* value = Find(builder, key);
    if (value == nullptr)
    {
        return std::nullopt;
    }
    if (value->String() == nullptr)
    {
        builder.MarkInvalid();
        return std::nullopt;
    }
    return Wide(*value->String());
}

void WriteTextSetting(PayloadBuilder& builder, std::wstring_view name, std::wstring_view value)
{
    OrvexRuntimeCoreSourceSettingArg& setting = builder.AppendSetting(name, 4);
    setting.textValue = builder.Store(value);
}

void ReadScalarSetting(PayloadBuilder& builder, SourceType type, const SettingMember& member, bool mapKey)
{
    const std::string_view parameter = mapKey ? ConfiguredSourceScalarField(type, member.key) : member.key;
    const Core::Security::JsonValue* value = Find(builder, parameter);
    if (value == nullptr)
    {
        return;
    }
    const std::wstring name = Wide(member.key);
    if (type == SourceType::Solid && name == L"color" && member.kind != MemberKind::Real &&
        member.kind != MemberKind::Boolean)
    {
        std::uint32_t color = 0;
        if (value->String() == nullptr || !ParseSolidColor(Wide(*value->String()), color))
        {
            builder.MarkInvalid();
            return;
        }
        builder.AppendSetting(name, 2).int64Value = color;
        return;
    }
    switch (member.kind)
    {
    case MemberKind::Boolean:
        if (const bool* flag = value->Boolean())
        {
            builder.AppendSetting(name, 1).booleanValue = *flag ? 1u : 0u;
            return;
        }
        break;
    case MemberKind::Unsigned:
    case MemberKind::Signed:
        if (const std::int64_t* integer = value->Integer())
        {
            builder.AppendSetting(name, 2).int64Value = *integer;
            return;
        }
        break;
    case MemberKind::Real:
        if (const double* number = value->Number())
        {
            builder.AppendSetting(name, 3).doubleValue = *number;
            return;
        }
        if (const std::int64_t* integer = value->Integer())
        {
            builder.AppendSetting(name, 3).doubleValue = static_cast<double>(*integer);
            return;
        }
        break;
    }
    builder.MarkInvalid();
}

void CopyChoiceSetting(PayloadBuilder& builder, const char* key)
{
    if (std::optional<std::wstring> value = OptionalText(builder, key))
    {
        WriteTextSetting(builder, Wide(key), *value);
    }
}

double ReadIntegerOrDefault(PayloadBuilder& builder, std::string_view key, double fallback)
{
    const Core::Security::JsonValue* value = Find(builder, key);
    if (value == nullptr)
    {
        return fallback;
    }
    if (const std::int64_t* integer = value->Integer())
    {
        return static_cast<double>(*integer);
    }
    builder.MarkInvalid();
    return fallback;
}

bool ZeroTransformKind(SourceType type) noexcept
{
    switch (type)
    {
    case SourceType::Camera:
    case SourceType::DisplayCapture:
    case SourceType::WindowCapture:
    case SourceType::GameCapture:
    case SourceType::NdiInput:
    case SourceType::SrtInput:
    case SourceType::OmtInput:
    case SourceType::RistInput:
    case SourceType::AppleDeviceScreen:
        return true;
    default:
        return IsNetworkInput(type);
    }
}

void WriteTransformSize(PayloadBuilder& builder) noexcept
{
    const std::uint32_t size = 48;
    std::memcpy(builder.Record().transform, &size, sizeof(size));
}

void WriteCreateTransform(PayloadBuilder& builder, SourceType type)
{
    if (ZeroTransformKind(type))
    {
        double width = 0;
        double height = 0;
        const Core::Security::JsonValue* override = Find(builder, "overrideFrameSize");
        if (type == SourceType::NdiInput && override != nullptr && override->Boolean() != nullptr &&
            *override->Boolean())
        {
            width = ReadIntegerOrDefault(builder, "width", 1280);
            height = ReadIntegerOrDefault(builder, "height", 720);
        }
        builder.SetCreateTransform(0, 0, width, height, 0);
        return;
    }
    if (builder.Record().operation != 37)
    {
        return;
    }
    switch (type)
    {
    case SourceType::Browser:
        builder.SetCreateTransform(0, 0, 0, 0, 0);
        return;
    case SourceType::RemoteAudio:
        builder.SetCreateTransform(0, 0, 1, 1, 0);
        return;
    case SourceType::MotionTemplate:
    case SourceType::Subtitle:
    case SourceType::Widget:
    case SourceType::DynamicGuestScreen:
        WriteTransformSize(builder);
        return;
    default:
    {
        const bool zoom = type == SourceType::SceneZoom;
        builder.SetCreateTransform(0, 0, ReadIntegerOrDefault(builder, "width", zoom ? 1 : 1920),
                                   ReadIntegerOrDefault(builder, "height", zoom ? 1 : 1080), 0);
        return;
    }
    }
}

// "offset:#AARRGGBB" with an offset strictly between 0 and 1.
bool ParseGradientStop(std::string_view text, double& offset, std::uint32_t& color)
{
    const auto colon = text.find(':');
    if (text.empty() || text.front() == '+' || colon == std::string_view::npos || text.size() - colon - 1 != 9 ||
        text[colon + 1] != '#')
    {
        return false;
    }
    const char* first = text.data();
    const char* last = text.data() + colon;
    const auto [end, status] = std::from_chars(first, last, offset);
    if (status != std::errc() || end != last || !std::isfinite(offset) || offset <= 0 || offset >= 1)
    {
        return false;
    }
    const std::string digits(text.substr(colon + 1));
    const std::optional<std::uint32_t> argb = Core::Text::ParseArgbColor(std::wstring(digits.begin(), digits.end()));
    if (!argb || digits.size() != 9)
    {
        return false;
    }
    color = (*argb << 8) | (*argb >> 24);
    return true;
}

// The gradient's kind and stops; false when a stop is refused.
bool ReadGradientExtras(PayloadBuilder& builder)
{
    CopyChoiceSetting(builder, "gradientType");
    const Core::Security::JsonValue* stops = Find(builder, "stops");
    if (stops == nullptr)
    {
        return true;
    }
    const Core::Security::JsonValue::Array* items = stops->ArrayValue();
    if (items == nullptr)
    {
        builder.MarkInvalid();
        return true;
    }
    builder.AppendSetting(L"stopCount", 2).int64Value = static_cast<std::int64_t>(items->size());
    for (std::size_t index = 0; index < items->size(); ++index)
    {
        const std::string* text = (*items)[index].String();
        double offset = 0;
        std::uint32_t color = 0;
        if (text == nullptr || !ParseGradientStop(*text, offset, color))
        {
            return false;
        }
        const std::wstring stop = L"stop" + std::to_wstring(index);
        builder.AppendSetting(stop + L"Color", 2).int64Value = color;
        builder.AppendSetting(stop + L"Offset", 3).doubleValue = offset;
    }
    return true;
}

// A solid create without a size takes the missing sides from the layout's canvas.
bool ReadSolidLayoutSize(PayloadBuilder& builder)
{
    const bool width = Find(builder, "width") != nullptr;
    const bool height = Find(builder, "height") != nullptr;
    if (width && height)
    {
        return true;
    }
    const std::wstring layoutId = RequiredText(builder, "layoutId");
    const Snapshot snapshot(builder.registry);
    for (std::uint64_t index = 0; index < snapshot->layoutCount; ++index)
    {
        const OrvexRuntimeCoreLayoutView& layout = snapshot->layouts[index];
        if (ViewEquals(layout.id, layoutId) && ViewEquals(layout.collectionId, builder.collectionId))
        {
            if (!width)
            {
                builder.AppendSetting(L"width", 2).int64Value = layout.width;
            }
            if (!height)
            {
                builder.AppendSetting(L"height", 2).int64Value = layout.height;
            }
            return true;
        }
    }
    return false;
}

// The chosen template's records and size; none without a template, false when the
// runtime cannot describe it. Then the binding of one template field to a chat field.
bool ReadPlatformChatTemplate(PayloadBuilder& builder, bool create)
{
    if (std::optional<std::wstring> templateId = OptionalText(builder, "templateId"))
    {
        CommandMotionSourceDescriptor descriptor;
        if (!descriptor.Load(builder.registry, SourceType::PlatformChat, *templateId))
        {
            return builder.Refuse(L"text.6e300a867a445dd5");
        }
        const auto [width, height] = ConfiguredTemplateSize(descriptor.Record());
        WriteTextSetting(builder, L"templateId", *templateId);
        builder.AppendSetting(L"templateWidth", 2).int64Value = width;
        builder.AppendSetting(L"templateHeight", 2).int64Value = height;
        if (create)
        {
            builder.SetCreateTransform(0, 0, width, height, 0);
        }
    }
    const std::optional<std::wstring> field = OptionalText(builder, "bindingFieldKey");
    const std::optional<std::wstring> property = OptionalText(builder, "bindingProperty");
    const std::optional<std::wstring> format = OptionalText(builder, "bindingFormat");
    if ((property && !field) || (!property && field.has_value() != format.has_value()))
    {
        return builder.Refuse(L"automation.sourcePlatformChat.bindingRequired");
    }
    if (field)
    {
        const std::wstring name = L"dataBinding.field." + *field;
        if (property)
        {
            WriteTextSetting(builder, name + L".property", *property);
        }
        if (format)
        {
            WriteTextSetting(builder, name + L".format", *format);
        }
    }
    return true;
}

void ReadSubtitleTexts(PayloadBuilder& builder)
{
    for (const SubtitleChoice& choice : SubtitleSourceChoices())
    {
        CopyChoiceSetting(builder, choice.key);
    }
    if (std::optional<std::wstring> language = OptionalText(builder, "language"))
    {
        const std::wstring_view trimmed = TrimSourceSettingText(*language);
        WriteTextSetting(builder, L"language", IsCustomSubtitleLanguage(trimmed) ? L"custom" : trimmed);
    }
    if (std::optional<std::wstring> code = OptionalText(builder, "customLanguageCode"))
    {
        WriteTextSetting(builder, L"customLanguageCode", TrimSourceSettingText(*code));
    }
}

// The guest info template (integer 1 and the seventh text, no record) and the data
// fields that show a guest's name and headline.
void ReadCameraGridTemplate(PayloadBuilder& builder)
{
    if (std::optional<std::wstring> info = OptionalText(builder, "templateId"))
    {
        builder.SetInteger(1, 1);
        builder.SetText(7, *info);
    }
    if (std::optional<std::wstring> name = OptionalText(builder, "nameField"))
    {
        WriteTextSetting(builder, L"infoTemplate.binding.name", *name);
    }
    if (std::optional<std::wstring> headline = OptionalText(builder, "headlineField"))
    {
        WriteTextSetting(builder, L"infoTemplate.binding.headline", *headline);
    }
}

bool IsRemoteKind(SourceType type) noexcept
{
    return type == SourceType::RemoteCamera || type == SourceType::RemoteAudio || type == SourceType::RemoteScreen;
}

} // namespace

bool WithConfiguredSourcePayload(PayloadBuilder& builder, SourceType type)
{
    const std::uint32_t operation = builder.Record().operation;
    const bool create = operation == 35 || operation == 37;
    builder.SetText(1, RequiredText(builder, create ? "sceneId" : "sourceId"));
    builder.SetText(2, builder.collectionId);
    if (operation == 181)
    {
        return builder.Finish();
    }
    if (const ConfiguredSourceAsset* asset = ConfiguredSourceAssetFor(type))
    {
        if (std::optional<std::wstring> saved = OptionalText(builder, asset->referenceField))
        {
            builder.SetText(7, *saved);
        }
    }
    if (IsCaptureSource(type))
    {
        if (std::optional<std::wstring> saved = OptionalText(builder, CaptureTargetSourceField(type)))
        {
            builder.SetText(7, *saved);
        }
    }
    if (type == SourceType::ImageSlideShow)
    {
        if (std::optional<std::wstring> playlist = OptionalText(builder, "imageSlideShowSourceId"))
        {
            builder.SetText(7, *playlist);
        }
        if (std::optional<std::wstring> image = OptionalText(builder, "imageSourceId"))
        {
            builder.SetText(8, *image);
        }
        if (const Core::Security::JsonValue* order = Find(builder, "itemOrder"))
        {
            if (order->ArrayValue() == nullptr)
            {
                builder.MarkInvalid();
            }
            else
            {
                for (const Core::Security::JsonValue& item : *order->ArrayValue())
                {
                    if (item.String() == nullptr)
                    {
                        builder.MarkInvalid();
                        break;
                    }
                    builder.AddIdentifier(Wide(*item.String()));
                }
                builder.SetInteger(1, 1);
            }
        }
    }
    if (type == SourceType::Browser)
    {
        if (std::optional<std::wstring> page = OptionalText(builder, kBrowserPageSourceField))
        {
            builder.SetText(7, *page);
        }
    }
    if (type == SourceType::DynamicMedia)
    {
        if (std::optional<std::wstring> group = OptionalText(builder, "dynamicSourceGroupId"))
        {
            builder.SetText(7, *group);
        }
    }
    const SourceVocabulary* vocabulary = FindSourceVocabulary(type);
    if (vocabulary != nullptr && vocabulary->audioInputReference)
    {
        if (std::optional<std::wstring> input = OptionalText(builder, "audioInputSourceId"))
        {
            builder.SetText(8, *input);
        }
    }
    if (vocabulary != nullptr)
    {
        for (const SettingMember& member : vocabulary->members)
        {
            ReadScalarSetting(builder, type, member, !IsNetworkInput(type));
        }
    }
    if (type == SourceType::Gradient && !ReadGradientExtras(builder))
    {
        return builder.Refuse(L"automation.gradient.stopsInvalid");
    }
    if (type == SourceType::SceneZoom)
    {
        CopyChoiceSetting(builder, "anchor");
    }
    if (type == SourceType::Solid && create && !ReadSolidLayoutSize(builder))
    {
        return builder.Refuse(L"assistant.workspace.invalid");
    }
    if (IsRemoteKind(type))
    {
        if (const Core::Security::JsonValue* regenerate = Find(builder, "regenerateLink"))
        {
            if (regenerate->Boolean() == nullptr)
            {
                builder.MarkInvalid();
            }
            else
            {
                builder.SetInteger(1, *regenerate->Boolean() ? 1u : 0u);
            }
        }
    }
    if (create && type == SourceType::DynamicMedia)
    {
        const std::optional<DynamicMediaBox> box =
            DynamicMediaCreateTransform(builder.registry, builder.parameters, builder.collectionId);
        if (!box)
        {
            return builder.Refuse(L"automation.sourceDynamicMedia.invalidBox");
        }
        builder.SetCreateTransform(0, 0, box->width, box->height, 0);
    }
    else if (create && type != SourceType::PlatformChat)
    {
        WriteCreateTransform(builder, type);
    }
    if (vocabulary != nullptr)
    {
        for (const ChoiceSetting& choice : vocabulary->choices)
        {
            CopyChoiceSetting(builder, choice.key);
        }
    }
    if ((type == SourceType::MotionTemplate || type == SourceType::Widget) && create)
    {
        WriteTextSetting(builder, L"templateId", RequiredText(builder, "templateId"));
    }
    if (type == SourceType::PlatformChat && !ReadPlatformChatTemplate(builder, create))
    {
        return false;
    }
    if (type == SourceType::Subtitle)
    {
        ReadSubtitleTexts(builder);
    }
    if (type == SourceType::DynamicCameraGrid)
    {
        ReadCameraGridTemplate(builder);
    }
    if (type == SourceType::LiveChatSource)
    {
        for (const LiveChatTextField& row : LiveChatTextFields())
        {
            if (std::optional<std::wstring> value = OptionalText(builder, row.parameter))
            {
                WriteTextSetting(builder, row.settingKey, *value);
            }
        }
    }
    for (const TextMember& member : TextSourceMembers(type))
    {
        if (std::optional<std::wstring> value = OptionalText(builder, member.parameter))
        {
            WriteTextSetting(builder, Wide(member.key), *value);
        }
    }
    if (type == SourceType::ImageSlideShow)
    {
        for (const SlideShowChoice& choice : SlideShowChoices())
        {
            if (std::optional<std::wstring> value = OptionalText(builder, choice.parameter))
            {
                WriteTextSetting(builder, choice.settingKey, *value);
            }
        }
    }
    if (type == SourceType::DynamicMedia)
    {
        for (const ChoiceSetting& choice : DynamicMediaChoices())
        {
            CopyChoiceSetting(builder, choice.key);
        }
        if (std::optional<std::wstring> transition = OptionalText(builder, "transitionId"))
        {
            WriteTextSetting(builder, L"contentTransition", *transition);
        }
        if (std::optional<std::wstring> sound = OptionalText(builder, "transitionSoundId"))
        {
            WriteTextSetting(builder, L"contentTransitionSound", *sound);
        }
        if (create && Find(builder, "fixedPoint") == nullptr)
        {
            WriteTextSetting(builder, L"fixedPoint", L"Center");
        }
    }
    if (IsNetworkInput(type))
    {
        CopyChoiceSetting(builder, RtspTransportChoice().key);
    }
    if (create)
    {
        const std::wstring layout = RequiredText(builder, "layoutId");
        const std::wstring name = RequiredText(builder, "name");
        builder.SetText(3, name);
        builder.SetText(4, ConfiguredSourceProvider(type));
        builder.SetText(5, layout);
        const Core::Security::JsonValue* visible = Find(builder, "visible");
        const bool* shown = visible == nullptr ? nullptr : visible->Boolean();
        if (visible != nullptr && shown == nullptr)
        {
            builder.MarkInvalid();
        }
        builder.SetFlag(visible == nullptr || (shown != nullptr && *shown) ? 1u : 0u);
        return builder.Finish();
    }
    builder.SetListAction(1);
    return builder.Finish();
}

} // namespace Orvex::Native::Automation
