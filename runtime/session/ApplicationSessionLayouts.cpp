// Creating, duplicating, renaming, updating, exporting, importing, deleting and
// activating layouts, and choosing the output profiles a layout feeds. The core
// session does the persistent work; a successful change is completed as every core
// operation is (render state, scene edit state, event).

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/virtualcamera/VirtualCameraPublisherSession.h"

#include <algorithm>
#include <optional>

namespace Orvex::Native::Runtime
{

namespace
{

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

bool IsActiveOutputState(Output::OutputSessionState state) noexcept
{
    using State = Output::OutputSessionState;
    return state == State::Starting || state == State::Running || state == State::Stopping ||
           state == State::Reconnecting || state == State::Paused;
}

// Whether an output session fed by one of the layout's output profiles is starting,
// running, stopping, reconnecting or paused: deleting the layout would pull the
// picture from under it.
// Whether an active output session shows the layout: a session made from one of the
// layout's output profiles carries the layout in its binding (its id joins layout and
// profile); a session without a binding is matched by a profile id of the layout.
template <typename Bindings>
bool LayoutOutputIsActive(Output::OutputCoordinator* coordinator, const Bindings& bindings,
                          const Core::LayoutRecord& layout)
{
    if (coordinator == nullptr || layout.id.empty())
    {
        return false;
    }
    for (const Output::OutputSessionSnapshot& session : coordinator->Snapshot())
    {
        if (!IsActiveOutputState(session.state))
        {
            continue;
        }
        if (const auto bound = bindings.find(session.sessionId); bound != bindings.end())
        {
            if (bound->second.layoutId == layout.id)
            {
                return true;
            }
            continue;
        }
        if (std::find(layout.destination_profile_ids.begin(), layout.destination_profile_ids.end(),
                      session.sessionId) != layout.destination_profile_ids.end())
        {
            return true;
        }
    }
    return false;
}

} // namespace

RuntimeResult ApplicationSession::CreateCoreLayout(const std::wstring& collectionId, const std::wstring& name)
{
    Core::LayoutRecord layout;
    layout.name = name;
    return CreateCoreLayout(collectionId, layout);
}

RuntimeResult ApplicationSession::CreateCoreLayout(const std::wstring& collectionId, const Core::LayoutRecord& layout)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::LayoutRecord created;
    return CompleteCoreOperation(core->CreateLayout(collectionId, layout, created));
}

RuntimeResult ApplicationSession::SuggestDuplicateCoreLayoutName(const std::wstring& layoutId, std::wstring& name) const
{
    const Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CoreResultToRuntimeStatus(core->SuggestDuplicateLayoutName(layoutId, name));
}

RuntimeResult ApplicationSession::DuplicateCoreLayout(const std::wstring& layoutId, const std::wstring& name)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::LayoutRecord created;
    return CompleteCoreOperation(core->DuplicateLayout(layoutId, name, created));
}

RuntimeResult ApplicationSession::ExportCoreLayoutPackage(const std::wstring& layoutId,
                                                          const std::filesystem::path& path) const
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CoreResultToRuntimeStatus(core->ExportLayoutPackage(layoutId, path));
}

RuntimeResult ApplicationSession::ImportCoreLayoutPackage(const std::wstring& collectionId,
                                                          const std::filesystem::path& path, std::wstring& layoutId)
{
    std::lock_guard switchLock(workspaceSwitchMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    Core::LayoutRecord imported;
    const Core::CoreResult result = core->ImportLayoutPackage(collectionId, path, imported);
    RuntimeResult completed = CompleteCoreOperation(result);
    if (result.Succeeded() && completed.Succeeded())
    {
        layoutId = imported.id;
    }
    return completed;
}

RuntimeResult ApplicationSession::RenameCoreLayout(const std::wstring& layoutId, const std::wstring& name)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->RenameLayout(layoutId, name));
}

RuntimeResult ApplicationSession::UpdateCoreLayout(const Core::LayoutRecord& layout)
{
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->UpdateLayout(layout));
}

RuntimeResult ApplicationSession::DeleteCoreLayout(const std::wstring& layoutId)
{
    std::lock_guard switchLock(workspaceSwitchMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    std::optional<Core::LayoutRecord> layout;
    if (const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState())
    {
        for (const Core::LayoutRecord& candidate : domain->layouts)
        {
            if (candidate.id == layoutId)
            {
                layout = candidate;
            }
        }
    }
    // An unknown layout goes on to the core, which reports it.
    if (layout)
    {
        // Cameras start and stop under the output control mutex as outputs do.
        std::lock_guard outputLock(outputMutex);
        if (LayoutOutputIsActive(outputCoordinator.get(), outputProfileBindings, *layout))
        {
            return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.466bd1305e4777a6"));
        }
        std::lock_guard lifecycleLock(lifecycleMutex);
        for (const auto& [slot, publisher] : virtualCameraPublishers)
        {
            if (publisher && publisher->IsRunning() && publisher->Snapshot().layoutId == layoutId)
            {
                return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.ba5b2c8da6383964"));
            }
        }
    }
    const Core::CoreResult deleted = core->DeleteLayout(layoutId);
    if (deleted.Succeeded())
    {
        std::lock_guard outputLock(outputMutex);
        openOutputDockLayouts.erase(layoutId);
    }
    return CompleteCoreOperation(deleted);
}

RuntimeResult ApplicationSession::SetActiveCoreLayout(const std::wstring& layoutId)
{
    std::lock_guard switchLock(workspaceSwitchMutex);
    std::lock_guard outputLock(outputMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    bool alreadyActive = false;
    if (const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState())
    {
        for (const Core::LayoutRecord& layout : domain->layouts)
        {
            if (layout.is_active && layout.id == layoutId)
            {
                alreadyActive = true;
            }
        }
    }
    if (!alreadyActive && HasActiveOrTransitioningOutputs())
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.c401b9328c68ce85"));
    }
    const Core::CoreResult activated = core->SetActiveLayout(layoutId);
    if (activated.Succeeded())
    {
        openOutputDockLayouts.erase(layoutId);
    }
    return CompleteCoreOperation(activated);
}

RuntimeResult ApplicationSession::SetCoreLayoutOutputDestinations(const std::wstring& layoutId,
                                                                  const std::vector<std::wstring>& profileIds,
                                                                  std::uint32_t change,
                                                                  std::wstring_view collectionScope)
{
    std::lock_guard outputLock(outputMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Platform chat data of a broadcast destination that goes away belongs to the
    // integrations' chat session, which this session does not run yet.
    return CompleteCoreOperation(core->SetLayoutDestinationProfiles(
        layoutId, profileIds, static_cast<Core::LayoutDestinationChange>(change), collectionScope));
}

} // namespace Orvex::Native::Runtime
