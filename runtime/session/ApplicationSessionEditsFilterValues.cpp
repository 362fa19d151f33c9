// Parameter values of filter nodes, committed or previewed, and the quick filters a
// source or scene item carries at most once. Every edit runs under the filter edit
// mutex; a committed value rebuilds the owner's live chain, a preview shows the value
// live without storing it.

#include "runtime/core/CoreSession.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <array>
#include <exception>
#include <mutex>
#include <string_view>

namespace Orvex::Native::Runtime
{

namespace
{

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

// Returns the first node with this id, or null. The pointer leads into the snapshot, so it must
// not outlive it or be used after filter_nodes has grown or shrunk.
const Core::FilterNodeRecord* FindNode(const Core::DomainSnapshot& snapshot, const std::wstring& nodeId)
{
    const auto found = std::find_if(snapshot.filter_nodes.begin(), snapshot.filter_nodes.end(),
                                    [&](const Core::FilterNodeRecord& node) { return node.id == nodeId; });
    return found == snapshot.filter_nodes.end() ? nullptr : &*found;
}

// One (node, parameter) pair per value, in the order given, duplicates kept.
ChangedFilterParameters ChangedParameters(const std::wstring& nodeId,
                                          const std::vector<Core::FilterParameterValueRecord>& values)
{
    ChangedFilterParameters changed;
    changed.reserve(values.size());
    for (const Core::FilterParameterValueRecord& value : values)
    {
        changed.emplace_back(nodeId, value.parameter_id);
    }
    return changed;
}

// The audio quick filters: their node belongs to the audio input of the named source.
bool IsAudioQuickFilter(std::wstring_view kind) noexcept
{
    // Kinds are compared whole and case-sensitively. The list decides on its own, without the
    // catalog, when SetQuickSourceFilterParameters checks the audio input owner, so a new audio
    // quick filter has to be added here to get that check.
    constexpr std::array<std::wstring_view, 3> kinds{L"orvex_audio_room_echo", L"orvex_audio_echo_cleanup",
                                                     L"orvex_audio_echo_cancel"};
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

} // namespace

// Takes no lock of its own, because the list form it calls locks the filter edit mutex.
RuntimeResult ApplicationSession::SetCoreFilterNodeParameter(const std::wstring& nodeId,
                                                             const Core::FilterParameterValueRecord& value)
{
    return SetCoreFilterNodeParameters(nodeId, {value});
}

// All values go to the core in one call and are completed once, so several parameters changed
// together do not rebuild the chain once per value.
RuntimeResult
ApplicationSession::SetCoreFilterNodeParameters(const std::wstring& nodeId,
                                                const std::vector<Core::FilterParameterValueRecord>& values)
{
    std::lock_guard lock(filterEditMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Has to stay alive for the whole method: node points into this copy, and the same copy is
    // what the completion step can go back to.
    const Core::DomainSnapshot previous = core->DomainState();
    const Core::FilterNodeRecord* node = FindNode(previous, nodeId);
    if (node == nullptr)
    {
        // The core names the missing node; there is no chain to rebuild.
        return CoreResultToRuntimeStatus(core->SetFilterNodeParameters(nodeId, values));
    }
    const std::shared_ptr<const Core::FilterCatalogRecord> entry = Core::FindCoreFilter(node->node_kind);
    // Without a catalog entry the domain is unknown, and so is the chain to rebuild. Stopping
    // here, before the core is touched, leaves nothing to undo.
    if (!entry)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.5aebf712c1df"));
    }
    const std::int32_t ownerKind = node->owner_kind;
    const std::wstring ownerId = node->owner_id;
    // The pairs tell the completion step which values changed. Values for parameters a, b and a
    // again on node n give (n, a), (n, b), (n, a).
    return CompleteCoreFilterOperation(core->SetFilterNodeParameters(nodeId, values), previous, ownerKind, ownerId,
                                       static_cast<std::uint32_t>(entry->domain), ChangedParameters(nodeId, values));
}

// The caller names a target and a kind, not a node; the core reports the node it used through the
// out record. Of the enabledState values only 0, switching off, is treated specially here.
RuntimeResult
ApplicationSession::SetQuickSourceFilterParameters(const std::wstring& targetId, const std::wstring& filterKind,
                                                   const std::vector<Core::FilterParameterValueRecord>& values,
                                                   int enabledState)
{
    std::lock_guard lock(filterEditMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    const std::shared_ptr<const Core::FilterCatalogRecord> entry = Core::FindCoreFilter(filterKind);
    // An unknown kind counts as visual; the core refuses it in its own words.
    const std::uint32_t domain =
        static_cast<std::uint32_t>(entry ? entry->domain : Core::FilterProcessingDomain::Visual);
    // The target is checked as an audio input before the snapshot and the edit, so a refused owner
    // changes nothing.
    if (IsAudioQuickFilter(filterKind))
    {
        if (RuntimeResult owner = ValidateAudioFilterOwner(Core::FilterNodeOwnerKinds::AudioInput, targetId);
            owner.Failed())
        {
            return owner;
        }
    }
    const Core::DomainSnapshot previous = core->DomainState();
    Core::FilterNodeRecord node;
    const Core::CoreResult result =
        core->SetQuickSourceFilterParameters(targetId, filterKind, values, node, enabledState);
    // The node record is read below, so a failure has to leave first. The committed node edits
    // need no such test, because they know the owner before they call the core.
    if (!result.Succeeded())
    {
        return CoreResultToRuntimeStatus(result);
    }
    // Only switching off an audio quick filter the source never had makes no node.
    if (enabledState == 0 && node.id.empty())
    {
        // Success without a node: no chain changed, and there is no owner to complete the
        // operation for.
        return CoreResultToRuntimeStatus(result);
    }
    // Uses the owner stored in the node and not targetId, because the node may belong to the
    // source's audio input instead of the source itself.
    return CompleteCoreFilterOperation(result, previous, node.owner_kind, node.owner_id, domain,
                                       ChangedParameters(node.id, values));
}

// Audio and visual previews take different paths. An audio preview edits a private copy of the
// domain and refreshes the owner's chain from it; a visual preview hands the single value to the
// graphics session. Neither calls a setter on the core, so there is nothing to roll back.
RuntimeResult ApplicationSession::PreviewCoreFilterNodeParameter(const std::wstring& nodeId,
                                                                 const Core::FilterParameterValueRecord& value)
{
    std::lock_guard lock(filterEditMutex);
    Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.9865b413b9cc1b78"));
    }
    try
    {
        // A private, writable copy: the changes made to it below do not reach the core.
        Core::DomainSnapshot edited = core->DomainState();
        const auto node = std::find_if(edited.filter_nodes.begin(), edited.filter_nodes.end(),
                                       [&](const Core::FilterNodeRecord& candidate) { return candidate.id == nodeId; });
        if (node == edited.filter_nodes.end())
        {
            return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.ApplicationSession.595f3b4b1707"));
        }
        const std::shared_ptr<const Core::FilterCatalogRecord> entry = Core::FindCoreFilter(node->node_kind);
        if (!entry)
        {
            return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.ApplicationSession.54618a748880"));
        }
        // A committed value is judged by the core's setter, which a preview does not call. The
        // value is therefore validated on its own, before anything live is touched.
        if (const Core::CoreResult valid = core->ValidateFilterNodeParameter(nodeId, value, entry->domain);
            !valid.Succeeded())
        {
            return CoreResultToRuntimeStatus(valid);
        }
        if (entry->domain == Core::FilterProcessingDomain::Audio)
        {
            // The live chain runs the edited copy; the stored workspace stays as it is
            // until the next committed edit of the owner rebuilds the chain.
            const auto stored = std::find_if(node->parameters.begin(), node->parameters.end(),
                                             [&](const Core::FilterParameterValueRecord& parameter)
                                             { return parameter.parameter_id == value.parameter_id; });
            // A parameter the node does not store yet is added, otherwise its value is replaced.
            // With a = 1 stored, previewing b = 2 gives a = 1 and b = 2, while previewing a = 5
            // gives a = 5 alone.
            if (stored == node->parameters.end())
            {
                // This can move the parameter list in memory, which makes stored invalid; it is
                // not used again. The node itself stays where it is.
                node->parameters.push_back(value);
            }
            else
            {
                stored->value = value.value;
            }
            const std::int32_t ownerKind = node->owner_kind;
            const std::wstring ownerId = node->owner_id;
            return RefreshAudioFilterChain(ownerKind, ownerId, edited);
        }
        Graphics::GraphicsSession* graphics = graphicsSession.get();
        // Checked only now because the audio path has already returned and works without a
        // graphics session.
        if (graphics == nullptr)
        {
            return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.9e4e929615e3"));
        }
        // fetch_add returns the value before the addition, so 1 is added again to get this
        // preview's own number: a counter at 7 becomes 8, and the revision sent is 8.
        const std::uint64_t revision = filterChainRevision.fetch_add(1) + 1;
        graphics->PreviewFilterNodeParameter(nodeId, ToGraphicsFilterParameter(value), revision);
        return RuntimeOk();
    }
    catch (const Graphics::GraphicsException& exception)
    {
        // Listed ahead of the general handler, so a graphics failure keeps its own translation
        // into a status.
        return GraphicsExceptionToRuntimeStatus(exception);
    }
    catch (const std::exception&)
    {
        // Other standard exceptions, such as running out of memory while copying the domain,
        // become one general message and do not leave the method.
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.dcccbe5745ea7632"));
    }
}

} // namespace Orvex::Native::Runtime
