// Multiviews of a collection: their outputs, tile arrangement, scene list and source
// tiles. Each edit reaches the multiview picture through the render state refresh.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"

namespace Orvex::Native::Runtime
{

namespace
{

// The result the edits below give when the session holds no core. It is returned before
// CompleteCoreOperation is reached, so a missing core ends the edit with no follow-up work.
RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

} // namespace

// Both modes arrive as unsigned numbers and are only converted to the signed type the core takes,
// so 2 stays 2. Whatever result the core gives for the values is what CompleteCoreOperation
// receives.
RuntimeResult ApplicationSession::CreateCoreMultiview(const std::wstring& collectionId, const std::wstring& name,
                                                      bool showPreview, bool showProgram, bool showScenes,
                                                      std::uint32_t sceneSelectionMode, std::uint32_t gridMode)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // The core call needs a record to fill. It ends with this method, so the caller gets a result
    // but not the new multiview's id.
    Core::MultiviewRecord created;
    return CompleteCoreOperation(core->CreateMultiview(collectionId, name, showPreview, showProgram, showScenes,
                                                       static_cast<std::int32_t>(sceneSelectionMode),
                                                       static_cast<std::int32_t>(gridMode), created));
}

// Takes the whole set of fields with no way to say "leave this one", so a caller that changes only
// the name must send the current flags and modes along with it.
RuntimeResult ApplicationSession::UpdateCoreMultiview(const std::wstring& multiviewId, const std::wstring& name,
                                                      bool showPreview, bool showProgram, bool showScenes,
                                                      std::uint32_t sceneSelectionMode, std::uint32_t gridMode)
{
    Core::CoreSession* core = coreSession.get();
    // Only the chosen branch of the conditional is evaluated, so the core pointer is never
    // followed when it is null.
    return core == nullptr
               ? CoreUnavailable()
               : CompleteCoreOperation(core->UpdateMultiview(multiviewId, name, showPreview, showProgram, showScenes,
                                                             static_cast<std::int32_t>(sceneSelectionMode),
                                                             static_cast<std::int32_t>(gridMode)));
}

RuntimeResult ApplicationSession::DeleteCoreMultiview(const std::wstring& multiviewId)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->DeleteMultiview(multiviewId));
}

// The number in `edit` becomes a Core::MultiviewSceneEdit by a plain cast, which takes any number.
// Callers must therefore keep their numbers in step with that enum.
RuntimeResult ApplicationSession::SetCoreMultiviewScenes(const std::wstring& multiviewId,
                                                         const std::vector<std::wstring>& sceneIds, std::uint32_t edit)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->SetMultiviewScenes(
                                 multiviewId, sceneIds, static_cast<Core::MultiviewSceneEdit>(edit)));
}

RuntimeResult ApplicationSession::AddCoreMultiviewSource(const std::wstring& multiviewId, const std::wstring& sourceId)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->AddMultiviewSource(multiviewId, sourceId));
}

// Names the tile by the same pair of ids that AddCoreMultiviewSource takes, so no separate tile id
// has to be kept by the caller.
RuntimeResult ApplicationSession::RemoveCoreMultiviewSource(const std::wstring& multiviewId,
                                                            const std::wstring& sourceId)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->RemoveMultiviewSource(multiviewId, sourceId));
}

} // namespace Orvex::Native::Runtime
