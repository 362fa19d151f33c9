#pragma once

// An operations service over a private application data folder.

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/ops/OperationsService.h"
#include "tests/ops/ops_test_support.h"

#include <memory>

namespace Orvex::Tests::Ops
{

// The en-US text of a result's key, or its literal text.
inline std::wstring EnglishText(const RuntimeOps::OperationsResult& result)
{
    return result.messageKey.empty() ? result.message
                                     : Orvex::Native::Core::Localization::Text(L"en-US", result.messageKey);
}

class OperationsServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeOps::CrashDumpService::ConfigureDetailedLogging(true, RuntimeOps::DiagnosticLogLevel::Info, 0);
        environment_.Set("XDG_DATA_HOME", folder_.Path().string());
    }
    void TearDown() override
    {
        service_.reset();
        RuntimeOps::CrashDumpService::ConfigureDetailedLogging(true, RuntimeOps::DiagnosticLogLevel::Info, 0);
    }
    RuntimeOps::OperationsService& Start()
    {
        RuntimeOps::OperationsServiceConfig config;
        config.applicationRoot = folder_.Path() / "app";
        config.arguments = {L"--one", L"--two"};
        service_ = std::make_unique<RuntimeOps::OperationsService>(std::move(config));
        return *service_;
    }
    std::filesystem::path DataFolder() const { return folder_.Path() / "Orvex"; }
    std::filesystem::path Logs() const { return DataFolder() / "Logs"; }
    std::filesystem::path CrashDumps() const { return DataFolder() / "CrashDumps"; }
    std::filesystem::path Reports() const { return DataFolder() / "DiagnosticReports"; }
    std::string LogText() const { return ReadFile(Logs() / "orvex-current.log"); }
    bool WaitForLog(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20)) const
    {
        return WaitUntil([&] { return LogText().find(text) != std::string::npos; }, limit);
    }

    TemporaryFolder folder_;
    ScopedEnvironment environment_;
    std::unique_ptr<RuntimeOps::OperationsService> service_;
};

} // namespace Orvex::Tests::Ops
