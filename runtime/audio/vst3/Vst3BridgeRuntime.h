#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The runtime's side of the VST3 host bridge library: finding installed plug-in
// bundles without loading them, binding the bridge on first use (it stays loaded for
// the life of the process), plug-in runtimes for the audio filter chain and editor
// windows. Failures are AudioException.
namespace Orvex::Native::Audio
{

struct Vst3PluginDescriptor
{
    // The bundle's file name without its extension.
    std::wstring name;
    std::wstring vendor;
    std::wstring format;
    std::wstring availability;
    std::wstring path;
    std::wstring searchRoot;
};

class Vst3RuntimeInstance
{
public:
    virtual ~Vst3RuntimeInstance() = default;
    // One block in place: `sampleCount` interleaved values, channels times the block
    // size the runtime was made for. Allocates nothing.
    virtual void Process(float* interleaved, std::uint64_t sampleCount) = 0;
    virtual std::uint32_t LatencySamples() const = 0;
};

// $HOME/.vst3 (when HOME is set), /usr/lib/vst3, /usr/local/lib/vst3; sorted by name,
// then path. Never throws for file-system trouble.
std::vector<Vst3PluginDescriptor> DiscoverInstalledVst3Plugins();
// The same walk over the given folders, in order.
std::vector<Vst3PluginDescriptor> DiscoverVst3PluginsIn(const std::vector<std::filesystem::path>& folders);

// The bridge keeps one runtime per path and key.
std::shared_ptr<Vst3RuntimeInstance> CreateVst3Runtime(const std::wstring& pluginPath, const std::wstring& key,
                                                       std::uint32_t sampleRate, std::uint32_t channelCount,
                                                       std::uint32_t blockSize);
// `parentWindow` is the host's X11 window id, passed through.
void ShowVst3Editor(const std::wstring& pluginPath, const std::wstring& key, std::uint64_t parentWindow);

// <payload root>/Tools/vst3/Orvex.Vst3HostBridge<extension>.
std::filesystem::path DefaultVst3BridgePath();
// Tests point the next load at another file (empty: the default). A bridge once
// loaded stays, so only a fresh process sees a change.
void SetVst3BridgePathOverride(std::filesystem::path path);

} // namespace Orvex::Native::Audio
