#pragma once
// Signed update packages. The signature is a detached Ed25519 signature (64 raw bytes, in the file
// package + ".sig", followed by the signer's 32-byte public key, which only names the signer) over the 16 bytes "korva update v1\n" followed by the SHA-512 digest of the whole
// package, so signing and checking read the package once with bounded memory.
#include <string>
#include <string_view>

namespace korva::host {

// The public key packages must be signed with, as 64 hexadecimal digits; empty when this build accepts
// unsigned packages. It is the build setting KORVA_UPDATE_PUBLIC_KEY unless setUpdatePublicKey replaced it.
std::string updatePublicKey();
// Replaces the build's public key for the rest of the run (empty turns verification off).
void setUpdatePublicKey(std::string hexKey);

// Checks the signature file of the package open at fd (read from its start) against the public key;
// throws a std::runtime_error when the signature is missing, malformed or does not match.
void verifyUpdatePackage(int fd, const std::string& packagePath, std::string_view publicKeyHex);

// Checks that the file holds an Ed25519 private key usable for signing; throws std::runtime_error if not.
void checkUpdatePrivateKey(const std::string& privateKeyPath);

// Signs the package with the Ed25519 private key in privateKeyPath (PEM, PKCS#8) and writes
// packagePath + ".sig". Throws std::runtime_error on failure.
void signUpdatePackage(const std::string& packagePath, const std::string& privateKeyPath);

struct UpdateKeyPair {
  std::string privatePem;  // PKCS#8 PEM, readable by `openssl pkey`
  std::string publicHex;   // 64 hexadecimal digits, the value of KORVA_UPDATE_PUBLIC_KEY
};
// Makes a new Ed25519 key pair.
UpdateKeyPair generateUpdateKeyPair();

}  // namespace korva::host
