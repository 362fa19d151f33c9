/*
 * Records an audio input endpoint into a 32-bit float stereo WAV file at 48000 Hz. Start opens the
 * sink, which writes a header for zero bytes, and then launches a worker that runs the shared
 * capture; the capture hands its blocks to the sink. Stop asks the worker to end, joins it, and
 * only then closes the sink, which rewrites the header with the real size. Atomic flags carry the
 * run state between threads, one mutex guards the file and its byte count, and another guards the
 * first failure, which Stop reports.
 */
#include "runtime/session/AudioEndpointFileRecorderSession.h"

#include "runtime/media/capture/SharedAudioCapture.h"

#include <array>
#include <limits>
#include <system_error>
#include <utility>

namespace Orvex::Native::Runtime
{

namespace
{

AudioEndpointRecordingStatus Failure(RuntimeCode code, const wchar_t* message, std::wstring detail = {},
                                     std::uint32_t nativeCode = 0)
{
    return {MakeResult(code, message), std::move(detail), nativeCode};
}

// Writes the lowest byte first, as WAV requires, whatever the machine's own byte order: 48000 is
// 0xBB80 and becomes 80 BB 00 00.
void PutU32(std::array<char, kWaveFloatHeaderBytes>& header, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
    {
        header[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    }
}

void PutU16(std::array<char, kWaveFloatHeaderBytes>& header, std::size_t offset, std::uint16_t value)
{
    header[offset] = static_cast<char>(value & 0xFFu);
    header[offset + 1] = static_cast<char>(value >> 8);
}

// The array type admits only four-letter literals; the fifth element is the terminator, which is
// not copied.
void PutTag(std::array<char, kWaveFloatHeaderBytes>& header, std::size_t offset, const char (&tag)[5])
{
    for (std::size_t i = 0; i < 4; ++i)
    {
        header[offset + i] = tag[i];
    }
}

constexpr std::uint32_t kRecordingRate = 48000;
constexpr std::uint32_t kRecordingChannels = 2;
// Two channels of four bytes make 8 bytes per frame, hence 384000 bytes per second.
constexpr std::uint32_t kRecordingFrameBytes = kRecordingChannels * 4;

} // namespace

using WaveFloatSink = AudioEndpointFileRecorderSession::WaveFloatSink;

WaveFloatSink::WaveFloatSink(std::filesystem::path path) : path_(std::move(path)) {}

// Writes at the current file position, so the caller must be at the start of the file.
void WaveFloatSink::WriteHeader(std::uint32_t dataBytes)
{
    std::array<char, kWaveFloatHeaderBytes> header{};
    PutTag(header, 0, "RIFF");
    // The RIFF size leaves out its own tag and size field: the fields end at byte 44, and 44 - 8 =
    // 36. One second of sound has 384000 data bytes and gives 384036 here.
    PutU32(header, 4, dataBytes + 36);
    PutTag(header, 8, "WAVE");
    PutTag(header, 12, "fmt ");
    PutU32(header, 16, 16);
    // Format code 3 marks IEEE float samples; it goes with the 32 bits per sample written at
    // offset 34.
    PutU16(header, 20, 3);
    PutU16(header, 22, kRecordingChannels);
    PutU32(header, 24, kRecordingRate);
    PutU32(header, 28, kRecordingRate * kRecordingFrameBytes);
    PutU16(header, 32, kRecordingFrameBytes);
    PutU16(header, 34, 32);
    PutTag(header, 36, "data");
    PutU32(header, 40, dataBytes);
    file_.write(header.data(), static_cast<std::streamsize>(header.size()));
}

AudioEndpointRecordingStatus WaveFloatSink::Open()
{
    std::lock_guard lock(mutex_);
    const std::filesystem::path folder = path_.parent_path();
    // A bare file name has no parent folder, so there is nothing to create.
    if (!folder.empty())
    {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
        {
            return Failure(RuntimeCode::InvalidArgument,
                           L"Audio endpoint recording output folder could not be created.", folder.wstring(),
                           static_cast<std::uint32_t>(error.value()));
        }
    }
    file_.open(path_, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!file_.is_open())
    {
        return Failure(RuntimeCode::Failed, L"Audio endpoint recording output file could not be opened.",
                       path_.wstring());
    }
    // The count starts again with the truncated file, and the header for zero bytes reserves the
    // space that Close fills in later.
    dataBytes_ = 0;
    WriteHeader(0);
    // On disk at once: a recording cut short still starts with a readable header.
    file_.flush();
    // Checked after the flush because a buffered write may fail only when it reaches the disk.
    if (!file_)
    {
        return Failure(RuntimeCode::Failed, L"Audio endpoint recording WAV header could not be written.",
                       path_.wstring());
    }
    return {};
}

OrvexRuntimeQueueAdmission WaveFloatSink::SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                           const Av::AudioPlaybackPosition*)
{
    std::lock_guard lock(mutex_);
    // Samples are written as they come, without conversion, so a block must match the rate and
    // channel count in the header. Only the first plane is read. After a failed write the stream
    // state makes this test refuse further blocks.
    if (block.format.size != sizeof(OrvexRuntimeAudioFormatDescriptor) || block.format.sampleFormat != 1 ||
        block.format.sampleRate != kRecordingRate || block.format.channelCount != kRecordingChannels ||
        !file_.is_open() || !file_ || block.planes[0].data == nullptr || block.planes[0].byteLength == 0)
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    const std::uint64_t length = block.planes[0].byteLength;
    // WAV sizes are 32-bit, so the data plus 36 must stay within 4294967295; at 384000 bytes per
    // second that lasts about 3 hours 6 minutes. The sum is made in 64 bits so it cannot wrap, and
    // a refused block leaves the file unchanged.
    if (static_cast<std::uint64_t>(dataBytes_) + 36 + length > std::numeric_limits<std::uint32_t>::max())
    {
        return ORVEX_RUNTIME_QUEUE_FULL;
    }
    file_.write(static_cast<const char*>(block.planes[0].data), static_cast<std::streamsize>(length));
    if (!file_)
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    // Counted only after the write succeeded, so the final header does not claim a block that
    // failed. The cast loses nothing, given the limit above.
    dataBytes_ += static_cast<std::uint32_t>(length);
    return ORVEX_RUNTIME_QUEUE_ADMITTED;
}

AudioEndpointRecordingStatus WaveFloatSink::Close()
{
    std::lock_guard lock(mutex_);
    // Closing a closed sink succeeds, which lets the destructor call this after Stop already has.
    if (!file_.is_open())
    {
        return {};
    }
    try
    {
        // An earlier write error would make the stream refuse the seek and the new header, so the
        // error state is cleared first.
        file_.clear();
        file_.seekp(0);
        WriteHeader(dataBytes_);
        file_.flush();
        file_.close();
    }
    catch (...)
    {
        return Failure(RuntimeCode::Failed, L"Audio endpoint recording output file could not be finalized.",
                       path_.wstring());
    }
    return {};
}

std::uint32_t WaveFloatSink::DataBytes() const
{
    std::lock_guard lock(mutex_);
    return dataBytes_;
}

// Lets the size limit be reached without writing gigabytes; a later Close would put this number
// into the header as well.
void WaveFloatSink::SetDataBytesForTesting(std::uint32_t dataBytes)
{
    std::lock_guard lock(mutex_);
    dataBytes_ = dataBytes;
}

// The sink gets its path from the member because the parameter has been moved from by then. This
// depends on outputPath_ being declared before sink_ in the class.
AudioEndpointFileRecorderSession::AudioEndpointFileRecorderSession(std::wstring recordingId, std::wstring endpointId,
                                                                   std::filesystem::path outputPath, bool captureOption)
    : recordingId_(std::move(recordingId)), endpointId_(std::move(endpointId)), outputPath_(std::move(outputPath)),
      captureOption_(captureOption), sink_(outputPath_)
{
}

AudioEndpointFileRecorderSession::~AudioEndpointFileRecorderSession()
{
    // The worker uses this object and its sink, so it must have ended before the file is closed
    // and the members go. Destroying a std::thread that is still joinable would also end the
    // process.
    stopRequested_.store(true);
    if (worker_.joinable())
    {
        try
        {
            worker_.join();
        }
        catch (const std::system_error&)
        {
        }
    }
    running_.store(false);
    sink_.Close();
}

AudioEndpointRecordingStatus AudioEndpointFileRecorderSession::Start()
{
    if (recordingId_.empty())
    {
        return Failure(RuntimeCode::InvalidArgument, L"Audio endpoint recording requires a recording id.");
    }
    if (outputPath_.empty())
    {
        return Failure(RuntimeCode::InvalidArgument, L"Audio endpoint recording requires an output path.");
    }
    // The exchange tests and claims the session in one step, so of two simultaneous starts only
    // one goes on. Every failure after this point has to release the claim.
    if (running_.exchange(true))
    {
        return Failure(RuntimeCode::InvalidArgument, L"Audio endpoint recording session is already running.",
                       recordingId_);
    }
    // The file is opened before the worker exists, so the first captured block already finds it
    // ready.
    AudioEndpointRecordingStatus opened = sink_.Open();
    if (opened.Failed())
    {
        running_.store(false);
        return opened;
    }
    // A request left from an earlier stop would otherwise end the new worker at once.
    stopRequested_.store(false);
    try
    {
        worker_ = std::thread([this] { Run(); });
    }
    catch (const std::system_error&)
    {
        // No worker exists to do it, so the claim is released and the opened file closed here.
        running_.store(false);
        sink_.Close();
        return Failure(RuntimeCode::Failed, L"Audio endpoint recording could not start.");
    }
    return {};
}

AudioEndpointRecordingStatus AudioEndpointFileRecorderSession::Stop()
{
    stopRequested_.store(true);
    // A worker that ended by itself is still joinable, so it is joined here too.
    if (worker_.joinable())
    {
        try
        {
            worker_.join();
        }
        catch (const std::system_error&)
        {
        }
    }
    running_.store(false);
    AudioEndpointRecordingStatus closed = sink_.Close();
    AudioEndpointRecordingStatus failure = FailureStatus();
    // A failure during the recording takes precedence over the result of closing, as it came
    // first.
    return failure.Failed() ? failure : closed;
}

// Runs on the worker until the capture ends. The callbacks use this object through plain pointers,
// which holds because Stop and the destructor join the worker first.
void AudioEndpointFileRecorderSession::Run()
{
    Media::Capture::AudioEndpointCaptureSettings settings;
    settings.kind = Media::Capture::AudioCaptureEndpointKind::Input;
    settings.endpointId = endpointId_;
    settings.processId = 0;
    settings.useDeviceTimestamps = captureOption_;

    Media::Capture::AudioCaptureCallbacks callbacks;
    callbacks.sink = &sink_;
    callbacks.shouldStop = [this] { return stopRequested_.load(); };
    // fetch_add returns the old value, so one is added to get the new one: a counter at 0 yields
    // 1.
    callbacks.nextFrameSequence = [this] { return sequence_.fetch_add(1) + 1; };
    callbacks.admissionReport = [this](OrvexRuntimeQueueAdmission admission, std::uint32_t)
    {
        // A closed queue is not an error here, while a full or invalid one is recorded, such as
        // when the file reaches its size limit.
        if (admission != ORVEX_RUNTIME_QUEUE_ADMITTED && admission != ORVEX_RUNTIME_QUEUE_CLOSED)
        {
            SetFailure(Failure(RuntimeCode::Failed, L"Audio endpoint recording sink rejected a captured audio block.",
                               recordingId_));
        }
    };
    callbacks.degraded = [this](const Providers::SourceProviderResult& result)
    {
        SetFailure({MakeResult(static_cast<RuntimeCode>(result.code), L"Audio endpoint recording capture degraded."),
                    result.technicalDetail, result.nativeCode});
    };
    // Recovery clears nothing, so a degradation recorded as the first failure remains what Stop
    // reports.
    callbacks.recovered = [] {};

    Providers::SourceProviderResult result;
    try
    {
        result = Media::Capture::RunSharedAudioCaptureSession(settings, callbacks);
    }
    catch (const std::exception& error)
    {
        result = Providers::ExceptionResult("AudioEndpointRecording", error);
    }
    // Once a stop was requested, a failed result is ignored, since the end of the capture was
    // wanted anyway.
    if (!stopRequested_.load() && result.Failed())
    {
        SetFailure({MakeResult(static_cast<RuntimeCode>(result.code), result.message), result.technicalDetail,
                    result.nativeCode});
    }
    // Marks the session as ended even when nobody called Stop; the file stays open until Stop or
    // the destructor closes it.
    running_.store(false);
}

void AudioEndpointFileRecorderSession::SetFailure(AudioEndpointRecordingStatus status)
{
    if (!status.Failed())
    {
        return;
    }
    std::lock_guard lock(failureMutex_);
    // Only the first failure is kept, so follow-up errors do not hide where the trouble began. The
    // lock is needed because the worker writes while Stop may read from another thread.
    if (!failure_)
    {
        failure_ = std::move(status);
    }
}

AudioEndpointRecordingStatus AudioEndpointFileRecorderSession::FailureStatus() const
{
    std::lock_guard lock(failureMutex_);
    // Returns a copy made under the lock, or a default status when nothing was recorded.
    return failure_ ? *failure_ : AudioEndpointRecordingStatus{};
}

} // namespace Orvex::Native::Runtime
