/*
 * Fetches the runtime's description of a motion source kind and turns a chosen template into
 * settings for a source write. CommandMotionSourceDescriptor owns one runtime record; its list
 * methods return spans that borrow from that record, so they are valid only until the next load or
 * the object's end. The template checks first load the record and then search the lists it brought
 * back. PrepareConfiguredTemplateWrite joins these steps: check the template, then append its name
 * and size to the write. The language helpers at the end work on text alone and need no
 * descriptor.
 */
#include "automation/src/sources/MotionSourceDescriptor.h"

#include "automation/src/CommandRegistry.h"
#include "automation/src/commands/CommandFields.h"

#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <cstring>

namespace Orvex::Native::Automation
{

namespace
{

// A null array reads as empty whatever its count says, so callers can loop over a zeroed record.
template <typename View> std::span<const View> SpanOf(const View* items, std::uint64_t count) noexcept
{
    return items == nullptr ? std::span<const View>() : std::span<const View>(items, count);
}

// Where wchar_t is 16 bits wide, units pass through unchanged, surrogate pairs included. Where it
// is wider, code points from 0x10000 up are split: 0x1F600 leaves 0xF600, which gives 0xD83D and
// 0xDE00.
std::u16string Utf16(std::wstring_view text)
{
    std::u16string units;
    units.reserve(text.size());
    for (const wchar_t character : text)
    {
        const auto code = static_cast<std::uint32_t>(character);
        if (code >= 0x10000 && code <= 0x10FFFF)
        {
            units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
        else
        {
            units.push_back(static_cast<char16_t>(code));
        }
    }
    return units;
}

} // namespace

CommandMotionSourceDescriptor::CommandMotionSourceDescriptor() noexcept
{
    // The destructor disposes the record even if nothing was ever loaded, so it must start zeroed,
    // with its size set before the runtime sees it.
    std::memset(&record_, 0, sizeof(record_));
    record_.size = sizeof(record_);
}

CommandMotionSourceDescriptor::~CommandMotionSourceDescriptor()
{
    Reset();
}

void CommandMotionSourceDescriptor::Reset() noexcept
{
    // Dispose comes before zeroing, since zeroing first would lose the pointers to what the
    // runtime allocated. The zeroed record can then be loaded or disposed again.
    orvex_runtime_motion_source_descriptor_dispose(&record_);
    std::memset(&record_, 0, sizeof(record_));
    record_.size = sizeof(record_);
}

bool CommandMotionSourceDescriptor::Load(CommandRegistry& registry, SourceType kind, std::wstring_view templateId)
{
    Reset();
    // A named local keeps the converted text alive while the runtime call below reads its pointer.
    const std::u16string id = Utf16(templateId);
    OrvexRuntimeStatus status = orvex_runtime_motion_get_source_descriptor(
        registry.Runtime(), Value(kind), id.empty() ? nullptr : id.c_str(), &record_);
    // The code is read before the status is disposed, because the status cannot be relied on
    // afterwards.
    const bool loaded = status.code == 0;
    orvex_runtime_status_dispose(&status);
    if (!loaded)
    {
        Reset();
    }
    return loaded;
}

std::span<const OrvexRuntimeMotionSourceOptionView> CommandMotionSourceDescriptor::Templates() const noexcept
{
    return SpanOf(record_.templates, record_.templateCount);
}

std::span<const OrvexRuntimeMotionSourceFieldView> CommandMotionSourceDescriptor::Fields() const noexcept
{
    return SpanOf(record_.fields, record_.fieldCount);
}

std::span<const OrvexRuntimeMotionSourceOptionView> CommandMotionSourceDescriptor::Bindings() const noexcept
{
    return SpanOf(record_.bindings, record_.bindingCount);
}

std::span<const OrvexRuntimeMotionSourceOptionView> CommandMotionSourceDescriptor::AudioBuses() const noexcept
{
    return SpanOf(record_.audioBuses, record_.audioBusCount);
}

bool CommandMotionSourceDescriptor::Lists(std::span<const OrvexRuntimeMotionSourceOptionView> options,
                                          std::wstring_view id)
{
    return std::any_of(options.begin(), options.end(),
                       [&](const OrvexRuntimeMotionSourceOptionView& option) { return ViewEquals(option.value, id); });
}

bool LoadConfiguredTemplate(CommandRegistry& registry, SourceType kind, std::wstring_view templateId,
                            CommandMotionSourceDescriptor& descriptor)
{
    // The tests run in this order for a reason: the length limits spare a runtime call, and the
    // name and template list exist only after a successful Load. A template refused for its name
    // or its absence from the list leaves the descriptor loaded, so callers must go by the result.
    return !templateId.empty() && templateId.size() <= 512 && descriptor.Load(registry, kind, templateId) &&
           !ViewEmpty(descriptor.Record().templateName) &&
           CommandMotionSourceDescriptor::Lists(descriptor.Templates(), templateId);
}

bool LoadCameraGridTemplate(CommandRegistry& registry, std::wstring_view templateId,
                            CommandMotionSourceDescriptor& descriptor)
{
    return !templateId.empty() && templateId.size() <= 512 &&
           descriptor.Load(registry, SourceType::DynamicCameraGrid, templateId) &&
           CommandMotionSourceDescriptor::Lists(descriptor.Templates(), templateId);
}

bool CameraGridTemplateHasField(const CommandMotionSourceDescriptor& descriptor, std::wstring_view key)
{
    const auto fields = descriptor.Fields();
    return std::any_of(fields.begin(), fields.end(),
                       [&](const OrvexRuntimeMotionSourceFieldView& field) { return ViewEquals(field.key, key); });
}

std::pair<std::uint32_t, std::uint32_t> ConfiguredTemplateSize(const OrvexRuntimeMotionSourceDescriptor& descriptor) noexcept
{
    // For example, 0 by 1080 becomes 1 by 1080, and 10000 by 500 becomes 8192 by 500.
    const auto side = [](std::uint32_t value) { return value == 0 ? 1u : std::min(value, 8192u); };
    return {side(descriptor.width), side(descriptor.height)};
}

void AppendConfiguredTemplateSize(const OrvexRuntimeMotionSourceDescriptor& descriptor, bool applyPlacement,
                                  ConfiguredSourceWrite& write)
{
    const auto [width, height] = ConfiguredTemplateSize(descriptor);
    // Both entries are appended without looking for earlier ones, so a second call on the same
    // write would repeat the keys.
    write.typedSettings.emplace_back(L"templateWidth", static_cast<std::int64_t>(width));
    write.typedSettings.emplace_back(L"templateHeight", static_cast<std::int64_t>(height));
    if (applyPlacement)
    {
        // The placement is filled as raw bytes: a 4-byte size at offset 0, four bytes left zero,
        // then five doubles from offset 8, which makes 8 + 5 * 8 = 48. A 1920 by 1080 template
        // stores 0, 0, 1920, 1080, 0. Clearing first keeps old bytes out of the gap.
        std::memset(write.placement, 0, sizeof(write.placement));
        const std::uint32_t size = 48;
        const double numbers[5] = {0, 0, static_cast<double>(width), static_cast<double>(height), 0};
        std::memcpy(write.placement, &size, sizeof(size));
        std::memcpy(write.placement + 8, numbers, sizeof(numbers));
        write.placementSet = true;
    }
}

bool PrepareConfiguredTemplateWrite(CommandRegistry& registry, SourceType kind, std::wstring_view templateId,
                                    bool applyPlacement, ConfiguredSourceWrite& write)
{
    CommandMotionSourceDescriptor descriptor;
    // Nothing has been written yet, so a refused template leaves the write as it was.
    if (!LoadConfiguredTemplate(registry, kind, templateId, descriptor))
    {
        return false;
    }
    if (kind == SourceType::Subtitle)
    {
        write.textSettings.emplace_back(L"templateName", ViewText(descriptor.Record().templateName));
        write.textSettings.emplace_back(L"templatePackagePath", std::wstring());
    }
    AppendConfiguredTemplateSize(descriptor.Record(), applyPlacement, write);
    return true;
}

std::wstring_view TrimSourceSettingText(std::wstring_view text) noexcept
{
    return Core::Text::TrimWideSpace(text);
}

bool IsCustomSubtitleLanguage(std::wstring_view text) noexcept
{
    const std::wstring_view trimmed = TrimSourceSettingText(text);
    constexpr std::wstring_view custom = L"custom";
    // Equal lengths keep the index below within both texts.
    if (trimmed.size() != custom.size())
    {
        return false;
    }
    for (std::size_t index = 0; index < custom.size(); ++index)
    {
        const wchar_t character = trimmed[index];
        // Only A to Z are folded, independent of locale: "C" is 67, and 67 + 32 is 99, "c".
        const wchar_t lower = character >= L'A' && character <= L'Z' ? static_cast<wchar_t>(character + 32) : character;
        if (lower != custom[index])
        {
            return false;
        }
    }
    return true;
}

bool ValidSubtitleLanguageCode(std::wstring_view trimmed, bool allowEmpty) noexcept
{
    // The empty case is settled here because the character test below is true for empty text. The
    // caller trims first, as a space at either end fails that test. "pt-BR" passes, while "es-419"
    // is refused for its digits.
    if (trimmed.size() > 32 || (trimmed.empty() && !allowEmpty))
    {
        return false;
    }
    return std::all_of(trimmed.begin(), trimmed.end(),
                       [](wchar_t character)
                       {
                           return (character >= L'a' && character <= L'z') || (character >= L'A' && character <= L'Z') ||
                                  character == L'_' || character == L'-';
                       });
}

} // namespace Orvex::Native::Automation
