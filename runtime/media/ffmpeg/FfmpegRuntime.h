#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/media/MediaResult.h"

#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Orvex::Native::Media
{

struct FunctionTable;
struct FfmpegRuntimeState;
struct FfmpegRuntimeProbe;
struct FfmpegInputOpenOptions;
struct FfmpegAudioDecodeOptions;
struct FfmpegAudioDecodeCursorOpenResult;
struct FfmpegVideoDecodeOptions;
struct FfmpegVideoDecodeCursorOpenResult;
struct MediaProbeResult;
struct FfmpegInterleavedDecodeCursorOpenResult;
struct FfmpegPacketVideoDecoderConfig;
struct FfmpegEncodedMuxConfig;
enum class StillImageFormat : std::uint32_t;
struct FfmpegEncodedMuxOpenResult;
struct FfmpegPacketVideoDecoderOpenResult;
struct FfmpegDecodedAudioBlock;
struct FfmpegDecodedAudioSequence;

struct FfmpegLibraryVersion
{
    // major << 16 | minor << 8 | micro
    std::uint32_t value = 0;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t micro = 0;
};

// One binary of the FFmpeg package, for reports.
struct FfmpegRuntimeBinary
{
    std::wstring fileName;
    std::uint64_t byteSize = 0;
    std::wstring sha256;
};

// The binding of the staged FFmpeg libraries that every media service calls
// through. Loaded library sets are shared per canonical tools root across the
// process, so short-lived runtimes do not reload them; the libraries of a root stay
// mapped while any runtime of that root is loaded. One thread at a time uses an
// instance; Load serialises with every other Load of the process.
class FfmpegRuntime
{
public:
    explicit FfmpegRuntime(std::filesystem::path root);
    ~FfmpegRuntime();
    FfmpegRuntime(FfmpegRuntime&& other) noexcept;
    FfmpegRuntime& operator=(FfmpegRuntime&& other) noexcept;
    FfmpegRuntime(const FfmpegRuntime&) = delete;
    FfmpegRuntime& operator=(const FfmpegRuntime&) = delete;

    const std::filesystem::path& Root() const;
    // Checks the payload files against the authenticated package (unless another
    // runtime of the same root holds them loaded), loads and binds the libraries.
    MediaResult Load();
    void Unload() noexcept;
    bool Loaded() const noexcept;
    // The bound table; every slot is null while not loaded.
    const FunctionTable& Functions() const;

    FfmpegRuntimeProbe Probe() const;

    // Describes the usable streams of an input without decoding.
    MediaProbeResult ProbeMediaFile(const std::filesystem::path& path) const;
    MediaProbeResult ProbeMediaFile(const std::filesystem::path& path, const FfmpegInputOpenOptions& options) const;

    // The first audio block of the first audio stream.
    FfmpegDecodedAudioBlock DecodeFirstAudioBlockFloat32Interleaved(const std::filesystem::path& path) const;
    // Up to `maxBlocks` decoded frames of the first audio stream, converted to
    // `target` when given (one converter for the whole call, flushed at the end).
    FfmpegDecodedAudioSequence DecodeAudioBlocksFloat32Interleaved(const std::filesystem::path& path,
                                                                   unsigned maxBlocks) const;
    FfmpegDecodedAudioSequence DecodeAudioBlocksFloat32Interleaved(const std::filesystem::path& path,
                                                                   unsigned maxBlocks,
                                                                   const OrvexRuntimeAudioFormatDescriptor* target) const;
    FfmpegDecodedAudioSequence DecodeAudioBlocksFloat32Interleaved(const std::filesystem::path& path,
                                                                   unsigned maxBlocks,
                                                                   const OrvexRuntimeAudioFormatDescriptor& target) const;
    // The peak envelope of the whole file, one bucket per element (1 to 4096), kept
    // in a small process-wide cache keyed by path, bucket count, size and write time.
    MediaResult AnalyzeAudioWaveform(const std::filesystem::path& path, std::span<float> peaks,
                                     std::int64_t& durationNanoseconds) const;

    // A container file or live stream written from encoded video and float audio.
    FfmpegEncodedMuxOpenResult OpenEncodedMux(FfmpegEncodedMuxConfig config) const;

    // One picture as a JPEG (I420 input), BMP (BGRA), TIFF (RGBA or BGRA) or
    // lossless WebP (BGRA) file body. Every refusal is "screenshot.encoder.failed"
    // with `output` empty.
    MediaResult EncodeStillImage(StillImageFormat format, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t stride, std::span<const std::byte> pixels, std::vector<std::byte>& output,
                                 OrvexRuntimePixelFormat pixelFormat) const;

    // A decoder of compressed access units that arrive one by one.
    FfmpegPacketVideoDecoderOpenResult OpenPacketVideoDecoder(FfmpegPacketVideoDecoderConfig config) const;

    // A reader of video and audio from one demuxed input.
    FfmpegInterleavedDecodeCursorOpenResult OpenInterleavedDecodeCursor(const std::filesystem::path& path) const;
    FfmpegInterleavedDecodeCursorOpenResult OpenInterleavedDecodeCursor(const std::filesystem::path& path,
                                                                        const FfmpegInputOpenOptions& options) const;
    FfmpegInterleavedDecodeCursorOpenResult OpenInterleavedDecodeCursor(const std::filesystem::path& path,
                                                                        const FfmpegVideoDecodeOptions& options) const;

    // Decode cursors; each loads a binding of its own on this runtime's root.
    FfmpegAudioDecodeCursorOpenResult OpenAudioDecodeCursor(const std::filesystem::path& path) const;
    FfmpegAudioDecodeCursorOpenResult OpenAudioDecodeCursor(const std::filesystem::path& path,
                                                            const FfmpegInputOpenOptions& options) const;
    FfmpegAudioDecodeCursorOpenResult OpenAudioDecodeCursor(const std::filesystem::path& path,
                                                            const FfmpegAudioDecodeOptions& options) const;
    FfmpegVideoDecodeCursorOpenResult OpenVideoDecodeCursor(const std::filesystem::path& path) const;
    FfmpegVideoDecodeCursorOpenResult OpenVideoDecodeCursor(const std::filesystem::path& path,
                                                            const FfmpegInputOpenOptions& options) const;
    FfmpegVideoDecodeCursorOpenResult OpenVideoDecodeCursor(const std::filesystem::path& path,
                                                            const FfmpegVideoDecodeOptions& options) const;

private:
    std::unique_ptr<FfmpegRuntimeState> state_;
};

// payloadRoot / "Tools/ffmpeg" when that folder exists; otherwise Unavailable with
// "native.bd6d5c2ab4f47a65" and an empty `toolsRoot`.
MediaResult ResolveLockedFfmpegToolsRoot(const std::filesystem::path& payloadRoot, std::filesystem::path& toolsRoot);

// The FFmpeg package's binaries in package order (authenticates on first use).
const std::vector<FfmpegRuntimeBinary>& LockedFfmpegRuntimeBinaries();

namespace Detail
{

// Under AddressSanitizer released libraries stay mapped: unmapping them (and the
// codec libraries they pulled in) would turn what those allocated at start-up into
// leaks the checker cannot attribute.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool KeepReleasedLibrariesMapped = true;
#else
inline constexpr bool KeepReleasedLibrariesMapped = false;
#endif

// Same major version, and minor and micro not older than required.
bool LibraryVersionSatisfies(std::uint32_t actual, std::uint32_t required) noexcept;

// The FFmpeg log callback: error-level lines become one
// "[broadcast-protocol] reason=<reason>" line on standard error.
void TraceProtocolFailure(void* context, int level, const char* format, std::va_list arguments);

} // namespace Detail

} // namespace Orvex::Native::Media
