// The filter command job: one filter chain edit chosen by the sub-kind, and the
// filter catalog's recent and favourite lists, each kept as one text setting of filter
// type ids joined by line feeds.

#include "runtime/session/jobs/FilterWorkspaceCommand.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/filters/FilterCatalogPreferences.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>

namespace Orvex::Native::Runtime::Jobs
{
namespace
{

// The two lists share one format and one limit but are separate settings, so writing one leaves
// the other alone. The key text is what finds a stored list again: changing it would leave
// existing lists unread.
constexpr wchar_t kRecents[] = L"filters.catalog.recents";
constexpr wchar_t kFavorites[] = L"filters.catalog.favorites";
// Counts the entries of one list. At the limit the two lists behave differently: a new favourite
// is refused, while the recent list drops its oldest entry.
constexpr std::size_t kMaximumEntries = 256;

RuntimeResult Invalid()
{
    return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.259c8ef115213e74.WorkspaceJobs.context2"));
}

// Puts a line feed between entries and none at the end: "a" and "b" become "a", line feed, "b",
// and an empty list becomes an empty text. Entries must be non-empty and free of line feeds, or
// the joined text no longer shows where one ends.
std::wstring Encode(const std::vector<std::wstring>& entries)
{
    std::wstring text;
    for (const std::wstring& entry : entries)
    {
        if (!text.empty())
        {
            text.push_back(L'\n');
        }
        text += entry;
    }
    return text;
}

// Stores the list as a whole, replacing the former text. Callers therefore read the current list,
// change their copy and pass all of it back.
Core::CoreResult WriteList(Core::CoreSession& core, const wchar_t* key, const std::vector<std::wstring>& entries)
{
    Core::SettingSnapshot setting;
    setting.key = key;
    setting.value = Core::SettingValue::Text(Encode(entries));
    return core.ApplySettingsAtomically({setting}, std::wstring_view());
}

// Moves the node next to another of the same owner, one place per call.
RuntimeResult MoveRelative(ApplicationSession& session, Core::CoreSession& core, const WorkspaceJobRequest& request)
{
    // Holding the snapshot keeps the iterators and sibling pointers below valid. It does not
    // follow the moves made later in this method, so the positions are worked out once, before the
    // first move.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core.AcquireDomainState();
    const auto& nodes = domain->filter_nodes;
    const auto find = [&](const std::wstring& id) {
        return std::find_if(nodes.begin(), nodes.end(),
                            [&](const Core::FilterNodeRecord& node) { return node.id == id; });
    };
    const auto moved = find(request.text8);
    const auto target = find(request.text16);
    // The two end tests must come first, since the later ones dereference the iterators. Naming
    // the same node twice passes: the distance is then 0, no move is made and the result is
    // success.
    if (moved == nodes.end() || target == nodes.end() || moved->owner_id != target->owner_id ||
        moved->owner_kind != target->owner_kind)
    {
        return Invalid();
    }
    // The snapshot lists the nodes of all owners together, so the moved node's own chain is picked
    // out before positions are counted.
    std::vector<const Core::FilterNodeRecord*> siblings;
    for (const Core::FilterNodeRecord& node : nodes)
    {
        if (node.owner_id == moved->owner_id && node.owner_kind == moved->owner_kind)
        {
            siblings.push_back(&node);
        }
    }
    // Nodes with equal display_order keep their order in the snapshot, which makes the counted
    // positions repeatable.
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const Core::FilterNodeRecord* left, const Core::FilterNodeRecord* right)
                     { return left->display_order < right->display_order; });
    const auto indexOf = [&](const Core::FilterNodeRecord* node)
    { return static_cast<std::int64_t>(std::find(siblings.begin(), siblings.end(), node) - siblings.begin()); };
    // The moved node ends in the target's place. In a chain A, B, C, D, moving D to B gives 3 - 1
    // = 2, so two steps of kind 1 towards the front, ending as A, D, B, C. Moving A to C gives -2,
    // so two steps of kind 2, ending as B, C, A, D.
    const std::int64_t distance = indexOf(&*moved) - indexOf(&*target);
    const std::uint32_t kind = distance < 0 ? 2 : 1;
    for (std::int64_t step = 0; step < (distance < 0 ? -distance : distance); ++step)
    {
        RuntimeResult result = session.MoveCoreFilterNode(request.text8, kind);
        // A failed step ends the move where it stands; the steps already made are not taken back.
        if (result.Failed())
        {
            return result;
        }
    }
    return RuntimeOk();
}

// Despite the name, number64 states the wanted condition: 1 for a favourite, 0 for none. Repeating
// a request therefore changes nothing and still succeeds.
RuntimeResult ToggleFavorite(Core::CoreSession& core, const WorkspaceJobRequest& request)
{
    const std::wstring& type = request.text8;
    if (request.number64 != 0 && request.number64 != 1)
    {
        return Invalid();
    }
    const std::shared_ptr<const Core::SettingSnapshotList> settings = core.AcquireSettingsState();
    // The type must be known to the catalog even when it is being removed. The line feed test
    // protects the stored format, in which that character separates the entries.
    if (type.empty() || type.size() > 240 || type.find(L'\n') != std::wstring::npos || !Core::FindCoreFilter(type) ||
        !settings)
    {
        return Invalid();
    }
    std::vector<std::wstring> favorites = Core::ReadFilterCatalogPreferences(*settings, kFavorites);
    const auto found = std::find(favorites.begin(), favorites.end(), type);
    if (request.number64 == 0)
    {
        if (found == favorites.end())
        {
            return RuntimeOk();
        }
        favorites.erase(found);
    }
    else
    {
        // Tested before the limit, so asking for a type that is already a favourite succeeds even
        // when the list is full.
        if (found != favorites.end())
        {
            return RuntimeOk();
        }
        // With 256 favourites stored, the 257th is refused and the list stays unchanged, because
        // nothing has been written yet.
        if (favorites.size() >= kMaximumEntries)
        {
            return Invalid();
        }
        favorites.push_back(type);
    }
    // The core's own error is replaced by a message about favourites, so the caller sees a plain
    // failure code whatever went wrong in the write.
    if (WriteList(core, kFavorites, favorites).Failed())
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"filters.favorites.saveFailed"));
    }
    return RuntimeOk();
}

// Returns nothing on purpose: it runs after a filter has been created, and trouble with the recent
// list must not turn that success into a failure. A failed write is recorded as an event instead.
void RememberRecent(ApplicationSession& session, Core::CoreSession& core, const std::wstring& type)
{
    const std::shared_ptr<const Core::SettingSnapshotList> settings = core.AcquireSettingsState();
    if (!settings)
    {
        return;
    }
    std::vector<std::wstring> recents = Core::ReadFilterCatalogPreferences(*settings, kRecents);
    // Removing the type before putting it in front keeps it from appearing twice. A list a, b, c
    // that uses c again becomes c, a, b.
    recents.erase(std::remove(recents.begin(), recents.end(), type), recents.end());
    recents.insert(recents.begin(), type);
    // The newest entry is at the front, so cutting the end drops the one used longest ago.
    if (recents.size() > kMaximumEntries)
    {
        recents.resize(kMaximumEntries);
    }
    if (WriteList(core, kRecents, recents).Failed())
    {
        (void)session.RecordOperationsManagedErrorEvent(L"Filters", L"Could not save recent filter.", std::wstring(),
                                                        false, 0);
    }
}

// The node's parameters back to their filter's defaults, except those whose editor
// keeps the current value (flag 0x10).
RuntimeResult ResetToDefaults(ApplicationSession& session, Core::CoreSession& core, const std::wstring& nodeId)
{
    const std::shared_ptr<const Core::DomainSnapshot> domain = core.AcquireDomainState();
    const auto& nodes = domain->filter_nodes;
    const auto node = std::find_if(nodes.begin(), nodes.end(),
                                   [&](const Core::FilterNodeRecord& candidate) { return candidate.id == nodeId; });
    if (node == nodes.end())
    {
        return Invalid();
    }
    const std::shared_ptr<const Core::FilterCatalogRecord> filter = Core::FindCoreFilter(node->node_kind);
    // The catalog record is needed as well as the default values, because the editor flags are
    // held in its parameter definitions.
    if (!filter)
    {
        return Invalid();
    }
    std::vector<Core::FilterParameterValueRecord> defaults;
    if (const Core::CoreResult built = Core::BuildDefaultFilterParameterValues(node->node_kind, defaults);
        built.Failed())
    {
        return session.CompleteCoreOperation(built);
    }
    // Drops a default whose parameter has no definition, and one whose definition carries the
    // flag. The end test comes first so that a missing definition is not dereferenced. With three
    // defaults and one of them flagged, two values are written.
    std::erase_if(defaults,
                  [&](const Core::FilterParameterValueRecord& value)
                  {
                      const auto definition =
                          std::find_if(filter->parameters.begin(), filter->parameters.end(),
                                       [&](const auto& parameter) { return parameter.id == value.parameter_id; });
                      return definition == filter->parameters.end() || (definition->editorFlags & 0x10u) != 0;
                  });
    // When no parameter may be reset, the job succeeds without touching the node.
    if (defaults.empty())
    {
        return RuntimeOk();
    }
    return session.SetCoreFilterNodeParameters(nodeId, defaults);
}

bool IsFlag(std::int64_t value)
{
    return value == 0 || value == 1;
}

} // namespace

// Runs on the lane worker.
RuntimeResult ExecuteFilterWorkspaceCommand(ApplicationSession& session, const WorkspaceJobRequest& request)
{
    Core::CoreSession& core = *session.CoreSession();
    // The request's fields have no fixed meaning across sub-kinds. For a reset or a relative move
    // text8 is a node id, while for favourites it is a filter type, so read each case together
    // with the method it calls.
    switch (request.subKind)
    {
    case 1:
    {
        RuntimeResult created = session.CreateCoreFilterNode(static_cast<std::int32_t>(request.number64), request.text8,
                                                             request.text40, request.filterParameters);
        // The type enters the recent list when the node was really created and number72 is exactly
        // 1. The creation result is returned whatever becomes of the list.
        if (created.Succeeded() && request.number72 == 1)
        {
            RememberRecent(session, core, request.text40);
        }
        return created;
    }
    case 2:
        return session.RemoveCoreFilterNode(request.text8);
    case 3:
        // A target in text16 takes precedence, and number64 is then ignored. Without one, number64
        // gives the direction for a single step, with the same codes 1 and 2 that MoveRelative
        // uses.
        if (!request.text16.empty())
        {
            return MoveRelative(session, core, request);
        }
        if (request.number64 != 1 && request.number64 != 2)
        {
            return Invalid();
        }
        return session.MoveCoreFilterNode(request.text8, static_cast<std::uint32_t>(request.number64));
    case 4:
        if (request.number64 != 0 && request.number64 != 1)
        {
            return Invalid();
        }
        return session.SetCoreFilterNodeEnabled(request.text8, request.number64 == 1);
    case 5:
        if (request.filterParameters.empty())
        {
            return Invalid();
        }
        return session.SetCoreFilterNodeParameters(request.text8, request.filterParameters);
    case 6:
        // The preview passes on the first value alone, so a longer list would lose entries
        // unnoticed and an empty one has no first element to take.
        if (request.filterParameters.size() != 1)
        {
            return Invalid();
        }
        return session.PreviewCoreFilterNodeParameter(request.text8, request.filterParameters.front());
    case 7:
        return session.CreateCoreFilterPresetFromNodes(request.ids, request.text40);
    case 8:
        return session.CreateCoreFilterNodeFromPreset(static_cast<std::int32_t>(request.number64), request.text8,
                                                      request.text40);
    case 9:
        return session.RemoveCoreFilterPreset(request.text8);
    case 10:
        return ResetToDefaults(session, core, request.text8);
    case 11:
        return session.CopyCoreFilterChain(static_cast<std::int32_t>(request.number64), request.text8,
                                           static_cast<std::uint32_t>(request.number72));
    case 12:
        return session.PasteCoreFilterChain(static_cast<std::int32_t>(request.number64), request.text8,
                                            static_cast<std::uint32_t>(request.number72));
    case 13:
        // A new name changes no chain: nothing to rebuild.
        return session.CompleteCoreOperation(core.RenameFilterNode(request.text8, request.text40));
    case 14:
        if (!IsFlag(request.number64))
        {
            return Invalid();
        }
        return session.SetCoreSourceVisualFilterSync(request.text8, request.number64 == 1);
    case 15:
        // number72 picks the target, 0 for a source and 1 for a scene item. With number64 at 1,
        // the source call receives true and the scene item call false.
        if (!IsFlag(request.number64) || request.number72 > 1)
        {
            return Invalid();
        }
        // On a scene item the value is the opposite: the original edges are kept when
        // the current ones are not used.
        return request.number72 == 0 ? session.SetCoreSourceVisualFilterEdges(request.text8, request.number64 == 1)
                                     : session.SetCoreSceneItemSoloFilterEdges(request.text8, request.number64 == 0);
    case 16:
        if (!IsFlag(request.number64))
        {
            return Invalid();
        }
        return session.SetCoreSceneItemFilterSolo(request.text8, request.number64 == 1);
    case 17:
    {
        const std::int64_t mode = request.number64;
        // Three values are allowed here, not a flag: -1, 0 and 1 reach the session as a signed
        // number.
        if (mode < -1 || mode > 1)
        {
            return Invalid();
        }
        return session.SetQuickSourceFilterParameters(request.text8, request.text40, request.filterParameters,
                                                      static_cast<int>(mode));
    }
    case 18:
        return ToggleFavorite(core, request);
    default:
        return Invalid();
    }
}

} // namespace Orvex::Native::Runtime::Jobs
