#pragma once

#include "foundation/core/CoreResult.h"
#include "foundation/core/SettingValue.h"
#include "runtime/core/persistence/PersistenceSession.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

struct DomainSnapshot;

using SettingSnapshotMap = std::map<std::wstring, SettingSnapshot, std::less<>>;
using SettingValueMap = std::map<std::wstring, SettingValue, std::less<>>;
using SettingKeySet = std::set<std::wstring, std::less<>>;
// Every working setting in key order, never changed once built.
using SettingSnapshotList = std::vector<SettingSnapshot>;

// The whole replacement state of the settings session for one collection, built
// without touching the session and swapped in by ApplyPreparedCollection.
struct PreparedCollectionSettings
{
    std::wstring collectionId;
    SettingSnapshotMap workingValues;
    SettingValueMap committedValues;
    SettingValueMap defaults;
    // The session's dirty keys without the collection-scoped ones.
    SettingKeySet dirtyKeys;

    PreparedCollectionSettings() = default;
    PreparedCollectionSettings(PreparedCollectionSettings&& other) noexcept;
    PreparedCollectionSettings& operator=(PreparedCollectionSettings&& other) noexcept;
    PreparedCollectionSettings(const PreparedCollectionSettings&) = delete;
    PreparedCollectionSettings& operator=(const PreparedCollectionSettings&) = delete;
    void Clear() noexcept;
};

// What a collection without an active fade or move transition gives the guest
// transition keys.
enum class GuestTransitionRequirement
{
    // The collection cannot become active (a switch is refused).
    Required,
    // The keys keep their empty catalog default: the collection was already active
    // when the database was opened, and refusing it would refuse every start.
    DefaultWhenMissing,
};

// Every application setting of the runtime in memory, checked against the settings
// catalog: global settings (one row each in the core settings table) and the
// collection-scoped settings of the one active collection (rows per collection). Per
// key it keeps the working value (what readers see, drafts included), the committed
// value (what the database holds) and the default in force.
//
// Every operation that changes state takes the session's recursive mutex for its whole
// run; the transaction bodies and the ApplyAndCommit callback run under it. GetValue,
// AcquireSnapshot and HasPendingRestart never take it: they read the list of working
// values that every change publishes under a lock of its own, so readers never wait for
// a save in progress. Lock order: core session, settings session, persistence session.
class SettingsSession
{
public:
    SettingsSession() = default;
    SettingsSession(const SettingsSession&) = delete;
    SettingsSession& operator=(const SettingsSession&) = delete;

    // Rebuilds the whole state from the catalog and the stored global rows, then, for a
    // non-empty collection id, puts in that collection's values (prepared against
    // `workspace`, where a missing guest transition falls back to its default). The
    // captured start-up values stay. A failure leaves the session unusable until a
    // later load succeeds.
    CoreResult Load(PersistenceSession& persistence, std::wstring_view collectionId, const DomainSnapshot& workspace);

    // Changes the working value only; nothing is written.
    CoreResult SetDraftValue(std::wstring_view key, const SettingValue& value);
    // Saves every draft in one transaction; on failure the drafts stay drafts.
    CoreResult Commit(PersistenceSession& persistence);
    // Checks every update, then in one transaction runs `callback` (may be empty) and
    // writes the updates whose value differs from the committed one; only after that
    // the memory changes. Drafts of the updated keys are discarded. Any failure leaves
    // the session exactly as it was.
    CoreResult ApplyAndCommit(PersistenceSession& persistence, const std::vector<SettingSnapshot>& updates,
                              const std::function<CoreResult()>& callback = {});

    // The working value, drafts included.
    CoreResult GetValue(std::wstring_view key, SettingValue& value) const;
    // The value the database holds, drafts ignored; takes the session's lock.
    CoreResult GetCommittedValue(std::wstring_view key, SettingValue& value) const;
    // Every working setting in key order; the list stays valid and unchanged for as long
    // as the caller holds it.
    std::shared_ptr<const SettingSnapshotList> AcquireSnapshot() const;
    SettingSnapshotList Snapshot() const;

    // Remembers the committed values of the restart-required settings as they are when
    // opening ends; later commits compare against them.
    void CaptureRestartRequiredStartupSettings();
    bool HasPendingRestart() const noexcept;

    // Builds the session state for `collectionId` being active in `workspace` without
    // changing the session. Refused while a collection-scoped key holds a draft.
    CoreResult PrepareCollection(PersistenceSession& persistence, std::wstring_view collectionId,
                                 const DomainSnapshot& workspace, PreparedCollectionSettings& prepared,
                                 GuestTransitionRequirement transitions = GuestTransitionRequirement::Required) const;
    // Swaps the prepared state in; `prepared` receives the previous state. Never fails.
    void ApplyPreparedCollection(PreparedCollectionSettings& prepared);

    // The collection whose scoped values are in force; empty while none is.
    std::wstring ActiveCollectionId() const;
    // Whether the key holds a draft that is not saved yet.
    bool IsDirty(std::wstring_view key) const;

private:
    CoreResult LoadLocked(PersistenceSession& persistence, std::wstring_view collectionId,
                          const DomainSnapshot& workspace);
    void RefreshPendingRestartState();
    // Replaces the published list by the working values; called after every change of
    // a working value.
    void PublishWorkingValues();

    mutable std::recursive_mutex mutex_;
    SettingSnapshotMap workingValues_;
    SettingValueMap committedValues_;
    SettingValueMap defaults_;
    SettingKeySet dirtyKeys_;
    SettingValueMap startupValues_;
    std::wstring activeCollectionId_;
    bool startupCaptured_ = false;

    // The published working values (empty pointer before the first load) and the
    // pending-restart flag: what the lock-free readers see.
    mutable std::mutex publishedMutex_;
    std::shared_ptr<const SettingSnapshotList> published_;
    std::atomic<bool> pendingRestart_ = false;
};

// The Boolean working value of `key`, or `fallback` when the key is not loaded or holds
// another kind. Never fails and never takes the core session's lock.
bool ReadBooleanSettingOrDefault(const SettingsSession& settings, std::wstring_view key, bool fallback);

} // namespace Orvex::Native::Core
