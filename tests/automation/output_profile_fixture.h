/*
 * Sets up the shared workspace first, then asks the runtime core for two more output profiles in
 * the same collection: one with a host and audio, one with neither. The order matters, because
 * creating them uses the runtime and the collection id inherited from the base fixture. The new
 * ids stay in members for the tests, beside helpers that build command parameters.
 */
#pragma once

// The workspace fixture with senders beside its stream, recording and monitor
// profiles, for the output profile command tests.

#include "tests/automation/workspace_command_harness.h"

namespace OrvexOutputProfileTest
{

using namespace OrvexWorkspaceControlTest;

class OutputProfileCommands : public WorkspaceCommandHarness
{
protected:
    void SetUp() override
    {
        WorkspaceCommandHarness::SetUp();
        srtProfile = CreateSender(L"SRT out", 4, u"127.0.0.1", true);
        // A sender without audio takes no audio tracks.
        ndiProfile = CreateSender(L"NDI out", 5, nullptr, false);
    }

    // Returns the new profile's id, or an empty string if the core hands back no data. A null host
    // also sets the port to 0 instead of 9000.
    std::wstring CreateSender(const std::wstring& name, std::uint32_t kind, const char16_t* host, bool includeAudio)
    {
        // The arguments hold raw pointers into these two strings, so both must live until the
        // create call returns.
        const std::u16string collectionUnits = OrvexWorkspaceFixture::Units(pro);
        const std::u16string nameUnits = OrvexWorkspaceFixture::Units(name);
        OrvexRuntimeCoreOutputProfileCreateArgs args{};
        args.size = sizeof(args);
        args.collectionId = collectionUnits.c_str();
        args.name = nameUnits.c_str();
        args.kind = kind;
        args.feedKind = 1;
        args.includeAudio = includeAudio ? 1 : 0;
        args.host = host;
        args.port = host == nullptr ? 0 : 9000;
        args.srtMode = 1;
        OrvexRuntimeOwnedString made{};
        const OrvexRuntimeStatus status = orvex_runtime_core_create_output_profile(runtime, &args, &made);
        std::wstring id;
        for (std::uint64_t index = 0; made.data != nullptr && index < made.length; ++index)
        {
            id.push_back(static_cast<wchar_t>(made.data[index]));
        }
        // Disposed before the status is checked, so the string is released even if the check ends
        // the test. The id has been copied out by then.
        orvex_runtime_owned_string_dispose(&made);
        OrvexWorkspaceFixture::Check(status, "sender profile");
        return id;
    }

    // A saved mark session's parameters.
    CommandParameters Saved(CommandParameters extra = {}) const
    {
        extra.emplace("layoutId", JsonValue(Utf8(proLayout)));
        extra.emplace("outputProfileId", JsonValue(Utf8(recordingProfile)));
        extra.emplace("artifactId", JsonValue(std::string("session-1")));
        return extra;
    }

    // One output profile's parameters.
    static CommandParameters Profile(CommandParameters extra = {})
    {
        // A literal id, so this needs no fixture state, unlike Saved, which reads ids from
        // members.
        extra.emplace("outputProfileId", JsonValue(std::string("p1")));
        return extra;
    }

    std::wstring srtProfile, ndiProfile;
};

} // namespace OrvexOutputProfileTest
