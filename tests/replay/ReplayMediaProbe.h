#pragma once

// What ffprobe reads of a recorded segment: the presentation times of its video frames
// and the streams it holds; and the records of its video index.

#include "foundation/process/ChildProcess.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Orvex::Tests::Replay
{

inline std::string RunProbe(const std::filesystem::path& file, std::vector<std::wstring> arguments)
{
    namespace Process = Orvex::Platform::Process;
    Process::ProcessRunRequest request;
    request.executable = ORVEX_TEST_FFPROBE_PROGRAM;
    request.workingDirectory = file.parent_path();
    request.arguments = {L"-v", L"error"};
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    request.arguments.push_back(file.wstring());
    std::string output;
    request.standardOutput = [&output](std::span<const std::uint8_t> chunk)
    { output.append(reinterpret_cast<const char*>(chunk.data()), chunk.size()); };
    request.timeoutMilliseconds = 120'000;
    Process::Run(request);
    return output;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty())
        {
            lines.push_back(line);
        }
    }
    return lines;
}

// The decoded video frames' presentation times in seconds ("N/A" as -1).
inline std::vector<double> VideoFrameTimes(const std::filesystem::path& file)
{
    std::vector<double> times;
    for (const std::string& line : Lines(RunProbe(file, {L"-select_streams", L"v:0", L"-show_frames", L"-show_entries",
                                                         L"frame=pts_time", L"-of", L"csv=p=0"})))
    {
        // Only the first field is the time; the locale never decides how it reads.
        const std::string field = line.substr(0, line.find(','));
        double value = -1.0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        times.push_back(error == std::errc() && end == field.data() + field.size() ? value : -1.0);
    }
    return times;
}

// "codec_name,codec_type[,channels]" per stream.
inline std::vector<std::string> Streams(const std::filesystem::path& file)
{
    return Lines(RunProbe(file, {L"-show_entries", L"stream=codec_type,codec_name,channels", L"-of", L"csv=p=0"}));
}

// One audio stream of a file decoded by `ffmpeg` as interleaved 32-bit floats.
inline std::vector<float> DecodedAudio(const std::filesystem::path& ffmpeg, const std::filesystem::path& file,
                                       int audioStream)
{
    namespace Process = Orvex::Platform::Process;
    Process::ProcessRunRequest request;
    request.executable = ffmpeg;
    request.workingDirectory = file.parent_path();
    request.arguments = {
        L"-v", L"error", L"-nostdin", L"-i", file.wstring(), L"-map", L"0:a:" + std::to_wstring(audioStream),
        L"-f", L"f32le", L"-"};
    std::string bytes;
    request.standardOutput = [&bytes](std::span<const std::uint8_t> chunk)
    { bytes.append(reinterpret_cast<const char*>(chunk.data()), chunk.size()); };
    request.timeoutMilliseconds = 120'000;
    Process::Run(request);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// The times of a segment's video index records, in 100 ns.
inline std::vector<std::uint64_t> VideoIndexTimes(const std::filesystem::path& segment)
{
    std::filesystem::path index = segment;
    index += ".vdata";
    std::ifstream in(index, std::ios::binary);
    std::vector<std::uint64_t> times;
    unsigned char raw[20];
    while (in.read(reinterpret_cast<char*>(raw), sizeof(raw)))
    {
        std::uint64_t time = 0;
        for (int i = 7; i >= 0; --i)
        {
            time = (time << 8) | raw[i];
        }
        times.push_back(time);
    }
    return times;
}

} // namespace Orvex::Tests::Replay
