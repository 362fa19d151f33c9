/*
 * Wraps SQLite's C calls so that callers deal in CoreResult, wide text and owning objects. A
 * connection is opened first and then compiles statements, which are bound, stepped, read by
 * column and reset for another run. A statement keeps the raw engine handle to read error text
 * from, so moving the connection object does not disturb it, while closing the connection does. A
 * failure takes its code and words from the connection's last error, so it has to be built before
 * another engine call replaces them.
 */
#include "runtime/core/persistence/SQLiteConnection.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <sqlite3.h>

#include <limits>
#include <memory>
#include <system_error>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

CoreErrorCode MapEngineResult(int engineResult) noexcept
{
    // Extended result codes keep the primary code in the low byte: a unique-constraint failure,
    // 2067, is 8 * 256 + 19, and the mask leaves 19, SQLITE_CONSTRAINT.
    switch (engineResult & 0xff)
    {
    case SQLITE_OK:
    case SQLITE_DONE:
        return CoreErrorCode::Ok;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return CoreErrorCode::InvalidData;
    case SQLITE_CONSTRAINT:
        return CoreErrorCode::InvalidState;
    default:
        return CoreErrorCode::NotOpen;
    }
}

std::wstring EngineText(const char* text)
{
    return text == nullptr ? std::wstring{} : Utf8ToWide(text);
}

// The failure of an engine call: the engine's error code and text go to the native
// code and the detail.
CoreResult SQLiteFailure(sqlite3* connection, CoreErrorCode code, const char* message)
{
    std::uint32_t engineCode = 0;
    std::wstring engineText;
    // sqlite3_open_v2 leaves a null handle when it cannot allocate one; the failure then carries
    // code 0 and no engine text.
    if (connection != nullptr)
    {
        engineCode = static_cast<std::uint32_t>(sqlite3_errcode(connection));
        engineText = EngineText(sqlite3_errmsg(connection));
    }
    std::wstring text;
    Text::TryUtf8ToWide(message != nullptr ? message : "SQLite operation failed.", text);
    return CoreFailure(code, std::move(text), std::move(engineText), engineCode);
}

// SQLITE_ROW does not count as success here, so StepRow and StepDone deal with it before they call
// this.
CoreResult MapCall(sqlite3* connection, int engineResult, const char* message)
{
    const CoreErrorCode code = MapEngineResult(engineResult);
    if (code == CoreErrorCode::Ok)
    {
        return CoreOk();
    }
    return SQLiteFailure(connection, code, message);
}

// Tells whether the text left after a statement could hold another one. A semicolon counts as
// content: SELECT 1; followed by a line comment passes, while SELECT 1;; does not.
bool OnlyBlanksAndComments(std::string_view text)
{
    std::size_t position = 0;
    while (position < text.size())
    {
        const char c = text[position];
        if (Text::IsAsciiSpace(c))
        {
            ++position;
        }
        else if (text.substr(position, 2) == "--")
        {
            const std::size_t end = text.find('\n', position);
            position = end == std::string_view::npos ? text.size() : end + 1;
        }
        else if (text.substr(position, 2) == "/*")
        {
            // The search starts past the opening pair, so its star cannot also serve as the
            // closing one. A comment that is never closed runs to the end of the text.
            const std::size_t end = text.find("*/", position + 2);
            position = end == std::string_view::npos ? text.size() : end + 2;
        }
        else
        {
            return false;
        }
    }
    return true;
}

} // namespace

std::string WideToUtf8(std::wstring_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    for (const wchar_t unit : text)
    {
        if (!Text::Detail::AppendUtf8Scalar(static_cast<std::uint32_t>(unit), utf8))
        {
            // The bytes converted so far are dropped, so a shortened text cannot pass for the
            // whole.
            return {};
        }
    }
    return utf8;
}

std::wstring Utf8ToWide(const char* text)
{
    std::wstring wide;
    if (text != nullptr && *text != '\0')
    {
        Text::TryUtf8ToWide(text, wide);
    }
    return wide;
}

std::wstring Utf8ToWide(const unsigned char* text)
{
    return Utf8ToWide(reinterpret_cast<const char*>(text));
}

// ---- SQLiteConnection ----

SQLiteConnection::~SQLiteConnection()
{
    Close();
}

// The source is left with a null handle, so its destructor closes nothing.
SQLiteConnection::SQLiteConnection(SQLiteConnection&& other) noexcept : handle_(std::exchange(other.handle_, nullptr))
{
}

SQLiteConnection& SQLiteConnection::operator=(SQLiteConnection&& other) noexcept
{
    // On a self-move, closing first would destroy the very handle that is being moved.
    if (this != &other)
    {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

CoreResult SQLiteConnection::OpenHandle(const std::filesystem::path& path, int flags, const char* failureMessage)
{
    sqlite3* opened = nullptr;
    const int engineResult = sqlite3_open_v2(Paths::ToUtf8Text(path).c_str(), &opened, flags, nullptr);
    if (engineResult != SQLITE_OK)
    {
        // A failed open usually still yields a handle. Its error text must be read before the
        // close, and the close is needed to release it.
        CoreResult failure = SQLiteFailure(opened, CoreErrorCode::NotOpen, failureMessage);
        sqlite3_close(opened);
        return failure;
    }
    handle_ = opened;
    // A call that meets another connection's lock retries for up to five seconds before it fails
    // as busy, which MapEngineResult turns into NotOpen.
    sqlite3_busy_timeout(handle_, 5000);
    return CoreOk();
}

CoreResult SQLiteConnection::OpenWithoutJournalChange(const std::filesystem::path& path)
{
    Close();
    const std::filesystem::path parent = path.parent_path();
    // A bare name such as :memory: has no parent path, so no folder is created for it.
    if (!parent.empty())
    {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error)
        {
            return CoreFailure(CoreErrorCode::StorageFailed,
                               L"Core Persistence could not create the database parent directory.",
                               Paths::ToGenericWideText(parent), static_cast<std::uint32_t>(error.value()));
        }
    }
    if (CoreResult opened = OpenHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                       "Core Persistence could not open SQLite.");
        opened.Failed())
    {
        return opened;
    }
    // These settings belong to the connection, not to the file, so they are applied on each open.
    // SQLite ignores a change of foreign_keys inside a transaction, so this has to come before one
    // is begun.
    for (const char* pragma :
         {"PRAGMA foreign_keys = ON;", "PRAGMA synchronous = NORMAL;", "PRAGMA temp_store = MEMORY;"})
    {
        if (CoreResult applied = Execute(pragma); applied.Failed())
        {
            Close();
            return applied;
        }
    }
    return CoreOk();
}

// A failure closes the connection, as a failed setting in OpenWithoutJournalChange does, so the
// caller is not left with a half-configured handle.
CoreResult SQLiteConnection::EnableWriteAheadLog()
{
    if (CoreResult applied = Execute("PRAGMA journal_mode = WAL;"); applied.Failed())
    {
        Close();
        return applied;
    }
    return CoreOk();
}

CoreResult SQLiteConnection::Open(const std::filesystem::path& path)
{
    if (CoreResult opened = OpenWithoutJournalChange(path); opened.Failed())
    {
        return opened;
    }
    return EnableWriteAheadLog();
}

CoreResult SQLiteConnection::OpenReadOnly(const std::filesystem::path& path)
{
    Close();
    return OpenHandle(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, "Application preferences could not be read.");
}

void SQLiteConnection::Close() noexcept
{
    if (handle_ != nullptr)
    {
        // With a prepared statement still alive sqlite3_close refuses to close, hence the rule
        // that statements go first.
        sqlite3_close(handle_);
        handle_ = nullptr;
    }
}

bool SQLiteConnection::IsOpen() const noexcept
{
    return handle_ != nullptr;
}

// Statements that ran before the failing one stay in effect unless the caller has a transaction
// open to roll back.
CoreResult SQLiteConnection::Execute(const char* sql)
{
    char* engineMessage = nullptr;
    const int engineResult = sqlite3_exec(handle_, sql, nullptr, nullptr, &engineMessage);
    // The engine allocates this message, so it is copied and then released with sqlite3_free,
    // which accepts null.
    const std::wstring engineText = EngineText(engineMessage);
    sqlite3_free(engineMessage);
    CoreResult result = MapCall(handle_, engineResult, "SQLite command failed.");
    if (result.Failed() && !engineText.empty())
    {
        result.detail = engineText;
    }
    return result;
}

CoreResult SQLiteConnection::ExecuteStatement(std::string_view sql)
{
    // The engine takes the length as an int. A larger size could turn negative in the cast, and
    // SQLite reads a negative length as text up to the first zero byte.
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"SQLite command exceeded the maximum supported size.");
    }
    sqlite3_stmt* compiled = nullptr;
    const char* tail = nullptr;
    int engineResult = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &compiled, &tail);
    // Finalizes the statement on each return below, after the failure text has been read from the
    // connection.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(compiled, sqlite3_finalize);
    if (engineResult == SQLITE_OK)
    {
        // The tail points just past the first statement. It is checked before the first step, so a
        // refused text has changed nothing.
        const std::size_t used = tail == nullptr ? sql.size() : static_cast<std::size_t>(tail - sql.data());
        if (!OnlyBlanksAndComments(sql.substr(used)))
        {
            return CoreFailure(CoreErrorCode::InternalError, L"SQLite command holds more than one statement.");
        }
        // Text made only of blanks and comments compiles to no statement and counts as success.
        if (compiled == nullptr)
        {
            return CoreOk();
        }
        while ((engineResult = sqlite3_step(compiled)) == SQLITE_ROW)
        {
        }
    }
    CoreResult result = MapCall(handle_, engineResult, "SQLite command failed.");
    if (result.Failed())
    {
        result.detail = EngineText(sqlite3_errmsg(handle_));
    }
    return result;
}

CoreResult SQLiteConnection::Prepare(std::string_view sql, SQLiteStatement& statement)
{
    if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"SQLite command exceeded the maximum supported size.");
    }
    sqlite3_stmt* compiled = nullptr;
    const int engineResult = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &compiled, nullptr);
    if (engineResult != SQLITE_OK)
    {
        sqlite3_finalize(compiled);
        return MapCall(handle_, engineResult, "SQLite prepare failed.");
    }
    // The move assignment finalizes what the caller's statement held before. Text with nothing to
    // compile also succeeds, but leaves a statement whose Valid is false.
    statement = SQLiteStatement(handle_, compiled);
    return CoreOk();
}

bool SQLiteConnection::InTransaction() const noexcept
{
    // SQLite switches autocommit off from BEGIN until the commit or rollback, so 0 means that a
    // transaction is open.
    return handle_ != nullptr && sqlite3_get_autocommit(handle_) == 0;
}

std::int64_t SQLiteConnection::LastInsertRowId() const noexcept
{
    return sqlite3_last_insert_rowid(handle_);
}

std::wstring SQLiteConnection::LastErrorMessage() const
{
    return EngineText(sqlite3_errmsg(handle_));
}

// ---- SQLiteStatement ----

SQLiteStatement::SQLiteStatement(sqlite3* connection, sqlite3_stmt* statement) noexcept
    : connection_(connection), statement_(statement)
{
}

SQLiteStatement::~SQLiteStatement()
{
    Finalize();
}

SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)), statement_(std::exchange(other.statement_, nullptr))
{
}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept
{
    if (this != &other)
    {
        Finalize();
        connection_ = std::exchange(other.connection_, nullptr);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

void SQLiteStatement::Finalize() noexcept
{
    if (statement_ != nullptr)
    {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

bool SQLiteStatement::Valid() const noexcept
{
    return statement_ != nullptr;
}

void SQLiteStatement::Reset() noexcept
{
    if (statement_ != nullptr)
    {
        // The result repeats the last step's, which that step already reported.
        sqlite3_reset(statement_);
        // sqlite3_reset keeps the bound values. Without this call a parameter left out in the next
        // run would silently reuse the previous one.
        sqlite3_clear_bindings(statement_);
    }
}

// As with the other binds, an index outside the statement's parameters fails as NotOpen. A
// statement that has been stepped must be Reset before it is bound again, or SQLite refuses the
// bind.
CoreResult SQLiteStatement::BindInt(int index, std::int32_t value)
{
    return MapCall(connection_, sqlite3_bind_int(statement_, index, value), "SQLite integer bind failed.");
}

CoreResult SQLiteStatement::BindInt64(int index, std::int64_t value)
{
    return MapCall(connection_, sqlite3_bind_int64(statement_, index, value), "SQLite 64-bit integer bind failed.");
}

// SQLite stores a NaN as NULL.
CoreResult SQLiteStatement::BindDouble(int index, double value)
{
    return MapCall(connection_, sqlite3_bind_double(statement_, index, value), "SQLite double bind failed.");
}

CoreResult SQLiteStatement::BindText(int index, std::wstring_view value)
{
    // The converted string dies when this returns, which the engine's own copy allows for. Its
    // data pointer is not null even when it is empty, so empty text is stored as empty text and
    // not as NULL.
    return BindUtf8(index, WideToUtf8(value));
}

CoreResult SQLiteStatement::BindUtf8(int index, std::string_view value)
{
    // A view with a null data pointer, such as a default-constructed one, binds NULL instead of
    // empty text.
    return MapCall(connection_,
                   sqlite3_bind_text64(statement_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
                   "SQLite text bind failed.");
}

CoreResult SQLiteStatement::BindBlob(int index, std::span<const std::byte> value)
{
    // The largest size let through, 2147483647, is the largest int, so the cast below cannot
    // overflow.
    if (value.size() >= (std::size_t{1} << 31))
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"SQLite blob bind exceeded the maximum supported size.");
    }
    return MapCall(connection_,
                   sqlite3_bind_blob(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT),
                   "SQLite blob bind failed.");
}

CoreResult SQLiteStatement::BindNull(int index)
{
    return MapCall(connection_, sqlite3_bind_null(statement_, index), "SQLite null bind failed.");
}

CoreResult SQLiteStatement::StepDone()
{
    const int engineResult = sqlite3_step(statement_);
    // A row means that the SQL returns data, as a SELECT or an INSERT with a RETURNING clause
    // does.
    if (engineResult == SQLITE_ROW)
    {
        return SQLiteFailure(connection_, CoreErrorCode::NotOpen, "SQLite statement execution failed.");
    }
    return MapCall(connection_, engineResult, "SQLite statement execution failed.");
}

bool SQLiteStatement::StepRow(CoreResult& result)
{
    const int engineResult = sqlite3_step(statement_);
    if (engineResult == SQLITE_ROW)
    {
        result = CoreOk();
        return true;
    }
    // At the end of the rows SQLITE_DONE maps to Ok, so false comes with a successful result. A
    // read loop must look at the result afterwards to know whether it saw all rows.
    result = MapCall(connection_, engineResult, "SQLite row read failed.");
    return false;
}

// NULL reads as 0, and a value wider than 32 bits keeps its low 32 bits: 4294967297 gives 1.
std::int32_t SQLiteStatement::ColumnInt(int column) const
{
    return sqlite3_column_int(statement_, column);
}

std::int64_t SQLiteStatement::ColumnInt64(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

double SQLiteStatement::ColumnDouble(int column) const
{
    return sqlite3_column_double(statement_, column);
}

std::wstring SQLiteStatement::ColumnText(int column) const
{
    std::wstring wide;
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (text != nullptr)
    {
        // The size is asked for after the text because sqlite3_column_text may convert the value,
        // and the count must be that of the UTF-8 form. Going by the size also keeps zero bytes
        // inside the text.
        const int bytes = sqlite3_column_bytes(statement_, column);
        Text::TryUtf8ToWide(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes)),
                            wide);
    }
    return wide;
}

// Returns a copy because the engine's pointer lasts only until the next step, reset or finalize.
std::string SQLiteStatement::ColumnUtf8(int column) const
{
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (text == nullptr)
    {
        return {};
    }
    const int bytes = sqlite3_column_bytes(statement_, column);
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
}

std::vector<std::byte> SQLiteStatement::ColumnBlob(int column) const
{
    const void* data = sqlite3_column_blob(statement_, column);
    const int bytes = sqlite3_column_bytes(statement_, column);
    // The engine gives a null pointer for a zero-length blob as well as for NULL, so both come
    // back empty; ColumnIsNull tells them apart.
    if (data == nullptr || bytes <= 0)
    {
        return {};
    }
    const auto* first = static_cast<const std::byte*>(data);
    return std::vector<std::byte>(first, first + bytes);
}

int SQLiteStatement::ColumnCount() const
{
    return sqlite3_column_count(statement_);
}

// Ask this before reading the column in another type: after a conversion SQLite leaves the
// reported type undefined.
bool SQLiteStatement::ColumnIsNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

} // namespace Orvex::Native::Core
