#pragma once

// A whole session whose "Browser" provider runs its pages in the stand-in browser host of
// a package folder of the test's own, over a fresh workspace with the collection "Show".

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/browser/BrowserProvider.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/transitions/ResolvedTransitionCommand.h"
#include "tests/browser/StandInPackage.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace OrvexBrowserTransitionTest
{

class BrowserTransitionRuntime : public testing::Test
{
protected:
    void SetUp() override
    {
        namespace Native = Orvex::Native;
        // Set before the session is constructed, so that paths it derives from these variables
        // while starting lie in the test's folder.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        session_ = std::make_unique<Native::Runtime::ApplicationSession>(
            std::vector<std::wstring>{OrvexSessionTest::DatabaseArgument(folder_)});
        // The helpers below dereference the core session and the audio graph without a check, so a
        // test must not run when an area is missing.
        ASSERT_NE(session_->SourceProviders(), nullptr);
        ASSERT_NE(session_->AudioGraph(), nullptr);
        ASSERT_NE(session_->GraphicsSession(), nullptr);
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_TRUE(OrvexSessionTest::CompleteShowSetup(*session_->CoreSession()));
        Native::Runtime::Providers::SourceProviderCatalog& catalog = *session_->SourceProviders();
        // Startup has already registered a provider under this key. It has to go first so that the
        // factory registered below is the one that serves "Browser".
        ASSERT_TRUE(catalog.UnregisterProvider(L"Browser").Succeeded());
        Native::Browser::BrowserRuntimeConfig config;
        config.packageRoot = package_.Root();
        config.shareCookies = false;
        ASSERT_TRUE(
            catalog.RegisterProvider(std::make_shared<Native::Browser::BrowserProviderFactory>(config)).Succeeded());
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a fatal failure in SetUp, so the session may be
        // missing.
        if (session_)
        {
            session_->BeginDestroy();
            // Released here and not in the destructor, so the session is gone before the members
            // of a derived fixture are destroyed.
            session_.reset();
        }
    }

    Orvex::Native::Runtime::ApplicationSession& Session() { return *session_; }
    const Orvex::Tests::StandInPackage& Package() const { return package_; }
    std::shared_ptr<const Orvex::Native::Core::DomainSnapshot> Snapshot()
    {
        return session_->CoreSession()->AcquireDomainState();
    }

    // A browser page transition as a saved kind-10 transition resolves.
    static Orvex::Native::Runtime::ResolvedTransitionCommand PageCommand()
    {
        Orvex::Native::Runtime::ResolvedTransitionCommand command;
        command.kind = 10;
        command.transitionId = L"page-transition";
        command.transitionName = L"Page";
        command.durationMilliseconds = 1000;
        command.browser.url = L"https://example.test/transition";
        return command;
    }

    // Writes the token to the caller's variable. The settings object is a default one that ends
    // with the call, so a test sees only the result and the token.
    Orvex::Native::Runtime::RuntimeResult Prepare(const Orvex::Native::Runtime::ResolvedTransitionCommand& command,
                                                  std::uint64_t& token, std::uint32_t width = 0,
                                                  std::uint32_t height = 0, bool audible = true)
    {
        Orvex::Native::Graphics::GraphicsBrowserTransitionSettings settings;
        // The temporary pointer from Snapshot lives until the full call ends, which keeps the
        // domain state alive while it is read.
        return session_->PrepareBrowserTransitionRuntime(command, *Snapshot(), settings, audible, false, token, width,
                                                         height, L"");
    }

    // Returns a copy taken from a new graph snapshot, so it does not follow later changes; call
    // again to see them. Empty when no input has the id.
    std::optional<Orvex::Native::Audio::AudioInputGraphSnapshot> Input(const std::wstring& id)
    {
        for (const Orvex::Native::Audio::AudioInputGraphSnapshot& input : session_->AudioGraph()->Snapshot().inputs)
        {
            if (input.id == id)
            {
                return input;
            }
        }
        return std::nullopt;
    }

    // Narrows character by character, which keeps ASCII text such as "Page" but not characters
    // beyond one byte.
    static std::string Text(const std::wstring& text) { return std::string(text.begin(), text.end()); }

private:
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    Orvex::Tests::StandInPackage package_;
    std::unique_ptr<Orvex::Native::Runtime::ApplicationSession> session_;
};

} // namespace OrvexBrowserTransitionTest
