#pragma once

#include "foundation/network/HttpTrust.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"

#include <gtest/gtest.h>

namespace Orvex::Tests::Network
{

// A suite whose servers present certificates of one fresh test authority, which the
// clients of the process trust for the suite's lifetime (verification stays on).
class TrustedPkiSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        pki_ = new TestPki(MakeTestPki());
        ASSERT_TRUE(Orvex::Platform::Network::SetAdditionalTrustedCertificates(pki_->authorityPem));
    }

    static void TearDownTestSuite()
    {
        Orvex::Platform::Network::SetAdditionalTrustedCertificates("");
        delete pki_;
        pki_ = nullptr;
    }

    static TlsIdentity Identity() { return {pki_->serverCertificatePem, pki_->serverKeyPem}; }

    static inline TestPki* pki_ = nullptr;
};

} // namespace Orvex::Tests::Network
