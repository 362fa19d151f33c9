#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The guest of a room as the tests stand it in: a webrtcbin offerer sending H.264
// (x264enc) and Opus, opening a data channel, decoding what comes back and counting it.
namespace Orvex::Tests::Guest
{

// Initializes GStreamer once per process.
void EnsureGstreamer();

class GuestStandIn
{
public:
    struct Options
    {
        std::string stunServer; // "stun://host:port" or empty
        int width = 320;
        int height = 240;
        int frameRate = 30;
        int videoPayloadType = 96;
        int audioPayloadType = 97;
        bool sendVideo = true;
        // Video from PushVideoFrame (I420 of width x height) in place of a test pattern.
        bool videoFromFrames = false;
        bool sendAudio = true;
        // Slices per picture (x264 threads); 0 leaves it to the encoder.
        int videoSlices = 0;
        // SPS and PPS in front of every key frame, or only in the offer.
        bool parameterSetsInBand = true;
        // The sine the guest sends, in hertz.
        double toneFrequency = 440.0;
        // When set, received video is decoded to I420 and each picture handed here (on
        // a streaming thread) in place of only being counted.
        std::function<void(const std::uint8_t* i420, std::uint32_t width, std::uint32_t height)> onVideoPicture;
        // When set, received audio is decoded and its newest second kept as 48 kHz mono
        // samples (ReceivedAudio) besides being counted.
        bool keepAudio = false;
    };
    explicit GuestStandIn(Options options);
    ~GuestStandIn();

    // The offer, once webrtcbin made and applied it.
    bool WaitForOffer(std::string& sdp, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool ApplyAnswer(const std::string& sdp);
    void AddCandidate(std::uint32_t lineIndex, const std::string& candidate);
    // Local candidates as (m-line, line).
    std::vector<std::pair<std::uint32_t, std::string>> TakeCandidates();
    bool SendText(const std::string& text);
    // One I420 picture for a stand-in made with videoFromFrames.
    void PushVideoFrame(const std::vector<std::uint8_t>& i420);
    // The next video packet that ends a picture (the RTP marker) is not sent, as if
    // the network lost it.
    void LoseNextPictureEnd();
    bool ChannelOpen() const;
    std::vector<std::string> Received() const;
    std::uint64_t VideoFramesReceived() const { return videoFrames_.load(); }
    std::uint64_t AudioBuffersReceived() const { return audioBuffers_.load(); }
    // The newest received samples (at most `count`, oldest first) of a stand-in made with
    // keepAudio, and how many samples were received in all.
    std::vector<float> ReceivedAudio(std::size_t count) const;
    std::uint64_t AudioSamplesReceived() const;
    std::string ConnectionState() const;

    struct Private;

private:
    std::unique_ptr<Private> p_;
    std::atomic<std::uint64_t> videoFrames_{0};
    std::atomic<std::uint64_t> audioBuffers_{0};
    friend struct GuestStandInAccess;
};

// The magnitude spectrum of `samples` (a power of two of them, Hann-windowed), one bin
// per sampleRate / size hertz, and the level of the bin nearest `frequency` against the
// strongest bin of the whole spectrum (1 when it is the strongest).
std::vector<double> MagnitudeSpectrum(const std::vector<float>& samples);
double RelativeToneLevel(const std::vector<double>& spectrum, double frequency, double sampleRate);

} // namespace Orvex::Tests::Guest
