#pragma once

#include "runtime/media/payload/MediaPayloadPackages.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace Orvex::Tests
{

inline void WriteStandInBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A stand-in `ffmpeg` that writes its arguments beside the media it is given and then
// runs the shell lines the test left there. The program file is written once, before
// any test runs and so before any thread of this process exists: a program that some
// forked child still holds open for writing cannot be started (ETXTBSY), and the
// behaviour a test chooses is only ever read, never executed as a file of its own.
class StandInFfmpegProgram : public ::testing::Environment
{
public:
    static const std::filesystem::path& Folder() { return folder_; }

    void SetUp() override
    {
        root_ = std::make_unique<Tests::TemporaryFolder>();
        folder_ = root_->Path() / "tools";
        std::filesystem::create_directories(folder_);
        const std::filesystem::path program = folder_ / Platform::Media::LockedFfmpegRuntimePackage().ffmpegFileName;
        WriteStandInBytes(
            program, "#!/bin/sh\nin=\nprevious=\nfor a in \"$@\"; do [ \"$previous\" = -i ] && in=$a; previous=$a; "
                     "done\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$in.arguments\"\n"
                     "for out; do :; done\n. \"$in.behaviour\"\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }

    void TearDown() override
    {
        root_.reset();
        folder_.clear();
    }

private:
    std::unique_ptr<Tests::TemporaryFolder> root_;
    static inline std::filesystem::path folder_;
};

inline ::testing::Environment* const kStandInFfmpegProgram =
    ::testing::AddGlobalTestEnvironment(new StandInFfmpegProgram);

inline void WriteStandInBehaviour(const std::filesystem::path& media, std::string_view lines)
{
    std::ofstream file(media.string() + ".behaviour", std::ios::binary | std::ios::trunc);
    file << lines << "\n";
}

} // namespace Orvex::Tests
