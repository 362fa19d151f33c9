#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The FNV-1a style hash that generated-source plans are compared by. It only has to be
// stable within one run: it decides whether a texture is rendered again, nothing stores it.
namespace Orvex::Native::Graphics::GeneratedSources
{

class PlanHash
{
public:
    void Bytes(const void* data, std::size_t size) noexcept
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
        {
            Byte(bytes[i]);
        }
    }
    // Little-endian whatever the host order.
    template <typename Unsigned> void Integer(Unsigned value) noexcept
    {
        for (std::size_t i = 0; i < sizeof(Unsigned); ++i)
        {
            Byte(static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * i)));
        }
    }
    void Flag(bool value) noexcept { Byte(value ? 1 : 0); }
    // Four bytes per character.
    void Text(std::wstring_view text) noexcept
    {
        for (const wchar_t c : text)
        {
            Integer(static_cast<std::uint32_t>(c));
        }
    }
    std::uint64_t Value() const noexcept { return state_; }

private:
    void Byte(unsigned char byte) noexcept { state_ = (state_ ^ byte) * 0x100000001b3ULL; }

    std::uint64_t state_ = 0x14650fb0739d0383ULL;
};

} // namespace Orvex::Native::Graphics::GeneratedSources
