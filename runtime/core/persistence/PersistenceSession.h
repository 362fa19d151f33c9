#pragma once

#include "foundation/core/CoreResult.h"
#include "foundation/core/SettingValue.h"
#include "runtime/core/persistence/GuestConfiguration.h"
#include "runtime/core/persistence/OutputMarkArtifacts.h"
#include "runtime/core/persistence/RecordingFileCatalog.h"
#include "runtime/core/persistence/ReplayCatalog.h"
#include "runtime/core/persistence/SQLiteConnection.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{

namespace Faces
{
struct Analysis;
} // namespace Faces
struct CollectionRecord;
struct DomainSnapshot;

// What the recovery markers said about the previous run when the database opened.
struct RecoverySnapshot
{
    bool previousRunWasClean = true;
    std::wstring lastStartupUtc;
    std::wstring lastShutdownUtc;
    std::wstring lastFailureText;
};

// One setting as the settings session holds and hands it out; the rows read only the
// key and the value, and the session computes the two flags itself.
struct SettingSnapshot
{
    std::wstring key;
    SettingValue value;
    // The value equals the default in force for the key.
    bool isDefault = false;
    // Copy of the catalog row's restart flag.
    bool requiresRestart = false;
};

// One typed settings row as it is loaded or replaced.
struct PersistedSettingRow
{
    std::wstring key;
    SettingValue value;
};

// One row of the protected secret table: the sealed bytes, never the secret itself.
struct PersistedSecretRow
{
    std::wstring secretId;
    std::wstring purpose;
    std::vector<std::byte> protectedBlob;
};

// The one owner of the workspace database. It creates a new file with the whole
// schema, refuses a file of another application or schema version (there is no
// migration), groups writes into nested transactions and keeps the recovery markers,
// assistant history, window sizes and protected secret rows.
//
// Every operation runs under the session's recursive database lock, held for the
// whole operation and across ExecuteTransaction, so a transaction may re-enter any
// store on the same thread. The previous-run flag and the transaction depth live
// across Close and reopen.
class PersistenceSession : public RecordingFileCatalog
{
public:
    PersistenceSession();
    ~PersistenceSession() override;
    PersistenceSession(const PersistenceSession&) = delete;
    PersistenceSession& operator=(const PersistenceSession&) = delete;

    // The default database file: the application data folder / "Master" /
    // "studio-v5.orvex.db". Creates nothing.
    static CoreResult ResolveDevelopmentMasterDatabasePath(std::filesystem::path& path);

    // The file named by the last "--orvex-core-db=<path>" argument with a non-empty
    // path, else the default file.
    static CoreResult ResolveDatabasePath(std::span<const std::wstring> arguments, std::filesystem::path& path);

    // The saved interface language of the default database, read without opening the
    // session and without writing anything; "en-US" when nothing is saved.
    static CoreResult ReadStartupUiLanguage(std::wstring& language);

    // Opens the file. An empty or new file receives the schema, the identity row and
    // the seeded markers in one transaction; an existing file is checked (identity,
    // schema version) before anything is written to it, and a refused file is left
    // exactly as it was. Any failure leaves the session closed.
    CoreResult Open(const std::filesystem::path& path);
    void Close();
    bool IsOpen() const;
    // The path of the last Open; read without the lock.
    const std::filesystem::path& DatabasePath() const noexcept { return databasePath_; }

    // ---- Metadata (the caller holds the lock or takes it through a store) ----
    CoreResult InsertMetadataIfMissing(std::wstring_view key, std::wstring_view value);
    // Writes only when the stored value differs, so an unchanged value keeps its time.
    CoreResult UpsertMetadata(std::wstring_view key, std::wstring_view value);
    // The statement of UpsertMetadata: ?1 the key, ?2 the value; the row is written
    // only when the value differs.
    static constexpr const char* kMetadataUpsertSql =
        "INSERT INTO core_metadata(key, value, updated_utc) VALUES (?1, ?2, "
        "strftime('%Y-%m-%dT%H:%M:%fZ','now')) ON CONFLICT(key) DO UPDATE SET "
        "value=excluded.value, updated_utc=excluded.updated_utc WHERE core_metadata.value IS NOT "
        "excluded.value;";
    // A missing key gives the empty text.
    CoreResult LoadMetadata(std::wstring_view key, std::wstring& value);

    // ---- Recovery markers ----
    CoreResult LoadRecovery(RecoverySnapshot& snapshot);
    bool PreviousRunWasClean() const;
    CoreResult MarkStartupInProgress();
    CoreResult MarkCleanShutdown();

    // The one way to group writes: BEGIN IMMEDIATE at the outermost level, the
    // savepoint "orvex_data_write" at nested levels; a failed result or an exception
    // rolls the level back. The depth is restored on every path.
    CoreResult ExecuteTransaction(const std::function<CoreResult()>& action);
    std::int32_t TransactionDepth() const;

    // ---- Assistant history and desktop window sizes ----
    CoreResult LoadAssistantHistory(std::wstring& history);
    CoreResult SaveAssistantHistory(std::wstring_view history);
    // A JSON object of every stored window size: {"main":[800,600],...}.
    CoreResult LoadDesktopWindowSizes(std::wstring& sizes);
    CoreResult SaveDesktopWindowSize(std::wstring_view windowKey, std::uint32_t width, std::uint32_t height);

    // ---- Typed settings rows ----
    // Application settings ordered by key, without the keys that are kept only for
    // older builds. A read failure keeps the rows read before it.
    CoreResult LoadSettings(std::vector<PersistedSettingRow>& rows);
    // Writes only when the value differs, so an unchanged value keeps its time.
    CoreResult UpsertSetting(const SettingSnapshot& setting);
    CoreResult LoadCollectionSettings(std::wstring_view collectionId, std::vector<PersistedSettingRow>& rows);
    CoreResult UpsertCollectionSetting(std::wstring_view collectionId, const SettingSnapshot& setting);
    CoreResult LoadReplaySettings(std::wstring_view collectionId, std::vector<PersistedSettingRow>& rows);
    // Replaces the whole replay settings of one collection in one transaction; only
    // rows that differ are written.
    CoreResult UpsertReplaySettings(std::wstring_view collectionId, const std::vector<PersistedSettingRow>& rows);

    // ---- Guest configuration of one collection ----
    // Room passwords come back plain: a sealed value is opened (a value that cannot be
    // opened fails with SecurityFailed), a value written before sealing is taken as it
    // stands and sealed by the next save.
    CoreResult LoadGuestConfiguration(std::wstring_view collectionId, GuestConfigurationSnapshot& snapshot);
    // Checks the whole snapshot first, then replaces the collection's four guest tables
    // in one transaction, writing only rows that differ.
    CoreResult SaveGuestConfiguration(const GuestConfigurationSnapshot& snapshot);

    // ---- Protected secret rows (sealed bytes only) ----
    CoreResult StoreSecret(std::wstring_view secretId, std::wstring_view purpose,
                           std::span<const std::byte> protectedBytes);
    CoreResult LoadSecret(std::wstring_view secretId, PersistedSecretRow& row);
    CoreResult LoadLatestSecretByPurpose(std::wstring_view purpose, PersistedSecretRow& row);
    CoreResult DeleteSecret(std::wstring_view secretId);
    CoreResult DeleteSecretsByPurpose(std::wstring_view purpose, std::wstring_view keepSecretId);
    CoreResult DeleteUnreferencedSecretsByPurpose(std::wstring_view purpose,
                                                  std::span<const std::wstring> referencedIds);

    // ---- Output mark artifacts ----
    // The artifacts of one layout (every layout for an empty id), newest first, each
    // with its ranges in their saved order.
    CoreResult LoadOutputMarkArtifacts(std::wstring_view layoutId, std::vector<PersistedOutputMarkArtifactRow>& artifacts);
    // Stores the artifact and exactly its ranges; a bad range leaves it as it was.
    CoreResult SaveOutputMarkArtifact(const PersistedOutputMarkArtifactRow& artifact);
    CoreResult DeleteOutputMarkArtifact(std::wstring_view artifactId);

    // ---- Replay catalog (definitions here, entries in the session folder's catalog) ----
    // `found` tells whether the session catalog exists with this collection's identity;
    // without it the row still carries the definitions. Loading never writes a file.
    CoreResult LoadReplayCatalog(std::wstring_view collectionId, std::wstring_view sessionKey,
                                 PersistedReplayCatalogRow& row, bool& found);
    // Every saved session of the collection, newest first, with its buffer id (empty
    // when its catalog is gone or unreadable).
    CoreResult ListReplayCatalogSessions(std::wstring_view collectionId,
                                         std::vector<PersistedReplayCatalogSessionRow>& rows);
    // Playlist item id to display name over the sessions, the newest session winning;
    // an empty item id means every item.
    CoreResult ListReplayPlaylistSoundTargets(std::wstring_view collectionId, std::wstring_view itemId,
                                              std::map<std::wstring, std::wstring>& targets);
    // Tags, event lists and playlists only, in their own transaction.
    CoreResult SaveReplayCatalogDefinitions(const PersistedReplayCatalogRow& row);
    // The same inside a transaction the caller holds open on the workspace database.
    CoreResult SaveReplayCatalogDefinitionsLocked(const PersistedReplayCatalogRow& row);
    // Definitions, the session location and every entry; only changed rows are written.
    CoreResult SaveReplayCatalog(const PersistedReplayCatalogRow& row);

    // ---- Completed recording files (the active set lives in memory only) ----
    std::filesystem::path BeginRecordingFile(const std::filesystem::path& path) override;
    void EndRecordingFile(const std::filesystem::path& key, std::wstring_view profileId, bool chunked,
                          const ::Orvex::Platform::Foundation::RecordingFileStamp* stamp) override;
    bool RemoveOldestRecordingFile(const std::filesystem::path& path, std::wstring_view profileId,
                                   bool chunked) override;

    // ---- Face analysis assets: "<sha256>.mface" files in assets/face-analysis beside
    // the database, and a cache of the analyses in use so every user of one asset id
    // shares one object ----
    // Writes the analysis (temporary file, then an atomic replace) and gives its asset
    // id, the hexadecimal digest that ends its bytes; `id` is set only on success.
    CoreResult StoreFaceAnalysisAsset(const std::shared_ptr<const Faces::Analysis>& analysis, std::wstring& id);
    // The cached analysis while any user holds it, else the file, which must carry the
    // digest its name promises; `analysis` is set only on success.
    CoreResult LoadFaceAnalysisAsset(std::wstring_view id, std::shared_ptr<const Faces::Analysis>& analysis);
    // Deletes every asset file that is neither kept nor in use.
    CoreResult RetainFaceAnalysisAssets(const std::set<std::wstring>& keep);

    // ---- The whole workspace model ----
    // Reads every workspace table into `snapshot` (emptied first, also on failure) and
    // ends with the scene tab validation; a failed load leaves a partial snapshot that
    // the caller discards. With `asStored`, it also tells whether a full save of the
    // snapshot as read would write nothing: no row was left out and every metadata key
    // the save writes is stored with the text it would write.
    CoreResult LoadDomain(DomainSnapshot& snapshot, bool* asStored = nullptr);
    // Makes the workspace tables hold `current`. `previous` must be what the database
    // holds (null when unknown: every table is then rewritten); only rows that differ
    // from it are written, in one transaction, and an equal snapshot writes nothing.
    CoreResult SaveDomain(const DomainSnapshot& current, const DomainSnapshot* previous);
    // Stores the preview and program scene of the active collection; both must be
    // stored scenes of that collection.
    CoreResult SaveSceneSelection(const CollectionRecord& collection);

    // The database lock and connection, for writers that run their own statements
    // (the row synchronization) inside ExecuteTransaction.
    std::recursive_mutex& DatabaseLock() const noexcept { return databaseLock_; }
    SQLiteConnection& Connection() noexcept { return connection_; }

private:
    CoreResult IsDatabaseEmpty(bool& empty);
    CoreResult VerifyCurrentIdentity();
    CoreResult CreateCurrentBaselineSchema();
    CoreResult RollBackLevel(bool outermost);
    // Stores the analyses of selected-face blur nodes that the cache does not already
    // hold under their asset id; an analysis whose stored id differs from its node's
    // "analysis_asset" is refused.
    CoreResult StoreDomainFaceAnalyses(const DomainSnapshot& snapshot);

    mutable std::recursive_mutex databaseLock_;
    SQLiteConnection connection_;
    std::filesystem::path databasePath_;
    bool previousRunWasClean_ = true;
    std::int32_t transactionDepth_ = 0;
    // Recording files being written. Taken before the database lock, never inside it.
    std::mutex activeRecordingFilesLock_;
    std::set<std::filesystem::path> activeRecordingFiles_;
    // Asset id to the analysis last stored or loaded under it; emptied by Close.
    std::map<std::wstring, std::weak_ptr<const Faces::Analysis>, std::less<>> faceAnalysisCache_;
};

} // namespace Orvex::Native::Core
