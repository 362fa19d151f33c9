/*
 * Saves a replay session as one binary file and loads it again. Writing checks the settings,
 * builds the content in memory, puts it in a ".writing" file beside the target and then swaps that
 * file in. Reading takes the same fields in the same order and refuses data that ends early, has
 * bytes left over or names media outside the session's folders. The format has no field tags, so
 * the writing and reading sides must change together. Recovery adopts a ".writing" file when the
 * manifest itself is missing and the leftover reads completely.
 */
#include "runtime/replay/ReplayBufferManifest.h"

#include "runtime/replay/ReplayAudioSelection.h"
#include "runtime/replay/ReplayFolders.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Replay
{
namespace
{

constexpr std::wstring_view kNotValid = L"Replay session data is not valid.";
// Used for data that ends early, and also for an unexpected version or a settings field out of
// range.
constexpr std::wstring_view kIncomplete = L"Replay session data is incomplete.";
constexpr std::wstring_view kBadMediaPath = L"Replay session media path is not valid.";
constexpr std::wstring_view kNotSaved = L"Replay session data could not be saved.";
// A text declares fewer than 2^32 bytes.
constexpr std::uint64_t kTextSizeLimit = 1ull << 32;
// Limits the slot loop while reading. SegmentPathAllowed later accepts just the segments that have
// a single slot.
constexpr std::uint64_t kMaxSegmentSlots = 4'096;

ReplayResult InvalidData(std::wstring_view text)
{
    return MakeReplayResult(ReplayErrorCode::InvalidState, std::wstring(text));
}

ReplayResult IoFailure(std::wstring_view text, std::uint32_t native_error = 0)
{
    return MakeReplayResult(ReplayErrorCode::StorageFailure, std::wstring(text), {}, native_error);
}

// The suffix goes after the full file name, so the temporary file lies in the target's folder and
// can replace it by a rename. Recovery calls this too, to find what an interrupted write left.
std::filesystem::path WritingPath(const std::filesystem::path& target)
{
    return Core::Paths::AppendWideSuffix(target, L".writing");
}

// ---- writing ----

class ManifestWriter
{
public:
    void U32(std::uint32_t value) { Put(value); }
    void U64(std::uint64_t value) { Put(value); }
    // The cast keeps the bit pattern, so -1 is stored as eight 0xFF bytes and I64 in the reader
    // gets it back.
    void I64(std::int64_t value) { Put(static_cast<std::uint64_t>(value)); }
    void F64(double value) { Put(std::bit_cast<std::uint64_t>(value)); }
    // Put takes its width from the argument's type. Passing the bool itself would store one byte
    // where the reader expects four.
    void Flag(bool value) { Put(std::uint32_t{value ? 1u : 0u}); }
    void Bytes(std::string_view bytes) { bytes_.append(bytes); }

    // The length is a 64-bit count of UTF-8 bytes, not of characters: "é" is stored as the count 2
    // and two bytes. A text that cannot be converted adds nothing and marks the writer as failed.
    void Text(std::wstring_view text)
    {
        std::string utf8;
        if (!Core::Text::TryWideToUtf8(text, utf8))
        {
            failed_ = true;
            return;
        }
        U64(utf8.size());
        bytes_.append(utf8);
    }

    void Path(const std::filesystem::path& path)
    {
        // A path that has no text form becomes the same failure mark as a bad text, so callers
        // need no handler of their own.
        try
        {
            Text(Core::Paths::ToWideText(path));
        }
        catch (const std::invalid_argument&)
        {
            failed_ = true;
        }
    }

    // Asked once after the last field. Later calls go on adding bytes after a failure, so the
    // content is usable only when this is false.
    bool Failed() const noexcept { return failed_; }
    const std::string& Content() const noexcept { return bytes_; }

private:
    // Stores the least significant byte first whatever the machine's own order: the 32-bit value
    // 0x01020304 becomes 04 03 02 01.
    template <typename Unsigned> void Put(Unsigned value)
    {
        for (std::size_t i = 0; i < sizeof(Unsigned); ++i)
        {
            bytes_.push_back(static_cast<char>(value & 0xFFu));
            value = static_cast<Unsigned>(value >> 8);
        }
    }

    std::string bytes_;
    // Never cleared, so a writer serves one file.
    bool failed_ = false;
};

// The order and width of these calls are the file format. ReadSettings must take the same fields
// in the same order, since a shift by one field would turn the rest into wrong values.
void WriteSettings(ManifestWriter& out, const ReplaySessionSettingsSnapshot& settings)
{
    out.Flag(settings.replaySuiteEnabled);
    out.Text(settings.collectionText);
    out.Path(settings.recordingFolder);
    out.U32(settings.width);
    out.U32(settings.height);
    out.U32(settings.fpsNumerator);
    out.U32(settings.fpsDenominator);
    out.U32(settings.quality);
    out.Flag(settings.useLayoutSettings);
    out.U64(settings.bufferSeconds);
    out.U64(settings.lowDiskReserveBytes);
    out.Flag(settings.autoDeleteLowDisk);
    out.Text(settings.filePrefix);
    out.Text(settings.fileSuffix);
    out.U64(settings.preRollSeconds);
    out.U64(settings.postRollSeconds);
    out.U64(settings.idDigits);
    out.Text(settings.playbackAudioSource);
    out.Text(settings.masterAudioPrimaryBus);
    out.Text(settings.masterAudioSecondaryBus);
    // These nine flags have no names in the file; their order here has to match the list in
    // ReadSettings.
    for (const bool flag : {settings.doubleClickPlays, settings.sortNewByTime, settings.continueAfterEvents,
                            settings.automaticallyTakeToOutput, settings.playAudioBelow100, settings.matchSpeed,
                            settings.showActiveAngle, settings.showAllAngles, settings.showChannelCards})
    {
        out.Flag(flag);
    }
    out.U64(settings.quickASeconds);
    out.U64(settings.quickBSeconds);
    out.U64(settings.quickCSeconds);
    // The count comes before the entries because the reader has no other way to know where the
    // inputs end.
    out.U64(settings.inputs.size());
    for (const ReplaySessionInputSetting& input : settings.inputs)
    {
        out.U32(input.slot);
        out.Text(input.sceneId);
        out.Text(input.audioSourceId);
        out.Path(input.storageFolder);
    }
    out.Text(settings.transitionIn);
    out.Text(settings.transitionOut);
    out.Text(settings.transitionEvent);
    out.Text(settings.transitionPlaylist);
    out.Path(settings.musicFilePath);
    out.F64(settings.musicVolumePercent);
}

// Shared by reading and writing, so both accept the same pairs. The secondary bus may be empty,
// but it may not equal the primary.
bool MasterBusesValid(const ReplaySessionSettingsSnapshot& settings)
{
    std::uint32_t primary = 0;
    if (!TryParseReplayAudioBusSelection(settings.masterAudioPrimaryBus, primary))
    {
        return false;
    }
    if (settings.masterAudioSecondaryBus.empty())
    {
        return true;
    }
    std::uint32_t secondary = 0;
    return TryParseReplayAudioBusSelection(settings.masterAudioSecondaryBus, secondary) && secondary != primary;
}

// Compares each slot with those after it: in 3, 5, 3 the first 3 meets the last and the result is
// true. For the last element the search range is empty, and an empty list gives false.
bool HasRepeatedSlot(const std::vector<std::uint32_t>& slots)
{
    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        if (std::find(slots.begin() + static_cast<std::ptrdiff_t>(i) + 1, slots.end(), slots[i]) != slots.end())
        {
            return true;
        }
    }
    return false;
}

// Ties a segment's file to the folder its slot records into. Both callers pass a path already
// normalized, so ".." parts are folded before the comparison. The settings must be filled in
// first, because the inputs supply the storage folders.
bool SegmentPathAllowed(const ReplayBufferManifest& manifest, const ReplayBufferSegmentSnapshot& segment)
{
    if (!segment.path.has_root_directory() || segment.inputSlots.size() != 1)
    {
        return false;
    }
    const std::uint32_t slot = segment.inputSlots.front();
    // Slot 0 is the program recording, which has no input entry and lies in the session folder
    // itself.
    if (slot == 0)
    {
        return IsReplayPathWithin(segment.path, manifest.sessionFolder);
    }
    const auto input = std::find_if(manifest.settings.inputs.begin(), manifest.settings.inputs.end(),
                                    [slot](const ReplaySessionInputSetting& entry) { return entry.slot == slot; });
    // A segment whose slot is not among the session's inputs has no folder to be checked against
    // and is refused.
    if (input == manifest.settings.inputs.end())
    {
        return false;
    }
    return IsReplayPathWithin(segment.path,
                              ReplayInputStorageDirectory(manifest.sessionFolder, input->storageFolder, slot));
}

// ---- reading ----

class ManifestReader
{
public:
    // Keeps a view and no copy, so the bytes must outlive the reader.
    explicit ManifestReader(std::string_view bytes) : bytes_(bytes) {}

    // The position moves only after a length check, so it never passes the end and this
    // subtraction cannot wrap.
    std::size_t Remaining() const noexcept { return bytes_.size() - at_; }

    // Takes the width from the destination's type, so changing the type of a manifest field
    // changes how many bytes are read for it. When too few bytes remain, neither the value nor the
    // position changes.
    template <typename Unsigned> bool Get(Unsigned& value)
    {
        if (Remaining() < sizeof(Unsigned))
        {
            return false;
        }
        value = 0;
        for (std::size_t i = 0; i < sizeof(Unsigned); ++i)
        {
            // The step through unsigned char matters: a plain char of 0x80 or more can be negative
            // and would set all the higher bits. The bytes 80 00 00 00 give 128.
            value = static_cast<Unsigned>(
                value | (static_cast<Unsigned>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i)));
        }
        at_ += sizeof(Unsigned);
        return true;
    }

    bool I64(std::int64_t& value)
    {
        std::uint64_t bits = 0;
        if (!Get(bits))
        {
            return false;
        }
        value = static_cast<std::int64_t>(bits);
        return true;
    }

    bool F64(double& value)
    {
        std::uint64_t bits = 0;
        if (!Get(bits))
        {
            return false;
        }
        value = std::bit_cast<double>(bits);
        return true;
    }

    // Any non-zero value is true.
    bool LooseFlag(bool& value)
    {
        std::uint32_t word = 0;
        if (!Get(word))
        {
            return false;
        }
        value = word != 0;
        return true;
    }

    // Only 0 or 1.
    bool Flag(bool& value)
    {
        std::uint32_t word = 0;
        if (!Get(word) || word > 1)
        {
            return false;
        }
        value = word == 1;
        return true;
    }

    // Hands out a view into the input, valid as long as the input is.
    bool Bytes(std::size_t count, std::string_view& bytes)
    {
        if (Remaining() < count)
        {
            return false;
        }
        bytes = bytes_.substr(at_, count);
        at_ += count;
        return true;
    }

    bool Text(std::wstring& text)
    {
        std::uint64_t size = 0;
        std::string_view utf8;
        // The size is compared with what remains while it still has 64 bits, so the cast to size_t
        // cannot cut it short. A text that claims 5 bytes with 3 left fails before anything is
        // allocated.
        return Get(size) && size < kTextSizeLimit && size <= Remaining() &&
               Bytes(static_cast<std::size_t>(size), utf8) && Core::Text::TryUtf8ToWide(utf8, text);
    }

    bool Path(std::filesystem::path& path)
    {
        std::wstring text;
        if (!Text(text))
        {
            return false;
        }
        // A text that makes no valid path counts as bad data and does not leave as an exception.
        try
        {
            path = Core::Paths::FromWideText(text);
        }
        catch (const std::invalid_argument&)
        {
            return false;
        }
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Fills the settings field by field and stops at the first failure, which leaves the rest at their
// earlier values. The caller must not use them after a false result.
bool ReadSettings(ManifestReader& in, ReplaySessionSettingsSnapshot& settings)
{
    ReplayPlaybackAudioRoute route;
    // The && chain fixes the reading order. The format check sits in the middle because it needs
    // the five numbers just read, and the playback audio text is tested as soon as it is in.
    bool ok = in.Flag(settings.replaySuiteEnabled) && in.Text(settings.collectionText) &&
              in.Path(settings.recordingFolder) && in.Get(settings.width) && in.Get(settings.height) &&
              in.Get(settings.fpsNumerator) && in.Get(settings.fpsDenominator) && in.Get(settings.quality) &&
              IsValidReplayRecordingFormat(settings.width, settings.height, settings.fpsNumerator,
                                           settings.fpsDenominator, settings.quality) &&
              in.Flag(settings.useLayoutSettings) && in.Get(settings.bufferSeconds) &&
              in.Get(settings.lowDiskReserveBytes) && in.Flag(settings.autoDeleteLowDisk) &&
              in.Text(settings.filePrefix) && in.Text(settings.fileSuffix) && in.Get(settings.preRollSeconds) &&
              in.Get(settings.postRollSeconds) && in.Get(settings.idDigits) && in.Text(settings.playbackAudioSource) &&
              TryParseReplayPlaybackAudioSelection(settings.playbackAudioSource, route) &&
              in.Text(settings.masterAudioPrimaryBus) && in.Text(settings.masterAudioSecondaryBus);
    for (bool* flag : {&settings.doubleClickPlays, &settings.sortNewByTime, &settings.continueAfterEvents,
                       &settings.automaticallyTakeToOutput, &settings.playAudioBelow100, &settings.matchSpeed,
                       &settings.showActiveAngle, &settings.showAllAngles, &settings.showChannelCards})
    {
        // After a failure the remaining flags are not read, since the position no longer means
        // anything.
        ok = ok && in.Flag(*flag);
    }
    ok = ok && in.Get(settings.quickASeconds) && in.Get(settings.quickBSeconds) && in.Get(settings.quickCSeconds);
    std::uint64_t inputCount = 0;
    // The count is bounded before the loop, so a damaged number cannot start a long run of reads.
    ok = ok && in.Get(inputCount) && inputCount <= kReplayManifestMaxInputs;
    if (!ok)
    {
        return false;
    }
    settings.inputs.clear();
    for (std::uint64_t i = 0; i < inputCount; ++i)
    {
        ReplaySessionInputSetting input;
        // An empty storage folder means the main recording folder and passes; a relative one is
        // refused, as CheckBeforeWriting does on the way out.
        if (!in.Get(input.slot) || !in.Text(input.sceneId) || !in.Text(input.audioSourceId) ||
            !in.Path(input.storageFolder) || input.slot == 0 ||
            (!input.storageFolder.empty() && !input.storageFolder.has_root_directory()))
        {
            return false;
        }
        // Slots identify inputs: SegmentPathAllowed takes the first match, so a second entry with
        // the same slot could never be found.
        const bool repeated =
            std::any_of(settings.inputs.begin(), settings.inputs.end(),
                        [&](const ReplaySessionInputSetting& other) { return other.slot == input.slot; });
        if (repeated)
        {
            return false;
        }
        settings.inputs.push_back(std::move(input));
    }
    ok = in.Text(settings.transitionIn) && in.Text(settings.transitionOut) && in.Text(settings.transitionEvent) &&
         in.Text(settings.transitionPlaylist) && in.Path(settings.musicFilePath) && in.F64(settings.musicVolumePercent);
    // The buffer length and the bus pair are judged last, once the whole settings block has been
    // read.
    return ok && settings.bufferSeconds >= 1 && settings.bufferSeconds <= 30 && MasterBusesValid(settings);
}

// Expects manifest.sessionFolder to be set already, because the segment paths are checked against
// it. On failure the manifest keeps what was read so far, so the result has to be looked at first.
ReplayResult ReadManifestBody(std::string_view bytes, ReplayBufferManifest& manifest)
{
    ManifestReader in(bytes);
    std::string_view magic;
    // Tested before anything else, so a file of another kind is reported as not valid and not as
    // incomplete.
    if (!in.Bytes(kReplayManifestMagic.size(), magic) || magic != kReplayManifestMagic)
    {
        return InvalidData(kNotValid);
    }
    std::uint32_t version = 0;
    // One version is accepted, neither older nor newer. A change to the field order or widths
    // needs a new number, or old files would be read wrongly.
    if (!in.Get(version) || version != kReplayManifestVersion)
    {
        return InvalidData(kIncomplete);
    }
    // Read to move past the stored folder and then dropped; the folder the manifest was opened
    // from is used in its place.
    std::filesystem::path storedFolder;
    Graphics::DisplayFeedDescriptor& feed = manifest.recordingFeed;
    // Mirrors the order of the calls in WriteReplayBufferManifest. The settings come last here and
    // before the segments, whose path check needs the inputs.
    const bool header =
        in.Text(manifest.sessionName) && in.Path(storedFolder) && in.Get(manifest.state) && in.Get(feed.kind) &&
        in.Text(feed.layoutId) && in.Text(feed.sceneId) && in.Text(feed.sourceId) && in.Text(feed.multiviewId) &&
        in.Text(feed.channelLayerId) && in.Get(feed.flags) && in.Get(manifest.width) && in.Get(manifest.height) &&
        in.Get(manifest.fpsNumerator) && in.Get(manifest.fpsDenominator) && in.LooseFlag(manifest.recordAudio) &&
        in.Get(manifest.retentionSeconds) && in.Get(manifest.maxBytes) && in.Get(manifest.mediaFileDurationSeconds) &&
        in.Get(manifest.totalBytes) && in.Get(manifest.segmentVideoFrames) && in.Get(manifest.segmentAudioBlocks) &&
        in.Get(manifest.droppedFrames) && in.Get(manifest.droppedAudioBlocks) &&
        in.I64(manifest.earliestCapturedTime) && in.I64(manifest.latestCapturedTime) &&
        ReadSettings(in, manifest.settings);
    if (!header)
    {
        return InvalidData(kIncomplete);
    }
    std::uint64_t segmentCount = 0;
    if (!in.Get(segmentCount))
    {
        return InvalidData(kIncomplete);
    }
    // Checked before the loop, as with the inputs, and CheckBeforeWriting applies the same limit.
    if (segmentCount > kReplayManifestMaxSegments)
    {
        return InvalidData(kNotValid);
    }
    for (std::uint64_t i = 0; i < segmentCount; ++i)
    {
        ReplayBufferSegmentSnapshot segment;
        std::uint64_t slotCount = 0;
        if (!in.Path(segment.path) || !in.Get(segment.sizeBytes) || !in.I64(segment.startTime) ||
            !in.I64(segment.endTime) || !in.Get(segment.videoFrames) || !in.Get(segment.audioBlocks) ||
            !in.Get(slotCount) || slotCount > kMaxSegmentSlots)
        {
            return InvalidData(kIncomplete);
        }
        for (std::uint64_t s = 0; s < slotCount; ++s)
        {
            std::uint32_t slot = 0;
            // A slot listed twice is refused here, matching the HasRepeatedSlot test made when
            // writing.
            if (!in.Get(slot) ||
                std::find(segment.inputSlots.begin(), segment.inputSlots.end(), slot) != segment.inputSlots.end())
            {
                return InvalidData(kNotValid);
            }
            segment.inputSlots.push_back(slot);
        }
        // Has to come before the check: with session folder /rec/s1, the path /rec/s1/../a.bin
        // turns into /rec/a.bin and is seen to lie outside.
        segment.path = segment.path.lexically_normal();
        if (!SegmentPathAllowed(manifest, segment))
        {
            return InvalidData(kBadMediaPath);
        }
        manifest.segments.push_back(std::move(segment));
    }
    // Bytes after the last segment mean the counts or fields do not match the content, so the
    // whole file is refused.
    if (in.Remaining() != 0)
    {
        return InvalidData(kNotValid);
    }
    return OkReplayResult();
}

// Returns nothing when writing may go on. It covers the session folder, the settings and the
// segment count; the segments' slots and paths are checked one by one while they are added.
std::optional<ReplayResult> CheckBeforeWriting(const ReplayBufferManifest& manifest)
{
    const ReplaySessionSettingsSnapshot& settings = manifest.settings;
    if (manifest.sessionFolder.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.04253e4a5cef600a");
    }
    // Checks the format in the settings, the same one ReadSettings tests. The manifest's own
    // width, height and frame rate are stored without this test.
    if (!IsValidReplayRecordingFormat(settings.width, settings.height, settings.fpsNumerator, settings.fpsDenominator,
                                      settings.quality))
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.6e44d49d80c732e0");
    }
    ReplayPlaybackAudioRoute route;
    if (!TryParseReplayPlaybackAudioSelection(settings.playbackAudioSource, route))
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.f423adce5988cf78");
    }
    if (!MasterBusesValid(settings))
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.eb6a81851c34735d");
    }
    if (settings.inputs.size() > kReplayManifestMaxInputs)
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument,
                                         L"replay.inputs.invalid.ReplayBufferManifest1");
    }
    for (const ReplaySessionInputSetting& input : settings.inputs)
    {
        if (input.slot == 0 || (!input.storageFolder.empty() && !input.storageFolder.has_root_directory()))
        {
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.639b0b482bd03935");
        }
    }
    // What the reader refuses must not be written: such a session could never be
    // listed, resumed or exported again.
    std::vector<std::uint32_t> slots;
    for (const ReplaySessionInputSetting& input : settings.inputs)
    {
        slots.push_back(input.slot);
    }
    // The same bounds as the last line of ReadSettings: 30 seconds passes and 31 fails. Changing
    // one place means changing the other.
    if (settings.bufferSeconds < 1 || settings.bufferSeconds > 30 || HasRepeatedSlot(slots))
    {
        return MakeReplayResult(ReplayErrorCode::InvalidArgument, std::wstring(kIncomplete));
    }
    if (manifest.segments.size() > kReplayManifestMaxSegments)
    {
        return MakeReplayResult(ReplayErrorCode::InvalidArgument, std::wstring(kNotValid));
    }
    return std::nullopt;
}

} // namespace

// Used when reading as well as when writing, so narrowing a range here makes existing sessions
// with such a format unreadable.
bool IsValidReplayRecordingFormat(std::uint32_t width, std::uint32_t height, std::uint32_t fps_numerator,
                                  std::uint32_t fps_denominator, std::uint32_t quality)
{
    // The rate limit of 240 frames per second is compared as a product, because an integer
    // division would round. 240000/999 is about 240.24 and would round down to 240, but 240000 is
    // more than 239,760 and fails. 60000/1001 passes. Odd widths and heights are refused.
    return width % 2 == 0 && width >= 320 && width <= 7680 && height % 2 == 0 && height >= 180 && height <= 4320 &&
           fps_numerator >= 1 && fps_numerator <= 240000 && fps_denominator >= 1 && fps_denominator <= 1001 &&
           static_cast<std::uint64_t>(fps_numerator) <= 240ull * fps_denominator && (quality == 1 || quality == 2);
}

ReplayManifestReadResult ReadReplayBufferManifest(const std::filesystem::path& manifest_path)
{
    ReplayManifestReadResult read;
    read.manifest.manifestPath = manifest_path;
    // Must be set before the body is read, since slot 0 segments are checked against this folder
    // and the inputs' storage directories are derived from it.
    read.manifest.sessionFolder = manifest_path.parent_path();
    std::ifstream file(manifest_path, std::ios::binary);
    if (!file.is_open())
    {
        read.result = IoFailure(L"Replay session data could not be opened.");
        return read;
    }
    // The whole file is loaded at once; the reader works on a view of this string, which lives
    // until the function returns.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
    {
        read.result = IoFailure(L"Replay session data could not be opened.");
        return read;
    }
    read.result = ReadManifestBody(bytes, read.manifest);
    return read;
}

// The existing manifest stays untouched until the final replacement, so a failure at an earlier
// step leaves the last saved session readable.
ReplayResult WriteReplayBufferManifest(const ReplayBufferManifest& manifest)
{
    // Comes before any disk access, so a refused manifest creates neither a folder nor a temporary
    // file.
    if (std::optional<ReplayResult> refused = CheckBeforeWriting(manifest))
    {
        return std::move(*refused);
    }
    std::error_code error;
    // An existing folder is not an error here, so repeated saves of one session pass.
    std::filesystem::create_directories(manifest.sessionFolder, error);
    if (error)
    {
        return IoFailure(L"Replay session folder could not be created.", static_cast<std::uint32_t>(error.value()));
    }
    const std::filesystem::path target = manifest.manifestPath.empty()
                                             ? manifest.sessionFolder / std::filesystem::path(kReplayManifestFileName)
                                             : manifest.manifestPath;
    const std::filesystem::path temporary = WritingPath(target);
    // Uses its own error code, so a failed removal neither throws nor replaces the error being
    // reported.
    const auto discard = [&temporary]
    {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    };

    // The content is collected in memory and reaches the file in one write, after the last segment
    // has been accepted.
    ManifestWriter out;
    out.Bytes(kReplayManifestMagic);
    out.U32(kReplayManifestVersion);
    out.Text(manifest.sessionName);
    out.Path(manifest.sessionFolder);
    out.U32(manifest.state);
    const Graphics::DisplayFeedDescriptor& feed = manifest.recordingFeed;
    out.U32(feed.kind);
    // The five texts are stored in the order the reader's header chain takes them.
    for (const std::wstring* text :
         {&feed.layoutId, &feed.sceneId, &feed.sourceId, &feed.multiviewId, &feed.channelLayerId})
    {
        out.Text(*text);
    }
    out.U32(feed.flags);
    out.U32(manifest.width);
    out.U32(manifest.height);
    out.U32(manifest.fpsNumerator);
    out.U32(manifest.fpsDenominator);
    out.Flag(manifest.recordAudio);
    out.U32(manifest.retentionSeconds);
    out.U64(manifest.maxBytes);
    out.U32(manifest.mediaFileDurationSeconds);
    out.U64(manifest.totalBytes);
    out.U64(manifest.segmentVideoFrames);
    out.U64(manifest.segmentAudioBlocks);
    out.U64(manifest.droppedFrames);
    out.U64(manifest.droppedAudioBlocks);
    out.I64(manifest.earliestCapturedTime);
    out.I64(manifest.latestCapturedTime);
    WriteSettings(out, manifest.settings);
    out.U64(manifest.segments.size());

    // Truncating drops whatever an earlier interrupted write left under this name. From here on, a
    // return on failure has to close and discard the file.
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file.is_open())
    {
        return IoFailure(kNotSaved);
    }
    for (const ReplayBufferSegmentSnapshot& segment : manifest.segments)
    {
        if (HasRepeatedSlot(segment.inputSlots))
        {
            // Closed before removal, because some systems do not delete a file that is still open.
            file.close();
            discard();
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.b2bc57981b9184a5");
        }
        // Works on a copy, as the caller's manifest is const. The normalized path is both checked
        // and stored, so the reader later judges the same path.
        ReplayBufferSegmentSnapshot normal = segment;
        normal.path = segment.path.lexically_normal();
        if (!SegmentPathAllowed(manifest, normal))
        {
            file.close();
            discard();
            return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.5f0eb48a594a6e65");
        }
        out.Path(normal.path);
        out.U64(segment.sizeBytes);
        out.I64(segment.startTime);
        out.I64(segment.endTime);
        out.U64(segment.videoFrames);
        out.U64(segment.audioBlocks);
        out.U64(segment.inputSlots.size());
        for (const std::uint32_t slot : segment.inputSlots)
        {
            out.U32(slot);
        }
    }
    // After a failed text or path the content lacks a field, so none of it is written.
    if (!out.Failed())
    {
        file.write(out.Content().data(), static_cast<std::streamsize>(out.Content().size()));
        // Flushing brings buffered write errors, such as a full disk, to the stream state before
        // it is tested below.
        file.flush();
    }
    if (out.Failed() || !file)
    {
        file.close();
        discard();
        return IoFailure(kNotSaved);
    }
    // The file must be complete and closed before it takes the target's place.
    file.close();
    const ::Orvex::Platform::Foundation::OperationResult replaced =
        ::Orvex::Platform::Foundation::ReplaceFileAtomically(temporary, target);
    if (!replaced.succeeded)
    {
        discard();
        return IoFailure(kNotSaved, replaced.nativeError);
    }
    return OkReplayResult();
}

ReplayResult QueryReplayBufferManifestPresence(const std::filesystem::path& manifest_path, bool& present)
{
    // Set first, so a failing return also leaves it false.
    present = false;
    if (manifest_path.empty())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidArgument, L"native.9c51ee06593dbf74");
    }
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(manifest_path, error);
    if (error)
    {
        // A missing file or parent folder is a normal answer: success, with present false. Other
        // errors mean the question could not be answered and are reported.
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        {
            return OkReplayResult();
        }
        return IoFailure(L"Replay session data could not be checked.", static_cast<std::uint32_t>(error.value()));
    }
    // A folder with this name gives success with present false.
    present = std::filesystem::is_regular_file(status);
    return OkReplayResult();
}

// Completes a save that stopped between writing the temporary file and replacing the target.
// Success also covers the cases with nothing to do, so it does not prove that a manifest exists.
ReplayResult RecoverInterruptedReplayBufferManifestWrite(const std::filesystem::path& manifest_path)
{
    bool present = false;
    // An existing manifest wins: a leftover beside it is neither read nor removed.
    if (ReplayResult queried = QueryReplayBufferManifestPresence(manifest_path, present); queried.Failed() || present)
    {
        return queried;
    }
    const std::filesystem::path temporary = WritingPath(manifest_path);
    bool leftover = false;
    if (ReplayResult queried = QueryReplayBufferManifestPresence(temporary, leftover); queried.Failed() || !leftover)
    {
        return queried;
    }
    // Reading it in full tells a finished write from one cut short. The leftover lies in the
    // manifest's own folder, so its segment paths are checked against the right session folder.
    const ReplayManifestReadResult read = ReadReplayBufferManifest(temporary);
    // An unreadable leftover stays on disk and is not put in the manifest's place. The native
    // error of the read is passed on.
    if (read.result.Failed())
    {
        return MakeLocalizedReplayResult(ReplayErrorCode::InvalidState, L"native.d8df7c9488b0e9b2", {},
                                         read.result.native_error);
    }
    const ::Orvex::Platform::Foundation::OperationResult replaced =
        ::Orvex::Platform::Foundation::ReplaceFileAtomically(temporary, manifest_path);
    // The leftover is not discarded here, unlike in a failed save, since it holds the session's
    // only manifest data at this point.
    if (!replaced.succeeded)
    {
        return IoFailure(L"Replay session data could not be recovered.", replaced.nativeError);
    }
    return OkReplayResult();
}

} // namespace Orvex::Native::Replay
