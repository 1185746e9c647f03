#include "tests/support/reference_md5.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types it uses.
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

namespace testsupport {

#ifdef _WIN32

std::vector<std::uint8_t> ReferenceMd5(std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> digest(16);
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // bcrypt takes a non-const pointer to the input, though it only reads it.
    auto *input = const_cast<PUCHAR>(data.data());
    const bool ok
        = BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0))
        && BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))
        && BCRYPT_SUCCESS(BCryptHashData(hash, input, static_cast<ULONG>(data.size()), 0))
        && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), 16, 0));
    if (hash != nullptr)
        BCryptDestroyHash(hash);
    if (algorithm != nullptr)
        BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!ok)
        throw std::runtime_error("the system's MD5 (bcrypt) failed");
    return digest;
}

#else

std::vector<std::uint8_t> ReferenceMd5(std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> digest(16);
    unsigned size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("OpenSSL's MD5 failed");
    return digest;
}

#endif

} // namespace testsupport
