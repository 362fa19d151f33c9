// Speech models onto disk: ZIP extraction with its path rules and progress, the
// containment test, the staged swap, downloads from a loopback HTTPS server, installs,
// imports from folders, archives and files, and removal with its settings change.

#include "foundation/network/HttpClient.h"
#include "foundation/network/HttpTrust.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools/speech_test_support.h"
#include "tools/src/speech/SpeechModelLocations.h"
#include "tools/src/speech/SpeechModelTransfer.h"
#include "tools/src/speech/SpeechTranscriptionTool.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <thread>

namespace Orvex::Native::Tools::Speech
{
namespace
{

namespace fs = std::filesystem;
using Orvex::Tests::Network::CannedResponse;
using Orvex::Tests::Network::RecordedRequest;

// Entries in order: a name ending in "/" is a folder.
void WriteZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Truncating lets a test write the same path again, as the loop over bad names does, without
    // entries from the previous archive.
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    // Bound by reference on purpose: the sources below point into the caller's strings.
    for (const auto& [name, content] : entries)
    {
        if (!name.empty() && name.back() == '/')
        {
            ASSERT_GE(zip_dir_add(zip, name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // The final 0 tells libzip not to free the buffer. It does not copy it either and reads it
        // in zip_close, so the entries have to live until then.
        zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
        // On success the archive takes over the source, so it is not freed here.
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE), 0);
    }
    // The archive is written at this point, so a bad entry or a full disk may show up just now.
    ASSERT_EQ(zip_close(zip), 0);
}

// Runs an extraction that is never cancelled. It returns the progress reports in order and hands
// the status back through the parameter, so a test can check both.
std::vector<std::uint32_t> Extract(const fs::path& archive, const fs::path& destination, ToolStatus& status)
{
    std::vector<std::uint32_t> percents;
    std::atomic<bool> cancel{false};
    status = ExtractZipArchiveSafe(archive, destination, cancel,
                                   [&](std::uint32_t percent, std::wstring_view) { percents.push_back(percent); });
    return percents;
}

TEST(SpeechModelTransfer, ArchivesAreExtractedEntryByEntryWithinTheirFolder)
{
    Orvex::Tests::TemporaryFolder folder;
    ToolStatus status;
    // The reports fit 50 + 45 * done / total: with three entries that is 65, 80 and 95.
    WriteZip(folder.Path() / "three.zip", {{"a.txt", "1"}, {"sub/b.txt", "22"}, {"sub/c.bin", std::string(300000, 'x')}});
    EXPECT_EQ(Extract(folder.Path() / "three.zip", folder.Path() / "out", status),
              (std::vector<std::uint32_t>{65, 80, 95}));
    ASSERT_EQ(status.code, ToolStatusCode::Ok);
    EXPECT_EQ(fs::file_size(folder.Path() / "out" / "sub" / "c.bin"), 300000u);
    // The folder counts as an entry but sends no report. With four entries the first would be 61;
    // the files then give 72.5, 83.75 and 95, cut down to 72, 83 and 95.
    WriteZip(folder.Path() / "folder-first.zip", {{"d/", ""}, {"d/a", "1"}, {"d/b", "2"}, {"d/c", "3"}});
    EXPECT_EQ(Extract(folder.Path() / "folder-first.zip", folder.Path() / "out2", status),
              (std::vector<std::uint32_t>{72, 83, 95}));

    // A name that climbs out, one with a drive letter and one with a dot segment all get the same
    // refusal. An acceptable entry stands in front, so the check has to reach beyond the first
    // name.
    for (const char* unsafe : {"../x", "c:x", "a/./b"})
    {
        WriteZip(folder.Path() / "bad.zip", {{"ok.txt", "1"}, {unsafe, "2"}});
        Extract(folder.Path() / "bad.zip", folder.Path() / "bad", status);
        EXPECT_EQ(status.messageKey, L"native.103d56e1fffede96") << unsafe;
    }
    // This is where "../x" would have landed if it had been followed out of the "bad" folder.
    EXPECT_FALSE(fs::exists(folder.Path() / "x"));
    std::ofstream(folder.Path() / "not.zip") << "plain text, not an archive";
    Extract(folder.Path() / "not.zip", folder.Path() / "none", status);
    EXPECT_EQ(status.messageKey, L"native.a65526a2e0664efe");
    // A file of zero bytes gets a message of its own, different from that for text that is no
    // archive.
    std::ofstream(folder.Path() / "empty.zip");
    Extract(folder.Path() / "empty.zip", folder.Path() / "none", status);
    EXPECT_EQ(status.messageKey, L"native.f43e9703a5983cb1");
    // The flag is set before the call, so no entry needs to be reached for the cancel to count.
    // The empty progress callback is allowed.
    std::atomic<bool> canceled{true};
    EXPECT_EQ(ExtractZipArchiveSafe(folder.Path() / "three.zip", folder.Path() / "c", canceled, {}).code,
              ToolStatusCode::Canceled);
}

TEST(SpeechModelTransfer, PathRulesNamesAndContainment)
{
    // Covers climbing, absolute, dot and empty segments, a drive letter, the empty path and a
    // trailing slash.
    for (const wchar_t* unsafe : {L"../x", L"/abs", L"a/./b", L"a//b", L"c:x", L"", L"a/"})
    {
        EXPECT_FALSE(IsSafeRelativeArchivePath(unsafe)) << std::wstring(unsafe).size();
    }
    // In a POSIX path the backslash is an ordinary character, so this is a single name and not
    // three segments.
    EXPECT_TRUE(IsSafeRelativeArchivePath(L"a\\..\\b"));
    EXPECT_TRUE(IsSafeRelativeArchivePath(L"am/mdef"));
    // A slash at the end of the root makes no difference, and the next case shows that letter case
    // is ignored.
    EXPECT_TRUE(IsPathInsideRoot("/data/Models/x", "/data/Models/"));
    EXPECT_TRUE(IsPathInsideRoot("/DATA/models", "/data/Models"));
    // Containment goes by whole path components: sharing the first letters of a folder's name is
    // not enough. Dot segments are resolved before the comparison, as the line after this shows.
    EXPECT_FALSE(IsPathInsideRoot("/data/Modelsx", "/data/Models"));
    EXPECT_FALSE(IsPathInsideRoot("/data/Models/../other", "/data/Models"));
    EXPECT_FALSE(IsPathInsideRoot("", "/data"));
    // The working path lies beside its target and carries the process id, so two processes
    // importing the same model do not share one.
    const std::string staged = AtomicImportWritePath("/data/Models/m").string();
    EXPECT_TRUE(staged.starts_with("/data/Models/m." + std::to_string(::getpid()) + "."));
    EXPECT_TRUE(staged.ends_with(".importing"));
}

TEST(SpeechModelTransfer, AStagedFolderReplacesTheTargetOrTheOldOneComesBack)
{
    Orvex::Tests::TemporaryFolder folder;
    const fs::path root = folder.Path();
    const fs::path target = root / "model";
    fs::create_directories(target);
    std::ofstream(target / "old") << "old";
    fs::create_directories(root / "staging");
    std::ofstream(root / "staging" / "new") << "new";
    // The third argument is the root that the target has to lie in; the last check of this test
    // passes a target outside it.
    ASSERT_EQ(CommitDirectoryReplace(root / "staging", target, root).code, ToolStatusCode::Ok);
    EXPECT_TRUE(fs::exists(target / "new"));
    EXPECT_FALSE(fs::exists(target / "old"));
    // The old folder is kept under this name during the swap and has to be gone once the swap has
    // succeeded.
    EXPECT_FALSE(fs::exists(root / "model.replace-backup"));
    // A staging folder that cannot be moved in: the replaced folder is put back.
    const ToolStatus failed = CommitDirectoryReplace(root / "missing-staging", target, root);
    EXPECT_EQ(failed.messageKey, L"native.b2eb669497c05dae");
    // Still the folder from the first commit, which shows that the failed swap put back what it
    // had moved aside.
    EXPECT_TRUE(fs::exists(target / "new"));
    EXPECT_EQ(CommitDirectoryReplace(root / "staging", "/elsewhere/model", root).messageKey, L"native.a4bbb5f87e45d250");
}

// The catalog rows with the Fast English model served by the test's own server and a
// Smart model whose file must have a given digest.
SpeechCatalogSource ServedCatalog(const std::wstring& url, const std::wstring& smartDigest)
{
    // A copy, so the built-in rows stay as they are for other tests.
    auto catalog = std::make_shared<SpeechCatalogModels>(BuiltInSpeechCatalog().begin(), BuiltInSpeechCatalog().end());
    for (SpeechCatalogModel& model : *catalog)
    {
        if (model.id == L"fast-small-en-us-0-15")
        {
            model.downloadUrl = url;
            // The test packs this archive itself, so there is no fixed digest to compare it with.
            model.checksumSha256.clear();
        }
        // Applies to each Smart row except the bundled one, so SmartId may return any of them and
        // the test file still fits.
        if (model.engine == SpeechEngine::Smart && model.id != kBuiltInSmartModelId)
        {
            model.checksumSha256 = smartDigest;
        }
    }
    // The function owns a share of the catalog, so the reference it returns stays valid while a
    // copy of the function exists.
    return [catalog]() -> const SpeechCatalogModels& { return *catalog; };
}

// Gives each test a tool whose catalog points to a local HTTPS server and whose data root is a
// temporary folder. Downloads and imports go through the tool's public methods, and Listed reads
// the result from its model list.
class SpeechModelInstallTest : public testing::Test
{
protected:
    void SetUp() override
    {
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        // This setting and the trusted certificate below are not held by the tool, so TearDown has
        // to undo both before other tests run.
        Platform::Network::SetLoopbackAddressOnlyGuard(true);
        pki_ = Orvex::Tests::Network::MakeTestPki();
        // The server's certificate comes from this test authority, so without the added trust the
        // HTTPS download would fail.
        ASSERT_TRUE(Platform::Network::SetAdditionalTrustedCertificates(pki_.authorityPem));
        const Orvex::Tests::Network::TlsIdentity tls{pki_.serverCertificatePem, pki_.serverKeyPem};
        server_ = std::make_unique<Orvex::Tests::Network::TestHttpServer>(
            [this](const RecordedRequest&) {
                // Requests are answered while tests change the answer, so both sides take the
                // lock. The handler returns a copy and holds the lock no longer than that.
                std::lock_guard lock(mutex_);
                return answer_;
            },
            &tls);
        // The staged model as the archive the server hands out, two levels down.
        const fs::path model = Orvex::Tests::Speech::StagedFastModel();
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& entry : fs::recursive_directory_iterator(model))
        {
            if (entry.is_regular_file())
            {
                entries.push_back({"pack/en-us/" + entry.path().lexically_relative(model).string(),
                                   Orvex::Tests::Speech::ReadAll(entry.path())});
            }
        }
        WriteZip(folder_.Path() / "model.zip", entries);
        // Set without the lock, because the tool that sends requests is created further down.
        answer_.body = Orvex::Tests::Speech::ReadAll(folder_.Path() / "model.zip");
        // The port is known just after the server has started, so the server comes first, then
        // this address, then the catalog that holds it.
        url_ = L"https://127.0.0.1:" + std::to_wstring(server_->Port()) + L"/models/fast.zip";
        smartFile_ = folder_.Path() / "smart" / "weights.gguf";
        fs::create_directories(smartFile_.parent_path());
        // These three bytes match the digest passed to ServedCatalog below. The import test later
        // changes one of them to be refused.
        std::ofstream(smartFile_) << "abc";
        // A second file in the folder, so importing the folder has to pick the model and not
        // simply the first file.
        std::ofstream(folder_.Path() / "smart" / "readme.txt") << "not a model";
        tool_ = std::make_unique<SpeechTranscriptionTool>(
            OrvexRuntimeHandle{}, folder_.Path(),
            ServedCatalog(url_, L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }
    void TearDown() override
    {
        // The tool goes first, so no download is left that needs the server, and the server goes
        // before the trust in its certificate is withdrawn.
        tool_.reset();
        server_.reset();
        Platform::Network::SetAdditionalTrustedCertificates("");
        Platform::Network::SetLoopbackAddressOnlyGuard(false);
    }
    // Returns a copy of the row, or a default snapshot if the id is not listed; a mistyped id
    // therefore shows up as wrong values and not as an error.
    SpeechModelSnapshot Listed(std::wstring_view id) const
    {
        for (SpeechModelSnapshot& model : tool_->SnapshotModels())
        {
            if (model.id == id)
            {
                return model;
            }
        }
        return {};
    }
    // Takes the first Smart model that is not bundled, one of the rows that ServedCatalog gave the
    // test digest. The result is empty if there is none.
    std::wstring SmartId() const
    {
        for (const SpeechModelSnapshot& model : tool_->SnapshotModels())
        {
            if (model.engine == SpeechEngine::Smart && model.id != kBuiltInSmartModelId)
            {
                return model.id;
            }
        }
        return {};
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    Orvex::Tests::Network::TestPki pki_;
    // Declared before the lock and the answer its handler uses, so it would be destroyed after
    // them. TearDown resets it by hand for that reason.
    std::unique_ptr<Orvex::Tests::Network::TestHttpServer> server_;
    std::mutex mutex_;
    CannedResponse answer_;
    std::wstring url_;
    fs::path smartFile_;
    std::unique_ptr<SpeechTranscriptionTool> tool_;
};

TEST_F(SpeechModelInstallTest, AFastModelIsDownloadedExtractedAndUsable)
{
    SpeechModelSnapshot model;
    const ToolStatus installed = tool_->InstallModel(L"fast-small-en-us-0-15", model);
    ASSERT_EQ(installed.code, ToolStatusCode::Ok) << std::string(installed.message.begin(), installed.message.end());
    EXPECT_EQ(installed.messageKey, L"native.050e4757d10399b3");
    EXPECT_EQ(model.state, SpeechModelState::Installed);
    // The archive holds the model below "pack/en-us", so this passes just when those outer folders
    // have been stripped.
    EXPECT_TRUE(IsFastModelRoot(model.installedPath));
    EXPECT_TRUE(fs::exists(model.installedPath / "conf" / "model.conf")) << "only the inner model folder is kept";
    // Nothing but the model folder stays behind.
    for (const auto& entry : fs::directory_iterator(tool_->DataRoot() / "Models" / "Fast"))
    {
        EXPECT_EQ(entry.path(), model.installedPath);
    }
    EXPECT_TRUE(fs::is_empty(tool_->DataRoot() / "Downloads"));
    // The installed model transcribes.
    const fs::path wav = Orvex::Tests::Speech::SpeakToWav(folder_.Path(), "hello", {"this is a test"});
    // A second tool is needed because tool_ was given the temporary folder as its payload root,
    // which holds no speech engine.
    const SpeechTranscriptionTool engine(OrvexRuntimeHandle{}, Orvex::Tests::Speech::PayloadRoot());
    EXPECT_EQ(engine.RunVosk(0, model.installedPath, wav, folder_.Path() / "hello.srt").code, ToolStatusCode::Ok);

    // A canceled generation, and a server that refuses, leave the model as it was.
    EXPECT_EQ(tool_->InstallModel(L"fast-small-en-us-0-15", model, tool_->ModelOperationCancelGeneration() + 1).messageKey,
              L"native.ceb65e673dccfd1f.SpeechTranscriptionTool.context1");
    {
        std::lock_guard lock(mutex_);
        // Replaces the archive with a refusal. The install fails, yet the model listed afterwards
        // is the one from the first install.
        answer_ = CannedResponse{404, {}, "gone", 0, 0, false};
    }
    EXPECT_EQ(tool_->InstallModel(L"fast-small-en-us-0-15", model).messageKey, L"native.217f5e8faa9cf3cb");
    EXPECT_EQ(Listed(L"fast-small-en-us-0-15").state, SpeechModelState::Installed);
    EXPECT_TRUE(fs::is_empty(tool_->DataRoot() / "Downloads"));
}

TEST_F(SpeechModelInstallTest, ACanceledDownloadLeavesNoFileAndASecondInstallWaitsItsTurn)
{
    {
        std::lock_guard lock(mutex_);
        // Pieces of 4096 bytes with 20 ms between them give at most about 200 KB a second, slow
        // enough to catch the download under way.
        answer_.pieceBytes = 4096;
        answer_.pauseMilliseconds = 20;
    }
    // Written by the install thread and read after join, so it needs no lock.
    ToolStatus first;
    std::thread install([&] {
        SpeechModelSnapshot model;
        first = tool_->InstallModel(L"fast-small-en-us-0-15", model);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Some progress proves that the transfer has begun, so the calls below meet a running download
    // and not one about to start. The deadline keeps a failed start from hanging the test.
    while (Listed(L"fast-small-en-us-0-15").progressPercent < 2 && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Listed(L"fast-small-en-us-0-15").state, SpeechModelState::Downloading);
    SpeechModelSnapshot other;
    // Another model from a local file, so neither the id nor the network is in conflict: one model
    // operation at a time is allowed for the whole tool.
    const ToolStatus second = tool_->ImportModelFromPath(SmartId(), smartFile_, other);
    EXPECT_EQ(second.code, ToolStatusCode::Conflict);
    EXPECT_EQ(second.messageKey, L"native.SpeechTranscriptionTool.e35152ef08ee");
    EXPECT_EQ(tool_->RemoveModel(L"fast-small-en-us-0-15").messageKey, L"native.bcfec30732a1d56b");
    // Has to come before join, which would otherwise wait for the slow download to finish.
    EXPECT_EQ(tool_->CancelModelInstall().messageKey, L"native.135359364476c6c8");
    install.join();
    EXPECT_EQ(first.code, ToolStatusCode::Canceled);
    EXPECT_EQ(first.messageKey, L"native.ceb65e673dccfd1f");
    EXPECT_EQ(Listed(L"fast-small-en-us-0-15").state, SpeechModelState::NotInstalled);
    EXPECT_TRUE(fs::is_empty(tool_->DataRoot() / "Downloads"));
}

TEST_F(SpeechModelInstallTest, ImportsTakeTheModelOutOfFoldersArchivesAndFiles)
{
    // A folder whose model sits two levels down: only that folder is copied.
    const fs::path nested = folder_.Path() / "nested" / "one" / "two";
    // Creates the parents alone; the copy then makes the folder "two" itself and fills it with the
    // model.
    fs::create_directories(nested.parent_path());
    fs::copy(Orvex::Tests::Speech::StagedFastModel(), nested, fs::copy_options::recursive);
    std::ofstream(folder_.Path() / "nested" / "notes.txt") << "x";
    SpeechModelSnapshot model;
    ASSERT_EQ(tool_->ImportModelFromPath(L"fast-small-en-us-0-15", folder_.Path() / "nested", model).messageKey,
              L"native.4c4f899696478e0e");
    EXPECT_EQ(model.state, SpeechModelState::Installed);
    // The notes lie outside the folder recognized as the model, so they must not come along.
    EXPECT_FALSE(fs::exists(model.installedPath / "notes.txt"));
    EXPECT_TRUE(fs::exists(model.installedPath / "am" / "mdef"));
    // The same model from an archive named in capitals replaces it.
    fs::copy_file(folder_.Path() / "model.zip", folder_.Path() / "MODEL.ZIP");
    EXPECT_EQ(tool_->ImportModelFromPath(L"fast-small-en-us-0-15", folder_.Path() / "MODEL.ZIP", model).code,
              ToolStatusCode::Ok);
    // A file of another type is no Fast model.
    EXPECT_EQ(tool_->ImportModelFromPath(L"fast-small-en-us-0-15", folder_.Path() / "nested" / "notes.txt", model)
                  .messageKey,
              L"native.569a3ce81cce5d54");

    // A Smart model out of a folder keeps its file's own name; another digest is refused.
    const std::wstring smart = SmartId();
    ASSERT_FALSE(smart.empty());
    // Given a folder, the import finds the weights and passes over the readme beside them.
    ASSERT_EQ(tool_->ImportModelFromPath(smart, smartFile_.parent_path(), model).code, ToolStatusCode::Ok);
    EXPECT_EQ(model.state, SpeechModelState::Installed);
    EXPECT_EQ(model.installedPath.filename(), "weights.gguf");
    // Same length and one letter changed, so a size check would not notice it; the digest has to.
    std::ofstream(smartFile_) << "abd";
    EXPECT_EQ(tool_->ImportModelFromPath(smart, smartFile_, model).messageKey,
              L"native.SpeechTranscriptionTool.2cb859b52ca8");

    // A bundled model, an id missing from the catalog and an empty path each have their own
    // message, so a caller can tell these mistakes apart.
    const struct
    {
        const wchar_t* id;
        fs::path source;
        const wchar_t* key;
    } refused[] = {
        {L"smart-bundled-tiny-en", smartFile_, L"native.f1a9b4e7ee8be9e4"},
        {L"no-such-model", smartFile_, L"native.SpeechTranscriptionTool.9d6e3a819fe3"},
        {L"fast-small-en-us-0-15", {}, L"native.deaec78737af49ef"},
    };
    for (const auto& c : refused)
    {
        EXPECT_EQ(tool_->ImportModelFromPath(c.id, c.source, model).messageKey, c.key);
    }
    // The link leads to a folder that was imported without trouble above, so it is refused for
    // being a link and not for its contents.
    fs::create_symlink(nested, folder_.Path() / "link");
    EXPECT_EQ(tool_->ImportModelFromPath(L"fast-small-en-us-0-15", folder_.Path() / "link", model).messageKey,
              L"native.093db8482fecca8f");
}

TEST_F(SpeechModelInstallTest, RemovalDeletesTheFolderAndMovesTheDefaultAway)
{
    const std::wstring smart = SmartId();
    SpeechModelSnapshot model;
    ASSERT_EQ(tool_->ImportModelFromPath(smart, smartFile_, model).code, ToolStatusCode::Ok);
    SpeechSettingsSnapshot settings = tool_->SnapshotSettings();
    // Makes the model the default first, so that removing it would leave the settings naming a
    // model that is gone.
    settings.defaultSmartModelId = smart;
    ASSERT_EQ(tool_->UpdateSettings(settings).code, ToolStatusCode::Ok);
    ASSERT_EQ(tool_->RemoveModel(smart).messageKey, L"native.SpeechTranscriptionTool.9ab9cb3f7098");
    EXPECT_EQ(Listed(smart).state, SpeechModelState::NotInstalled);
    const SpeechSettingsSnapshot after = tool_->SnapshotSettings();
    // The default goes back to the catalog's own choice for the Smart engine, and the settings
    // carry a message about the removal.
    EXPECT_EQ(after.defaultSmartModelId, DefaultCatalogModel(SpeechEngine::Smart)->id);
    EXPECT_EQ(after.message, L"Speech model removed.");
    // A second removal finds nothing installed and says so with a different message, and the
    // bundled model on the next line cannot be removed at all.
    EXPECT_EQ(tool_->RemoveModel(smart).messageKey, L"native.885b9ae992df1c06");
    EXPECT_EQ(tool_->RemoveModel(L"smart-bundled-tiny-en").messageKey, L"native.6b81ed911bac267a");
}

} // namespace
} // namespace Orvex::Native::Tools::Speech
