/*
 * Compares what the process and system queries report with values obtained separately from the
 * system, such as /etc/os-release, gethostname, sysconf and getpriority. The language tests set
 * the locale variables themselves and compare the resulting list. Where a fact has to change, the
 * tests cause the change: they touch memory, burn processor time, or let a child process end.
 * Priority changes run in a child because they could not be undone in the test process. The last
 * tests cover filling buffers with random bytes and erasing them.
 */
#include "foundation/platform/PlatformFeatures.h"
#include "foundation/platform/ProcessFacts.h"
#include "foundation/platform/SecureRandom.h"
#include "foundation/security/SecureErase.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Orvex::Platform::Foundation;
using Orvex::Tests::ScopedEnvironment;

// Converts character by character without decoding, so it is right for ASCII text only.
std::wstring Widen(std::string_view ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

TEST(OperatingSystemFacts, NamesLinuxAndItsVersion)
{
    EXPECT_EQ(CurrentOperatingSystemId(), "linux");
    EXPECT_EQ(CurrentOperatingSystemDisplayName(), "Linux");

    std::ifstream release("/etc/os-release");
    std::string line;
    std::optional<std::string> expected;
    while (std::getline(release, line))
    {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        if (line.rfind("VERSION_ID=", 0) == 0)
        {
            // "VERSION_ID=" has 11 characters.
            std::string value = line.substr(11);
            // The quotes are optional in this file. The size check keeps a lone quote from
            // counting as both the opening and the closing one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            {
                value = value.substr(1, value.size() - 2);
            }
            // A later VERSION_ID line overrides an earlier one.
            expected = value;
        }
    }
    // Also taken when the file does not exist, since the loop then reads nothing.
    if (!expected)
    {
        GTEST_SKIP() << "no VERSION_ID in /etc/os-release";
    }
    EXPECT_EQ(QueryOperatingSystemVersion(), expected);
}

TEST(OperatingSystemFacts, FeatureCatalogIsConstant)
{
    const auto catalog = Orvex::Platform::Features::QueryPlatformFeatureCatalog();
    EXPECT_FALSE(catalog.windowCaptureExclusion);
    EXPECT_FALSE(catalog.systemAudioDucking);
    EXPECT_FALSE(catalog.flag3);
    EXPECT_FALSE(catalog.flag4);
    EXPECT_FALSE(catalog.flag5);
}

TEST(OperatingSystemFacts, HostNameMatchesTheSystem)
{
    char expected[256] = {};
    // The last byte is kept out of the call and stays zero, so the name is terminated even if it
    // fills the buffer.
    ASSERT_EQ(gethostname(expected, sizeof expected - 1), 0);
    EXPECT_EQ(ResolveLocalHostName(), Widen(expected));
}

struct LanguageCase
{
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::wstring> expected;
};

TEST(PreferredLanguages, FollowTheLocaleEnvironmentInPrecedenceOrder)
{
    // The entries of LANGUAGE come first, followed by one locale from the first non-empty variable
    // of LC_ALL, LC_MESSAGES and LANG. The encoding is dropped and "_" becomes "-". A C locale in
    // LC_ALL ends the search, so LANG is not used. In the duplicates case "de_DE:de::de_DE" gives
    // de-DE and de, the empty entry adds nothing, and LANG only repeats de-DE.
    const std::vector<LanguageCase> cases = {
        {"lang only", {{"LANG", "de_DE.UTF-8"}}, {L"de-DE"}},
        {"language list first", {{"LANGUAGE", "fr_CA:fr"}, {"LANG", "de_DE.UTF-8"}}, {L"fr-CA", L"fr", L"de-DE"}},
        {"lc_all beats lc_messages and lang",
         {{"LC_ALL", "pt_BR.UTF-8"}, {"LC_MESSAGES", "es_ES"}, {"LANG", "de_DE"}},
         {L"pt-BR"}},
        {"lc_messages beats lang", {{"LC_MESSAGES", "es_ES.UTF-8"}, {"LANG", "de_DE"}}, {L"es-ES"}},
        {"empty lc_all is skipped", {{"LC_ALL", ""}, {"LANG", "it_IT"}}, {L"it-IT"}},
        {"c locale contributes nothing", {{"LC_ALL", "C.UTF-8"}, {"LANG", "de_DE"}}, {}},
        {"posix locale", {{"LANG", "POSIX"}}, {}},
        {"nothing set", {}, {}},
        {"latin script modifier", {{"LANG", "sr_RS.UTF-8@latin"}}, {L"sr-Latn-RS"}},
        {"cyrillic script modifier", {{"LANG", "sr_RS@cyrillic"}}, {L"sr-Cyrl-RS"}},
        {"other modifier dropped", {{"LANG", "de_DE@euro"}}, {L"de-DE"}},
        {"duplicates once", {{"LANGUAGE", "de_DE:de::de_DE"}, {"LANG", "de_DE.UTF-8"}}, {L"de-DE", L"de"}},
        {"language alone", {{"LANG", "ja"}}, {L"ja"}},
    };
    for (const LanguageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedEnvironment environment;
        // All four variables are cleared first, so the locale of the machine running the tests
        // cannot mix into a case.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        {
            environment.Unset(name);
        }
        for (const auto& [name, value] : c.environment)
        {
            environment.Set(name, value);
        }
        EXPECT_EQ(PreferredUILanguages(), c.expected);
    }
}

TEST(PreferredLanguages, DamagedEntriesThrow)
{
    // The first value ends in a UTF-8 lead byte without its continuation byte, the second is a
    // name of 300 letters.
    for (const std::string& bad : {std::string("de_\xC3"), std::string(300, 'a')})
    {
        ScopedEnvironment environment;
        // With the variables of higher precedence gone, the damaged LANG is the value that gets
        // read.
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        {
            environment.Unset(name);
        }
        environment.Set("LANG", bad);
        try
        {
            PreferredUILanguages();
            // Reached only when the call returned normally.
            ADD_FAILURE() << "no exception";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), "Application language preferences are unavailable.");
        }
    }
}

TEST(ProcessFacts, ArgumentsStartWithTheProgram)
{
    const std::vector<std::wstring> arguments = CurrentProcessArguments();
    ASSERT_FALSE(arguments.empty());
    // glibc keeps the first program argument in program_invocation_name.
    EXPECT_EQ(arguments.front(), Widen(program_invocation_name));
}

TEST(ProcessFacts, IsProcessRunningTellsLiveFromGoneAndInvalid)
{
    EXPECT_TRUE(IsProcessRunning(static_cast<std::uint32_t>(getpid())));
    // Neither 0 nor the values below name a single process: as a signed process id the two large
    // ones turn negative, and kill would take 0 or a negative id for a process group.
    EXPECT_FALSE(IsProcessRunning(0));
    EXPECT_FALSE(IsProcessRunning(0x80000000u));
    EXPECT_FALSE(IsProcessRunning(0xFFFFFFFFu));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Leaves at once, without running exit handlers or flushing stream buffers copied from the
        // test process.
        _exit(0);
    }
    int status = 0;
    // The child must be reaped first, because an ended process keeps its id until its parent has
    // waited for it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(IsProcessRunning(static_cast<std::uint32_t>(child)));
}

TEST(ProcessFacts, MemoryUsageSeesTouchedMemory)
{
    const MemoryUsage before = QueryMemoryUsage();
    ASSERT_TRUE(before.processAvailable);
    ASSERT_TRUE(before.systemAvailable);
    EXPECT_GT(before.processResidentBytes, 0u);
    EXPECT_GT(before.physicalMemoryBytes, 0u);
    EXPECT_LE(before.availableMemoryBytes, before.physicalMemoryBytes);
    EXPECT_LE(before.processResidentBytes, before.physicalMemoryBytes);

    // 64 MiB, large enough to stand out from other changes in the process.
    constexpr std::size_t kTouched = 64u << 20;
    std::vector<char> block(kTouched);
    // Writing to every page makes the kernel back the block with real memory.
    std::memset(block.data(), 0x5A, block.size());
    const MemoryUsage after = QueryMemoryUsage();
    ASSERT_TRUE(after.processAvailable);
    // Only half of the block, 32 MiB, has to appear, which leaves room for other memory being
    // released between the two queries.
    EXPECT_GE(after.processFootprintBytes, before.processFootprintBytes + kTouched / 2);
    EXPECT_GE(after.processResidentBytes, before.processResidentBytes + kTouched / 2);
    // Reading the block after the second query keeps it in use until then, so the writes cannot be
    // dropped as unneeded.
    EXPECT_EQ(block[kTouched / 3], 0x5A);
}

TEST(ProcessFacts, CpuUsageGrowsWithWork)
{
    const ProcessCpuUsage first = QueryProcessCpuUsage();
    ASSERT_TRUE(first.available);
    // sysconf returns -1 on failure; the count is then expected to be 1.
    EXPECT_EQ(first.logicalProcessorCount, static_cast<std::uint32_t>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN))));
    EXPECT_GT(first.elapsedNanoseconds, 0u);

    // Burn processor time until getrusage moves (bounded).
    volatile std::uint64_t sink = 0;
    ProcessCpuUsage second{};
    for (int round = 0; round < 2000; ++round)
    {
        for (int i = 0; i < 200000; ++i)
        {
            // The sink is volatile, so the compiler has to carry out each of these steps.
            sink = sink + static_cast<std::uint64_t>(i) * 2654435761u;
        }
        second = QueryProcessCpuUsage();
        if (second.cpuTimeNanoseconds > first.cpuTimeNanoseconds)
        {
            break;
        }
    }
    ASSERT_TRUE(second.available);
    EXPECT_GT(second.cpuTimeNanoseconds, first.cpuTimeNanoseconds);
    EXPECT_GT(second.elapsedNanoseconds, first.elapsedNanoseconds);
}

// On Linux a thread id is accepted here and gives the niceness of that thread alone. A failed call
// returns -1, which matches none of the expected values 0, 10 and 19 and so counts as a failure.
int NiceOfThread(pid_t thread)
{
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
}

// Runs in a child so that the test process keeps its own niceness. Niceness can only
// be lowered without privilege, so the steps go from 0 upwards.
void ApplyPrioritiesInChild()
{
    // The second thread exists only to be measured: it publishes its id and then sleeps until done
    // is set.
    std::mutex mutex;
    std::condition_variable changed;
    pid_t workerId = 0;
    bool done = false;
    std::thread worker(
        [&]
        {
            std::unique_lock lock(mutex);
            workerId = static_cast<pid_t>(syscall(SYS_gettid));
            changed.notify_all();
            // Waiting releases the mutex, which lets the main thread read the id.
            changed.wait(lock, [&] { return done; });
        });
    {
        std::unique_lock lock(mutex);
        // The condition is tested before sleeping, so a notification sent before this point is not
        // lost.
        changed.wait(lock, [&] { return workerId != 0; });
    }
    const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
    struct Step
    {
        int priority;
        int nice;
    };
    int failures = 0;
    // The numbers 6 and -1 are accepted like 0 and 3 and leave the niceness at 0. Then 2 raises it
    // to 10 and 1 to 19.
    for (const Step step : {Step{0, 0}, Step{6, 0}, Step{-1, 0}, Step{3, 0}, Step{2, 10}, Step{1, 19}})
    {
        const OperationResult result = ApplyCurrentProcessPriority(static_cast<ProcessPriority>(step.priority));
        if (!result.succeeded || NiceOfThread(self) != step.nice || NiceOfThread(workerId) != step.nice)
        {
            ++failures;
        }
    }
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so the worker cannot check the flag and fall asleep between this
        // change and the notification.
        done = true;
    }
    changed.notify_all();
    worker.join();
    // Ends the child without cleanup; the parent judges the steps by the exit code.
    std::_Exit(failures == 0 ? 0 : 1);
}

TEST(ProcessFacts, PriorityAppliesToEveryThread)
{
    // The expected values assume a start at 0, and a higher niceness could not be lowered again
    // without privilege.
    if (getpriority(PRIO_PROCESS, 0) != 0)
    {
        GTEST_SKIP() << "the tests do not run at niceness 0";
    }
    // In this style the child runs the test binary afresh instead of continuing from a fork of a
    // process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ApplyPrioritiesInChild(), ::testing::ExitedWithCode(0), "");
}

TEST(ProcessFacts, ResourceCapacityErrorsAreExactlyTheExhaustionCodes)
{
    for (const int code : {ENOMEM, ENFILE, EMFILE, EAGAIN})
    {
        EXPECT_TRUE(IsResourceCapacityNativeError(code)) << code;
    }
    // The last value has the same low 32 bits as ENOMEM, so it would be accepted if the code were
    // cut to 32 bits. The negated ENOMEM must not match either.
    for (const std::int64_t code :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{36}, std::int64_t{EINTR}, std::int64_t{EACCES},
          std::int64_t{ENOSPC}, std::int64_t{-ENOMEM}, std::int64_t{ENOMEM} + (std::int64_t{1} << 32)})
    {
        EXPECT_FALSE(IsResourceCapacityNativeError(code)) << code;
    }
}

TEST(SecureRandom, FillsWholeSpansOfAnySize)
{
    // An empty span has nothing to fill and counts as success.
    EXPECT_TRUE(FillSecureRandom(std::span<std::uint8_t>()).succeeded);

    std::array<std::uint8_t, 32> first{};
    std::array<std::uint8_t, 32> second{};
    ASSERT_TRUE(FillSecureRandom(std::span<std::uint8_t>(first)).succeeded);
    ASSERT_TRUE(FillSecureRandom(std::span<std::uint8_t>(second)).succeeded);
    // Two random 32-byte blocks are equal with a chance of 1 in 2^256, so equality means the fill
    // did not work.
    EXPECT_NE(first, second);

    // Larger than one kernel call hands out, so the fill must loop.
    std::vector<std::byte> large(40u << 20, std::byte{0});
    const OperationResult result = FillSecureRandom(std::span<std::byte>(large));
    ASSERT_TRUE(result.succeeded);
    EXPECT_EQ(result.nativeError, 0u);
    // About 4096 / 256 = 16 zeros are expected in random bytes, while a tail that was never filled
    // would show 4096. The limit of 100 lies well between.
    const std::size_t tailZeros = static_cast<std::size_t>(std::count(large.end() - 4096, large.end(), std::byte{0}));
    EXPECT_LT(tailZeros, 100u);
}

TEST(SecureRandom, EraseZeroesEveryByte)
{
    std::vector<std::uint8_t> bytes(1000, 0xA5);
    SecureErase(std::span<std::uint8_t>(bytes));
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));

    std::wstring secret = L"token-value";
    // The text is erased as raw bytes, which covers the full width of each wchar_t. The string
    // keeps its length of 11, now all null characters.
    SecureErase(std::as_writable_bytes(std::span<wchar_t>(secret.data(), secret.size())));
    EXPECT_EQ(secret, std::wstring(11, L'\0'));

    // An empty span must be accepted as well; the test only has to get past this call.
    SecureErase(std::span<std::uint8_t>());
}

} // namespace
