#pragma once

// A whole file's bytes read or written in one step, without any text conversion.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace Orvex::Tests
{

// Empty when the file cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// Replaces the file's content.
inline void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace Orvex::Tests
