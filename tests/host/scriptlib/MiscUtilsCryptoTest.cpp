// Digests, Base64, AES and RSA against published vectors and the openssl command.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/core/Application.h"
#include "host/scriptlib/LogUtils.h"
#include "host/scriptlib/MiscUtils.h"

namespace korva::host {
namespace {

namespace fs = std::filesystem;

std::string fromHex(std::string_view hex) {
  std::string out;
  // Takes two digits at a time, so "ff" becomes the single byte 255. The i + 1 bound leaves out an
  // odd digit at the end, and stoi throws on a pair that does not start with a number.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

std::string toHex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Reading as unsigned matters: a negative char would make c >> 4 negative and index before the
  // table. The byte AB splits into 10 and 11, giving "ab".
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::string asText(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Runs a shell command and returns its exit status and standard output.
std::pair<int, std::string> run(const std::string& command) {
  std::string out;
  // Just standard output comes through the pipe; a command that wants its error text captured has
  // to add 2>&1, as the key generation below does.
  FILE* p = popen(command.c_str(), "r");
  if (!p) return {-1, out};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // Reading has reached the end of the output before pclose waits for the command. The value is a
  // wait status as from waitpid, not a bare exit code, so callers compare it with 0 alone.
  return {pclose(p), out};
}

void writeFile(const fs::path& p, std::string_view data) {
  // The temporary stream is closed at the end of the statement, so the data is in the file before
  // a command started afterwards reads it.
  std::ofstream(p, std::ios::binary).write(data.data(), std::streamsize(data.size()));
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Owns a newly made folder and deletes it with its contents on destruction, so paths taken from it
// are of no use after that.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "korva-misc-XXXXXX").string();
    // mkdtemp fills in the six X inside the string's own buffer and returns a pointer to it, which
    // is copied into m_path.
    m_path = mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(m_path); }
  const fs::path& path() const { return m_path; }

 private:
  fs::path m_path;
};

TEST(MiscUtilsDigest, Rfc1321AndRfc3174Vectors) {
  // Eighty bytes, more than one 64-byte block of the digest, so state has to carry over from one
  // block to the next.
  std::string eight;
  for (int i = 0; i < 8; ++i) eight += "1234567890";
  struct Case {
    std::string input;
    const char* md5;
  } md5[] = {
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {eight, "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : md5) EXPECT_EQ(MiscUtils::GetMd5Hash(c.input), c.md5) << c.input;

  // The second text is ten times 64 bytes, an exact number of blocks, so the padding needs a block
  // of its own.
  std::string million(1000000, 'a'), test4;
  for (int i = 0; i < 10; ++i) test4 += "0123456701234567012345670123456701234567012345670123456701234567";
  struct Sha {
    std::string input;
    const char* sha1;
  } sha1[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {test4, "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
  };
  // Shows just the first 20 characters on failure, because one of the inputs is a million
  // characters long.
  for (const auto& c : sha1) EXPECT_EQ(MiscUtils::GetSha1Hash(c.input), c.sha1) << c.input.substr(0, 20);

  // The empty text has no digest at all, not the digest of nothing.
  EXPECT_EQ(MiscUtils::GetMd5Hash(""), std::nullopt);
  EXPECT_EQ(MiscUtils::GetSha1Hash(""), std::nullopt);
  // The digest covers the UTF-8 bytes, six for these two characters.
  EXPECT_EQ(MiscUtils::GetMd5Hash("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
}

TEST(MiscUtilsDigest, FileDigestMatchesTheContentsAndReportsReadErrors) {
  TempDir dir;
  // GetMD5HashFromFile reports read errors through LogUtils, so the log is directed into the
  // temporary folder and the run is reset before the first call.
  Application::s.persistentDataPath = (dir.path() / "persist").string();
  LogUtils::resetRun();

  // Several read chunks and a ragged tail.
  std::string content;
  // 3u << 20 is 3 MiB. Counting up in multiples of 7919 keeps the text from repeating, so a chunk
  // that was lost, doubled or swapped would change the digest.
  for (int64_t i = 0; content.size() < (3u << 20) + 7; ++i) content += std::to_string(i * 7919) + ",";
  writeFile(dir.path() / "big.bin", content);
  EXPECT_EQ(MiscUtils::GetMD5HashFromFile((dir.path() / "big.bin").string()), MiscUtils::GetMd5Hash(content));
  auto [status, out] = run("openssl dgst -md5 -r '" + (dir.path() / "big.bin").string() + "'");
  ASSERT_EQ(status, 0);
  // With -r, openssl prints the digest first and the file name after it; an MD5 digest is 32 hex
  // digits.
  EXPECT_EQ(out.substr(0, 32), MiscUtils::GetMD5HashFromFile((dir.path() / "big.bin").string()));
  // An empty file does have a digest, that of zero bytes, whereas GetMd5Hash gives none for empty
  // text.
  writeFile(dir.path() / "empty.txt", "");
  EXPECT_EQ(MiscUtils::GetMD5HashFromFile((dir.path() / "empty.txt").string()),
            "d41d8cd98f00b204e9800998ecf8427e");

  // An empty path, a missing file and a folder each give no digest and leave the error log
  // untouched.
  EXPECT_EQ(MiscUtils::GetMD5HashFromFile(""), std::nullopt);
  EXPECT_EQ(MiscUtils::GetMD5HashFromFile((dir.path() / "missing").string()), std::nullopt);
  EXPECT_EQ(MiscUtils::GetMD5HashFromFile(dir.path().string()), std::nullopt);
  EXPECT_TRUE(LogUtils::logErrorPath().empty()) << "a missing file is no error";

  // A file that exists but cannot be read: the error's text goes to the error log.
  EXPECT_EQ(MiscUtils::GetMD5HashFromFile("/proc/self/mem"), std::nullopt);
  ASSERT_FALSE(LogUtils::logErrorPath().empty());
  EXPECT_NE(
      readFile(LogUtils::logErrorPath()).find("Failed to read file '/proc/self/mem': Input/output error"),
      std::string::npos);
  // The run's file name points into the temporary folder, which is deleted when the test returns.
  LogUtils::resetRun();
}

TEST(MiscUtilsBase64, Rfc4648VectorsBothWays) {
  // Lengths one to six pass twice through the remainders of three: one byte over gives two padding
  // signs, two bytes over give one, and none over gives none.
  const std::pair<const char*, const char*> vectors[] = {
      {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, coded] : vectors) {
    SCOPED_TRACE(plain);
    std::string p = plain;
    EXPECT_EQ(MiscUtils::EncodeBase64("UTF-8", p), coded);
    EXPECT_EQ(MiscUtils::EncodeBase64(std::vector<uint8_t>(p.begin(), p.end())), coded);
    EXPECT_EQ(MiscUtils::DecodeBase64("UTF-8", coded), p);
    EXPECT_EQ(asText(MiscUtils::DecodeBase64ToBytes(coded)), p);
  }
  // Encoding nothing gives no value at all, while decoding empty text gives an empty one.
  EXPECT_EQ(MiscUtils::EncodeBase64(std::vector<uint8_t>{}), std::nullopt);
  EXPECT_EQ(MiscUtils::EncodeBase64("UTF-8", ""), std::nullopt);
  EXPECT_EQ(MiscUtils::DecodeBase64("UTF-8", ""), "");
  EXPECT_TRUE(MiscUtils::DecodeBase64ToBytes("").empty());
  // Line breaks inside the coded text are passed over.
  EXPECT_EQ(asText(MiscUtils::DecodeBase64ToBytes("Zm9v\r\nYmFy")), "foobar");
  // Decodes to the bytes 00 FF; the expected string needs its explicit length, or it would end at
  // the zero.
  EXPECT_EQ(asText(MiscUtils::DecodeBase64ToBytes("AP8=")), std::string("\0\xff", 2));

  // In order: a length that is not a multiple of four, a character outside the alphabet, data
  // after padding, three and then four padding signs, and a stray fifth character.
  for (const char* bad : {"Zm9", "Zm9v!A==", "Zg==Zg==", "Z===", "====", "Zm9vY"})
    EXPECT_THROW(MiscUtils::DecodeBase64ToBytes(bad), std::invalid_argument) << bad;
}

TEST(MiscUtilsBase64, EncodingsAreNamedByScripts) {
  // The coded text shows the byte order: é is E9 00 in UTF-16LE and 00 E9 in UTF-16BE. Unicode
  // means the little endian form, so "a" becomes 61 00, which is YQA=. UTF-8 is accepted with and
  // without its hyphen and in lower case.
  struct Case {
    const char* encoding;
    const char* text;
    const char* coded;
  } cases[] = {
      {"UTF-8", "é中", "w6nkuK0="},
      {"utf8", "é", "w6k="},
      {"UTF-16LE", "é中", "6QAtTg=="},
      {"Unicode", "a", "YQA="},
      {"UTF-16BE", "é中", "AOlOLQ=="},
      {"ASCII", "é!", "PyE="},  // a character outside ASCII is written as "?"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    EXPECT_EQ(MiscUtils::EncodeBase64(c.encoding, c.text), c.coded);
    // ASCII is left out of the way back because é has become a question mark and cannot be
    // recovered.
    if (std::string_view(c.encoding) != "ASCII") {
      EXPECT_EQ(MiscUtils::DecodeBase64(c.encoding, c.coded), c.text);
    }
  }
  // The coded bytes are C3 A9, both outside ASCII, and each is replaced by a question mark of its
  // own.
  EXPECT_EQ(MiscUtils::DecodeBase64("ASCII", "w6k="), "??");
  EXPECT_EQ(MiscUtils::DecodeBase64("UTF-8", "/w=="), "\xEF\xBF\xBD");  // an undecodable byte
  // An unknown encoding name raises, an empty one included; there is no silent fallback to UTF-8.
  EXPECT_THROW(MiscUtils::EncodeBase64("GBK", "x"), std::invalid_argument);
  EXPECT_THROW(MiscUtils::DecodeBase64("", "Zg=="), std::invalid_argument);
}

// Key, input and expected output in hex. The cipher covers the input blocks alone, without the
// padding block that AesEncrypt adds after them.
struct AesVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// FIPS-197 appendix C (one block) and SP 800-38A F.1.1, F.1.3, F.1.5 (four blocks).
const AesVector kAesVectors[] = {
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
     "8ea2b7ca516745bfeafc49904b496089"},
    {"2b7e151628aed2a6abf7158809cf4f3c",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f244"
     "5df4f9b17ad2b417be66c3710",
     "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf43b1cd7f598ece23881b00e3ed0306887b0c785"
     "e27e8ad3f8223207104725dd4"},
    {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f244"
     "5df4f9b17ad2b417be66c3710",
     "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eefef7afd2270e2e60adce0ba2face6444e9a4b41b"
     "a738d6c72fb16691603c18e0e"},
    {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f244"
     "5df4f9b17ad2b417be66c3710",
     "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870b6ed21b99ca6f4f9f153e7b1beafed1d23304b7"
     "a39f9f3ff067d8d8f9e24ecc7"},
};

TEST(MiscUtilsAes, KnownAnswersAndStandardPadding) {
  TempDir dir;
  for (const auto& v : kAesVectors) {
    SCOPED_TRACE(v.key);
    // Hex keys of 32, 48 and 64 digits become 16, 24 and 32 bytes, and the key length selects the
    // AES variant.
    std::string key = fromHex(v.key), plain = fromHex(v.plain);
    std::optional<std::string> coded = MiscUtils::AesEncrypt(plain, key);
    ASSERT_TRUE(coded);
    std::string cipher = asText(MiscUtils::DecodeBase64ToBytes(*coded));
    // Whole blocks of input get one more block of padding.
    ASSERT_EQ(cipher.size(), plain.size() + 16);
    // In ECB mode each block is encrypted on its own, so the added padding block does not alter
    // those before it and they can be compared directly with the published values.
    EXPECT_EQ(toHex(cipher.substr(0, plain.size())), v.cipher);
    // The openssl command removes standard PKCS#7 padding and gets the input back.
    writeFile(dir.path() / "c.bin", cipher);
    // The key's bytes times eight name the openssl cipher: 16 bytes select -aes-128-ecb.
    auto [status, out] = run("openssl enc -d -aes-" + std::to_string(key.size() * 8) + "-ecb -K " + v.key +
                             " -in '" + (dir.path() / "c.bin").string() + "'");
    // openssl fails on malformed padding, so the status checks the last block as well.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(toHex(out), v.plain);
  }
}

TEST(MiscUtilsAes, TextKeysAndArguments) {
  // A partial block, compared with the openssl command on the same bytes.
  std::string key = "0123456789abcdef";
  // printf '%s' adds no line break, which would otherwise be encrypted too, and -A keeps the
  // Base64 on one line, so the output can be compared as it is. The text is 13 bytes long, leaving
  // three bytes of padding.
  auto [status, out] =
      run("printf '%s' '你好, world' | openssl enc -aes-128-ecb -K " + toHex(key) + " -base64 -A");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(MiscUtils::AesEncrypt("你好, world", key), out);

  EXPECT_EQ(MiscUtils::AesEncrypt("", key), std::nullopt);
  EXPECT_EQ(MiscUtils::AesEncrypt("x", ""), std::nullopt);
  // Keys of 5 and 33 bytes raise, whereas an empty key is treated like empty input and gives no
  // value.
  EXPECT_THROW(MiscUtils::AesEncrypt("x", "short"), std::invalid_argument);
  EXPECT_THROW(MiscUtils::AesEncrypt("x", std::string(33, 'k')), std::invalid_argument);
}

// Shares one 2048-bit key among its tests, since generating one is slow. RSAEncrypt is given the
// modulus alone, in Base64, while the private key stays in a file that just the openssl command
// reads.
class MiscUtilsRsa : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new TempDir;
    std::string pem = (s_dir->path() / "key.pem").string();
    // RSAEncrypt is passed no public exponent, so the one it uses has to match what openssl gives
    // a new key by default, 65537.
    auto [status, out] =
        run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out '" + pem + "' 2>&1");
    ASSERT_EQ(status, 0) << out;
    auto [mstatus, modulus] = run("openssl rsa -in '" + pem + "' -noout -modulus");
    ASSERT_EQ(mstatus, 0);
    // openssl prints Modulus= and then the hex digits. The line break behind them is cut off next,
    // so that fromHex sees nothing but digit pairs.
    std::string hex = modulus.substr(modulus.find('=') + 1);
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
    std::string bytes = fromHex(hex);
    // The dereference relies on the modulus not being empty, since EncodeBase64 gives no value for
    // empty input.
    s_modulus = new std::string(*MiscUtils::EncodeBase64(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    // The same number in 257 bytes instead of 256, the form that signed big-integer encodings use
    // when the top bit is set.
    bytes.insert(bytes.begin(), '\0');
    s_paddedModulus =
        new std::string(*MiscUtils::EncodeBase64(std::vector<uint8_t>(bytes.begin(), bytes.end())));
  }
  static void TearDownTestSuite() {
    // Also deletes the key file, so no decryption is possible after this.
    delete s_dir;
    delete s_modulus;
    delete s_paddedModulus;
  }

  // Decrypts Base64 cipher text with the private key through the openssl command.
  static std::string decrypt(const std::string& coded) {
    // Each call overwrites the same file, so two calls must not overlap.
    fs::path in = s_dir->path() / "c.bin";
    writeFile(in, asText(MiscUtils::DecodeBase64ToBytes(coded)));
    auto [status, out] = run("openssl pkeyutl -decrypt -inkey '" + (s_dir->path() / "key.pem").string() +
                             "' -pkeyopt rsa_padding_mode:pkcs1 -in '" + in.string() + "'");
    EXPECT_EQ(status, 0);
    return out;
  }

  // Pointers, because the values exist just between SetUpTestSuite and TearDownTestSuite; they are
  // null before that.
  static TempDir* s_dir;
  static std::string* s_modulus;
  static std::string* s_paddedModulus;
};
TempDir* MiscUtilsRsa::s_dir;
std::string* MiscUtilsRsa::s_modulus;
std::string* MiscUtilsRsa::s_paddedModulus;

TEST_F(MiscUtilsRsa, OpensslDecryptsWithTheMatchingPrivateKey) {
  std::string message = "账号=player&token=42";
  std::optional<std::string> a = MiscUtils::RSAEncrypt(message, *s_modulus);
  ASSERT_TRUE(a);
  // The result is as long as the modulus, 2048 / 8 = 256 bytes, however short the message is.
  EXPECT_EQ(MiscUtils::DecodeBase64ToBytes(*a).size(), 256u);
  EXPECT_EQ(decrypt(*a), message);
  // Random padding: the same message encrypts differently each time.
  std::optional<std::string> b = MiscUtils::RSAEncrypt(message, *s_modulus);
  EXPECT_NE(a, b);
  EXPECT_EQ(decrypt(*b), message);
  // A modulus written with a leading zero byte is the same key.
  EXPECT_EQ(decrypt(*MiscUtils::RSAEncrypt(message, *s_paddedModulus)), message);
  // The longest content a 2048-bit key allows with this padding.
  std::string longest(245, 'x');
  // PKCS#1 v1.5 padding takes at least 11 bytes, and 256 - 11 = 245.
  EXPECT_EQ(decrypt(*MiscUtils::RSAEncrypt(longest, *s_modulus)), longest);
}

TEST_F(MiscUtilsRsa, BadArguments) {
  // Empty content gives no value, as it does with AesEncrypt, while the other bad arguments raise.
  EXPECT_EQ(MiscUtils::RSAEncrypt("", *s_modulus), std::nullopt);
  // One byte over the limit of 245; the content is refused rather than cut or split into blocks.
  EXPECT_THROW(MiscUtils::RSAEncrypt(std::string(246, 'x'), *s_modulus), std::invalid_argument);
  EXPECT_THROW(MiscUtils::RSAEncrypt("x", "not base64!"), std::invalid_argument);
  // An empty modulus is valid Base64 for no bytes, but it makes no key and so raises as well.
  EXPECT_THROW(MiscUtils::RSAEncrypt("x", ""), std::invalid_argument);
}

}  // namespace
}  // namespace korva::host
