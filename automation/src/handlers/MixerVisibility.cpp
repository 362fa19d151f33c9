#include "automation/src/handlers/MixerVisibility.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/CommandCatalog.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::uint32_t HideOrShowOperation = 104;
constexpr std::uint32_t UnhideAllOperation = 105;

bool IsCommand(std::uint32_t commandId, std::wstring_view name) noexcept
{
    const OrvexAutomationCommandDescriptor* descriptor = FindCommandDescriptorByName(name);
    return descriptor != nullptr && descriptor->id == commandId;
}

bool IsNonEmpty(const OrvexAutomationChar16* text) noexcept
{
    return text != nullptr && text[0] != u'\0';
}

template <typename Value> void WriteAt(std::uint8_t* record, std::size_t offset, Value value) noexcept
{
    std::memcpy(record + offset, &value, sizeof(Value));
}

// Nothing but the collection id, the source id and the hidden flag is set.
bool HasOnlyVisibilityFields(const OrvexAutomationCoreDomainMutationPayload& payload) noexcept
{
    for (const OrvexAutomationChar16* text :
         {payload.text3, payload.text4, payload.text5, payload.text6, payload.text7, payload.text8, payload.text9})
    {
        if (text != nullptr)
        {
            return false;
        }
    }
    if (payload.textList != nullptr || payload.settings != nullptr || payload.switcherItems != nullptr ||
        payload.textCount != 0 || payload.settingCount != 0 || payload.switcherItemCount != 0)
    {
        return false;
    }
    for (const std::uint32_t value : {payload.value2, payload.value3, payload.value4, payload.value5, payload.value6,
                                      payload.value7, payload.value8, payload.value9})
    {
        if (value != 0)
        {
            return false;
        }
    }
    for (const double number :
         {payload.number1, payload.number2, payload.number3, payload.number4, payload.number5, payload.number6})
    {
        // Negative zero is zero; a NaN is not.
        if (!(number == 0.0))
        {
            return false;
        }
    }
    return ReadAt<std::uint32_t>(payload.transitionOverride, 0) == 0 && ReadAt<std::uint32_t>(&payload, 1208) == 0;
}

} // namespace

bool IsMixerVisibilityCommand(std::uint32_t commandId) noexcept
{
    return IsCommand(commandId, L"audio.mixer.source.hidden.set") ||
           IsCommand(commandId, L"audio.mixer.sources.unhideAll");
}

bool TryBuildMixerVisibilityArgs(const OrvexAutomationCommandInvocation& invocation,
                                 MixerVisibilityArgsRecord& out) noexcept
{
    const bool hideOrShow = IsCommand(invocation.commandId, L"audio.mixer.source.hidden.set");
    if (!IsMixerVisibilityCommand(invocation.commandId) ||
        invocation.context.origin != ORVEX_AUTOMATION_ORIGIN_DESKTOP || invocation.payload.kind != 6)
    {
        return false;
    }
    OrvexAutomationCoreDomainMutationPayload payload;
    std::memcpy(&payload, invocation.payload.record.bytes, sizeof(payload));
    if (payload.size != sizeof(payload) ||
        payload.operation != (hideOrShow ? HideOrShowOperation : UnhideAllOperation) || payload.flags != 0 ||
        !IsNonEmpty(payload.text2))
    {
        return false;
    }
    const bool target =
        hideOrShow ? IsNonEmpty(payload.text1) && payload.value1 <= 1 : payload.text1 == nullptr && payload.value1 == 0;
    if (!target || !HasOnlyVisibilityFields(payload))
    {
        return false;
    }
    out.fill(0);
    WriteAt(out.data(), 0, static_cast<std::uint32_t>(MixerVisibilityArgsBytes));
    WriteAt(out.data(), 8, payload.text2);
    WriteAt(out.data(), 16, payload.text1);
    WriteAt(out.data(), 24, payload.value1);
    return true;
}

} // namespace Orvex::Native::Automation
