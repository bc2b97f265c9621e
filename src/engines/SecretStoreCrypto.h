#pragma once

#include <QByteArray>

#include <optional>

namespace scrivlet::SecretStoreCrypto {

// The sizes of the key file's sealing: a 32-byte salt, AES-256 with a 12-byte nonce and a 16-byte
// tag. A sealed box is the nonce, the ciphertext and the tag in one byte string.
inline constexpr int saltSize = 32;
inline constexpr int keySize = 32;
inline constexpr int nonceSize = 12;
inline constexpr int tagSize = 16;

// `count` bytes from the system's cryptographic random source, or none when it fails.
std::optional<QByteArray> randomBytes(int count);

// HKDF with SHA-256 (RFC 5869): `length` bytes from the input key material, salt and info.
std::optional<QByteArray> hkdfSha256(
    const QByteArray& keyMaterial, const QByteArray& salt, const QByteArray& info, int length = keySize);

// Seals `plaintext` with AES-256-GCM under `key` and `nonce` (a fresh random one when none is given).
std::optional<QByteArray> seal(
    const QByteArray& key, const QByteArray& plaintext, const std::optional<QByteArray>& nonce = std::nullopt);

// Opens a sealed box; none when it is too short or fails authentication.
std::optional<QByteArray> open(const QByteArray& key, const QByteArray& sealedBox);

// Overwrites memory that held a secret.
void wipe(QByteArray& bytes);

} // namespace scrivlet::SecretStoreCrypto
