// The toolbar commands of Draw and Scene Zoom sources: checked against the workspace
// here, carried out on the render thread where those sources keep their state.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Runtime
{

namespace
{

RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

const Core::SourceDefinitionRecord* FindSource(const Core::DomainSnapshot& snapshot, const std::wstring& id)
{
    const auto found = std::find_if(snapshot.source_definitions.begin(), snapshot.source_definitions.end(),
                                    [&](const Core::SourceDefinitionRecord& row) { return row.id == id; });
    return found == snapshot.source_definitions.end() ? nullptr : &*found;
}

bool IsType(const Core::SourceDefinitionRecord* source, Core::SourceType type) noexcept
{
    return source != nullptr && source->source_type_value == static_cast<std::uint32_t>(type);
}

} // namespace

Graphics::SceneZoomSources::Command BuildSceneZoomCommand(const SceneZoomCommandRequest& request)
{
    Graphics::SceneZoomSources::Command command;
    command.sourceId = request.sourceId;
    command.kind = request.kind - 1;
    command.value = request.value;
    command.x = std::clamp(request.x, 0.0, 1.0);
    command.y = std::clamp(request.y, 0.0, 1.0);
    return command;
}

RuntimeResult ApplicationSession::ExecuteDrawSourceCommand(const DrawSourceCommandRequest& request)
{
    if (graphicsSession == nullptr || coreSession == nullptr)
    {
        return Refuse(RuntimeCode::Failed, L"native.ddb4be6a69a03859");
    }
    if (request.reserved != 0)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.b2b58a484d1adc36");
    }
    if (request.sourceId.empty())
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.972f7072db13f900");
    }
    const std::shared_ptr<const Core::DomainSnapshot> snapshot = coreSession->AcquireDomainState();
    if (snapshot == nullptr || !IsType(FindSource(*snapshot, request.sourceId), Core::SourceType::Draw))
    {
        return Refuse(RuntimeCode::NotFound, L"native.c698584a3e17b15b");
    }
    Graphics::DrawSources::Command command;
    command.SourceId = request.sourceId;
    switch (request.command)
    {
    case 1:
        command.Kind = Graphics::DrawSources::Clear;
        break;
    case 2:
        command.Kind = Graphics::DrawSources::Undo;
        break;
    case 3:
        command.Kind = Graphics::DrawSources::Redo;
        break;
    case 4:
        command.Kind = Graphics::DrawSources::Pointer;
        command.PointerPhase = Graphics::DrawSources::PointerCancel;
        break;
    default:
        return Refuse(RuntimeCode::InvalidArgument, L"native.c828c9bcf239e84c");
    }
    graphicsSession->SubmitDrawSourceCommand(std::move(command));
    return RuntimeOk();
}

RuntimeResult ApplicationSession::ExecuteSceneZoomCommand(const SceneZoomCommandRequest& request)
{
    if (graphicsSession == nullptr || coreSession == nullptr)
    {
        return Refuse(RuntimeCode::Failed, L"native.1ee7635640eb6e57");
    }
    if (request.reserved != 0 || !std::isfinite(request.value) || !std::isfinite(request.x) ||
        !std::isfinite(request.y))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.750657895e224453");
    }
    if (request.sourceId.empty())
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.3dbb57205f8858d0");
    }
    std::shared_ptr<const Core::DomainSnapshot> snapshot = coreSession->AcquireDomainState();
    if (snapshot == nullptr)
    {
        snapshot = std::make_shared<const Core::DomainSnapshot>();
    }
    const auto collection = std::find_if(snapshot->collections.begin(), snapshot->collections.end(),
                                         [](const Core::CollectionRecord& row) { return row.is_active; });
    const auto layout = std::find_if(snapshot->layouts.begin(), snapshot->layouts.end(),
                                     [](const Core::LayoutRecord& row) { return row.is_active; });
    const Core::SourceDefinitionRecord* source = FindSource(*snapshot, request.sourceId);
    if (collection == snapshot->collections.end() || layout == snapshot->layouts.end() ||
        layout->collection_id != collection->id || source == nullptr || source->collection_id != collection->id ||
        !IsType(source, Core::SourceType::SceneZoom))
    {
        return Refuse(RuntimeCode::NotFound, L"native.22c866a7e7d7140d");
    }
    if (request.kind < 1 || request.kind > 4)
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.ApplicationSession.4021e40715e8");
    }
    if (!graphicsSession->ExecuteSceneZoomSourceCommand(collection->id, layout->id, collection->preview_scene_id,
                                                        BuildSceneZoomCommand(request)))
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.sceneZoom.previewControlUnavailable");
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
