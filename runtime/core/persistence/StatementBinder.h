/*
 * Fills a statement's parameters through chained calls, so the calls must follow the order of the
 * placeholders in the SQL, and Step ends the chain.
 */
#pragma once

#include "foundation/core/CoreResult.h"
#include "runtime/core/persistence/SQLiteConnection.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace Orvex::Native::Core
{

// Binds a row of values in order from index 1, keeping the first failure, and steps
// the statement only when every bind succeeded.
class StatementBinder
{
public:
    explicit StatementBinder(SQLiteStatement& statement) noexcept : statement_(statement) {}

    StatementBinder& Text(std::wstring_view value)
    {
        Keep(statement_.BindText(next_++, value));
        return *this;
    }
    StatementBinder& Utf8(std::string_view value)
    {
        Keep(statement_.BindUtf8(next_++, value));
        return *this;
    }
    StatementBinder& Int(std::int32_t value)
    {
        Keep(statement_.BindInt(next_++, value));
        return *this;
    }
    // Takes one parameter like the others, since Int advances the index: Text, Flag, Int fill 1, 2
    // and 3.
    StatementBinder& Flag(bool value) { return Int(value ? 1 : 0); }
    StatementBinder& Int64(std::int64_t value)
    {
        Keep(statement_.BindInt64(next_++, value));
        return *this;
    }
    StatementBinder& Double(double value)
    {
        Keep(statement_.BindDouble(next_++, value));
        return *this;
    }
    CoreResult Step()
    {
        if (result_.Failed())
        {
            return result_;
        }
        return statement_.StepDone();
    }

private:
    // Binds after a failure are still attempted, but their results are dropped, so Step reports
    // the earliest cause.
    void Keep(CoreResult result)
    {
        if (result_.Succeeded() && result.Failed())
        {
            result_ = std::move(result);
        }
    }

    // Borrowed, so the statement must outlive the binder.
    SQLiteStatement& statement_;
    // Never returns to 1, so another row needs a new binder.
    int next_ = 1;
    CoreResult result_;
};

} // namespace Orvex::Native::Core
