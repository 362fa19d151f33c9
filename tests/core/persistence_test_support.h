/*
 * Helpers that let persistence tests put database files in a known state and read results back
 * through an open connection. Files are copied whole as bytes, raw databases are built by running
 * SQL through the sqlite3 C API, and queries are prepared on the caller's connection and stepped
 * there. SQL that cannot be prepared or run during setup ends in std::runtime_error, so a test
 * stops at the broken statement and not at a later comparison.
 */
#pragma once

#include "runtime/core/persistence/SQLiteConnection.h"
#include "tests/support/TemporaryFolder.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvex::Tests::Persistence
{

inline std::vector<char> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<char>& bytes)
{
    // Truncation keeps no tail of a longer earlier file, and binary mode leaves newline bytes
    // untranslated.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A database written with the plain engine in its default rollback-journal mode,
// as another program (or an older build) would leave it.
inline void CreateRawDatabase(const std::filesystem::path& path, std::initializer_list<const char*> statements)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
    {
        // sqlite3_open can hand out a handle even when it fails, so it is closed before the throw.
        sqlite3_close(db);
        throw std::runtime_error("open");
    }
    for (const char* statement : statements)
    {
        char* error = nullptr;
        if (sqlite3_exec(db, statement, nullptr, nullptr, &error) != SQLITE_OK)
        {
            // The text is copied first because sqlite3_free releases the buffer it sits in.
            const std::string message = error != nullptr ? error : "exec";
            sqlite3_free(error);
            sqlite3_close(db);
            throw std::runtime_error(message);
        }
    }
    sqlite3_close(db);
}

// The first column of the first row of a query as UTF-8 text ("" for no row).
inline std::string QueryText(Native::Core::SQLiteConnection& connection, const std::string& sql)
{
    Native::Core::SQLiteStatement statement;
    if (connection.Prepare(sql, statement).Failed())
    {
        throw std::runtime_error("prepare: " + sql);
    }
    Native::Core::CoreResult result;
    return statement.StepRow(result) ? statement.ColumnUtf8(0) : std::string();
}

inline std::int64_t QueryInt(Native::Core::SQLiteConnection& connection, const std::string& sql)
{
    Native::Core::SQLiteStatement statement;
    if (connection.Prepare(sql, statement).Failed())
    {
        throw std::runtime_error("prepare: " + sql);
    }
    Native::Core::CoreResult result;
    // No row gives -1, which a COUNT query cannot return.
    return statement.StepRow(result) ? statement.ColumnInt64(0) : -1;
}

// Every row of a query, columns joined by "|".
inline std::vector<std::string> QueryRows(Native::Core::SQLiteConnection& connection, const std::string& sql)
{
    Native::Core::SQLiteStatement statement;
    if (connection.Prepare(sql, statement).Failed())
    {
        throw std::runtime_error("prepare: " + sql);
    }
    std::vector<std::string> rows;
    Native::Core::CoreResult result;
    while (statement.StepRow(result))
    {
        std::string row;
        for (int column = 0; column < statement.ColumnCount(); ++column)
        {
            // Empty columns keep their place: y, 0, 1 and an empty text give "y|0|1|".
            row += (column == 0 ? "" : "|") + statement.ColumnUtf8(column);
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace Orvex::Tests::Persistence
