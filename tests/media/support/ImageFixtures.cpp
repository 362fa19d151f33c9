/*
 * Builds small inputs for media tests: a PNG cut off after its header, files written from raw
 * bytes, and provider settings of each kind used here. The PNG is assembled in memory from
 * big-endian fields and then written out as binary. Each setting builder fills the key, the kind
 * tag and the value field that goes with that kind, leaving the other fields at their defaults.
 */
#include "tests/media/support/ImageFixtures.h"

#include <fstream>

namespace Orvex::Tests::Media
{

using Orvex::Native::Runtime::Providers::SourceProviderSetting;
using Orvex::Native::Runtime::Providers::SourceProviderSettingKind;

namespace
{
void AppendBe32(std::vector<unsigned char>& bytes, std::uint32_t value)
{
    // Shifts of 24, 16, 8 and 0 put the highest byte first, as PNG requires: 320 (0x00000140)
    // becomes 00 00 01 40.
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        bytes.push_back(static_cast<unsigned char>(value >> shift));
    }
}
} // namespace

std::vector<unsigned char> PngHeaderBytes(std::uint32_t width, std::uint32_t height)
{
    std::vector<unsigned char> bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The length counts only the chunk data: 4 bytes width, 4 height and 5 format bytes, not the
    // type or CRC.
    AppendBe32(bytes, 13);
    bytes.insert(bytes.end(), {'I', 'H', 'D', 'R'});
    AppendBe32(bytes, width);
    AppendBe32(bytes, height);
    // 8 bits per channel, colour type 6 (RGBA), then default compression and filter and no
    // interlacing.
    bytes.insert(bytes.end(), {8, 6, 0, 0, 0});
    // The CRC field is a zero filler, not computed; it brings the total to 33 bytes.
    AppendBe32(bytes, 0);
    return bytes;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WritePngHeader(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height)
{
    WriteBytes(path, PngHeaderBytes(width, height));
}

SourceProviderSetting TextProviderSetting(std::wstring key, std::wstring text)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Text;
    setting.textValue = std::move(text);
    return setting;
}

SourceProviderSetting PathProviderSetting(std::wstring key, std::wstring text)
{
    // A path travels in textValue like plain text; only the kind differs.
    SourceProviderSetting setting = TextProviderSetting(std::move(key), std::move(text));
    setting.kind = SourceProviderSettingKind::Path;
    return setting;
}

SourceProviderSetting BoolProviderSetting(std::wstring key, bool value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Boolean;
    setting.boolValue = value;
    return setting;
}

SourceProviderSetting DoubleProviderSetting(std::wstring key, double value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Double;
    setting.doubleValue = value;
    return setting;
}

SourceProviderSetting IntProviderSetting(std::wstring key, std::int64_t value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Int64;
    setting.intValue = value;
    return setting;
}

SourceProviderSetting ColorProviderSetting(std::wstring key, std::uint32_t value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Color;
    setting.colorValue = value;
    return setting;
}

} // namespace Orvex::Tests::Media
