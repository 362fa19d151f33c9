#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The bridge's core: one runtime per plug-in path and instance key, shared by every
// handle and editor window of that pair, configured to the caller's format, processing
// interleaved blocks in place, with its state kept in the state folder.
namespace orvex::vst3
{

struct Runtime
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::wstring pluginPath;
    std::wstring instanceKey;
    double sampleRate = 0.0;
    int blockSize = 0;
    int channelCount = 0;
    juce::AudioBuffer<float> processBuffer;
    juce::MidiBuffer midiBuffer;
    std::mutex lock;

    Runtime() = default;
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    // Saves the plug-in's state (changes made in its editor or by its own automation
    // since the last save), then releases the plug-in's resources and deletes it.
    ~Runtime();
};

// What a handle of the interface owns.
struct RuntimeHandle
{
    std::shared_ptr<Runtime> runtime;
};

std::wstring makeRuntimeKey(const std::wstring& path, const std::wstring& key);

std::int32_t setStateRoot(const std::wstring& path);
// The sanitized key, "-", eight hex digits naming the plug-in path, ".bin"; empty when
// there is no usable state folder.
juce::File getStateFile(const std::wstring& key, const std::wstring& pluginPath);
bool loadState(juce::AudioPluginInstance& plugin, const std::wstring& key, const std::wstring& pluginPath);
// `idle`: nothing else can be processing the plug-in, so pending parameter changes may
// first be handed to its processor (one silent frame), which is where VST3 plug-ins keep
// the values they save.
bool saveState(juce::AudioPluginInstance& plugin, const std::wstring& key, const std::wstring& pluginPath,
               bool idle = false);

std::shared_ptr<Runtime> getOrCreateRuntime(const std::wstring& path, const std::wstring& key, double rate,
                                            int channels, int blockSize, std::int32_t& status);
std::shared_ptr<Runtime> getDefaultRuntime(const std::wstring& path, const std::wstring& key, std::int32_t& status);

std::int32_t createRuntime(const std::wstring& path, const std::wstring& key, std::int32_t rate, std::int32_t channels,
                           std::int32_t blockSize, void** handle);
std::int32_t processRuntime(void* handle, float* samples, std::int32_t count);
std::int32_t getRuntimeLatencySamples(void* handle, std::int32_t* latency);
void releaseRuntime(void* handle);

std::int32_t getParameterCount(const std::wstring& path, const std::wstring& key);
std::int32_t getParameterInfo(const std::wstring& path, const std::wstring& key, std::int32_t index, wchar_t* idOut,
                              std::int32_t idCapacity, wchar_t* nameOut, std::int32_t nameCapacity, double* defaultOut,
                              double* valueOut, std::int32_t* discreteOut, std::int32_t* booleanOut);
std::int32_t setParameterValue(const std::wstring& path, const std::wstring& key, const std::wstring& parameterId,
                               double value);
std::int32_t showEditor(const std::wstring& path, const std::wstring& key, void* owner);

// Closes every editor window and stops the message thread; called at unload.
void shutdownEditors();

} // namespace orvex::vst3
