#pragma once

#include "runtime/motion/session/MotionSession.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Orvex::Tests
{

// A motion session on an empty runtime root with its own application data folder, a
// clock the test steps by hand and a document identity source the test can make fail.
class MotionSessionTest : public testing::Test
{
protected:
    MotionSessionTest()
    {
        environment_.Set("XDG_DATA_HOME", (dataRoot_.Path() / "data").string());
        session_ = std::make_unique<Native::Motion::MotionSession>(
            Native::Motion::MotionSessionConfig{}, [clock = clock_] { return clock->Nanoseconds; },
            [identity = identity_](std::wstring_view prefix, std::wstring& out)
            {
                if (identity->Fail)
                {
                    out.clear();
                    return false;
                }
                out = std::wstring(prefix) + L"_" + std::to_wstring(++identity->Issued);
                return true;
            });
    }

    Native::Motion::MotionSession& Session() { return *session_; }
    void AdvanceMilliseconds(std::int64_t milliseconds) { clock_->Nanoseconds += milliseconds * 1'000'000; }
    void FailIdentities(bool fail) { identity_->Fail = fail; }
    const std::filesystem::path& DataRoot() const { return dataRoot_.Path(); }

    struct Clock
    {
        // Never 0, which the history reads as "no earlier change".
        std::int64_t Nanoseconds = 1'000'000'000;
    };
    struct Identity
    {
        bool Fail = false;
        int Issued = 0;
    };

private:
    TemporaryFolder dataRoot_;
    ScopedEnvironment environment_;
    std::shared_ptr<Clock> clock_ = std::make_shared<Clock>();
    std::shared_ptr<Identity> identity_ = std::make_shared<Identity>();
    std::unique_ptr<Native::Motion::MotionSession> session_;
};

} // namespace Orvex::Tests
