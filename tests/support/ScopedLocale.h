#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <locale>
#include <string>

namespace Orvex::Tests
{

// Switches the process to another locale (the C library's and the C++ global one)
// for the life of the object and restores the previous one afterwards. Rules that
// must not follow the user's language settings are checked under one.
class ScopedLocale
{
public:
    explicit ScopedLocale(const char* name)
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved_ = current != nullptr ? current : "C";
        if (std::setlocale(LC_ALL, name) == nullptr)
        {
            return;
        }
        try
        {
            savedGlobal_ = std::locale::global(std::locale(name));
            active_ = true;
        }
        catch (const std::runtime_error&)
        {
            std::setlocale(LC_ALL, saved_.c_str());
        }
    }
    ~ScopedLocale()
    {
        if (active_)
        {
            std::locale::global(savedGlobal_);
            std::setlocale(LC_ALL, saved_.c_str());
        }
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    // False when the locale is not installed; nothing changed then.
    bool Active() const noexcept { return active_; }

private:
    std::string saved_;
    std::locale savedGlobal_;
    bool active_ = false;
};

// The non-C locale the tests use; scripts/setup generates it.
inline constexpr const char* kGermanLocale = "de_DE.UTF-8";

// Runs the checks once in the C locale and once under the German one: rules that
// must not follow the process locale give the same answers in both.
inline void InCAndGermanLocale(const std::function<void()>& checks)
{
    {
        SCOPED_TRACE("C locale");
        checks();
    }
    const ScopedLocale german(kGermanLocale);
    ASSERT_TRUE(german.Active()) << "scripts/setup generates " << kGermanLocale;
    SCOPED_TRACE(kGermanLocale);
    checks();
}

} // namespace Orvex::Tests
