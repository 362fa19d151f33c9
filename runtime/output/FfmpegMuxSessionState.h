/*
 * Declares the state that a session's producer thread and its destination writers work on
 * together. One State owns the encoder, the producer thread and the branches; each Branch has its
 * own queue, mutex, condition variable, worker thread and muxer session, and reaches back to the
 * State through a reference. Values declared atomic can be read across threads without a lock,
 * while the plain fields need a mutex or a single owning thread. Publishing a state change is done
 * with State's `mutex` held.
 */
#pragma once

// The inside of a mux session, shared by the producer (FfmpegMuxSession.cpp), the
// writers (FfmpegMuxBranch.cpp) and their destination I/O (FfmpegMuxBranchIo.cpp).

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/threading/AtomicSharedPtr.h"
#include "runtime/media/ffmpeg/FfmpegEncodedMux.h"
#include "runtime/output/FfmpegMuxSession.h"
#include "runtime/output/MuxBranchQueue.h"
#include "runtime/output/MuxMediaClock.h"
#include "runtime/output/PlatformGpuVideoEncoder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Output
{

// Both clocks return signed nanoseconds, so the difference of two readings can go below zero
// without wrapping.
std::int64_t MuxSteadyNowNs() noexcept;
std::int64_t MuxMonotonicNowNs() noexcept;

// The public header only declares this type, so a field can be added or changed here without
// changing the layout of FfmpegMuxSession, which holds just a pointer.
struct FfmpegMuxSession::State
{
    using EncodedItem = MuxEncodedItem;
    using AudioPayload = MuxAudioPayload;

    struct AudioClockCorrelation
    {
        bool correlated = false;
        std::int64_t lastMediaTimeNs = 0;
        // A plain double has 53 bits of precision and cannot hold every whole nanosecond above
        // about 9.0e15, which is some 104 days. Where long double is wider, the offset stays exact
        // beyond that.
        long double hostOffsetNs = 0;
        // Starts at -1 because 0 is itself a possible media time; an end of 0 can so be told from
        // none at all.
        std::int64_t acceptedEndNs = -1;
        bool liveCutoffPassed = false;
        std::int64_t lastBlockPtsNs = 0;
        std::uint32_t lastBlockFrames = 0;
        std::shared_ptr<AudioPayload> heldPayload;
    };

    // One destination writer with its queue and thread.
    struct Branch
    {
        // Keeps a reference to the owner, so the State must outlive each of its branches.
        explicit Branch(State& owner);
        ~Branch();
        Branch(const Branch&) = delete;
        Branch& operator=(const Branch&) = delete;

        // Takes the item by value: a caller that feeds several branches copies it for one and can
        // move it into the last.
        bool Push(EncodedItem item);
        void RequestFinish(bool markBackupClosing);
        void StartWorker();
        void WorkerMain();
        bool Recover(EncodedItem failedItem, const OutputResult& failure);
        void RecordFailure(const OutputResult& failure, bool plain);
        void FinishWriter();

        // Destination I/O.
        OutputResult Open(const EncodedItem& item);
        OutputResult WriteItem(const EncodedItem& item);
        // The write's start for EndWriteDiagnostic; 0 when diagnostics are off.
        std::int64_t BeginWriteDiagnostic(const EncodedItem& item);
        // Has to be paired with BeginWriteDiagnostic for the same item, because the start value
        // travels through the caller.
        void EndWriteDiagnostic(const EncodedItem& item, std::int64_t start);
        OutputResult WriteItemTraced(const EncodedItem& item);
        OutputResult WriteVideo(const EncodedItem& item);
        OutputResult WriteAudio(const EncodedItem& item);
        OutputResult Rollover(const EncodedItem& item, bool chunk);
        // 0 enough, 1 enough after reclaim, 2 not enough or unknown.
        std::uint32_t CheckFileSpace();
        Media::FfmpegEncodedMuxConfig BuildOpenConfig();
        void BeginIoAttempt(bool finalizing);
        bool IoAttemptExpired() const;
        bool ShouldInterruptIo() const;
        std::int64_t AttemptTimeoutMs() const;
        std::int64_t EffectiveIoDeadline() const;
        bool IsRecordingBranch() const;
        void ReleaseCatalogFile(bool complete);
        Media::MediaResult FinalizeMuxer();

        // Also binds a branch that is kept alive by a shared pointer: its worker must have ended
        // before the State goes, or this reference dangles.
        State& state;
        bool isBackup = false;
        bool isNetwork = false;
        bool failOnOverflow = true;
        bool chunked = false;
        bool rolloverRequested = false;
        std::filesystem::path catalogRecordPath;
        // Tells whether `stamp` holds a real value, which its zero-initialized content would not
        // show.
        bool stampValid = false;
        Platform::Foundation::RecordingFileStamp stamp{};
        std::int64_t nextSpaceCheckAt = 0;
        std::filesystem::path partBasePath;
        std::uint32_t chunkMinutes = 0;
        std::filesystem::path target;
        std::filesystem::path chunkPattern;
        std::wstring muxer;
        std::uint64_t chunkIndex = 1;
        std::int64_t firstPtsNs = 0;
        // Needed next to `firstPtsNs` because 0 is a valid first time stamp and so cannot stand
        // for "not set yet".
        bool firstPtsSet = false;
        std::int64_t delayNs = 0;
        std::uint64_t queueCapacity = 512;
        MuxBranchQueue queue{MuxBranchQueuePolicy{}};
        std::deque<EncodedItem> pending;
        std::uint64_t pendingBytes = 0;
        std::mutex mutex;
        std::condition_variable wake;
        // Destroying a std::thread that is still joinable ends the whole process, so the worker
        // must be joined before its branch is destroyed.
        std::thread worker;
        bool finishRequested = false;
        bool finished = false;
        // Atomic, so other threads can look at it without the branch's `mutex`. The plain flags
        // before it have no such protection and need that lock or a single thread.
        std::atomic<bool> failed{false};
        std::atomic<bool> resyncToKeyFrame{false};
        bool connectionOpen = false;
        std::int64_t connectedAt = 0;
        std::atomic<bool> abortIo{false};
        OutputResult lastError;
        std::unique_ptr<Media::FfmpegEncodedMuxSession> muxSession;
        std::vector<std::byte> codecConfiguration;
        std::uint64_t reconnectAttemptsUsed = 0;
        std::atomic<std::int64_t> ioDeadlineNs{0};
        std::uint64_t branchId = 0;
        // The writer's one-second window of diagnostics (network branches only).
        std::atomic<std::int64_t> activeWriteStartedAt{0};
        // From here to the end of the struct the fields are plain, unlike the atomic just above,
        // so another thread must not read them without a common lock.
        std::int64_t lastReportAt = 0;
        std::uint64_t windowVideoPackets = 0;
        std::uint64_t windowVideoBytes = 0;
        std::uint64_t windowAudioBlocks = 0;
        std::int64_t windowVideoMaxUs = 0;
        std::int64_t windowAudioMaxUs = 0;
        std::int64_t windowBusyUs = 0;
        std::int64_t windowQueueMaxUs = 0;
        std::uint64_t videoPacketsWritten = 0;
        std::uint64_t audioFramesWrittenTotal = 0;
        std::int64_t videoEndNs = 0;
        std::int64_t audioLastBlockNs = 0;
        std::vector<std::int64_t> audioWrittenEndNs;
    };

    explicit State(FfmpegMuxSessionStartConfig&& startConfig);

    OutputResult Validate() const;
    OutputResult CaptureFirstFrame(bool& atEnd);
    OutputResult CreateEncoder();
    void CreateBranches();
    void MarkFailed(OutputResult result);
    void ProducerMain();
    bool SubmitAudio();
    void DiscardAudioWhilePaused();
    bool SubmitPackets(std::vector<PlatformEncodedVideoPacket>& packets);
    bool FanOut(EncodedItem& item);
    bool FinishBroadcastAudio();
    std::int64_t LastStopVideoFrame() const;
    std::int64_t CutoffMediaNs() const;
    void RefreshVideoBitrate();
    void ReadEncoderSnapshot();
    OutputSessionSnapshot MakeSnapshot() const;
    void StartBackupWriter(const OutputSessionSnapshot& configuration, bool restarted);
    void MarkBackupFailed(const OutputResult& result);
    void WakeAllBranches();
    // Calls the observer; the caller holds `mutex`.
    void Publish(bool republish = false);
    // Moves the live state under `mutex`, letting the settled state follow.
    void SetStateLocked(OutputSessionState next);
    bool IsNetworkKind() const noexcept;
    bool IsStreamingKind() const noexcept;
    // A live broadcast asked to stop at a cutoff while its destination is connected:
    // everything before the cutoff must reach the destination.
    bool ClosingBroadcast() const noexcept;
    MuxFrameRate FrameRate() const noexcept;
    std::int64_t MediaTimeNow() const noexcept;

    // Owns the callbacks for the life of the session. `recordingCatalog` in it is a plain pointer
    // that keeps nothing alive, so the catalog has to outlive this State.
    FfmpegMuxSessionStartConfig config;
    // Mutable so that const member functions can lock it. The observer is called while it is held,
    // and std::mutex is not recursive, so an observer that locks it again would hang.
    mutable std::mutex mutex;
    std::condition_variable stateChanged;
    OutputSessionSnapshot snapshot;
    OutputResult lastError;

    std::unique_ptr<IPlatformGpuVideoEncoder> encoder;
    // A Branch can be neither copied nor moved, so the vector holds pointers; a branch also keeps
    // its address when the vector grows.
    std::vector<std::unique_ptr<Branch>> branches;
    // State declares no destructor of its own, so nothing joins this thread automatically: it must
    // be joined before the State is destroyed.
    std::thread producer;
    OutputVideoFrameCapture firstCapture;
    bool firstCaptureTaken = false;

    std::atomic<bool> stopRequested{false};
    std::atomic<bool> abortRequested{false};
    std::atomic<std::int64_t> stopDeadlineNs{0};
    std::atomic<bool> paused{false};
    // Starts true: a newly built State reads as finished before any thread runs.
    std::atomic<bool> finished{true};
    std::atomic<bool> reconnecting{false};
    std::atomic<bool> forceKeyFrame{false};
    // Unsigned, while the clock functions above return signed values. A comparison needs a cast,
    // and a negative time would turn into a huge one.
    std::atomic<std::uint64_t> stopAtNs{0};
    std::atomic<bool> stopRequestedWhilePaused{false};
    std::atomic<bool> tailIncomplete{false};
    std::atomic<bool> degraded{false};
    std::atomic<bool> primaryLost{false};
    // Starts true, so the session reads as connected until something clears it.
    std::atomic<bool> connected{true};

    // Each counter is atomic only by itself. Code that loads several of them may combine values
    // from slightly different moments.
    std::atomic<std::uint64_t> videoFramesSubmitted{0};
    std::atomic<std::uint64_t> audioBlocksSubmitted{0};
    std::atomic<std::uint64_t> videoBytesSubmitted{0};
    std::atomic<std::uint32_t> videoBitrateKbps{0};
    std::atomic<std::uint64_t> encoderDroppedFrames{0};
    // Live frames left uncaptured because the encoder had no room for them.
    std::atomic<std::uint64_t> skippedVideoFrames{0};
    std::atomic<std::uint64_t> networkDroppedFrames{0};
    std::atomic<std::uint64_t> peakEncoderQueue{0};
    // The most the primary writer's queue held (written under that branch's lock).
    std::atomic<std::uint64_t> peakPrimaryQueueItems{0};
    // Raising a peak means load, compare and store, which an atomic does not make one step; the
    // branch lock does.
    std::atomic<std::uint64_t> peakPrimaryQueueBytes{0};
    std::atomic<std::uint64_t> audioBytesSubmitted{0};
    std::atomic<std::uint64_t> reportedReconnectAttempts{0};
    std::atomic<std::uint32_t> currentReconnectDelayMs{0};
    std::atomic<std::uint64_t> connectedAtNs{0};
    std::atomic<std::uint64_t> reconnectCount{0};
    std::atomic<std::uint64_t> reconnectRecoveries{0};
    std::atomic<std::uint64_t> reconnectAttemptTotal{0};
    std::atomic<std::uint64_t> delayBufferOverflows{0};
    std::atomic<std::uint64_t> delayBufferResets{0};
    std::atomic<std::uint64_t> queueOverflows{0};
    std::atomic<std::uint64_t> backupQueueOverflows{0};

    std::mutex backupMutex;
    Core::Threading::AtomicSharedPtr<Branch> backupBranch;
    std::atomic<bool> backupEnabled{false};
    std::atomic<bool> backupRecording{false};
    std::atomic<std::uint64_t> backupDurationNs{0};
    // Not atomic, unlike the flags around it, so each access needs the same lock.
    bool backupClosed = false;
    std::atomic<bool> backupFailed{false};
    // A wide string cannot be read while another thread assigns it, so the two texts below need a
    // lock where the flags do not.
    mutable std::mutex backupMessageMutex;
    std::wstring backupErrorMessage;
    std::wstring backupErrorKey;

    OutputVideoCaptureCounters captureCounters;
    std::vector<std::uint64_t> audioFramesWritten;
    std::vector<AudioClockCorrelation> audioClocks;
    // The session clock; the producer alone moves it once running.
    MuxMediaClock clock{0};
    // These two are atomic although the clock above is not, so other threads can read them without
    // touching the clock.
    std::atomic<std::int64_t> startNs{0};
    std::atomic<std::int64_t> pausedTotalNs{0};
    // Starts one below the first index, so frame 0 already counts as later than the last encoded
    // one.
    std::int64_t lastEncodedFrameIndex = -1;
    std::atomic<std::uint64_t> mediaDurationNs{0};
    std::int64_t bitrateWindowStart = 0;
    std::uint64_t bitrateWindowBytes = 0;
    std::int64_t lastEncoderSnapshotAt = 0;
    std::int64_t lastPacketAt = 0;
    bool heldFinalPublication = false;
};

} // namespace Orvex::Native::Output
