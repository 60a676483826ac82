/*
 * Signs update packages with Ed25519 and verifies them. Signing and verifying both build the same
 * message through signedMessage, from a prefix, an optional version and the SHA-512 digest of the
 * package, so a change to any of these breaks the match. The signature lies beside the package in
 * a ".sig" file, which signing writes and verification reads. Verification takes the expected
 * public key from its caller as hex, the form that updatePublicKey returns and
 * generateUpdateKeyPair produces. Failures are thrown as runtime errors.
 */
#include "host/scriptlib/UpdateSignature.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "host/Messages.h"
#include "host/scriptlib/FileDescriptor.h"
#include "host/scriptlib/OpenSslError.h"

// The build setting (CMake cache variable KORVA_UPDATE_PUBLIC_KEY); empty accepts unsigned packages.
#ifndef KORVA_UPDATE_PUBLIC_KEY
#define KORVA_UPDATE_PUBLIC_KEY ""
#endif

namespace korva::host {

namespace {
// The prefixes differ so that a signature made without a version cannot match a message that has
// one, or the reverse. Changing either text makes existing signatures of that kind fail.
constexpr std::string_view kSignedPrefixV1 = "korva update v1\n";
constexpr std::string_view kSignedPrefix = "korva update v2\n";
constexpr std::size_t kSignatureSize = 64;
constexpr std::size_t kVersionSize = 8;
constexpr std::size_t kKeySize = 32;

// Empty until setUpdatePublicKey is called. As a function-local static it is constructed on first
// use, whatever the start-up order of other files.
std::optional<std::string>& keyOverride() {
  static std::optional<std::string> key;
  return key;
}

// These deleters let unique_ptr free the OpenSSL objects on every way out, including the many
// throws below.
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

std::runtime_error failure(std::string_view operation, std::string_view resource, std::string_view reason) {
  return std::runtime_error(msg::format(msg::kFailed, {operation, resource, reason}));
}

// Stores the highest byte first, whatever the machine's byte order: version 258 becomes six zero
// bytes, then 1 and 2. getVersion reverses this, and both sides must agree because these bytes are
// signed.
void putVersion(std::uint64_t version, unsigned char* out) {
  for (std::size_t i = 0; i < kVersionSize; ++i)
    out[i] = static_cast<unsigned char>(version >> (8 * (7 - i)));
}
std::uint64_t getVersion(const unsigned char* in) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < kVersionSize; ++i) v = v << 8 | in[i];
  return v;
}

// The message that is signed: the prefix (with the version, when there is one) and the SHA-512 digest of
// everything fd holds, read from 0.
std::vector<unsigned char> signedMessage(int fd, std::string_view operation, const std::string& package,
                                         std::optional<std::uint64_t> version) {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr) != 1)
    throw failure(operation, package, openSslError());
  std::vector<char> buffer(1 << 20);
  off_t offset = 0;
  while (true) {
    // pread leaves the descriptor's position alone, so the caller can go on to read the package
    // through the same fd.
    ssize_t r = ::pread(fd, buffer.data(), buffer.size(), offset);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw failure(operation, package, std::strerror(errno));
    if (r == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(r));
    offset += r;
  }
  // With a version the message is 16 + 8 + 64 = 88 bytes, without one 16 + 64 = 80. Since the
  // version is part of it, editing the version in the signature file makes verification fail.
  std::string_view prefix = version ? kSignedPrefix : kSignedPrefixV1;
  std::vector<unsigned char> message(prefix.begin(), prefix.end());
  if (version) {
    unsigned char v[kVersionSize];
    putVersion(*version, v);
    message.insert(message.end(), v, v + kVersionSize);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) throw failure(operation, package, openSslError());
  message.insert(message.end(), digest, digest + length);
  return message;
}

// Demands exactly two digits for each output byte, so a key that is too short or too long is
// refused before anything is written. "a0" gives 10 << 4 | 0 = 160. After a bad digit, out may be
// partly filled.
bool decodeHex(std::string_view hex, unsigned char* out, std::size_t size) {
  if (hex.size() != size * 2) return false;
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < size; ++i) {
    int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return true;
}

std::string encodeHex(const unsigned char* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}
}  // namespace

// An override wins as soon as one has been set, whatever it contains; nothing here goes back to
// the build's key afterwards.
std::string updatePublicKey() {
  if (keyOverride()) return *keyOverride();
  return KORVA_UPDATE_PUBLIC_KEY;
}

void setUpdatePublicKey(std::string hexKey) {
  keyOverride() = std::move(hexKey);
}

std::optional<std::uint64_t> verifyUpdatePackage(int fd, const std::string& packagePath,
                                                 std::string_view publicKeyHex) {
  constexpr std::string_view op = "verify";
  unsigned char raw[kKeySize];
  if (!decodeHex(publicKeyHex, raw, kKeySize))
    throw failure(op, packagePath, "the update public key of this build is not 64 hexadecimal digits");

  std::string sigPath = packagePath + ".sig";
  bool notRegular = false;
  FileDescriptor sigFd = openRegularFile(sigPath.c_str(), notRegular);
  if (!sigFd && errno == ENOENT)
    throw failure(op, packagePath, "the signature file '" + sigPath + "' is missing");
  if (notRegular) throw failure(op, sigPath, "not a regular file");
  if (!sigFd) throw failure(op, sigPath, std::strerror(errno));
  // The signature, then (from `korva update-pack --sign`) the signer's public key, which tells a package
  // signed with another key from one changed after signing, then the version. Only the build's key is
  // ever trusted.
  unsigned char signature[kSignatureSize + kKeySize + kVersionSize + 1];
  std::size_t have = 0;
  // read may return fewer bytes than asked, so the loop runs until the file ends or the buffer is
  // full. The buffer has 105 bytes, one more than the longest valid file, so a longer file stops
  // at 105 and is refused instead of passing for one of 104.
  while (have < sizeof signature) {
    ssize_t r = ::read(sigFd.get(), signature + have, sizeof signature - have);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw failure(op, sigPath, std::strerror(errno));
    if (r == 0) break;
    have += static_cast<std::size_t>(r);
  }
  if (have != kSignatureSize && have != kSignatureSize + kKeySize &&
      have != kSignatureSize + kKeySize + kVersionSize)
    throw failure(
        op, packagePath,
        "the signature file '" + sigPath +
            "' is not an Ed25519 signature (64 bytes, 96 with the signer's key, 104 with the version too)");
  // True for the 96 and 104 byte forms. It also selects the wording of the final error, since with
  // a matching signer key a mismatch points to a change after signing.
  bool namesSigner = have > kSignatureSize;
  if (namesSigner && std::memcmp(signature + kSignatureSize, raw, kKeySize) != 0)
    throw failure(op, packagePath,
                  "it is signed with another key (" + encodeHex(signature + kSignatureSize, kKeySize) +
                      "), not with the expected key " + std::string(publicKeyHex));
  // Read before the signature is checked, but it goes into the signed message and is returned only
  // after that check succeeds. It stays empty for files of 64 or 96 bytes.
  std::optional<std::uint64_t> version;
  if (have == kSignatureSize + kKeySize + kVersionSize)
    version = getVersion(signature + kSignatureSize + kKeySize);

  Pkey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw, kKeySize));
  if (!key) throw failure(op, packagePath, openSslError());
  std::vector<unsigned char> message = signedMessage(fd, op, packagePath, version);
  // Ed25519 hashes internally, so no digest is named here and the whole message is passed in one
  // call.
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    throw failure(op, packagePath, openSslError());
  // Only 1 means a match; 0 and negative results are both refused. The error queue is cleared
  // because a failed check can leave entries that would turn up in a later, unrelated message.
  int ok = EVP_DigestVerify(ctx.get(), signature, kSignatureSize, message.data(), message.size());
  ERR_clear_error();
  if (ok != 1)
    throw failure(op, packagePath,
                  namesSigner ? "the signature does not match the package: the package or its signature changed "
                                "after signing"
                              : "the signature does not match the package");
  return version;
}

namespace {
Pkey readPrivateKey(const std::string& privateKeyPath) {
  Bio bio(BIO_new_file(privateKeyPath.c_str(), "r"));
  if (!bio) throw failure("read the private key", privateKeyPath, std::strerror(errno));
  Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!key)
    throw failure("read the private key", privateKeyPath, "not a PEM private key (" + openSslError() + ")");
  // The PEM reader accepts other key types too, so the type is checked here, before the fixed
  // Ed25519 sizes are relied on.
  if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
    throw failure("read the private key", privateKeyPath, "not an Ed25519 key");
  return key;
}
}  // namespace

// Loads the key exactly as signing does and drops it, so an unusable file throws the same error
// without a package being involved.
void checkUpdatePrivateKey(const std::string& privateKeyPath) {
  readPrivateKey(privateKeyPath);
}

void signUpdatePackage(const std::string& packagePath, const std::string& privateKeyPath,
                       std::optional<std::uint64_t> version) {
  constexpr std::string_view op = "sign";
  Pkey key = readPrivateKey(privateKeyPath);

  bool notRegular = false;
  FileDescriptor fd = openRegularFile(packagePath.c_str(), notRegular);
  if (notRegular) throw failure(op, packagePath, "not a regular file");
  if (!fd) throw failure(op, packagePath, std::strerror(errno));
  std::vector<unsigned char> message = signedMessage(fd.get(), op, packagePath, version);
  MdCtx ctx(EVP_MD_CTX_new());
  unsigned char signature[kSignatureSize];
  // Capacity on the way in, bytes written on the way out.
  std::size_t length = sizeof signature;
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), signature, &length, message.data(), message.size()) != 1)
    throw failure(op, packagePath, openSslError());

  std::string sigPath = packagePath + ".sig";
  std::string temp = sigPath + ".tmp-" + std::to_string(::getpid());
  FileDescriptor out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!out) throw failure("write", sigPath, std::strerror(errno));
  // Follows the signature in the file: 32 bytes of public key, then 8 of version if there is one.
  // The result is thus 96 or 104 bytes, two of the lengths that verifyUpdatePackage accepts.
  unsigned char signer[kKeySize + kVersionSize];
  std::size_t signerSize = kKeySize;
  if (EVP_PKEY_get_raw_public_key(key.get(), signer, &signerSize) != 1) throw failure(op, packagePath, openSslError());
  if (version) {
    putVersion(*version, signer + signerSize);
    signerSize += kVersionSize;
  }
  // The rename happens only once both parts are written and the file is closed, so a reader of the
  // ".sig" path does not meet a half-written signature.
  bool written = writeFully(out.get(), signature, length) && writeFully(out.get(), signer, signerSize) && out.close();
  if (!written || ::rename(temp.c_str(), sigPath.c_str()) != 0) {
    // Kept because unlink may overwrite errno before the message is built.
    int err = errno;
    ::unlink(temp.c_str());
    throw failure("write", sigPath, std::strerror(err));
  }
}

// The private key is written as unencrypted PEM, since no cipher or passphrase is passed, so the
// caller must protect it. The public key becomes 64 lower-case hex digits, as verifyUpdatePackage
// expects.
UpdateKeyPair generateUpdateKeyPair() {
  Pkey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key) throw failure("make", "Ed25519 key pair", openSslError());
  Bio mem(BIO_new(BIO_s_mem()));
  if (!mem || PEM_write_bio_PrivateKey(mem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    throw failure("make", "Ed25519 key pair", openSslError());
  char* data = nullptr;
  long size = BIO_get_mem_data(mem.get(), &data);
  UpdateKeyPair pair;
  // data points into memory owned by the BIO, so the text is copied before mem is freed on return.
  pair.privatePem.assign(data, static_cast<std::size_t>(size));
  unsigned char raw[kKeySize];
  std::size_t rawSize = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key.get(), raw, &rawSize) != 1)
    throw failure("make", "Ed25519 key pair", openSslError());
  pair.publicHex = encodeHex(raw, rawSize);
  return pair;
}

}  // namespace korva::host
