// The joining of the depayloader's buffers into whole pictures, fed by hand: the loopback
// tests show it with a real sender, these the orders a loaded network can bring.

#include "guest-webrtc/src/H264AccessUnits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

using Orvex::GuestWebRtc::H264AccessUnit;
using Orvex::GuestWebRtc::H264AccessUnitAssembler;
using Orvex::GuestWebRtc::H264Piece;

struct Unit
{
    std::uint64_t ptsNs = 0;
    std::vector<std::uint8_t> bytes;
};

// One NAL unit of `type` behind a start code, its payload `tag`.
std::vector<std::uint8_t> Nal(std::uint8_t type, std::uint8_t tag)
{
    return {0, 0, 0, 1, static_cast<std::uint8_t>(0x60 | type), tag};
}

TEST(H264AccessUnits, APieceThatComesAfterItsPicturesEndIsDroppedAndTheNextPictureIsWhole)
{
    H264AccessUnitAssembler assembler;
    std::vector<Unit> units;
    const auto ready = [&](const H264AccessUnit& unit) {
        units.push_back({unit.ptsNs, std::vector<std::uint8_t>(unit.data, unit.data + unit.bytes)});
    };
    struct Step
    {
        std::uint8_t tag;
        std::uint64_t ptsNs;
        bool last;
    };
    // Two slices of picture 1 end it; a third slice of picture 1 comes late; picture 2
    // follows in two slices.
    const Step steps[] = {{1, 1000, false}, {2, 1000, true}, {3, 1000, false}, {4, 2000, false}, {5, 2000, true}};
    std::vector<std::vector<std::uint8_t>> buffers;
    for (const Step& step : steps)
    {
        buffers.push_back(Nal(1, step.tag));
        H264Piece piece;
        piece.data = buffers.back().data();
        piece.bytes = buffers.back().size();
        piece.hasPts = true;
        piece.ptsNs = step.ptsNs;
        piece.last = step.last;
        assembler.Push(piece, ready);
    }
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].ptsNs, 1000u);
    EXPECT_EQ(units[1].ptsNs, 2000u);
    std::vector<std::uint8_t> first = Nal(1, 1);
    const std::vector<std::uint8_t> second = Nal(1, 2);
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(units[0].bytes, first) << "the late slice is not joined to the picture handed on";
    std::vector<std::uint8_t> next = Nal(1, 4);
    const std::vector<std::uint8_t> rest = Nal(1, 5);
    next.insert(next.end(), rest.begin(), rest.end());
    EXPECT_EQ(units[1].bytes, next);
}

} // namespace
