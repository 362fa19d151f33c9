#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

namespace Orvex::Tests::C
{

// A fresh folder below the system's temporary folder, removed with its content.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-c-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        }
        path_ = pattern;
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& Path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

// Sets or removes environment variables for the life of the object.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
        {
            if (it->second)
            {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            }
            else
            {
                ::unsetenv(it->first.c_str());
            }
        }
    }

    void Set(const std::string& name, const std::string& value)
    {
        Save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    void Unset(const std::string& name)
    {
        Save(name);
        ::unsetenv(name.c_str());
    }

private:
    void Save(const std::string& name)
    {
        const char* previous = std::getenv(name.c_str());
        saved_.emplace_back(name, previous != nullptr ? std::optional<std::string>(previous) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

inline std::vector<std::byte> Bytes(std::string_view text)
{
    const auto* begin = reinterpret_cast<const std::byte*>(text.data());
    return std::vector<std::byte>(begin, begin + text.size());
}

inline std::vector<std::byte> FromHex(std::string_view hex)
{
    std::vector<std::byte> bytes;
    for (std::size_t index = 0; index + 1 < hex.size(); index += 2)
    {
        bytes.push_back(static_cast<std::byte>(std::stoi(std::string(hex.substr(index, 2)), nullptr, 16)));
    }
    return bytes;
}

inline std::string ToHex(const std::vector<std::byte>& bytes)
{
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::byte value : bytes)
    {
        text.push_back(kDigits[std::to_integer<unsigned>(value) >> 4]);
        text.push_back(kDigits[std::to_integer<unsigned>(value) & 0x0F]);
    }
    return text;
}

} // namespace Orvex::Tests::C
