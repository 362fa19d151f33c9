// The table of protected secrets. These members store and find sealed blobs as bytes;
// they never seal, open or see a secret in the clear.
#include "runtime/core/persistence/PersistenceSession.h"

#include "foundation/localization/LocalizationCatalog.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

// Runs a row query with one text parameter and fills `row` from its first result.
CoreResult QuerySecretRow(SQLiteConnection& connection, const char* sql, std::wstring_view value,
                          PersistedSecretRow& row, bool& found)
{
    // Cleared before anything can fail, so an early return from a failed prepare or bind never
    // leaves a stale true from the caller.
    found = false;
    SQLiteStatement statement;
    if (CoreResult prepared = connection.Prepare(sql, statement); prepared.Failed())
    {
        return prepared;
    }
    if (CoreResult bound = statement.BindText(1, value); bound.Failed())
    {
        return bound;
    }
    CoreResult stepped;
    found = statement.StepRow(stepped);
    if (found)
    {
        // The column order is a contract with the callers: every SELECT passed in must list
        // secret_id, purpose and protected_blob in that order and have one text parameter.
        row.secretId = statement.ColumnText(0);
        row.purpose = statement.ColumnText(1);
        row.protectedBlob = statement.ColumnBlob(2);
    }
    // A query that matches nothing is not a failure here: it leaves `found` false with a
    // successful result. Callers therefore check the result first and turn a false `found` into
    // NotFound themselves.
    return stepped;
}

} // namespace

// Inserts a new row or replaces the purpose and blob of the row with the same id. The id, purpose
// and bytes must all be non-empty, and this is checked before the lock is taken.
CoreResult PersistenceSession::StoreSecret(std::wstring_view secretId, std::wstring_view purpose,
                                           std::span<const std::byte> protectedBytes)
{
    if (secretId.empty() || purpose.empty() || protectedBytes.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument,
                           L"Core protected secret storage requires id, purpose and protected bytes.");
    }
    // Taken before the open check and held until the statement has finished, so Close on another
    // thread cannot take the connection away in between.
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core protected secret cannot be stored before Persistence opens.");
    }
    SQLiteStatement statement;
    // The trailing WHERE makes an identical store a no-op. Storing id "a" again with the same
    // purpose and blob leaves updated_utc alone, so it does not move ahead in
    // LoadLatestSecretByPurpose. A change to either value rewrites the row and its time. IS NOT is
    // used because, unlike <>, it also gives a true or false answer when a column is NULL.
    if (CoreResult prepared = connection_.Prepare(
            "INSERT INTO core_secrets(secret_id, purpose, protected_blob, updated_utc) VALUES (?, ?, ?, "
            "strftime('%Y-%m-%dT%H:%M:%fZ','now')) ON CONFLICT(secret_id) DO UPDATE SET purpose=excluded.purpose, "
            "protected_blob=excluded.protected_blob, updated_utc=excluded.updated_utc WHERE core_secrets.purpose IS "
            "NOT "
            "excluded.purpose OR core_secrets.protected_blob IS NOT excluded.protected_blob;",
            statement);
        prepared.Failed())
    {
        return prepared;
    }
    if (CoreResult bound = statement.BindText(1, secretId); bound.Failed())
    {
        return bound;
    }
    if (CoreResult bound = statement.BindText(2, purpose); bound.Failed())
    {
        return bound;
    }
    if (CoreResult bound = statement.BindBlob(3, protectedBytes); bound.Failed())
    {
        return bound;
    }
    return statement.StepDone();
}

// Looks up one row by exact id. `row` holds data only when the result is success; an empty id, a
// closed session, a failed read and a missing row all leave it default-constructed.
CoreResult PersistenceSession::LoadSecret(std::wstring_view secretId, PersistedSecretRow& row)
{
    row = PersistedSecretRow{};
    if (secretId.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core protected secret lookup requires a secret id.");
    }
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core protected secret cannot be loaded before Persistence opens.");
    }
    bool found = false;
    if (CoreResult read = QuerySecretRow(
            connection_, "SELECT secret_id, purpose, protected_blob FROM core_secrets WHERE secret_id = ?;", secretId,
            row, found);
        read.Failed())
    {
        // The shared query writes straight into `row`, so it is reset again here to keep a failed
        // read from handing back any content.
        row = PersistedSecretRow{};
        return read;
    }
    if (!found)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core protected secret was not found.", std::wstring(secretId));
    }
    return CoreOk();
}

// Returns the most recently changed row for a purpose. The stored times are fixed-width UTC text,
// so sorting them as text also sorts them by time. They resolve to milliseconds, so secret_id
// breaks ties: if "a" and "b" were written in the same millisecond, "b" is returned each time.
CoreResult PersistenceSession::LoadLatestSecretByPurpose(std::wstring_view purpose, PersistedSecretRow& row)
{
    row = PersistedSecretRow{};
    if (purpose.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core protected-secret lookup requires a purpose.");
    }
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen, L"Core protected secret cannot be loaded before Persistence opens.");
    }
    bool found = false;
    if (CoreResult read =
            QuerySecretRow(connection_,
                           "SELECT secret_id, purpose, protected_blob FROM core_secrets WHERE purpose = ? "
                           "ORDER BY updated_utc DESC, secret_id DESC LIMIT 1;",
                           purpose, row, found);
        read.Failed())
    {
        row = PersistedSecretRow{};
        return read;
    }
    if (!found)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.ffd9cb418d55e5bf", std::wstring(purpose));
    }
    return CoreOk();
}

// Removes at most the row with this id. An id with no row is not an error, because the DELETE then
// matches nothing and still runs to completion.
CoreResult PersistenceSession::DeleteSecret(std::wstring_view secretId)
{
    if (secretId.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core protected secret delete requires a secret id.");
    }
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen,
                           L"Core protected secret cannot be deleted before Persistence opens.");
    }
    SQLiteStatement statement;
    if (CoreResult prepared = connection_.Prepare("DELETE FROM core_secrets WHERE secret_id = ?;", statement);
        prepared.Failed())
    {
        return prepared;
    }
    if (CoreResult bound = statement.BindText(1, secretId); bound.Failed())
    {
        return bound;
    }
    return statement.StepDone();
}

// Deletes the rows of one purpose, optionally sparing one id. With rows "a", "b" and "c" under the
// purpose, keeping "b" deletes "a" and "c", while an empty keepSecretId deletes all three. A
// keepSecretId that matches no row spares nothing.
CoreResult PersistenceSession::DeleteSecretsByPurpose(std::wstring_view purpose, std::wstring_view keepSecretId)
{
    if (purpose.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Core protected-secret deletion requires a purpose.");
    }
    const std::lock_guard lock(databaseLock_);
    if (!connection_.IsOpen())
    {
        return CoreFailure(CoreErrorCode::NotOpen,
                           L"Core protected secrets cannot be deleted before Persistence opens.");
    }
    SQLiteStatement statement;
    if (CoreResult prepared =
            connection_.Prepare(keepSecretId.empty() ? "DELETE FROM core_secrets WHERE purpose = ?;"
                                                     : "DELETE FROM core_secrets WHERE purpose = ? AND secret_id <> ?;",
                                statement);
        prepared.Failed())
    {
        return prepared;
    }
    if (CoreResult bound = statement.BindText(1, purpose); bound.Failed())
    {
        return bound;
    }
    // Only the longer statement has a second parameter. SQLite rejects a bind to an index the
    // statement lacks, so this condition must match the one that chose the SQL.
    if (!keepSecretId.empty())
    {
        if (CoreResult bound = statement.BindText(2, keepSecretId); bound.Failed())
        {
            return bound;
        }
    }
    return statement.StepDone();
}

// Deletes the rows of a purpose whose ids are not in `referencedIds`; an empty list therefore
// deletes every row of that purpose. Reading and deleting share one transaction, so a failure
// part-way restores the rows already removed. The open check is left to ExecuteTransaction.
CoreResult PersistenceSession::DeleteUnreferencedSecretsByPurpose(std::wstring_view purpose,
                                                                  std::span<const std::wstring> referencedIds)
{
    return ExecuteTransaction(
        [&]() -> CoreResult
        {
            std::vector<std::wstring> unreferenced;
            {
                // The inner scope ends this SELECT before the first delete. SQLite does not define
                // whether a running SELECT sees rows that the same connection changes, so the ids
                // are collected first.
                SQLiteStatement statement;
                if (CoreResult prepared =
                        connection_.Prepare("SELECT secret_id FROM core_secrets WHERE purpose = ?;", statement);
                    prepared.Failed())
                {
                    return prepared;
                }
                if (CoreResult bound = statement.BindText(1, purpose); bound.Failed())
                {
                    return bound;
                }
                CoreResult stepped;
                while (statement.StepRow(stepped))
                {
                    std::wstring id = statement.ColumnText(0);
                    if (std::find(referencedIds.begin(), referencedIds.end(), id) == referencedIds.end())
                    {
                        unreferenced.push_back(std::move(id));
                    }
                }
                // StepRow returns false both at the end of the rows and on an error. Without this
                // check, a broken read would pass for a complete list.
                if (stepped.Failed())
                {
                    return stepped;
                }
            }
            for (const std::wstring& id : unreferenced)
            {
                // DeleteSecret locks databaseLock_ again on the thread that already holds it
                // through ExecuteTransaction, so the lock has to be recursive.
                if (CoreResult deleted = DeleteSecret(id); deleted.Failed())
                {
                    return deleted;
                }
            }
            return CoreOk();
        });
}

} // namespace Orvex::Native::Core
