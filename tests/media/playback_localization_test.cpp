/*
 * Scans the C++ sources of three media folders for localization keys and checks that each key
 * found has non-empty English text. KeysUsedUnder gathers the keys from raw file text rather than
 * from running code, so a bad key fails here even when no test reaches the line that uses it.
 */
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

// Every "native." key literal in the sources of one folder.
std::set<std::string> KeysUsedUnder(const std::filesystem::path& folder)
{
    std::set<std::string> keys;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
        {
            continue;
        }
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::string opening = "L\"native.";
        // The search resumes one character past the last hit, and the set folds a key used in
        // several places into one entry.
        for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1))
        {
            // Skips the L and the quote, so the key itself starts with "native."; for L"native.a"
            // found at 10, begin is 12, end is 20 and the eight characters native.a are kept.
            const std::size_t begin = at + 2;
            const std::size_t end = text.find('"', begin);
            if (end != std::string::npos)
            {
                keys.insert(text.substr(begin, end - begin));
            }
        }
    }
    return keys;
}

TEST(PlaybackLocalization, EveryKeyOfThePlaybackSrtAndRistSourcesResolvesInEnglish)
{
    const std::filesystem::path sources = std::filesystem::path(ORVEX_TEST_SOURCE_ROOT) / "runtime/media/sources";
    for (const char* folder : {"playback", "srt", "rist"})
    {
        SCOPED_TRACE(folder);
        const std::set<std::string> keys = KeysUsedUnder(sources / folder);
        // The folders speak to the user through keys; an empty scan means a wrong root.
        ASSERT_FALSE(keys.empty());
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
}

} // namespace
