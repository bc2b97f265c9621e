/*
 * Derives keys, and seals and opens byte strings, through OpenSSL's EVP calls. Failures come back
 * as an empty optional, and no state is kept between calls: each context is made for one call and
 * freed by its unique_ptr on every return path. seal() and open() must agree on the layout of
 * nonce, ciphertext and tag, and both insist on a key of keySize bytes, the default length that
 * hkdfSha256() produces.
 */
#include "engines/SecretStoreCrypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <memory>

namespace scrivlet::SecretStoreCrypto {
namespace {

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

struct KdfFree
{
    void operator()(EVP_KDF* kdf) const { EVP_KDF_free(kdf); }
};
struct KdfContextFree
{
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

// data() detaches an array that shares its bytes, so OpenSSL writes into this object's own buffer
// and not into another holder's.
unsigned char* bytesOf(QByteArray& bytes)
{
    return reinterpret_cast<unsigned char*>(bytes.data());
}

const unsigned char* bytesOf(const QByteArray& bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

// OpenSSL's parameter list takes non-const pointers even for inputs it only reads.
void* inputOf(const QByteArray& bytes)
{
    return const_cast<char*>(bytes.constData());
}

} // namespace

std::optional<QByteArray> randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (RAND_bytes(bytesOf(bytes), count) != 1)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> hkdfSha256(
    const QByteArray& keyMaterial, const QByteArray& salt, const QByteArray& info, int length)
{
    const std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
    if (!kdf)
        return std::nullopt;
    const std::unique_ptr<EVP_KDF_CTX, KdfContextFree> context(EVP_KDF_CTX_new(kdf.get()));
    if (!context)
        return std::nullopt;
    char digest[] = "SHA256";
    // The list stores pointers, not copies: digest and the three inputs must outlive the derive
    // call. A length of 0 for the digest name tells OpenSSL to measure the string itself.
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, inputOf(keyMaterial), size_t(keyMaterial.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, inputOf(salt), size_t(salt.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, inputOf(info), size_t(info.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray output(length, Qt::Uninitialized);
    if (EVP_KDF_derive(context.get(), bytesOf(output), size_t(length), parameters) != 1) {
        // A failed derivation may have written part of the output, so the buffer is cleared before
        // it is released.
        wipe(output);
        return std::nullopt;
    }
    return output;
}

// A caller that passes its own nonce must not repeat it under the same key: GCM loses both secrecy
// and authentication when that happens.
std::optional<QByteArray> seal(
    const QByteArray& key, const QByteArray& plaintext, const std::optional<QByteArray>& nonce)
{
    // OpenSSL gets bare pointers and reads as many bytes as the cipher needs, so a short key or
    // nonce would be read past its end.
    if (key.size() != keySize || (nonce && nonce->size() != nonceSize))
        return std::nullopt;
    const std::optional<QByteArray> iv = nonce ? nonce : randomBytes(nonceSize);
    if (!iv)
        return std::nullopt;
    const CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        return std::nullopt;

    QByteArray box = *iv;
    // A plaintext of 50 bytes gives a box of 12 + 50 + 16 = 78 bytes, with ciphertext from offset
    // 12 and the tag from offset 62.
    box.resize(nonceSize + plaintext.size() + tagSize);
    unsigned char* ciphertext = bytesOf(box) + nonceSize;
    int written = 0;
    int finalWritten = 0;
    // The order is fixed: choose the cipher, set the nonce length, then give key and nonce. GCM
    // adds no padding, so the ciphertext is exactly as long as the plaintext, and the tag can be
    // fetched only after the final step.
    const bool sealed = EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1
        && EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key), bytesOf(*iv)) == 1
        && EVP_EncryptUpdate(context.get(), ciphertext, &written, bytesOf(plaintext), int(plaintext.size())) == 1
        && EVP_EncryptFinal_ex(context.get(), ciphertext + written, &finalWritten) == 1
        && written + finalWritten == plaintext.size()
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, ciphertext + plaintext.size()) == 1;
    if (!sealed)
        return std::nullopt;
    return box;
}

std::optional<QByteArray> open(const QByteArray& key, const QByteArray& sealedBox)
{
    if (key.size() != keySize || sealedBox.size() < nonceSize + tagSize)
        return std::nullopt;
    const CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        return std::nullopt;

    // The size check above keeps this from going negative; a box of exactly 28 bytes gives 0 and
    // opens to an empty plaintext if its tag matches.
    const qsizetype ciphertextSize = sealedBox.size() - nonceSize - tagSize;
    const unsigned char* nonce = bytesOf(sealedBox);
    const unsigned char* ciphertext = nonce + nonceSize;
    QByteArray tag = sealedBox.right(tagSize);
    QByteArray plaintext(ciphertextSize, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    // Decryption writes plaintext before anything is authenticated. The tag must be set before the
    // final call, which compares it and fails on a wrong key or an altered box.
    const bool opened = EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1
        && EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key), nonce) == 1
        && EVP_DecryptUpdate(context.get(), bytesOf(plaintext), &written, ciphertext, int(ciphertextSize)) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(context.get(), bytesOf(plaintext) + written, &finalWritten) == 1;
    if (!opened) {
        // These bytes failed authentication, so they are cleared and never reach the caller.
        wipe(plaintext);
        return std::nullopt;
    }
    return plaintext;
}

void wipe(QByteArray& bytes)
{
    // OPENSSL_cleanse is used because a plain memset on memory about to be released may be
    // optimised away.
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

} // namespace scrivlet::SecretStoreCrypto
