/*
 * Supplies tests with small motion documents, and with the means to write packages and look inside
 * them. Documents start from one configured layer, to which image elements can be attached by its
 * fixed id. Archives are built in memory by the runtime's ZIP writer and then saved, while reading
 * back goes through a shell command, so the two directions share no code. The writing helpers
 * report failures through gtest assertions; the reading ones return whatever they got, possibly
 * nothing.
 */
#pragma once

#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/packages/MotionZipArchive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Tests
{

inline Native::Motion::MotionTemplateAuthoringRenderSettings ConfiguredAuthoring()
{
    Native::Motion::MotionTemplateAuthoringRenderSettings s;
    s.Configured = true;
    s.OutputWidth = 1920;
    s.OutputHeight = 1080;
    s.FrameRateNumerator = 30;
    s.FrameRateDenominator = 1;
    s.VideoBitrateKbps = 6000;
    s.VideoKeyframeIntervalSeconds = 2;
    s.AudioSampleRate = 48000;
    s.AudioChannelCount = 2;
    s.AudioBitrateKbps = 160;
    s.CodecVideoEncoder = L"h264";
    s.CodecAudioEncoder = L"aac";
    s.FrameType = L"Progressive";
    s.PixelFormat = 1;
    s.ColorSpace = 1;
    s.ColorRange = 1;
    s.TransferFunction = 1;
    s.SdrWhiteLevelNits = 203;
    s.ResizePolicy = 4;
    s.ScaleQuality = 1;
    return s;
}

// One layer, configured authoring settings: the least a package can be made of.
inline Native::Motion::MotionTemplateDocumentSnapshot LayerDocument()
{
    Native::Motion::MotionTemplateDocumentSnapshot document;
    document.DocumentId = L"doc-1";
    document.Title = L"Lower Third";
    document.AuthoringRenderSettings = ConfiguredAuthoring();
    Native::Motion::MotionTemplateDocumentNodeRecord layer;
    // ImageElement names this id as its parent, so the two literals must change together.
    layer.Id = L"layer-1";
    layer.Name = L"Layer 1";
    layer.Kind = Native::Motion::MotionTemplateDocumentNodeKind::Layer;
    layer.Width = 1920;
    layer.Height = 1080;
    document.Nodes.push_back(layer);
    return document;
}

inline Native::Motion::MotionTemplateDocumentNodeRecord ImageElement(std::wstring id, std::wstring path,
                                                                     std::wstring kind = L"Image")
{
    Native::Motion::MotionTemplateDocumentNodeRecord node;
    node.Id = std::move(id);
    node.ParentId = L"layer-1";
    // The name is taken from node.Id because id has already been moved from.
    node.Name = node.Id;
    node.Kind = Native::Motion::MotionTemplateDocumentNodeKind::Element;
    node.ElementKind = std::move(kind);
    Native::Motion::MotionTemplateElementPropertyRecord image;
    image.Key = Native::Motion::MotionTemplateElementPropertyKey::ImagePath;
    image.Text = std::move(path);
    node.Properties.push_back(image);
    return node;
}

inline const std::vector<std::uint8_t>& FakePreview()
{
    // Static storage keeps the returned reference valid after the call, so a test may hold a
    // pointer to these bytes for as long as it runs.
    static const std::vector<std::uint8_t> bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3};
    return bytes;
}

inline std::vector<std::uint8_t> Bytes(std::string_view text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A failed ASSERT returns from this helper only; the calling test carries on unless it checks for
// a fatal failure itself. That form of ASSERT also requires the return type to stay void.
inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty vector, the same result as an empty file. The
    // stream buffer iterator reads unformatted, so whitespace bytes are kept.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A ZIP archive of the named entries, in order.
inline void WriteArchive(const std::filesystem::path& path,
                         const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& entries)
{
    std::vector<Native::Motion::Packages::MotionZipEntry> zipEntries;
    for (const auto& [name, bytes] : entries)
    {
        // The entry points at the caller's vector instead of copying it. The loop variable must
        // stay a reference: the address of a per-iteration copy would dangle by the time the
        // archive is built.
        zipEntries.push_back({name, &bytes});
    }
    std::vector<std::uint8_t> archive;
    std::size_t failed = 0;
    // On failure this returns before WriteBytes, so no partial archive reaches the disk.
    ASSERT_EQ(Native::Motion::Packages::BuildMotionZipArchive(zipEntries, archive, failed),
              Native::Motion::Packages::MotionZipWriteFailure::None);
    WriteBytes(path, archive);
}

// Standard output of a command (the tests read packages with unzip's zipinfo, an
// independent ZIP reader).
inline std::string CommandOutput(const std::string& command)
{
    std::string output;
    // Only standard output is captured and the exit status is dropped, so a command that fails
    // without printing looks like one with empty output.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        return output;
    }
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    {
        // Appending by count keeps zero bytes, which extracted binary entries may contain.
        output.append(buffer, count);
    }
    ::pclose(pipe);
    return output;
}

inline std::string ShellQuoted(const std::filesystem::path& path)
{
    std::string quoted = "'";
    for (const char c : path.string())
    {
        // Nothing can be escaped inside single quotes, so a quote in the path closes the string,
        // adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The entries' bytes as the standard reader extracts them.
inline std::string UnzipEntry(const std::filesystem::path& package, const std::string& entry)
{
    return CommandOutput("unzip -p " + ShellQuoted(package) + " " + ShellQuoted(entry));
}

} // namespace Orvex::Tests
