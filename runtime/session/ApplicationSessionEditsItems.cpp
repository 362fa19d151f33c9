// The locked and hidden-in-mixer flags of scene items; showing and hiding has its own
// file, as it runs the item's transitions.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"

namespace Orvex::Native::Runtime
{

namespace
{

// Passes two item flags to the core, each as an explicit new value and not as a toggle, so the
// caller states the result it wants. A missing core answers Failed before anything is called.
RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

} // namespace

// The lock is addressed by scene, layout and item together. Whether the collection must be the
// active one is left to the core.
RuntimeResult ApplicationSession::SetCoreSceneItemLocked(const std::wstring& sceneId, const std::wstring& layoutId,
                                                         const std::wstring& itemId, bool locked,
                                                         bool requireActiveCollection)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(
                                 core->SetSceneItemLocked(sceneId, layoutId, itemId, locked, requireActiveCollection));
}

// Takes no layout id, unlike the lock.
RuntimeResult ApplicationSession::SetCoreSceneItemHideInMixer(const std::wstring& sceneId, const std::wstring& itemId,
                                                              bool hide)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->SetSceneItemHideInMixer(sceneId, itemId, hide));
}

} // namespace Orvex::Native::Runtime
