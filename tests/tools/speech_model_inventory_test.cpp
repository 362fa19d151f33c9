// The speech model inventory: folder names, what makes a folder or file a model, the
// listing of every catalog model with its state, size and message, the running model
// operation, and the installed-only listing that spares the catalog when nothing can be
// installed.

#include "tests/support/TemporaryFolder.h"
#include "tools/src/speech/SpeechModelInventory.h"
#include "tools/src/speech/SpeechModelLocations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Tools::Speech
{
namespace
{

namespace fs = std::filesystem;

// Sets up model folders in a temporary folder, asks the inventory about them and compares the
// answers, so the rules run against a real file system. In the fixture, Row picks a catalog
// record, ModelFolder gives the folder that belongs to it, the test fills that folder, and Listed
// takes a new snapshot and returns the one model. Row and the inventory's callback read the same
// catalog, and the callback also counts its calls. Files must be in place before the snapshot is
// taken. The tests outside the fixture call the naming and search functions directly.
void WriteFile(const fs::path& path, std::size_t bytes)
{
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the full size is on disk
    // before a test measures the file. A count of 0 still creates the file, which the tests for
    // empty files rely on.
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'm');
}

// Fills only the fields that naming and sizing need, and leaves the others at their defaults. The
// default size of 1 is in mebibytes, as CatalogSizeBytes reads it.
SpeechCatalogModel Record(std::wstring id, std::wstring name, SpeechEngine engine, double sizeMb = 1,
                          std::wstring fileType = L"bin")
{
    SpeechCatalogModel model;
    model.id = std::move(id);
    model.displayName = std::move(name);
    model.engine = engine;
    model.sizeMb = sizeMb;
    model.fileType = std::move(fileType);
    // Uses model.id because the parameter id has already been moved from.
    model.downloadUrl = L"https://models.test/" + model.id;
    return model;
}

// Names are checked in three layers: one path segment, then the file extension, then whole folders
// made of root, engine folder and segment.
TEST(SpeechModelLocations, SafeSegmentsExtensionsAndFolderNames)
{
    // Each forbidden character becomes its own dash with no merging, so the ten between a and the
    // space give ten dashes. Spaces, dots and dashes are trimmed from both ends, and a name with
    // nothing left becomes "model". The cut to 64 characters comes after the trimming: in the last
    // row 63 digits, a space and ".x" are cut to the digits and the space, and that trailing space
    // stays.
    const struct
    {
        std::wstring_view text;
        std::wstring_view safe;
    } segments[] = {
        {L"", L"model"},
        {L" .-. - ", L"model"},
        {L"a/b", L"a-b"},
        {L"..name..", L"name"},
        {L"-x-", L"x"},
        {L"a\"*:<>?\\|\x01\x1f b", L"a---------- b"},
        {L"\u00e9t\u00e9 \x7f~", L"\u00e9t\u00e9 \x7f~"},
        {std::wstring_view(L"0123456789012345678901234567890123456789012345678901234567890123456789"),
         L"0123456789012345678901234567890123456789012345678901234567890123"},
        {L"012345678901234567890123456789012345678901234567890123456789012 .x", L"012345678901234567890123456789012345678901234567890123456789012 "},
    };
    for (const auto& c : segments)
    {
        EXPECT_EQ(SafePathSegment(c.text), c.safe) << c.text.size();
    }

    // The file type is matched without regard to letter case but is not trimmed, so " zip" is
    // unknown. Unknown and empty types fall back to .bin.
    const struct
    {
        std::wstring_view fileType;
        std::wstring_view extension;
    } extensions[] = {{L"zip", L".zip"}, {L"ZiP", L".zip"}, {L"gguf", L".gguf"}, {L"bin", L".bin"},
                      {L"", L".bin"},    {L"tar", L".bin"}, {L" zip", L".bin"}};
    for (const auto& c : extensions)
    {
        SpeechCatalogModel model;
        model.fileType = c.fileType;
        EXPECT_EQ(FileExtensionFor(model), c.extension) << c.fileType.size();
    }

    const fs::path root = "/data";
    // The folder name is the display name, a dash and the first 12 characters of the id:
    // "fast-small-en-us-0-15" gives "fast-small-e". Changing this rule would make models that are
    // already on disk impossible to find.
    EXPECT_EQ(CatalogModelDirectory(root, Record(L"fast-small-en-us-0-15", L"Fast English Small En Us 0.15",
                                                 SpeechEngine::Fast)),
              "/data/Models/Fast/Fast English Small En Us 0.15-fast-small-e");
    const SpeechCatalogModel smart = Record(L"smart-base-en", L"Smart Base English", SpeechEngine::Smart);
    EXPECT_EQ(CatalogModelDirectory(root, smart), "/data/Models/Smart/Smart Base English-smart-base-e");
    EXPECT_EQ(CatalogDownloadFileName(smart), L"Smart Base English.bin");
    EXPECT_EQ(CatalogModelDirectory(root, Record(L"a", L"B", SpeechEngine::Assistant)), "/data/Models/Assistant/B-a");
    // An engine value outside the enumeration lands in the Smart folder.
    EXPECT_EQ(CatalogModelDirectory(root, Record(L"a", L"B", static_cast<SpeechEngine>(9))), "/data/Models/Smart/B-a");
}

class SpeechModelInventoryTest : public testing::Test
{
protected:
    fs::path DataRoot() const { return folder_.Path() / "Speech"; }
    // Lies outside DataRoot, so the bundled model can be present or absent independently of the
    // Models folders.
    fs::path BuiltInFile() const { return folder_.Path() / "whisper" / "models" / "ggml-tiny.en.bin"; }
    fs::path ModelFolder(const SpeechCatalogModel& record) const { return CatalogModelDirectory(DataRoot(), record); }
    // The result is dereferenced without a check, so the id must be in the catalog. The reference
    // points into catalog_ and should not be kept across a push_back.
    const SpeechCatalogModel& Row(std::wstring_view id) const { return *FindCatalogModel(*catalog_, id); }

    // The callback captures this and returns the catalog by reference, so an inventory must not
    // outlive the fixture. Counting here lets a test prove that a listing did not ask for the
    // catalog at all.
    SpeechModelInventory Inventory()
    {
        return SpeechModelInventory(DataRoot(), BuiltInFile(), [this]() -> const SpeechCatalogModels& {
            ++catalogReads_;
            return *catalog_;
        });
    }
    // Makes a new inventory for each call, so the answer reflects the disk as it is now and not an
    // earlier snapshot. An id that is not listed fails the test and yields an empty snapshot, so
    // the checks that follow still run.
    SpeechModelSnapshot Listed(std::wstring_view id, const SpeechModelOperation& active = {})
    {
        for (SpeechModelSnapshot& model : Inventory().SnapshotModels(active))
        {
            if (model.id == id)
            {
                return model;
            }
        }
        ADD_FAILURE() << "not listed";
        return {};
    }

    Orvex::Tests::TemporaryFolder folder_;
    // A copy of the built-in catalog, made anew for each test, so a test can add records without
    // changing what others see.
    std::shared_ptr<SpeechCatalogModels> catalog_ =
        std::make_shared<SpeechCatalogModels>(BuiltInSpeechCatalog().begin(), BuiltInSpeechCatalog().end());
    int catalogReads_ = 0;
};

TEST_F(SpeechModelInventoryTest, EveryCatalogModelIsListedInOrderWithItsCatalogFields)
{
    const std::vector<SpeechModelSnapshot> models = Inventory().SnapshotModels({});
    ASSERT_EQ(models.size(), catalog_->size());
    for (std::size_t i = 0; i < models.size(); ++i)
    {
        const SpeechCatalogModel& record = (*catalog_)[i];
        EXPECT_EQ(models[i].id, record.id);
        EXPECT_EQ(models[i].displayName, record.displayName);
        EXPECT_EQ(models[i].engine, record.engine);
        EXPECT_EQ(models[i].languageCodes, record.languageCodes);
        EXPECT_EQ(models[i].fileType, record.fileType);
        EXPECT_EQ(models[i].version, record.version);
        EXPECT_EQ(models[i].recommended, record.recommended);
        EXPECT_EQ(models[i].state, SpeechModelState::NotInstalled);
        EXPECT_TRUE(models[i].installedPath.empty());
    }
    const SpeechModelSnapshot fast = Listed(L"fast-small-en-us-0-15");
    // The catalog gives 40 for this model, which is 41943040 bytes. With nothing on disk to
    // measure, the listing shows this figure.
    EXPECT_EQ(fast.sizeBytes, 40ULL * 1024 * 1024);
    EXPECT_EQ(fast.message, L"Download or import this speech model.");
    EXPECT_EQ(fast.messageKey, L"native.3256fd956add175b");
    // The bundled model cannot be downloaded into place like the others, so its absence has its
    // own message and key.
    const SpeechModelSnapshot bundled = Listed(L"smart-bundled-tiny-en");
    EXPECT_EQ(bundled.message, L"Bundled speech model is not present.");
    EXPECT_EQ(bundled.messageKey, L"native.a28ac290a8dd96ca");
}

TEST_F(SpeechModelInventoryTest, CatalogSizesAreMebibytesTruncatedToBytes)
{
    // The fraction is cut off, not rounded: 74.1 * 1048576 is 77699481.6 and gives 77699481. Zero,
    // negative and NaN sizes give 0, and a size too large for 64 bits stops at UINT64_MAX, since
    // converting such values directly would be undefined.
    EXPECT_EQ(CatalogSizeBytes(1.5), 1572864U);
    EXPECT_EQ(CatalogSizeBytes(74.1), 77699481U);
    EXPECT_EQ(CatalogSizeBytes(0), 0U);
    EXPECT_EQ(CatalogSizeBytes(-3), 0U);
    EXPECT_EQ(CatalogSizeBytes(std::nan("")), 0U);
    EXPECT_EQ(CatalogSizeBytes(1e300), UINT64_MAX);
    catalog_->push_back(Record(L"half", L"Half", SpeechEngine::Fast, 1.5, L"zip"));
    EXPECT_EQ(Listed(L"half").sizeBytes, 1572864U);
}

TEST_F(SpeechModelInventoryTest, AFastFolderIsAModelWhenItHoldsTheModelParts)
{
    const SpeechCatalogModel& record = Row(L"fast-small-hi-0-22");
    const fs::path folder = ModelFolder(record);
    // A folder counts when it directly holds both conf and am, or conf/model.conf, or
    // am/final.mdl. Only existence matters: empty folders are enough, and so is a folder named
    // final.mdl. Writing conf/other creates conf on the way, which completes the pair in the third
    // case. Parts one level down do not count here, although FindFastModelRoot does look deeper.
    const struct
    {
        std::vector<std::string> folders;
        std::vector<std::string> files;
        bool installed;
    } cases[] = {
        {{""}, {}, false},
        {{"conf"}, {}, false},
        {{"am"}, {"conf/other"}, true},
        {{"conf", "am"}, {}, true},
        {{}, {"conf/model.conf"}, true},
        {{}, {"am/final.mdl"}, true},
        {{"am/final.mdl"}, {}, true},
        {{"nested/conf", "nested/am"}, {}, false},
    };
    for (const auto& c : cases)
    {
        // Starts each case from an empty folder, since parts left by an earlier case would make a
        // later one pass.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const std::string& name : c.folders)
        {
            fs::create_directories(folder / name);
        }
        for (const std::string& name : c.files)
        {
            WriteFile(folder / name, 10);
        }
        const SpeechModelSnapshot model = Listed(record.id);
        EXPECT_EQ(model.state, c.installed ? SpeechModelState::Installed : SpeechModelState::NotInstalled)
            << testing::PrintToString(c.folders) << testing::PrintToString(c.files);
        EXPECT_EQ(model.installedPath, c.installed ? folder : fs::path());
        // Fast models keep the catalog size.
        EXPECT_EQ(model.sizeBytes, 42ULL * 1024 * 1024);
        if (c.installed)
        {
            EXPECT_EQ(model.message, L"Fast speech model is installed.");
            EXPECT_EQ(model.messageKey, L"native.6fb6d6f896c608f6");
        }
    }
    // A file where the folder should be is no model.
    fs::remove_all(folder);
    WriteFile(folder, 3);
    EXPECT_EQ(Listed(record.id).state, SpeechModelState::NotInstalled);
}

TEST_F(SpeechModelInventoryTest, SmartAndAssistantFilesAreFoundBelowTheirFoldersAndMeasured)
{
    const SpeechCatalogModel& smart = Row(L"smart-base-en");
    const fs::path folder = ModelFolder(smart);
    WriteFile(folder / "readme.txt", 5);
    // A name that is only ".bin" has no extension in std::filesystem terms, so it is not a model
    // file.
    WriteFile(folder / ".bin", 5);
    EXPECT_EQ(Listed(smart.id).state, SpeechModelState::NotInstalled);

    // Shows two rules at once: the search goes into subfolders, and the extension matches in any
    // letter case. The installed path is then the file itself, not the model's folder as for Fast
    // models.
    WriteFile(folder / "sub" / "model.GGUF", 1234);
    const SpeechModelSnapshot model = Listed(smart.id);
    EXPECT_EQ(model.state, SpeechModelState::Installed);
    EXPECT_EQ(model.installedPath, folder / "sub" / "model.GGUF");
    EXPECT_EQ(model.sizeBytes, 1234U);
    EXPECT_EQ(model.message, L"Smart speech model is installed.");
    EXPECT_EQ(model.messageKey, L"native.9521841061c5838f");

    const SpeechCatalogModel& assistant = Row(L"assistant-gemma3-1b-q4");
    WriteFile(ModelFolder(assistant) / "gemma.gguf", 0);
    const SpeechModelSnapshot helper = Listed(assistant.id);
    EXPECT_EQ(helper.state, SpeechModelState::Installed);
    // An empty file measures 0, which keeps the catalog size.
    EXPECT_EQ(helper.sizeBytes, CatalogSizeBytes(assistant.sizeMb));
    EXPECT_EQ(helper.message, L"Assistant model is installed.");
    EXPECT_EQ(helper.messageKey, L"assistant.model.installed");

    // This file is found through the path given to the constructor, not through a folder under
    // Models, and its measured 77 bytes replace the catalog size.
    WriteFile(BuiltInFile(), 77);
    const SpeechModelSnapshot bundled = Listed(L"smart-bundled-tiny-en");
    EXPECT_EQ(bundled.state, SpeechModelState::Installed);
    EXPECT_EQ(bundled.installedPath, BuiltInFile());
    EXPECT_EQ(bundled.sizeBytes, 77U);
    EXPECT_EQ(bundled.message, L"Bundled smart speech model is installed.");
    EXPECT_EQ(bundled.messageKey, L"native.4d12fe7bd0847b9a");
}

TEST_F(SpeechModelInventoryTest, TheRunningOperationsModelShowsItsStateInsteadOfTheFolder)
{
    // The folder is made complete first, so without the operation this model would be listed as
    // installed.
    const SpeechCatalogModel& record = Row(L"fast-small-en-us-0-15");
    fs::create_directories(ModelFolder(record) / "conf");
    fs::create_directories(ModelFolder(record) / "am");

    // The id differs from the catalog's in letter case on purpose: the operation must still be
    // matched to its model.
    SpeechModelOperation active{L"FAST-small-en-us-0-15", SpeechModelState::Downloading, 37, L"Downloading.", L"k"};
    SpeechModelSnapshot model = Listed(record.id, active);
    EXPECT_EQ(model.state, SpeechModelState::Downloading);
    EXPECT_EQ(model.progressPercent, 37U);
    EXPECT_EQ(model.message, L"Downloading.");
    EXPECT_EQ(model.messageKey, L"k");
    EXPECT_TRUE(model.installedPath.empty());
    EXPECT_EQ(model.sizeBytes, 40ULL * 1024 * 1024);

    // An empty message brings in the default text together with its key. The operation's own key
    // "k" is still set here but is dropped, so text and key cannot disagree.
    active.message.clear();
    active.state = SpeechModelState::Installing;
    model = Listed(record.id, active);
    EXPECT_EQ(model.state, SpeechModelState::Installing);
    EXPECT_EQ(model.message, L"Speech model operation is running.");
    EXPECT_EQ(model.messageKey, L"native.3f3525fd5c824294");
    // The operation changes only its own model; another one is still judged by its folder.
    EXPECT_EQ(Listed(L"fast-hi-0-22", active).state, SpeechModelState::NotInstalled);
}

TEST_F(SpeechModelInventoryTest, TheInstalledListingSparesTheCatalogWhenNothingCanBeInstalled)
{
    // Engine folders that exist but are empty count as nothing installed, so the catalog callback
    // is not called.
    fs::create_directories(DataRoot() / "Models" / "Fast");
    fs::create_directories(DataRoot() / "Models" / "Smart");
    fs::create_directories(DataRoot() / "Models" / "Assistant");
    EXPECT_TRUE(Inventory().SnapshotInstalledModels({}).empty());
    EXPECT_EQ(catalogReads_, 0);

    // An entry, even a hidden file, makes the listing look.
    WriteFile(DataRoot() / "Models" / "Assistant" / ".keep", 1);
    // The hidden file is enough to have the catalog read, but it is not a model, so the list stays
    // empty.
    EXPECT_TRUE(Inventory().SnapshotInstalledModels({}).empty());
    EXPECT_EQ(catalogReads_, 1);

    const SpeechCatalogModel& smart = Row(L"smart-tiny-en");
    WriteFile(ModelFolder(smart) / "ggml-tiny.en.bin", 9);
    WriteFile(BuiltInFile(), 9);
    const SpeechModelOperation active{L"fast-hi-0-22", SpeechModelState::Downloading, 5, L"", L""};
    std::vector<std::wstring> ids;
    for (const SpeechModelSnapshot& model : Inventory().SnapshotInstalledModels(active))
    {
        ids.push_back(model.id);
    }
    // Catalog order: the compiled-in rows here, with the downloading model included.
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"fast-hi-0-22", L"smart-tiny-en", L"smart-bundled-tiny-en"}));

    // A running operation alone is enough to look.
    fs::remove_all(folder_.Path());
    fs::create_directories(folder_.Path());
    // Cleared because the listing above has already read the catalog. With the disk emptied, the
    // one model and one read that follow come from the operation alone.
    catalogReads_ = 0;
    EXPECT_EQ(Inventory().SnapshotInstalledModels(active).size(), 1U);
    EXPECT_EQ(catalogReads_, 1);
}

TEST_F(SpeechModelInventoryTest, WithoutADataRootOnlyTheBuiltInModelCanBeInstalled)
{
    // With an empty data root there are no model folders to look in, so this file is the only
    // possible source of an installed model.
    WriteFile(BuiltInFile(), 3);
    SpeechModelInventory inventory(fs::path(), BuiltInFile(), [this]() -> const SpeechCatalogModels& { return *catalog_; });
    const std::vector<SpeechModelSnapshot> installed = inventory.SnapshotInstalledModels({});
    ASSERT_EQ(installed.size(), 1U);
    EXPECT_EQ(installed[0].id, L"smart-bundled-tiny-en");
}

TEST(SpeechModelFiles, ModelRootsAndFilesAreFoundByTheirRules)
{
    Orvex::Tests::TemporaryFolder folder;
    const fs::path root = folder.Path();
    EXPECT_FALSE(FindFastModelRoot(root / "missing"));
    fs::create_directories(root / "archive" / "deep" / "model-long-name" / "conf");
    fs::create_directories(root / "archive" / "deep" / "model-long-name" / "am");
    fs::create_directories(root / "archive" / "b" / "conf");
    WriteFile(root / "archive" / "b" / "conf" / "model.conf", 1);
    // Both b and the deeper model-long-name qualify, and the one with the shorter path wins. A
    // start folder that is itself a model root is returned as it is, and a file gives no result.
    EXPECT_EQ(FindFastModelRoot(root / "archive"), root / "archive" / "b");
    EXPECT_EQ(FindFastModelRoot(root / "archive" / "deep" / "model-long-name"),
              root / "archive" / "deep" / "model-long-name");
    EXPECT_FALSE(FindFastModelRoot(root / "archive" / "b" / "conf" / "model.conf"));
    // Of equally long candidates the first one the walk meets stays.
    for (const char* name : {"xa", "xb", "xc"})
    {
        // The three names have the same length and final.mdl is made as a folder, which is enough
        // for a match.
        fs::create_directories(root / "ties" / name / "am" / "final.mdl");
    }
    // Directory order is not specified, so the expected winner is read from the file system
    // instead of being assumed to be xa.
    const fs::path firstMet = fs::directory_iterator(root / "ties")->path();
    EXPECT_EQ(FindFastModelRoot(root / "ties"), firstMet);

    // Only the last extension counts: "a.b.Gguf" passes and "a.bin.txt" does not.
    EXPECT_TRUE(HasSupportedSmartExtension("a.BIN"));
    EXPECT_TRUE(HasSupportedSmartExtension("dir/a.b.Gguf"));
    EXPECT_FALSE(HasSupportedSmartExtension(".bin"));
    EXPECT_FALSE(HasSupportedSmartExtension("a.bin.txt"));
    EXPECT_FALSE(HasSupportedSmartExtension("abin"));

    WriteFile(root / "smart" / "model.bin", 1);
    // A path to a model file is returned unchanged, while a folder is searched. The archive tree
    // holds only a .conf file, so it gives nothing.
    EXPECT_EQ(FindSmartModelFile(root / "smart" / "model.bin"), root / "smart" / "model.bin");
    EXPECT_EQ(FindSmartModelFile(root / "smart"), root / "smart" / "model.bin");
    EXPECT_FALSE(FindSmartModelFile(root / "archive"));
    EXPECT_FALSE(FindSmartModelFile(fs::path()));
    // Links to folders are not walked into.
    fs::create_directories(root / "linked");
    // The link leads to a folder with a real model.bin, so a walk that followed links would find
    // it and fail the check.
    fs::create_directory_symlink(root / "smart", root / "linked" / "to-smart");
    EXPECT_FALSE(FindSmartModelFile(root / "linked"));

    // A missing path and a plain file both answer false instead of raising an error. Any entry
    // turns the answer to true, even a hidden file of 0 bytes.
    EXPECT_FALSE(DirectoryHasAnyEntry(root / "missing"));
    EXPECT_FALSE(DirectoryHasAnyEntry(root / "smart" / "model.bin"));
    fs::create_directories(root / "empty");
    EXPECT_FALSE(DirectoryHasAnyEntry(root / "empty"));
    WriteFile(root / "empty" / ".hidden", 0);
    EXPECT_TRUE(DirectoryHasAnyEntry(root / "empty"));
}

} // namespace
} // namespace Orvex::Native::Tools::Speech
