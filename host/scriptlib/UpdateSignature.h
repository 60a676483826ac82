#pragma once
// Signed update packages. The signature file (package + ".sig") holds a detached Ed25519 signature over
// the SHA-512 digest of the whole package, so signing and checking read the package once with bounded
// memory; the signer's public key after it only names the signer (only the build's key is trusted), and
// a version bound by the signature comes last:
//   104 bytes: the signature over "korva update v2\n" + the version (8 bytes, big-endian) + the digest,
//              the signer's key (32 bytes), the version (8 bytes, big-endian);
//    96 bytes: (signed before versions) the signature over "korva update v1\n" + the digest, the key;
//    64 bytes: (signed before signers were named) that signature alone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korva::host {

// The public key packages must be signed with, as 64 hexadecimal digits; empty when this build accepts
// unsigned packages. It is the build setting KORVA_UPDATE_PUBLIC_KEY unless setUpdatePublicKey replaced it.
std::string updatePublicKey();
// Replaces the build's public key for the rest of the run (empty turns verification off).
void setUpdatePublicKey(std::string hexKey);

// Checks the signature file of the package open at fd (read from its start) against the public key and
// returns the version it binds (nothing for a signature made before versions); throws a
// std::runtime_error when the signature is missing, malformed or does not match.
std::optional<std::uint64_t> verifyUpdatePackage(int fd, const std::string& packagePath,
                                                 std::string_view publicKeyHex);

// Checks that the file holds an Ed25519 private key usable for signing; throws std::runtime_error if not.
void checkUpdatePrivateKey(const std::string& privateKeyPath);

// Signs the package with the Ed25519 private key in privateKeyPath (PEM, PKCS#8) as the given version and
// writes packagePath + ".sig" (without a version: the older 64-byte form, which hosts that installed a
// versioned package refuse). Throws std::runtime_error on failure.
void signUpdatePackage(const std::string& packagePath, const std::string& privateKeyPath,
                       std::optional<std::uint64_t> version);

struct UpdateKeyPair {
  std::string privatePem;  // PKCS#8 PEM, readable by `openssl pkey`
  std::string publicHex;   // 64 hexadecimal digits, the value of KORVA_UPDATE_PUBLIC_KEY
};
// Makes a new Ed25519 key pair.
UpdateKeyPair generateUpdateKeyPair();

}  // namespace korva::host
