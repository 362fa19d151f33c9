/*
 * Exercises the store that keeps broadcast create details in one XML file, both through its calls
 * and by reading and writing the file's bytes directly. The fixture opens the store on a path in a
 * temporary folder; the tests then save or place a document, call the store, and compare the
 * loaded records and the file. Saved details, pending forms and remembered form defaults share
 * that file but are looked up separately. A refused call must leave the document byte for byte as
 * it was, so such calls are followed by a comparison of the file.
 */
#include "runtime/core/persistence/BroadcastDraftStore.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::TemporaryFolder;

constexpr const char* kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<broadcastCreateDrafts version=\"3\">\n";
// No line feed follows the closing tag; a document that has one there is refused.
constexpr const char* kEnd = "</broadcastCreateDrafts>";

std::string ReadText(const std::filesystem::path& path)
{
    // Binary mode leaves line endings alone for the byte comparisons. A file that cannot be opened
    // reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    // Replaces the whole content. The parent folder has to exist, so tests that write before any
    // save create it first.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::uint64_t Inode(const std::filesystem::path& path)
{
    // A file written under a temporary name and renamed into place has a new inode number, so an
    // unchanged number indicates that it was not replaced. A failed stat gives 0.
    struct stat status{};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// One profile block as the writer lays it out, with `liveAds` left out when empty.
std::string Profile(const std::string& id, const std::string& title = "T", const std::string& liveAds = "none",
                    const std::string& remember = "false")
{
    // The values go in unescaped, so a caller can pass entities or malformed text.
    std::string block = "  <profile>\n    <outputProfileId>" + id + "</outputProfileId>\n    <rememberForNext>" +
                        remember + "</rememberForNext>\n    <title>" + title +
                        "</title>\n    <description></description>\n    <tagsOrKeywords></tagsOrKeywords>\n"
                        "    <privacyStatus>unlisted</privacyStatus>\n    <categoryId></categoryId>\n"
                        "    <madeForKids>false</madeForKids>\n    <latency>normal</latency>\n";
    if (!liveAds.empty())
    {
        block += "    <liveAds>" + liveAds + "</liveAds>\n";
    }
    return block + "    <enableDvr>true</enableDvr>\n    <is360Video>false</is360Video>\n"
                   "    <scheduledStartUtc></scheduledStartUtc>\n    <thumbnailFilePath></thumbnailFilePath>\n"
                   "  </profile>\n";
}

class BroadcastDraftStoreTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(store.Open(file).Succeeded()); }

    BroadcastCreateDefaultsRecord LoadOk(const std::wstring& key)
    {
        BroadcastCreateDefaultsRecord record;
        // A fatal assertion cannot be used in a function that returns a value, so a failed load is
        // reported here and the test goes on.
        EXPECT_TRUE(store.Load(key, record).Succeeded());
        return record;
    }

    // Must stay ahead of file, which is built from it. Members are destroyed in reverse order, so
    // the folder also outlives the store.
    TemporaryFolder folder;
    std::filesystem::path file = folder.Path() / "Temp" / "Broadcasts" / "broadcast-create-details.xml";
    BroadcastCreateDraftStore store;
};

TEST_F(BroadcastDraftStoreTest, WritesTheDocumentByteForByteAndReadsItBack)
{
    BroadcastCreateDefaultsRecord record;
    record.title = L"A & B <live> \"quoted\" 'single'";
    // Covers a carriage return with its line feed, which must survive, and characters of two and
    // four UTF-8 bytes: U+1F600 becomes F0 9F 98 80.
    record.description = L"line one\r\nline two \u00e9\U0001F600";
    record.tagsOrKeywords = L"x,y";
    record.privacyStatus = L"public";
    record.categoryId = L"22";
    record.madeForKids = true;
    record.latency = L"low";
    record.liveAds = L"high";
    record.enableDvr = false;
    record.is360Video = true;
    record.scheduledStartUtc = L"2026-12-19T12:00:00Z";
    record.thumbnailFilePath = L"/pictures/thumb.png";
    record.rememberForNext = true;
    record.hasSavedDetails = true; // never written
    ASSERT_TRUE(store.Save(L"outp_1", record).Succeeded());

    const std::string expected =
        std::string(kHeader) +
        "  <profile>\n    <outputProfileId>outp_1</outputProfileId>\n    <rememberForNext>true</rememberForNext>\n"
        "    <title>A &amp; B &lt;live&gt; &quot;quoted&quot; &apos;single&apos;</title>\n"
        "    <description>line one\r\nline two \xC3\xA9\xF0\x9F\x98\x80</description>\n"
        "    <tagsOrKeywords>x,y</tagsOrKeywords>\n    <privacyStatus>public</privacyStatus>\n"
        "    <categoryId>22</categoryId>\n    <madeForKids>true</madeForKids>\n    <latency>low</latency>\n"
        "    <liveAds>high</liveAds>\n    <enableDvr>false</enableDvr>\n    <is360Video>true</is360Video>\n"
        "    <scheduledStartUtc>2026-12-19T12:00:00Z</scheduledStartUtc>\n"
        "    <thumbnailFilePath>/pictures/thumb.png</thumbnailFilePath>\n  </profile>\n" +
        kEnd;
    EXPECT_EQ(ReadText(file), expected);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

    const BroadcastCreateDefaultsRecord loaded = LoadOk(L"outp_1");
    EXPECT_EQ(loaded, record);
    EXPECT_FALSE(loaded.hasPendingForm);

    // A key with no entry loads successfully with default values; hasSavedDetails is what tells it
    // from a stored entry.
    const BroadcastCreateDefaultsRecord other = LoadOk(L"outp_2");
    EXPECT_EQ(other, BroadcastCreateDefaultsRecord{});
    EXPECT_EQ(other.privacyStatus, L"unlisted");
    EXPECT_EQ(other.latency, L"normal");
    EXPECT_EQ(other.liveAds, L"none");
    EXPECT_TRUE(other.enableDvr);
}

TEST_F(BroadcastDraftStoreTest, ReadsEmptyAndOlderDocuments)
{
    EXPECT_FALSE(LoadOk(L"a").hasSavedDetails); // no file
    std::filesystem::create_directories(file.parent_path());
    // A file of zero bytes counts as having no drafts, unlike text that does not parse.
    WriteText(file, "");
    EXPECT_FALSE(LoadOk(L"a").hasSavedDetails);
    WriteText(file, std::string(kHeader) + kEnd);
    EXPECT_FALSE(LoadOk(L"a").hasSavedDetails);

    // A profile written before the ad mode existed, with a blank title.
    WriteText(file, std::string(kHeader) + Profile("a", "  ", "") + kEnd);
    // The missing liveAds element falls back to none, and the title keeps its two spaces instead
    // of being trimmed.
    const BroadcastCreateDefaultsRecord record = LoadOk(L"a");
    EXPECT_TRUE(record.hasSavedDetails);
    EXPECT_EQ(record.liveAds, L"none");
    EXPECT_EQ(record.title, L"  ");
}

TEST_F(BroadcastDraftStoreTest, RefusesEveryOtherDocumentAndNeverOverwritesIt)
{
    std::string many = kHeader;
    for (int i = 0; i < 1025; ++i)
    {
        many += Profile("p" + std::to_string(i));
    }
    many += kEnd;
    std::string swapped = Profile("a");
    const std::string madeForKids = "    <madeForKids>false</madeForKids>\n";
    const std::string latency = "    <latency>normal</latency>\n";
    // The two elements are neighbours in Profile, so replacing their combined length with the
    // reversed pair swaps them and changes nothing else.
    swapped.replace(swapped.find(madeForKids), madeForKids.size() + latency.size(), latency + madeForKids);

    // Each entry departs from a valid document in its own way, so a failure points to one rule. In
    // the extra element row, 12 is the length of the opening line (two spaces, nine characters of
    // tag, one line feed), so the new element lands right after it. C0 80 is an overlong encoding,
    // which UTF-8 forbids.
    const std::vector<std::pair<const char*, std::string>> documents = {
        {"line feed after the root", std::string(kHeader) + Profile("a") + kEnd + "\n"},
        {"other header", "<?xml version=\"1.0\"?>\n<broadcastCreateDrafts version=\"3\">\n" + Profile("a") + kEnd},
        {"version 2", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<broadcastCreateDrafts version=\"2\">\n" + Profile("a") + kEnd},
        {"no root end", std::string(kHeader) + Profile("a")},
        {"capital True", std::string(kHeader) + Profile("a", "T", "none", "True") + kEnd},
        {"spaces around true", std::string(kHeader) + Profile("a", "T", "none", " true") + kEnd},
        {"numeric reference", std::string(kHeader) + Profile("a", "&#65;") + kEnd},
        {"bare ampersand", std::string(kHeader) + Profile("a", "A & B") + kEnd},
        {"unknown entity", std::string(kHeader) + Profile("a", "&nbsp;") + kEnd},
        {"unknown ad mode", std::string(kHeader) + Profile("a", "T", "ultra") + kEnd},
        {"empty output id", std::string(kHeader) + Profile("") + kEnd},
        {"same output twice", std::string(kHeader) + Profile("a") + Profile("a", "U") + kEnd},
        {"elements out of order", std::string(kHeader) + swapped + kEnd},
        {"element missing", std::string(kHeader) + "  <profile>\n    <outputProfileId>a</outputProfileId>\n  </profile>\n" + kEnd},
        {"extra element", std::string(kHeader) + Profile("a").insert(12, "<x>1</x>") + kEnd},
        {"text in the body", std::string(kHeader) + "text" + Profile("a") + kEnd},
        {"another element in the body", std::string(kHeader) + "<other/>" + kEnd},
        {"not UTF-8", std::string(kHeader) + Profile("a", "\xC0\x80") + kEnd},
        {"1,025 profiles", many},
    };
    std::filesystem::create_directories(file.parent_path());
    for (const auto& [name, document] : documents)
    {
        WriteText(file, document);
        BroadcastCreateDefaultsRecord record;
        const CoreResult loaded = store.Load(L"a", record);
        EXPECT_EQ(loaded.code, CoreErrorCode::StorageFailed) << name;
        EXPECT_EQ(loaded.message, L"Saved broadcast details have an invalid format.") << name;
        EXPECT_FALSE(record.hasSavedDetails) << name;
        // Calls that would change the file must fail too: writing back only what could be
        // understood would lose the rest.
        EXPECT_TRUE(store.Save(L"b", {}).Failed()) << name;
        EXPECT_TRUE(store.Delete(L"a").Failed()) << name;
        EXPECT_TRUE(store.RetainProfiles({}).Failed()) << name;
        EXPECT_EQ(ReadText(file), document) << name;
    }

    // 1,024 entries read; a 1,025th is not written.
    many = kHeader;
    for (int i = 0; i < 1024; ++i)
    {
        many += Profile("p" + std::to_string(i));
    }
    many += kEnd;
    WriteText(file, many);
    EXPECT_TRUE(LoadOk(L"p1023").hasSavedDetails);
    // The key is not among p0 to p1023, so saving it would need entry 1,025. This limit has its
    // own message, unlike an oversized document on reading.
    EXPECT_EQ(store.Save(L"new", {}).message, L"Too many broadcast details are saved.");
    EXPECT_EQ(ReadText(file), many);
}

TEST_F(BroadcastDraftStoreTest, SubmittedFormsAreMarkedPendingUntilSaved)
{
    BroadcastCreateDefaultsRecord form;
    form.title = L"Form";
    form.rememberForNext = true;
    BroadcastCreateDefaultsRecord a = form;
    a.title = L"For A";
    // The map holds one form per output, and the last argument is the form as a whole. With
    // rememberForNext set, an output's form is kept both as its pending entry and as its
    // remembered default.
    ASSERT_TRUE(store.SaveForm({{L"a", a}, {L"b", form}}, form).Succeeded());

    BroadcastCreateDefaultsRecord loaded = LoadOk(L"a");
    EXPECT_TRUE(loaded.hasSavedDetails);
    EXPECT_TRUE(loaded.hasPendingForm);
    EXPECT_EQ(loaded.title, L"For A");
    // The pending copy has the flag cleared although the submitted form had it set; the remembered
    // default keeps it.
    EXPECT_FALSE(loaded.rememberForNext);
    BroadcastCreateDefaultsRecord defaults;
    ASSERT_TRUE(store.LoadFormDefaults(L"a", defaults).Succeeded());
    EXPECT_TRUE(defaults.hasSavedDetails);
    EXPECT_FALSE(defaults.hasPendingForm);
    EXPECT_EQ(defaults.title, L"For A");
    EXPECT_TRUE(defaults.rememberForNext);
    // Without an output id, the defaults of the whole form come back.
    ASSERT_TRUE(store.LoadFormDefaults(L"", defaults).Succeeded());
    EXPECT_EQ(defaults.title, L"Form");

    // loaded still has hasPendingForm set, but Save stores a plain entry, so the mark is gone on
    // the next load. The pending form of b is not affected.
    ASSERT_TRUE(store.Save(L"a", loaded).Succeeded());
    loaded = LoadOk(L"a");
    EXPECT_TRUE(loaded.hasSavedDetails);
    EXPECT_FALSE(loaded.hasPendingForm);
    EXPECT_TRUE(LoadOk(L"b").hasPendingForm);

    // A form not to remember removes every remembered default, the whole-form one too.
    form.rememberForNext = false;
    ASSERT_TRUE(store.SaveForm({{L"c", form}}, form).Succeeded());
    for (const wchar_t* key : {L"", L"a", L"b", L"c"})
    {
        ASSERT_TRUE(store.LoadFormDefaults(key, defaults).Succeeded());
        EXPECT_FALSE(defaults.hasSavedDetails) << key;
    }
    // Forgetting the defaults does not discard the form just submitted.
    EXPECT_TRUE(LoadOk(L"c").hasPendingForm);
}

TEST_F(BroadcastDraftStoreTest, RefusesBadFormsWithoutWriting)
{
    ASSERT_TRUE(store.Save(L"a", {}).Succeeded());
    const std::string before = ReadText(file);
    std::map<std::wstring, BroadcastCreateDefaultsRecord> tooMany;
    // 129 forms are refused with the same message key as none at all.
    for (int i = 0; i < 129; ++i)
    {
        tooMany[L"p" + std::to_wstring(i)] = {};
    }
    BroadcastCreateDefaultsRecord remember;
    remember.rememberForNext = true;
    // The prefixes form-pending: and form-defaults: are reserved, so an output id may not start
    // with them. In the rows with two forms the other one is acceptable, yet it must not be
    // written either: one bad id refuses the whole call.
    const std::vector<std::pair<std::map<std::wstring, BroadcastCreateDefaultsRecord>, const wchar_t*>> cases = {
        {{}, L"native.BroadcastCreateDraftStore.fab7a0888fb5"},
        {tooMany, L"native.BroadcastCreateDraftStore.fab7a0888fb5"},
        {{{L"ok", {}}, {L"form-pending:x", {}}}, L"native.08790dbd65cbac30"},
        {{{L"a", {}}, {L"form-defaults:x", {}}}, L"native.08790dbd65cbac30"},
        {{{L"", {}}}, L"native.08790dbd65cbac30"},
    };
    for (const auto& [forms, key] : cases)
    {
        const CoreResult result = store.SaveForm(forms, remember);
        EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument);
        EXPECT_EQ(result.messageKey, key);
        EXPECT_EQ(ReadText(file), before);
    }
}

TEST_F(BroadcastDraftStoreTest, DeleteAndRetainRewriteOnlyWhenSomethingGoes)
{
    BroadcastCreateDefaultsRecord form;
    // Setting the flag on the whole form is enough for an output to get remembered defaults, as
    // the check of c below shows.
    form.rememberForNext = true;
    ASSERT_TRUE(store.SaveForm({{L"a", {}}, {L"b", {}}, {L"c", {}}}, form).Succeeded());
    // Taken after the first write and compared after three calls that find nothing to remove.
    const std::uint64_t inode = Inode(file);
    ASSERT_TRUE(store.Delete(L"missing").Succeeded());
    ASSERT_TRUE(store.Delete(L"").Succeeded());
    ASSERT_TRUE(store.RetainProfiles({L"a", L"b", L"c"}).Succeeded());
    EXPECT_EQ(Inode(file), inode);

    // Leaving an output out of the keep set removes its pending entry and its remembered default
    // together, while c keeps both.
    ASSERT_TRUE(store.RetainProfiles({L"a", L"c"}).Succeeded());
    EXPECT_FALSE(LoadOk(L"b").hasSavedDetails);
    BroadcastCreateDefaultsRecord defaults;
    ASSERT_TRUE(store.LoadFormDefaults(L"b", defaults).Succeeded());
    EXPECT_FALSE(defaults.hasSavedDetails);
    ASSERT_TRUE(store.LoadFormDefaults(L"c", defaults).Succeeded());
    EXPECT_TRUE(defaults.hasSavedDetails);

    ASSERT_TRUE(store.Delete(L"a").Succeeded());
    EXPECT_FALSE(LoadOk(L"a").hasSavedDetails);
    EXPECT_TRUE(LoadOk(L"c").hasPendingForm);

    // Only the whole-form defaults survive an empty keep set; removing those too
    // removes the file instead of writing an empty document.
    ASSERT_TRUE(store.RetainProfiles({}).Succeeded());
    ASSERT_TRUE(store.LoadFormDefaults(L"", defaults).Succeeded());
    EXPECT_TRUE(defaults.hasSavedDetails);
    // This is the key of the whole-form defaults: the reserved prefix with no output id after it.
    ASSERT_TRUE(store.Delete(L"form-defaults:").Succeeded());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(store.Delete(L"x").Succeeded());
}

TEST_F(BroadcastDraftStoreTest, OpenStateAndArgumentsAreChecked)
{
    // SetUp has already opened the store, and a second Open is refused even for the same path.
    EXPECT_EQ(store.Open(file).messageKey, L"native.8b731e02e0ef22fd");
    BroadcastCreateDefaultsRecord record;
    EXPECT_EQ(store.Load(L"", record).messageKey, L"native.c7adfa9ddf7dd769");
    EXPECT_EQ(store.Save(L"", record).messageKey, L"native.BroadcastCreateDraftStore.12024dfbc24e");
    store.Close();
    EXPECT_FALSE(store.IsOpen());
    // Filled beforehand to show that a failed Load resets the record instead of leaving old values
    // in it.
    record.title = L"stale";
    const CoreResult closed = store.Load(L"a", record);
    EXPECT_EQ(closed.code, CoreErrorCode::NotOpen);
    EXPECT_EQ(closed.messageKey, L"native.432c613361648771");
    EXPECT_EQ(record.title, L"");
    EXPECT_EQ(store.Save(L"a", record).messageKey, L"native.BroadcastCreateDraftStore.77d6c7b33ac2");
    EXPECT_EQ(store.SaveForm({{L"a", record}}, record).messageKey, L"native.BroadcastCreateDraftStore.2fe9742bf0b7");
    EXPECT_EQ(store.Delete(L"a").messageKey, L"native.BroadcastCreateDraftStore.5f97e4a516e1");
    EXPECT_EQ(store.RetainProfiles({}).messageKey, L"native.BroadcastCreateDraftStore.eab5c39e6a5a");
    EXPECT_EQ(store.Open("").messageKey, L"native.1b93ff4bd16c8b4d");
    // Appending an empty component leaves a path that ends in a separator and has no file name,
    // which is refused like the empty path.
    EXPECT_EQ(store.Open(folder.Path() / "").messageKey, L"native.1b93ff4bd16c8b4d");
    EXPECT_TRUE(store.Open(file).Succeeded());
}

TEST_F(BroadcastDraftStoreTest, AFailedWriteKeepsTheOldFileAndNoTemporaryFile)
{
    ASSERT_TRUE(store.Save(L"a", {}).Succeeded());
    const std::string before = ReadText(file);
    BroadcastCreateDefaultsRecord bad;
    // A lone high surrogate has no UTF-8 form, so this title cannot be written, and the save has
    // to fail without replacing the existing file.
    bad.title = L"\xD800";
    EXPECT_EQ(store.Save(L"b", bad).message, L"Saved broadcast details contain invalid text.");
    EXPECT_EQ(ReadText(file), before);

    // A folder in the temporary file's place.
    std::filesystem::create_directories(file.string() + ".tmp/inside");
    // The folder in the way is not empty, so a plain file removal or rename cannot clear it. The
    // temporary file cannot be created, and the old document stays.
    const CoreResult failed = store.Save(L"b", {});
    EXPECT_EQ(failed.code, CoreErrorCode::StorageFailed);
    EXPECT_EQ(failed.message, L"Saved broadcast details could not be created.");
    EXPECT_EQ(ReadText(file), before);
}

} // namespace
