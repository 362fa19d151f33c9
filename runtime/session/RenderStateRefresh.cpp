/*
 * Converts workspace filters into the records the renderer takes, and times the stages of a
 * refresh. A chain update selects one owner's visual nodes, sorts them and passes each through the
 * node conversion, which in turn converts the parameters. The conversions work only on the records
 * handed to them and the filter catalog. The stage timer keeps the time of its last mark, so its
 * marks must follow the stages in order.
 */
#include "runtime/session/RenderStateRefresh.h"

#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/workspace/FilterChainComparison.h"
#include "runtime/core/workspace/SourceDefinitionRules.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/composition/SoloFilterInstances.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/RenderStateBuild.h"
#include "runtime/session/UiLocalization.h"


namespace Orvex::Native::Runtime
{

RenderStateStageClock SteadyRenderStateStageClock()
{
    // A steady clock never runs backwards, so a change of the system time cannot distort a stage.
    return [] { return std::chrono::steady_clock::now().time_since_epoch(); };
}

// Reads the clock once, so the first mark measures from construction.
RenderStateStageTimer::RenderStateStageTimer(const RenderStateStageClock& clock) : clock_(clock), last_(clock_()) {}

void RenderStateStageTimer::Mark(std::wstring_view stage)
{
    const std::chrono::nanoseconds now = clock_();
    const std::chrono::nanoseconds elapsed = now - last_;
    // Moved on before the threshold test, so a fast stage's time is not added to the next one.
    // With marks at 5 ms and 12 ms the second stage counts 7 ms, whether or not the first was
    // logged.
    last_ = now;
    if (elapsed < kSlowRenderStateStage)
    {
        return;
    }
    // Whole milliseconds are logged and the rest is cut off: 12.9 ms appears as 12.
    Ops::CrashDumpService::AppendDiagnosticEvent(
        Ops::DiagnosticLogLevel::Info, L"SceneTiming",
        std::wstring(stage) + L" elapsed-ms=" +
            std::to_wstring(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
}

Graphics::SceneRenderFilterParameter ToGraphicsFilterParameter(const Core::FilterParameterValueRecord& parameter)
{
    // A filter parameter converts as a source setting does.
    return ToGraphicsSourceSetting(Core::SourceSettingRecord{parameter.parameter_id, parameter.value});
}

Graphics::SceneRenderFilterNode ToGraphicsFilterNode(const Core::FilterNodeRecord& node)
{
    Graphics::SceneRenderFilterNode converted;
    converted.sharedState = node.face_analysis;
    converted.id = node.id;
    converted.nodeKind = node.node_kind;
    converted.displayOrder = node.display_order;
    converted.enabled = node.is_enabled;
    // A kind the catalog does not know skips this block, so the provider fields and flags keep
    // their defaults while id, order and parameters are still converted.
    if (const std::shared_ptr<const Core::FilterCatalogRecord> filter = Core::FindCoreFilter(node.node_kind))
    {
        converted.providerEffectKey = filter->providerId;
        converted.hasProviderEffect = !filter->providerId.empty();
        // Needs both a provider and the visual domain; a visual filter with an empty provider id
        // does not count.
        converted.isProviderVisualEffect =
            converted.hasProviderEffect && filter->domain == Core::FilterProcessingDomain::Visual;
        converted.catalogFlags = static_cast<std::uint32_t>(filter->providerFlags);
    }
    converted.parameters.reserve(node.parameters.size());
    for (const Core::FilterParameterValueRecord& parameter : node.parameters)
    {
        converted.parameters.push_back(ToGraphicsFilterParameter(parameter));
    }
    return converted;
}

namespace
{

// Returns false for an owner kind without a render counterpart and then leaves `renderKind`
// untouched.
bool TryRenderOwnerKind(Core::FilterNodeOwnerKind ownerKind, Graphics::SceneRenderFilterOwnerKind& renderKind)
{
    switch (ownerKind)
    {
    case Core::FilterNodeOwnerKinds::Source:
        renderKind = Graphics::SceneRenderFilterOwnerKind::Source;
        return true;
    case Core::FilterNodeOwnerKinds::SceneItem:
        renderKind = Graphics::SceneRenderFilterOwnerKind::SceneItem;
        return true;
    case Core::FilterNodeOwnerKinds::Scene:
        renderKind = Graphics::SceneRenderFilterOwnerKind::Scene;
        return true;
    case Core::FilterNodeOwnerKinds::SceneItemAsSource:
        renderKind = Graphics::SceneRenderFilterOwnerKind::SharedOwner;
        return true;
    default:
        return false;
    }
}

} // namespace

std::wstring_view VisualFilterEdgeReference(const Core::SourceDefinitionRecord& source)
{
    const Core::SourceSettingRecord* setting =
        Core::FindSourceSetting(source.settings, Core::kVisualFilterEdgeReferenceSetting);
    // A missing setting, a value of another kind and any other text all end as the current edges.
    const bool original = setting != nullptr && setting->value.kind == Core::SettingValueKind::Text &&
                          setting->value.textValue == Graphics::kVisualFilterOriginalEdges;
    return original ? Graphics::kVisualFilterOriginalEdges : Graphics::kVisualFilterCurrentEdges;
}

RuntimeResult BuildGraphicsFilterChainUpdate(Core::FilterNodeOwnerKind ownerKind, const std::wstring& ownerId,
                                             const Core::DomainSnapshot& snapshot,
                                             const ChangedFilterParameters& changedParameters, std::uint64_t revision,
                                             Graphics::SceneRenderFilterChainUpdate& update)
{
    Graphics::SceneRenderFilterOwnerKind renderKind{};
    if (!TryRenderOwnerKind(ownerKind, renderKind))
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.8272dd83a90cbeed"));
    }
    // Built in a local and moved out at the end, so the caller's update is never half filled.
    Graphics::SceneRenderFilterChainUpdate built;
    built.ownerKind = renderKind;
    built.ownerId = ownerId;
    // The changed parameters travel beside the chain and do not narrow it: the nodes below are
    // still the owner's full visual chain.
    built.idPairs = changedParameters;
    built.revision = revision;
    if (ownerKind == Core::FilterNodeOwnerKinds::Source)
    {
        // A source id that is not in the snapshot is no error; the edge reference then keeps its
        // default.
        if (const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(snapshot, ownerId))
        {
            built.edgeReference = std::wstring(VisualFilterEdgeReference(*source));
        }
    }
    // Points into the snapshot's nodes, which stay unchanged here, so sorting moves pointers and
    // not whole records.
    std::vector<const Core::FilterNodeRecord*> chain;
    for (const Core::FilterNodeRecord& node : snapshot.filter_nodes)
    {
        if (node.owner_kind != ownerKind || node.owner_id != ownerId)
        {
            continue;
        }
        const std::shared_ptr<const Core::FilterCatalogRecord> filter = Core::FindCoreFilter(node.node_kind);
        // Disabled nodes are not filtered out; they go along with their enabled flag. Only unknown
        // kinds and kinds outside the visual domain are dropped.
        if (filter != nullptr && filter->domain == Core::FilterProcessingDomain::Visual)
        {
            chain.push_back(&node);
        }
    }
    // Has to precede the conversion, because the nodes are appended in the order of this list.
    Core::SortByChainOrder(chain);
    built.nodes.reserve(chain.size());
    for (const Core::FilterNodeRecord* node : chain)
    {
        built.nodes.push_back(ToGraphicsFilterNode(*node));
    }
    update = std::move(built);
    return RuntimeOk();
}

// The exception is deliberately unnamed: its details do not reach the result, which is the same
// for every graphics failure.
RuntimeResult GraphicsExceptionToRuntimeStatus(const Graphics::GraphicsException&)
{
    return MakeResult(RuntimeCode::Failed, UiMessage(L"native.renderState.graphicsOperationFailed"));
}

} // namespace Orvex::Native::Runtime
