/*
 * Runs the duplicate, export and import commands for library packages through the session's
 * document command entry point. The fixture opens a session on a private data folder, and its
 * helpers first save small documents inside or outside the library to serve as sources. Each test
 * then issues a command and checks three places against each other: the message key, the catalog
 * and the package files on disk. The commands share one record of three strings whose meaning
 * changes with the command number, and refused commands must leave the catalog as it was.
 */
#include "foundation/image/PngWriter.h"
#include "runtime/motion/library/MotionTemplateLibrary.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/session/MotionSession.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Tests
{
namespace
{

namespace M = Native::Motion;

// Opened in binary mode so that no line ending is translated and two results can be compared byte
// for byte. A file that cannot be opened gives an empty string.
std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A session over a private data folder with a preview renderer that encodes a small PNG.
class MotionLibraryPackages : public testing::Test
{
protected:
    MotionLibraryPackages()
    {
        // Set before the session exists, so its first look at the library already goes to the
        // temporary folder.
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        M::MotionSessionConfig config;
        config.PreviewRenderer = [](const M::MotionTemplateDocumentSnapshot&, std::uint32_t width, std::uint32_t height,
                                    std::vector<std::uint8_t>& png)
        {
            // Every preview is a uniform picture of the requested size, so nothing in the tests
            // depends on what the document looks like.
            std::vector<std::byte> pixels(std::size_t{width} * height * 4, std::byte{0x20});
            std::vector<std::byte> encoded;
            Native::Core::Image::EncodeBgra8(pixels, width, height, width * 4, encoded);
            png.assign(reinterpret_cast<const std::uint8_t*>(encoded.data()),
                       reinterpret_cast<const std::uint8_t*>(encoded.data()) + encoded.size());
            return M::OkMotionResult();
        };
        session_ = std::make_unique<M::MotionSession>(config, nullptr, nullptr);
        // On a fresh data folder this also creates the library's root folders, which the direct
        // folder and export checks below build on.
        EXPECT_FALSE(session_->RefreshTemplateCatalog().Failed());
    }

    std::filesystem::path Library() const { return *M::MotionTemplateLibraryRoot(); }
    // Saves a one-layer document into the library and returns its catalog record.
    M::MotionTemplatePackageRecord SaveToLibrary(std::wstring_view kind, std::wstring_view folder,
                                                 std::wstring_view title, bool widget = false)
    {
        M::MotionTemplateDocumentSnapshot document = LayerDocument();
        document.WidgetTemplate = widget;
        // Saving works on the session's working document, so the new document has to be adopted
        // before the save. Each call therefore replaces whatever the session was editing.
        EXPECT_FALSE(session_->AdoptReadDocument(document, {}).Failed());
        EXPECT_FALSE(session_->SaveDocumentPackageToLibrary(kind, folder, title, false, L"").Failed());
        // The id must be read after the save, because saving to a new path gives the document a
        // new random id.
        const std::optional<M::MotionTemplatePackageRecord> record =
            session_->FindTemplate(session_->DocumentSnapshot().DocumentId, {});
        EXPECT_TRUE(record.has_value());
        // Falls back to an empty record after a failed expectation, so the helper returns normally
        // instead of throwing on an empty optional.
        return record.value_or(M::MotionTemplatePackageRecord{});
    }
    // Saves a one-layer document to a file outside the library.
    std::filesystem::path SaveOutside(const char* file, bool widget)
    {
        // A widget document is edited in the widget designer.
        EXPECT_FALSE(session_
                         ->ActivateDesignerDocument(widget ? L"widget" : L"motion",
                                                    widget ? L"WidgetTemplate" : L"MotionTemplate", L"T", 0, 0)
                         .Failed());
        // The flag has to agree with the designer activated just above, since a save refuses a
        // document whose kind does not fit the active designer.
        M::MotionTemplateDocumentSnapshot document = LayerDocument();
        document.WidgetTemplate = widget;
        EXPECT_FALSE(session_->AdoptReadDocument(document, {}).Failed());
        // Lies beside the "data" folder, not in it, so the file is outside the library and the
        // catalog does not list it.
        const std::filesystem::path path = folder_.Path() / file;
        EXPECT_FALSE(session_->SaveDocumentPackage(path, L"Outside").Failed());
        return path;
    }
    // The strings depend on the command. Import (76) takes the library folder as target id, the
    // source file as argument and the library kind as value. Export (77) takes the template id
    // and, as value, the destination path. Duplicate (78) needs only the template id.
    M::MotionResult Run(M::MotionTemplateDocumentCommandKind kind, std::wstring targetId, std::wstring argument,
                        std::wstring value)
    {
        M::MotionTemplateDocumentCommand command;
        command.Kind = kind;
        command.TargetId = std::move(targetId);
        command.Argument = std::move(argument);
        command.Value = std::move(value);
        return session_->ExecuteDocumentCommand(command);
    }
    // Returns a copy taken at the time of the call. A list fetched before a command does not show
    // its effect and must be fetched again.
    std::vector<M::MotionTemplatePackageRecord> Catalog() const { return session_->Snapshot().Packages; }

    TemporaryFolder folder_;
    ScopedEnvironment environment_;
    std::unique_ptr<M::MotionSession> session_;
};

TEST_F(MotionLibraryPackages, DuplicatingMakesACopyWithANewIdInTheSameFolder)
{
    // The folder must exist first, because a library save into a missing folder is refused.
    ASSERT_FALSE(session_->CreateTemplateLibraryFolder(L"Motion Graphic", L"Sports").Failed());
    const M::MotionTemplatePackageRecord source = SaveToLibrary(L"Motion Graphic", L"Sports", L"Lower Third");
    // Kept to show after the command that duplicating only reads the source.
    const std::string sourceBytes = FileBytes(source.PackagePath);
    const std::size_t before = Catalog().size();

    const M::MotionResult duplicated = Run(78, source.TemplateId, L"", L"");
    ASSERT_FALSE(duplicated.Failed()) << std::string(duplicated.Message.begin(), duplicated.Message.end());
    // Held in a local variable because the iterator found below points into it.
    const std::vector<M::MotionTemplatePackageRecord> catalog = Catalog();
    ASSERT_EQ(catalog.size(), before + 1);
    const auto copy = std::find_if(catalog.begin(), catalog.end(),
                                   [](const auto& package) { return package.Name == L"Lower Third Copy"; });
    ASSERT_NE(copy, catalog.end());
    EXPECT_NE(copy->TemplateId, source.TemplateId);
    EXPECT_EQ(copy->Category, L"Motion Graphic/Sports");
    EXPECT_EQ(copy->PackagePath.parent_path(), source.PackagePath.parent_path());
    // The file name comes from the copy's title with each space turned into a hyphen.
    EXPECT_EQ(copy->PackagePath.filename(), "Lower-Third-Copy.orvextemplet");
    EXPECT_EQ(FileBytes(source.PackagePath), sourceBytes);
    // The copy's preview is the source's, byte for byte.
    EXPECT_EQ(UnzipEntry(copy->PackagePath, "preview.png"), UnzipEntry(source.PackagePath, "preview.png"));
    // The project document of the copy carries its own id and title.
    M::MotionTemplateDocumentSnapshot read;
    ASSERT_FALSE(M::MotionSession::ReadDocumentPackageSnapshot(copy->PackagePath, read).Failed());
    EXPECT_EQ(read.DocumentId, copy->TemplateId);
    EXPECT_EQ(read.Title, L"Lower Third Copy");
    EXPECT_EQ(read.SourceTemplateId, copy->TemplateId);
    // Checked before the refused attempt below, so the count of 1 stands for the successful
    // command alone.
    EXPECT_EQ(session_->DiagnosticsSnapshot().DocumentCommandCountsByKind.at(78), 1u);

    // An unknown id is refused, and the catalog keeps just the one copy made above.
    EXPECT_EQ(Run(78, L"motion-template_missing", L"", L"").MessageKey, L"native.79dbfd6b93ee5e81");
    EXPECT_EQ(Catalog().size(), before + 1);
}

TEST_F(MotionLibraryPackages, ExportingWantsAPackageFileOutsideTheLibrary)
{
    const M::MotionTemplatePackageRecord source = SaveToLibrary(L"Motion Graphic", L"", L"Scoreboard");
    const std::size_t before = Catalog().size();
    // Four targets that must be refused with the same key: a path inside the library, a wrong
    // extension, the source package itself and an empty path.
    for (const std::filesystem::path& target :
         {Library() / "Motion Graphic" / "Inside.orvextemplet", folder_.Path() / "export.zip", source.PackagePath,
          std::filesystem::path()})
    {
        SCOPED_TRACE(target.string());
        EXPECT_EQ(Run(77, source.TemplateId, L"", target.wstring()).MessageKey, L"native.e96470f1604731fd");
    }
    EXPECT_FALSE(std::filesystem::exists(Library() / "Motion Graphic" / "Inside.orvextemplet"));

    // The extension is matched without regard to letter case, so this one is accepted where
    // "export.zip" was not.
    const std::filesystem::path target = folder_.Path() / "Exported.ORVEXTEMPLET";
    ASSERT_FALSE(Run(77, source.TemplateId, L"", target.wstring()).Failed());
    M::MotionTemplateDocumentSnapshot read;
    ASSERT_FALSE(M::MotionSession::ReadDocumentPackageSnapshot(target, read).Failed());
    // An export keeps the template's identity and does not join the catalog.
    EXPECT_EQ(read.DocumentId, source.TemplateId);
    EXPECT_EQ(read.Title, L"Scoreboard");
    EXPECT_EQ(Catalog().size(), before);
}

TEST_F(MotionLibraryPackages, ImportsGoToTheLibraryOfTheirTemplateType)
{
    // Both files are made before the first import. The second call leaves the session in the
    // widget designer, so the motion graphic import further down also shows that importing does
    // not depend on the active designer.
    const std::filesystem::path plain = SaveOutside("plain.orvextemplet", false);
    const std::filesystem::path widget = SaveOutside("widget.orvextemplet", true);
    struct Case
    {
        std::filesystem::path Source;
        const wchar_t* Kind;
    };
    // The first three pair a package with a library of another kind, and the last names a library
    // that does not exist. All four give the same key, so callers cannot tell the two reasons
    // apart by it.
    for (const Case& refused : {Case{widget, L"Motion Graphic"}, Case{plain, L"Widgets"}, Case{plain, L"Subtitle"},
                                Case{plain, L"Elsewhere"}})
    {
        SCOPED_TRACE(refused.Source.string());
        EXPECT_EQ(Run(76, L"", refused.Source.wstring(), refused.Kind).MessageKey,
                  L"native.684f4c318e8d9046.MotionSession.ExecuteLibraryPackageCommand");
    }
    EXPECT_TRUE(Catalog().empty());

    EXPECT_EQ(Run(76, L"Missing", plain.wstring(), L"Motion Graphic").MessageKey,
              L"native.5c78dc0ae73a6974.MotionSession.ExecuteLibraryPackageCommand");
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the import reads it.
        std::ofstream(folder_.Path() / "broken.orvextemplet") << "not a package";
    }
    const M::MotionResult broken = Run(76, L"", (folder_.Path() / "broken.orvextemplet").wstring(), L"Motion Graphic");
    // A file that is no package is reported as corrupt data, not as a wrong argument.
    EXPECT_EQ(broken.Code, M::MotionErrorCode::CorruptData);
    EXPECT_EQ(broken.MessageKey, L"native.e3ca1974e0869751");
    EXPECT_TRUE(Catalog().empty());

    ASSERT_FALSE(Run(76, L"", plain.wstring(), L"Motion Graphic").Failed());
    ASSERT_FALSE(Run(76, L"", widget.wstring(), L"Widgets").Failed());
    const std::vector<M::MotionTemplatePackageRecord> catalog = Catalog();
    // An ASSERT, because the next lines index the first two entries.
    ASSERT_EQ(catalog.size(), 2u);
    EXPECT_EQ(catalog[0].Category, L"Motion Graphic");
    EXPECT_EQ(catalog[1].Category, L"Widgets");
    // Each import is a new template, not the file it came from.
    M::MotionTemplateDocumentSnapshot original;
    ASSERT_FALSE(M::MotionSession::ReadDocumentPackageSnapshot(plain, original).Failed());
    // Compared with the id stored in the source file, which shows that an import does not take
    // over that id.
    EXPECT_NE(catalog[0].TemplateId, original.DocumentId);
    // Importing copies the package and leaves the source where it was.
    EXPECT_TRUE(std::filesystem::exists(plain));
}

} // namespace
} // namespace Orvex::Tests
