/*
 * Collects the buffers of an H.264 stream into one picture at a time and hands each picture to a
 * sink. Push splits a piece at its start codes, Append filters and classifies each NAL unit, and
 * Emit delivers the pending bytes and clears the picture's state. That state lives across calls
 * without a lock, so calls on one assembler must not overlap. A delivered unit points into the
 * pending buffer and is valid only during the sink call.
 */
#include "guest-webrtc/src/H264AccessUnits.h"

#include <algorithm>

namespace Orvex::GuestWebRtc
{

namespace
{

// Each split NAL unit is written behind this four-byte form, whichever length its start code had
// on arrival.
constexpr std::uint8_t kStartCode[] = {0, 0, 0, 1};
constexpr std::uint8_t kSliceFirst = 1;
constexpr std::uint8_t kIdrSlice = 5;
constexpr std::uint8_t kSps = 7;
constexpr std::uint8_t kPps = 8;
constexpr std::uint8_t kAud = 9;

// Offset of the next "00 00 01" at or after `from`, or `bytes`.
std::size_t FindStartCode(const std::uint8_t* data, std::size_t bytes, std::size_t from)
{
    for (std::size_t at = from; at + 3 <= bytes; ++at)
    {
        // A code starting at any of these three positions needs this byte to be 0 or 1. The loop's
        // own increment makes the step three bytes.
        if (data[at + 2] > 1)
        {
            at += 2; // neither of the next two positions can start a code
            continue;
        }
        if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1)
        {
            return at;
        }
    }
    return bytes;
}

bool Contains(const std::vector<std::vector<std::uint8_t>>& sets, const std::uint8_t* nal, std::size_t bytes)
{
    return std::any_of(sets.begin(), sets.end(), [&](const std::vector<std::uint8_t>& set) {
        return set.size() == bytes && std::equal(set.begin(), set.end(), nal);
    });
}

void Put(std::vector<std::uint8_t>& out, const std::uint8_t* nal, std::size_t bytes)
{
    out.insert(out.end(), std::begin(kStartCode), std::end(kStartCode));
    out.insert(out.end(), nal, nal + bytes);
}

} // namespace

void H264AccessUnitAssembler::Push(const H264Piece& piece, const Sink& ready)
{
    // Tested only between pictures. A piece without a time cannot be recognized as late and opens
    // a new picture.
    if (!open_ && delivered_ && piece.hasPts && piece.ptsNs == deliveredPtsNs_)
    {
        return;
    }
    if (open_ && piece.hasPts && hasPts_ && piece.ptsNs != ptsNs_)
    {
        Emit(ready);
    }
    if (!open_)
    {
        open_ = true;
        hasPts_ = piece.hasPts;
        ptsNs_ = piece.ptsNs;
    }
    else if (!hasPts_ && piece.hasPts)
    {
        // A picture that began without a time takes the first one a later piece brings.
        hasPts_ = true;
        ptsNs_ = piece.ptsNs;
    }
    const std::uint8_t* data = piece.data;
    // A null or empty piece adds no bytes, but its marker can still end the picture.
    const std::size_t bytes = data != nullptr ? piece.bytes : 0;
    std::size_t code = FindStartCode(data, bytes, 0);
    if (code == bytes)
    {
        // Not in byte-stream form: passed on as it came, typed by its flag.
        pending_.insert(pending_.end(), data, data + bytes);
        key_ = key_ || piece.key;
    }
    while (code < bytes)
    {
        const std::size_t begin = code + 3;
        const std::size_t next = FindStartCode(data, bytes, begin);
        std::size_t end = next;
        // Zero bytes before the next start code belong to it (a four-byte code) or
        // are trailing padding; neither is part of this NAL unit.
        while (end > begin && data[end - 1] == 0)
        {
            // In 00 00 01 09 F0 00 00 00 01 65 the next code is found at offset 6, and this moves
            // the end back to 5, leaving 09 F0. A NAL unit itself never ends in a zero byte, so no
            // payload is lost.
            --end;
        }
        if (end > begin)
        {
            Append(data + begin, end - begin, static_cast<std::uint8_t>(data[begin] & 0x1F));
        }
        code = next;
    }
    // Tested before the marker, so an oversized picture is dropped even when this piece would
    // complete it.
    if (pending_.size() > kMaxUnitBytes)
    {
        Reset();
        return;
    }
    if (piece.last)
    {
        Emit(ready);
    }
}

void H264AccessUnitAssembler::Append(const std::uint8_t* nal, std::size_t bytes, std::uint8_t type)
{
    switch (type)
    {
    case kAud:
        // An AUD only opens a picture.
        if (sawAud_ || sawSlice_ || !pending_.empty())
        {
            return;
        }
        sawAud_ = true;
        break;
    case kSps:
        // Sets are compared byte for byte, so one with changed content is kept even if it reuses
        // an id.
        if (Contains(unitSps_, nal, bytes))
        {
            return;
        }
        unitSps_.emplace_back(nal, nal + bytes);
        break;
    case kPps:
        if (Contains(unitPps_, nal, bytes))
        {
            return;
        }
        unitPps_.emplace_back(nal, nal + bytes);
        break;
    default:
        if (type >= kSliceFirst && type <= kIdrSlice)
        {
            sawSlice_ = true;
            // One IDR slice makes the whole picture a key picture, and later slices cannot undo
            // that.
            key_ = key_ || type == kIdrSlice;
        }
        break;
    }
    Put(pending_, nal, bytes);
}

void H264AccessUnitAssembler::Emit(const Sink& ready)
{
    if (!pending_.empty())
    {
        H264AccessUnit unit;
        unit.ptsNs = hasPts_ ? ptsNs_ : 0;
        unit.key = key_;
        unit.data = pending_.data();
        unit.bytes = pending_.size();
        // Recorded before the reset, which leaves these two fields alone, so that Push can still
        // recognize late pieces. A picture without a time is delivered with 0 but not remembered.
        delivered_ = hasPts_;
        deliveredPtsNs_ = unit.ptsNs;
        ready(unit);
    }
    Reset();
}

void H264AccessUnitAssembler::Reset()
{
    pending_.clear();
    open_ = false;
    hasPts_ = false;
    ptsNs_ = 0;
    key_ = false;
    sawSlice_ = false;
    sawAud_ = false;
    unitSps_.clear();
    unitPps_.clear();
}

} // namespace Orvex::GuestWebRtc
