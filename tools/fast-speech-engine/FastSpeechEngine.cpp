// The Fast speech engine: a recognizer library with the nine plain functions the speech
// tool loads by name, over pocketsphinx. A model is a folder holding the acoustic model
// in "am/" and "conf/model.conf", one decoder option per line ("-dict" and "-lm" are
// relative to the folder); results are JSON texts with per-word times in seconds.
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Options whose value names a file of the model folder.
bool IsModelFileOption(std::string_view option)
{
    return option == "-dict" || option == "-lm" || option == "-fdict";
}

std::string_view Trim(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
    {
        return {};
    }
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

// The decoder options of a model folder, or false when the folder is not one.
bool ReadModelOptions(const fs::path& folder, std::vector<std::string>& options)
{
    std::error_code error;
    if (!fs::is_directory(folder / "am", error) || !fs::is_regular_file(folder / "am" / "mdef", error))
    {
        return false;
    }
    std::ifstream conf(folder / "conf" / "model.conf", std::ios::binary);
    if (!conf)
    {
        return false;
    }
    options = {"-hmm", (folder / "am").string()};
    std::string line;
    while (std::getline(conf, line))
    {
        const std::string_view text = Trim(line);
        if (text.empty() || text.front() == '#')
        {
            continue;
        }
        const auto split = text.find_first_of(" \t");
        if (split == std::string_view::npos || text.front() != '-')
        {
            return false;
        }
        const std::string option(text.substr(0, split));
        const std::string value(Trim(text.substr(split)));
        if (option == "-hmm" || option == "-samprate" || option == "-logfn")
        {
            continue;
        }
        options.push_back(option);
        options.push_back(IsModelFileOption(option) ? (folder / value).string() : value);
    }
    return true;
}

ps_decoder_t* MakeDecoder(const std::vector<std::string>& options, float sampleRate)
{
    std::vector<std::string> all = options;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", static_cast<double>(sampleRate));
    all.insert(all.end(), {"-samprate", rate});
    // The analysis window spans more samples at a higher rate than the decoder's default
    // transform of 512 points holds (it refuses to start); the smallest power of two that
    // holds the window keeps the features the acoustic model was trained on, whose filter
    // bank is laid out in hertz, not in samples.
    if (std::find(options.begin(), options.end(), "-nfft") == options.end())
    {
        constexpr double kWindowSeconds = 0.025625;
        int points = 512;
        while (points < kWindowSeconds * sampleRate)
        {
            points *= 2;
        }
        all.insert(all.end(), {"-nfft", std::to_string(points)});
    }
    std::vector<char*> argv;
    argv.reserve(all.size());
    for (std::string& option : all)
    {
        argv.push_back(option.data());
    }
    cmd_ln_t* config = cmd_ln_parse_r(nullptr, ps_args(), static_cast<int32>(argv.size()), argv.data(), TRUE);
    if (config == nullptr)
    {
        return nullptr;
    }
    ps_decoder_t* decoder = ps_init(config);
    cmd_ln_free_r(config);
    return decoder;
}

void AppendJsonString(std::string& out, std::string_view text)
{
    out.push_back('"');
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            out.push_back('\\');
            out.push_back(c);
        }
        else if (byte < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        }
        else
        {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

// Silence, sentence marks and noise words carry no text.
bool IsFillerWord(std::string_view word)
{
    return word.empty() || word.front() == '<' || word.front() == '[' || word.front() == '+';
}

// "read(2)" is the second pronunciation of "read".
std::string_view BaseWord(std::string_view word)
{
    if (word.size() > 3 && word.back() == ')')
    {
        const auto open = word.rfind('(');
        if (open != std::string_view::npos && open > 0)
        {
            return word.substr(0, open);
        }
    }
    return word;
}

} // namespace

struct VoskModel
{
    std::vector<std::string> options;
    // The decoder made to prove the folder loads, handed to the first recognizer at the
    // model's own rate so that it is not loaded twice.
    ps_decoder_t* spare = nullptr;
    float spareRate = 16000.0f;
};

struct VoskRecognizer
{
    ps_decoder_t* decoder = nullptr;
    int frameRate = 100;
    bool words = false;
    bool inSpeech = false;
    bool inUtterance = false;
    bool hasOddByte = false;
    unsigned char oddByte = 0;
    std::vector<int16> samples;
    std::string result;
};

namespace
{

void StartUtterance(VoskRecognizer& recognizer)
{
    recognizer.inUtterance = ps_start_utt(recognizer.decoder) == 0;
    recognizer.inSpeech = false;
}

// Ends the running utterance and writes its words into `result`.
void FinishUtterance(VoskRecognizer& recognizer)
{
    std::string words;
    std::string text;
    if (recognizer.inUtterance)
    {
        ps_end_utt(recognizer.decoder);
        recognizer.inUtterance = false;
        for (ps_seg_t* seg = ps_seg_iter(recognizer.decoder); seg != nullptr; seg = ps_seg_next(seg))
        {
            const char* raw = ps_seg_word(seg);
            if (raw == nullptr || IsFillerWord(raw))
            {
                continue;
            }
            const std::string_view word = BaseWord(raw);
            int startFrame = 0;
            int endFrame = 0;
            ps_seg_frames(seg, &startFrame, &endFrame);
            // The decoder counts frames from the recognizer's start, across utterances.
            const double start = static_cast<double>(startFrame) / recognizer.frameRate;
            const double end = static_cast<double>(endFrame + 1) / recognizer.frameRate;
            if (!words.empty())
            {
                words += ",";
            }
            char times[96];
            std::snprintf(times, sizeof times, "{\"conf\":1.0,\"end\":%.3f,\"start\":%.3f,\"word\":", end, start);
            words += times;
            AppendJsonString(words, word);
            words += "}";
            if (!text.empty())
            {
                text += " ";
            }
            text += word;
        }
    }
    recognizer.result.clear();
    if (recognizer.words && !words.empty())
    {
        recognizer.result = "{\"result\":[" + words + "],\"text\":";
    }
    else
    {
        recognizer.result = "{\"text\":";
    }
    AppendJsonString(recognizer.result, text);
    recognizer.result += "}";
}

} // namespace

// The library is built with hidden symbols; these nine are its interface.
#define ORVEX_FAST_SPEECH_API __attribute__((visibility("default")))

extern "C" {

ORVEX_FAST_SPEECH_API void vosk_set_log_level(int level)
{
    // Below zero nothing is logged; otherwise the decoder's messages go to standard error.
    err_set_logfp(level < 0 ? nullptr : stderr);
}

ORVEX_FAST_SPEECH_API VoskModel* vosk_model_new(const char* path)
{
    if (path == nullptr || *path == '\0')
    {
        return nullptr;
    }
    try
    {
        auto model = std::make_unique<VoskModel>();
        if (!ReadModelOptions(fs::path(path), model->options))
        {
            return nullptr;
        }
        model->spare = MakeDecoder(model->options, model->spareRate);
        if (model->spare == nullptr)
        {
            return nullptr;
        }
        return model.release();
    }
    catch (...)
    {
        return nullptr;
    }
}

ORVEX_FAST_SPEECH_API void vosk_model_free(VoskModel* model)
{
    if (model != nullptr)
    {
        if (model->spare != nullptr)
        {
            ps_free(model->spare);
        }
        delete model;
    }
}

ORVEX_FAST_SPEECH_API VoskRecognizer* vosk_recognizer_new(VoskModel* model, float sampleRate)
{
    if (model == nullptr || !(sampleRate > 0.0f))
    {
        return nullptr;
    }
    try
    {
        auto recognizer = std::make_unique<VoskRecognizer>();
        if (model->spare != nullptr && sampleRate == model->spareRate)
        {
            recognizer->decoder = model->spare;
            model->spare = nullptr;
        }
        else
        {
            recognizer->decoder = MakeDecoder(model->options, sampleRate);
        }
        if (recognizer->decoder == nullptr)
        {
            return nullptr;
        }
        recognizer->frameRate = cmd_ln_int32_r(ps_get_config(recognizer->decoder), "-frate");
        if (recognizer->frameRate <= 0)
        {
            recognizer->frameRate = 100;
        }
        StartUtterance(*recognizer);
        return recognizer.release();
    }
    catch (...)
    {
        return nullptr;
    }
}

ORVEX_FAST_SPEECH_API void vosk_recognizer_set_words(VoskRecognizer* recognizer, int words)
{
    if (recognizer != nullptr)
    {
        recognizer->words = words != 0;
    }
}

ORVEX_FAST_SPEECH_API int vosk_recognizer_accept_waveform(VoskRecognizer* recognizer, const char* data, int length)
{
    if (recognizer == nullptr || data == nullptr || length <= 0)
    {
        return 0;
    }
    try
    {
        auto& samples = recognizer->samples;
        samples.clear();
        samples.reserve(static_cast<std::size_t>(length) / 2 + 1);
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        int index = 0;
        if (recognizer->hasOddByte)
        {
            samples.push_back(static_cast<int16>(recognizer->oddByte | (bytes[0] << 8)));
            recognizer->hasOddByte = false;
            index = 1;
        }
        for (; index + 1 < length; index += 2)
        {
            samples.push_back(static_cast<int16>(bytes[index] | (bytes[index + 1] << 8)));
        }
        if (index < length)
        {
            recognizer->hasOddByte = true;
            recognizer->oddByte = bytes[index];
        }
        if (!recognizer->inUtterance)
        {
            StartUtterance(*recognizer);
        }
        if (samples.empty() || ps_process_raw(recognizer->decoder, samples.data(), samples.size(), FALSE, FALSE) < 0)
        {
            return 0;
        }
        const bool inSpeech = ps_get_in_speech(recognizer->decoder) != 0;
        if (recognizer->inSpeech && !inSpeech)
        {
            FinishUtterance(*recognizer);
            StartUtterance(*recognizer);
            return 1;
        }
        recognizer->inSpeech = inSpeech;
        return 0;
    }
    catch (...)
    {
        return 0;
    }
}

ORVEX_FAST_SPEECH_API const char* vosk_recognizer_result(VoskRecognizer* recognizer)
{
    return recognizer == nullptr || recognizer->result.empty() ? nullptr : recognizer->result.c_str();
}

ORVEX_FAST_SPEECH_API const char* vosk_recognizer_final_result(VoskRecognizer* recognizer)
{
    if (recognizer == nullptr)
    {
        return nullptr;
    }
    try
    {
        FinishUtterance(*recognizer);
        return recognizer->result.c_str();
    }
    catch (...)
    {
        return nullptr;
    }
}

ORVEX_FAST_SPEECH_API void vosk_recognizer_free(VoskRecognizer* recognizer)
{
    if (recognizer != nullptr)
    {
        if (recognizer->inUtterance)
        {
            ps_end_utt(recognizer->decoder);
        }
        ps_free(recognizer->decoder);
        delete recognizer;
    }
}

} // extern "C"
