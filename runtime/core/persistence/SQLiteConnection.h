#pragma once

#include "foundation/core/CoreResult.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Orvex::Native::Core
{

class SQLiteStatement;

// One owned SQLite database handle. Every engine result becomes a CoreResult: SQLITE_OK
// and SQLITE_DONE succeed, SQLITE_CORRUPT and SQLITE_NOTADB give InvalidData (5),
// SQLITE_CONSTRAINT gives InvalidState (6), anything else NotOpen (3). Connections are
// opened in serialised mode; keeping a read loop or a transaction together is the
// owner's duty. Move-only; destruction closes the handle. Statements prepared on a
// connection must be destroyed before it is closed.
class SQLiteConnection
{
public:
    SQLiteConnection() = default;
    ~SQLiteConnection();
    SQLiteConnection(SQLiteConnection&& other) noexcept;
    SQLiteConnection& operator=(SQLiteConnection&& other) noexcept;
    SQLiteConnection(const SQLiteConnection&) = delete;
    SQLiteConnection& operator=(const SQLiteConnection&) = delete;

    // Creates the parent folder, opens or creates the file read-write and applies the
    // settings every writer relies on: a 5000 ms busy wait, foreign keys on, the
    // write-ahead log, synchronous NORMAL and in-memory temporary tables.
    CoreResult Open(const std::filesystem::path& path);

    // Open without choosing the journal mode: nothing is written to the file yet, so
    // an existing file can be checked before it is changed. EnableWriteAheadLog
    // completes the settings of Open.
    CoreResult OpenWithoutJournalChange(const std::filesystem::path& path);
    CoreResult EnableWriteAheadLog();

    // Opens an existing file read-only with only the busy wait; a missing file fails.
    CoreResult OpenReadOnly(const std::filesystem::path& path);

    void Close() noexcept;
    bool IsOpen() const noexcept;

    // Runs the text (one or more statements) through sqlite3_exec; a failure carries
    // the engine's own words as detail.
    CoreResult Execute(const char* sql);

    // Prepares exactly one statement and steps it to its end, discarding any rows. A
    // text with more than one statement is refused before anything runs.
    CoreResult ExecuteStatement(std::string_view sql);

    // Compiles the first statement of the text into `statement`; on failure
    // `statement` keeps what it held.
    CoreResult Prepare(std::string_view sql, SQLiteStatement& statement);

    // True while a transaction is open on the connection. The engine may roll a
    // transaction back on its own (a full disk, an I/O error).
    bool InTransaction() const noexcept;

    std::int64_t LastInsertRowId() const noexcept;
    std::wstring LastErrorMessage() const;

    // The engine handle, for diagnostics that the wrapper does not cover (statement
    // tracing, write-ahead log hooks). Empty when closed.
    sqlite3* NativeHandle() const noexcept { return handle_; }

private:
    CoreResult OpenHandle(const std::filesystem::path& path, int flags, const char* failureMessage);

    sqlite3* handle_ = nullptr;
};

// One owned prepared statement. Parameter indexes start at 1, column indexes at 0.
class SQLiteStatement
{
public:
    SQLiteStatement() = default;
    SQLiteStatement(sqlite3* connection, sqlite3_stmt* statement) noexcept;
    ~SQLiteStatement();
    SQLiteStatement(SQLiteStatement&& other) noexcept;
    SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    bool Valid() const noexcept;

    // Makes the statement ready to run again with every parameter unbound (NULL), as
    // if it had just been prepared.
    void Reset() noexcept;

    CoreResult BindInt(int index, std::int32_t value);
    CoreResult BindInt64(int index, std::int64_t value);
    CoreResult BindDouble(int index, double value);
    // Binds the UTF-8 form (empty for text that does not convert), copied by the engine.
    CoreResult BindText(int index, std::wstring_view value);
    // UTF-8 bytes bound as they are, copied by the engine.
    CoreResult BindUtf8(int index, std::string_view value);
    // Spans of 2^31 bytes or more are refused before the engine is called.
    CoreResult BindBlob(int index, std::span<const std::byte> value);
    CoreResult BindNull(int index);

    // One step of a statement that must not produce a row.
    CoreResult StepDone();
    // One step; true when a row is available. `result` tells a failure from the end.
    bool StepRow(CoreResult& result);

    std::int32_t ColumnInt(int column) const;
    std::int64_t ColumnInt64(int column) const;
    double ColumnDouble(int column) const;
    // NULL, empty and invalid UTF-8 all give the empty text.
    std::wstring ColumnText(int column) const;
    // The column's bytes as UTF-8 text, unchecked; NULL gives the empty text.
    std::string ColumnUtf8(int column) const;
    std::vector<std::byte> ColumnBlob(int column) const;
    bool ColumnIsNull(int column) const;
    int ColumnCount() const;

private:
    void Finalize() noexcept;

    sqlite3* connection_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// The text conversion at the SQLite boundary: a code unit that is not a Unicode
// scalar value (or input that is not valid UTF-8) makes the whole result empty.
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(const char* text);
std::wstring Utf8ToWide(const unsigned char* text);

} // namespace Orvex::Native::Core
