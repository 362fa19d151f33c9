// The core area of start-up: the core session opened over the database the command
// line names, the failure record and breadcrumb of a failed opening, the saved process
// priority, and the clean close at shutdown.

#include "runtime/core/CoreSession.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

namespace
{

ApplicationSessionTables CoreRowsOnly()
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    return tables;
}

// Widens byte by byte without decoding, so the result matches the input only for ASCII text.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Reads through a connection of its own, so it sees what the session has committed to the file.
// Any failure yields an empty string, which matches neither "0" nor "1" and so fails the caller's
// comparison. The key is pasted into the SQL text, so pass plain literals only.
std::string ReadMetadata(const std::filesystem::path& database, const char* key)
{
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = std::string("SELECT value FROM core_metadata WHERE key = '") + key + "';";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
        {
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        // The statement has to go before the connection, since sqlite3_close refuses to close
        // while one is still open. Finalizing null, after a failed prepare, does nothing.
        sqlite3_finalize(statement);
    }
    // Also runs after a failed open, because SQLite usually hands back a handle then too and it
    // must be released.
    sqlite3_close(db);
    return value;
}

// Drops the calling thread's privilege to raise scheduling priority for its life, so
// that a test running as root meets the refusal ordinary users meet.
class WithoutNicePrivilege
{
public:
    WithoutNicePrivilege()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        // Zero means the calling thread. Capabilities belong to a thread, so the object must be
        // destroyed on the thread that built it.
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0)
        {
            return;
        }
        // Version 3 of the interface spreads the capability bits over two 32-bit words, hence two
        // structures.
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        // CAP_SYS_NICE is 23, so 23 / 32 picks word 0 and 23 % 32 picks bit 23. Only the effective
        // set loses the bit; the permitted set keeps it, which is what lets the destructor raise
        // it again.
        reduced[CAP_SYS_NICE / 32].effective &= ~(1U << (CAP_SYS_NICE % 32));
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutNicePrivilege()
    {
        // Restores only what was really changed. If either system call in the constructor failed,
        // the saved sets are not written back.
        if (dropped_)
        {
            ::syscall(SYS_capset, &header_, saved_);
        }
    }
    // A copy would put the saved sets back a second time, at the end of its own life.
    WithoutNicePrivilege(const WithoutNicePrivilege&) = delete;
    WithoutNicePrivilege& operator=(const WithoutNicePrivilege&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

class CoreStartup : public testing::Test
{
protected:
    CoreStartup()
    {
        // Points the default data location into the temporary folder, so a session that falls back
        // to it stays out of the user's own data.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
    }

    std::filesystem::path Database() const { return folder_.Path() / "core.db"; }
    std::wstring DatabaseArgument() const { return L"--orvex-core-db=" + Wide(Database().string()); }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
};

TEST_F(CoreStartup, TheNamedDatabaseOpensAndClosesCleanly)
{
    {
        // The first database argument wins: "plain" is passed over, and second.db must not even be
        // created. The inner scope ends the session, so the closing mark can be read from the file
        // afterwards.
        ApplicationSession session({L"plain", DatabaseArgument(), L"--orvex-core-db=" + Wide((folder_.Path() / "second.db").string())},
                                   CoreRowsOnly());
        ASSERT_FALSE(session.Outcome().coreStartupFailed) << std::string(session.Outcome().coreStartupDetail.begin(),
                                                                         session.Outcome().coreStartupDetail.end());
        ASSERT_NE(session.CoreSession(), nullptr);
        EXPECT_TRUE(session.CoreSession()->IsOpen());
        EXPECT_EQ(session.CoreSession()->DatabasePath(), Database());
        EXPECT_EQ(Take(session.CoreStartupStatus()).code, 0u);
        // The mark is "1" for as long as the session is open and turns to "0" when it is
        // destroyed, so a run that ends without closing leaves "1" behind.
        EXPECT_EQ(ReadMetadata(Database(), "startup_in_progress"), "1");

        bool marked = false;
        for (const RecordedEvent& event : capture_->Events(L"Startup timing"))
        {
            // Only the start of the message is compared; the text after the prefix is left open.
            marked = marked || event.message.starts_with(L"Core and provider discovery: ");
        }
        EXPECT_TRUE(marked);
    }
    EXPECT_EQ(ReadMetadata(Database(), "startup_in_progress"), "0");
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "second.db"));
}

TEST_F(CoreStartup, AnArgumentWithoutAPathOpensTheDefaultDatabase)
{
    ApplicationSession session({L"--orvex-core-db="}, CoreRowsOnly());
    ASSERT_NE(session.CoreSession(), nullptr);
    const std::filesystem::path opened = session.CoreSession()->DatabasePath();
    EXPECT_TRUE(opened.string().starts_with((folder_.Path() / "data").string())) << opened;
    // The argument must not be mistaken for a file name either.
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "--orvex-core-db="));
}

TEST_F(CoreStartup, AFileThatIsNoWorkspaceFailsTheCoreArea)
{
    std::vector<char> noise(4096);
    // A fixed seed gives the same bytes on every run.
    std::mt19937 random(7);
    for (char& byte : noise)
    {
        byte = static_cast<char>(random());
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the session tries to open it.
    std::ofstream(Database(), std::ios::binary).write(noise.data(), static_cast<std::streamsize>(noise.size()));

    ApplicationSession session({DatabaseArgument()}, CoreRowsOnly());
    const StartupOutcome& outcome = session.Outcome();
    EXPECT_TRUE(outcome.coreStartupFailed);
    EXPECT_EQ(session.CoreSession(), nullptr);
    EXPECT_TRUE(outcome.coreStartupDetail.starts_with(L"CoreErrorCode=5; Stage=Persistence.Open; "))
        << std::string(outcome.coreStartupDetail.begin(), outcome.coreStartupDetail.end());
    // The database never opened, so the session names none.
    EXPECT_TRUE(outcome.coreStartupDetail.ends_with(L"; Database="));
    // The whole list is compared, so an extra breadcrumb fails the test as surely as a missing
    // one.
    EXPECT_EQ(capture_->Breadcrumbs(),
              std::vector<std::wstring>{
                  L"Startup|Core initialization|Core startup failed; code=5; nativeError=0; Stage=Persistence.Open|0|0"});

    // Two numberings meet here: the detail above carries the core's own error code, 5, while the
    // status carries the runtime's code, 8, with a message fit for the user.
    const Outcome status = Take(session.CoreStartupStatus());
    EXPECT_EQ(status.code, 8u);
    EXPECT_EQ(status.message, L"OrvexStudio could not open the workspace data. Open diagnostic reports for details.");
    ASSERT_EQ(capture_->Reports().size(), 1u);
    EXPECT_EQ(capture_->Reports().front().component, L"Core");
}

TEST_F(CoreStartup, ARefusedRaiseOfTheSavedPriorityIsAWarning)
{
    {
        // The setting is written through a separate persistence session, closed before the
        // application session opens the same file and reads it during start-up.
        Core::PersistenceSession persistence;
        ASSERT_TRUE(persistence.Open(Database()).Succeeded());
        ASSERT_TRUE(persistence.UpsertSetting({L"runtime.processPriority", Core::SettingValue::Text(L"High")}).Succeeded());
        persistence.Close();
    }
    // Taken before start-up, so the comparison at the end shows that the refused raise left the
    // priority as it was.
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    {
        // Declared before the session so that start-up already runs without the privilege. Reverse
        // destruction gives it back only after the session has closed.
        WithoutNicePrivilege unprivileged;
        ApplicationSession session({DatabaseArgument()}, CoreRowsOnly());
        EXPECT_FALSE(session.Outcome().coreStartupFailed);
        ASSERT_NE(session.CoreSession(), nullptr);
        EXPECT_TRUE(session.CoreSession()->IsOpen());
        bool warned = false;
        for (const RecordedEvent& event : capture_->Events(L"Startup"))
        {
            warned = warned || event.level == Ops::DiagnosticLogLevel::Warning;
        }
        EXPECT_TRUE(warned);
    }
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), nice);
}

TEST(CoreSettingReaders, OnlyAPrivilegeRefusalIsForgiven)
{
    EXPECT_TRUE(IsPriorityPrivilegeRefusal(EACCES));
    EXPECT_TRUE(IsPriorityPrivilegeRefusal(EPERM));
    EXPECT_FALSE(IsPriorityPrivilegeRefusal(ESRCH));
    EXPECT_FALSE(IsPriorityPrivilegeRefusal(0));
}

TEST(CoreSettingReaders, CoreFailuresBecomeRuntimeStatuses)
{
    // Several core codes share one runtime code: InvalidState joins InvalidArgument, and the
    // storage and internal failures become Failed. The value 99 checks that a code outside the
    // table's named ones also ends as Failed.
    const struct
    {
        Core::CoreErrorCode code;
        RuntimeCode expected;
    } cases[] = {
        {Core::CoreErrorCode::InvalidArgument, RuntimeCode::InvalidArgument},
        {Core::CoreErrorCode::StorageFailed, RuntimeCode::Failed},
        {Core::CoreErrorCode::NotOpen, RuntimeCode::Failed},
        {Core::CoreErrorCode::InvalidState, RuntimeCode::InvalidArgument},
        {Core::CoreErrorCode::NotFound, RuntimeCode::NotFound},
        {Core::CoreErrorCode::InternalError, RuntimeCode::Failed},
        {static_cast<Core::CoreErrorCode>(99), RuntimeCode::Failed},
    };
    for (const auto& c : cases)
    {
        Core::CoreResult failure;
        failure.code = c.code;
        failure.message = L"Choose another name.";
        const RuntimeResult status = CoreResultToRuntimeStatus(failure);
        EXPECT_EQ(status.code, c.expected) << static_cast<unsigned>(c.code);
        // The text of the failure must pass through unchanged whatever the code becomes.
        EXPECT_EQ(status.message, L"Choose another name.");
    }
    EXPECT_TRUE(CoreResultToRuntimeStatus(Core::CoreOk()).Succeeded());
    // The fallback serves a result that brings no text of its own; a result with text keeps it.
    EXPECT_EQ(StatusMessage(RuntimeOk(), L"Fallback."), L"Fallback.");
    EXPECT_EQ(StatusMessage(MakeResult(RuntimeCode::Failed, L"Own text."), L"Fallback."), L"Own text.");
}

} // namespace
