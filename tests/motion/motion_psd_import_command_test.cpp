/*
 * Imports small generated PSD files through a motion session's document command and checks what
 * lands on disk, in the open document and in the template catalog. The fixture points the data
 * home at a temporary folder, then builds a session that already has a document open. Each test
 * writes a source file, runs the import, and compares folder listings and session snapshots with
 * what it expects. Successful imports must leave just the finished package, while refused ones
 * must leave the folders, catalog and open document as they were.
 */
#include "foundation/image/PngWriter.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionAuthoringRenderSettings.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/motion/support/PsdFixtureWriter.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Tests
{
namespace
{

namespace M = Native::Motion;
namespace T = Native::Motion::Testing;

class MotionCommandPsdImport : public testing::Test
{
protected:
    MotionCommandPsdImport()
    {
        // Must come before the session is created, so that library paths resolved through this
        // variable fall inside the temporary folder and not the user's real data.
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        M::MotionSessionConfig config;
        config.PreviewRenderer = [](const M::MotionTemplateDocumentSnapshot&, std::uint32_t width, std::uint32_t height,
                                    std::vector<std::uint8_t>& png)
        {
            // Four bytes per pixel, all 0x50. Widening the width to size_t first keeps the product
            // from overflowing 32 bits.
            std::vector<std::byte> pixels(std::size_t{width} * height * 4, std::byte{0x50});
            std::vector<std::byte> encoded;
            Native::Core::Image::EncodeBgra8(pixels, width, height, width * 4, encoded);
            png.assign(reinterpret_cast<const std::uint8_t*>(encoded.data()),
                       reinterpret_cast<const std::uint8_t*>(encoded.data()) + encoded.size());
            return M::OkMotionResult();
        };
        session_ = std::make_unique<M::MotionSession>(config, nullptr, nullptr);
        // ASSERT macros cannot be used in a constructor, so a failure here is recorded and the
        // test body still runs.
        EXPECT_FALSE(session_->RefreshTemplateCatalog().Failed());
        // Leaves a document open before any import; later checks compare its render settings and
        // its id.
        EXPECT_FALSE(session_->AdoptReadDocument(LayerDocument(), {}).Failed());
    }

    std::filesystem::path ImportFolder() const
    {
        return *M::MotionTemplateLibraryRoot() / "Motion Graphic" / "Imported PSD";
    }
    std::filesystem::path WritePsd(const char* name)
    {
        T::FixtureFile file;
        file.Layers.push_back(T::SolidLayer("Logo", 4, 4, 8, 8));
        const std::filesystem::path path = folder_.Path() / name;
        T::WriteFile(path, T::BuildPsd(file));
        return path;
    }
    M::MotionResult Import(const std::filesystem::path& psd, std::wstring title = {},
                           const std::filesystem::path& target = {})
    {
        // An empty title or target is passed on as an empty string, which leaves the choice of
        // name and place to the session.
        M::MotionTemplateDocumentCommand command;
        command.Kind = 58;
        command.Argument = psd.wstring();
        command.Value = target.wstring();
        command.TargetId = std::move(title);
        return session_->ExecuteDocumentCommand(command);
    }
    // Files and folders in the import folder and beside the given package target.
    static std::vector<std::string> Entries(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        std::error_code error;
        // With the error_code overload a folder that does not exist gives an empty list instead of
        // throwing, so refusals can be checked even if the import folder was never created.
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified. After sorting, "Poster 2" comes before "Poster." because
        // a space sorts below a dot.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Members are destroyed in reverse order, so the session goes first, while its environment and
    // folder still exist.
    TemporaryFolder folder_;
    ScopedEnvironment environment_;
    std::unique_ptr<M::MotionSession> session_;
};

TEST_F(MotionCommandPsdImport, APsdBesideTakenNamesGetsTheNextNumberAndOpens)
{
    std::filesystem::create_directories(ImportFolder());
    // The contents are not real packages; the existing names alone push the import past the plain
    // name and 2, to 3.
    for (const char* taken : {"Poster.orvextemplet", "Poster 2.orvextemplet"})
        std::ofstream(ImportFolder() / taken) << "taken";
    const std::filesystem::path psd = WritePsd("Poster.psd");

    const M::MotionResult imported = Import(psd);
    ASSERT_FALSE(imported.Failed()) << std::string(imported.Message.begin(), imported.Message.end());
    EXPECT_EQ(Entries(ImportFolder()),
              (std::vector<std::string>{"Poster 2.orvextemplet", "Poster 3.orvextemplet", "Poster.orvextemplet"}));
    const M::MotionTemplateDocumentSnapshot document = session_->DocumentSnapshot();
    // The number goes into the file name only; the title stays that of the PSD.
    EXPECT_EQ(document.Title, L"Poster");
    EXPECT_FALSE(document.HasUnsavedChanges);
    EXPECT_EQ(std::filesystem::path(document.PackagePath).filename(), "Poster 3.orvextemplet");
    // The import takes over the render settings of the document that was open before it.
    EXPECT_TRUE(M::MotionTemplateAuthoringRenderSettingsEqual(document.AuthoringRenderSettings,
                                                              LayerDocument().AuthoringRenderSettings));
    const std::optional<M::MotionTemplatePackageRecord> record = session_->FindTemplate(document.DocumentId, {});
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->Category, L"Motion Graphic/Imported PSD");
    EXPECT_EQ(record->Name, L"Poster");
    // The layer image travelled into the package.
    EXPECT_EQ(record->AssetCount, 1u);
    EXPECT_EQ(session_->DiagnosticsSnapshot().UndoDepth, 0u);
}

TEST_F(MotionCommandPsdImport, AGivenTargetAndTitleAreUsedAsGiven)
{
    const std::filesystem::path psd = WritePsd("layers.psd");
    const std::filesystem::path target = folder_.Path() / "out" / "Chosen.orvextemplet";
    std::filesystem::create_directories(target.parent_path());
    ASSERT_FALSE(Import(psd, L" Spaced Title ", target).Failed());
    EXPECT_TRUE(std::filesystem::exists(target));
    // The outer spaces survive, so the title is not trimmed, and the file keeps the target's name.
    EXPECT_EQ(session_->DocumentSnapshot().Title, L" Spaced Title ");
    // Only the package is left beside the target: the staging folder is gone.
    EXPECT_EQ(Entries(target.parent_path()), std::vector<std::string>{"Chosen.orvextemplet"});
}

TEST_F(MotionCommandPsdImport, RefusalsLeaveNoPackageAndNoStagingFolder)
{
    EXPECT_EQ(Import({}).MessageKey, L"native.0a1f25f8ab0d7749");

    const std::filesystem::path broken = folder_.Path() / "broken.psd";
    std::ofstream(broken) << "not a psd";
    const M::MotionTemplateDocumentSnapshot before = session_->DocumentSnapshot();
    EXPECT_TRUE(Import(broken).Failed());
    EXPECT_TRUE(Entries(ImportFolder()).empty());
    EXPECT_EQ(session_->DocumentSnapshot().DocumentId, before.DocumentId);

    // A title whose file name the file system cannot hold leaves no usable name.
    const std::filesystem::path psd = WritePsd("Poster.psd");
    // The PSD itself is valid here. 300 characters exceed the 255 that common file systems allow
    // in a name.
    EXPECT_EQ(Import(psd, std::wstring(300, L'x')).MessageKey, L"native.cfdba3ee556443d3");
    EXPECT_TRUE(Entries(ImportFolder()).empty());
    EXPECT_TRUE(session_->Snapshot().Packages.empty());
}

} // namespace
} // namespace Orvex::Tests
