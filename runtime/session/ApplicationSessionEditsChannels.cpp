// Overlay and underlay channels and the geometry, settings and transition of their
// layers. Every edit is followed by a render state refresh, so a layer change reaches
// the picture at once.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/ChannelRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{

namespace
{

// Creates, changes, moves and deletes overlay and underlay channels and sets the bounds, settings
// and transition of their layers. The two families mirror each other and differ mainly in one
// creation argument: a number for the overlay type, a boolean for the underlay. Each edit takes
// the core pointer, returns a failure when it is null, and otherwise passes the result of one core
// call to CompleteCoreOperation. No state is kept between calls, and ids, keys and geometry are
// handed on without being checked here.
RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

} // namespace

RuntimeResult ApplicationSession::CreateCoreOverlayChannel(const std::wstring& collectionId, const std::wstring& name,
                                                           const std::wstring& channelKey, std::int32_t overlayType)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // The core call wants a record to fill in, but this method reports only a result. The record
    // ends with the scope, so a caller that needs the new channel has to read it back, for
    // instance by the key it chose.
    Core::OverlayChannelRecord created;
    return CompleteCoreOperation(core->CreateOverlayChannel(collectionId, name, channelKey, overlayType, created));
}

RuntimeResult ApplicationSession::UpdateCoreOverlayChannel(const std::wstring& channelId, const std::wstring& name,
                                                           const std::wstring& channelKey, std::int32_t overlayType)
{
    Core::CoreSession* core = coreSession.get();
    // The conditional operator evaluates just the branch it selects, so the pointer is not
    // dereferenced when it is null. The same form serves the other edits that need no local
    // record.
    return core == nullptr
               ? CoreUnavailable()
               : CompleteCoreOperation(core->UpdateOverlayChannel(channelId, name, channelKey, overlayType));
}

RuntimeResult ApplicationSession::DeleteCoreOverlayChannel(const std::wstring& channelId)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->DeleteOverlayChannel(channelId));
}

RuntimeResult ApplicationSession::MoveCoreOverlayChannel(const std::wstring& channelId, std::uint32_t move)
{
    Core::CoreSession* core = coreSession.get();
    // The direction or target is a plain number that the core interprets; this layer neither
    // limits it nor knows how many channels there are.
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->MoveOverlayChannel(channelId, move));
}

RuntimeResult ApplicationSession::SetCoreOverlayChannelLayerBounds(const std::wstring& layerId, double x, double y,
                                                                   double width, double height, double rotation)
{
    Core::CoreSession* core = coreSession.get();
    // Position, size and rotation replace each other as one set, so a caller that only wants to
    // turn the layer must send its present x, y, width and height as well. All five are doubles in
    // a fixed order, and negative or non-finite values are not filtered here.
    return core == nullptr
               ? CoreUnavailable()
               : CompleteCoreOperation(core->SetOverlayChannelLayerBounds(layerId, x, y, width, height, rotation));
}

RuntimeResult ApplicationSession::SetCoreOverlayChannelLayerSettings(const std::wstring& layerId,
                                                                     const Core::ChannelLayerSettingsUpdate& update)
{
    Core::CoreSession* core = coreSession.get();
    // The update is taken by const reference, so this step leaves the caller's object unchanged
    // and the same one can be applied to several layers in turn.
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->SetOverlayChannelLayerSettings(layerId, update));
}

RuntimeResult ApplicationSession::CreateCoreUnderlayChannel(const std::wstring& collectionId, const std::wstring& name,
                                                            const std::wstring& channelKey, bool willOwnOverlay)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // As with the overlay, the filled record is dropped after completion and only the result goes
    // back.
    Core::UnderlayChannelRecord created;
    return CompleteCoreOperation(core->CreateUnderlayChannel(collectionId, name, channelKey, willOwnOverlay, created));
}

RuntimeResult ApplicationSession::UpdateCoreUnderlayChannel(const std::wstring& channelId, const std::wstring& name,
                                                            const std::wstring& channelKey, bool willOwnOverlay)
{
    Core::CoreSession* core = coreSession.get();
    // The whole description is sent, not a difference: to rename a channel, pass its current key
    // and willOwnOverlay value along with the new name.
    return core == nullptr
               ? CoreUnavailable()
               : CompleteCoreOperation(core->UpdateUnderlayChannel(channelId, name, channelKey, willOwnOverlay));
}

RuntimeResult ApplicationSession::DeleteCoreUnderlayChannel(const std::wstring& channelId)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->DeleteUnderlayChannel(channelId));
}

RuntimeResult ApplicationSession::MoveCoreUnderlayChannel(const std::wstring& channelId, std::uint32_t move)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->MoveUnderlayChannel(channelId, move));
}

RuntimeResult ApplicationSession::SetCoreUnderlayChannelLayerBounds(const std::wstring& layerId, double x, double y,
                                                                    double width, double height, double rotation)
{
    Core::CoreSession* core = coreSession.get();
    // Calls the underlay operation with the same order of values as the overlay version. A layer
    // id carries no type that tells the families apart, so the caller has to pick the matching
    // method.
    return core == nullptr
               ? CoreUnavailable()
               : CompleteCoreOperation(core->SetUnderlayChannelLayerBounds(layerId, x, y, width, height, rotation));
}

RuntimeResult ApplicationSession::SetCoreUnderlayChannelLayerSettings(const std::wstring& layerId,
                                                                      const Core::ChannelLayerSettingsUpdate& update)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->SetUnderlayChannelLayerSettings(layerId, update));
}

// One method serves both families, with underlay telling the core which one the layer belongs to;
// the collection id is needed too, unlike for the other layer edits. Its missing-core message
// comes from UiMessage, not from the shared helper.
RuntimeResult ApplicationSession::SetCoreChannelLayerTransition(const std::wstring& collectionId,
                                                                const std::wstring& layerId,
                                                                const std::wstring& transitionId, bool underlay,
                                                                std::optional<std::uint32_t> durationMilliseconds)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed,
                          UiMessage(L"automation.sceneChannel.layerTransitionUnavailable.ApplicationSession."
                                    L"SetCoreChannelLayerTransition"));
    }
    // The optional duration is passed on as it is, so empty, 0 and 250 milliseconds remain three
    // different requests. Replacing an empty value with 0 at this point would make the first two
    // indistinguishable to the core.
    return CompleteCoreOperation(
        core->SetChannelLayerTransition(collectionId, layerId, transitionId, underlay, durationMilliseconds));
}

} // namespace Orvex::Native::Runtime
