/*
 * Runs the two speech engines and leaves their result as an SRT file. RunVosk loads the recognizer
 * library at run time, reads the WAV header itself, feeds the samples in blocks and gathers the
 * JSON replies as timed words or plain texts, which BuildVoskSegments turns into cues and
 * WriteVoskSrt writes. RunWhisper starts a command-line program that writes the SRT file itself,
 * then checks that the file is there. Both watch transcriptionCancelRequested_, one between blocks
 * and the other through the process runner, so a single flag stops either engine.
 */
#include "tools/src/speech/SpeechEngineRuns.h"

#include "foundation/json/Json.h"
#include "foundation/platform/DynamicModules.h"
#include "foundation/process/ChildProcess.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "tools/src/speech/SpeechModelLocations.h"
#include "tools/src/speech/SpeechTranscriptionTool.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>

namespace Orvex::Native::Tools::Speech
{

namespace fs = std::filesystem;

namespace
{

// Handed to ParseJson as its limit for one recognizer result. A result the parser refuses adds
// neither words nor text, and the run goes on with the next one.
constexpr std::size_t kResultLimit = 2097152;
// An even number, so a full block holds whole 16-bit samples. It also sets how often RunVosk looks
// at the cancel flag: 16384 samples are about one second of audio at 16 kHz.
constexpr std::size_t kFeedBytes = 32768;

std::wstring Utf8ToWideBestEffort(std::string_view text)
{
    std::wstring out;
    if (!Core::Text::TryUtf8ToWide(text, out))
    {
        return {};
    }
    return out;
}

// Puts the value together byte by byte, so the result does not depend on the byte order of the
// machine: 44 AC 00 00 gives 0x0000AC44, which is 44100. On a short read it returns false and
// leaves the value as it was.
template <typename T> bool ReadLittleEndian(std::ifstream& stream, T& value)
{
    std::array<unsigned char, sizeof(T)> bytes{};
    if (!stream.read(reinterpret_cast<char*>(bytes.data()), bytes.size()))
    {
        return false;
    }
    T result = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        // The inner cast widens the byte to T before the shift. The outer one brings a 16-bit T
        // back from int, to which the shift promotes it.
        result |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
    }
    value = result;
    return true;
}

bool ReadTag(std::ifstream& stream, std::array<char, 4>& tag)
{
    return static_cast<bool>(stream.read(tag.data(), tag.size()));
}

bool TagIs(const std::array<char, 4>& tag, std::string_view name)
{
    // Compares all four characters, so a shorter chunk name has to be given with its trailing
    // blank, as in "fmt ".
    return std::string_view(tag.data(), tag.size()) == name;
}

// JSON numbers come from the parser either as a double or as an integer, so a time written as 2
// instead of 2.0 needs the second branch. The returned pointer refers to the JSON value or to the
// caller's storage and must not outlive either. Null means a missing member or one that is not a
// number.
const double* NumberOf(const Core::Security::JsonValue* value, double& storage)
{
    if (value == nullptr)
    {
        return nullptr;
    }
    if (const double* number = value->Number())
    {
        return number;
    }
    if (const std::int64_t* integer = value->Integer())
    {
        storage = static_cast<double>(*integer);
        return &storage;
    }
    return nullptr;
}

// Cuts off the fraction: 1.2345 s becomes 1234 ms. The input must not be negative, because
// converting a negative double to an unsigned integer is undefined; BuildVoskSegments clamps the
// start for that reason.
std::uint64_t WholeMilliseconds(double seconds)
{
    return static_cast<std::uint64_t>(seconds * 1000.0);
}

// The nine functions of the recognizer library.
struct VoskFunctions
{
    void (*setLogLevel)(int) = nullptr;
    void* (*modelNew)(const char*) = nullptr;
    void (*modelFree)(void*) = nullptr;
    void* (*recognizerNew)(void*, float) = nullptr;
    void (*recognizerSetWords)(void*, int) = nullptr;
    int (*acceptWaveform)(void*, const char*, int) = nullptr;
    const char* (*result)(void*) = nullptr;
    const char* (*finalResult)(void*) = nullptr;
    void (*recognizerFree)(void*) = nullptr;
};

// Looks up one exported function and stores it with the pointer type of the target field. The cast
// cannot check the signature, so the fields of VoskFunctions have to match the library's C
// declarations. On failure the field keeps its null.
template <typename F> bool Resolve(Platform::Foundation::DynamicModuleHandle module, const char* name, F& function)
{
    void* symbol = nullptr;
    if (!Platform::Foundation::ResolveDynamicModuleSymbol(module, name, symbol).succeeded || symbol == nullptr)
    {
        return false;
    }
    function = reinterpret_cast<F>(symbol);
    return true;
}

// Where the samples lie in the file: the position counts bytes from the start of the file and the
// size is the one the data chunk states. RunVosk relies on a size above zero, which ReadWavLayout
// ensures, because it divides by it for the progress.
struct WavLayout
{
    std::uint64_t dataPosition = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t sampleRate = 0;
};

// Reads the RIFF header and the chunk list; the statuses name the audio file.
ToolStatus ReadWavLayout(const fs::path& audio, WavLayout& layout)
{
    const std::wstring detail = audio.wstring();
    std::ifstream stream(audio, std::ios::binary);
    if (!stream)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.1f864905d3271d97", detail);
    }
    std::array<char, 4> tag{};
    if (!ReadTag(stream, tag) || !TagIs(tag, "RIFF"))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.32d26321a277d315", detail);
    }
    std::uint32_t riffSize = 0;
    if (!ReadLittleEndian(stream, riffSize) || !ReadTag(stream, tag) || !TagIs(tag, "WAVE"))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.93b7f39db706521a", detail);
    }
    bool haveFormat = false;
    bool haveData = false;
    std::uint16_t format = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bits = 0;
    // Walks the chunks in whatever order they come and skips those it does not know. The usual way
    // out is the failed read of a next chunk header at the end of the file; whether enough was
    // found is decided after the loop.
    while (true)
    {
        std::uint32_t size = 0;
        if (!ReadTag(stream, tag) || !ReadLittleEndian(stream, size))
        {
            break;
        }
        // The chunk's content starts here, just past its 8-byte header. The data position and the
        // jump to the next chunk are both counted from this point.
        const std::streamoff position = stream.tellg();
        if (position < 0)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.5b56f89004494df3", detail);
        }
        if (TagIs(tag, "fmt "))
        {
            std::uint32_t byteRate = 0;
            std::uint16_t blockAlign = 0;
            // The fields must be read in file order. The byte rate and block alignment are not
            // used, but they stand before the bit depth and have to be read past. A format chunk
            // longer than 16 bytes is fine, since the jump below does not depend on how much was
            // read.
            if (size < 16 || !ReadLittleEndian(stream, format) || !ReadLittleEndian(stream, channels) ||
                !ReadLittleEndian(stream, sampleRate) || !ReadLittleEndian(stream, byteRate) ||
                !ReadLittleEndian(stream, blockAlign) || !ReadLittleEndian(stream, bits))
            {
                return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.4af87cb0bdc5b176", detail);
            }
            haveFormat = true;
        }
        else if (TagIs(tag, "data"))
        {
            layout.dataPosition = static_cast<std::uint64_t>(position);
            layout.dataSize = size;
            haveData = true;
        }
        // Chunks are padded to an even length and the stated size leaves the pad byte out: content
        // at 20 with size 17 puts the next header at 20 + 17 + 1 = 38. The sum is made in 64 bits
        // so that a large 32-bit size cannot wrap.
        const std::uint64_t next = static_cast<std::uint64_t>(position) + size + (size % 2);
        stream.clear();
        if (!stream.seekg(static_cast<std::streamoff>(next)))
        {
            break;
        }
    }
    // RunVosk hands the bytes to the recognizer unconverted, so just uncompressed PCM (format 1),
    // one channel and 16 bits pass. Other audio has to be converted before it gets here.
    if (!haveFormat || format != 1 || channels != 1 || bits != 16 || sampleRate == 0)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.22e4e6a30bf0da82", detail);
    }
    if (!haveData || layout.dataSize == 0)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.75da99dd2f190e80", detail);
    }
    layout.sampleRate = sampleRate;
    return {};
}

// Runs a program to its end and turns the outcome into a tool status, with the engine name as the
// start of the message. An executable that is missing, or whose existence cannot be checked, gives
// NotFound before a start is tried.
ToolStatus RunProcess(const fs::path& executable, const fs::path& workingDirectory,
                      const std::vector<std::wstring>& arguments, std::wstring_view engineName,
                      const std::atomic<bool>& cancelFlag)
{
    std::error_code error;
    if (!fs::exists(executable, error))
    {
        return MakeToolStatus(ToolStatusCode::NotFound, std::wstring(engineName) + L" is not available.",
                              executable.wstring());
    }
    Platform::Process::ProcessRunRequest request;
    request.executable = executable;
    request.workingDirectory = workingDirectory;
    request.arguments = arguments;
    request.timeoutMilliseconds = 0;
    // Captured by reference, so a cancel raised while the program runs is seen. The flag has to
    // live until Run returns, which a member of the calling tool does.
    request.isCancelled = [&cancelFlag] { return cancelFlag.load(); };
    const Platform::Process::ProcessRunResult result = Platform::Process::Run(request);
    const std::wstring name(engineName);
    switch (result.status)
    {
    case Platform::Process::ProcessRunStatus::StartFailed:
        return MakeToolStatus(ToolStatusCode::Failed, name + L" could not start.");
    case Platform::Process::ProcessRunStatus::Cancelled:
        return MakeToolStatus(ToolStatusCode::Canceled, name + L" was canceled.");
    case Platform::Process::ProcessRunStatus::Completed:
        // Completed says only that the program ended by itself; a nonzero exit code is still a
        // failure.
        if (result.exitCode != 0)
        {
            return MakeToolStatus(ToolStatusCode::Failed, name + L" did not finish successfully.");
        }
        return {};
    default:
        return MakeToolStatus(ToolStatusCode::Failed, name + L" did not respond.");
    }
}

} // namespace

// Called for each result RunVosk receives, and appends to lists that grow over the whole run.
// Words without a start, an end or usable text are skipped one by one, and the plain text is kept
// only when not a single word of this result was added, so the same speech does not land in both
// lists.
void AddVoskJsonResult(std::string_view json, std::vector<VoskWord>& words, std::vector<std::wstring>& texts)
{
    if (json.empty())
    {
        return;
    }
    Core::Security::JsonValue value;
    std::wstring error;
    if (!Core::Security::ParseJson(json, value, error, kResultLimit))
    {
        return;
    }
    bool added = false;
    if (const Core::Security::JsonValue* result = value.Find("result"))
    {
        if (const auto* array = result->ArrayValue())
        {
            for (const Core::Security::JsonValue& element : *array)
            {
                if (element.ObjectValue() == nullptr)
                {
                    continue;
                }
                double endStorage = 0;
                double startStorage = 0;
                const double* end = NumberOf(element.Find("end"), endStorage);
                const double* start = NumberOf(element.Find("start"), startStorage);
                const Core::Security::JsonValue* word = element.Find("word");
                const std::string* text = word == nullptr ? nullptr : word->String();
                if (end == nullptr || start == nullptr || text == nullptr || text->empty())
                {
                    continue;
                }
                std::wstring wide = Utf8ToWideBestEffort(*text);
                if (wide.empty())
                {
                    continue;
                }
                // Keeps 0 <= start <= end for each stored word: a start of -0.02 with an end of
                // -0.01 is stored as 0 and 0. BuildVoskSegments counts on starts that are not
                // negative.
                const double begin = std::max(*start, 0.0);
                words.push_back({begin, std::max(*end, begin), std::move(wide)});
                added = true;
            }
        }
    }
    if (!added)
    {
        if (const Core::Security::JsonValue* text = value.Find("text"))
        {
            if (const std::string* string = text->String())
            {
                std::wstring wide = Utf8ToWideBestEffort(*string);
                if (!wide.empty())
                {
                    texts.push_back(std::move(wide));
                }
            }
        }
    }
}

// Words win over texts: once the run has a single timed word, the texts are ignored, because they
// carry no time that would place them between the words.
std::vector<VoskSegment> BuildVoskSegments(const std::vector<VoskWord>& words, const std::vector<std::wstring>& texts)
{
    std::vector<VoskSegment> segments;
    if (!words.empty())
    {
        double start = words.front().start;
        double end = words.front().end;
        std::wstring text;
        // Reads start, end and text as they stand at the call. A cue from 1.0 s to 1.1 s is
        // stretched to 1000-1250 ms so that it stays visible for a moment.
        const auto emit = [&] {
            segments.push_back(
                {WholeMilliseconds(std::max(start, 0.0)), WholeMilliseconds(std::max(end, start + 0.25)), text});
        };
        for (const VoskWord& word : words)
        {
            const std::size_t length = text.empty() ? word.word.size() : text.size() + 1 + word.word.size();
            // Decides before the word is added, so the word that would pass a limit opens the next
            // cue. With "one" at 0.0-0.4 s and "two" at 4.8-5.3 s, 5.3 - 0.0 is over 5, so "one"
            // becomes a cue of 0-400 ms and the next starts at 4800 ms. The check for empty text
            // lets a single overlong word through and avoids empty cues.
            if (!text.empty() && (word.end - start > 5.0 || length > 96))
            {
                emit();
                text.clear();
                start = word.start;
            }
            if (!text.empty())
            {
                text += L' ';
            }
            text += word.word;
            // Moved on only after the check above, so that emit closes a cue at the end of its
            // last word and not at the end of the word that did not fit.
            end = word.end;
        }
        // The last cue is still open when the words run out; without this its text would be lost.
        if (!text.empty())
        {
            emit();
        }
        return segments;
    }
    std::uint64_t at = 0;
    for (const std::wstring& text : texts)
    {
        if (text.empty())
        {
            continue;
        }
        segments.push_back({at, at + 5000, text});
        at += 5000;
    }
    return segments;
}

// Each part is the remainder of the larger unit divided by its own: 3723004 ms gives 1 h, 2 min, 3
// s and 4 ms, so 01:02:03,004. The comma before the milliseconds belongs to the SRT format.
std::wstring FormatSrtTimestamp(std::uint64_t milliseconds)
{
    const std::uint64_t hours = milliseconds / 3600000;
    const std::uint64_t minutes = (milliseconds % 3600000) / 60000;
    const std::uint64_t seconds = (milliseconds % 60000) / 1000;
    const std::uint64_t millis = milliseconds % 1000;
    wchar_t buffer[64];
    std::swprintf(buffer, std::size(buffer), L"%02llu:%02llu:%02llu,%03llu", static_cast<unsigned long long>(hours),
                  static_cast<unsigned long long>(minutes), static_cast<unsigned long long>(seconds),
                  static_cast<unsigned long long>(millis));
    return buffer;
}

ToolStatus WriteVoskSrt(const fs::path& srtOutput, const std::vector<VoskSegment>& segments)
{
    const fs::path parent = srtOutput.parent_path();
    if (!parent.empty())
    {
        std::error_code error;
        fs::create_directories(parent, error);
        if (error)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.97dba653f9dca851", parent.wstring());
        }
    }
    std::wstring text;
    std::uint64_t number = 0;
    for (const VoskSegment& segment : segments)
    {
        if (segment.text.empty())
        {
            continue;
        }
        // A cue whose end is not after its start gets one second, so 5000-5000 is written as
        // 5000-6000. Segments from BuildVoskSegments already last longer; this is for lists made
        // elsewhere.
        const std::uint64_t end = segment.startMs < segment.endMs ? segment.endMs : segment.startMs + 1000;
        // The number goes up only for cues that are written, so skipped empty segments leave no
        // gap in the numbering.
        text += std::to_wstring(++number);
        text += L"\n";
        text += FormatSrtTimestamp(segment.startMs);
        text += L" --> ";
        text += FormatSrtTimestamp(end);
        text += L"\n";
        text += segment.text;
        text += L"\n\n";
    }
    std::ofstream file(srtOutput, std::ios::binary | std::ios::trunc);
    if (!file)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.e4271ef486b2ac4b", srtOutput.wstring());
    }
    std::string utf8;
    // The flush is part of the check because a failed write may show only when the buffered bytes
    // go out, and success must not be reported before that.
    if (!Core::Text::TryWideToUtf8(text, utf8) || !file.write(utf8.data(), static_cast<std::streamsize>(utf8.size())) || !file.flush())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.f72178058fb6e4d7");
    }
    return {};
}

// Transcribes one WAV file with the recognizer library inside this process. The model folder and
// the header are checked first, before the library is loaded. A job id of 0 means there is no job
// to report progress for, which is how live captions call it. Speech that is not recognized is no
// error: the SRT file is then empty and the status Ok.
ToolStatus SpeechTranscriptionTool::RunVosk(std::uint64_t jobId, const fs::path& modelFolder, const fs::path& audio,
                                            const fs::path& srtOutput) const
{
    if (!IsFastModelRoot(modelFolder))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.857469f7d37249d0", modelFolder.wstring());
    }
    WavLayout layout;
    const ToolStatus header = ReadWavLayout(audio, layout);
    if (!ToolStatusSucceeded(header))
    {
        return header;
    }
    const fs::path library =
        voskRuntimeDirectory_ / (L"libvosk" + std::wstring(Platform::Foundation::NativeModuleExtension()));
    std::error_code error;
    if (!fs::exists(library, error))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.5fa8ec9da580d421");
    }
    Platform::Foundation::DynamicModuleHandle module = nullptr;
    if (!Platform::Foundation::LoadDynamicModule(library, module).succeeded || module == nullptr)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.b96c45eef6c557d4");
    }
    // Everything made from here on is released on every way out.
    void* model = nullptr;
    void* recognizer = nullptr;
    VoskFunctions vosk;
    // The order matters: the recognizer was made from the model and goes first, and both need
    // functions of the module, which is unloaded last. The null checks let it run at any stage,
    // even when the functions were not all found. A return added before the last call below has to
    // call it too.
    const auto cleanUp = [&] {
        if (recognizer != nullptr)
        {
            vosk.recognizerFree(recognizer);
        }
        if (model != nullptr)
        {
            vosk.modelFree(model);
        }
        Platform::Foundation::UnloadDynamicModule(module);
    };
    if (!Resolve(module, "vosk_set_log_level", vosk.setLogLevel) || !Resolve(module, "vosk_model_new", vosk.modelNew) ||
        !Resolve(module, "vosk_model_free", vosk.modelFree) ||
        !Resolve(module, "vosk_recognizer_new", vosk.recognizerNew) ||
        !Resolve(module, "vosk_recognizer_set_words", vosk.recognizerSetWords) ||
        !Resolve(module, "vosk_recognizer_accept_waveform", vosk.acceptWaveform) ||
        !Resolve(module, "vosk_recognizer_result", vosk.result) ||
        !Resolve(module, "vosk_recognizer_final_result", vosk.finalResult) ||
        !Resolve(module, "vosk_recognizer_free", vosk.recognizerFree))
    {
        cleanUp();
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.56f1ee9d000e390c");
    }
    // A negative level turns the recognizer library's own log output off.
    vosk.setLogLevel(-1);
    const std::string modelText = Core::Paths::ToUtf8Text(WeaklyCanonicalNoThrow(modelFolder));
    if (modelText.empty())
    {
        cleanUp();
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.968c45be4c953844", modelFolder.wstring());
    }
    model = vosk.modelNew(modelText.c_str());
    if (model == nullptr)
    {
        cleanUp();
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.3930afc230f7b61d", modelFolder.wstring());
    }
    // The rate comes from the file's header, so the recognizer reads the samples at the speed they
    // were recorded.
    recognizer = vosk.recognizerNew(model, static_cast<float>(layout.sampleRate));
    if (recognizer == nullptr)
    {
        cleanUp();
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.6b114429a598786a", modelFolder.wstring());
    }
    // Asks for the list of timed words in the results. Without it AddVoskJsonResult would find
    // just the plain text, and the cues would be 5 s steps instead of real times.
    vosk.recognizerSetWords(recognizer, 1);

    std::ifstream stream(audio, std::ios::binary);
    if (!stream)
    {
        cleanUp();
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.SpeechTranscriptionTool.e9ebbdd785d2",
                                       audio.wstring());
    }
    if (!stream.seekg(static_cast<std::streamoff>(layout.dataPosition)))
    {
        cleanUp();
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.94b3085100992172", audio.wstring());
    }
    std::vector<VoskWord> words;
    std::vector<std::wstring> texts;
    std::vector<char> buffer(kFeedBytes);
    std::uint64_t remaining = layout.dataSize;
    std::uint64_t done = 0;
    while (true)
    {
        if (transcriptionCancelRequested_.load())
        {
            cleanUp();
            return MakeLocalizedToolStatus(ToolStatusCode::Canceled,
                                           L"native.382d7932b4c897d1.SpeechTranscriptionTool.context1");
        }
        // The stated data size limits the reading, so chunks that follow the samples are not fed
        // as sound. For 100000 bytes the loop reads three blocks of 32768 and a last one of 1696.
        // A file that ends early gives a shorter block and then none, which ends the loop as well.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kFeedBytes));
        stream.read(buffer.data(), static_cast<std::streamsize>(want));
        const auto n = static_cast<std::uint64_t>(stream.gcount());
        if (n == 0)
        {
            break;
        }
        // A nonzero answer marks the end of an utterance, whose result must be fetched now, before
        // more audio is fed. Zero means the recognizer wants more audio.
        if (vosk.acceptWaveform(recognizer, buffer.data(), static_cast<int>(n)) != 0)
        {
            if (const char* result = vosk.result(recognizer))
            {
                AddVoskJsonResult(result, words, texts);
            }
        }
        if (jobId != 0)
        {
            done += n;
            // Maps this step to 65 through 95 percent of the job: with 480000 of 960000 bytes done
            // it is 65 + 15 = 80.
            const std::uint64_t percent =
                std::min<std::uint64_t>(65 + std::min<std::uint64_t>(done, layout.dataSize) * 30 / layout.dataSize, 95);
            UpdateTranscriptionSnapshot(jobId, SpeechTranscriptionState::Transcribing,
                                        static_cast<std::uint32_t>(percent), L"Running speech transcription.", {}, true,
                                        L"native.SpeechTranscriptionTool.eb3ee14b00c8");
        }
        if (n == remaining)
        {
            break;
        }
        remaining -= n;
    }
    // Speech since the last finished utterance comes out only here. The text belongs to the
    // recognizer, so it is parsed before cleanUp frees it.
    if (const char* result = vosk.finalResult(recognizer))
    {
        AddVoskJsonResult(result, words, texts);
    }
    stream.close();
    cleanUp();
    const ToolStatus written = WriteVoskSrt(srtOutput, BuildVoskSegments(words, texts));
    if (!ToolStatusSucceeded(written))
    {
        return written;
    }
    return MakeLocalizedToolStatus(ToolStatusCode::Ok, L"native.6cf09c8239fba498", srtOutput.wstring());
}

// Here the program writes the SRT file, and this method waits for it. The program runs in the
// runtime folder, so relative paths would be looked up there; pass absolute ones.
ToolStatus SpeechTranscriptionTool::RunWhisper(const fs::path& modelFile, const fs::path& media,
                                               const fs::path& outputPrefix, std::wstring_view language) const
{
    const fs::path executable = whisperRuntimeDirectory_ / Platform::Foundation::NativeExecutableFileName("whisper-cli");
    const std::vector<std::wstring> arguments = {
        L"-m", modelFile.wstring(), L"-f", media.wstring(), L"-l", std::wstring(language), L"-osrt", L"-of",
        outputPrefix.wstring(), L"-np"};
    const ToolStatus ran =
        RunProcess(executable, whisperRuntimeDirectory_, arguments, L"Smart speech engine", transcriptionCancelRequested_);
    if (!ToolStatusSucceeded(ran))
    {
        return ran;
    }
    // Appends to the prefix instead of replacing an extension, as the program does:
    // "live-caption-3-1.caption" becomes "live-caption-3-1.caption.srt".
    fs::path srt = outputPrefix;
    srt += ".srt";
    std::error_code error;
    const fs::file_status status = fs::status(srt, error);
    // An exit code of 0 does not prove that there is a result, so the file itself is checked
    // before callers read it.
    if (error || status.type() != fs::file_type::regular)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.e3166e65191191f7");
    }
    return ran;
}

} // namespace Orvex::Native::Tools::Speech
