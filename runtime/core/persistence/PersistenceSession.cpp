/*
 * Opens and validates the application's SQLite database, keeps its startup and shutdown markers,
 * and runs nested transactions for the rest of the session. Open accepts a file only if it is
 * empty or carries the expected identity, then applies the baseline schema and seeds the metadata
 * that the recovery methods read. Session state is guarded by one lock, which is taken again by
 * nested calls on the same thread and so must be recursive. ExecuteTransaction is the common route
 * for multi-statement writes, with a depth counter choosing between a real transaction and a
 * savepoint. Recovery has to be loaded before startup is marked, because marking overwrites the
 * evidence of the previous run.
 */
#include "runtime/core/persistence/PersistenceSession.h"

#include "foundation/core/SettingValue.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/text/Paths.h"
#include "runtime/core/persistence/DatabaseSchema.h"

#include <system_error>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// These names are stored in existing databases. Renaming the first, for example, would make the
// next open seed a fresh "0" under the new name, and a "1" left by an interrupted run would go
// unnoticed.
constexpr std::wstring_view kStartupInProgressKey = L"startup_in_progress";
constexpr std::wstring_view kLastStartupKey = L"last_startup_utc";
constexpr std::wstring_view kLastShutdownKey = L"last_shutdown_utc";
constexpr std::wstring_view kLastFailureKey = L"last_failure_text";
constexpr std::wstring_view kDatabaseArgumentPrefix = L"--orvex-core-db=";

} // namespace

PersistenceSession::PersistenceSession() = default;

PersistenceSession::~PersistenceSession()
{
    Close();
}

// Turns a standard exception from path resolution into a StorageFailed result and leaves `path`
// empty, so callers need no handler of their own.
CoreResult PersistenceSession::ResolveDevelopmentMasterDatabasePath(std::filesystem::path& path)
{
    path.clear();
    try
    {
        path = Paths::ResolveApplicationDataPath({L"Master", L"studio-v5.orvex.db"});
    }
    catch (const std::exception&)
    {
        path.clear();
        return CoreFailure(CoreErrorCode::StorageFailed,
                           L"Core Persistence could not resolve the Orvex development master database path.");
    }
    return CoreOk();
}

// Takes the path from the command line, or falls back to the development master path. The last
// argument with a non-empty value wins: "--orvex-core-db=a.db" followed by "--orvex-core-db=b.db"
// gives b.db. A bare "--orvex-core-db=" is ignored and does not cancel an earlier value.
CoreResult PersistenceSession::ResolveDatabasePath(std::span<const std::wstring> arguments, std::filesystem::path& path)
{
    std::wstring_view named;
    for (const std::wstring& argument : arguments)
    {
        const std::wstring_view text = argument;
        if (text.starts_with(kDatabaseArgumentPrefix) && text.size() > kDatabaseArgumentPrefix.size())
        {
            // This is a view into the caller's argument string, not a copy, so it stays usable
            // only while `arguments` does.
            named = text.substr(kDatabaseArgumentPrefix.size());
        }
    }
    if (named.empty())
    {
        return ResolveDevelopmentMasterDatabasePath(path);
    }
    path.clear();
    try
    {
        path = Paths::FromWideText(named);
    }
    catch (const std::exception&)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core Persistence database path argument is not valid Unicode.");
    }
    return CoreOk();
}

// Reads the language setting through its own read-only connection, without the session's lock or
// connection, so it works before Open. It looks only at the development master path, not at a path
// given on the command line. A missing file, a database without tables or a missing setting is a
// success with "en-US", and `language` also keeps that value on failure.
CoreResult PersistenceSession::ReadStartupUiLanguage(std::wstring& language)
{
    language = L"en-US";
    std::filesystem::path path;
    if (CoreResult resolved = ResolveDevelopmentMasterDatabasePath(path); resolved.Failed())
    {
        return resolved;
    }
    std::error_code error;
    // The error_code overload reports a failed check instead of throwing, which keeps an
    // unreadable location distinct from a file that does not exist yet.
    const bool exists = std::filesystem::exists(path, error);
    if (error)
    {
        return Localization::Failure(CoreErrorCode::StorageFailed, L"native.230c2bed30272f64");
    }
    if (!exists)
    {
        return CoreOk();
    }
    SQLiteConnection connection;
    if (CoreResult opened = connection.OpenReadOnly(path); opened.Failed())
    {
        return opened;
    }
    {
        // Preparing the settings query fails if its table does not exist, so a database with no
        // tables at all is caught first and returns with the default language.
        SQLiteStatement anyTable;
        if (CoreResult prepared =
                connection.Prepare("SELECT name FROM sqlite_master WHERE type = 'table' LIMIT 1;", anyTable);
            prepared.Failed())
        {
            return prepared;
        }
        CoreResult stepped;
        if (!anyTable.StepRow(stepped))
        {
            return stepped;
        }
    }
    SQLiteStatement statement;
    if (CoreResult prepared =
            connection.Prepare("SELECT kind, text_value FROM core_settings WHERE key = ?1;", statement);
        prepared.Failed())
    {
        return prepared;
    }
    if (CoreResult bound = statement.BindText(1, Localization::LanguageSettingKey); bound.Failed())
    {
        return bound;
    }
    CoreResult stepped;
    if (!statement.StepRow(stepped))
    {
        return stepped;
    }
    // The stored kind must match before the text is used; a row of another kind is reported as an
    // error, not converted.
    if (statement.ColumnInt(0) != 4)
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.3160b022ffd3a816");
    }
    language = statement.ColumnText(1);
    return CoreOk();
}

// The order of steps matters: open, test for emptiness, check identity, switch to write-ahead
// logging, then create the schema. Each step runs only if the previous ones succeeded, so a
// refused file gets neither the journal change nor any tables. A second Open without Close fails
// and leaves the current connection in place.
CoreResult PersistenceSession::Open(const std::filesystem::path& path)
{
    const std::lock_guard lock(databaseLock_);
    if (connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core Persistence session is already open.");
    }
    if (path.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core Persistence requires an explicit database path.");
    }
    databasePath_ = path;
    // The journal mode changes the file header, so it waits until the file is known
    // to be new or ours.
    if (CoreResult opened = connection_.OpenWithoutJournalChange(databasePath_); opened.Failed())
    {
        databasePath_.clear();
        return opened;
    }
    CoreResult result;
    bool empty = false;
    result = IsDatabaseEmpty(empty);
    // A new file has no identity table yet and would be refused, so only a file with content is
    // checked.
    if (result.Succeeded() && !empty)
    {
        result = VerifyCurrentIdentity();
    }
    if (result.Succeeded())
    {
        // SQLite cannot switch into write-ahead logging inside a transaction, so this comes before
        // the schema step, which opens one.
        result = connection_.EnableWriteAheadLog();
    }
    if (result.Succeeded())
    {
        // This runs for existing databases too, so the baseline statements must tolerate objects
        // that are already there.
        result = CreateCurrentBaselineSchema();
    }
    if (result.Failed())
    {
        Close();
    }
    return result;
}

// Also runs from the destructor and from a failed Open. The face analysis cache is dropped with
// the connection, so its entries do not carry over into a database opened later.
void PersistenceSession::Close()
{
    const std::lock_guard lock(databaseLock_);
    connection_.Close();
    faceAnalysisCache_.clear();
}

bool PersistenceSession::IsOpen() const
{
    const std::lock_guard lock(databaseLock_);
    return connection_.IsOpen();
}

// Counts schema objects other than SQLite's own; one table or view is enough to make the file
// non-empty. `empty` stays false until the count is read, so a failed query cannot make an
// existing file look new. The caller holds the lock.
CoreResult PersistenceSession::IsDatabaseEmpty(bool& empty)
{
    empty = false;
    SQLiteStatement statement;
    if (CoreResult prepared =
            connection_.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' AND "
                                "type IN ('table','index','view','trigger');",
                                statement);
        prepared.Failed())
    {
        return prepared;
    }
    CoreResult stepped;
    if (!statement.StepRow(stepped))
    {
        return stepped.Failed()
                   ? stepped
                   : CoreFailure(CoreErrorCode::InvalidData, L"SQLite schema inventory did not return a count.");
    }
    empty = statement.ColumnInt64(0) == 0;
    return CoreOk();
}

// Accepts the file only if the identity row matches both the application and the exact schema
// version; older and newer versions are refused alike. Nothing is migrated here.
CoreResult PersistenceSession::VerifyCurrentIdentity()
{
    SQLiteStatement statement;
    if (CoreResult prepared = connection_.Prepare(
            "SELECT application_identity, schema_version FROM orvex_identity WHERE id = 1;", statement);
        prepared.Failed())
    {
        // A damaged file fails here as damaged data, not as a foreign one.
        if (prepared.code == CoreErrorCode::InvalidData)
        {
            return prepared;
        }
        return CoreFailure(CoreErrorCode::UnsupportedVersion,
                           L"Core Persistence refused a database without the Orvex identity table.", prepared.detail);
    }
    CoreResult stepped;
    if (!statement.StepRow(stepped))
    {
        return stepped.Failed() ? stepped
                                : CoreFailure(CoreErrorCode::UnsupportedVersion,
                                              L"Core Persistence requires a valid Orvex identity row.");
    }
    if (statement.ColumnText(0) != kCoreApplicationIdentity)
    {
        return Localization::Failure(CoreErrorCode::UnsupportedVersion, L"native.RenderSettings.UpgradeUnsupported");
    }
    if (statement.ColumnInt(1) != kCoreSchemaVersion)
    {
        return Localization::Failure(CoreErrorCode::UnsupportedVersion,
                                     L"native.RenderSettings.UpgradeUnsupported.PersistenceSession.context1");
    }
    return CoreOk();
}

CoreResult PersistenceSession::CreateCurrentBaselineSchema()
{
    // One transaction: a crash or a full disk part-way leaves a file that the next
    // open still treats as new.
    return ExecuteTransaction(
        [this]() -> CoreResult
        {
            for (const std::string_view statement : BaselineSchemaStatements())
            {
                if (CoreResult created = connection_.ExecuteStatement(statement); created.Failed())
                {
                    return created;
                }
            }
            SQLiteStatement identity;
            // On a database that already has its identity row, the conflict clause keeps that row
            // and its original created_utc.
            if (CoreResult prepared = connection_.Prepare(
                    "INSERT INTO orvex_identity(id, application_identity, schema_version, created_utc, updated_utc) "
                    "VALUES (1, ?1, ?2, strftime('%Y-%m-%dT%H:%M:%fZ','now'), strftime('%Y-%m-%dT%H:%M:%fZ','now')) "
                    "ON CONFLICT(id) DO NOTHING;",
                    identity);
                prepared.Failed())
            {
                return prepared;
            }
            if (CoreResult bound = identity.BindText(1, kCoreApplicationIdentity); bound.Failed())
            {
                return bound;
            }
            if (CoreResult bound = identity.BindInt(2, kCoreSchemaVersion); bound.Failed())
            {
                return bound;
            }
            if (CoreResult inserted = identity.StepDone(); inserted.Failed())
            {
                return inserted;
            }
            // Seeding "0" makes the first LoadRecovery on a new database report a clean previous
            // run. Existing values survive, including a "1" left by an interrupted run, because
            // the insert skips keys that are present.
            for (const auto& [key, value] :
                 {std::pair{kStartupInProgressKey, std::wstring_view(L"0")},
                  std::pair{kLastStartupKey, std::wstring_view()}, std::pair{kLastShutdownKey, std::wstring_view()},
                  std::pair{kLastFailureKey, std::wstring_view()}})
            {
                if (CoreResult seeded = InsertMetadataIfMissing(key, value); seeded.Failed())
                {
                    return seeded;
                }
            }
            return CoreOk();
        });
}

// ---- Metadata ----

namespace
{

// Shared by both metadata writers. The SQL must take the key as parameter 1 and the value as
// parameter 2, and the caller must already hold the lock.
CoreResult RunMetadataWrite(SQLiteConnection& connection, const char* sql, std::wstring_view key,
                            std::wstring_view value)
{
    SQLiteStatement statement;
    if (CoreResult prepared = connection.Prepare(sql, statement); prepared.Failed())
    {
        return prepared;
    }
    if (CoreResult bound = statement.BindText(1, key); bound.Failed())
    {
        return bound;
    }
    if (CoreResult bound = statement.BindText(2, value); bound.Failed())
    {
        return bound;
    }
    return statement.StepDone();
}

} // namespace

CoreResult PersistenceSession::InsertMetadataIfMissing(std::wstring_view key, std::wstring_view value)
{
    const std::lock_guard lock(databaseLock_);
    return RunMetadataWrite(connection_,
                            "INSERT INTO core_metadata(key, value, updated_utc) VALUES (?1, ?2, "
                            "strftime('%Y-%m-%dT%H:%M:%fZ','now')) ON CONFLICT(key) DO NOTHING;",
                            key, value);
}

CoreResult PersistenceSession::UpsertMetadata(std::wstring_view key, std::wstring_view value)
{
    const std::lock_guard lock(databaseLock_);
    return RunMetadataWrite(connection_, kMetadataUpsertSql, key, value);
}

// A missing key succeeds with an empty `value`, so callers cannot tell it from a key stored with
// empty text.
CoreResult PersistenceSession::LoadMetadata(std::wstring_view key, std::wstring& value)
{
    const std::lock_guard lock(databaseLock_);
    value.clear();
    SQLiteStatement statement;
    if (CoreResult prepared = connection_.Prepare("SELECT value FROM core_metadata WHERE key = ?1;", statement);
        prepared.Failed())
    {
        return prepared;
    }
    if (CoreResult bound = statement.BindText(1, key); bound.Failed())
    {
        return bound;
    }
    CoreResult stepped;
    if (statement.StepRow(stepped))
    {
        value = statement.ColumnText(0);
    }
    return stepped;
}

// ---- Recovery markers ----

CoreResult PersistenceSession::LoadRecovery(RecoverySnapshot& snapshot)
{
    // Call this before MarkStartupInProgress; afterwards it would read the current run's own "1"
    // and report an unclean previous run. If a read fails, some snapshot fields may already be
    // filled, but the clean flag is not updated.
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core recovery cannot be read before Persistence opens.");
    }
    std::wstring startup;
    if (CoreResult loaded = LoadMetadata(kStartupInProgressKey, startup); loaded.Failed())
    {
        return loaded;
    }
    for (const auto& [key, field] :
         {std::pair{kLastStartupKey, &snapshot.lastStartupUtc}, std::pair{kLastShutdownKey, &snapshot.lastShutdownUtc},
          std::pair{kLastFailureKey, &snapshot.lastFailureText}})
    {
        if (CoreResult loaded = LoadMetadata(key, *field); loaded.Failed())
        {
            return loaded;
        }
    }
    // Only the exact text "1" means the previous run did not finish. "0", an empty value or a
    // missing key all count as clean.
    previousRunWasClean_ = startup != L"1";
    snapshot.previousRunWasClean = previousRunWasClean_;
    return CoreOk();
}

bool PersistenceSession::PreviousRunWasClean() const
{
    const std::lock_guard lock(databaseLock_);
    return previousRunWasClean_;
}

// The flag and the start time commit together, so a stored "1" comes with the time of the run that
// set it. It stays "1" until MarkCleanShutdown, which is how the next run detects a crash.
CoreResult PersistenceSession::MarkStartupInProgress()
{
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core startup state cannot be written before Persistence opens.");
    }
    return ExecuteTransaction(
        [this]() -> CoreResult
        {
            if (CoreResult marked = UpsertMetadata(kStartupInProgressKey, L"1"); marked.Failed())
            {
                return marked;
            }
            return UpsertMetadata(kLastStartupKey, UtcTimestampNow());
        });
}

// Resets the flag, records the time and clears the last failure text in one transaction. If any
// write fails, all three keep their old values and the next start sees an unclean run.
CoreResult PersistenceSession::MarkCleanShutdown()
{
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core shutdown state cannot be written before Persistence opens.");
    }
    return ExecuteTransaction(
        [this]() -> CoreResult
        {
            if (CoreResult marked = UpsertMetadata(kStartupInProgressKey, L"0"); marked.Failed())
            {
                return marked;
            }
            if (CoreResult marked = UpsertMetadata(kLastShutdownKey, UtcTimestampNow()); marked.Failed())
            {
                return marked;
            }
            return UpsertMetadata(kLastFailureKey, L"");
        });
}

// ---- Transactions ----

CoreResult PersistenceSession::RollBackLevel(bool outermost)
{
    // After a full disk or an I/O error the engine may already have rolled the whole
    // transaction back; there is nothing left to undo then, and the original failure
    // is what the caller must see.
    if (!connection_.InTransaction())
    {
        return CoreOk();
    }
    if (outermost)
    {
        return connection_.ExecuteStatement("ROLLBACK;");
    }
    // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack, so the RELEASE
    // after it is needed to remove it. Nested levels share one name, and SQLite picks the most
    // recent savepoint with that name, which is the current level.
    if (CoreResult rolledBack = connection_.ExecuteStatement("ROLLBACK TO orvex_data_write;"); rolledBack.Failed())
    {
        return rolledBack;
    }
    return connection_.ExecuteStatement("RELEASE orvex_data_write;");
}

// Runs `action` and commits if it succeeds, or undoes its changes if it fails or throws. The lock
// is held throughout, so other threads wait, while the action may call back into the session on
// the same thread. An inner level that succeeds still depends on the outer one: its changes are
// lost if the outer transaction rolls back.
CoreResult PersistenceSession::ExecuteTransaction(const std::function<CoreResult()>& action)
{
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core Persistence transaction requires an open database.");
    }
    if (!action)
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core Persistence transaction requires an action.");
    }
    // At depth 0 a real transaction starts; at depth 1 or more a savepoint is used, because SQLite
    // does not allow BEGIN inside a transaction. IMMEDIATE takes the write lock at once, so
    // contention with another writer shows up here and not midway through the action.
    const bool outermost = transactionDepth_ == 0;
    if (CoreResult begun =
            connection_.ExecuteStatement(outermost ? "BEGIN IMMEDIATE TRANSACTION;" : "SAVEPOINT orvex_data_write;");
        begun.Failed())
    {
        return begun;
    }
    // Raised only after the begin succeeded, so a failed begin leaves the depth unchanged. Each
    // later exit lowers it once.
    ++transactionDepth_;
    CoreResult result;
    try
    {
        result = action();
    }
    catch (...)
    {
        // The rollback result is dropped here because the exception is what reaches the caller.
        RollBackLevel(outermost);
        --transactionDepth_;
        throw;
    }
    if (result.Succeeded())
    {
        // A failed COMMIT can leave the transaction open, for example when the database is busy.
        // Its result therefore passes through the rollback check below like a failed action.
        result = connection_.ExecuteStatement(outermost ? "COMMIT;" : "RELEASE orvex_data_write;");
    }
    if (result.Failed())
    {
        if (CoreResult rolledBack = RollBackLevel(outermost); rolledBack.Failed())
        {
            // A failed rollback replaces the original error, since the connection may then still
            // be inside the transaction.
            result = std::move(rolledBack);
        }
    }
    --transactionDepth_;
    return result;
}

// Because ExecuteTransaction holds the lock for its whole run, another thread waits here and then
// reads 0; only code running inside an action sees a higher value.
std::int32_t PersistenceSession::TransactionDepth() const
{
    const std::lock_guard lock(databaseLock_);
    return transactionDepth_;
}

} // namespace Orvex::Native::Core
