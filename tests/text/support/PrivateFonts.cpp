// Every test of this area shapes text under a Fontconfig setup of its own: only the
// font folders of the packages scripts/setup installs, the standard matching rules and
// a cache in a temporary folder, so font matches and fallbacks do not depend on what
// else the machine has installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{

constexpr const char* kFontFolders[] = {
    "/usr/share/fonts/truetype/dejavu",     // fonts-dejavu-core
    "/usr/share/fonts/truetype/liberation2", // fonts-liberation2
    "/usr/share/fonts/truetype/noto",        // fonts-noto-color-emoji
    "/usr/share/fonts/opentype/urw-base35",  // fonts-urw-base35
};

class PrivateFonts : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-fonts-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::filesystem::create_directory(folder_ / "cache");
        const std::filesystem::path file = folder_ / "fonts.conf";
        std::ofstream config(file);
        config << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
        for (const char* font : kFontFolders)
        {
            config << "  <dir>" << font << "</dir>\n";
        }
        config << "  <cachedir>" << (folder_ / "cache").string() << "</cachedir>\n"
               << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
        config.close();
        ASSERT_TRUE(config);
        setenv("FONTCONFIG_FILE", file.c_str(), 1);
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::filesystem::path folder_;
};

[[maybe_unused]] ::testing::Environment* const g_privateFonts =
    ::testing::AddGlobalTestEnvironment(new PrivateFonts);

} // namespace
