// Scene edits and the notes of scenes, sources and dynamic content items: each is one
// core operation followed by the running engine brought in line with the saved
// workspace.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{

namespace
{

// Used by most scene edits when the core is missing. The list color and note methods build a
// localized message instead.
RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

// Unpacks the options from one number: bits 0 to 3 are flags, bit 4 is an inverted flag, bits 6
// and 7 hold the arrange mode, bits 8 to 18 the margin and bits 19 to 29 the padding. Bits 5, 30
// and 31 are not read. For example, 0x280A80 gives mode 2, margin 10 and padding 5, with the four
// plain flags off and dropping accepted.
Core::SceneCreateOptions DecodeSceneCreateOptions(std::uint32_t bits) noexcept
{
    Core::SceneCreateOptions options;
    options.exclude_from_overlays = (bits & 0x1u) != 0;
    options.exclude_from_underlays = (bits & 0x2u) != 0;
    options.flexy = (bits & 0x4u) != 0;
    options.center_and_fit = (bits & 0x8u) != 0;
    // Inverted, unlike the flags above: a set bit refuses drops. This way a value of 0, which the
    // short CreateCoreScene passes, still makes a scene that accepts them.
    options.accept_drop = (bits & 0x10u) == 0;
    options.auto_arrange = (bits >> 6) & 0x3u;
    // The eleven-bit mask limits margin and padding to 0 to 2047 each. A packer has to keep within
    // that range, because a larger margin would spill into the padding bits.
    options.auto_arrange_margin = (bits >> 8) & 0x7FFu;
    options.auto_arrange_padding = (bits >> 19) & 0x7FFu;
    return options;
}

} // namespace

// The short form: scene type 0, an empty transition id, all four previews allowed and no option
// bits. It calls the full form below, so the core check and the completion step exist only there.
RuntimeResult ApplicationSession::CreateCoreScene(const std::wstring& collectionId, const std::wstring& name)
{
    return CreateCoreScene(collectionId, name, 0, std::wstring(), true, true, true, true, 0);
}

RuntimeResult ApplicationSession::CreateCoreScene(const std::wstring& collectionId, const std::wstring& name,
                                                  std::uint32_t sceneType, const std::wstring& transitionId,
                                                  bool allowCardPreview, bool allowHoverPreview,
                                                  bool allowSourceCardPreview, bool allowSourceHoverPreview,
                                                  std::uint32_t createOptions)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // The host learns the new scene from the state change, so the record is dropped.
    Core::SceneRecord created;
    // The options are decoded only here, after the core check, and travel beside the output record
    // as a separate argument.
    return CompleteCoreOperation(core->CreateScene(collectionId, name, sceneType, transitionId, allowCardPreview,
                                                   allowHoverPreview, allowSourceCardPreview, allowSourceHoverPreview,
                                                   created, DecodeSceneCreateOptions(createOptions)));
}

RuntimeResult ApplicationSession::RenameCoreScene(const std::wstring& sceneId, const std::wstring& name)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->RenameScene(sceneId, name));
}

RuntimeResult ApplicationSession::DeleteCoreScene(const std::wstring& sceneId)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->DeleteScene(sceneId));
}

RuntimeResult ApplicationSession::DuplicateCoreScene(const std::wstring& sceneId, const std::wstring& name)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Filled by the core and then dropped, as in CreateCoreScene; the caller gets only the result.
    Core::SceneRecord created;
    return CompleteCoreOperation(core->DuplicateScene(sceneId, name, created));
}

RuntimeResult ApplicationSession::CloneCoreScene(const std::wstring& sceneId, const std::wstring& name)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Dropped after the call as well. Cloning differs from duplicating only in the core operation
    // it calls.
    Core::SceneRecord created;
    return CompleteCoreOperation(core->CloneScene(sceneId, name, created));
}

// `move` is handed to the core as the number it came in, so its accepted values are set by the
// core's MoveScene.
RuntimeResult ApplicationSession::MoveCoreScene(const std::wstring& sceneId, std::uint32_t move)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->MoveScene(sceneId, move));
}

RuntimeResult ApplicationSession::SetCoreSceneHidden(const std::wstring& sceneId, bool hidden)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable() : CompleteCoreOperation(core->SetSceneHidden(sceneId, hidden));
}

RuntimeResult ApplicationSession::SetCoreSceneNormalPanelVisible(const std::wstring& sceneId, bool visible)
{
    Core::CoreSession* core = coreSession.get();
    return core == nullptr ? CoreUnavailable()
                           : CompleteCoreOperation(core->SetSceneNormalPanelVisible(sceneId, visible));
}

// A missing core is reported with a message of its own from the localized texts, not through
// CoreUnavailable.
RuntimeResult ApplicationSession::SetCoreSceneListColor(const std::wstring& sceneId, const std::wstring& color)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"automation.scene.listColor.ownerUnavailable"));
    }
    return CompleteCoreOperation(core->SetSceneListColor(sceneId, color));
}

RuntimeResult ApplicationSession::ReadCoreSceneSourceNote(std::int32_t ownerKind, const std::wstring& ownerId,
                                                          Core::SceneSourceNoteRecord& note)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.c89557472527f4a6"));
    }
    // A read changes nothing, so the core result is only translated and CompleteCoreOperation is
    // left out. The record goes to the core by reference, and the caller should use it only when
    // the returned result succeeded.
    return CoreResultToRuntimeStatus(core->ReadSceneSourceNote(ownerKind, ownerId, note));
}

// Stores a note under the owner's kind and id, the same pair ReadCoreSceneSourceNote reads by. It
// translates the core result itself instead of using CompleteCoreOperation, and raises the one
// event that is needed.
RuntimeResult ApplicationSession::SetCoreSceneSourceNote(std::int32_t ownerKind, const std::wstring& ownerId,
                                                         const Core::SceneSourceNoteRecord& note)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.7ae0c52add6c"));
    }
    RuntimeResult status = CoreResultToRuntimeStatus(core->SetSceneSourceNote(ownerKind, ownerId, note));
    // A failed store raises no event, so the host is not told to reread a workspace that this edit
    // did not change.
    if (status.Succeeded())
    {
        // A note is not drawn: the host rereads the workspace, nothing is rebuilt.
        RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
    }
    return status;
}

} // namespace Orvex::Native::Runtime
