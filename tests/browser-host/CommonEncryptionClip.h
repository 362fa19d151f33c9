#pragma once

// A real encrypted clip for the engine's built-in Clear Key system: a fragmented MP4
// whose H.264 samples are encrypted with the common encryption scheme ("cenc",
// AES-128 in counter mode, NAL lengths and headers left clear), each fragment carrying
// its own sample encryption boxes, and a protection header naming the key id. ffmpeg's
// mp4 muxer encrypts only unfragmented files (its fragments lack the per-fragment
// sample encryption boxes the engine's Media Source parser needs), so ffmpeg makes the
// clear fragmented clip and this file encrypts its fragments.

#include "foundation/process/ChildProcess.h"
#include "foundation/text/Paths.h"
#include "tests/support/FfmpegClips.h"

#include <openssl/evp.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Tests::BrowserHost
{

// The clip's key and key id, and the same two in the base64url form of a Clear Key
// licence.
inline constexpr std::string_view kClipKeyHex = "00112233445566778899aabbccddeeff";
inline constexpr std::string_view kClipKeyIdHex = "0123456789abcdef0123456789abcdef";
inline constexpr std::string_view kClipKeyBase64 = "ABEiM0RVZneImaq7zN3u_w";
inline constexpr std::string_view kClipKeyIdBase64 = "ASNFZ4mrze8BI0VniavN7w";

namespace CencDetail
{

inline std::string Bytes(std::string_view hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    {
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

inline std::uint32_t U32At(std::string_view data, std::size_t at)
{
    if (at + 4 > data.size())
    {
        throw std::runtime_error("truncated MP4 box");
    }
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

inline std::string U32(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

inline std::string U16(std::uint32_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value)}; }

inline std::string Box(std::string_view type, std::string_view payload)
{
    return U32(static_cast<std::uint32_t>(8 + payload.size())) + std::string(type) + std::string(payload);
}

struct BoxView
{
    std::string_view type;
    std::string_view payload;
};

// The boxes laid end to end in `data` (32-bit sizes only, as ffmpeg writes small clips).
inline std::vector<BoxView> Boxes(std::string_view data)
{
    std::vector<BoxView> boxes;
    for (std::size_t at = 0; at < data.size();)
    {
        const std::uint32_t size = U32At(data, at);
        if (size < 8 || at + size > data.size())
        {
            throw std::runtime_error("malformed MP4 box");
        }
        boxes.push_back({data.substr(at + 4, 4), data.substr(at + 8, size - 8)});
        at += size;
    }
    return boxes;
}

// The movie header with its one H.264 sample entry marked as protected ("encv" with the
// original format, the scheme and the default key id) and a common protection header
// for the key id, which the engine hands to the page as the "cenc" init data.
inline std::string ProtectMovie(std::string_view type, std::string_view payload, const std::string& keyId)
{
    if (type == "stsd")
    {
        const std::vector<BoxView> entries = Boxes(payload.substr(8));
        if (entries.size() != 1 || entries[0].type != "avc1")
        {
            throw std::runtime_error("the clip is not one H.264 track");
        }
        const std::string scheme = Box("schm", U32(0) + "cenc" + U32(0x10000));
        const std::string trackEncryption = Box("tenc", U32(0) + std::string("\0\0\x01\x08", 4) + keyId);
        const std::string protection = Box("sinf", Box("frma", "avc1") + scheme + Box("schi", trackEncryption));
        return Box("stsd", std::string(payload.substr(0, 8)) + Box("encv", std::string(entries[0].payload) + protection));
    }
    if (type == "moov" || type == "trak" || type == "mdia" || type == "minf" || type == "stbl")
    {
        std::string inner;
        for (const BoxView& child : Boxes(payload))
        {
            inner += ProtectMovie(child.type, child.payload, keyId);
        }
        if (type == "moov")
        {
            inner += Box("pssh", U32(0x01000000) + Bytes("1077efecc0b24d02ace33c1e52e2fb4b") + U32(1) + keyId + U32(0));
        }
        return Box(type, inner);
    }
    return Box(type, payload);
}

struct Track
{
    std::string header;   // tfhd, tfdt and the others but the run, unchanged
    std::string run;      // trun, its data offset still to be moved
    std::size_t runOffsetAt = 0;
    std::string sizes;   // each sample's entry size, for saiz
    std::string entries; // each sample's IV and clear and protected ranges, for senc
    std::uint32_t samples = 0;
};

// Encrypts one fragment's samples in `media` (the mdat payload that follows the
// fragment) and gives the fragment with a saiz, saio and senc box in each track
// fragment, its data offsets moved by the bytes those add.
inline std::string ProtectFragment(std::string_view fragment, std::string& media, const std::string& key,
                                   std::uint64_t& sampleNumber)
{
    const std::size_t mediaStart = 8 + fragment.size() + 8; // from the fragment's first byte
    std::string head;
    std::vector<Track> tracks;
    for (const BoxView& box : Boxes(fragment))
    {
        if (box.type != "traf")
        {
            head += Box(box.type, box.payload);
            continue;
        }
        Track track;
        std::uint32_t defaultSize = 0;
        std::string_view run;
        for (const BoxView& part : Boxes(box.payload))
        {
            if (part.type == "trun")
            {
                run = part.payload;
                continue;
            }
            if (part.type == "tfhd")
            {
                const std::uint32_t flags = U32At(part.payload, 0) & 0xffffff;
                std::size_t at = 8 + (flags & 1 ? 8 : 0) + (flags & 2 ? 4 : 0) + (flags & 8 ? 4 : 0);
                defaultSize = flags & 0x10 ? U32At(part.payload, at) : 0;
            }
            track.header += Box(part.type, part.payload);
        }
        const std::uint32_t flags = U32At(run, 0) & 0xffffff;
        if ((flags & 1) == 0)
        {
            throw std::runtime_error("a track run without a data offset");
        }
        track.samples = U32At(run, 4);
        const std::uint32_t dataOffset = U32At(run, 8);
        std::size_t at = 12 + (flags & 4 ? 4 : 0);
        std::size_t sample = dataOffset - mediaStart;
        for (std::uint32_t i = 0; i < track.samples; ++i)
        {
            at += flags & 0x100 ? 4 : 0;
            std::uint32_t size = defaultSize;
            if (flags & 0x200)
            {
                size = U32At(run, at);
                at += 4;
            }
            at += (flags & 0x400 ? 4 : 0) + (flags & 0x800 ? 4 : 0);
            if (sample + size > media.size())
            {
                throw std::runtime_error("a sample beyond its media data");
            }
            // One counter stream per sample over its protected ranges: each slice keeps
            // its length and header byte clear, other NAL units stay clear whole.
            const std::string iv = U32(0) + U32(static_cast<std::uint32_t>(++sampleNumber));
            const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> cipher(EVP_CIPHER_CTX_new(),
                                                                                         EVP_CIPHER_CTX_free);
            const std::string counter = iv + std::string(8, '\0');
            EVP_EncryptInit_ex(cipher.get(), EVP_aes_128_ctr(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                               reinterpret_cast<const unsigned char*>(counter.data()));
            std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
            std::uint32_t clear = 0;
            for (std::size_t nal = sample; nal < sample + size;)
            {
                const std::uint32_t length = U32At(media, nal);
                if (length == 0 || nal + 4 + length > sample + size)
                {
                    throw std::runtime_error("a NAL unit beyond its sample");
                }
                const int nalType = static_cast<unsigned char>(media[nal + 4]) & 0x1f;
                if ((nalType == 1 || nalType == 5) && length > 16)
                {
                    auto* bytes = reinterpret_cast<unsigned char*>(media.data() + nal + 5);
                    int written = 0;
                    EVP_EncryptUpdate(cipher.get(), bytes, &written, bytes, static_cast<int>(length - 1));
                    ranges.emplace_back(clear + 5, length - 1);
                    clear = 0;
                }
                else
                {
                    clear += 4 + length;
                }
                nal += 4 + length;
            }
            if (clear > 0 || ranges.empty())
            {
                ranges.emplace_back(clear, 0);
            }
            std::string entry = iv + U16(static_cast<std::uint32_t>(ranges.size()));
            for (const auto& [clearBytes, protectedBytes] : ranges)
            {
                entry += U16(clearBytes) + U32(protectedBytes);
            }
            track.sizes.push_back(static_cast<char>(entry.size()));
            track.entries += entry;
            sample += size;
        }
        track.run = std::string(run);
        track.runOffsetAt = 8;
        tracks.push_back(std::move(track));
    }
    // saiz, saio (one offset: the first entry of senc) and senc, in that order.
    std::size_t added = 0;
    for (const Track& track : tracks)
    {
        added += 8 + 9 + track.sizes.size() + 20 + 16 + track.entries.size();
    }
    std::string body = head;
    for (Track& track : tracks)
    {
        const std::uint32_t moved = U32At(track.run, track.runOffsetAt) + static_cast<std::uint32_t>(added);
        track.run.replace(track.runOffsetAt, 4, U32(moved));
        const std::string inner = track.header + Box("trun", track.run);
        const std::string sizes = Box("saiz", U32(0) + std::string(1, '\0') + U32(track.samples) + track.sizes);
        const std::size_t entriesAt = 8 + body.size() + 8 + inner.size() + sizes.size() + 20 + 16;
        const std::string offsets = Box("saio", U32(0) + U32(1) + U32(static_cast<std::uint32_t>(entriesAt)));
        body += Box("traf", inner + sizes + offsets + Box("senc", U32(2) + U32(track.samples) + track.entries));
    }
    return Box("moof", body);
}

} // namespace CencDetail

// The fragmented clip `clear` (ffmpeg's frag_keyframe+empty_moov+default_base_moof
// output) encrypted with `keyHex` under `keyIdHex`; its index (mfra) is left out.
inline std::string EncryptFragmentedClip(std::string_view clear, std::string_view keyHex = kClipKeyHex,
                                         std::string_view keyIdHex = kClipKeyIdHex)
{
    using namespace CencDetail;
    const std::string key = Bytes(keyHex);
    const std::string keyId = Bytes(keyIdHex);
    const std::vector<BoxView> boxes = Boxes(clear);
    std::string out;
    std::uint64_t sampleNumber = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i)
    {
        const BoxView& box = boxes[i];
        if (box.type == "moov")
        {
            out += ProtectMovie(box.type, box.payload, keyId);
        }
        else if (box.type == "moof")
        {
            if (i + 1 >= boxes.size() || boxes[i + 1].type != "mdat")
            {
                throw std::runtime_error("a fragment without its media data");
            }
            std::string media(boxes[i + 1].payload);
            out += ProtectFragment(box.payload, media, key, sampleNumber);
            out += Box("mdat", media);
            ++i;
        }
        else if (box.type != "mfra")
        {
            out += Box(box.type, box.payload);
        }
    }
    return out;
}

// The clips a page plays: `plain` an ordinary MP4, `fragmented` the same pictures as
// fragments for Media Source Extensions, `encrypted` those fragments encrypted.
struct MediaSourceClips
{
    std::string plain;
    std::string fragmented;
    std::string encrypted;
};

// Made with `ffmpeg` in `folder`: `seconds` of a small green picture. Throws when
// ffmpeg fails.
inline MediaSourceClips MakeMediaSourceClips(const std::filesystem::path& ffmpeg, const std::filesystem::path& folder,
                                             int seconds)
{
    namespace Process = Orvex::Platform::Process;
    const std::filesystem::path plain = MakeFfmpegClip(ffmpeg, folder, "plain.mp4", L"green", seconds, false);
    const std::filesystem::path fragmented = folder / "fragmented.mp4";
    Process::ProcessRunRequest request;
    request.executable = ffmpeg;
    request.workingDirectory = folder;
    request.arguments = {L"-y", L"-nostdin", L"-loglevel", L"error", L"-i",
                         Orvex::Native::Core::Paths::ToWideText(plain), L"-c", L"copy", L"-movflags",
                         L"frag_keyframe+empty_moov+default_base_moof",
                         Orvex::Native::Core::Paths::ToWideText(fragmented)};
    const Process::ProcessRunResult run = Process::Run(request);
    if (run.status != Process::ProcessRunStatus::Completed || run.exitCode != 0)
    {
        throw std::runtime_error("ffmpeg could not fragment the clip");
    }
    const auto read = [](const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    MediaSourceClips clips{read(plain), read(fragmented), {}};
    clips.encrypted = EncryptFragmentedClip(clips.fragmented);
    return clips;
}

} // namespace Orvex::Tests::BrowserHost
