// Overlay and underlay channels through the core edit exports: the channels, their
// order and their layers' geometry, settings and transition. The two families share
// every record check; only the messages and the session methods differ.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/core/domain/ChannelRecords.h"
#include "runtime/session/UiLocalization.h"

#include <cmath>
#include <optional>

namespace Orvex::Native::Runtime
{

namespace
{

// The overlay wording and methods, or the underlay ones.
struct ChannelFamily
{
    const wchar_t* createContract;
    const wchar_t* updateContract;
    const wchar_t* deleteContract;
    const wchar_t* moveContract;
    const wchar_t* boundsContract;
    const wchar_t* settingsContract;
    RuntimeResult (ApplicationSession::*deleteChannel)(const std::wstring&);
    RuntimeResult (ApplicationSession::*moveChannel)(const std::wstring&, std::uint32_t);
    RuntimeResult (ApplicationSession::*setBounds)(const std::wstring&, double, double, double, double, double);
    RuntimeResult (ApplicationSession::*setSettings)(const std::wstring&, const Core::ChannelLayerSettingsUpdate&);
};

constexpr ChannelFamily kOverlay{
    L"Core overlay channel create arguments did not match the X0 ABI contract.",
    L"Core overlay channel update arguments did not match the X0 ABI contract.",
    L"Core overlay channel delete arguments did not match the X0 ABI contract.",
    L"Core overlay channel move arguments did not match the X0 ABI contract.",
    L"Core overlay channel-layer bounds arguments did not match the X0 ABI contract.",
    L"Core overlay channel-layer settings arguments did not match the X0 ABI contract.",
    &ApplicationSession::DeleteCoreOverlayChannel,
    &ApplicationSession::MoveCoreOverlayChannel,
    &ApplicationSession::SetCoreOverlayChannelLayerBounds,
    &ApplicationSession::SetCoreOverlayChannelLayerSettings,
};

constexpr ChannelFamily kUnderlay{
    L"Core underlay channel create arguments did not match the X0 ABI contract.",
    L"Core underlay channel update arguments did not match the X0 ABI contract.",
    L"Core underlay channel delete arguments did not match the X0 ABI contract.",
    L"Core underlay channel move arguments did not match the X0 ABI contract.",
    L"Core underlay channel-layer bounds arguments did not match the X0 ABI contract.",
    L"Core underlay channel-layer settings arguments did not match the X0 ABI contract.",
    &ApplicationSession::DeleteCoreUnderlayChannel,
    &ApplicationSession::MoveCoreUnderlayChannel,
    &ApplicationSession::SetCoreUnderlayChannelLayerBounds,
    &ApplicationSession::SetCoreUnderlayChannelLayerSettings,
};

// Full screen is 1 and also 3; picture in picture is 2.
std::int32_t OverlayType(std::uint32_t value) noexcept
{
    return value == 2 ? 2 : 1;
}

std::int32_t TimeUnit(std::uint32_t value) noexcept
{
    return value == 2 ? 2 : 1;
}

OrvexRuntimeStatus DeleteChannel(OrvexRuntimeHandle handle, const OrvexRuntimeCoreEntityIdArgs* args,
                                 const ChannelFamily& family)
{
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr;
    return CoreEdit::Run(handle, valid, family.deleteContract,
                         [&](ApplicationSession& session)
                         { return (session.*family.deleteChannel)(CoreEdit::Text(args->id)); });
}

OrvexRuntimeStatus MoveChannel(OrvexRuntimeHandle handle, const OrvexRuntimeCoreMoveArgs* args,
                               const ChannelFamily& family)
{
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr &&
                       args->moveKind >= ORVEX_RUNTIME_CORE_MOVE_EARLIER &&
                       args->moveKind <= ORVEX_RUNTIME_CORE_MOVE_LAST;
    return CoreEdit::Run(handle, valid, family.moveContract,
                         [&](ApplicationSession& session)
                         { return (session.*family.moveChannel)(CoreEdit::Text(args->id), args->moveKind); });
}

OrvexRuntimeStatus SetLayerBounds(OrvexRuntimeHandle handle, const OrvexRuntimeCoreChannelLayerBoundsArgs* args,
                                  const ChannelFamily& family)
{
    const bool valid = CoreEdit::HasSize(args) && args->layerId != nullptr && args->reserved == 0 &&
                       std::isfinite(args->x) && std::isfinite(args->y) && std::isfinite(args->width) &&
                       std::isfinite(args->height) && std::isfinite(args->rotation) && args->width >= 1.0 &&
                       args->height >= 1.0;
    return CoreEdit::Run(handle, valid, family.boundsContract,
                         [&](ApplicationSession& session)
                         {
                             return (session.*family.setBounds)(CoreEdit::Text(args->layerId), args->x, args->y,
                                                                args->width, args->height, args->rotation);
                         });
}

OrvexRuntimeStatus SetLayerSettings(OrvexRuntimeHandle handle, const OrvexRuntimeCoreChannelLayerSettingsArgs* args,
                                    const ChannelFamily& family)
{
    const auto unitValid = [](std::uint32_t unit) { return unit == 1 || unit == 2; };
    const bool valid = CoreEdit::HasSize(args) && args->layerId != nullptr && args->effect != nullptr &&
                       args->stingerInput != nullptr && unitValid(args->durationUnit) &&
                       unitValid(args->stingerCutPointUnit) && args->alpha < 256 && args->reserved == 0;
    return CoreEdit::Run(handle, valid, family.settingsContract,
                         [&](ApplicationSession& session)
                         {
                             const std::wstring layerId = CoreEdit::Text(args->layerId);
                             Core::ChannelLayerSettingsUpdate update;
                             update.effect = CoreEdit::Text(args->effect);
                             update.effect_duration = static_cast<std::int32_t>(args->effectDuration);
                             update.duration = static_cast<std::int32_t>(args->duration);
                             update.duration_unit = TimeUnit(args->durationUnit);
                             update.stinger_input = CoreEdit::Text(args->stingerInput);
                             update.stinger_cut_point = static_cast<std::int32_t>(args->stingerCutPoint);
                             update.stinger_cut_point_unit = TimeUnit(args->stingerCutPointUnit);
                             update.alpha = static_cast<std::int32_t>(args->alpha);
                             update.transition_id = CoreEdit::Text(args->transitionId);
                             return (session.*family.setSettings)(layerId, update);
                         });
}

} // namespace

OrvexRuntimeStatus
orvex_runtime_core_create_overlay_channel_implementation(OrvexRuntimeHandle handle,
                                                         const OrvexRuntimeCoreOverlayChannelMutationArgs* args)
{
    const bool valid = CoreEdit::HasSize(args) && args->collectionId != nullptr && args->name != nullptr &&
                       args->channelKey != nullptr && args->overlayType >= 1 && args->overlayType <= 3;
    return CoreEdit::Run(handle, valid, kOverlay.createContract,
                         [&](ApplicationSession& session)
                         {
                             const std::wstring collectionId = CoreEdit::Text(args->collectionId);
                             const std::wstring name = CoreEdit::Text(args->name);
                             const std::wstring key = CoreEdit::Text(args->channelKey);
                             return session.CreateCoreOverlayChannel(collectionId, name, key,
                                                                     OverlayType(args->overlayType));
                         });
}

OrvexRuntimeStatus
orvex_runtime_core_update_overlay_channel_implementation(OrvexRuntimeHandle handle,
                                                         const OrvexRuntimeCoreOverlayChannelMutationArgs* args)
{
    const bool valid = CoreEdit::HasSize(args) && args->channelEntityId != nullptr && args->name != nullptr &&
                       args->channelKey != nullptr && args->overlayType >= 1 && args->overlayType <= 3;
    return CoreEdit::Run(handle, valid, kOverlay.updateContract,
                         [&](ApplicationSession& session)
                         {
                             const std::wstring channelId = CoreEdit::Text(args->channelEntityId);
                             const std::wstring name = CoreEdit::Text(args->name);
                             const std::wstring key = CoreEdit::Text(args->channelKey);
                             return session.UpdateCoreOverlayChannel(channelId, name, key,
                                                                     OverlayType(args->overlayType));
                         });
}

OrvexRuntimeStatus
orvex_runtime_core_create_underlay_channel_implementation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeCoreUnderlayChannelMutationArgs* args)
{
    const bool valid = CoreEdit::HasSize(args) && args->collectionId != nullptr && args->name != nullptr &&
                       args->channelKey != nullptr;
    return CoreEdit::Run(handle, valid, kUnderlay.createContract,
                         [&](ApplicationSession& session)
                         {
                             const std::wstring collectionId = CoreEdit::Text(args->collectionId);
                             const std::wstring name = CoreEdit::Text(args->name);
                             const std::wstring key = CoreEdit::Text(args->channelKey);
                             return session.CreateCoreUnderlayChannel(collectionId, name, key,
                                                                      args->willOwnOverlay != 0);
                         });
}

OrvexRuntimeStatus
orvex_runtime_core_update_underlay_channel_implementation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeCoreUnderlayChannelMutationArgs* args)
{
    const bool valid = CoreEdit::HasSize(args) && args->channelEntityId != nullptr && args->name != nullptr &&
                       args->channelKey != nullptr;
    return CoreEdit::Run(handle, valid, kUnderlay.updateContract,
                         [&](ApplicationSession& session)
                         {
                             const std::wstring channelId = CoreEdit::Text(args->channelEntityId);
                             const std::wstring name = CoreEdit::Text(args->name);
                             const std::wstring key = CoreEdit::Text(args->channelKey);
                             return session.UpdateCoreUnderlayChannel(channelId, name, key, args->willOwnOverlay != 0);
                         });
}

OrvexRuntimeStatus
orvex_runtime_core_set_channel_layer_transition_implementation(OrvexRuntimeHandle handle,
                                                               const OrvexRuntimeCoreChannelLayerTransitionArgs* args)
{
    const std::wstring refusal = UiMessage(
        L"automation.sceneChannel.layerTransitionUnavailable.RuntimeAbi.ExecuteSceneChannelPanelSettingsOperation");
    const bool valid = CoreEdit::HasSize(args) && args->collectionId != nullptr && args->collectionId[0] != 0 &&
                       args->layerId != nullptr && args->layerId[0] != 0 && args->underlay < 2;
    return CoreEdit::Run(handle, valid, refusal,
                         [&](ApplicationSession& session)
                         {
                             const std::wstring collectionId = CoreEdit::Text(args->collectionId);
                             const std::wstring layerId = CoreEdit::Text(args->layerId);
                             const std::wstring transitionId = CoreEdit::Text(args->transitionId);
                             const std::optional<std::uint32_t> duration =
                                 args->durationMilliseconds == 0 ? std::nullopt
                                                                 : std::optional(args->durationMilliseconds);
                             return session.SetCoreChannelLayerTransition(collectionId, layerId, transitionId,
                                                                          args->underlay != 0, duration);
                         });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_create_overlay_channel(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOverlayChannelMutationArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_create_overlay_channel_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_update_overlay_channel(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOverlayChannelMutationArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_update_overlay_channel_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_delete_overlay_channel(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args)
{
    return GuardStatusExport([&] { return DeleteChannel(runtime, args, kOverlay); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_move_overlay_channel(OrvexRuntimeHandle runtime,
                                                                                   const OrvexRuntimeCoreMoveArgs* args)
{
    return GuardStatusExport([&] { return MoveChannel(runtime, args, kOverlay); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_overlay_channel_layer_bounds(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreChannelLayerBoundsArgs* args)
{
    return GuardStatusExport([&] { return SetLayerBounds(runtime, args, kOverlay); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_overlay_channel_layer_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreChannelLayerSettingsArgs* args)
{
    return GuardStatusExport([&] { return SetLayerSettings(runtime, args, kOverlay); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_create_underlay_channel(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreUnderlayChannelMutationArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_create_underlay_channel_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_update_underlay_channel(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreUnderlayChannelMutationArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_update_underlay_channel_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_delete_underlay_channel(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args)
{
    return GuardStatusExport([&] { return DeleteChannel(runtime, args, kUnderlay); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_move_underlay_channel(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreMoveArgs* args)
{
    return GuardStatusExport([&] { return MoveChannel(runtime, args, kUnderlay); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_underlay_channel_layer_bounds(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreChannelLayerBoundsArgs* args)
{
    return GuardStatusExport([&] { return SetLayerBounds(runtime, args, kUnderlay); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_underlay_channel_layer_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreChannelLayerSettingsArgs* args)
{
    return GuardStatusExport([&] { return SetLayerSettings(runtime, args, kUnderlay); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_channel_layer_transition(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreChannelLayerTransitionArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_core_set_channel_layer_transition_implementation(runtime, args); });
}
