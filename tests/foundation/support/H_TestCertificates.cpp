/*
 * Builds a small certificate chain in memory with OpenSSL for TLS tests. MakeTestPki creates a
 * self-signed authority, then a server certificate signed with the authority's key, and returns
 * both with the server key as PEM text. The authority must be complete before the server
 * certificate is built, because the latter takes its issuer name and key identifier from it.
 * Failures pass through Check, which throws, and the owning pointers release the OpenSSL objects
 * on the way out.
 */
#include "tests/foundation/support/H_TestCertificates.h"

#include <atomic>
#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace Orvex::Tests::Network
{

namespace
{

// Lets unique_ptr release the OpenSSL object through the library's own free function, also when
// Check throws.
struct KeyDeleter
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter
{
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioDeleter
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};

using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

// Turns a failed OpenSSL step into an exception that names the step. The calls report success
// differently, by pointer, by 1 or by a positive size, so each caller passes its own comparison.
void Check(bool ok, const char* what)
{
    if (!ok)
    {
        throw std::runtime_error(std::string("test PKI: ") + what);
    }
}

Key MakeKey()
{
    Key key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key generation");
    return key;
}

// Builds an extension from OpenSSL's text notation and appends it. The issuer matters for values
// derived from the signing certificate, such as the authority key identifier; a self-signed
// certificate passes itself.
void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    // Marks the context as having no configuration database, so values cannot refer to sections of
    // one.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    Check(extension != nullptr, "extension");
    const int added = X509_add_ext(certificate, extension, -1);
    // X509_add_ext stores a copy, so this one is freed here, before the check that may throw.
    X509_EXTENSION_free(extension);
    Check(added == 1, "adding an extension");
}

// Fills in what both certificates share. The issuer, the extensions and the signature are still
// missing and must be added by the caller, with the signature last.
Certificate MakeCertificate(EVP_PKEY* subjectKey, const char* commonName, long serial)
{
    Certificate certificate(X509_new());
    Check(certificate != nullptr, "certificate");
    X509* raw = certificate.get();
    // X.509 versions count from zero, so 2 means version 3, the one that allows extensions.
    Check(X509_set_version(raw, 2) == 1, "version");
    Check(ASN1_INTEGER_set(X509_get_serialNumber(raw), serial) == 1, "serial");
    // Starting an hour in the past, in seconds, tolerates small clock differences.
    Check(X509_gmtime_adj(X509_getm_notBefore(raw), -3600) != nullptr, "not before");
    Check(X509_gmtime_adj(X509_getm_notAfter(raw), 86400) != nullptr, "not after");
    Check(X509_set_pubkey(raw, subjectKey) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(raw);
    Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                                     -1, 0) == 1,
          "subject");
    return certificate;
}

std::string ToPem(X509* certificate)
{
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    Check(bio && PEM_write_bio_X509(bio.get(), certificate) == 1, "certificate PEM");
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // The pointer refers to memory owned by the BIO, so the text is copied before the BIO is
    // freed.
    return std::string(data, static_cast<std::size_t>(length));
}

std::string ToPem(EVP_PKEY* key)
{
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    // Without a cipher and a passphrase the key is written unencrypted, so a server can load it
    // without a prompt.
    Check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

} // namespace

TestPki MakeTestPki(const std::vector<std::string>& names)
{
    // Shared by all calls and atomic, so calls on different threads also get different serial
    // numbers. The first call uses 1001 for the authority and 1002 for the server.
    static std::atomic<long> serial{1000};
    const Key authorityKey = MakeKey();
    const Certificate authority = MakeCertificate(authorityKey.get(), "Orvex Test Authority", ++serial);
    // Subject and issuer are the same name, which makes this the self-signed root.
    Check(X509_set_issuer_name(authority.get(), X509_get_subject_name(authority.get())) == 1, "issuer");
    AddExtension(authority.get(), authority.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(authority.get(), authority.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // Hashes the public key set in MakeCertificate. The server's authority key identifier is
    // copied from this extension, so it has to exist first.
    AddExtension(authority.get(), authority.get(), NID_subject_key_identifier, "hash");
    // The signature covers the fields and extensions above, so later changes would make it
    // invalid.
    Check(X509_sign(authority.get(), authorityKey.get(), EVP_sha256()) > 0, "signing the authority");

    const Key serverKey = MakeKey();
    const Certificate server = MakeCertificate(serverKey.get(), "Orvex Test Server", ++serial);
    Check(X509_set_issuer_name(server.get(), X509_get_subject_name(authority.get())) == 1, "issuer");
    AddExtension(server.get(), authority.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(server.get(), authority.get(), NID_key_usage, "critical,digitalSignature");
    AddExtension(server.get(), authority.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(server.get(), authority.get(), NID_authority_key_identifier, "keyid:always");
    std::string alternativeNames;
    for (const std::string& name : names)
    {
        alternativeNames += (alternativeNames.empty() ? "" : ",") + name;
    }
    if (!alternativeNames.empty())
    {
        AddExtension(server.get(), authority.get(), NID_subject_alt_name, alternativeNames);
    }
    // Signed with the authority's key, not the server's own, so a client that trusts the authority
    // can verify it.
    Check(X509_sign(server.get(), authorityKey.get(), EVP_sha256()) > 0, "signing the server certificate");

    return TestPki{ToPem(authority.get()), ToPem(server.get()), ToPem(serverKey.get())};
}

} // namespace Orvex::Tests::Network
