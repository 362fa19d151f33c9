// The virtual camera exports: each checks its record before it resolves the runtime
// handle.

#include "runtime/abi/VirtualCameraExports.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/RuntimeResult.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/VirtualCameraSlotSettings.h"
#include "runtime/session/VirtualCameraSlots.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

constexpr std::uint32_t kMaximumStopTimeoutMs = 30000;

struct OwnedVirtualCameraSnapshot
{
    RuntimeAbiTextOwner texts;
    std::vector<VirtualCameraSlotStateSnapshot> slots;
    std::vector<std::wstring> stateTexts;
    std::vector<std::wstring> errorTexts;
    std::vector<OrvexRuntimeVirtualCameraSlotView> views;
};

OrvexRuntimeStatus KeyedStatus(OrvexRuntimeStatusCode code, std::wstring_view key)
{
    return MakeStatus(code, UiMessage(key));
}

} // namespace

OrvexRuntimeStatus orvex_runtime_virtual_camera_get_snapshot_implementation(OrvexRuntimeHandle handle,
                                                                            OrvexRuntimeVirtualCameraSnapshot* snapshot)
{
    if (snapshot == nullptr || snapshot->size != sizeof(OrvexRuntimeVirtualCameraSnapshot) ||
        snapshot->owner != nullptr)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Virtual camera snapshot output did not match the Runtime ABI contract.");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            auto owner = std::make_unique<OwnedVirtualCameraSnapshot>();
            if (const auto copied = session->CopyVirtualCameraSlots(owner->slots); copied.Failed())
            {
                return ToStatus(copied);
            }
            {
                const RuntimeAbiTextScope scope(owner->texts);
                owner->stateTexts.reserve(owner->slots.size());
                owner->errorTexts.reserve(owner->slots.size());
                owner->views.reserve(owner->slots.size());
                for (const auto& slot : owner->slots)
                {
                    owner->stateTexts.push_back(SanitizeUserVisibleRuntimeText(slot.stateText));
                    owner->errorTexts.push_back(SanitizeUserVisibleRuntimeText(slot.errorText));
                    OrvexRuntimeVirtualCameraSlotView view{};
                    view.size = sizeof(OrvexRuntimeVirtualCameraSlotView);
                    view.slot = slot.slot;
                    view.name = MakeTextView(slot.name);
                    view.outputType = slot.outputType >= 1 && slot.outputType <= 6 ? slot.outputType : 1;
                    view.targetId = MakeTextView(slot.targetId);
                    view.requireStopConfirmation = slot.requireStopConfirmation ? 1 : 0;
                    view.state = slot.state >= 1 && slot.state <= 4 ? slot.state : 0;
                    view.layoutId = MakeTextView(slot.layoutId);
                    view.layoutName = MakeTextView(slot.layoutName);
                    view.width = slot.width;
                    view.height = slot.height;
                    view.rowBytes = slot.rowBytes;
                    view.frameRate = slot.frameRate;
                    view.framesPublished = slot.framesPublished;
                    view.bytesPublished = slot.bytesPublished;
                    view.stateText = MakeTextView(owner->stateTexts.back());
                    view.errorText = MakeTextView(owner->errorTexts.back());
                    owner->views.push_back(view);
                }
            }
            snapshot->slots = owner->views.empty() ? nullptr : owner->views.data();
            snapshot->count = owner->views.size();
            snapshot->owner = owner.release();
            return OkStatus();
        });
}

OrvexRuntimeStatus
orvex_runtime_virtual_camera_set_settings_implementation(OrvexRuntimeHandle handle,
                                                         const OrvexRuntimeVirtualCameraSettingsArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeVirtualCameraSettingsArgs) || args->reserved != 0 ||
        args->outputType < 1 || args->outputType > 6)
    {
        return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                          L"Virtual camera settings did not match the Runtime ABI contract.");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   VirtualCameraSlotSettingsState state;
                                   state.slot = args->slot;
                                   state.outputType = args->outputType;
                                   state.targetId =
                                       args->targetId == nullptr ? std::wstring() : Abi::FromAbiText(args->targetId);
                                   state.requireStopConfirmation = args->requireStopConfirmation != 0;
                                   return ToStatus(session->SetVirtualCameraSettings(std::move(state)));
                               });
}

OrvexRuntimeStatus orvex_runtime_virtual_camera_prepare_setup_implementation(OrvexRuntimeHandle handle,
                                                                             std::uint32_t action,
                                                                             std::uint32_t* result)
{
    if (result == nullptr)
    {
        return KeyedStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.f78b61555ed416fa");
    }
    *result = 1;
    if (action >= 2)
    {
        return KeyedStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.f78b61555ed416fa");
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>&)
                               { return KeyedStatus(ORVEX_RUNTIME_STATUS_UNAVAILABLE, L"native.ebf544f45dc9e24f"); });
}

OrvexRuntimeStatus orvex_runtime_virtual_camera_start_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeVirtualCameraControlArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeVirtualCameraControlArgs) || args->slot < 1 ||
        args->slot > 8 || args->stopTimeoutMilliseconds > kMaximumStopTimeoutMs || args->layoutId == nullptr ||
        args->layoutId[0] == 0 || args->flags > 1)
    {
        return KeyedStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.d761e5b36ae0b295");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            const std::wstring layoutId = Abi::FromAbiText(args->layoutId);
            return ToStatus((args->flags & 1) != 0
                                ? session->ToggleVirtualCamera(layoutId, args->slot, args->stopTimeoutMilliseconds)
                                : session->StartVirtualCamera(layoutId, args->slot));
        });
}

OrvexRuntimeStatus orvex_runtime_virtual_camera_stop_implementation(OrvexRuntimeHandle handle,
                                                                    const OrvexRuntimeVirtualCameraControlArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeVirtualCameraControlArgs) || args->slot < 1 ||
        args->slot > 8 || args->stopTimeoutMilliseconds > kMaximumStopTimeoutMs || args->flags != 0)
    {
        return KeyedStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.3d09c5417cf70429");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            const std::wstring layoutId = args->layoutId == nullptr ? std::wstring() : Abi::FromAbiText(args->layoutId);
            return ToStatus(session->StopVirtualCamera(layoutId, args->slot, args->stopTimeoutMilliseconds));
        });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_virtual_camera_get_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeVirtualCameraSnapshot* snapshot)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_virtual_camera_get_snapshot_implementation(runtime, snapshot); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_virtual_camera_snapshot_dispose(OrvexRuntimeVirtualCameraSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedVirtualCameraSnapshot>(snapshot);
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_virtual_camera_set_settings(OrvexRuntimeHandle runtime, const OrvexRuntimeVirtualCameraSettingsArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_virtual_camera_set_settings_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_virtual_camera_prepare_setup(OrvexRuntimeHandle runtime,
                                                                                      uint32_t action, uint32_t* result)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_virtual_camera_prepare_setup_implementation(runtime, action, result); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_virtual_camera_start(OrvexRuntimeHandle runtime, const OrvexRuntimeVirtualCameraControlArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_virtual_camera_start_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_virtual_camera_stop(OrvexRuntimeHandle runtime, const OrvexRuntimeVirtualCameraControlArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_virtual_camera_stop_implementation(runtime, args); });
}
