/*
 * Builds typed provider settings and gives motion tests a live session over a throwaway template
 * library. The fixture points the data folder at a temporary directory before it creates the
 * session. Tests then fill the library by writing packages or installing the built-in templates,
 * and reach the result through the session. Writing a package also refreshes the catalog, so no
 * separate refresh is needed.
 */
#pragma once

#include "foundation/image/PngWriter.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "tests/motion/support/MotionPackageFixtures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Tests
{

namespace MotionSources
{

using Native::Runtime::Providers::SourceProviderSetting;
using Native::Runtime::Providers::SourceProviderSettingKind;
using Native::Runtime::Providers::SourceProviderSettings;

// Converts unit by unit with no encoding step, so only ASCII text comes through unchanged; here it
// serves failure messages.
inline std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The kind has to match the value field that is filled. The other value fields keep their
// defaults, and the sibling builders follow the same pattern.
inline SourceProviderSetting Int(std::wstring key, std::int64_t value)
{
    SourceProviderSetting s;
    s.key = std::move(key);
    s.kind = SourceProviderSettingKind::Int64;
    s.intValue = value;
    return s;
}

inline SourceProviderSetting Real(std::wstring key, double value)
{
    SourceProviderSetting s;
    s.key = std::move(key);
    s.kind = SourceProviderSettingKind::Double;
    s.doubleValue = value;
    return s;
}

inline SourceProviderSetting Text(std::wstring key, std::wstring value)
{
    SourceProviderSetting s;
    s.key = std::move(key);
    s.kind = SourceProviderSettingKind::Text;
    s.textValue = std::move(value);
    return s;
}

inline SourceProviderSetting Flag(std::wstring key, bool value)
{
    SourceProviderSetting s;
    s.key = std::move(key);
    s.kind = SourceProviderSettingKind::Boolean;
    s.boolValue = value;
    return s;
}

// A motion session over a temporary template library whose previews are flat pictures.
class MotionLibraryFixture : public testing::Test
{
protected:
    MotionLibraryFixture()
    {
        // Must come before the session is created, so that the session never sees the user's own
        // data folder.
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        Native::Motion::MotionSessionConfig config;
        config.PreviewRenderer = [](const Native::Motion::MotionTemplateDocumentSnapshot&, std::uint32_t width,
                                    std::uint32_t height, std::vector<std::uint8_t>& png)
        {
            // Four bytes per pixel, all 0x40, alpha included: 2 x 2 pixels take 16 bytes with a
            // stride of 8. Widening the width first keeps the product out of 32-bit arithmetic.
            std::vector<std::byte> pixels(std::size_t{width} * height * 4, std::byte{0x40});
            std::vector<std::byte> encoded;
            Native::Core::Image::EncodeBgra8(pixels, width, height, width * 4, encoded);
            png.assign(reinterpret_cast<const std::uint8_t*>(encoded.data()),
                       reinterpret_cast<const std::uint8_t*>(encoded.data()) + encoded.size());
            return Native::Motion::OkMotionResult();
        };
        session_ = std::make_unique<Native::Motion::MotionSession>(config, nullptr, nullptr);
    }

    // Writes a package into the library folder (for example "Motion Graphic" or
    // "Widgets") and refreshes the catalog.
    std::filesystem::path WritePackage(const std::filesystem::path& folder, const std::wstring& id,
                                       Native::Motion::MotionTemplateDocumentSnapshot document)
    {
        // The folder must be relative: joining an absolute path would replace the library root.
        const std::filesystem::path directory = *Native::Motion::MotionTemplateLibraryRoot() / folder;
        std::filesystem::create_directories(directory);
        const std::filesystem::path path = directory / (id + L".orvextemplet");
        document.Title = id;
        // EXPECT is used because a gtest ASSERT cannot return from a function that yields a value.
        EXPECT_FALSE(
            Native::Motion::Packages::WriteDocumentPackage(path, document, id, id, FakePreview()).Failed());
        EXPECT_FALSE(session_->RefreshTemplateCatalog().Failed());
        return path;
    }

    void InstallBuiltInTemplates()
    {
        const Native::Motion::MotionResult synchronized = session_->SynchronizeBuiltInTemplateCatalog(ConfiguredAuthoring());
        ASSERT_FALSE(synchronized.Failed()) << Narrow(synchronized.Message);
    }

    Native::Motion::MotionSession& Session() { return *session_; }

private:
    // Destruction runs in reverse order: the session goes first, then the environment is restored,
    // then the folder goes.
    TemporaryFolder folder_;
    ScopedEnvironment environment_;
    std::unique_ptr<Native::Motion::MotionSession> session_;
};

} // namespace MotionSources

} // namespace Orvex::Tests
