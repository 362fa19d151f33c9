/*
 * Checks the folder listing of the file browser at three depths: through the exported query on a
 * real runtime handle, through BrowseFiles with an observation the test can age by hand, and
 * through a session without a core. The fixture builds a session on a temporary workspace and
 * registers it as a runtime. A request goes out as an argument record and comes back as JSON text,
 * which is parsed into a Listing and read by member name. Observers, favourites and recent folders
 * outlive a single query, so the order of queries within a test is part of what it checks.
 */
#include "foundation/json/Json.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "orvex/runtime/platform.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/FileBrowser.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace
{

namespace fs = std::filesystem;
namespace Core = Orvex::Native::Core;
using namespace Orvex::Native::Runtime;
using OrvexSessionTest::Outcome;

void Touch(const fs::path& path, std::size_t bytes = 0)
{
    // Parentheses pick the constructor that repeats a character; braces would make a two-character
    // string. The temporary stream closes at the end of the statement, so the bytes are written
    // before the caller lists the folder.
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// Many empty files, quickly.
void TouchMany(const fs::path& folder, std::size_t count, const std::string& prefix)
{
    // A failed ASSERT_GE in here returns from this helper, not from the calling test. The
    // descriptor is closed in the same round, because 50'000 open files would run into the usual
    // descriptor limit.
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::string path = (folder / (prefix + std::to_string(i))).string();
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << path;
        ::close(fd);
    }
}

// Widens byte by byte, so one byte becomes one UTF-16 unit. That is correct for ASCII paths, and
// the paths built in these tests must stay within that.
std::u16string U16(const fs::path& path)
{
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

// The answer to one query. Member, Number and Entries fall back to an empty value or -1 when
// something is absent or of another type, so a refused query shows up as a failed expectation and
// not as a null dereference.
struct Listing
{
    Outcome outcome;
    // Kept beside the parsed form because the paging test checks member order and missing spaces,
    // which parsing loses.
    std::string json;
    Core::Security::JsonValue document;

    const Core::Security::JsonValue& Member(std::string_view name) const
    {
        // Static, because the function returns a reference and the fallback has to outlive the
        // call.
        static const Core::Security::JsonValue none;
        const auto* found = document.Find(name);
        return found == nullptr ? none : *found;
    }
    std::int64_t Number(std::string_view name) const
    {
        // -1 cannot be mistaken for a real answer here: the totals and page numbers the tests
        // expect start at 0.
        const auto* value = Member(name).Integer();
        return value == nullptr ? -1 : *value;
    }
    const Core::Security::JsonValue::Array& Entries() const
    {
        static const Core::Security::JsonValue::Array none;
        const auto* entries = Member("entries").ArrayValue();
        return entries == nullptr ? none : *entries;
    }
    // The names of the page's entries in order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : Entries())
        {
            // Relies on an entry having a string name; neither pointer is checked.
            names.push_back(*entry.Find("name")->String());
        }
        return names;
    }
    // The result points into this Listing's document. With a temporary Listing it may be used
    // within the same full expression, as in Flag(List(...).Entry(...), ...), but must not be
    // stored.
    const Core::Security::JsonValue* Entry(std::string_view name) const
    {
        for (const auto& entry : Entries())
        {
            if (*entry.Find("name")->String() == name)
            {
                return &entry;
            }
        }
        return nullptr;
    }
    // A missing member and one that is not an array both give an empty vector, the same as an
    // empty list.
    std::vector<std::string> Paths(std::string_view member) const
    {
        std::vector<std::string> paths;
        if (const auto* items = Member(member).ArrayValue())
        {
            for (const auto& item : *items)
            {
                paths.push_back(*item.String());
            }
        }
        return paths;
    }
};

// A null entry counts as false, so a file that is not listed reads like one whose flag is off. For
// an entry that exists, the named member has to be a boolean.
bool Flag(const Core::Security::JsonValue* entry, std::string_view name)
{
    return entry != nullptr && *entry->Find(name)->Boolean();
}

// A runtime on a temporary workspace database with only the core started, reached
// through the export.
class FileBrowserQuery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home_ = folder_.Path() / "home";
        fs::create_directories(home_);
        // Both variables are set before the session is created, so it starts out with the
        // temporary paths. The tests also expect this home as the first root and as the folder
        // listed when no recent one opens.
        environment_.Set("HOME", home_.string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        session_ = std::make_shared<ApplicationSession>(
            std::vector<std::wstring>{OrvexSessionTest::DatabaseArgument(folder_)}, tables);
        ASSERT_NE(session_->CoreSession(), nullptr);
        // A handle is made in two steps: a creation is reserved first, and the token it yields is
        // then passed on with the session.
        std::uint64_t token = 0;
        ASSERT_EQ(ReserveRuntimeCreation(token).code, RuntimeCode::Success);
        RuntimeHandle handle;
        ASSERT_EQ(CreateRuntimeHandle(session_, handle, token).code, RuntimeCode::Success);
        runtime_ = ToAbiHandle(handle);
    }

    // Runs even when SetUp stopped at a failed assertion. runtime_ is then still zeroed, and the
    // id check skips destroying and draining. Otherwise the fixture lets go of its session first,
    // destroys the handle and waits without limit for the runtime to retire, before the temporary
    // folder is removed.
    void TearDown() override
    {
        RuntimeHandle handle = FromAbiHandle(runtime_);
        session_.reset();
        if (handle.id != 0)
        {
            DestroyRuntimeHandle(handle);
            EXPECT_EQ(DrainRetiringRuntime(DrainWithoutLimit).code, RuntimeCode::Success);
        }
    }

    // The record borrows its text: folder points into the caller's string, which must live until
    // the query returns. The zeroed rest asks for page 0, no kind filter, ascending names and a
    // plain listing, so a test sets just the fields it is about.
    static OrvexRuntimeWorkspaceFileBrowserArgs Args(const std::u16string& folder)
    {
        OrvexRuntimeWorkspaceFileBrowserArgs args{};
        args.size = sizeof(args);
        args.folder = folder.c_str();
        return args;
    }

    Listing Run(const OrvexRuntimeWorkspaceFileBrowserArgs& args)
    {
        Listing listing;
        OrvexRuntimeOwnedString json{};
        listing.outcome = OrvexSessionTest::Take(orvex_runtime_file_browser_query(runtime_, &args, &json));
        // A query that hands back no text leaves json and document empty, and the outcome alone
        // tells what happened.
        if (json.data != nullptr)
        {
            const std::wstring wide = Orvex::Native::Abi::FromAbiText(std::u16string_view(json.data, json.length));
            Core::Text::TryWideToUtf8(wide, listing.json);
            std::wstring error;
            Core::Security::ParseJson(listing.json, listing.document, error, 64 << 20);
        }
        // Disposed after the text has been copied into the listing, since the wide string was
        // built from a view of this buffer.
        DisposeOwnedString(json);
        return listing;
    }

    // A null key means a view without an observer, which is different from a key that is merely
    // new: the latter starts an observation.
    Listing List(const fs::path& folder, std::uint32_t options = 0, const wchar_t* key = nullptr)
    {
        const std::u16string text = U16(folder);
        auto args = Args(text);
        args.options = options;
        // Declared outside the block so that the pointer stored in observerKey is still valid when
        // Run uses it.
        std::u16string observer;
        if (key != nullptr)
        {
            observer.assign(key, key + std::wcslen(key));
            args.observerKey = observer.c_str();
        }
        return Run(args);
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    fs::path home_;
    std::shared_ptr<ApplicationSession> session_;
    OrvexRuntimeHandle runtime_{};
};

// The handle used in the loop resolves to nothing. Getting the message about the options, and not
// one about the handle, shows that the record is checked first; the last expectation is the
// counterpart, with a sound record and the same handle.
TEST_F(FileBrowserQuery, AMalformedRecordIsRefusedBeforeTheRuntimeIsResolved)
{
    const std::u16string folder = U16(folder_.Path());
    const char16_t* const seen[] = {u"/a"};
    struct Case
    {
        const char* label;
        // Lambdas without captures convert to this plain function pointer. A case spoils one field
        // of an otherwise valid record, mostly by one step past the limit: kind filter 5 where 4
        // is accepted, sort key 4 where 3 is. The last case claims one seen path while the array
        // pointer is null.
        void (*change)(OrvexRuntimeWorkspaceFileBrowserArgs&);
    };
    const Case cases[] = {
        {"size", [](OrvexRuntimeWorkspaceFileBrowserArgs& a) { a.size = 71; }},
        {"kind filter", [](OrvexRuntimeWorkspaceFileBrowserArgs& a) { a.kindFilter = 5; }},
        {"sort key", [](OrvexRuntimeWorkspaceFileBrowserArgs& a) { a.sortKey = 4; }},
        {"options", [](OrvexRuntimeWorkspaceFileBrowserArgs& a) { a.options = 4; }},
        {"operation", [](OrvexRuntimeWorkspaceFileBrowserArgs& a) { a.operation = 4; }},
        {"seen count", [](OrvexRuntimeWorkspaceFileBrowserArgs& a) { a.seenPathCount = 201; }},
        {"seen array", [](OrvexRuntimeWorkspaceFileBrowserArgs& a) { a.seenPathCount = 1; }},
    };
    const OrvexRuntimeHandle stale{};
    for (const Case& item : cases)
    {
        auto args = Args(folder);
        item.change(args);
        OrvexRuntimeOwnedString json{};
        const Outcome refused = OrvexSessionTest::Take(orvex_runtime_file_browser_query(stale, &args, &json));
        EXPECT_EQ(refused.code, 1u) << item.label;
        EXPECT_EQ(refused.message, L"File Browser options are invalid.") << item.label;
    }
    // From here on the handle is a live one, so a refusal can come from the null record or the
    // null output alone.
    OrvexRuntimeOwnedString json{};
    auto args = Args(folder);
    EXPECT_EQ(OrvexSessionTest::Take(orvex_runtime_file_browser_query(runtime_, nullptr, &json)).message,
              L"File Browser options are invalid.");
    EXPECT_EQ(OrvexSessionTest::Take(orvex_runtime_file_browser_query(runtime_, &args, nullptr)).message,
              L"File Browser options are invalid.");
    // The limits themselves are accepted.
    args.kindFilter = 4;
    args.sortKey = 3;
    // Sets both option bits together: 1 for descending order and 2 for hidden entries.
    args.options = 3;
    args.seenPaths = seen;
    args.seenPathCount = 1;
    EXPECT_EQ(Run(args).outcome.code, 0u);
    // A sound record with a handle that does not resolve gets the handle's answer.
    EXPECT_NE(OrvexSessionTest::Take(orvex_runtime_file_browser_query(stale, &args, &json)).message,
              L"File Browser options are invalid.");
}

TEST_F(FileBrowserQuery, KindsComeFromTheLowerCasedLastExtensionAndHiddenEntriesAreOptIn)
{
    const fs::path media = folder_.Path() / "media";
    // A folder with a media extension, to show that being a folder wins over the name: it must
    // come out as kind 0.
    fs::create_directories(media / "Clips.mp4");
    for (const char* name : {"photo.JPG", "stream.TS", "archive.tar.gz", ".hidden", "voice.Opus", "notes"})
    {
        Touch(media / name, 3);
    }
    const Listing listing = List(media);
    ASSERT_EQ(listing.outcome.code, 0u) << std::string(listing.json);
    struct Expected
    {
        const char* name;
        std::int64_t kind;
        std::int64_t bytes;
    };
    // Upper-case JPG and TS still give kinds 1 and 2, so the extension is folded before the
    // lookup. For archive.tar.gz it is the last extension that counts, which gives 4, the same
    // kind as a name without one.
    for (const Expected& item :
         {Expected{"Clips.mp4", 0, 0}, Expected{"photo.JPG", 1, 3}, Expected{"stream.TS", 2, 3},
          Expected{"voice.Opus", 3, 3}, Expected{"archive.tar.gz", 4, 3}, Expected{"notes", 4, 3}})
    {
        const auto* entry = listing.Entry(item.name);
        ASSERT_NE(entry, nullptr) << item.name;
        EXPECT_EQ(*entry->Find("kind")->Integer(), item.kind) << item.name;
        EXPECT_EQ(*entry->Find("bytes")->Integer(), item.bytes) << item.name;
        EXPECT_EQ(*entry->Find("folder")->Boolean(), item.kind == 0) << item.name;
        EXPECT_EQ(*entry->Find("path")->String(), (media / item.name).string());
        // Both times count from the Unix epoch.
        EXPECT_EQ(*entry->Find("revision")->Integer() / 1'000'000'000, *entry->Find("modified")->Integer());
        // revision holds nanoseconds and modified whole seconds, which is why the division above
        // makes them equal. A file written just now must lie beyond this bound; a different epoch
        // or a coarser unit would fall short of it.
        EXPECT_GT(*entry->Find("modified")->Integer(), 1'600'000'000);
    }
    EXPECT_EQ(listing.Entry(".hidden"), nullptr);
    // Seven entries were created, six files and a folder; .hidden is left out of the count as well
    // as of the page.
    EXPECT_EQ(listing.Number("total"), 6);

    const Listing hidden = List(media, 2);
    ASSERT_NE(hidden.Entry(".hidden"), nullptr);
    EXPECT_EQ(*hidden.Entry(".hidden")->Find("kind")->Integer(), 4);

    // A kind filter keeps the folders; the search folds ASCII case.
    const std::u16string text = U16(media);
    auto args = Args(text);
    args.kindFilter = 1;
    EXPECT_EQ(Run(args).Names(), (std::vector<std::string>{"Clips.mp4", "photo.JPG"}));
    // The filter is cleared so that the search acts alone. TAR.G matches in the middle of
    // archive.tar.gz, and the folder Clips.mp4 disappears, so the search, unlike the kind filter,
    // applies to folders too.
    args.kindFilter = 0;
    args.search = u"TAR.G";
    EXPECT_EQ(Run(args).Names(), (std::vector<std::string>{"archive.tar.gz"}));
}

// The sizes and times are chosen to make ties. a.txt and A.wav both have 10 bytes and share a
// time, and comparing folded names puts a.txt first, where plain byte order would put A.wav first.
TEST_F(FileBrowserQuery, FoldersComeFirstInEitherOrderAndTiesFallBackToFoldedNames)
{
    const fs::path media = folder_.Path() / "sorted";
    fs::create_directories(media / "zeta");
    fs::create_directories(media / "Alpha");
    Touch(media / "b.png", 30);
    Touch(media / "A.wav", 10);
    Touch(media / "c.mov", 20);
    Touch(media / "a.txt", 10);
    // Whole seconds, so that only b.png differs in its modification time.
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {"zeta", "Alpha", "A.wav", "c.mov", "a.txt"})
    {
        fs::last_write_time(media / name, base);
    }
    // With b.png 48 hours older, sort key 2 lists it first, and the other three files, equal in
    // time, follow by name: a.txt, A.wav, c.mov.
    fs::last_write_time(media / "b.png", base - std::chrono::hours(48));
    const std::u16string text = U16(media);
    struct Case
    {
        std::uint32_t sortKey;
        bool descending;
        std::vector<std::string> expected;
    };
    // Descending order reverses the ties and the folders among themselves, but keeps folders ahead
    // of files. Key 3 follows the kind numbers: b.png is 1, c.mov 2, A.wav 3 and a.txt 4, which is
    // why A.wav precedes a.txt there.
    const Case cases[] = {
        {0, false, {"Alpha", "zeta", "a.txt", "A.wav", "b.png", "c.mov"}},
        {0, true, {"zeta", "Alpha", "c.mov", "b.png", "A.wav", "a.txt"}},
        {1, false, {"Alpha", "zeta", "a.txt", "A.wav", "c.mov", "b.png"}},
        {1, true, {"zeta", "Alpha", "b.png", "c.mov", "A.wav", "a.txt"}},
        {2, false, {"Alpha", "zeta", "b.png", "a.txt", "A.wav", "c.mov"}},
        {2, true, {"zeta", "Alpha", "c.mov", "A.wav", "a.txt", "b.png"}},
        {3, false, {"Alpha", "zeta", "b.png", "c.mov", "A.wav", "a.txt"}},
    };
    for (const Case& item : cases)
    {
        auto args = Args(text);
        args.sortKey = item.sortKey;
        args.options = item.descending ? 1u : 0u;
        EXPECT_EQ(Run(args).Names(), item.expected) << item.sortKey << " " << item.descending;
    }
}

TEST_F(FileBrowserQuery, PagesHoldTwoHundredEntriesAndAPageBeyondTheEndIsTheLast)
{
    const fs::path media = folder_.Path() / "paged";
    fs::create_directories(media);
    TouchMany(media, 450, "f");
    const std::u16string text = U16(media);
    struct Case
    {
        std::uint32_t page;
        std::int64_t used;
        std::size_t entries;
    };
    // 450 files fill pages 0 and 1 with 200 each and leave 50 for page 2. Page 9 is answered with
    // page 2, and the answer names the page really used, not the one asked for.
    for (const Case& item : {Case{0, 0, 200}, Case{2, 2, 50}, Case{9, 2, 50}})
    {
        auto args = Args(text);
        args.page = item.page;
        const Listing listing = Run(args);
        EXPECT_EQ(listing.Number("page"), item.used) << item.page;
        EXPECT_EQ(listing.Number("total"), 450) << item.page;
        EXPECT_EQ(listing.Entries().size(), item.entries) << item.page;
    }

    // An empty folder answers page 0; the members come in their fixed order without
    // spaces, the folder in its normal form and its parent beside it.
    fs::create_directories(folder_.Path() / "empty");
    // The empty last component adds a trailing separator, so the path has both a ".." and a slash
    // at the end to be normalised away.
    const std::u16string untidy = U16(folder_.Path() / "paged" / ".." / "empty" / "");
    auto args = Args(untidy);
    args.page = 3;
    const Listing empty = Run(args);
    ASSERT_EQ(empty.outcome.code, 0u);
    const std::string expectedStart = "{\"path\":\"" + (folder_.Path() / "empty").string() + "\",\"parent\":\"" +
                                      folder_.Path().string() + "\",\"roots\":[\"" + home_.string() + "\",\"/\"";
    // Just the start is compared, since more roots may follow "/" depending on the machine. The
    // search below picks up again at the bracket that closes the list.
    EXPECT_EQ(empty.json.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(empty.json.find("],\"favorites\":[],\"recent\":[],\"limited\":false,\"total\":0,\"page\":0,"
                              "\"entries\":[]}"),
              std::string::npos)
        << empty.json;
    // The root has nothing above it and names itself as its parent.
    const Listing root = List("/");
    EXPECT_EQ(*root.Member("parent").String(), "/");
}

TEST_F(FileBrowserQuery, AListingStopsAfterFiftyThousandEntries)
{
    const fs::path media = folder_.Path() / "many";
    fs::create_directories(media);
    // Exactly at the limit the listing is still complete, so limited stays false. One more file
    // turns it on while the total remains 50'000, which means total counts the entries taken in
    // and not those on disk.
    TouchMany(media, 50'000, "f");
    const Listing exact = List(media);
    EXPECT_FALSE(*exact.Member("limited").Boolean());
    EXPECT_EQ(exact.Number("total"), 50'000);
    Touch(media / "one-more");
    const Listing over = List(media);
    EXPECT_TRUE(*over.Member("limited").Boolean());
    EXPECT_EQ(over.Number("total"), 50'000);
}

TEST_F(FileBrowserQuery, AnObservedFolderMarksFilesThatAppearedUntilTheHostSawThem)
{
    const fs::path media = folder_.Path() / "watched";
    const fs::path other = folder_.Path() / "other";
    fs::create_directories(media);
    fs::create_directories(other);
    Touch(media / "old.png");
    // The first listing under a key takes what it finds as already known, so old.png is not
    // unread. Later listings under that key are compared with this state.
    EXPECT_FALSE(Flag(List(media, 0, L"view").Entry("old.png"), "unread"));

    Touch(media / "new.png");
    fs::create_directories(media / "new folder");
    Listing listing = List(media, 0, L"view");
    EXPECT_TRUE(Flag(listing.Entry("new.png"), "unread"));
    EXPECT_TRUE(Flag(listing.Entry("new.png"), "flashing"));
    EXPECT_FALSE(Flag(listing.Entry("new folder"), "unread"));
    EXPECT_FALSE(Flag(listing.Entry("old.png"), "unread"));
    // A view without a key, or another key, marks nothing.
    EXPECT_FALSE(Flag(List(media).Entry("new.png"), "unread"));
    // The key "second" is new here, so new.png belongs to its starting state and is not marked,
    // although "view" still has it as unread.
    EXPECT_FALSE(Flag(List(media, 0, L"second").Entry("new.png"), "unread"));
    // Still unread until the host names it as seen.
    EXPECT_TRUE(Flag(List(media, 0, L"view").Entry("new.png"), "unread"));
    const std::u16string text = U16(media);
    const std::u16string seenPath = U16(media / "new.png");
    // The null element is deliberate: the count of 2 includes it, and the query has to pass over
    // it and still handle the real path.
    const char16_t* const seen[] = {seenPath.c_str(), nullptr};
    auto args = Args(text);
    const std::u16string key = u"view";
    args.observerKey = key.c_str();
    args.seenPaths = seen;
    args.seenPathCount = 2;
    // The listing that reports the path as seen already shows it as read; no further query is
    // needed.
    EXPECT_FALSE(Flag(Run(args).Entry("new.png"), "unread"));
    EXPECT_FALSE(Flag(List(media, 0, L"view").Entry("new.png"), "unread"));

    // A deleted file is forgotten, so it is new again when it comes back.
    fs::remove(media / "new.png");
    // The listing is called for its effect: it has to run while the file is gone for the observer
    // to forget it. Without it, removing and recreating the file between two listings would not
    // show the deletion.
    List(media, 0, L"view");
    Touch(media / "new.png");
    EXPECT_TRUE(Flag(List(media, 0, L"view").Entry("new.png"), "unread"));

    // Another folder under the same key starts over; so does a released key.
    List(other, 0, L"view");
    // Created while "view" observes the other folder. Going back to media takes a new starting
    // state that already contains later.png.
    Touch(media / "later.png");
    EXPECT_FALSE(Flag(List(media, 0, L"view").Entry("later.png"), "unread"));
    Touch(media / "latest.png");
    auto release = Args(text);
    release.observerKey = key.c_str();
    // Operation 3 releases the key and answers with an empty object instead of a listing.
    release.operation = 3;
    const Listing released = Run(release);
    EXPECT_EQ(released.outcome.code, 0u);
    EXPECT_EQ(released.json, "{}");
    EXPECT_FALSE(Flag(List(media, 0, L"view").Entry("latest.png"), "unread"));
}

TEST_F(FileBrowserQuery, ASixtyFifthObserverIsRefusedUntilOneIsReleased)
{
    const fs::path media = folder_.Path();
    // One folder under 64 keys uses up the limit, so it is keys that are counted, not folders.
    for (int i = 0; i < 64; ++i)
    {
        const std::wstring key = L"view-" + std::to_wstring(i);
        ASSERT_EQ(List(media, 0, key.c_str()).outcome.code, 0u) << i;
    }
    const Listing refused = List(media, 0, L"one too many");
    EXPECT_EQ(refused.outcome.code, 1u);
    EXPECT_EQ(refused.outcome.message, L"Close another File Browser before opening this folder.");
    // A key that is already held keeps working at the limit, and a listing without a key needs no
    // place at all.
    EXPECT_EQ(List(media, 0, L"view-7").outcome.code, 0u);
    EXPECT_EQ(List(media).outcome.code, 0u);
    const std::u16string key = u"view-7";
    auto release = Args(U16(media));
    const std::u16string text = U16(media);
    // The record was built from a temporary string that is gone by now, so folder has to be
    // pointed at text, which lives to the end of the test.
    release.folder = text.c_str();
    release.observerKey = key.c_str();
    release.operation = 3;
    ASSERT_EQ(Run(release).outcome.code, 0u);
    EXPECT_EQ(List(media, 0, L"one too many").outcome.code, 0u);
}

TEST_F(FileBrowserQuery, FavouritesToggleAndRecentFoldersMoveToTheFront)
{
    const fs::path first = folder_.Path() / "first";
    const fs::path second = folder_.Path() / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    const std::u16string firstText = U16(first);
    const std::u16string secondText = U16(second);
    // Passing an empty string literal is fine: the temporary it creates lives until act returns,
    // and the record is not used after that.
    auto act = [&](const std::u16string& folder, std::uint32_t operation)
    {
        auto args = Args(folder);
        args.operation = operation;
        return Run(args);
    };
    EXPECT_EQ(act(firstText, 1).Paths("favorites"), (std::vector<std::string>{first.string()}));
    // Operation 1 adds a folder at the front when it is not yet a favourite and removes it when it
    // is, so the second call for the same folder leaves just the first one.
    EXPECT_EQ(act(secondText, 1).Paths("favorites"), (std::vector<std::string>{second.string(), first.string()}));
    EXPECT_EQ(act(secondText, 1).Paths("favorites"), (std::vector<std::string>{first.string()}));

    act(firstText, 2);
    act(secondText, 2);
    // Operation 2 records a folder as opened. first was recorded before, and it moves to the front
    // without appearing twice.
    const Listing recent = act(firstText, 2);
    EXPECT_EQ(recent.Paths("recent"), (std::vector<std::string>{first.string(), second.string()}));
    // The lists live in the settings.
    Core::SettingValue stored;
    ASSERT_TRUE(session_->CoreSession()->GetSettingValue(L"fileBrowser.recent.SettingsCatalog", stored).Succeeded());
    EXPECT_EQ(stored.textValue, L"[\"" + first.wstring() + L"\",\"" + second.wstring() + L"\"]");

    // Without a folder the most recent folder is listed while it opens, else home;
    // an action without a folder only lists.
    EXPECT_EQ(*act(u"", 1).Member("path").String(), first.string());
    // Had the action applied to the folder that was listed, first would have been toggled off by
    // now.
    EXPECT_EQ(act(u"", 1).Paths("favorites"), (std::vector<std::string>{first.string()}));
    // With the most recent folder gone the listing goes to home, even though second is still in
    // the recent list and still exists.
    fs::remove(first);
    EXPECT_EQ(*act(u"", 0).Member("path").String(), home_.string());

    // A stored value that is not an array lists as empty and the next toggle starts anew.
    ASSERT_TRUE(session_->CoreSession()
                    ->ApplySettingsAtomically({Core::SettingSnapshot{L"fileBrowser.favorites.SettingsCatalog",
                                                                     Core::SettingValue::Text(L"{\"a\":1}")}},
                                              {})
                    .Succeeded());
    EXPECT_TRUE(act(secondText, 0).Paths("favorites").empty());
    // The toggle replaces the unusable value with a list holding second alone; the earlier
    // favourite is not recovered.
    EXPECT_EQ(act(secondText, 1).Paths("favorites"), (std::vector<std::string>{second.string()}));
}

TEST_F(FileBrowserQuery, UnusableRequestsAreRefusedWithTheirOwnMessages)
{
    const std::u16string longFolder = u"/" + std::u16string(32'768, u'a');
    const std::u16string longSearch(1'025, u's');
    const std::u16string longKey(129, u'k');
    const std::u16string fine = U16(folder_.Path());
    const std::u16string relative = u"relative/folder";
    const std::u16string missing = U16(folder_.Path() / "missing");
    const std::u16string file = U16(folder_.Path() / "file.png");
    Touch(folder_.Path() / "file.png");
    // Pointers, so that null can mean that the field stays null in the record. The strings they
    // refer to are locals above and outlive the loop.
    struct Case
    {
        const char* label;
        const std::u16string* folder;
        const std::u16string* search;
        const std::u16string* key;
        const wchar_t* message;
    };
    const wchar_t* tooLong = L"The folder path or search is too long.";
    const wchar_t* cannotOpen = L"This folder could not be opened. Check access or choose another folder.";
    const Case cases[] = {
        {"long folder", &longFolder, nullptr, nullptr, tooLong}, {"long search", &fine, &longSearch, nullptr, tooLong},
        {"long key", &fine, nullptr, &longKey, tooLong},         {"relative", &relative, nullptr, nullptr, cannotOpen},
        {"missing", &missing, nullptr, nullptr, cannotOpen},     {"a file", &file, nullptr, nullptr, cannotOpen},
    };
    for (const Case& item : cases)
    {
        auto args = Args(*item.folder);
        args.search = item.search == nullptr ? nullptr : item.search->c_str();
        args.observerKey = item.key == nullptr ? nullptr : item.key->c_str();
        const Listing listing = Run(args);
        EXPECT_EQ(listing.outcome.code, 1u) << item.label;
        EXPECT_EQ(listing.outcome.message, item.message) << item.label;
    }
    // With the slash this is 32'768 units, one fewer than longFolder. The different message shows
    // that it passed the length check and failed at opening the folder.
    const std::u16string justFitting = u"/" + std::u16string(32'767, u'a');
    EXPECT_EQ(Run(Args(justFitting)).outcome.message, cannotOpen);
}

// A new file flashes for ten seconds after the listing that found it, and stays unread
// after that until the host has seen it.
TEST(FileBrowserObserver, ANewFileFlashesForTenSecondsAndThenStaysUnread)
{
    Orvex::Tests::TemporaryFolder folder;
    const fs::path media = folder.Path() / "watched";
    fs::create_directories(media);
    Touch(media / "old.png");
    // Written in full because the fixture above has the same name and would be found first.
    Orvex::Native::Runtime::FileBrowserQuery query;
    query.folder = Core::Paths::ToWideText(media);
    FileBrowserObservation observation;
    // Running this is itself a query that updates the observation, so the sequence of calls below
    // matters as much as the names passed in.
    const auto flags = [&](std::string_view name)
    {
        Listing listing;
        Core::Text::TryWideToUtf8(BrowseFiles(query, L"[]", L"[]", &observation), listing.json);
        std::wstring error;
        EXPECT_TRUE(Core::Security::ParseJson(listing.json, listing.document, error, 1 << 20));
        return std::pair{Flag(listing.Entry(name), "unread"), Flag(listing.Entry(name), "flashing")};
    };
    EXPECT_EQ(flags("old.png"), std::pair(false, false));
    Touch(media / "new.png");
    EXPECT_EQ(flags("new.png"), std::pair(true, true));
    const std::wstring path = Core::Paths::ToWideText(media / "new.png");
    ASSERT_TRUE(observation.newPaths.contains(path));
    // The moment at which the listing above first noticed the file, used as the fixed point for
    // the ages below.
    const auto found = observation.newPaths[path];
    const struct
    {
        std::chrono::milliseconds age;
        bool flashing;
    } ages[] = {{std::chrono::milliseconds(9'000), true},
                {std::chrono::milliseconds(10'000), false},
                {std::chrono::milliseconds(60'000), false}};
    for (const auto& row : ages)
    {
        // Moves the recorded moment back instead of sleeping. It is computed from found, so the
        // ages do not add up over the rows. Ten seconds exactly no longer flashes, while the 9'000
        // row leaves a second for the listing itself to run.
        observation.newPaths[path] = found - row.age;
        EXPECT_EQ(flags("new.png"), std::pair(true, row.flashing)) << row.age.count();
    }
}

TEST(FileBrowserSession, WithoutTheCoreTheBrowserIsUnavailable)
{
    // Empty tables start no core. The query then returns an error result on a direct call, without
    // a runtime handle being involved.
    ApplicationSession session({}, ApplicationSessionTables{});
    ASSERT_EQ(session.CoreSession(), nullptr);
    std::wstring json;
    const RuntimeResult result = session.QueryFileBrowser(Orvex::Native::Runtime::FileBrowserQuery{}, 0, json);
    EXPECT_EQ(result.code, RuntimeCode::Closing);
    EXPECT_EQ(result.message, L"File Browser is unavailable.");
}

TEST(FileBrowserText, QuoteEscapesTheUtf8BytesAndRefusesNonScalars)
{
    struct Case
    {
        std::wstring text;
        std::string quoted;
    };
    const Case cases[] = {
        {L"plain/path", "\"plain/path\""},
        {L"a\"b\\c", "\"a\\\"b\\\\c\""},
        {L"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {std::wstring(1, wchar_t(1)) + L"\x1f", "\"\\u0001\\u001f\""},
        {L"\u00e9\U0001F600\x7f", "\"\xc3\xa9\xf0\x9f\x98\x80\x7f\""},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(Quote(item.text), item.quoted);
    }
    // 0xD800 is a lone surrogate and 0x110000 is one past the last code point, so neither has a
    // UTF-8 form. Both fit here because wchar_t is 32 bits wide on Linux.
    EXPECT_THROW(Quote(std::wstring(1, wchar_t(0xD800))), std::invalid_argument);
    EXPECT_THROW(Utf8(std::wstring(1, wchar_t(0x110000))), std::invalid_argument);
}

} // namespace
