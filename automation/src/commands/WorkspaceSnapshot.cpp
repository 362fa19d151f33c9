/*
 * Copies the runtime's domain view into an object that releases it, and answers small questions
 * about collections and scene tabs. The runtime fills plain structures whose size must be set
 * before the call and which must be disposed afterwards, also after a failed read. Snapshot
 * reports such a failure by throwing, while ActiveCommandCollectionId returns an empty id.
 */
#include "automation/src/commands/WorkspaceSnapshot.h"

#include "automation/src/CommandRegistry.h"
#include "automation/src/commands/CommandFields.h"

#include "orvex/runtime/core_settings.h"

#include <stdexcept>

namespace Orvex::Native::Automation
{

Snapshot::Snapshot(const CommandRegistry& registry) : Snapshot(registry.Runtime()) {}

Snapshot::Snapshot(OrvexRuntimeHandle runtime)
{
    view_.size = sizeof(view_);
    OrvexRuntimeStatus status = orvex_runtime_core_get_domain_snapshot(runtime, &view_);
    const bool read = status.code == 0;
    orvex_runtime_status_dispose(&status);
    if (!read)
    {
        // The destructor does not run for an object whose constructor throws, so the view is
        // released here.
        orvex_runtime_core_domain_snapshot_dispose(&view_);
        throw std::runtime_error("Workspace unavailable");
    }
}

Snapshot::~Snapshot()
{
    orvex_runtime_core_domain_snapshot_dispose(&view_);
}

std::wstring ActiveCommandCollectionId(const CommandRegistry& registry)
{
    OrvexRuntimeOwnedString collection{};
    OrvexRuntimeOwnedString layout{};
    collection.size = layout.size = sizeof(OrvexRuntimeOwnedString);
    OrvexRuntimeStatus status = orvex_runtime_core_get_active_workspace_ids(registry.Runtime(), &collection, &layout);
    std::wstring id;
    if (status.code == 0 && collection.data != nullptr)
    {
        // The owned string is wrapped in a view only to be converted; the copy in id must be made
        // before the strings are disposed below.
        OrvexRuntimeTextView view{sizeof(OrvexRuntimeTextView), 0, collection.data, collection.length};
        id = ViewText(view);
    }
    orvex_runtime_status_dispose(&status);
    orvex_runtime_owned_string_dispose(&collection);
    orvex_runtime_owned_string_dispose(&layout);
    return id;
}

bool IsAllSceneTabId(std::wstring_view tabId, std::wstring_view collectionId) noexcept
{
    constexpr std::wstring_view prefix = L"stab_all_";
    // The lengths are compared first, so nothing may follow the id: for "c1" only the 11
    // characters "stab_all_c1" match.
    return tabId.size() == prefix.size() + collectionId.size() && tabId.starts_with(prefix) &&
           tabId.substr(prefix.size()) == collectionId;
}

bool SourceCommandCollectionActive(const OrvexRuntimeCoreDomainSnapshot& snapshot, std::wstring_view collectionId)
{
    if (collectionId.empty())
    {
        return false;
    }
    for (std::uint64_t index = 0; index < snapshot.collectionCount; ++index)
    {
        if (snapshot.collections[index].active != 0 && ViewEquals(snapshot.collections[index].id, collectionId))
        {
            return true;
        }
    }
    return false;
}

} // namespace Orvex::Native::Automation
