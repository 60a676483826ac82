// MiscUtils: digests, Base64, AES and RSA.
#include "host/scriptlib/MiscUtils.h"

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "host/Messages.h"
#include "host/scriptlib/FileDescriptor.h"
#include "host/scriptlib/Hex.h"
#include "host/scriptlib/LogUtils.h"
#include "host/scriptlib/OpenSslError.h"

namespace korva::host {

namespace {

std::string abbreviated(std::string_view text) {
  return text.size() <= 40 ? std::string(text) : std::string(text.substr(0, 37)) + "...";
}

std::string digestHex(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!EVP_Digest(data.data(), data.size(), out, &size, md, nullptr))
    throw std::runtime_error(msg::format(msg::kDigest, {openSslError()}));
  return toHex(out, size);
}

// MD5 of a file; throws std::runtime_error with the system's reason on a read error.
std::string md5OfFile(const std::string& path) {
  FileDescriptor f(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!f) throw std::runtime_error(msg::format(msg::kOpenFile, {path, std::strerror(errno)}));
  posix_fadvise(f.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || !EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr))
    throw std::runtime_error(msg::format(msg::kDigestOfFile, {path, openSslError()}));
  constexpr size_t kChunk = 1 << 20;
  auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kChunk);
  for (;;) {
    ssize_t n = read(f.get(), buffer.get(), kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error(msg::format(msg::kReadFile, {path, std::strerror(errno)}));
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buffer.get(), size_t(n));
  }
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(ctx.get(), out, &size);
  return toHex(out, size);
}

std::string base64(const unsigned char* data, size_t size) {
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, int(size));
  out.resize(size_t(n));
  return out;
}

bool isBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

std::optional<std::string> MiscUtils::GetMd5Hash(std::string_view str) {
  if (str.empty()) return std::nullopt;
  return digestHex(EVP_md5(), str);
}

std::optional<std::string> MiscUtils::GetSha1Hash(std::string_view str) {
  if (str.empty()) return std::nullopt;
  return digestHex(EVP_sha1(), str);
}

std::optional<std::string> MiscUtils::GetMD5HashFromFile(const std::string& fileName) {
  struct stat st {};
  if (fileName.empty() || stat(fileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  try {
    return md5OfFile(fileName);
  } catch (const std::exception& e) {
    LogUtils::LogError(e.what());
    return std::nullopt;
  }
}

std::optional<std::string> MiscUtils::EncodeBase64(std::string_view encoding, std::string_view source) {
  std::string bytes = encodeText(source, textEncodingByName(encoding));
  if (bytes.empty()) return std::nullopt;
  return base64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::optional<std::string> MiscUtils::EncodeBase64(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return std::nullopt;
  return base64(bytes.data(), bytes.size());
}

std::string MiscUtils::DecodeBase64(std::string_view encoding, std::string_view result) {
  TextEncoding enc = textEncodingByName(encoding);
  std::vector<uint8_t> bytes = DecodeBase64ToBytes(result);
  if (bytes.empty()) return std::string(result);
  return decodeText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), enc);
}

std::vector<uint8_t> MiscUtils::DecodeBase64ToBytes(std::string_view result) {
  std::string clean;
  clean.reserve(result.size());
  for (char c : result)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean.push_back(c);
  auto fail = [&](const std::string& reason) {
    throw std::invalid_argument(msg::format(msg::kDecodeBase64, {abbreviated(result), reason}));
  };
  if (clean.size() % 4 != 0) fail("the length is not a multiple of 4");
  size_t padding = 0;
  while (padding < 2 && padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
  for (size_t i = 0; i + padding < clean.size(); ++i)
    if (!isBase64Char(clean[i]))
      fail(clean[i] == '=' ? "padding before the end"
                           : "invalid character '" + std::string(1, clean[i]) + "'");
  std::vector<uint8_t> out(clean.size() / 4 * 3);
  if (clean.empty()) return out;
  int n =
      EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()), int(clean.size()));
  if (n < 0) fail(openSslError());
  out.resize(size_t(n) - padding);
  return out;
}

std::optional<std::string> MiscUtils::AesEncrypt(std::string_view str, std::string_view key) {
  if (str.empty() || key.empty()) return std::nullopt;
  const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_ecb()
                             : key.size() == 24 ? EVP_aes_192_ecb()
                             : key.size() == 32 ? EVP_aes_256_ecb()
                                                : nullptr;
  if (!cipher) throw std::invalid_argument(msg::format(msg::kAesKeySize, {std::to_string(key.size())}));
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  std::vector<unsigned char> out(str.size() + 16);
  int n = 0, tail = 0;
  // PKCS#7 padding is OpenSSL's default for block ciphers.
  if (!ctx ||
      !EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                          nullptr) ||
      !EVP_EncryptUpdate(ctx.get(), out.data(), &n, reinterpret_cast<const unsigned char*>(str.data()),
                         int(str.size())) ||
      !EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &tail))
    throw std::runtime_error(msg::format(msg::kAesEncrypt, {openSslError()}));
  return base64(out.data(), size_t(n + tail));
}

std::optional<std::string> MiscUtils::RSAEncrypt(std::string_view content, std::string_view rsaKey) {
  if (content.empty()) return std::nullopt;
  std::vector<uint8_t> modulus;
  try {
    modulus = DecodeBase64ToBytes(rsaKey);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(msg::format(msg::kRsaKey, {e.what()}));
  }
  while (!modulus.empty() && modulus.front() == 0) modulus.erase(modulus.begin());
  if (modulus.empty()) throw std::invalid_argument(msg::format(msg::kRsaNoModulus, {abbreviated(rsaKey)}));
  size_t limit = modulus.size() < 11 ? 0 : modulus.size() - 11;
  if (content.size() > limit)
    throw std::invalid_argument(
        msg::format(msg::kRsaTooLong, {std::to_string(content.size()), std::to_string(limit)}));

  using Bn = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
  Bn n(BN_bin2bn(modulus.data(), int(modulus.size()), nullptr), BN_free);
  Bn e(BN_new(), BN_free);
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(),
                                                                        OSSL_PARAM_BLD_free);
  if (!n || !e || !build || !BN_set_word(e.get(), RSA_F4) ||
      !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) ||
      !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()))
    throw std::runtime_error(msg::format(msg::kRsaKey, {openSslError()}));
  std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(build.get()),
                                                                 OSSL_PARAM_free);
  using Ctx = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
  Ctx fromData(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), EVP_PKEY_CTX_free);
  EVP_PKEY* rawKey = nullptr;
  if (!params || !fromData || EVP_PKEY_fromdata_init(fromData.get()) <= 0 ||
      EVP_PKEY_fromdata(fromData.get(), &rawKey, EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
    throw std::runtime_error(msg::format(msg::kRsaKey, {openSslError()}));
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(rawKey, EVP_PKEY_free);

  Ctx enc(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr), EVP_PKEY_CTX_free);
  size_t size = 0;
  const auto* in = reinterpret_cast<const unsigned char*>(content.data());
  if (!enc || EVP_PKEY_encrypt_init(enc.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(enc.get(), RSA_PKCS1_PADDING) <= 0 ||
      EVP_PKEY_encrypt(enc.get(), nullptr, &size, in, content.size()) <= 0)
    throw std::runtime_error(msg::format(msg::kRsaEncrypt, {openSslError()}));
  std::vector<unsigned char> out(size);
  if (EVP_PKEY_encrypt(enc.get(), out.data(), &size, in, content.size()) <= 0)
    throw std::runtime_error(msg::format(msg::kRsaEncrypt, {openSslError()}));
  return base64(out.data(), size);
}

}  // namespace korva::host
