#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Orvex::GuestWebRtc
{

// One buffer of the H.264 depayloader: a run of NAL units behind start codes.
struct H264Piece
{
    const std::uint8_t* data = nullptr;
    std::size_t bytes = 0;
    bool hasPts = false;
    std::uint64_t ptsNs = 0;
    bool key = false;  // not flagged as a delta unit
    bool last = false; // carries the RTP marker: the picture ends here
};

struct H264AccessUnit
{
    const std::uint8_t* data = nullptr;
    std::size_t bytes = 0;
    std::uint64_t ptsNs = 0;
    bool key = false;
};

// Joins the depayloader's buffers into whole pictures for the host decoder, which takes
// one access unit per call. A sender that repeats SPS and PPS in front of every slice
// (GStreamer's payloader with config-interval=-1 does) makes the depayloader start a
// new buffer at each repetition, so one key frame of a sliced encoder arrives as one
// buffer per slice. The pieces of a picture share its RTP time; the marker of its last
// packet ends it. Within a picture only the first AUD and the first copy of each
// parameter set are kept, so the unit is a conforming access unit. (Parameter sets
// that came only in the offer are put in front of key frames by the depayloader.)
class H264AccessUnitAssembler
{
public:
    using Sink = std::function<void(const H264AccessUnit&)>;

    // Calls `ready` for every picture the piece completes: the pending one when this
    // piece has another time (its marker packet was lost), then this one when it ends.
    // A piece of the picture handed on last that comes after its end (a late packet) is
    // dropped: the decoder took that picture already, and the piece alone is none.
    void Push(const H264Piece& piece, const Sink& ready);
    // Drops the pending picture.
    void Reset();

    // A pending picture larger than this is dropped (a stream without markers).
    static constexpr std::size_t kMaxUnitBytes = 16u * 1024u * 1024u;

private:
    void Append(const std::uint8_t* nal, std::size_t bytes, std::uint8_t type);
    void Emit(const Sink& ready);

    std::vector<std::uint8_t> pending_;
    // The time of the picture handed on last, while nothing newer has begun.
    bool delivered_ = false;
    std::uint64_t deliveredPtsNs_ = 0;
    bool open_ = false;
    bool hasPts_ = false;
    std::uint64_t ptsNs_ = 0;
    bool key_ = false;
    bool sawSlice_ = false;
    bool sawAud_ = false;
    std::vector<std::vector<std::uint8_t>> unitSps_;
    std::vector<std::vector<std::uint8_t>> unitPps_;
};

} // namespace Orvex::GuestWebRtc
