// The ten plain exports: each converts its texts and forwards to the core unchanged.

#include "OrvexVst3HostCore.h"

#include "foundation/text/TextEncoding.h"
#include "orvex/vst3/vst3_bridge.h"

#include <string>
#include <vector>

namespace
{

// A null pointer gives an empty string, so the core sees a missing path or key as an empty one,
// and createRuntime answers both with status 1.
std::wstring FromAbiText(const char16_t* text)
{
    std::wstring wide;
    // The null test must come first, because building the view walks the text up to its
    // terminator.
    if (text != nullptr)
    {
        Orvex::Native::Core::Text::TryUtf16ToWide(std::u16string_view(text), wide);
    }
    return wide;
}

// Writes at most capacity - 1 units and then a terminator: "Gain" with capacity 4 arrives as "Gai"
// plus the zero. A null source leaves just the terminator.
void CopyToAbi(const wchar_t* source, char16_t* destination, std::int32_t capacity)
{
    // A capacity of 0 would make the unsigned subtraction below wrap round to a huge count.
    if (capacity <= 0)
    {
        return;
    }
    std::u16string text;
    Orvex::Native::Core::Text::TryWideToUtf16(source != nullptr ? std::wstring_view(source) : std::wstring_view(),
                                              text);
    // Measured after the conversion, because a character held in one 32-bit wchar_t can need two
    // UTF-16 units.
    const std::size_t count = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity) - 1);
    std::copy_n(text.data(), count, destination);
    destination[count] = 0;
}

// Closes the editors and stops the message thread when the library is unloaded.
struct Unload
{
    // Runs through the destruction of the static g_unload, so the host has no closing call to
    // make.
    ~Unload() { orvex::vst3::shutdownEditors(); }
} g_unload;

} // namespace

extern "C" __attribute__((visibility("default"))) uint32_t orvex_vst3_abi_version(void)
{
    // The value is fixed when the library is built, so a host can compare it with the macro in its
    // own header.
    return ORVEX_VST3_ABI_VERSION;
}

extern "C" __attribute__((visibility("default"))) int32_t orvex_vst3_initialize(const char16_t* stateRoot)
{
    // A null or empty root comes back as 1, a folder that cannot be made as 11.
    return orvex::vst3::setStateRoot(FromAbiText(stateRoot));
}

extern "C" __attribute__((visibility("default"))) int32_t
orvex_vst3_create_runtime(const char16_t* pluginPath, const char16_t* key, int32_t sampleRate, int32_t channels,
                          int32_t blockSize, void** handle)
{
    // On success the caller owns the handle and must release it once.
    return orvex::vst3::createRuntime(FromAbiText(pluginPath), FromAbiText(key), sampleRate, channels, blockSize,
                                      handle);
}

extern "C" __attribute__((visibility("default"))) int32_t orvex_vst3_process_runtime(void* handle, float* interleaved,
                                                                                     int32_t sampleCount)
{
    // sampleCount counts floats over all channels, not frames: stereo blocks of 512 frames need
    // 1024.
    return orvex::vst3::processRuntime(handle, interleaved, sampleCount);
}

extern "C" __attribute__((visibility("default"))) int32_t orvex_vst3_get_runtime_latency_samples(void* handle,
                                                                                                 int32_t* latency)
{
    return orvex::vst3::getRuntimeLatencySamples(handle, latency);
}

extern "C" __attribute__((visibility("default"))) void orvex_vst3_release_runtime(void* handle)
{
    // A null handle does nothing, as deleting a null pointer has no effect.
    orvex::vst3::releaseRuntime(handle);
}

extern "C" __attribute__((visibility("default"))) int32_t orvex_vst3_get_parameter_count(const char16_t* pluginPath,
                                                                                         const char16_t* key)
{
    return orvex::vst3::getParameterCount(FromAbiText(pluginPath), FromAbiText(key));
}

extern "C" __attribute__((visibility("default"))) int32_t
orvex_vst3_get_parameter_info(const char16_t* pluginPath, const char16_t* key, int32_t index, char16_t* idOut,
                              int32_t idCapacity, char16_t* nameOut, int32_t nameCapacity, double* defaultValue,
                              double* currentValue, int32_t* discrete, int32_t* boolean)
{
    // Checked before the vectors below are sized, since a negative capacity cast to size_t would
    // ask for an enormous allocation.
    if (idCapacity < 1 || idCapacity > 65536 || nameCapacity < 1 || nameCapacity > 65536 || idOut == nullptr ||
        nameOut == nullptr)
    {
        return 1;
    }
    // The core writes wchar_t while the interface carries char16_t, so both texts pass through
    // zero-filled buffers of the caller's capacity.
    std::vector<wchar_t> id(static_cast<std::size_t>(idCapacity), 0);
    std::vector<wchar_t> name(static_cast<std::size_t>(nameCapacity), 0);
    const int32_t status =
        orvex::vst3::getParameterInfo(FromAbiText(pluginPath), FromAbiText(key), index, id.data(), idCapacity,
                                      name.data(), nameCapacity, defaultValue, currentValue, discrete, boolean);
    // On failure the caller's two text buffers keep their former content.
    if (status == 0)
    {
        CopyToAbi(id.data(), idOut, idCapacity);
        CopyToAbi(name.data(), nameOut, nameCapacity);
    }
    return status;
}

extern "C" __attribute__((visibility("default"))) int32_t orvex_vst3_set_parameter_value(const char16_t* pluginPath,
                                                                                         const char16_t* key,
                                                                                         const char16_t* parameterId,
                                                                                         double normalizedValue)
{
    // Has to be tested before the conversion, which would make a null id look the same as an empty
    // one.
    if (parameterId == nullptr)
    {
        return 1;
    }
    return orvex::vst3::setParameterValue(FromAbiText(pluginPath), FromAbiText(key), FromAbiText(parameterId),
                                          normalizedValue);
}

extern "C" __attribute__((visibility("default"))) int32_t orvex_vst3_show_editor(const char16_t* pluginPath,
                                                                                 const char16_t* key, void* owner)
{
    return orvex::vst3::showEditor(FromAbiText(pluginPath), FromAbiText(key), owner);
}
