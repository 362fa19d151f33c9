// The headless host, run as a program: it creates a runtime through the exported
// interface, hears the dispatcher's events, waits for quiescence, destroys the
// runtime and drains it.

#include "tests/abi/lifecycle_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace OrvexLifecycleTest;

namespace
{

// Runs the host program as a child process and judges it by its exit code and printed text.
// RunHost puts the program's path in front of the given arguments, spawns it, collects both output
// streams through one pipe and then waits for it to end. The exit code stays -1 if the pipe or the
// spawn fails or a signal ends the child, so it matches no expected code.
struct HostRun
{
    int exitCode = -1;
    std::string output;
};

// The host is built beside the tests; a build of the tests alone has none.
std::filesystem::path HostProgram()
{
    // The host folder is a sibling of the helper folder: /b/helpers leads to /b/host/Orvex. The
    // macro must not end in a slash, as parent_path would then strip only the slash.
    return std::filesystem::path(ORVEX_TEST_HELPER_DIR).parent_path() / "host" / "Orvex";
}

HostRun RunHost(std::vector<std::string> arguments)
{
    HostRun run;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
    {
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);

    const std::string program = HostProgram().string();
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    // The pointers are taken after the insert, which may move the strings, and stay valid until
    // the spawn call has returned.
    for (std::string& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned == 0)
    {
        char buffer[4096];
        ssize_t count = 0;
        // The read reports the end only once every write end is closed, which is why the parent
        // closed its own first. Reading comes before waitpid because a child that fills the pipe
        // would otherwise block and never exit.
        while ((count = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        {
            run.output.append(buffer, static_cast<std::size_t>(count));
        }
        int status = 0;
        if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
        {
            run.exitCode = WEXITSTATUS(status);
        }
    }
    ::close(pipeEnds[0]);
    return run;
}

} // namespace

TEST(LifecycleHost, CreatesHearsWaitsDestroysAndDrains)
{
    if (!std::filesystem::exists(HostProgram()))
    {
        GTEST_SKIP() << "the host is not built";
    }
    DatabaseFolder database;
    const HostRun run =
        RunHost({database.DatabaseArgument(), "--host-command=operation", "--host-command=cancel-startup"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    using testing::HasSubstr;
    // These checks ask only that each line is present; they do not verify the order.
    EXPECT_THAT(run.output, HasSubstr("runtime interface version 2.1.2\n"));
    EXPECT_THAT(run.output, HasSubstr("create: code 0\n"));
    EXPECT_THAT(run.output, HasSubstr("event 1 (dispatcher registered), payload 0 bytes\n"));
    EXPECT_THAT(run.output, HasSubstr("quiescent 0, start-up cancelled 0, callbacks 0, open operations 1\n"));
    EXPECT_THAT(run.output, HasSubstr("event 2 (start-up cancelled), payload 0 bytes\n"));
    EXPECT_THAT(run.output, HasSubstr("runtime is quiescent\n"));
    EXPECT_THAT(run.output, HasSubstr("destroy: retiring (code 7, still closing: destruction has begun)\n"));
    EXPECT_THAT(run.output, HasSubstr("drain: completed (code 0, the runtime is gone)\n"));
    EXPECT_THAT(run.output, testing::Not(HasSubstr("failed")));
}

TEST(LifecycleHost, RefusesUnknownCommandsAndArgumentsThatAreNotUtf8)
{
    if (!std::filesystem::exists(HostProgram()))
    {
        GTEST_SKIP() << "the host is not built";
    }
    DatabaseFolder database;
    const HostRun unknown = RunHost({database.DatabaseArgument(), "--host-command=nonsense"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_THAT(unknown.output, testing::HasSubstr("unknown host command: nonsense"));
    // Without a create line in the output, the command was refused before the host reported any
    // creation.
    EXPECT_THAT(unknown.output, testing::Not(testing::HasSubstr("create:")));

    // The three inputs are an overlong form of the slash, an encoded surrogate (U+D800) and a
    // three-byte sequence cut off after two bytes.
    for (const std::string& bad : {std::string("\xC0\xAF"), std::string("\xED\xA0\x80"), std::string("abc\xE2\x82")})
    {
        const HostRun run = RunHost({database.DatabaseArgument(), bad});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_THAT(run.output, testing::HasSubstr("is not valid UTF-8"));
    }
}
