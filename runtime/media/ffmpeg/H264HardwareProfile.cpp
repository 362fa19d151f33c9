/*
 * Reads just enough of an H.264 access unit to judge whether the hardware decoder can take it.
 * Inspect splits the unit at its start codes and passes each payload through a bit reader to the
 * sequence, picture or slice header parsing. Parameter sets land in tables indexed by id that
 * outlive the call, and slices are checked against them, so a set must arrive before whatever
 * refers to it. One refused NAL unit refuses the whole access unit, though sets already stored
 * stay.
 */
#include "runtime/media/ffmpeg/H264HardwareProfile.h"

namespace Orvex::Native::Media
{

// Counts zero bytes in a row to spot an inserted 3: the payload 00 00 03 01 is read as 00 00 01.
// False means either the end of the data or a malformed escape, and callers treat both alike.
bool H264HardwareProfile::Bits::LoadByte()
{
    if (next_ >= size_)
    {
        return false;
    }
    auto byte = static_cast<std::uint8_t>(data_[next_++]);
    if (zeros_ >= 2 && byte == 3)
    {
        // Emulation prevention: skip it; what follows must be 0 to 3.
        if (next_ >= size_)
        {
            return false;
        }
        byte = static_cast<std::uint8_t>(data_[next_++]);
        if (byte > 3)
        {
            return false;
        }
        // The removed byte breaks the run, so in 00 00 03 00 00 03 the second escape is recognized
        // as well.
        zeros_ = 0;
    }
    zeros_ = byte == 0 ? zeros_ + 1 : 0;
    current_ = byte;
    bitsLeft_ = 8;
    return true;
}

bool H264HardwareProfile::Bits::ReadBit(std::uint32_t& bit)
{
    if (bitsLeft_ == 0 && !LoadByte())
    {
        return false;
    }
    --bitsLeft_;
    bit = (current_ >> bitsLeft_) & 1u;
    return true;
}

// Most significant bit first. A count of zero succeeds with 0, which Ue relies on for its shortest
// code.
bool H264HardwareProfile::Bits::Read(std::uint32_t count, std::uint32_t& value)
{
    value = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::uint32_t bit = 0;
        if (!ReadBit(bit))
        {
            return false;
        }
        value = (value << 1) | bit;
    }
    return true;
}

// Unsigned Exp-Golomb: n zeros, a one, then n more bits, giving 2^n - 1 plus those bits. So 00101
// has n = 2 and suffix 1, which makes 4. Signed fields have the same length, so the parsers also
// use this to step over them.
bool H264HardwareProfile::Bits::Ue(std::uint32_t& value)
{
    std::uint32_t zeros = 0;
    for (;;)
    {
        std::uint32_t bit = 0;
        if (!ReadBit(bit))
        {
            return false;
        }
        if (bit == 1)
        {
            break;
        }
        // At most 30 zeros, which keeps the shift and the sum within 32 bits.
        if (++zeros > 30)
        {
            return false;
        }
    }
    std::uint32_t suffix = 0;
    if (!Read(zeros, suffix))
    {
        return false;
    }
    value = ((1u << zeros) - 1) + suffix;
    return true;
}

// Works on copies, so the reader itself does not move. Remaining bits of 1000 0000 are just the
// stop bit and padding and give false; 1010 0000 gives true. Running out before any stop bit also
// gives true, which leads ReadPicture to refuse the set.
bool H264HardwareProfile::Bits::MoreRbspData() const
{
    Bits ahead = *this;
    std::uint32_t bit = 0;
    if (!ahead.ReadBit(bit) || bit == 0)
    {
        return true;
    }
    for (int i = 0; i < 8; ++i)
    {
        if (!ahead.ReadBit(bit))
        {
            return false;
        }
        if (bit == 1)
        {
            return true;
        }
    }
    // Eight zero bits after the one: trailing alignment unless more payload follows.
    if (ahead.bitsLeft_ == 0)
    {
        Bits rest = ahead;
        return rest.LoadByte();
    }
    return true;
}

bool H264HardwareProfile::ReadSequence(Bits& bits)
{
    std::uint32_t profile = 0, constraints = 0, level = 0, id = 0;
    if (!bits.Read(8, profile) || !bits.Read(8, constraints) || !bits.Read(8, level) || !bits.Ue(id) || id > 31)
    {
        return false;
    }
    Sequence& entry = sequences_[id];
    // Cleared before parsing, so a resent set that turns out broken makes its id absent instead of
    // leaving the old one in force.
    entry = {};
    // Only Baseline, profile 66, needs its tools checked; for the others it is enough that the id
    // exists.
    if (profile != 66)
    {
        entry.present = true;
        return true;
    }
    std::uint32_t value = 0;
    std::uint32_t pocType = 0;
    if (!bits.Ue(value) || value > 12 || !bits.Ue(pocType) || pocType > 2)
    {
        return false;
    }
    if (pocType == 0 && (!bits.Ue(value) || value > 12))
    {
        return false;
    }
    // These fields are read only for their length, since `frameMbsOnly` comes after them.
    if (pocType == 1)
    {
        std::uint32_t cycle = 0;
        if (!bits.Read(1, value) || !bits.Ue(value) || !bits.Ue(value) || !bits.Ue(cycle) || cycle > 255)
        {
            return false;
        }
        for (std::uint32_t i = 0; i < cycle; ++i)
        {
            if (!bits.Ue(value))
            {
                return false;
            }
        }
    }
    std::uint32_t frameMbsOnly = 0;
    if (!bits.Ue(value) || !bits.Read(1, value) || !bits.Ue(value) || !bits.Ue(value) || !bits.Read(1, frameMbsOnly))
    {
        return false;
    }
    entry.present = true;
    entry.baseline = true;
    // constraint_set1_flag is the second of the eight constraint bits.
    entry.constrained = (constraints & 0x40u) != 0;
    entry.frameMbsOnly = frameMbsOnly != 0;
    return true;
}

// The sequence must already be stored, because its profile decides how much is parsed. If that id
// is later resent as Baseline, this picture set has to be resent too, as `baselineCompatible` was
// left false.
bool H264HardwareProfile::ReadPicture(Bits& bits)
{
    std::uint32_t id = 0, sequence = 0;
    if (!bits.Ue(id) || id > 255)
    {
        return false;
    }
    Picture& entry = pictures_[id];
    entry = {};
    if (!bits.Ue(sequence) || sequence > 31 || !sequences_[sequence].present)
    {
        return false;
    }
    if (!sequences_[sequence].baseline)
    {
        entry.present = true;
        entry.sequenceId = sequence;
        return true;
    }
    std::uint32_t entropy = 0, value = 0, sliceGroups = 0, weighted = 0, bipred = 0, redundant = 0;
    // More than one slice group is refused at once. The other tools outside Constrained Baseline
    // are only noted, and refuse a slice that uses this set.
    if (!bits.Read(1, entropy) || !bits.Read(1, value) || !bits.Ue(sliceGroups) || sliceGroups != 0 ||
        !bits.Ue(value) || !bits.Ue(value) || !bits.Read(1, weighted) || !bits.Read(2, bipred) || !bits.Ue(value) ||
        !bits.Ue(value) || !bits.Ue(value) || !bits.Read(1, value) || !bits.Read(1, value) || !bits.Read(1, redundant))
    {
        return false;
    }
    // The optional tail may be present, but only with the 8x8 transform and scaling lists off and
    // nothing after it.
    if (bits.MoreRbspData())
    {
        std::uint32_t transform = 0, scaling = 0;
        if (!bits.Read(1, transform) || !bits.Read(1, scaling) || transform != 0 || scaling != 0 || !bits.Ue(value) ||
            bits.MoreRbspData())
        {
            return false;
        }
    }
    entry.present = true;
    entry.sequenceId = sequence;
    entry.baselineCompatible = entropy == 0 && weighted == 0 && bipred == 0 && redundant == 0;
    return true;
}

// Any handled NAL unit is enough for acceptance, so a unit holding just parameter sets passes
// without a slice. The order and profile flags start afresh on each call.
int H264HardwareProfile::Inspect(std::span<const std::byte> accessUnit)
{
    const std::size_t size = accessUnit.size();
    if (size < 3)
    {
        return NotDecodable;
    }
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(accessUnit[i]); };
    // The length of the start code at `i`, or 0.
    const auto startCode = [&](std::size_t i) -> std::size_t
    {
        if (i + 3 <= size && at(i) == 0 && at(i + 1) == 0 && at(i + 2) == 1)
        {
            return 3;
        }
        if (i + 4 <= size && at(i) == 0 && at(i + 1) == 0 && at(i + 2) == 0 && at(i + 3) == 1)
        {
            return 4;
        }
        return 0;
    };

    bool accepted = false;
    bool ignoreProfile = false;
    bool baselineSliceSeen = false;
    std::uint32_t lastFirstMb = 0;
    std::size_t i = 0;
    // Bytes ahead of the first start code are ignored.
    while (i < size && startCode(i) == 0)
    {
        ++i;
    }
    while (i < size)
    {
        const std::size_t begin = i + startCode(i);
        if (begin >= size)
        {
            break;
        }
        std::size_t end = begin;
        // The scan also matches the four-byte form, so its leading zero is not counted as part of
        // the preceding payload.
        while (end < size && startCode(end) == 0)
        {
            ++end;
        }
        i = end;
        if (end == begin)
        {
            continue;
        }
        const std::uint8_t header = at(begin);
        if ((header & 0x80u) != 0)
        {
            return NotDecodable;
        }
        // The low five bits: 0x67 is type 7, a sequence set, and 0x65 is type 5, an IDR slice.
        const std::uint32_t type = header & 0x1Fu;
        Bits bits(accessUnit.data() + begin + 1, end - begin - 1);
        switch (type)
        {
        case 7:
            if (!ReadSequence(bits))
            {
                return NotDecodable;
            }
            break;
        case 8:
            if (!ReadPicture(bits))
            {
                return NotDecodable;
            }
            break;
        case 1:
        case 5:
        {
            std::uint32_t firstMb = 0, sliceType = 0, pictureId = 0;
            if (!bits.Ue(firstMb) || !bits.Ue(sliceType) || sliceType > 9 || !bits.Ue(pictureId) || pictureId > 255)
            {
                return NotDecodable;
            }
            const Picture& picture = pictures_[pictureId];
            if (!picture.present || picture.sequenceId > 31 || !sequences_[picture.sequenceId].present)
            {
                return NotDecodable;
            }
            const Sequence& sequence = sequences_[picture.sequenceId];
            if (sequence.baseline)
            {
                // Slice types 5 to 9 repeat 0 to 4, so 7 counts as 2. Just P (0) and I (2) are
                // allowed for Baseline.
                const std::uint32_t kind = sliceType % 5;
                // Slices must start at macroblock 0 and then strictly rise: 0, 40, 80 passes,
                // while 0, 80, 40 or a second 0 is refused.
                const bool inOrder = baselineSliceSeen ? firstMb > lastFirstMb : firstMb == 0;
                if (!sequence.frameMbsOnly || !picture.baselineCompatible || (kind != 0 && kind != 2) || !inOrder)
                {
                    return NotDecodable;
                }
                baselineSliceSeen = true;
                lastFirstMb = firstMb;
                if (!sequence.constrained)
                {
                    ignoreProfile = true;
                }
            }
            break;
        }
        case 6:
        case 9:
        case 10:
        case 11:
        case 12:
            break;
        // Other types, such as data partitions 2 to 4, refuse the unit whatever the profile.
        default:
            return NotDecodable;
        }
        accepted = true;
    }
    if (!accepted)
    {
        return NotDecodable;
    }
    return ignoreProfile ? DecodableIgnoringProfile : Decodable;
}

} // namespace Orvex::Native::Media
