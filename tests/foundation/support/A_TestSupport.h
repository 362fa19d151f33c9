/*
 * Guards for tests that change process-wide state: each constructor saves the current environment
 * variable or working folder before changing it, and the destructor puts it back. Guards on the
 * same state must end in reverse order, which nested scopes ensure.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

#include "tests/support/TemporaryFolder.h"
namespace Orvex::Tests::A
{

// Sets or removes one environment variable for the life of the object and puts the
// previous value back afterwards.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(std::string name, const char* value) : name_(std::move(name))
    {
        if (const char* previous = std::getenv(name_.c_str()))
        {
            previous_ = std::string(previous);
        }
        // Null removes the variable, whereas an empty string sets it to empty.
        if (value != nullptr)
        {
            ::setenv(name_.c_str(), value, 1);
        }
        else
        {
            ::unsetenv(name_.c_str());
        }
    }
    // A copy would restore the old value a second time, possibly over a later change.
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;
    ~ScopedEnvironmentVariable()
    {
        if (previous_)
        {
            ::setenv(name_.c_str(), previous_->c_str(), 1);
        }
        else
        {
            ::unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> previous_;
};

using Orvex::Tests::TemporaryFolder;

// Changes the working folder for the life of the object.
class ScopedWorkingDirectory
{
public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& folder) : previous_(std::filesystem::current_path())
    {
        // If this throws, the folder is unchanged and no destructor runs.
        std::filesystem::current_path(folder);
    }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;
    ~ScopedWorkingDirectory()
    {
        std::error_code error;
        // The overload with an error code does not throw for a folder that has since vanished, as
        // a destructor must not.
        std::filesystem::current_path(previous_, error);
    }

private:
    std::filesystem::path previous_;
};

} // namespace Orvex::Tests::A
