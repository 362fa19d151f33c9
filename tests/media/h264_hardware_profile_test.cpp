/*
 * Hand-builds H.264 streams bit by bit and compares the verdict of H264HardwareProfile::Inspect
 * with the expected one. Rbsp writes the fields, Sps, Pps and Slice put them in order, and
 * AppendNal frames each result so that AccessUnit can join them into one picture. The expected
 * verdict is 0 for an accepted stream, 1 for baseline without the constraint flag and 2 for the
 * other refusals. The inspector remembers parameter sets between calls, so the order of calls on
 * one object matters.
 */
#include "runtime/media/ffmpeg/H264HardwareProfile.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Orvex::Native::Media::H264HardwareProfile;

// Writes RBSP bits and wraps them into Annex B NAL units with emulation prevention.
class Rbsp
{
public:
    // Appends the low `count` bits of `value`, highest first. A count of 0 adds nothing, which Ue
    // relies on when it codes the value 0.
    Rbsp& Bits(std::uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            bits_.push_back((value >> i) & 1u);
        }
        return *this;
    }
    // Unsigned Exp-Golomb code: value + 1 in binary, preceded by one zero fewer than it has
    // digits. For 19, coded is 20 (10100), length ends at 4 and the bits are 0000 10100. The value
    // must stay below 0xFFFFFFFF, or coded wraps to 0.
    Rbsp& Ue(std::uint32_t value)
    {
        const std::uint32_t coded = value + 1;
        int length = 0;
        while ((coded >> length) > 1)
        {
            ++length;
        }
        Bits(0, length);
        return Bits(coded, length + 1);
    }
    // rbsp_stop_one_bit and alignment.
    Rbsp& Stop()
    {
        // The one bit goes in before the alignment check, so data that already ends on a byte
        // boundary gains a whole byte, 0x80.
        bits_.push_back(1);
        while (bits_.size() % 8 != 0)
        {
            bits_.push_back(0);
        }
        return *this;
    }
    std::vector<std::uint8_t> Bytes() const
    {
        // Rounds up, so a payload written without Stop has its last byte filled with zero bits.
        std::vector<std::uint8_t> bytes((bits_.size() + 7) / 8);
        for (std::size_t i = 0; i < bits_.size(); ++i)
        {
            bytes[i / 8] |= static_cast<std::uint8_t>(bits_[i] << (7 - i % 8));
        }
        return bytes;
    }

private:
    std::vector<std::uint32_t> bits_;
};

void AppendNal(std::vector<std::byte>& out, std::uint8_t header, const std::vector<std::uint8_t>& payload)
{
    for (std::uint8_t b : {0, 0, 0, 1})
    {
        out.push_back(std::byte{b});
    }
    out.push_back(std::byte{header});
    int zeros = 0;
    for (std::uint8_t b : payload)
    {
        // Payload bytes 00 00 01 would read as a start code, so they go out as 00 00 03 01.
        // Counting restarts after the inserted 3 and then includes the current byte, so a long run
        // of zeros gets a 3 after every second one.
        if (zeros >= 2 && b <= 3)
        {
            out.push_back(std::byte{3});
            zeros = 0;
        }
        out.push_back(std::byte{b});
        zeros = b == 0 ? zeros + 1 : 0;
    }
}

std::vector<std::uint8_t> Sps(std::uint32_t profile, bool constrained, bool frameMbsOnly = true)
{
    Rbsp sps;
    sps.Bits(profile, 8).Bits(constrained ? 0x40 : 0x00, 8).Bits(30, 8).Ue(0);
    // Other profiles end after the set's id, so the "high" case passes only if Inspect needs
    // nothing beyond it. For 66 the size is coded minus one: 19 and 14 give 20 by 15 macroblocks.
    if (profile == 66)
    {
        sps.Ue(0).Ue(2).Ue(1).Bits(0, 1).Ue(19).Ue(14).Bits(frameMbsOnly ? 1 : 0, 1).Bits(1, 1);
    }
    return sps.Stop().Bytes();
}

struct PpsChoice
{
    std::uint32_t entropy = 0;
    // Coded as the number of groups minus one: 0 is a single group, 1 is two.
    std::uint32_t sliceGroups = 0;
    std::uint32_t weighted = 0;
    std::uint32_t redundant = 0;
    bool stopBit = true;
};

std::vector<std::uint8_t> Pps(const PpsChoice& c, std::uint32_t sequence = 0)
{
    Rbsp pps;
    pps.Ue(0).Ue(sequence).Bits(c.entropy, 1).Bits(0, 1).Ue(c.sliceGroups);
    // With more than one group, the group map would come next. The set breaks off here instead, so
    // the refusal has to come from the group count.
    if (c.sliceGroups == 0)
    {
        pps.Ue(0).Ue(0).Bits(c.weighted, 1).Bits(0, 2).Ue(0).Ue(0).Ue(0).Bits(1, 1).Bits(0, 1).Bits(c.redundant, 1);
    }
    if (c.stopBit)
    {
        pps.Stop();
    }
    return pps.Bytes();
}

std::vector<std::uint8_t> Slice(std::uint32_t firstMb, std::uint32_t type, std::uint32_t picture = 0)
{
    return Rbsp().Ue(firstMb).Ue(type).Ue(picture).Bits(0, 5).Stop().Bytes();
}

std::vector<std::byte> AccessUnit(std::uint32_t profile, bool constrained, const PpsChoice& pps,
                                  std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> slices)
{
    std::vector<std::byte> unit;
    AppendNal(unit, 0x67, Sps(profile, constrained));
    AppendNal(unit, 0x68, Pps(pps));
    bool first = true;
    for (const auto& [firstMb, type] : slices)
    {
        // 0x65 is an IDR slice and 0x41 a non-IDR one; both are marked as reference data.
        AppendNal(unit, first ? 0x65 : 0x41, Slice(firstMb, type));
        first = false;
    }
    return unit;
}

TEST(H264HardwareProfileTest, ProfilesAndConstrainedBaselineTools)
{
    // Slice types 5 to 9 repeat 0 to 4 and promise that the whole picture uses one type, so 7 is
    // I, 5 is P and 6 is B. The "high" row turns on CABAC, weighted prediction, redundant pictures
    // and a B slice together and still expects 0: those tools are refused only under profile 66.
    const struct
    {
        const char* name;
        std::uint32_t profile;
        bool constrained;
        PpsChoice pps;
        std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> slices;
        int verdict;
    } cases[] = {
        {"high", 100, false, {1, 0, 1, 1}, {{0, 1}}, 0},
        {"constrained baseline", 66, true, {}, {{0, 7}, {40, 5}}, 0},
        {"baseline without constraint flag", 66, false, {}, {{0, 2}}, 1},
        {"CABAC", 66, true, {1}, {{0, 2}}, 2},
        {"weighted prediction", 66, true, {0, 0, 1}, {{0, 0}}, 2},
        {"redundant pictures", 66, true, {0, 0, 0, 1}, {{0, 0}}, 2},
        {"slice groups", 66, true, {0, 1}, {{0, 2}}, 2},
        {"B slice", 66, true, {}, {{0, 1}}, 2},
        {"B slice, all of one type", 66, true, {}, {{0, 6}}, 2},
        {"repeated first macroblock", 66, true, {}, {{0, 2}, {0, 2}}, 2},
        {"first slice not at 0", 66, true, {}, {{10, 2}}, 2},
    };
    for (const auto& c : cases)
    {
        // A new inspector for each row keeps the parameter sets of one case from serving the next.
        H264HardwareProfile profile;
        EXPECT_EQ(profile.Inspect(AccessUnit(c.profile, c.constrained, c.pps, c.slices)), c.verdict) << c.name;
    }
}

TEST(H264HardwareProfileTest, ParameterSetsCarryOverAndMustBeKnown)
{
    H264HardwareProfile profile;
    std::vector<std::byte> unit;
    AppendNal(unit, 0x65, Slice(0, 2));
    // No picture parameter set has been seen yet, so the slice's reference to set 0 can't be
    // resolved.
    EXPECT_EQ(profile.Inspect(unit), 2);

    std::vector<std::byte> orphan;
    // This set refers to sequence set 3, which was never sent.
    AppendNal(orphan, 0x68, Pps({}, 3));
    EXPECT_EQ(profile.Inspect(orphan), 2);

    std::vector<std::byte> sets;
    AppendNal(sets, 0x67, Sps(66, true));
    AppendNal(sets, 0x68, Pps({}));
    EXPECT_EQ(profile.Inspect(sets), 0);
    // A later slice alone uses what was sent before.
    EXPECT_EQ(profile.Inspect(unit), 0);

    // Sequence and picture set 1 are complete and refer to each other correctly; the difference
    // from the accepted sets is the zero frame_mbs_only bit after Ue(14), which allows field
    // coding.
    std::vector<std::byte> interlaced;
    AppendNal(interlaced, 0x67, Rbsp().Bits(66, 8).Bits(0x40, 8).Bits(30, 8).Ue(1).Ue(0).Ue(2).Ue(1).Bits(0, 1).Ue(19).Ue(14).Bits(0, 1).Bits(1, 1).Stop().Bytes());
    AppendNal(interlaced, 0x68, Rbsp().Ue(1).Ue(1).Bits(0, 2).Ue(0).Ue(0).Ue(0).Bits(0, 3).Ue(0).Ue(0).Ue(0).Bits(1, 1).Bits(0, 2).Stop().Bytes());
    AppendNal(interlaced, 0x65, Slice(0, 2, 1));
    EXPECT_EQ(profile.Inspect(interlaced), 2);
}

TEST(H264HardwareProfileTest, UnitsAndFraming)
{
    H264HardwareProfile profile;
    std::vector<std::byte> delimiters;
    // Delimiter (type 9) and SEI (type 6) units pass even though no parameter set is known.
    AppendNal(delimiters, 0x09, {0xF0});
    AppendNal(delimiters, 0x06, {0x05, 0x01, 0x00, 0x80});
    EXPECT_EQ(profile.Inspect(delimiters), 0);

    // The low five bits give unit types 14, 20 and 2, which are refused. The last header is an
    // ordinary delimiter with the forbidden top bit set.
    for (std::uint8_t header : {0x0E, 0x14, 0x02, 0x80 | 0x09})
    {
        std::vector<std::byte> unit;
        AppendNal(unit, header, {0x80});
        EXPECT_EQ(profile.Inspect(unit), 2) << int(header);
    }

    // Length-prefixed instead of start codes, and too short.
    const std::vector<std::byte> prefixed = {std::byte{0}, std::byte{0}, std::byte{0}, std::byte{2}, std::byte{0x09},
                                             std::byte{0xF0}};
    EXPECT_EQ(profile.Inspect(prefixed), 2);
    EXPECT_EQ(profile.Inspect(std::vector<std::byte>{std::byte{0}, std::byte{1}}), 2);

    // 00 00 03 followed by 04 breaks emulation prevention.
    std::vector<std::byte> broken = {std::byte{0}, std::byte{0}, std::byte{1}, std::byte{0x67}, std::byte{66},
                                     std::byte{0},  std::byte{0}, std::byte{3}, std::byte{4}};
    EXPECT_EQ(profile.Inspect(broken), 2);

    // A picture parameter set that ends without its stop bit.
    std::vector<std::byte> unterminated;
    AppendNal(unterminated, 0x67, Sps(66, true));
    PpsChoice noStop;
    noStop.stopBit = false;
    // The fields fill exactly 16 bits, CE 3C, so no padding is added. The last one bit in 3C
    // belongs to a field, and taking it for the stop bit would cut the set short.
    std::vector<std::uint8_t> pps = Pps(noStop);
    AppendNal(unterminated, 0x68, pps);
    EXPECT_EQ(profile.Inspect(unterminated), 2);
}

TEST(H264HardwareProfileTest, BitsReadExpGolombAcrossEmulationPrevention)
{
    // The 03 after two zero bytes is skipped: 23 zero bits, a one, then 23 ones.
    const std::byte payload[] = {std::byte{0}, std::byte{0}, std::byte{3}, std::byte{1},
                                 std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}};
    // If the 03 were read as data, the prefix would be 22 zeros and the value would come out
    // different.
    H264HardwareProfile::Bits bits(payload, sizeof(payload));
    std::uint32_t value = 0;
    ASSERT_TRUE(bits.Ue(value));
    EXPECT_EQ(value, (1u << 23) - 1 + 0x7FFFFFu);
    std::uint32_t leading = 0;
    // There are 39 zero bits before the first one, more than a 32-bit value can need, so Ue has to
    // report failure.
    const std::byte zeros[] = {std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{1}};
    H264HardwareProfile::Bits tooLong(zeros, sizeof(zeros));
    EXPECT_FALSE(tooLong.Ue(leading));
}

} // namespace
