// The effect table tool as the build runs it: a child process given an output path
// and table files, answering with its exit status and its error lines.
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// A result that can't pass for success by default: status holds the exit code only after a normal
// exit, and errors holds whatever the child wrote to its standard error.
struct ToolRun
{
    // Exit codes lie in 0..255, so -1 stands apart from them and marks a failed fork, a failed
    // wait or a child ended by a signal.
    int status = -1;
    std::string errors;
};

// Runs the tool in a child whose standard error goes to errorFile, waits for it, then reads that
// file back. The tables are passed in the order given, so a caller can test how the tool sorts
// them.
ToolRun RunTool(const fs::path& output, const std::vector<fs::path>& tables, const fs::path& errorFile)
{
    // These strings own the text that argv points into. They must not be resized or destroyed once
    // the pointers are taken, which is why argv is filled in a second loop.
    std::vector<std::string> arguments{ORVEX_TEST_SHADER_EFFECT_TABLE_TOOL, output.string()};
    for (const fs::path& table : tables)
    {
        arguments.push_back(table.string());
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    // execv finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    // The argument vectors are built before the fork, so the child has only to redirect, execute
    // or leave.
    const pid_t child = fork();
    if (child == 0)
    {
        // O_TRUNC drops the lines of an earlier run, since the tests reuse one errors.txt for
        // several runs.
        const int errors = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors < 0 || dup2(errors, 2) < 0)
        {
            // Codes 126 and 127 separate a failed redirection and a failed execv from the 0 and 1
            // the tests expect of the tool. _exit also skips the exit handlers and stream buffers
            // copied from the test process.
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    ToolRun run;
    int status = 0;
    // The child > 0 check comes first because waitpid given -1 would wait for any child of the
    // test process.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    {
        run.status = WEXITSTATUS(status);
    }
    // Read only after the wait, when the child can write no more. A file that can't be opened
    // gives an empty string.
    std::ifstream file(errorFile);
    std::ostringstream text;
    text << file.rdbuf();
    run.errors = text.str();
    return run;
}

// Replaces the file's content. The stream closes on return, so the text is on disk before the tool
// is started.
void Write(const fs::path& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

const std::string kEffect = "effect\t1\t1\torvex_shader_x\tOrvex X\tApplies the x GPU shader effect.\n";

} // namespace

// Each case holds one faulty table. The tool must exit with 1, start its output with the file,
// line and reason, and leave no generated file.
TEST(GeneratedEffectTable, MalformedTablesAreRefusedWithFileLineAndReason)
{
    struct Case
    {
        const char* name;
        std::string table;
        std::size_t line;
        std::string reason;
    };
    const Case cases[] = {
        {"unknown kind", kEffect + "slider\tx\tX\t1\n", 2, "unknown row kind \"slider\""},
        {"wrong field count", kEffect + "boolean\tx\tX\n", 2, "a boolean row has 2 fields"},
        {"number with a comma", kEffect + "number\tx\tX\t1,5\t0\t2\t0.1\n", 2, "the default \"1,5\""},
        {"range not a number", kEffect + "number\tx\tX\t1\t0\tmany\t0.1\n", 2, "the maximum \"many\""},
        {"infinite step", kEffect + "number\tx\tX\t1\t0\t2\tinf\n", 2, "the step \"inf\""},
        {"trailing text", kEffect + "number\tx\tX\t1\t0\t2\t0.1x\n", 2, "the step \"0.1x\""},
        {"other flags", kEffect + "number\tx\tX\t1\t0\t1\t0.1\t0x10\n", 2, "the flags \"0x10\""},
        {"boolean default", kEffect + "boolean\tx\tX\tyes\n", 2, "a boolean default must be"},
        {"option without enum", kEffect + "expand\noption\t0\tZero\n", 3, "an option row must follow its enum row"},
        {"option after another row", kEffect + "enum\tm\tM\t0\noption\t0\tZero\nexpand\noption\t1\tOne\n", 5,
         "an option row must follow its enum row"},
        {"enum without options", kEffect + "enum\tm\tM\t0\nexpand\n", 2, "the enumeration has no option rows"},
        {"enum at the end", kEffect + "# comment\nenum\tm\tM\t0\n\n", 3, "the enumeration has no option rows"},
        {"row before effect", "\n# comment\nexpand\n" + kEffect, 3, "comes before the first effect row"},
        {"gap in builders", kEffect + "effect\t3\t3\torvex_shader_y\tOrvex Y\tY.\n", 2,
         "the builder position 3 should be 2"},
        {"repeated effect id", kEffect + "effect\t2\t2\torvex_shader_x\tOrvex Y\tY.\n", 2,
         "the effect id \"orvex_shader_x\" is repeated"},
        {"repeated display name", kEffect + "effect\t2\t2\torvex_shader_y\tOrvex X\tY.\n", 2,
         "the display name \"Orvex X\" is repeated"},
        {"repeated parameter id", kEffect + "boolean\tflag\tFlag\ttrue\nsource\tflag\tFlag Source\n", 3,
         "the parameter id is repeated"},
        {"parameter repeating an expand id", kEffect + "expand\nboolean\texpand_top\tTop\tfalse\n", 3,
         "the parameter id is repeated"},
        {"invalid UTF-8", kEffect + "info\tnote\tNo\xC3te\n", 2, "not valid UTF-8"},
        {"overlong UTF-8", kEffect + "info\tnote\t\xC0\xAF\n", 2, "not valid UTF-8"},
        {"encoded surrogate", kEffect + "info\tnote\t\xED\xA0\x80\n", 2, "not valid UTF-8"},
        {"colour label", kEffect + "colour\tfill\tBorder Color\t#FF000000\n", 2, "labelled \"Fill Color\""},
        {"colour default", kEffect + "colour\tfill\tFill Color\t#FF0000\n", 2, "# and eight hexadecimal digits"},
        {"builder not a number", "effect\tone\t1\torvex_shader_x\tOrvex X\tX.\n", 1, "the builder position \"one\""},
    };
    const Orvex::Tests::TemporaryFolder folder;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const fs::path table = folder.Path() / "effects-001-001.tsv";
        const fs::path output = folder.Path() / "table.cpp";
        Write(table, test.table);
        // An output from an earlier run, so that the last check shows the tool removes it and not
        // merely that it writes none.
        Write(output, "stale");
        const ToolRun run = RunTool(output, {table}, folder.Path() / "errors.txt");
        EXPECT_EQ(run.status, 1);
        const std::string where = table.string() + ":" + std::to_string(test.line) + ": error: ";
        // rfind with position 0 can match only at the start, so this tests for a prefix: nothing
        // may be printed before the location.
        EXPECT_EQ(run.errors.rfind(where, 0), 0U) << run.errors;
        EXPECT_NE(run.errors.find(test.reason), std::string::npos) << run.errors;
        // A refused table leaves no output a later build step could take for current.
        EXPECT_FALSE(fs::exists(output));
    }
}

// Covers a successful run over two tables, with its order, escaping and numbers, then a position
// error that only shows when both files are counted together.
TEST(GeneratedEffectTable, FilesAreReadInNameOrderWithBuilderPositionsRunningAcrossThem)
{
    const Orvex::Tests::TemporaryFolder folder;
    const fs::path first = folder.Path() / "effects-001-001.tsv";
    const fs::path second = folder.Path() / "effects-002-002.tsv";
    // The bytes E5 A4 A7 are the UTF-8 form of U+5927, which the generated source must hold as an
    // escape.
    Write(first, kEffect + "expand\nnumber\tscale\t\xE5\xA4\xA7 / Scale\t1\t0.25\t3\t5e-05\nenum\tm\tM\t0\noption\t0\t"
                           "Zero\noption\t1\tOne \"1\"\n");
    Write(second, "effect\t2\t7\torvex_shader_y\tOrvex Y\tY.\ncolour\tfill\tFill Color\t#ff00AA11\n");
    const fs::path output = folder.Path() / "table.cpp";
    // Given in the wrong order, the tool still reads effect 1 first.
    const ToolRun run = RunTool(output, {second, first}, folder.Path() / "errors.txt");
    // Stops the test here on failure, with the tool's errors, since the checks below need the
    // generated file.
    ASSERT_EQ(run.status, 0) << run.errors;
    std::ifstream file(output);
    std::ostringstream text;
    text << file.rdbuf();
    const std::string generated = text.str();
    EXPECT_NE(generated.find("{1U, 1U, u\"orvex_shader_x\""), std::string::npos);
    EXPECT_NE(generated.find("{2U, 7U, u\"orvex_shader_y\""), std::string::npos);
    // The two checks above make sure that both ids occur. Without them a missing second id would
    // pass, because npos is greater than any position.
    EXPECT_LT(generated.find("orvex_shader_x"), generated.find("orvex_shader_y"));
    // Non-ASCII characters are escaped, numbers kept as written, quotes escaped.
    EXPECT_NE(generated.find("u\"\\u5927 / Scale\", u\"1\", 0.25, 3.0, 5e-05"), std::string::npos);
    EXPECT_NE(generated.find("u\"One \\\"1\\\"\""), std::string::npos);
    // No table row spells out these values: the bare expand row makes the tool add the parameter
    // with default 0, range 0 to 9999 and step 1.
    EXPECT_NE(generated.find("u\"expand_bottom\", u\"Expand Bottom\", u\"0\", 0.0, 9999.0, 1.0"), std::string::npos);

    // A gap across the files is refused at the later file's row.
    Write(second, "effect\t3\t3\torvex_shader_y\tOrvex Y\tY.\n");
    const ToolRun gap = RunTool(output, {first, second}, folder.Path() / "errors.txt");
    EXPECT_EQ(gap.status, 1);
    EXPECT_EQ(gap.errors.rfind(second.string() + ":1: error: the builder position 3 should be 2", 0), 0U) << gap.errors;
}
