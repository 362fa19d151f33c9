// Every test of this area shapes text under a Fontconfig setup of its own: only the
// font folders of the packages scripts/setup installs, the standard matching rules and
// a cache in a temporary folder, so font matches and fallbacks do not depend on what
// else the machine has installed.
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{

constexpr const char* kFontFolders[] = {
    "/usr/share/fonts/truetype/dejavu",      // fonts-dejavu-core
    "/usr/share/fonts/truetype/liberation2", // fonts-liberation2
    "/usr/share/fonts/truetype/noto",        // fonts-noto-color-emoji
    "/usr/share/fonts/opentype/urw-base35",  // fonts-urw-base35
};

class PrivateFonts : public ::testing::Environment
{
public:
    void SetUp() override
    {
        folder_ = std::make_unique<Orvex::Tests::TemporaryFolder>();
        const std::filesystem::path cache = folder_->Path() / "cache";
        std::filesystem::create_directory(cache);
        const std::filesystem::path file = folder_->Path() / "fonts.conf";
        std::ofstream config(file);
        config << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
        for (const char* font : kFontFolders)
        {
            config << "  <dir>" << font << "</dir>\n";
        }
        config << "  <cachedir>" << cache.string() << "</cachedir>\n"
               << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
        config.close();
        ASSERT_TRUE(config);
        setenv("FONTCONFIG_FILE", file.c_str(), 1);
    }

    void TearDown() override { folder_.reset(); }

private:
    std::unique_ptr<Orvex::Tests::TemporaryFolder> folder_;
};

[[maybe_unused]] ::testing::Environment* const g_privateFonts =
    ::testing::AddGlobalTestEnvironment(new PrivateFonts);

} // namespace
