/*
 * Makes speech audio from text and measures how well a transcript matches it. SpeakToWav runs
 * espeak-ng once per sentence through RunProgram and then ffmpeg once to join the pieces; SrtText
 * and WordErrorRate work on the text that comes back. WavBuilder gathers chunks in memory in the
 * order of the calls and adds the RIFF header only in Write. A program that fails is recorded as a
 * test failure without stopping the helper, so a returned path doesn't prove that the file exists.
 */
#pragma once

// Speech test material: recordings spoken by espeak-ng and resampled by ffmpeg, WAV files
// written byte by byte, the staged Fast package beside the test program, and the word
// error rate of a transcript.

#include "foundation/process/ChildProcess.h"
#include "tools/src/speech/SpeechCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Orvex::Tests::Speech
{

namespace fs = std::filesystem;

// The catalog rows compiled into the library, as a catalog source of the test's own.
inline Native::Tools::Speech::SpeechCatalogSource CompiledCatalog()
{
    using Native::Tools::Speech::SpeechCatalogModels;
    // The lambda shares ownership of this copy, which keeps the returned reference valid while the
    // source is in use.
    auto catalog = std::make_shared<SpeechCatalogModels>(Native::Tools::Speech::BuiltInSpeechCatalog().begin(),
                                                         Native::Tools::Speech::BuiltInSpeechCatalog().end());
    return [catalog]() -> const SpeechCatalogModels& { return *catalog; };
}

// The folder of the test program, which holds the staged Tools/vosk and Tools/ffmpeg.
inline fs::path PayloadRoot()
{
    // On Linux this link names the running executable, so the result doesn't depend on the
    // directory the tests are started from.
    return fs::read_symlink("/proc/self/exe").parent_path();
}

inline fs::path StagedFastModel()
{
    return PayloadRoot() / "Tools" / "vosk" / "models" / "en-us";
}

// True only if the program finished within 60 seconds with exit code 0. The child works in the
// temporary folder, so paths in the arguments should be absolute.
inline bool RunProgram(const fs::path& program, std::vector<std::wstring> arguments)
{
    Platform::Process::ProcessRunRequest request;
    request.executable = program;
    request.workingDirectory = fs::temp_directory_path();
    request.arguments = std::move(arguments);
    request.timeoutMilliseconds = 60000;
    const auto result = Platform::Process::Run(request);
    return result.status == Platform::Process::ProcessRunStatus::Completed && result.exitCode == 0;
}

// `sentences` spoken one after the other with `pauseSeconds` of silence between them,
// as 16 kHz mono 16-bit PCM.
inline fs::path SpeakToWav(const fs::path& folder, const std::string& name, const std::vector<std::string>& sentences,
                           double pauseSeconds = 0.6)
{
    // `-y` lets ffmpeg overwrite an existing output without asking.
    std::vector<std::wstring> arguments = {L"-y", L"-loglevel", L"error"};
    std::wstring graph;
    int inputs = 0;
    for (std::size_t i = 0; i < sentences.size(); ++i)
    {
        const fs::path spoken = folder / (name + "-" + std::to_string(i) + ".espeak.wav");
        // Each char is widened on its own, so sentences should be plain ASCII.
        EXPECT_TRUE(RunProgram("/usr/bin/espeak-ng", {L"-v", L"en-us+klatt", L"-s", L"160", L"-w", spoken.wstring(),
                                                      std::wstring(sentences[i].begin(), sentences[i].end())}));
        arguments.insert(arguments.end(), {L"-i", spoken.wstring()});
        // Input 0 becomes `[0:a]aresample=16000,aformat=channel_layouts=mono[s0];`. All pieces
        // need the same rate and layout before they can be joined.
        graph += L"[" + std::to_wstring(inputs++) + L":a]aresample=16000,aformat=channel_layouts=mono[s" +
                 std::to_wstring(i) + L"];";
    }
    std::wstring concat;
    for (std::size_t i = 0; i < sentences.size(); ++i)
    {
        concat += L"[s" + std::to_wstring(i) + L"]";
        if (i + 1 < sentences.size())
        {
            // Silence goes only between sentences, never after the last. Two sentences give the
            // join order `[s0][p0][s1]`.
            graph += L"aevalsrc=0:d=" + std::to_wstring(pauseSeconds) + L":s=16000[p" + std::to_wstring(i) + L"];";
            concat += L"[p" + std::to_wstring(i) + L"]";
        }
    }
    // Three sentences have two pauses between them, so concat is told to expect 5 parts. At least
    // one sentence is required.
    const std::size_t parts = sentences.size() * 2 - 1;
    graph += concat + L"concat=n=" + std::to_wstring(parts) + L":v=0:a=1[out]";
    const fs::path wav = folder / (name + ".wav");
    arguments.insert(arguments.end(), {L"-filter_complex", graph, L"-map", L"[out]", L"-ac", L"1", L"-ar", L"16000",
                                       L"-c:a", L"pcm_s16le", wav.wstring()});
    EXPECT_TRUE(RunProgram(ORVEX_TEST_FFMPEG_PROGRAM, arguments));
    return wav;
}

inline std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise never be pushed. Digits and
    // hyphens separate words too, while an apostrophe stays inside: `Don't re-do` gives `don't`,
    // `re`, `do`.
    for (const char c : text + " ")
    {
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'')
        {
            word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
        else if (!word.empty())
        {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// Word-level edit distance over the reference's length.
inline double WordErrorRate(const std::string& reference, const std::string& hypothesis)
{
    const std::vector<std::string> r = Words(reference);
    const std::vector<std::string> h = Words(hypothesis);
    // One row of the edit distance table is enough. It starts as the cost of inserting the first j
    // words of the hypothesis.
    std::vector<std::size_t> row(h.size() + 1);
    for (std::size_t j = 0; j <= h.size(); ++j)
    {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= r.size(); ++i)
    {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= h.size(); ++j)
        {
            const std::size_t above = row[j];
            // `row[j]` still holds the value from the line above, a missing word; `row[j - 1]` is
            // already new, an extra word; `diagonal` is a match or a substitution. `above` saves
            // the old value before it is overwritten, as the next column's diagonal.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (r[i - 1] == h[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    // `a b c` against `a c` gives 1 / 3. Extra words can push the rate above 1, and an empty
    // reference gives 0 whatever the hypothesis holds.
    return r.empty() ? 0.0 : static_cast<double>(row[h.size()]) / static_cast<double>(r.size());
}

// The cue texts of an SRT file, joined by spaces.
inline std::string SrtText(const fs::path& srt)
{
    std::ifstream file(srt);
    std::string line;
    std::string text;
    int position = 0;
    while (std::getline(file, line))
    {
        if (line.empty())
        {
            position = 0;
            continue;
        }
        // In each cue the first line is the number and the second the times, so text starts at the
        // third. An empty line starts the count again.
        if (++position >= 3)
        {
            text += line + " ";
        }
    }
    return text;
}

inline std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

// A RIFF WAV written chunk by chunk.
class WavBuilder
{
public:
    WavBuilder& Chunk(const std::string& id, const std::string& body)
    {
        // The size field holds the length without padding, as RIFF requires: a 3-byte body is
        // recorded as 3 but takes up 4 bytes. `id` should be four characters long.
        chunks_ += id;
        Put32(chunks_, static_cast<std::uint32_t>(body.size()));
        chunks_ += body;
        if (body.size() % 2 != 0)
        {
            chunks_.push_back('\0');
        }
        return *this;
    }
    WavBuilder& Format(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits)
    {
        std::string body;
        Put16(body, format);
        Put16(body, channels);
        Put32(body, rate);
        // Bytes per second, then bytes per sample frame: 16000 Hz mono with 16 bits gives 32000
        // and 2.
        Put32(body, rate * channels * bits / 8);
        Put16(body, static_cast<std::uint16_t>(channels * bits / 8));
        Put16(body, bits);
        return Chunk("fmt ", body);
    }
    // Two zero bytes per sample fit 16-bit mono, where 16000 samples at 16 kHz last one second.
    WavBuilder& Silence(std::size_t samples) { return Chunk("data", std::string(samples * 2, '\0')); }
    // The two tags can be replaced to produce files that aren't valid RIFF or WAVE.
    void Write(const fs::path& path, const std::string& riff = "RIFF", const std::string& wave = "WAVE") const
    {
        std::string bytes = riff;
        // Counts the 4 bytes of the wave tag and the chunks, but not the 8 bytes of the RIFF tag
        // and this field.
        Put32(bytes, static_cast<std::uint32_t>(chunks_.size() + 4));
        bytes += wave + chunks_;
        std::ofstream(path, std::ios::binary) << bytes;
    }

private:
    static void Put16(std::string& out, std::uint16_t value)
    {
        out.push_back(static_cast<char>(value & 0xFF));
        out.push_back(static_cast<char>(value >> 8));
    }
    // Lowest byte first, as WAV needs, whatever the byte order of the machine.
    static void Put32(std::string& out, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
        {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    }
    std::string chunks_;
};

} // namespace Orvex::Tests::Speech
