#include "automation/src/handlers/WorkspaceCommandAdmission.h"

#include <cstring>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::uint32_t SceneActivationOperation = 142;
constexpr std::uint32_t SceneActivationJobKind = 31;

template <typename Value> void WriteAt(std::uint8_t* record, std::size_t offset, Value value) noexcept
{
    std::memcpy(record + offset, &value, sizeof(Value));
}

bool IsNonEmpty(const OrvexAutomationChar16* text) noexcept
{
    return text != nullptr && text[0] != u'\0';
}

} // namespace

bool TryBuildSceneActivationJob(const OrvexAutomationCoreDomainMutationPayload& payload, std::uint32_t mode,
                                WorkspaceJobRecord& job) noexcept
{
    if (payload.size != sizeof(OrvexAutomationCoreDomainMutationPayload) ||
        payload.operation != SceneActivationOperation || payload.flags != 0 || !IsNonEmpty(payload.text2) ||
        !IsNonEmpty(payload.text1) || mode < 1 || mode > 4 || payload.value2 > 10)
    {
        return false;
    }
    job.fill(0);
    std::uint8_t* record = job.data();
    WriteAt(record, 0, static_cast<std::uint32_t>(WorkspaceJobBytes));
    WriteAt(record, 4, SceneActivationJobKind);
    WriteAt(record, 8, payload.text2);
    WriteAt(record, 16, payload.text1);
    WriteAt(record, 24, payload.text4);
    WriteAt(record, 40, payload.text5);
    WriteAt(record, 56, mode);
    WriteAt(record, 64, static_cast<std::uint64_t>(payload.value2));
    WriteAt(record, 72, static_cast<std::uint64_t>(payload.value3));
    return true;
}

} // namespace Orvex::Native::Automation
