/*
 * Creates, shares, runs and saves plug-in instances. A request first looks for a living runtime in
 * the registry; if there is none, the plug-in is built on the message thread, or directly where
 * the platform allows it, given its saved state and then published. Callers hold the runtime
 * through shared pointers while the registry keeps weak ones, so dropping the last owner saves the
 * state and deletes the plug-in. The state folder has to be set before a runtime is created, or
 * its saved state is not loaded. Where creation and map locks are both needed, the creation lock
 * is taken first.
 */
#include "OrvexVst3HostCore.h"

#include "Vst3HostPlatform.h"
#include "foundation/core/CityHash.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <unordered_map>

namespace orvex::vst3
{
namespace
{

using namespace std::chrono_literals;
// Limits the wait in getOrCreateRuntime; a creation that takes longer still runs to its end on the
// message thread.
constexpr auto kMessageThreadWait = 12s;

// The state shared by all threads of the bridge. Each mutex covers one concern, so a slow plug-in
// load does not hold up lookups of runtimes that already exist.
struct Registry
{
    // Held for lookups and inserts, not while a plug-in loads.
    std::mutex runtimeMapMutex;
    // Weak, so that an entry does not keep its plug-in alive; the handles and other shared
    // pointers do.
    std::unordered_map<std::wstring, std::weak_ptr<Runtime>> runtimeMap;
    // Held through a whole creation, so two callers asking for the same pair cannot build two
    // instances.
    std::mutex runtimeCreationMutex;
    std::mutex stateRootMutex;
    juce::File stateRootDirectory;
};

// Never destroyed: runtimes may still go while the process exits.
Registry& TheRegistry()
{
    static Registry* registry = new Registry();
    return *registry;
}

juce::String ToJuce(const std::wstring& text)
{
    return juce::String(text.c_str());
}

// The caller must hold runtimeMapMutex. An entry whose runtime has gone is erased and reported as
// missing, which lets the next creation fill the key again.
std::shared_ptr<Runtime> FindRuntimeLocked(Registry& registry, const std::wstring& runtimeKey)
{
    const auto found = registry.runtimeMap.find(runtimeKey);
    if (found == registry.runtimeMap.end())
    {
        return nullptr;
    }
    std::shared_ptr<Runtime> runtime = found->second.lock();
    if (runtime == nullptr)
    {
        registry.runtimeMap.erase(found);
    }
    return runtime;
}

// Gives the plug-in one input and one output bus of the wanted width and prepares it. False means
// that the layout was refused and prepareToPlay was not called.
bool ConfigurePlugin(juce::AudioPluginInstance& plugin, double rate, int blockSize, int channels)
{
    // Plug-ins without an audio input, as many instruments are, stop here.
    if (plugin.getBusCount(true) < 1 || plugin.getBusCount(false) < 1)
    {
        return false;
    }
    // 1 channel gives mono and 2 give stereo, while 6 give six discrete channels with no speaker
    // positions.
    const juce::AudioChannelSet set = channels <= 1   ? juce::AudioChannelSet::mono()
                                      : channels == 2 ? juce::AudioChannelSet::stereo()
                                                      : juce::AudioChannelSet::discreteChannels(channels);
    juce::AudioProcessor::BusesLayout layout = plugin.getBusesLayout();
    if (layout.inputBuses.isEmpty())
    {
        layout.inputBuses.add(set);
    }
    if (layout.outputBuses.isEmpty())
    {
        layout.outputBuses.add(set);
    }
    for (int i = 0; i < layout.inputBuses.size(); ++i)
    {
        // Side-chain and other extra buses are switched off, so the channels the plug-in expects
        // match the process buffer, which has room for the main bus only.
        layout.inputBuses.getReference(i) = i == 0 ? set : juce::AudioChannelSet::disabled();
    }
    for (int i = 0; i < layout.outputBuses.size(); ++i)
    {
        layout.outputBuses.getReference(i) = i == 0 ? set : juce::AudioChannelSet::disabled();
    }
    if (!plugin.setBusesLayout(layout))
    {
        return false;
    }
    // Comes after the layout is accepted, because plug-ins size their internal buffers for the
    // active buses in prepareToPlay.
    plugin.setRateAndBufferSizeDetails(rate, blockSize);
    plugin.prepareToPlay(rate, blockSize);
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> CreateVst3Plugin(const std::wstring& path, double rate, int blockSize,
                                                            int channels, juce::String& error)
{
    // A VST3 plug-in may be a bundle folder, so the test is for existence and not for a regular
    // file.
    const juce::File file(ToJuce(path));
    if (!file.exists())
    {
        // CreateRuntimeOnCurrentThread looks for "not found" in this text to choose status 2, so
        // rewording it changes the status. "No VST3 audio effect found in plugin." lacks that
        // phrase and gives 3.
        error = "Plugin not found.";
        return nullptr;
    }
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::AudioPluginFormat* vst3 = nullptr;
    for (int i = 0; i < formats.getNumFormats(); ++i)
    {
        if (formats.getFormat(i)->getName().containsIgnoreCase("VST3"))
        {
            // Owned by `formats`, so the pointer is good only until this function returns.
            vst3 = formats.getFormat(i);
            break;
        }
    }
    if (vst3 == nullptr)
    {
        error = "VST3 format support is not available in this bridge.";
        return nullptr;
    }
    juce::OwnedArray<juce::PluginDescription> types;
    vst3->findAllTypesForFile(types, file.getFullPathName());
    if (types.isEmpty())
    {
        error = "No VST3 audio effect found in plugin.";
        return nullptr;
    }
    juce::String instanceError;
    // Where one file holds several effects, the first one listed is used.
    std::unique_ptr<juce::AudioPluginInstance> plugin =
        vst3->createInstanceFromDescription(*types[0], rate, blockSize, instanceError);
    if (plugin == nullptr)
    {
        error = instanceError.isNotEmpty() ? instanceError : juce::String("VST3 plugin instance could not be created.");
        return nullptr;
    }
    // An exception from the plug-in's own set-up becomes an error text here, and the unique_ptr
    // deletes the half-prepared instance.
    try
    {
        if (!ConfigurePlugin(*plugin, rate, blockSize, channels))
        {
            error = "VST3 plugin does not support the active audio channel layout.";
            return nullptr;
        }
    }
    catch (...)
    {
        error = "VST3 plugin could not prepare the active audio channel layout.";
        return nullptr;
    }
    return plugin;
}

// Builds, restores and publishes a runtime. The format arguments count only when a new one is
// built; a runtime that already exists is returned as it is.
std::shared_ptr<Runtime> CreateRuntimeOnCurrentThread(const std::wstring& path, const std::wstring& key, double rate,
                                                      int channels, int blockSize, std::int32_t& status)
{
    Registry& registry = TheRegistry();
    std::lock_guard creation(registry.runtimeCreationMutex);
    const std::wstring runtimeKey = makeRuntimeKey(path, key);
    {
        // The second look is needed because another caller may have finished this pair while this
        // one waited for the creation lock.
        std::lock_guard lock(registry.runtimeMapMutex);
        if (std::shared_ptr<Runtime> existing = FindRuntimeLocked(registry, runtimeKey))
        {
            status = 0;
            return existing;
        }
    }
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> plugin = CreateVst3Plugin(path, rate, blockSize, channels, error);
    if (plugin == nullptr)
    {
        status = error.containsIgnoreCase("not found") ? 2 : 3;
        return nullptr;
    }
    auto runtime = std::make_shared<Runtime>();
    runtime->plugin = std::move(plugin);
    // The path and key are stored because the destructor needs them to name the state file.
    runtime->pluginPath = path;
    runtime->instanceKey = key;
    runtime->sampleRate = rate;
    runtime->blockSize = blockSize;
    runtime->channelCount = channels;
    // processRuntime accepts only blocks of exactly this shape.
    runtime->processBuffer.setSize(channels, blockSize);
    runtime->processBuffer.clear();
    runtime->midiBuffer.ensureSize(256);
    // Done before the runtime enters the map, so other callers cannot find it without its saved
    // state. A failed load is not an error: the plug-in then starts with its own defaults.
    loadState(*runtime->plugin, key, path);
    {
        std::lock_guard lock(registry.runtimeMapMutex);
        registry.runtimeMap[runtimeKey] = runtime;
    }
    status = 0;
    return runtime;
}

// Carries the result from the message thread to the waiting caller. Both sides hold it by
// shared_ptr, so a caller that timed out can leave while the callback still writes here; a runtime
// nobody else picked up then goes with it.
struct OpenState
{
    std::mutex mutex;
    std::condition_variable done;
    std::shared_ptr<Runtime> runtime;
    std::int32_t status = 3;
    bool finished = false;
};

// The sanitized form of a key as a file name: letters, digits, "_" and "-" kept by the
// fixed tables, everything else one "_".
std::wstring SanitizedKey(const std::wstring& key)
{
    const std::wstring_view trimmed = Orvex::Native::Core::Text::TrimWideSpace(key);
    std::wstring out;
    for (wchar_t c : trimmed)
    {
        out += Orvex::Native::Core::Text::IsLetterOrDigitCodePoint(c) || c == L'_' || c == L'-' ? c : L'_';
    }
    // "a/b 1" becomes "a_b_1"; a key with nothing left after trimming becomes "default", so the
    // file name never starts with an empty part.
    return out.empty() ? std::wstring(L"default") : out;
}

} // namespace

// Reached when the last shared pointer goes, so no handle can be processing any more and the save
// may run its silent frame.
Runtime::~Runtime()
{
    std::lock_guard guard(lock);
    if (plugin != nullptr)
    {
        // Must precede releaseResources, since the silent frame needs a plug-in that is still
        // prepared.
        saveState(*plugin, instanceKey, pluginPath, true);
        plugin->releaseResources();
        plugin.reset();
    }
}

// "/p/eq.vst3" and "n1" give "/p/eq.vst3|n1". The path is taken literally, so two spellings of one
// path make two runtimes.
std::wstring makeRuntimeKey(const std::wstring& path, const std::wstring& key)
{
    return path + L"|" + key;
}

std::int32_t setStateRoot(const std::wstring& path)
{
    if (path.empty())
    {
        return 1;
    }
    const juce::File folder(ToJuce(path));
    // createDirectory also succeeds for a folder that already exists. On failure the root set
    // earlier stays in force.
    if (!folder.createDirectory().wasOk() || !folder.isDirectory())
    {
        return 11;
    }
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.stateRootMutex);
    registry.stateRootDirectory = folder;
    return 0;
}

juce::File getStateFile(const std::wstring& key, const std::wstring& pluginPath)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.stateRootMutex);
    // Tested on every call, because the folder can vanish after it was set.
    if (registry.stateRootDirectory == juce::File() || !registry.stateRootDirectory.isDirectory())
    {
        return {};
    }
    // The path joins the name so that a node switched to another plug-in never feeds it
    // the previous plug-in's bytes.
    char digits[17];
    // Sixteen zero-padded digits and the terminator fill the array exactly, so the first eight
    // digits taken below are present even for a small hash.
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(Orvex::Native::Core::TextHash64(std::wstring_view(pluginPath))));
    // With digits "0123456789abcdef" the key "eq 1" gives "eq_1-01234567.bin".
    const std::wstring name = SanitizedKey(key) + L"-" + std::wstring(digits, digits + 8) + L".bin";
    return registry.stateRootDirectory.getChildFile(ToJuce(name));
}

// False means that there is no state folder or the file could not be read; whether the plug-in
// accepted the bytes is not reported.
bool loadState(juce::AudioPluginInstance& plugin, const std::wstring& key, const std::wstring& pluginPath)
{
    const juce::File file = getStateFile(key, pluginPath);
    if (file == juce::File())
    {
        return false;
    }
    if (!file.existsAsFile())
    {
        // A pair that was never saved is a normal start, so the plug-in keeps its defaults.
        return true;
    }
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
    {
        return false;
    }
    plugin.setStateInformation(bytes.getData(), static_cast<int>(bytes.getSize()));
    return true;
}

bool saveState(juce::AudioPluginInstance& plugin, const std::wstring& key, const std::wstring& pluginPath, bool idle)
{
    if (idle)
    {
        // One frame of silence: plug-ins may skip parameter changes on an empty block.
        juce::AudioBuffer<float> silence(
            std::max({plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 1}), 1);
        // The buffer is as wide as the larger side, so 2 inputs and 6 outputs get 6 channels. It
        // must be cleared because a new AudioBuffer holds undefined samples.
        silence.clear();
        juce::MidiBuffer midi;
        try
        {
            // A plug-in that throws here is still asked for its state below.
            plugin.processBlock(silence, midi);
        }
        catch (...)
        {
        }
    }
    juce::MemoryBlock bytes;
    plugin.getStateInformation(bytes);
    const juce::File file = getStateFile(key, pluginPath);
    if (file == juce::File())
    {
        return false;
    }
    if (bytes.getSize() == 0)
    {
        // An empty state removes the older file, so the next load finds none and leaves the
        // defaults.
        return file.deleteFile();
    }
    if (!file.getParentDirectory().createDirectory().wasOk())
    {
        return false;
    }
    // The bytes go to a temporary file beside the target and replace it only once fully written,
    // so a failed write leaves the previous state intact.
    juce::TemporaryFile temporary(file);
    if (!temporary.getFile().replaceWithData(bytes.getData(), bytes.getSize()))
    {
        return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

// Returns the living runtime of the pair or creates one on a suitable thread. An existing runtime
// keeps its format whatever is asked for here; createRuntime adapts it afterwards.
std::shared_ptr<Runtime> getOrCreateRuntime(const std::wstring& path, const std::wstring& key, double rate,
                                            int channels, int blockSize, std::int32_t& status)
{
    Registry& registry = TheRegistry();
    {
        // This lock must end before creation starts, because CreateRuntimeOnCurrentThread takes
        // the same non-recursive mutex.
        std::lock_guard lock(registry.runtimeMapMutex);
        if (std::shared_ptr<Runtime> existing = FindRuntimeLocked(registry, makeRuntimeKey(path, key)))
        {
            status = 0;
            return existing;
        }
    }
    // Asks without creating, so that the calling thread does not become the message thread by
    // accident.
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    // The message thread has to create directly: waiting for a callback posted to itself, it would
    // block until the timeout.
    if (platform::allowRuntimeCreationWithoutMessageManager() ||
        (manager != nullptr && manager->isThisTheMessageThread()))
    {
        return CreateRuntimeOnCurrentThread(path, key, rate, channels, blockSize, status);
    }
    if (!platform::ensureEditorMessageThread())
    {
        status = 8;
        return nullptr;
    }
    auto state = std::make_shared<OpenState>();
    // Everything is captured by value, since the caller's references may be gone when a late
    // callback runs.
    const bool posted = juce::MessageManager::callAsync(
        [state, path, key, rate, channels, blockSize]
        {
            std::int32_t result = 3;
            std::shared_ptr<Runtime> runtime;
            try
            {
                runtime = CreateRuntimeOnCurrentThread(path, key, rate, channels, blockSize, result);
            }
            catch (...)
            {
                // An exception must not reach the message loop, and the waiter still needs an
                // answer, so it becomes status 3.
                result = 3;
            }
            std::lock_guard lock(state->mutex);
            state->runtime = std::move(runtime);
            state->status = result;
            state->finished = true;
            state->done.notify_all();
        });
    if (!posted)
    {
        status = 8;
        return nullptr;
    }
    std::unique_lock lock(state->mutex);
    // The predicate covers both a callback that finished before the wait began and spurious
    // wake-ups.
    if (!state->done.wait_for(lock, kMessageThreadWait, [&] { return state->finished; }))
    {
        status = 9;
        return nullptr;
    }
    status = state->status;
    return state->runtime;
}

// For callers that have no audio format of their own: a new runtime starts at 48000 Hz, stereo,
// 512 frames, and a later createRuntime moves it to the real format.
std::shared_ptr<Runtime> getDefaultRuntime(const std::wstring& path, const std::wstring& key, std::int32_t& status)
{
    if (path.empty() || key.empty())
    {
        status = 1;
        return nullptr;
    }
    return getOrCreateRuntime(path, key, 48000, 2, 512, status);
}

// Hands out a new handle on the pair's shared runtime and brings that runtime to the caller's
// format. The change applies to every handle of the pair, so blocks of the former size are then
// refused with 1.
std::int32_t createRuntime(const std::wstring& path, const std::wstring& key, std::int32_t rate, std::int32_t channels,
                           std::int32_t blockSize, void** handle)
{
    if (path.empty() || key.empty() || handle == nullptr || rate <= 0 || channels <= 0 || blockSize <= 0)
    {
        return 1;
    }
    *handle = nullptr;
    std::int32_t status = 3;
    std::shared_ptr<Runtime> runtime = getOrCreateRuntime(path, key, rate, channels, blockSize, status);
    if (runtime == nullptr || runtime->plugin == nullptr)
    {
        // `status` explains a missing runtime only; one without a plug-in counts as not loadable.
        return runtime == nullptr ? status : 3;
    }
    std::lock_guard lock(runtime->lock);
    try
    {
        // From 2 x 512 to 1 x 256 the buffer must be resized, while a change from 48000 to 44100
        // Hz alone reconfigures the plug-in and keeps the buffer.
        const bool shapeDiffers =
            runtime->processBuffer.getNumChannels() != channels || runtime->processBuffer.getNumSamples() != blockSize;
        if (runtime->sampleRate != rate || runtime->blockSize != blockSize || runtime->channelCount != channels ||
            shapeDiffers)
        {
            // JUCE expects a plug-in to be unprepared while its bus layout changes.
            runtime->plugin->releaseResources();
            if (!ConfigurePlugin(*runtime->plugin, rate, blockSize, channels))
            {
                return 3;
            }
            runtime->sampleRate = rate;
            runtime->blockSize = blockSize;
            runtime->channelCount = channels;
            if (shapeDiffers)
            {
                runtime->processBuffer.setSize(channels, blockSize);
                runtime->processBuffer.clear();
            }
            runtime->midiBuffer.ensureSize(256);
        }
        *handle = new RuntimeHandle{runtime};
    }
    catch (...)
    {
        return 3;
    }
    return 0;
}

// Runs one full block in place. Any failure returns before the copy back, so the caller's samples
// are then unchanged.
std::int32_t processRuntime(void* handle, float* samples, std::int32_t count)
{
    auto* owner = static_cast<RuntimeHandle*>(handle);
    if (owner == nullptr || owner->runtime == nullptr || samples == nullptr || count <= 0)
    {
        return 1;
    }
    Runtime& runtime = *owner->runtime;
    const int channels = runtime.channelCount;
    const int frames = runtime.blockSize;
    // For 2 channels and 512 frames the count must be 1024; partial blocks are refused.
    if (runtime.plugin == nullptr || channels <= 0 || frames <= 0 || count != channels * frames ||
        runtime.processBuffer.getNumChannels() != channels || runtime.processBuffer.getNumSamples() != frames)
    {
        return 1;
    }
    for (int c = 0; c < channels; ++c)
    {
        float* plane = runtime.processBuffer.getWritePointer(c);
        for (int i = 0; i < frames; ++i)
        {
            // Splits the interleaved input into planes: with 2 channels, frame 3 of channel 1
            // comes from samples[7].
            plane[i] = samples[i * channels + c];
        }
    }
    // Plug-ins may leave their own output events in this buffer, which would otherwise be fed back
    // as input with the next block.
    runtime.midiBuffer.clear();
    {
        // Flushes denormal numbers to zero during the call, as they can slow down fading tails
        // badly.
        juce::ScopedNoDenormals noDenormals;
        try
        {
            runtime.plugin->processBlock(runtime.processBuffer, runtime.midiBuffer);
        }
        catch (...)
        {
            return 4;
        }
    }
    for (int c = 0; c < channels; ++c)
    {
        const float* plane = runtime.processBuffer.getReadPointer(c);
        for (int i = 0; i < frames; ++i)
        {
            samples[i * channels + c] = plane[i];
        }
    }
    return 0;
}

std::int32_t getRuntimeLatencySamples(void* handle, std::int32_t* latency)
{
    auto* owner = static_cast<RuntimeHandle*>(handle);
    if (owner == nullptr || owner->runtime == nullptr || owner->runtime->plugin == nullptr || latency == nullptr)
    {
        return 1;
    }
    *latency = 0;
    // Keeps createRuntime from reconfiguring the plug-in during the query. A negative latency is
    // reported as 0.
    std::lock_guard lock(owner->runtime->lock);
    *latency = std::max(owner->runtime->plugin->getLatencySamples(), 0);
    return 0;
}

void releaseRuntime(void* handle)
{
    // Drops one reference; if it was the last, the state is saved and the plug-in deleted on this
    // thread, so the call can take time.
    delete static_cast<RuntimeHandle*>(handle);
}

} // namespace orvex::vst3
