// Every message key the audio control surface hands to the interface localization is
// in the English catalog: a key the catalog lacks would reach the user as the key.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace
{

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(AudioControlCatalogKeys, EveryKeyTheAudioSourcesLocalizeIsInTheEnglishCatalog)
{
    const char* root = std::getenv("ORVEX_TEST_SOURCE_DIR");
    if (root == nullptr)
    {
        GTEST_SKIP() << "ORVEX_TEST_SOURCE_DIR is not set";
    }
    const fs::path source(root);
    std::set<std::string> catalog;
    for (const fs::directory_entry& entry : fs::directory_iterator(source / "foundation/localization/catalog/en-US"))
    {
        std::istringstream lines(ReadFile(entry.path()));
        std::string line;
        while (std::getline(lines, line))
        {
            const std::size_t tab = line.find('\t');
            if (!line.empty() && line[0] != '#' && tab != std::string::npos)
            {
                catalog.insert(line.substr(0, tab));
            }
        }
    }
    ASSERT_FALSE(catalog.empty());

    // A key is a wide literal (split literals joined) passed to the localization or to
    // the refusal helpers of these sources.
    const std::regex call(R"re((UiMessage|Invalid|Missing|Refused\(RuntimeCode::\w+,)\s*\(?\s*((?:L"[^"]*"\s*)+))re");
    const std::regex literal(R"re(L"([^"]*)")re");
    std::size_t keys = 0;
    for (const char* file :
         {"runtime/session/ApplicationSessionAudio.cpp", "runtime/session/ApplicationSessionAudioControl.cpp",
          "runtime/session/ApplicationSessionAudioControlOperations.cpp",
          "runtime/session/ApplicationSessionAudioGraph.cpp", "runtime/session/ApplicationSessionAudioRestore.cpp",
          "runtime/abi/AudioExports.cpp"})
    {
        const std::string text = ReadFile(source / file);
        ASSERT_FALSE(text.empty()) << file;
        for (auto match = std::sregex_iterator(text.begin(), text.end(), call); match != std::sregex_iterator();
             ++match)
        {
            std::string key;
            const std::string literals = (*match)[2].str();
            for (auto part = std::sregex_iterator(literals.begin(), literals.end(), literal);
                 part != std::sregex_iterator(); ++part)
            {
                key += (*part)[1].str();
            }
            if (key.find('.') == std::string::npos || key.find(' ') != std::string::npos)
            {
                continue; // a plain text, not a key
            }
            ++keys;
            EXPECT_TRUE(catalog.contains(key)) << key << " in " << file;
        }
    }
    EXPECT_GT(keys, 0u);
}

} // namespace
