// The individual recordings of a guest room on a started session: what the recording
// settings must hold before anything is installed, and the quiet paths while nothing
// records.

#include "runtime/core/CoreSession.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
namespace GuestArea = Orvex::Native::Guest;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;

// Takes StartGuestIndividualRecordings through its refusals and checks that reconciling and
// stopping succeed when nothing was installed. Each test calls Open itself, since the tests differ
// in whether the session gets the output area. The recording options are core settings written
// through Set and read again at each start, so one session can serve many cases. With a record
// setting on, the folder is checked first, then the chunk duration, then the room; with none on,
// start succeeds before any of these. No test gets as far as an actual recording.
class GuestIndividualRecordings : public testing::Test
{
protected:
    void Open(bool withOutput = true)
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        if (withOutput)
        {
            // Without these rows the session comes up with no output coordinator, yet the guest
            // session must still start, as the assertion below demands.
            AppendOutputSessionRows(tables);
        }
        AppendGuestSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        ASSERT_NE(session_->ActiveGuestSession(), nullptr) << session_->Outcome().guestStartupMessage;
        ASSERT_TRUE(CreateStudioCollection(*session_).Succeeded());
    }
    void TearDown() override
    {
        // The session is null if a test never got as far as constructing it in Open.
        if (session_)
        {
            session_->BeginDestroy();
            session_.reset();
        }
    }

    void Set(const std::wstring& key, Core::SettingValue value)
    {
        ASSERT_TRUE(session_->CoreSession()->SetSettingValue(key, std::move(value)).Succeeded()) << key;
    }

    // Widens the path byte by byte, which keeps it intact as long as it is plain ASCII.
    std::wstring Folder(const char* name) const
    {
        const std::string path = (folder_.Path() / name).string();
        return std::wstring(path.begin(), path.end());
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<ApplicationSession> session_;
};

TEST_F(GuestIndividualRecordings, TheSettingsAreCheckedInOrderBeforeTheRoomIsLookedFor)
{
    Open();
    const std::string file = (folder_.Path() / "plain-file").string();
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before any start looks at it.
    std::ofstream(file) << "not a folder";
    const std::wstring fileFolder(file.begin(), file.end());
    // The room is inactive throughout, so a case that passes the folder and duration checks ends
    // at the room's message. Several refusals share InvalidArgument, which is why the message is
    // compared too: it tells which check answered.
    const struct
    {
        const char* name;
        std::wstring folder;
        const wchar_t* mode;
        std::int64_t chunk;
        RuntimeCode code;
        const wchar_t* message;
    } cases[] = {
        {"a relative folder", L"recordings", L"continuous", 5, RuntimeCode::InvalidArgument,
         L"Choose a valid folder for individual guest recordings."},
        {"a blank folder", L"   ", L"continuous", 5, RuntimeCode::InvalidArgument,
         L"Choose a valid folder for individual guest recordings."},
        {"a folder that is a file", fileFolder, L"continuous", 5, RuntimeCode::Failed,
         L"The individual guest recording folder is unavailable."},
        {"six-minute chunks in continuous mode", Folder("rec"), L"continuous", 6, RuntimeCode::InvalidArgument,
         L"Choose a supported individual recording chunk duration."},
        // Every valid setting: the room must be active.
        {"thirty-minute chunks", L"  " + Folder("rec") + L"  ", L"chunked", 30, RuntimeCode::InvalidArgument,
         L"Start the guest session before starting individual recordings."},
        {"one-minute chunks", Folder("rec"), L"continuous", 1, RuntimeCode::InvalidArgument,
         L"Start the guest session before starting individual recordings."},
    };
    // Without a record setting each start below would succeed at once and no check would be
    // reached.
    Set(L"guest.recording.recordEachGuest", Core::SettingValue::Boolean(true));
    for (const auto& c : cases)
    {
        // All three settings are written for each case because the session is shared; a value left
        // from the case before could otherwise decide the outcome.
        Set(L"guest.recording.folder", Core::SettingValue::Text(c.folder));
        Set(L"guest.recording.segmentationMode", Core::SettingValue::Text(c.mode));
        Set(L"guest.recording.chunkDurationMinutes", Core::SettingValue::Int64(c.chunk));
        const RuntimeResult started = session_->StartGuestIndividualRecordings(L"default-guest-room");
        EXPECT_EQ(started.code, c.code) << c.name;
        EXPECT_EQ(started.message, c.message) << c.name;
    }
    // The test never creates this folder. Start makes it while checking the settings, so it stays
    // behind even though the room then refused the start. The case with blanks around the path
    // also shows that they are trimmed.
    EXPECT_TRUE(std::filesystem::is_directory(folder_.Path() / "rec")) << "a valid folder is made";
    // Nothing was installed: reconciling and stopping have nothing to do.
    EXPECT_TRUE(session_->ReconcileGuestIndividualRecordings().Succeeded());
    EXPECT_TRUE(session_->StopGuestIndividualRecordings().Succeeded());
}

// Relies on both record settings being off by default, as neither is written before the first
// start.
TEST_F(GuestIndividualRecordings, WithNothingToRecordStartLooksNoFurther)
{
    Open();
    // Neither record setting: even a relative folder and an inactive room pass.
    Set(L"guest.recording.folder", Core::SettingValue::Text(L"recordings"));
    EXPECT_TRUE(session_->StartGuestIndividualRecordings(L"no-such-room").Succeeded());
    EXPECT_TRUE(session_->ReconcileGuestIndividualRecordings().Succeeded());
    // With a record setting the same start fails on its folder.
    Set(L"guest.recording.recordEachHost", Core::SettingValue::Boolean(true));
    EXPECT_EQ(session_->StartGuestIndividualRecordings(L"no-such-room").code, RuntimeCode::InvalidArgument);
}

TEST_F(GuestIndividualRecordings, WithoutAnOutputCoordinatorRecordingIsUnavailable)
{
    Open(false);
    // A record setting has to be on, or start would succeed with nothing to record and never ask
    // for the coordinator.
    Set(L"guest.recording.recordEachGuest", Core::SettingValue::Boolean(true));
    const RuntimeResult started = session_->StartGuestIndividualRecordings(L"default-guest-room");
    EXPECT_EQ(started.code, RuntimeCode::Failed);
    EXPECT_EQ(started.message, L"Individual guest recording is unavailable.");
    // Stopping needs no coordinator when nothing is installed, so callers can stop without first
    // asking whether recording was possible.
    EXPECT_TRUE(session_->StopGuestIndividualRecordings().Succeeded());
}

} // namespace
