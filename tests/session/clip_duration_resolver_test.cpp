// Clip durations of source definitions, measured by the staged ffprobe on clips made
// with ffmpeg for the test.

#include "foundation/process/ChildProcess.h"
#include "foundation/text/Paths.h"
#include "runtime/session/ClipDurationResolver.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
namespace Core = Orvex::Native::Core;
namespace Process = Orvex::Platform::Process;
using Orvex::Native::Runtime::MakeClipDurationResolver;

// A clip of a tiny colour picture; long ones are cheap at 1 frame a second.
fs::path MakeClip(const fs::path& folder, const std::string& name, const std::string& seconds, int rate)
{
    const fs::path target = folder / name;
    Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    request.workingDirectory = folder;
    const std::wstring source = L"color=c=red:s=16x16:r=" + std::to_wstring(rate) + L":d=" +
                                std::wstring(seconds.begin(), seconds.end());
    request.arguments = {L"-y",      L"-nostdin", L"-loglevel", L"error",     L"-f",      L"lavfi",
                         L"-i",      source,      L"-c:v",      L"libx264",   L"-preset", L"ultrafast",
                         L"-f",      L"matroska", Orvex::Native::Core::Paths::ToWideText(target)};
    const Process::ProcessRunResult run = Process::Run(request);
    if (run.status != Process::ProcessRunStatus::Completed || run.exitCode != 0)
    {
        throw std::runtime_error("ffmpeg could not make " + name);
    }
    return target;
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << bytes;
}

// Replaces a file's bytes by the same number of bytes ffprobe cannot read, keeping its
// modification time: only a cached answer can still measure it.
void CorruptKeepingIdentity(const fs::path& path)
{
    const fs::file_time_type written = fs::last_write_time(path);
    WriteBytes(path, std::string(static_cast<std::size_t>(fs::file_size(path)), 'x'));
    fs::last_write_time(path, written);
}

struct Setting
{
    std::wstring key;
    Core::SettingValue value;
};

Core::SourceDefinitionRecord Source(const fs::path& file, const std::vector<Setting>& extra = {})
{
    Core::SourceDefinitionRecord source;
    source.id = L"clip";
    source.source_type_value = 0;
    source.settings.push_back({L"filePath", Core::SettingValue::Text(Core::Paths::ToWideText(file))});
    for (const Setting& setting : extra)
    {
        source.settings.push_back({setting.key, setting.value});
    }
    return source;
}

class ClipDurationResolver : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder_ = new Orvex::Tests::TemporaryFolder();
        clips_ = new std::map<std::string, fs::path>{
            {"short", MakeClip(folder_->Path(), "short.mkv", "0.05", 100)},
            {"ten", MakeClip(folder_->Path(), "ten.mkv", "10", 1)},
            {"hour", MakeClip(folder_->Path(), "hour.mkv", "3600", 1)},
            {"two-hours", MakeClip(folder_->Path(), "two-hours.mkv", "7200", 1)},
        };
    }
    static void TearDownTestSuite()
    {
        delete clips_;
        delete folder_;
    }

    static const fs::path& Clip(const std::string& name) { return clips_->at(name); }
    // A private copy of a clip the test may change.
    fs::path CopyOf(const std::string& name, const std::string& copyName)
    {
        const fs::path target = scratch_.Path() / copyName;
        fs::copy_file(Clip(name), target);
        return target;
    }

    Orvex::Tests::TemporaryFolder scratch_;
    static Orvex::Tests::TemporaryFolder* folder_;
    static std::map<std::string, fs::path>* clips_;
};

Orvex::Tests::TemporaryFolder* ClipDurationResolver::folder_ = nullptr;
std::map<std::string, fs::path>* ClipDurationResolver::clips_ = nullptr;

TEST_F(ClipDurationResolver, MeasuresTheClipAtItsSpeedAndMarkedArea)
{
    const auto on = Core::SettingValue::Boolean(true);
    const auto off = Core::SettingValue::Boolean(false);
    struct Case
    {
        const char* clip;
        std::vector<Setting> settings;
        std::uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"ten", {}, 10000},
        {"ten", {{L"speedPercent", Core::SettingValue::Int64(100)}}, 10000},
        {"ten", {{L"speedPercent", Core::SettingValue::Int64(200)}}, 5000},
        // 10 s at 33 % is 30303.03 ms, rounded up.
        {"ten", {{L"speedPercent", Core::SettingValue::Int64(33)}}, 30304},
        {"ten", {{L"speedPercent", Core::SettingValue::Double(50.0)}}, 20000},
        // A speed that is no number keeps 100 %; one that is not positive gives unknown.
        {"ten", {{L"speedPercent", Core::SettingValue::Text(L"200")}}, 10000},
        {"ten", {{L"speedPercent", Core::SettingValue::Double(std::nan(""))}}, 10000},
        {"ten", {{L"speedPercent", Core::SettingValue::Int64(0)}}, 0},
        {"ten", {{L"speedPercent", Core::SettingValue::Double(-100.0)}}, 0},
        // The first of two rows with one key counts.
        {"ten", {{L"speedPercent", Core::SettingValue::Int64(200)}, {L"speedPercent", Core::SettingValue::Int64(50)}},
         5000},
        {"short", {}, 100},
        {"hour", {}, 3600000},
        {"hour", {{L"speedPercent", Core::SettingValue::Int64(99)}}, 0},
        {"two-hours", {}, 0},
        {"two-hours", {{L"speedPercent", Core::SettingValue::Int64(200)}}, 3600000},
        // The marked area.
        {"ten",
         {{L"isPlayOnlyMarkedArea", on},
          {L"markInSeconds", Core::SettingValue::Int64(2)},
          {L"markOutSeconds", Core::SettingValue::Int64(5)}},
         3000},
        {"ten",
         {{L"isPlayOnlyMarkedArea", on},
          {L"markInSeconds", Core::SettingValue::Double(2.5)},
          {L"markOutSeconds", Core::SettingValue::Double(5.0)},
          {L"speedPercent", Core::SettingValue::Int64(50)}},
         5000},
        {"ten",
         {{L"isPlayOnlyMarkedArea", on},
          {L"markInSeconds", Core::SettingValue::Int64(4)},
          {L"markOutSeconds", Core::SettingValue::Int64(0)}},
         0},
        {"ten",
         {{L"isPlayOnlyMarkedArea", on},
          {L"markInSeconds", Core::SettingValue::Int64(0)},
          {L"markOutSeconds", Core::SettingValue::Int64(0)}},
         10000},
        // An out point past the end stops at the end; an in point before 0 starts at 0.
        {"ten",
         {{L"isPlayOnlyMarkedArea", on},
          {L"markInSeconds", Core::SettingValue::Int64(-3)},
          {L"markOutSeconds", Core::SettingValue::Int64(60)}},
         10000},
        {"ten",
         {{L"isPlayOnlyMarkedArea", off},
          {L"markInSeconds", Core::SettingValue::Int64(2)},
          {L"markOutSeconds", Core::SettingValue::Int64(5)}},
         10000},
        {"ten",
         {{L"isPlayOnlyMarkedArea", Core::SettingValue::Text(L"true")},
          {L"markInSeconds", Core::SettingValue::Int64(2)},
          {L"markOutSeconds", Core::SettingValue::Int64(5)}},
         10000},
        // Only a Boolean false or exactly "Network" make the source unmeasurable.
        {"ten", {{L"isLocalFile", off}}, 0},
        {"ten", {{L"isLocalFile", on}}, 10000},
        {"ten", {{L"isLocalFile", Core::SettingValue::Int64(0)}}, 10000},
        {"ten", {{L"inputMode", Core::SettingValue::Text(L"Network")}}, 0},
        {"ten", {{L"inputMode", Core::SettingValue::Text(L"network")}}, 10000},
        {"ten", {{L"inputMode", Core::SettingValue::Text(L"Network ")}}, 10000},
    };
    const auto resolve = MakeClipDurationResolver();
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(resolve(Source(Clip(cases[index].clip), cases[index].settings)), cases[index].expected);
    }
}

TEST_F(ClipDurationResolver, SourcesWithoutAReadableClipMeasureZero)
{
    const fs::path unreadable = scratch_.Path() / "unreadable.mkv";
    WriteBytes(unreadable, "not a clip at all");
    Core::SourceDefinitionRecord withoutPath;
    Core::SourceDefinitionRecord numericPath;
    numericPath.settings.push_back({L"filePath", Core::SettingValue::Int64(7)});
    const std::vector<Core::SourceDefinitionRecord> sources = {
        withoutPath,
        numericPath,
        Source(fs::path()),
        Source(scratch_.Path() / "missing.mkv"),
        Source(unreadable),
    };
    const auto resolve = MakeClipDurationResolver();
    for (std::size_t index = 0; index < sources.size(); ++index)
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(resolve(sources[index]), 0u);
    }
}

TEST_F(ClipDurationResolver, ANetworkSourceIsNotMeasuredEvenWhenItsFileIsAClip)
{
    // The clip is measured once, then broken; a network source over it must not look.
    const fs::path clip = CopyOf("ten", "network.mkv");
    const auto resolve = MakeClipDurationResolver();
    const auto network = Source(clip, {{L"inputMode", Core::SettingValue::Text(L"Network")}});
    EXPECT_EQ(resolve(network), 0u);
    fs::remove(clip);
    EXPECT_EQ(resolve(network), 0u);
}

TEST_F(ClipDurationResolver, AnUnchangedFileIsProbedOnceAndAChangedOneAgain)
{
    const fs::path clip = CopyOf("ten", "cached.mkv");
    const auto resolve = MakeClipDurationResolver();
    ASSERT_EQ(resolve(Source(clip)), 10000u);

    CorruptKeepingIdentity(clip);
    // The cache answers, whatever the speed asked.
    EXPECT_EQ(resolve(Source(clip)), 10000u);
    EXPECT_EQ(resolve(Source(clip, {{L"speedPercent", Core::SettingValue::Int64(200)}})), 5000u);
    // Copies share one cache; a new resolver has its own.
    const auto copy = resolve;
    EXPECT_EQ(copy(Source(clip)), 10000u);
    EXPECT_EQ(MakeClipDurationResolver()(Source(clip)), 0u);

    // A new modification time makes the next call probe the broken file.
    fs::last_write_time(clip, fs::last_write_time(clip) + std::chrono::seconds(5));
    EXPECT_EQ(resolve(Source(clip)), 0u);

    // A failed probe is remembered too: a valid clip of the same size and time is not
    // looked at again until the file changes.
    const fs::file_time_type written = fs::last_write_time(clip);
    fs::copy_file(Clip("ten"), clip, fs::copy_options::overwrite_existing);
    fs::last_write_time(clip, written);
    EXPECT_EQ(resolve(Source(clip)), 0u);
    // A different size is a change.
    std::ofstream(clip, std::ios::binary | std::ios::app) << '\0';
    fs::last_write_time(clip, written);
    EXPECT_EQ(resolve(Source(clip)), 10000u);
}

TEST_F(ClipDurationResolver, TheCacheIsEmptiedWhenItHoldsAHundredTwentyEightFiles)
{
    const fs::path first = CopyOf("ten", "first.mkv");
    const auto resolve = MakeClipDurationResolver();
    ASSERT_EQ(resolve(Source(first)), 10000u);
    CorruptKeepingIdentity(first);
    // 127 more files fill the cache; every one is an empty file ffprobe refuses.
    for (int index = 1; index < 128; ++index)
    {
        const fs::path filler = scratch_.Path() / ("filler-" + std::to_string(index));
        WriteBytes(filler, "");
        ASSERT_EQ(resolve(Source(filler)), 0u);
    }
    EXPECT_EQ(resolve(Source(first)), 10000u);

    // The 129th file empties the cache and is its only entry: the first file is probed
    // anew (and is broken by now).
    const fs::path last = CopyOf("ten", "last.mkv");
    EXPECT_EQ(resolve(Source(last)), 10000u);
    EXPECT_EQ(resolve(Source(first)), 0u);
}

} // namespace
