/*
 * Reads one virtual camera slot's saved settings from the core into a state struct, clamping the
 * slot number first and mapping the saved output type text to its number. The reads stop at the
 * first failure, so the struct is complete only when the result is a success.
 */
#include "runtime/session/VirtualCameraSlotSettings.h"

#include "foundation/core/ScalarText.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/session/CoreSettingReaders.h"

namespace Orvex::Native::Runtime
{

std::uint32_t NormalizeVirtualCameraSlot(std::uint32_t slot) noexcept
{
    // No number is refused: 0 becomes 1, 5 stays 5 and 12 becomes 8.
    return slot == 0 ? 1 : (slot > 8 ? 8 : slot);
}

std::uint32_t VirtualCameraOutputTypeFromText(std::wstring_view text) noexcept
{
    const std::wstring trimmed = Core::TrimWhitespace(text);
    if (trimmed == L"Scene")
    {
        return kVirtualCameraOutputScene;
    }
    if (trimmed == L"Source")
    {
        return kVirtualCameraOutputSource;
    }
    if (trimmed == L"Preview")
    {
        return kVirtualCameraOutputPreview;
    }
    if (trimmed == L"ReplayChannelA")
    {
        return kVirtualCameraOutputReplayChannelA;
    }
    if (trimmed == L"ReplayChannelB")
    {
        return kVirtualCameraOutputReplayChannelB;
    }
    // A text in other letter case, such as "scene", also ends here and selects the program.
    return kVirtualCameraOutputProgram;
}

RuntimeResult ReadVirtualCameraSlotSettingsFromCore(const Core::CoreSession& core, std::uint32_t slot,
                                                    VirtualCameraSlotSettingsState& state)
{
    state.slot = NormalizeVirtualCameraSlot(slot);
    // Built from the clamped slot, so a request for slot 12 reads "virtualCamera.8.outputType".
    const std::wstring prefix = L"virtualCamera." + Core::ToWide(static_cast<std::int64_t>(state.slot)) + L".";
    std::wstring text;
    if (auto read = ReadCoreTextSetting(core, prefix + L"outputType", text); read.Failed())
    {
        return read;
    }
    state.outputType = VirtualCameraOutputTypeFromText(text);
    std::wstring target;
    if (auto read = ReadCoreTextSetting(core, prefix + L"targetId", target); read.Failed())
    {
        return read;
    }
    state.targetId = Core::TrimWhitespace(target);
    // Read into a local first, so a failed read leaves the caller's value alone.
    bool confirmation = false;
    if (auto read = ReadCoreBooleanSetting(core, prefix + L"requireStopConfirmation", confirmation); read.Failed())
    {
        return read;
    }
    state.requireStopConfirmation = confirmation;
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
