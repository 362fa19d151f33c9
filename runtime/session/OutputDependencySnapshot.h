#pragma once

// The answer to "what output runtimes can be used": one group each for FFmpeg, NDI,
// OMT and DeckLink with its availability, where its files were found, its version
// and the outcome of the check. Every member is a plain value, so a copy is deep.

#include "runtime/output/OutputResult.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Output
{

struct OutputDependencySnapshot
{
    bool ffmpegAvailable = false;
    std::filesystem::path ffmpegPath;
    std::wstring ffmpegVersion;
    bool ffmpegSrtAvailable = false;
    bool ffmpegRistAvailable = false;
    OutputResult ffmpegResult;

    bool ndiAvailable = false;
    std::filesystem::path ndiBridgePath;
    std::filesystem::path ndiRuntimePath;
    std::wstring ndiVersion;
    OutputResult ndiResult;

    bool omtAvailable = false;
    std::filesystem::path omtLibraryPath;
    std::filesystem::path omtCodecLibraryPath;
    std::filesystem::path omtExtraLibraryPath;
    std::wstring omtVersion;
    OutputResult omtResult;

    bool deckLinkAvailable = false;
    // FFmpeg and the DeckLink runtime are both usable and FFmpeg offers the
    // "decklink" output format.
    bool deckLinkOutputAvailable = false;
    std::filesystem::path deckLinkRuntimeRoot;
    std::wstring deckLinkComponentName;
    std::vector<std::wstring> deckLinkDevices;
    OutputResult deckLinkResult;
};

} // namespace Orvex::Native::Output
