#pragma once

// The one reader of the runtime's domain view for the workspace commands: each field
// list or validation reads its own private copy and releases it when done.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/types.h"

#include <string>
#include <string_view>

namespace Orvex::Native::Automation
{

class CommandRegistry;

class Snapshot
{
public:
    // Throws std::runtime_error("Workspace unavailable") when the runtime cannot give
    // the view; whatever it returned is released first.
    explicit Snapshot(const CommandRegistry& registry);
    explicit Snapshot(OrvexRuntimeHandle runtime);
    ~Snapshot();

    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    const OrvexRuntimeCoreDomainSnapshot& View() const noexcept { return view_; }
    const OrvexRuntimeCoreDomainSnapshot* operator->() const noexcept { return &view_; }

private:
    OrvexRuntimeCoreDomainSnapshot view_{};
};

// The collection whose commands are bound now; empty on any failure.
std::wstring ActiveCommandCollectionId(const CommandRegistry& registry);

// The tab that lists every scene of a collection: "stab_all_" and the collection id.
bool IsAllSceneTabId(std::wstring_view tabId, std::wstring_view collectionId) noexcept;

// True when the id names a collection whose active flag is set; never for an empty id.
bool SourceCommandCollectionActive(const OrvexRuntimeCoreDomainSnapshot& snapshot, std::wstring_view collectionId);

} // namespace Orvex::Native::Automation
