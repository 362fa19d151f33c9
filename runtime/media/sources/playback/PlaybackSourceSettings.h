#pragma once

#include "runtime/media/providers/SourceProvider.h"

#include <cstdint>
#include <string>
#include <string_view>

// The typed settings every playback source kind runs on: local video, dynamic media and
// audio files, and the network stream kinds. Other libraries compile this header to
// hand settings records across by value, so it depends on nothing but the standard
// library and the provider settings list.
namespace Orvex::Native::Media::Sources::Playback
{

inline constexpr std::wstring_view kFilePlaybackSourceProviderKey = L"Video";
inline constexpr std::wstring_view kDynamicMediaPlaybackSourceProviderKey = L"DynamicMedia";
inline constexpr std::wstring_view kAudioPlaybackSourceProviderKey = L"Audio";

struct NetworkPlaybackSourceSpec;

struct FilePlaybackSourceSettings
{
    std::wstring filePath;
    std::wstring networkInputUrl;
    std::wstring gatewayUrl;
    bool isLocalFile = true;
    bool loop = false;
    bool restartPlaybackWhenActive = true;
    bool closeFileWhenInactive = true;
    bool showNothingWhenPlaybackEnds = true;
    bool applyAlphaInLinearSpace = false;
    bool flipHorizontally = false;
    bool flipVertically = false;
    bool playReverse = false;
    bool isPlayOnlyMarkedArea = false;
    // Set when the settings named a mark and one of the marks is not (nearly) zero.
    bool hasMarkIn = false;
    bool hasMarkOut = false;
    double markInSeconds = 0.0;
    double markOutSeconds = 0.0;
    double speedPercent = 100.0;
    std::wstring useAs = L"Content";
    std::wstring yuvColorRange = L"Auto";
    std::wstring inputFormat;
    std::wstring ffmpegOptions;
    std::wstring contentTransition = L"trn_fade";
    bool hasContentTransition = true;
    std::int32_t reconnectDelaySeconds = 10;
    std::wstring authenticationUsername;
    // A user secret: never logged or shown. Copies that held a revealed secret are
    // wiped by their holders.
    std::wstring authenticationSecret;
    std::wstring authenticationSecretId;
    std::wstring authenticationMode = L"None";
    std::int32_t timeoutMilliseconds = 15000;
    bool listenMode = false;
    std::wstring localAddress;
    std::int32_t localPort = 0;
    std::int32_t socketBufferBytes = 0;
    bool tcpNoDelay = false;
    std::wstring userAgent;
    std::wstring requestHeaders;
    std::wstring rtspTransport = L"Auto";
    bool verifyPeer = true;
    std::wstring certificateAuthorityFile;
    std::wstring clientCertificateFile;
    std::wstring clientPrivateKeyFile;
    std::wstring srtpSuite = L"AES_CM_128_HMAC_SHA1_80";
};

// Trimmed of the C locale's white space (space, tab, line feed, vertical tab, form feed,
// carriage return).
std::wstring Trim(std::wstring_view text);
// A to Z lowered; every other character stays.
std::wstring LowerInvariant(std::wstring_view text);

// Reads a source's settings list. `audio` is set for the audio kind only and `spec` is
// given for a network kind only. Missing keys, entries of another kind and numbers that
// do not fit give each key's fall-back; parsing never fails.
FilePlaybackSourceSettings ParseSettings(const Runtime::Providers::SourceProviderSettings& settings, bool audio,
                                         const NetworkPlaybackSourceSpec* spec);

} // namespace Orvex::Native::Media::Sources::Playback
