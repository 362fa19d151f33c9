// Browser profile folders of sources that left the workspace: which sources own one as
// the refresh last saw them, and the deletion of a folder once no session of its source
// runs.

#include "runtime/session/ApplicationSession.h"

#include "runtime/browser/BrowserSourceSettings.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/ops/CrashDumpService.h"

#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::uint32_t kLiveChatSourceType = 82;

// A source counts as an owner through its provider key or, for live chat, through its type alone,
// whatever its provider.
bool OwnsBrowserProfile(const Core::SourceDefinitionRecord& source)
{
    return source.provider_key == L"Browser" || source.provider_key == L"Ptz" ||
           source.source_type_value == kLiveChatSourceType;
}

} // namespace

// Compares this snapshot's owners with those of the previous call. If A and B were seen before and
// only B remains, A is queued for deletion. A source has to appear in one snapshot before its
// absence from a later one is noticed.
void ApplicationSession::ObserveBrowserProfileSources(const Core::DomainSnapshot& snapshot)
{
    std::set<std::wstring> owners;
    for (const Core::SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        if (OwnsBrowserProfile(source))
        {
            owners.insert(source.id);
        }
    }
    {
        std::lock_guard lock(browserProfileMutex);
        for (const std::wstring& id : observedBrowserProfileSources)
        {
            if (!owners.contains(id))
            {
                browserProfilesAwaitingDeletion.insert(id);
            }
        }
        observedBrowserProfileSources = std::move(owners);
    }
    // Called after the lock scope ends, because the cleanup locks the same mutex.
    CleanupDeletedBrowserProfiles();
}

void ApplicationSession::CleanupDeletedBrowserProfiles() noexcept
{
    try
    {
        // Works on a copy so that folders are removed without holding the mutex.
        std::vector<std::wstring> waiting;
        {
            std::lock_guard lock(browserProfileMutex);
            waiting.assign(browserProfilesAwaitingDeletion.begin(), browserProfilesAwaitingDeletion.end());
        }
        for (const std::wstring& sourceId : waiting)
        {
            // A live session may still use the folder, so the id stays queued for a later call.
            if (sourceProviderCatalog && sourceProviderCatalog->FindSession(sourceId))
            {
                continue;
            }
            // The id leaves the queue only after removal succeeds; otherwise the next cleanup
            // tries again.
            if (Browser::RemoveBrowserSourceProfile(sourceId))
            {
                std::lock_guard lock(browserProfileMutex);
                browserProfilesAwaitingDeletion.erase(sourceId);
            }
            else
            {
                Ops::CrashDumpService::AppendDiagnosticEvent(
                    L"BrowserProfile",
                    L"Deleted source profile cleanup is pending; storage is still in use or unavailable.");
            }
        }
    }
    catch (...)
    {
        // Ids not yet erased remain queued, so an interrupted pass loses none of them.
        Ops::CrashDumpService::AppendDiagnosticEvent(L"BrowserProfile",
                                                     L"Deleted source profile cleanup could not finish.");
    }
}

} // namespace Orvex::Native::Runtime
