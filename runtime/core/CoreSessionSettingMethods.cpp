// The core session's setting, view state, shortcut and secret methods: each takes the
// locks its operation needs and hands the owned sessions to the operation's body.

#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionSources.h"

#include "runtime/core/CoreSessionSettings.h"
#include "runtime/core/CoreSessionShortcuts.h"

namespace Orvex::Native::Core
{

// Bundles the four sessions that the setting rules work on together. Each caller in this class
// holds sessionMutex_ while using it, because a save can touch several of them.
CoreSettingsContext CoreSession::SettingsContext()
{
    return CoreSettingsContext{settings_, persistence_, workspace_, studioTransition_};
}

// Uses only settings_ and does not take sessionMutex_. The open state is passed along so that the
// function called can refuse a closed core.
CoreResult CoreSession::GetSettingValue(std::wstring_view key, SettingValue& value) const
{
    return GetCoreSettingValue(settings_, IsOpen(), key, value);
}

CoreResult CoreSession::SetSettingValue(std::wstring_view key, const SettingValue& value)
{
    return SetCoreSettingValue(settings_, IsOpen(), key, value);
}

// Returns the settings snapshot without an open check, unlike GetSettingValue.
std::shared_ptr<const SettingSnapshotList> CoreSession::AcquireSettingsState() const
{
    return settings_.AcquireSnapshot();
}

CoreResult CoreSession::CommitSettings()
{
    std::lock_guard lock(sessionMutex_);
    return CommitCoreSettings(SettingsContext(), IsOpen());
}

CoreResult CoreSession::ApplySettingsAtomically(const std::vector<SettingSnapshot>& updates,
                                                std::wstring_view expectedCollectionId)
{
    std::lock_guard lock(sessionMutex_);
    // The shared pointer must stay in scope for the whole call, because the function below
    // receives only a raw pointer into it. When nothing is published that pointer is null, and a
    // non-empty expected collection id is then refused.
    const std::shared_ptr<const PublishedDomainState> published = ReadPublishedDomain();
    return ApplyCoreSettingsAtomically(SettingsContext(), IsOpen(), published ? &published->snapshot : nullptr,
                                       updates, expectedCollectionId);
}

CoreResult CoreSession::SetScopedPreviewEditLock(std::wstring_view collectionId, bool locked, bool& previous)
{
    std::lock_guard lock(sessionMutex_);
    const std::shared_ptr<const PublishedDomainState> published = ReadPublishedDomain();
    // The Core:: prefix is required. Inside this method the plain name finds the member itself and
    // hides the free function; the methods below use the prefix for the same reason.
    return Core::SetScopedPreviewEditLock(SettingsContext(), IsOpen(), published ? &published->snapshot : nullptr,
                                          collectionId, locked, previous);
}

CoreResult CoreSession::RestoreScopedPreviewEditLock(std::wstring_view collectionId, bool expected, bool restore)
{
    // As in the setter, the lock spans both reading the published state and the change made from
    // it, so other methods that take this mutex cannot run in between.
    std::lock_guard lock(sessionMutex_);
    const std::shared_ptr<const PublishedDomainState> published = ReadPublishedDomain();
    return Core::RestoreScopedPreviewEditLock(SettingsContext(), IsOpen(),
                                              published ? &published->snapshot : nullptr, collectionId, expected,
                                              restore);
}

CoreResult CoreSession::SetActionCardFolded(std::wstring_view collectionId, std::wstring_view cardId, bool folded)
{
    std::lock_guard lock(sessionMutex_);
    const std::shared_ptr<const PublishedDomainState> published = ReadPublishedDomain();
    return Core::SetActionCardFolded(SettingsContext(), IsOpen(), published ? &published->snapshot : nullptr,
                                     collectionId, cardId, folded);
}

CoreResult CoreSession::SetCollectionPanelView(std::wstring_view collectionId, std::wstring_view key,
                                               std::wstring_view value)
{
    std::lock_guard lock(sessionMutex_);
    const std::shared_ptr<const PublishedDomainState> published = ReadPublishedDomain();
    return Core::SetCollectionPanelView(SettingsContext(), IsOpen(), published ? &published->snapshot : nullptr,
                                        collectionId, key, value);
}

// Hands over both the new document and the one the caller expects to replace, together with the
// expected collection, under a single lock.
CoreResult CoreSession::SetShortcutBindings(const std::wstring& document, const std::wstring& expectedDocument,
                                            std::wstring_view expectedCollectionId)
{
    std::lock_guard lock(sessionMutex_);
    const std::shared_ptr<const PublishedDomainState> published = ReadPublishedDomain();
    CoreResult result = ReplaceShortcutBindings(workspace_, persistence_, IsOpen(),
                                                published ? &published->snapshot : nullptr, document,
                                                expectedDocument, expectedCollectionId);
    // The shortcut readers below look only at the published state, so without this step they would
    // go on using the old bindings after a successful save.
    if (result.Succeeded())
    {
        PublishDomainState();
    }
    return result;
}

ShortcutStateSnapshot CoreSession::ShortcutState() const
{
    // Document, collection id and revision all come from one published state, so they belong
    // together even if a newer state is published meanwhile. Before the first publication the
    // result is empty.
    const std::shared_ptr<const PublishedDomainState> published = ReadPublishedDomain();
    if (!published)
    {
        return {};
    }
    return ShortcutStateSnapshot{published->shortcutDocument, published->activeCollectionId,
                                 published->shortcutRevision};
}

std::uint64_t CoreSession::ShortcutRevision() const
{
    const std::shared_ptr<const PublishedDomainState> published = ReadPublishedDomain();
    // Returns 0 while nothing is published.
    return published ? published->shortcutRevision : 0;
}

ShortcutMatchResult CoreSession::MatchShortcut(std::uint32_t deviceKind, std::uint32_t actionKind,
                                               std::wstring_view control, std::wstring_view scope) const
{
    const std::shared_ptr<const PublishedDomainState> published = ReadPublishedDomain();
    if (!published)
    {
        return {};
    }
    // Bindings, collection and revision are taken from the same published state, so a match is
    // never made with the bindings of one state and the revision of another. No session lock is
    // needed for this.
    return MatchPublishedShortcut(published->snapshot.shortcut_bindings, published->activeCollectionId,
                                  published->shortcutRevision, deviceKind, actionKind, control, scope);
}

CoreResult CoreSession::PruneOutputProfileSecrets(bool keepHistoryReferences)
{
    std::lock_guard lock(sessionMutex_);
    CoreResult result = Core::PruneOutputProfileSecrets(workspace_, persistence_, keepHistoryReferences);
    // ---- Source input secrets ----
    // Network input credentials follow the same rule as output secrets.
    if (result.Succeeded())
    {
        // Runs only when the output secrets were pruned without error. That step has then finished
        // its own transaction, so a failure here is reported but does not bring those secrets
        // back.
        result = PruneSourceInputSecrets(workspace_, persistence_, keepHistoryReferences);
    }
    return result;
}

} // namespace Orvex::Native::Core
