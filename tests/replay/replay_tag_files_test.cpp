/*
 * Writes and reads tag files with an events and a playlists section and compares them at byte
 * level. Writing splits each tag text, removes duplicates and joins the names with CRLF; reading
 * accepts looser input and returns the two lists. Helpers bypass the library to place or fetch
 * exact bytes, and each test works in its own temporary folder. The failures are checked by
 * message, since several of them differ in the step that went wrong.
 */
#include "runtime/replay/ReplayTagFiles.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace Orvex::Native::Replay
{
namespace
{

// Binary mode keeps CRLF as two bytes; text mode on Windows would turn it into a single line feed
// and hide what was written.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Replaces any earlier content, and the stream is closed on return, so a reader can open the file
// right away.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ReplayTagFiles : public ::testing::Test
{
protected:
    Tests::TemporaryFolder folder_;
};

TEST_F(ReplayTagFiles, TheWrittenFileHasBothSectionsWithCrLf)
{
    // The folder "new" does not exist yet; the write has to create it.
    const std::filesystem::path path = folder_.Path() / "new" / "tags.txt";
    ASSERT_TRUE(WriteReplayTagFile(path, L"Goal; goal ,Save", L"Highlights").Succeeded());
    EXPECT_EQ(ReadBytes(path), "[Events]\r\nGoal\r\nSave\r\n\r\n[Playlists]\r\nHighlights\r\n");

    ASSERT_TRUE(WriteReplayTagFile(path, L"", L"").Succeeded());
    // An empty list still takes one line of its own, so each header is followed by an empty line,
    // and one more separates the sections. The second write also replaces the longer first
    // content.
    EXPECT_EQ(ReadBytes(path), "[Events]\r\n\r\n\r\n[Playlists]\r\n\r\n");
}

TEST_F(ReplayTagFiles, AWrittenFileReadsBack)
{
    const std::filesystem::path path = folder_.Path() / "tags.txt";
    ASSERT_TRUE(WriteReplayTagFile(path, L"Goal\nSave", L"Highlights").Succeeded());
    const ReplayTagFileReadResult read = ReadReplayTagFile(path);
    ASSERT_TRUE(read.result.Succeeded());
    EXPECT_EQ(read.event_tags, (std::vector<std::wstring>{L"Goal", L"Save"}));
    EXPECT_EQ(read.playlist_tags, std::vector<std::wstring>{L"Highlights"});
    EXPECT_EQ(FormatReplayTags(read.event_tags), L"Goal\r\nSave");
}

TEST_F(ReplayTagFiles, TagsAreSortedIgnoringCaseFirstSpellingKept)
{
    // Names are trimmed before they are compared: " A" sorts first as "A", "B" is dropped because
    // "b" came earlier, and the blank entry disappears.
    EXPECT_EQ(FormatReplayTags({L"b", L" A", L"c", L"B", L"  "}), L"A\r\nb\r\nc");
    EXPECT_EQ(FormatReplayTags({}), L"");
}

TEST_F(ReplayTagFiles, ReadingAcceptsOtherLineEndsAMarkAndCapitalHeaders)
{
    const std::filesystem::path path = folder_.Path() / "tags.txt";
    struct Case
    {
        std::string bytes;
        std::vector<std::wstring> events;
        std::vector<std::wstring> playlists;
    };
    // Lines may end in CR or LF, and commas split within a line. In the third case text before a
    // header counts as events, the sections may come in either order, and "[ Events ]" with inner
    // spaces is a tag, not a header. An empty file and a bare byte order mark both succeed with no
    // tags.
    const Case cases[] = {
        {"\xEF\xBB\xBF[EVENTS]\rGoal\rSave\r\r[PLAYLISTS]\rHighlights\r", {L"Goal", L"Save"}, {L"Highlights"}},
        {"[events]\nGoal\n  Save, goal  \n[Playlists]\nHighlights\n", {L"Goal", L"Save"}, {L"Highlights"}},
        {"Early\n[Playlists]\nP\n[Events]\nLate\n[ Events ]\n", {L"Early", L"Late", L"[ Events ]"}, {L"P"}},
        {"", {}, {}},
        {"\xEF\xBB\xBF", {}, {}},
    };
    for (const Case& entry : cases)
    {
        WriteBytes(path, entry.bytes);
        const ReplayTagFileReadResult read = ReadReplayTagFile(path);
        ASSERT_TRUE(read.result.Succeeded()) << entry.bytes;
        EXPECT_EQ(read.event_tags, entry.events) << entry.bytes;
        EXPECT_EQ(read.playlist_tags, entry.playlists) << entry.bytes;
    }
}

TEST_F(ReplayTagFiles, FailuresCarryTheirMessages)
{
    const std::filesystem::path bad = folder_.Path() / "bad.txt";
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte.
    WriteBytes(bad, "[Events]\n\xC3\x28\n");
    EXPECT_EQ(ReadReplayTagFile(bad).result.message, L"Replay tag file must be UTF-8 text.");
    EXPECT_EQ(ReadReplayTagFile(bad).result.code, ReplayErrorCode::InvalidArgument);
    EXPECT_EQ(ReadReplayTagFile(folder_.Path() / "missing.txt").result.message,
              L"Replay tag file could not be opened.");
    EXPECT_EQ(ReadReplayTagFile({}).result.message, L"Replay tag import path is required.");

    EXPECT_EQ(WriteReplayTagFile({}, L"a", L"b").message, L"Replay tag export path is required.");
    const std::filesystem::path blocker = folder_.Path() / "file";
    // A plain file now stands where the parent folder would have to be.
    WriteBytes(blocker, "x");
    const ReplayResult underFile = WriteReplayTagFile(blocker / "tags.txt", L"a", L"b");
    EXPECT_EQ(underFile.code, ReplayErrorCode::StorageFailure);
    EXPECT_EQ(underFile.message, L"Replay tag export folder could not be created.");
    // Here the parent exists, so the folder step passes and opening fails because the path is
    // itself a folder.
    EXPECT_EQ(WriteReplayTagFile(folder_.Path(), L"a", L"b").message, L"Replay tag export file could not be opened.");

    const std::filesystem::path unencodable = folder_.Path() / "surrogate.txt";
    // A lone high surrogate has no UTF-8 form. The text must be encoded before the file is opened,
    // or a failed export would leave an empty file behind.
    const ReplayResult surrogate = WriteReplayTagFile(unencodable, std::wstring(1, static_cast<wchar_t>(0xD800)), L"");
    EXPECT_EQ(surrogate.message, L"Replay tag text could not be encoded as UTF-8.");
    EXPECT_FALSE(std::filesystem::exists(unencodable));
}

} // namespace
} // namespace Orvex::Native::Replay
