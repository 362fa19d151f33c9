// The stored sound effects documents and the bundled library manifest: what the
// writers emit, what the readers accept and which text each refusal carries.

#include "runtime/core/sound/SoundEffectsDocuments.h"
#include "runtime/core/sound/SoundEffectsLibrary.h"

#include "tests/core/support/N_SessionAssertions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace Orvex::Native::Core::SoundEffects
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;

// Expected for documents that can be read but whose content is refused, such as version 2, a
// bundled sound with another length or a pad id with a space. A number among the favourites also
// ends up here.
constexpr wchar_t kNotUpdated[] = L"sfx.native.library.de03edebc7";
// Expected here for a library document with an empty folder list.
constexpr wchar_t kLimit[] = L"sfx.native.library.d70f55d12f";
// Expected when a stored document has the wrong shape: invalid JSON, a missing member, a member of
// the wrong type or a length outside the range of the reader.
constexpr wchar_t kUnreadableSettings[] = L"sfx.native.library.22c0f9f17d.SoundEffectsLibrary.DecodeState";
// The counterpart for the manifest: invalid JSON or UTF-8, or a missing or wrongly typed member.
constexpr wchar_t kManifestUnreadable[] = L"sfx.native.library.9a9c8c0722";
// Covers both an absent manifest and one that is too large.
constexpr wchar_t kManifestMissing[] = L"sfx.native.library.5f6cec85cc";

// A bundled library folder of the test's own that it writes manifests into.
class BundledLibrary : public testing::Test
{
protected:
    // The process id and test name keep tests that run in parallel out of each other's folder. A
    // process id can be reused, so leftovers of an interrupted run are removed before the folder
    // is created. No manifest is written here, which the test for a missing one relies on.
    void SetUp() override
    {
        root_ = std::filesystem::temp_directory_path() /
                ("orvex-sfx-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // The stream is a temporary, so it is closed and flushed at the end of the statement, before a
    // reader opens the file. Opening truncates, so repeated calls in one test replace the earlier
    // manifest.
    void WriteManifest(const std::string& json) const
    {
        std::ofstream(root_ / "manifest.json", std::ios::binary) << json;
    }

    // Builds one sound object by plain concatenation without escaping, so arguments must already
    // be valid inside a JSON string. The backslash case therefore passes two backslashes, which
    // JSON reads as one. The defaults are values the reader accepts, so a case changes just the
    // member it is about.
    static std::string Entry(const std::string& id, const std::string& category, const std::string& file,
                             int duration = 900, const std::string& licence = "CC0-1.0")
    {
        return "{\"license_id\":\"" + licence + "\",\"category\":\"" + category + "\",\"relative_filename\":\"" +
               file + "\",\"id\":\"" + id + "\",\"display_name\":\"Sound " + id +
               "\",\"duration_ms\":" + std::to_string(duration) + "}";
    }

    // Joins the entries with commas and wraps them in the outer object. An empty list gives
    // {"version":3,"sounds":[]}, which is a valid manifest without sounds.
    static std::string Manifest(const std::vector<std::string>& entries)
    {
        std::string json = "{\"version\":3,\"sounds\":[";
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            json += (i == 0 ? "" : ",") + entries[i];
        }
        return json + "]}";
    }

    // Set in SetUp and deleted with its content in TearDown; tests pass it to ReadBundledLibrary,
    // which finds manifest.json directly inside.
    std::filesystem::path root_;
};

// A bundled state of two sounds, as ReadBundledLibrary builds it.
State Bundled()
{
    // The values matter to the decoding tests: a stored bundled sound must match one of these by
    // id, file and length. b_bell, for example, passes with bells/bell.wav and 800 but is refused
    // with 801. Pads are left empty, as after reading a manifest.
    State state;
    state.folders = {{L"unfiled", L"Unfiled"}, {L"category:Bells", L"Bells"}};
    state.sounds = {{L"b_bell", L"Bell", L"category:Bells", L"bells/bell.wav", 800, true, false},
                    {L"b_gong", L"Gong", L"category:Bells", L"bells/gong.wav", 2000, true, false}};
    return state;
}

// The arguments are raw JSON fragments. The version is inserted without quotes, so a case can pass
// 2, 1.0 or a quoted "1" and test number, notation and type separately.
std::wstring LibraryDocument(const std::wstring& sounds, const std::wstring& folders = L"{\"id\":\"unfiled\",\"name\":\"Unfiled\"},{\"id\":\"category:Bells\",\"name\":\"Bells\"}",
                             const std::wstring& version = L"1")
{
    return L"{\"version\":" + version + L",\"folders\":[" + folders + L"],\"sounds\":[" + sounds + L"]}";
}

// The name becomes "N " plus the id and the default folder is "unfiled", so a bundled sound
// written this way counts as renamed and moved. The length is a signed int so that -1 can be
// written.
std::wstring SoundJson(const std::wstring& id, const std::wstring& file, int duration, bool bundled,
                       const std::wstring& folder = L"unfiled")
{
    return L"{\"id\":\"" + id + L"\",\"name\":\"N " + id + L"\",\"folderId\":\"" + folder + L"\",\"file\":\"" + file +
           L"\",\"durationMilliseconds\":" + std::to_wstring(duration) + L",\"bundled\":" +
           (bundled ? L"true" : L"false") + L",\"removed\":false}";
}

// Compares whole strings, so member order, spacing and escaping are part of what is checked. A
// change of format has to be made on purpose in these literals.
TEST(SoundEffectsDocuments, WritersEmitCompactDocumentsInMemberOrder)
{
    State state;
    state.folders = {{L"unfiled", L"Unfiled"}};
    // A list without elements is written as [] and not left out, which matters because the
    // collection reader refuses a document that lacks a list such as favourites.
    EXPECT_EQ(EncodeLibrary(state), L"{\"version\":1,\"folders\":[{\"id\":\"unfiled\",\"name\":\"Unfiled\"}],\"sounds\":[]}");

    // The name holds a quotation mark and a backslash, the characters that need escaping, and
    // removed is true so that both values of a flag appear in the output.
    state.sounds = {{L"s1", L"Say \"hi\" \\ now", L"unfiled", L"a b.wav", 1500, false, true}};
    state.pads = {{L"p1", L"Pad", L"s1", true, L"img"}};
    state.favourites = {L"s1"};
    // Inserted with scene:x first, yet expected with guest:in first: bindings are written sorted
    // by context, so the order of insertion does not change the document.
    state.transitionSounds = {{L"scene:x", L"s1"}, {L"guest:in", L"s1"}};
    const std::wstring sound = L"{\"id\":\"s1\",\"name\":\"Say \\\"hi\\\" \\\\ now\",\"folderId\":\"unfiled\",\"file\":"
                               L"\"a b.wav\",\"durationMilliseconds\":1500,\"bundled\":false,\"removed\":true}";
    EXPECT_EQ(EncodeLibrary(state),
              L"{\"version\":1,\"folders\":[{\"id\":\"unfiled\",\"name\":\"Unfiled\"}],\"sounds\":[" + sound + L"]}");
    const std::wstring pads = L"\"pads\":[{\"id\":\"p1\",\"name\":\"Pad\",\"soundId\":\"s1\",\"loop\":true,\"imageFile\":\"img\"}]";
    const std::wstring bindings = L"\"transitionSounds\":[{\"context\":\"guest:in\",\"soundId\":\"s1\"},{\"context\":"
                                  L"\"scene:x\",\"soundId\":\"s1\"}]";
    EXPECT_EQ(EncodeCollection(state), L"{\"version\":1," + pads + L",\"favourites\":[\"s1\"]," + bindings + L"}");
    // The view joins the library and the collection in one object and carries no version member,
    // unlike the two stored documents.
    const std::wstring view = L"{\"folders\":[{\"id\":\"unfiled\",\"name\":\"Unfiled\"}],\"sounds\":[" + sound + L"]," +
                              pads + L",\"favourites\":[\"s1\"]," + bindings + L"}";
    // EncodeView returns narrow text. Copying wide characters one by one into a std::string gives
    // the same bytes because the expected text is pure ASCII; a name with an accent would need
    // real UTF-8 conversion here.
    EXPECT_EQ(EncodeView(state), std::string(view.begin(), view.end()));

    // A quotation mark and a backslash come back as they were.
    State decoded;
    // Decodes against an empty bundled state. That works because s1 is not marked as bundled and
    // so needs no counterpart there.
    ASSERT_TRUE(Succeeds(DecodeState(State{}, EncodeLibrary(state), EncodeCollection(state), decoded)));
    EXPECT_EQ(decoded.sounds.at(0).name, L"Say \"hi\" \\ now");
    EXPECT_EQ(decoded.pads.at(0).imageFile, L"img");
    EXPECT_EQ(decoded.transitionSounds, state.transitionSounds);

    // 0xD800 is half of a surrogate pair and not a character, so it has no valid encoding. The
    // writer throws here, whereas the readers report refusals through CoreResult.
    state.sounds[0].name = std::wstring(1, static_cast<wchar_t>(0xD800));
    EXPECT_THROW(EncodeLibrary(state), std::invalid_argument);
}

// An empty string stands for a document that was not stored. The bundled state has no pads, so the
// ten found here are supplied by DecodeState.
TEST(SoundEffectsDocuments, WithoutStoredDocumentsTheStateIsTheBundledLibraryAndTenPads)
{
    State out;
    ASSERT_TRUE(Succeeds(DecodeState(Bundled(), L"", L"", out)));
    EXPECT_EQ(out.sounds.size(), 2u);
    EXPECT_EQ(out.folders.size(), 2u);
    // Asserted, not expected, because the next line reads index 9. Pad ids count from 1, so the
    // tenth pad is pad_default_10.
    ASSERT_EQ(out.pads.size(), 10u);
    EXPECT_EQ(out.pads[9].id, L"pad_default_10");
    EXPECT_TRUE(out.favourites.empty());
    EXPECT_TRUE(out.transitionSounds.empty());
}

// Runs one deviation at a time through DecodeState and checks the refusal key, so the cases also
// record which check catches which mistake.
TEST(SoundEffectsDocuments, DecodingRefusesDocumentsThatDoNotMatchTheBundledLibrary)
{
    const std::wstring bell = SoundJson(L"b_bell", L"bells/bell.wav", 800, true, L"category:Bells");
    // Leaves out imageFile on purpose: the case "pads without image files" decodes, which shows
    // that the member is optional, while an imageFile of the wrong type is refused.
    const std::wstring pads = L"\"pads\":[{\"id\":\"p1\",\"name\":\"P\",\"soundId\":\"\",\"loop\":false}]";
    struct Case
    {
        const char* what;
        std::wstring library;
        std::wstring collection;
        const wchar_t* key; // null: decodes
    };
    // Length has two limits with different keys. -1 and 3600001 fall outside the range of the
    // reader and make the document unreadable, while 60001 passes that range and is then refused
    // as content. File names of imported sounds must be plain names of at most 180 characters.
    const std::vector<Case> cases = {
        {"version 2", LibraryDocument(bell, L"{\"id\":\"unfiled\",\"name\":\"U\"}", L"2"), L"", kNotUpdated},
        {"version as text", LibraryDocument(bell, L"{\"id\":\"unfiled\",\"name\":\"U\"}", L"\"1\""), L"",
         kUnreadableSettings},
        {"version 1.0", LibraryDocument(L"", L"{\"id\":\"unfiled\",\"name\":\"U\"}", L"1.0"), L"", kUnreadableSettings},
        {"no folders", LibraryDocument(L"", L""), L"", kLimit},
        {"bundled sound renamed and moved", LibraryDocument(SoundJson(L"b_bell", L"bells/bell.wav", 800, true)), L"",
         nullptr},
        {"bundled sound of another length", LibraryDocument(SoundJson(L"b_bell", L"bells/bell.wav", 801, true)), L"",
         kNotUpdated},
        {"bundled sound of another file", LibraryDocument(SoundJson(L"b_bell", L"bells/gong.wav", 800, true)), L"",
         kNotUpdated},
        {"bundled sound the library lacks", LibraryDocument(SoundJson(L"b_horn", L"bells/bell.wav", 800, true)), L"",
         kNotUpdated},
        {"imported file in a folder", LibraryDocument(SoundJson(L"s1", L"sub/a.wav", 800, false)), L"", kNotUpdated},
        {"imported file named ..", LibraryDocument(SoundJson(L"s1", L"..", 800, false)), L"", kNotUpdated},
        {"imported file absolute", LibraryDocument(SoundJson(L"s1", L"/a.wav", 800, false)), L"", kNotUpdated},
        {"imported file of 180", LibraryDocument(SoundJson(L"s1", std::wstring(180, L'a'), 800, false)), L"", nullptr},
        {"imported file of 181", LibraryDocument(SoundJson(L"s1", std::wstring(181, L'a'), 800, false)), L"",
         kNotUpdated},
        {"sound without removed",
         LibraryDocument(L"{\"id\":\"s1\",\"name\":\"N\",\"folderId\":\"unfiled\",\"file\":\"a\","
                         L"\"durationMilliseconds\":1,\"bundled\":false}"),
         L"", kUnreadableSettings},
        {"bundled as a number",
         LibraryDocument(L"{\"id\":\"s1\",\"name\":\"N\",\"folderId\":\"unfiled\",\"file\":\"a\","
                         L"\"durationMilliseconds\":1,\"bundled\":0,\"removed\":false}"),
         L"", kUnreadableSettings},
        {"negative length", LibraryDocument(SoundJson(L"s1", L"a.wav", -1, false)), L"", kUnreadableSettings},
        {"length above 3600000", LibraryDocument(SoundJson(L"s1", L"a.wav", 3600001, false)), L"",
         kUnreadableSettings},
        {"length the state refuses", LibraryDocument(SoundJson(L"s1", L"a.wav", 60001, false)), L"", kNotUpdated},
        {"not JSON", L"{\"version\":1,", L"", kUnreadableSettings},
        {"pads without image files",
         L"", L"{\"version\":1," + pads + L",\"favourites\":[],\"transitionSounds\":[]}", nullptr},
        {"no favourites", L"", L"{\"version\":1," + pads + L",\"transitionSounds\":[]}", kUnreadableSettings},
        {"a favourite that is a number", L"",
         L"{\"version\":1," + pads + L",\"favourites\":[3],\"transitionSounds\":[]}", kNotUpdated},
        {"a collection of version 2", L"", L"{\"version\":2," + pads + L",\"favourites\":[],\"transitionSounds\":[]}",
         kNotUpdated},
        {"a context bound twice", L"",
         L"{\"version\":1," + pads +
             L",\"favourites\":[],\"transitionSounds\":[{\"context\":\"a\",\"soundId\":\"s\"},{\"context\":\"a\","
             L"\"soundId\":\"t\"}]}",
         kUnreadableSettings},
        {"a pad image that is a number", L"",
         L"{\"version\":1,\"pads\":[{\"id\":\"p1\",\"name\":\"P\",\"soundId\":\"\",\"loop\":false,\"imageFile\":1}],"
         L"\"favourites\":[],\"transitionSounds\":[]}",
         kUnreadableSettings},
        {"a pad the state refuses", L"",
         L"{\"version\":1,\"pads\":[{\"id\":\"p 1\",\"name\":\"P\",\"soundId\":\"\",\"loop\":false}],"
         L"\"favourites\":[],\"transitionSounds\":[]}",
         kNotUpdated},
    };
    for (const Case& c : cases)
    {
        State out;
        // A marker that shows whether a refused document wrote to the output.
        out.favourites = {L"kept"};
        const CoreResult result = DecodeState(Bundled(), c.library, c.collection, out);
        if (c.key == nullptr)
        {
            EXPECT_TRUE(Succeeds(result)) << c.what;
            continue;
        }
        EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidArgument, c.key)) << c.what;
        // The marker must survive, so DecodeState has to leave the output alone until both
        // documents are accepted. Callers can then keep their current state after a failure.
        EXPECT_EQ(out.favourites, std::vector<std::wstring>{L"kept"}) << c.what;
    }
}

// Shows that a stored library is not merged with the bundled one: b_bell and the folder
// category:Bells are missing from the document and do not come back.
TEST(SoundEffectsDocuments, AStoredLibraryReplacesTheBundledSoundsAndKeepsItsOwnNames)
{
    // b_gong repeats the bundled file and length, which it must, but carries another name and
    // folder.
    const std::wstring library =
        LibraryDocument(SoundJson(L"b_gong", L"bells/gong.wav", 2000, true) + L"," + SoundJson(L"s1", L"a.wav", 5, false),
                        L"{\"id\":\"unfiled\",\"name\":\"Inbox\"}");
    // The members "extra" and "future" are unknown to the reader and must be ignored. The sound
    // "gone" appears in a pad, a favourite and a binding without being in the library.
    const std::wstring collection = L"{\"version\":1,\"pads\":[{\"id\":\"p1\",\"name\":\"P\",\"soundId\":\"gone\","
                                    L"\"loop\":true,\"extra\":1}],\"favourites\":[\"gone\"],\"transitionSounds\":[{"
                                    L"\"context\":\"guest:in\",\"soundId\":\"gone\"}],\"future\":[]}";
    State out;
    ASSERT_TRUE(Succeeds(DecodeState(Bundled(), library, collection, out)));
    ASSERT_EQ(out.folders.size(), 1u);
    EXPECT_EQ(out.folders[0].name, L"Inbox");
    // Two, not three: b_gong and s1 from the document, without b_bell.
    ASSERT_EQ(out.sounds.size(), 2u);
    EXPECT_EQ(out.sounds[0].id, L"b_gong");
    // The stored name wins over the bundled name "Gong", so a rename by the user survives.
    EXPECT_EQ(out.sounds[0].name, L"N b_gong");
    EXPECT_EQ(out.sounds[0].folderId, L"unfiled");
    EXPECT_EQ(out.sounds[1].file, L"a.wav");
    EXPECT_FALSE(out.sounds[1].bundled);
    // References to sounds that are not there are read as they stand.
    ASSERT_EQ(out.pads.size(), 1u);
    EXPECT_EQ(out.pads[0].soundId, L"gone");
    EXPECT_TRUE(out.pads[0].loop);
    // The document has no imageFile for this pad, and the missing member reads as empty text.
    EXPECT_TRUE(out.pads[0].imageFile.empty());
    EXPECT_EQ(out.favourites, std::vector<std::wstring>{L"gone"});
    EXPECT_EQ(out.transitionSounds.at(L"guest:in"), L"gone");
}

// Folder ids are formed as "category:" plus the category, and sounds keep the order of the
// manifest.
TEST_F(BundledLibrary, TheManifestGivesOneFolderPerCategoryInOrderOfFirstUse)
{
    // Bells appears twice with Horns between, so a reader that compares just neighbouring entries
    // would create it twice. The lengths 60000 and 0 are accepted, the first being the longest
    // allowed.
    WriteManifest(Manifest({Entry("b1", "Bells", "bells/deep/b1.wav", 60000), Entry("h1", "Horns", "h1.wav", 0),
                            Entry("b2", "Bells", "bells/b2.wav")}));
    State out;
    ASSERT_TRUE(Succeeds(ReadBundledLibrary(root_, out)));
    // Three folders: the fixed "unfiled" one, which comes first without being in the manifest,
    // then Bells and Horns.
    ASSERT_EQ(out.folders.size(), 3u);
    EXPECT_EQ(out.folders[0].id, L"unfiled");
    EXPECT_EQ(out.folders[0].name, L"Unfiled");
    EXPECT_EQ(out.folders[1].id, L"category:Bells");
    EXPECT_EQ(out.folders[1].name, L"Bells");
    EXPECT_EQ(out.folders[2].id, L"category:Horns");
    ASSERT_EQ(out.sounds.size(), 3u);
    EXPECT_EQ(out.sounds[0].id, L"b1");
    EXPECT_EQ(out.sounds[0].name, L"Sound b1");
    EXPECT_EQ(out.sounds[0].file, L"bells/deep/b1.wav");
    EXPECT_EQ(out.sounds[0].durationMilliseconds, 60000u);
    EXPECT_EQ(out.sounds[2].folderId, L"category:Bells");
    EXPECT_TRUE(out.sounds[1].bundled);
    EXPECT_FALSE(out.sounds[1].removed);
    // Reading the manifest creates no pads; the defaults appear when DecodeState finds no stored
    // collection.
    EXPECT_TRUE(out.pads.empty());
}

// One bad entry refuses the manifest as a whole instead of being skipped.
TEST_F(BundledLibrary, ABrokenManifestEntryFailsTheWholeLibraryAndChangesNothing)
{
    struct Case
    {
        const char* what;
        std::string manifest;
        const wchar_t* key;
    };
    // The category limit follows from the folder id: "category:" has 9 characters, so 151 gives an
    // id of 160 and passes, while 152 gives 161 and is refused. The repeated id uses two different
    // files, so the id alone causes that refusal. The byte 0xff cannot occur in UTF-8.
    const std::vector<Case> cases = {
        {"another licence", Manifest({Entry("b1", "Bells", "b1.wav", 900, "CC-BY-4.0")}), kNotUpdated},
        {"a parent step", Manifest({Entry("b1", "Bells", "bells/../../b1.wav")}), kNotUpdated},
        {"an absolute path", Manifest({Entry("b1", "Bells", "/etc/b1.wav")}), kNotUpdated},
        {"a backslash", Manifest({Entry("b1", "Bells", "bells\\\\b1.wav")}), kNotUpdated},
        {"a category with a space", Manifest({Entry("b1", "Big Bells", "b1.wav")}), kNotUpdated},
        {"a category of 151", Manifest({Entry("b1", std::string(151, 'c'), "b1.wav")}), nullptr},
        {"a category of 152", Manifest({Entry("b1", std::string(152, 'c'), "b1.wav")}), kNotUpdated},
        {"a sound over a minute", Manifest({Entry("b1", "Bells", "b1.wav", 60001)}), kNotUpdated},
        {"a repeated id", Manifest({Entry("b1", "Bells", "b1.wav"), Entry("b1", "Bells", "b2.wav")}), kNotUpdated},
        {"no sounds member", "{\"version\":3}", kManifestUnreadable},
        {"a missing member", "{\"sounds\":[{\"license_id\":\"CC0-1.0\",\"category\":\"Bells\"}]}", kManifestUnreadable},
        {"a length as text",
         "{\"sounds\":[{\"license_id\":\"CC0-1.0\",\"category\":\"B\",\"relative_filename\":\"a\",\"id\":\"a\","
         "\"display_name\":\"A\",\"duration_ms\":\"9\"}]}",
         kManifestUnreadable},
        {"invalid UTF-8", "{\"sounds\":[\"\xff\"]}", kManifestUnreadable},
        {"not JSON", "[", kManifestUnreadable},
    };
    for (const Case& c : cases)
    {
        WriteManifest(c.manifest);
        State out;
        // Marks the output, as in the decoding test, to prove that a refused manifest leaves it
        // unchanged.
        out.favourites = {L"kept"};
        const CoreResult result = ReadBundledLibrary(root_, out);
        if (c.key == nullptr)
        {
            EXPECT_TRUE(Succeeds(result)) << c.what;
            continue;
        }
        EXPECT_TRUE(FailsWith(result, CoreErrorCode::InvalidArgument, c.key)) << c.what;
        EXPECT_EQ(out.favourites, std::vector<std::wstring>{L"kept"}) << c.what;
    }
}

TEST_F(BundledLibrary, AMissingOrOversizedManifestIsUnavailable)
{
    State out;
    // SetUp created the folder but no manifest, so this read meets a folder without the file.
    EXPECT_TRUE(FailsWith(ReadBundledLibrary(root_, out), CoreErrorCode::InvalidArgument, kManifestMissing));
    // Trailing spaces are valid after a JSON value, so the 2 MiB of padding leaves size as the one
    // reason to refuse. The 25 characters of the empty manifest push the file to 2097177 bytes.
    WriteManifest(Manifest({}) + std::string(2097152, ' '));
    EXPECT_TRUE(FailsWith(ReadBundledLibrary(root_, out), CoreErrorCode::InvalidArgument, kManifestMissing));
    // The same manifest without padding is accepted, which confirms that its content was not the
    // cause. With no sounds there are no categories, so "unfiled" is the single folder.
    WriteManifest(Manifest({}));
    ASSERT_TRUE(Succeeds(ReadBundledLibrary(root_, out)));
    EXPECT_EQ(out.folders.size(), 1u);
}

} // namespace
} // namespace Orvex::Native::Core::SoundEffects
