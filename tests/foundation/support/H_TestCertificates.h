#pragma once

#include <string>
#include <vector>

namespace Orvex::Tests::Network
{

// A certificate authority made for one test run and a server certificate it signed.
// Everything is PEM text held in memory.
struct TestPki
{
    std::string authorityPem;
    std::string serverCertificatePem;
    std::string serverKeyPem;
};

// Makes a fresh authority (P-256, valid from an hour ago for a day) and a server
// certificate whose subject alternative names are `names` in OpenSSL's notation, for
// example "DNS:localhost" or "IP:127.0.0.1". Throws std::runtime_error on failure.
TestPki MakeTestPki(const std::vector<std::string>& names = {"DNS:localhost", "IP:127.0.0.1", "IP:::1"});

} // namespace Orvex::Tests::Network
