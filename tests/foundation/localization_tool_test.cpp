// The build-time catalog tool: the generator's checks of the catalog sources and
// the key literal check, run as the build runs them.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// exitCode keeps -1 when the pipe cannot be opened or the shell does not exit normally, so such a
// run matches neither 0 nor 1, the two codes the tests expect.
struct ToolRun
{
    int exitCode = -1;
    std::string output;
};

// The tool is found relative to the helper folder, which the build passes in as a macro. The ".."
// stays in the path and is resolved by the file system when the tool is started.
fs::path ToolPath()
{
    return fs::path(ORVEX_TEST_HELPER_DIR) / ".." / "foundation" / "orvex_catalog_tool";
}

// Runs the tool through the shell and waits for it to end. Each argument goes in single quotes, so
// a space in a temporary path does not split it; an argument must therefore hold no single quote
// itself.
ToolRun RunTool(const std::vector<std::string>& arguments)
{
    std::string command = "'" + ToolPath().string() + "'";
    for (const std::string& argument : arguments)
    {
        command += " '" + argument + "'";
    }
    // popen with "r" captures standard output only. Joining standard error to it lets the tests
    // find an error line whichever stream the tool writes it to.
    command += " 2>&1";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        return run;
    }
    char buffer[4096];
    std::size_t read = 0;
    // The pipe is read until fread gives 0, so the whole output is taken before pclose waits for
    // the tool. Appending by length also keeps NUL bytes.
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    {
        run.output.append(buffer, read);
    }
    const int status = ::pclose(pipe);
    // pclose returns a wait status and not the exit code; on Linux an exit with 1 arrives as 256.
    // The macros turn it back into the plain code.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Replaces the whole file if it exists, which the cases that rewrite languages.tsv rely on. Binary
// mode keeps "\r\n" and malformed bytes exactly as given. The stream closes on return, so a tool
// started afterwards reads the full content.
void WriteFile(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// A file that cannot be opened gives an empty string, so a later search for a fragment finds
// nothing.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts occurrences of the fragment, which equals the number of lines only while a line holds it
// at most once. The search moves on by one character, so overlapping matches count too: "aa"
// occurs twice in "aaa".
std::size_t CountLines(const std::string& text, const std::string& fragment)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
    {
        ++count;
    }
    return count;
}

// Gives each test its own small catalog on disk: two languages, four English messages spread over
// two files, and one German translation. A test adds or replaces files below root_ and then runs
// the real tool on them.
class LocalizationTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps gtest from running the test body, so a tool that was not
        // built shows up as its path and not as a puzzling exit code.
        ASSERT_TRUE(fs::exists(ToolPath())) << ToolPath();
        // The process id and the test name together keep tests that run at the same time out of
        // each other's folders.
        root_ = fs::temp_directory_path() / ("orvex-catalog-tool-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an earlier run left under the same name. It also makes SetUp repeatable
        // within one test, which the table of faulty sources needs.
        fs::remove_all(root_);
        catalog_ = root_ / "catalog";
        WriteFile(catalog_ / "languages.tsv", "# id\tdirection\tfont\tlabel\n"
                                              "en-US\tltr\tSans\tEnglish (United States)\n"
                                              "de-DE\tltr\tSans\tDeutsch (Deutschland)\n");
        WriteFile(catalog_ / "en-US" / "a.tsv", "# comment\n"
                                                "\n"
                                                "native.0123456789abcdef\tKnown generated key.\n"
                                                "native.Unit.0123456789ab\tKnown unit key.\n"
                                                "known.dotted\tCopied {0} files.\n");
        // This line ends in CRLF while the others end in LF; generation has to succeed with both.
        WriteFile(catalog_ / "en-US" / "b.tsv", "another.key\tAnother text.\r\n");
        // Only one of the four English keys is translated. Generation still succeeds, so a missing
        // translation is no error.
        WriteFile(catalog_ / "de-DE" / "a.tsv", "known.dotted\t{0} Dateien kopiert.\n");
    }

    void TearDown() override
    {
        // The overload with an error code does not throw on a file system error, so a failed
        // cleanup does not fail the test.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Nothing in the fixture creates the "out" folder, so a run that leaves data.cpp there had to
    // create the folder as well.
    ToolRun Generate() { return RunTool({"generate", catalog_.string(), (root_ / "out" / "data.cpp").string()}); }

    // Passes two source folders, of which "absent" is never created. The passing run therefore
    // also shows that a missing source folder is accepted.
    ToolRun Check()
    {
        return RunTool({"check", catalog_.string(), (root_ / "out" / "check.stamp").string(), (root_ / "src").string(),
                        (root_ / "absent").string()});
    }

    fs::path root_;
    fs::path catalog_;
};

TEST_F(LocalizationTool, GeneratesSortedKeysAndOnePayloadPerLanguage)
{
    const ToolRun run = Generate();
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string generated = ReadFile(root_ / "out" / "data.cpp");
    const std::size_t another = generated.find("L\"another.key\"");
    const std::size_t known = generated.find("L\"known.dotted\"");
    const std::size_t native = generated.find("L\"native.0123456789abcdef\"");
    const std::size_t unit = generated.find("L\"native.Unit.0123456789ab\"");
    ASSERT_NE(std::string::npos, another);
    // The order is by character code over all files together: another.key comes from b.tsv yet
    // precedes the keys of a.tsv. In the last pair '0' (0x30) sorts before 'U' (0x55), so the
    // plain native key precedes the one with a unit.
    EXPECT_LT(another, known);
    EXPECT_LT(known, native);
    EXPECT_LT(native, unit);
    // Three messages from a.tsv and one from b.tsv make the four; the payload is per language and
    // not per file.
    EXPECT_NE(std::string::npos, generated.find("// en-US: 4 messages."));
    EXPECT_NE(std::string::npos, generated.find("// de-DE: 1 messages."));
    // Only the text with a numbered placeholder is a format.
    EXPECT_NE(std::string::npos, generated.find("\\\"formats\\\":[\\\"known.dotted\\\"]"));
}

TEST_F(LocalizationTool, RefusesFaultyCatalogSources)
{
    // The file is relative to the catalog folder, and its content is written over anything already
    // there. The expected text is only a part of the output, so it leaves out the temporary folder
    // in front of the file name.
    struct Case
    {
        const char* name;
        fs::path file;
        std::string content;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"no TAB", "en-US/c.tsv", "# first\nlonely.key\n", "c.tsv:2: error: expected a key, a TAB and the text"},
        {"empty text", "en-US/c.tsv", "empty.text\t\n",
         "c.tsv:1: error: localization key \"empty.text\" has an empty text"},
        {"malformed key", "en-US/c.tsv", "bad key\tText.\n", "c.tsv:1: error: \"bad key\" is not a well-formed"},
        {"single part key", "en-US/c.tsv", "plain\tText.\n", "\"plain\" is not a well-formed"},
        {"invalid UTF-8", "en-US/c.tsv", "broken.text\t\xC3\x28\n", "c.tsv:1: error: the line is not valid UTF-8"},
        {"duplicate across files", "en-US/c.tsv", "x.y\tA.\nanother.key\tAgain.\n",
         "c.tsv:2: error: duplicate localization key \"another.key\" (first defined at "},
        {"unknown translated key", "de-DE/b.tsv", "missing.key\tFehlt.\n",
         "b.tsv:1: error: localization key \"missing.key\" is not in the en-US catalog"},
        {"unknown language folder", "xx-XX/a.tsv", "known.dotted\tText.\n", "\"xx-XX\" is not a language"},
        {"English not first", "languages.tsv", "de-DE\tltr\tSans\tDeutsch\nen-US\tltr\tSans\tEnglish\n",
         "the first language must be \"en-US\""},
        {"bad direction", "languages.tsv", "en-US\tdown\tSans\tEnglish\n", "the direction must be"},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // Rebuilds the catalog for each case. Without this the c.tsv of one case would still be
        // there in the next, and its error could hide what the next case is about.
        SetUp();
        WriteFile(catalog_ / entry.file, entry.content);
        const ToolRun run = Generate();
        EXPECT_EQ(1, run.exitCode);
        EXPECT_NE(std::string::npos, run.output.find(entry.expected)) << run.output;
        // A refused catalog must leave no generated source behind for the build to pick up.
        EXPECT_FALSE(fs::exists(root_ / "out" / "data.cpp"));
    }
}

TEST_F(LocalizationTool, CheckReportsUnknownKeyLiteralsWithFileAndLine)
{
    WriteFile(root_ / "src" / "area" / "Uses.cpp",
              "// native.0000000000000000 in a comment is no use\n"                          // 1
              "/* Localization::Text(L\"en-US\", L\"comment.key\") */\n"                     // 2
              "const char quote = '\"'; const int many = 1'000'000;\n"                       // 3
              "auto known = L\"native.0123456789abcdef\";\n"                                 // 4
              "auto unknown = L\"native.fedcba9876543210\";\n"                               // 5
              "auto raw = R\"x(native.aaaaaaaaaaaaaaaa)x\";\n"                               // 6
              "auto text = Localization::Text(L\"en-US\", L\"known.dotted\");\n"             // 7
              "auto failure = Core::Localization::Failure(\n"                                // 8
              "    CoreErrorCode::NotFound, u8\"missing.dotted\", L\"detail\");\n"           // 9
              "auto nested = Localization::Text(Pick(a, b), L\"missing.nested\");\n"         // 10
              "auto built = Localization::Text(L\"en-US\", prefix + L\"ignored.concat\");\n" // 11
              "auto bare = Text(L\"en-US\", L\"ignored.unqualified\");\n"                    // 12
              "auto unit = L\"native.Other.0123456789ab\";\n"                                // 13
              "auto upper = \"native.0123456789ABCDEF\";\n"                                  // 14
              "auto longer = \"native.0123456789abcdef0\";\n"                                // 15
              "auto escaped = \"native.\\x30123456789abcdef\";\n"                            // 16
              "auto knownUnit = L\"native.Unit.0123456789ab\";\n"                            // 17
              "std::wstring UiMessage(std::wstring_view key);\n"                             // 18
              "auto ui = UiMessage(L\"missing.ui\");\n"                                      // 19
              "auto uiKnown = Runtime::UiMessage(L\"known.dotted\");\n"                      // 20
              "auto uiEscaped = UiMessage(L\"missing\\x2eescaped\");\n"                      // 21
              "auto automation = AutomationUiMessage(L\"missing.automation\");\n");          // 22
    WriteFile(root_ / "src" / "area" / "Uses.h", "#pragma once\ninline auto header = L\"native.bbbbbbbbbbbbbbbb\";\n");
    // This key and the one in notes.txt are unknown too, but a folder named "generator" and a .txt
    // file are left out of the scan. Either one being read would raise the error count below.
    WriteFile(root_ / "src" / "generator" / "Tool.cpp", "auto skipped = L\"native.1111111111111111\";\n");
    WriteFile(root_ / "src" / "notes.txt", "native.2222222222222222\n");

    const ToolRun run = Check();
    EXPECT_EQ(1, run.exitCode);
    const std::string uses = (root_ / "src" / "area" / "Uses.cpp").string();
    for (const std::string& expected : {
             uses + ":5: error: localization key \"native.fedcba9876543210\"",
             uses + ":6: error: localization key \"native.aaaaaaaaaaaaaaaa\"",
             uses + ":9: error: localization key \"missing.dotted\"",
             uses + ":10: error: localization key \"missing.nested\"",
             uses + ":13: error: localization key \"native.Other.0123456789ab\"",
             uses + ":19: error: localization key \"missing.ui\"",
             uses + ":22: error: localization key \"missing.automation\"",
             (root_ / "src" / "area" / "Uses.h").string() + ":2: error: localization key \"native.bbbbbbbbbbbbbbbb\"",
         })
    {
        EXPECT_NE(std::string::npos, run.output.find(expected)) << expected << "\n" << run.output;
    }
    // The searches above would not notice an extra error. The exact count does: seven from
    // Uses.cpp and one from Uses.h, so every other line has to stay silent.
    EXPECT_EQ(8u, CountLines(run.output, ": error: ")) << run.output;
    EXPECT_FALSE(fs::exists(root_ / "out" / "check.stamp"));
}

TEST_F(LocalizationTool, CheckPassesWhenEveryKeyIsKnownAndFailsOnDuplicateKeys)
{
    WriteFile(root_ / "src" / "Fine.cpp", "auto a = Localization::Failure(code, L\"another.key\");\n"
                                          "auto b = L\"native.Unit.0123456789ab\";\n");
    ToolRun run = Check();
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(fs::exists(root_ / "out" / "check.stamp"));

    // The source files are unchanged and still fine, so the failure of this second run comes from
    // the catalog alone: checking also validates the catalog sources.
    WriteFile(catalog_ / "en-US" / "c.tsv", "known.dotted\tTwice.\n");
    run = Check();
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.output.find("c.tsv:1: error: duplicate localization key \"known.dotted\" "
                                                 "(first defined at " +
                                                 (catalog_ / "en-US" / "a.tsv").string() + ":5)"))
        << run.output;
}

} // namespace
