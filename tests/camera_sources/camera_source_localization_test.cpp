// Every key the camera sources speak to the user through has an English text.
#include "foundation/localization/LocalizationCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace
{

namespace Localization = Orvex::Native::Core::Localization;

// Every key literal with one of the prefixes in the sources of one folder.
std::set<std::string> KeysUsedUnder(const std::filesystem::path& folder)
{
    std::set<std::string> keys;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
        {
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        for (const std::string opening : {"L\"native.", "L\"status.", "L\"camera.source."})
        {
            for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1))
            {
                const std::size_t begin = at + 2;
                const std::size_t end = text.find('"', begin);
                if (end != std::string::npos)
                {
                    keys.insert(text.substr(begin, end - begin));
                }
            }
        }
    }
    return keys;
}

TEST(CameraSourceLocalization, EveryKeyOfTheCameraSourcesResolvesInEnglish)
{
    const std::set<std::string> keys =
        KeysUsedUnder(std::filesystem::path(ORVEX_TEST_SOURCE_ROOT) / "runtime/media/capture/camera");
    // The camera sources speak to the user through keys; an empty scan means a wrong root.
    ASSERT_GT(keys.size(), 1u);
    for (const std::string& key : keys)
    {
        SCOPED_TRACE(key);
        // Keys are ASCII, so the byte-wise widening is exact.
        const std::wstring wide(key.begin(), key.end());
        std::wstring text;
        EXPECT_NO_THROW(text = Localization::Text(L"en-US", wide));
        EXPECT_FALSE(text.empty());
    }
}

} // namespace
