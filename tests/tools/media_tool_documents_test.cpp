/*
 * Checks the helpers beneath the document store one by one, without creating a store or a runtime
 * handle. Document values are built in memory and passed through the flag update, which derives
 * what the user may do and which text is shown from the state. The path tests build small folder
 * trees, partly with links, and compare what the helpers resolve. Locating the FFmpeg tools is
 * tested from both sides: refused for folders a test made, accepted for the folder of the loaded
 * runtime library.
 */
#include "tools/src/MediaToolDocuments.h"

#include "orvex/runtime/lifecycle.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

using namespace Orvex::Native::Tools;
namespace fs = std::filesystem;

using State = MediaToolDocumentState;

// Takes the address of a runtime function and asks the loader for its file, so the expected folder
// follows the library in use. The result is empty when the loader has no answer, which the staged
// tools test asserts against before building paths on it.
fs::path LoadedRuntimeFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&orvex_runtime_abi_version), &info) == 0 || info.dli_fname == nullptr)
    {
        return {};
    }
    return fs::canonical(fs::path(info.dli_fname)).parent_path();
}

// Makes a small regular file and the folders above it. It gets no execute permission, so it can
// stand in for a program only where nothing runs it.
void Touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
}

// The snapshot and the mutation must start from the same values. The frame rate denominator is 1
// although the numerator is 0, so an unset rate is 0/1 and not a division by zero.
TEST(MediaToolDocuments, NewDocumentsAreReadyToSubmitWithTheirDefaults)
{
    const MediaToolDocumentSnapshot snapshot;
    EXPECT_EQ(snapshot.Kind, MediaToolDocumentKind::VideoConversion);
    EXPECT_EQ(snapshot.State, State::Ready);
    EXPECT_EQ(snapshot.FrameRateDenominator, 1u);
    EXPECT_EQ(snapshot.EncodingPreset, 4u);
    EXPECT_EQ(snapshot.SequenceStartNumber, 1u);
    EXPECT_TRUE(snapshot.IncludeAudio);
    EXPECT_TRUE(snapshot.CanSubmit);
    EXPECT_FALSE(snapshot.CanCancel);
    EXPECT_EQ(snapshot.FrameRateNumerator, 0u);
    EXPECT_EQ(snapshot.ConversionPreset, 0u);

    const MediaToolDocumentMutation mutation;
    EXPECT_EQ(mutation.FrameRateDenominator, 1u);
    EXPECT_EQ(mutation.EncodingPreset, 4u);
    EXPECT_EQ(mutation.SequenceStartNumber, 1u);
    EXPECT_TRUE(mutation.IncludeAudio);
}

TEST(MediaToolDocuments, FlagsAndStatusTextsFollowTheState)
{
    struct Case
    {
        // Kept as a plain number so that the table can also hold values for which the state type
        // has no name.
        std::uint32_t state;
        bool canSubmit;
        bool canCancel;
        const wchar_t* text;
        const wchar_t* key;
    };
    // States 1 to 6 are the known ones. 0, 7 and the largest 32-bit value lie outside them and
    // must give "Unknown." with neither action allowed.
    const Case cases[] = {
        {0, false, false, L"Unknown.", L"native.9cf9f50925b2a780"},
        {1, true, false, L"Ready.", L"native.MediaToolDocumentStore.9d4eb13b951a"},
        {2, false, true, L"Queued.", L"native.a104f0e95730e171"},
        {3, false, true, L"Running.", L"native.117f7d1eef9783f0"},
        {4, true, false, L"Completed.", L"native.cf3c58257d90bd03"},
        {5, true, false, L"Failed.", L"native.794548f29d319b9d"},
        {6, true, false, L"Canceled.", L"native.b5056801e52a3578"},
        {7, false, false, L"Unknown.", L"native.9cf9f50925b2a780"},
        {0xFFFFFFFFu, false, false, L"Unknown.", L"native.9cf9f50925b2a780"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        const auto state = static_cast<State>(c.state);
        EXPECT_EQ(MediaToolDocumentStateText(state), c.text);
        EXPECT_EQ(MediaToolDocumentStateMessageKey(state), c.key);

        // A new snapshot starts with CanSubmit true and no message. The update therefore has to
        // clear the flag for states such as 2 and 3, and fills in the text because none is there.
        MediaToolDocumentSnapshot snapshot;
        snapshot.State = state;
        UpdateMediaToolDocumentFlags(snapshot);
        EXPECT_EQ(snapshot.CanSubmit, c.canSubmit);
        EXPECT_EQ(snapshot.CanCancel, c.canCancel);
        EXPECT_EQ(snapshot.StatusMessage, c.text);
        EXPECT_EQ(snapshot.StatusMessageKey, c.key);
        // Active means the same as cancellable: true for queued and running, false for every other
        // row.
        EXPECT_EQ(IsActiveMediaToolDocumentState(state), c.canCancel);
    }
}

TEST(MediaToolDocuments, AStatusMessageTheJobLeftStaysWithItsKey)
{
    MediaToolDocumentSnapshot snapshot;
    snapshot.State = State::Completed;
    snapshot.StatusMessage = L"Done";
    snapshot.StatusMessageKey = L"job.key";
    UpdateMediaToolDocumentFlags(snapshot);
    EXPECT_EQ(snapshot.StatusMessage, L"Done");
    EXPECT_EQ(snapshot.StatusMessageKey, L"job.key");

    // A message without a key is still the job's own.
    snapshot.State = State::Failed;
    // Only the message decides whether the state's text is filled in. If the empty key counted as
    // well, "Done" would be paired with the key for "Failed."
    snapshot.StatusMessageKey.clear();
    UpdateMediaToolDocumentFlags(snapshot);
    EXPECT_EQ(snapshot.StatusMessage, L"Done");
    EXPECT_TRUE(snapshot.StatusMessageKey.empty());
    EXPECT_TRUE(snapshot.CanSubmit);
    EXPECT_FALSE(snapshot.CanCancel);
}

TEST(MediaToolDocuments, WeaklyCanonicalPathsKeepWhatCannotBeFormed)
{
    const Orvex::Tests::TemporaryFolder folder;
    fs::create_directories(folder.Path() / "real");
    fs::create_directory_symlink(folder.Path() / "real", folder.Path() / "link");
    // The link resolves to "real", the dot disappears, and "missing" cancels out with the ".."
    // after it even though no such folder exists. What remains is "real/file", which does not
    // exist either.
    EXPECT_EQ(WeaklyCanonicalNoThrow(folder.Path() / "link" / "." / "missing" / ".." / "file"),
              folder.Path() / "real" / "file");
    // An empty path has to stay empty and must not turn into the current folder.
    EXPECT_EQ(WeaklyCanonicalNoThrow(fs::path()), fs::path());
}

TEST(MediaToolDocuments, TheJournalLiesBelowTheApplicationDataFolder)
{
    const Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    // Has to be set before the call below, which works out the path from it.
    environment.Set("XDG_DATA_HOME", folder.Path().string());
    fs::path journal;
    const ToolStatus status = ResolveMediaToolJournalPath(journal);
    ASSERT_EQ(status.code, ToolStatusCode::Ok);
    EXPECT_EQ(journal, folder.Path() / "Orvex" / "Tools" / "media-tools-current.oxtools");
    // Resolving never creates the folders: the journal's first write does.
    EXPECT_FALSE(fs::exists(folder.Path() / "Orvex" / "Tools"));
}

TEST(MediaToolDocuments, FfmpegToolsAreTrustedOnlyBelowTheRuntimeLibrary)
{
    const Orvex::Tests::TemporaryFolder folder;
    // A complete installation elsewhere is refused all the same.
    Touch(folder.Path() / "Tools" / "ffmpeg" / "ffmpeg");
    Touch(folder.Path() / "Tools" / "ffmpeg" / "ffprobe");
    // An existing path that is not a folder, for the case where the base itself is of the wrong
    // type.
    Touch(folder.Path() / "file");

    struct Case
    {
        const char* name;
        fs::path base;
        ToolStatusCode code;
        const wchar_t* message;
    };
    // "runtime" is a technical word: the user reads the plain sentence of the code.
    const wchar_t* const unusable = L"Check the selected options and try again.";
    // A base that is blank, missing or not a folder is an invalid argument. An existing folder in
    // the wrong place is a valid argument without tools, hence the other code and message.
    const Case cases[] = {
        {"empty", fs::path(), ToolStatusCode::InvalidArgument, unusable},
        {"blank", fs::path(" \t\r\n"), ToolStatusCode::InvalidArgument, unusable},
        {"missing", folder.Path() / "missing", ToolStatusCode::InvalidArgument, unusable},
        {"a file", folder.Path() / "file", ToolStatusCode::InvalidArgument, unusable},
        {"another folder", folder.Path(), ToolStatusCode::Unavailable, L"Media processing tools are not available."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts with a value so that the last check proves a failed call clears the output
        // instead of leaving it alone.
        fs::path root = "stale";
        const ToolStatus status = LocateInstalledFfmpegTools(c.base, root);
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(status.message, c.message);
        EXPECT_TRUE(status.detail.empty());
        EXPECT_TRUE(root.empty());
    }
}

TEST(MediaToolDocuments, TheStagedFfmpegToolsBesideTheRuntimeLibraryAreFound)
{
    const fs::path runtimeFolder = LoadedRuntimeFolder();
    ASSERT_FALSE(runtimeFolder.empty());
    const fs::path staged = runtimeFolder / "Tools" / "ffmpeg";
    // Asserted first, so that a build without staged programs stops here and is not mistaken for a
    // fault in the lookup.
    ASSERT_TRUE(fs::is_regular_file(staged / "ffmpeg"));
    ASSERT_TRUE(fs::is_regular_file(staged / "ffprobe"));

    const Orvex::Tests::TemporaryFolder folder;
    fs::create_directory_symlink(runtimeFolder, folder.Path() / "runtime");
    // The same folder named another way: through a link, or with a trailing separator.
    for (const fs::path& base : {runtimeFolder, folder.Path() / "runtime", runtimeFolder / ""})
    {
        SCOPED_TRACE(base.string());
        fs::path root;
        const ToolStatus status = LocateInstalledFfmpegTools(base, root);
        ASSERT_EQ(status.code, ToolStatusCode::Ok);
        // The root is the canonical folder whichever spelling was passed in, so a link in the base
        // does not reach later users of the path.
        EXPECT_EQ(root, fs::canonical(staged));
    }
}

} // namespace
