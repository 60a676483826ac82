#include "host/scriptlib/CLuaFunction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "binding/engine/ScriptTextures.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectStore.h"
#include "host/Messages.h"
#include "host/scriptlib/FileDescriptor.h"
#include "host/scriptlib/GameActivity.h"
#include "host/scriptlib/LuaXml.h"
#include "host/scriptlib/UpdatePackage.h"
#include "host/scriptlib/Utf8.h"

namespace korva::host {

namespace fs = std::filesystem;

namespace {
[[noreturn]] void fail(std::string_view operation, std::string_view resource, std::string_view reason) {
  throw std::runtime_error(msg::format(msg::kFailed, {operation, resource, reason}));
}

// Must run straight after the failing call, since another library call in between could overwrite
// errno and give the wrong reason.
[[noreturn]] void failErrno(std::string_view operation, std::string_view resource) {
  fail(operation, resource, std::strerror(errno));
}

// The reported size is just a first guess; only a read of 0 bytes ends the loop. For a 100-byte
// file the first read fills the buffer, it grows to 65636, the next read returns 0 and the final
// resize cuts it back to 100.
template <class Buffer>
Buffer readWhole(const std::string& path, std::string_view operation) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) failErrno(operation, path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) failErrno(operation, path);
  // Opening a folder read-only succeeds, so it is caught here to give a clear reason before any
  // read.
  if (S_ISDIR(st.st_mode)) fail(operation, path, "it is a folder");
  Buffer out;
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t have = 0;
  while (true) {
    if (have == out.size()) out.resize(out.size() + 64 * 1024);  // the file may be growing or not sized
    ssize_t r = ::read(fd.get(), out.data() + have, out.size() - have);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) failErrno(operation, path);
    if (r == 0) break;
    have += static_cast<std::size_t>(r);
  }
  out.resize(have);
  return out;
}

// The caller's flags decide whether the file may be created, must be new or is truncated; the mode
// 0666, narrowed by the umask, matters only with O_CREAT. The close is checked too, because some
// file systems report a write error only then.
void writeWhole(const std::string& path, const void* data, std::size_t size, int flags) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0666));
  if (!fd) failErrno("write file", path);
  if (!writeFully(fd.get(), data, size) || !fd.close()) failErrno("write file", path);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses hexadecimal digits into a value of at most 32 bits; the reason why not otherwise.
std::string parseHex32(std::string_view digits, std::uint32_t& out) {
  if (digits.empty()) return "there are no digits";
  std::uint64_t v = 0;
  for (char c : digits) {
    int d = hexDigit(c);
    if (d < 0) {
      std::string why(1, '\'');
      why += c;
      return why.append("' is not a hexadecimal digit");
    }
    v = v << 4 | static_cast<std::uint64_t>(d);
    // Checking after each digit keeps v below 2^32 before the next shift, so the 64-bit value
    // cannot overflow however long the text is. Leading zeros are therefore harmless: "000000001F"
    // gives 31.
    if (v > 0xFFFFFFFFu) return "the value does not fit in 32 bits";
  }
  out = static_cast<std::uint32_t>(v);
  return {};
}

// The range from tab to carriage return also covers line feed, vertical tab and form feed.
bool isNumberSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
}  // namespace

void CLuaFunction::Log(std::string_view text, std::string_view stack) {
  korva::Log::info(text, stack);
}

void CLuaFunction::LogWarning(std::string_view text, std::string_view stack) {
  korva::Log::warning(text, stack);
}

void CLuaFunction::LogError(std::string_view text, std::string_view stack) {
  korva::Log::error(text, stack);
}

std::string CLuaFunction::LoadXml(const std::string& strXmlPath) {
  return LuaXml::LoadXml(strXmlPath);
}

std::string CLuaFunction::LoadXmlForText(std::string_view strTextContent) {
  return LuaXml::LoadXmlForText(strTextContent);
}

void CLuaFunction::CreateDirectory(const std::string& path) {
  if (path.empty()) fail("create folder", path, "the path is empty");
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) fail("create folder", path, ec.message());
  // An existing folder is accepted, so the result is checked by type: whatever else stands at path
  // is an error.
  if (!fs::is_directory(path, ec)) fail("create folder", path, "a file of that name exists");
}

// An empty path counts as missing here, so it reaches CreateDirectory and throws.
void CLuaFunction::CreatFolder(const std::string& s_Path) {
  if (!DirectoryExists(s_Path)) CreateDirectory(s_Path);
}

bool CLuaFunction::DirectoryExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

// Links are followed, so a link to nothing is reported as missing. A status error, such as an
// unreadable parent folder, also gives false instead of throwing.
bool CLuaFunction::FileExists(const std::string& fileName) {
  std::error_code ec;
  return !fileName.empty() && fs::exists(fileName, ec) && !fs::is_directory(fileName, ec);
}

// A folder is refused by unlink and throws. An empty path gives ENOENT and so passes silently.
void CLuaFunction::DeleteFile(const std::string& fileName) {
  if (::unlink(fileName.c_str()) != 0 && errno != ENOENT) failErrno("delete file", fileName);
}

void CLuaFunction::ClearFolder(const std::string& path) {
  if (!DirectoryExists(path)) return;
  std::error_code ec;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, which holds the iterator's own state and controls the loop. The first
    // entry that cannot be removed stops the work, with earlier entries already gone.
    std::error_code removeError;
    fs::remove_all(it->path(), removeError);
    if (removeError) fail("clear folder", it->path().string(), removeError.message());
  }
  if (ec) fail("clear folder", path, ec.message());
}

// Unlike ClearFolder, this throws for a missing folder. Results start with path as it was passed,
// in no particular order. A link to a folder is neither listed nor entered: the type check follows
// it, but the iterator by default does not.
std::vector<std::string> CLuaFunction::GetAllFiles(const std::string& path) {
  std::vector<std::string> files;
  std::error_code ec;
  fs::recursive_directory_iterator it(path, ec), end;
  if (ec) fail("list files of", path, ec.message());
  for (; it != end; it.increment(ec)) {
    if (ec) fail("list files of", path, ec.message());
    std::error_code typeError;
    if (!it->is_directory(typeError)) files.push_back(it->path().string());
  }
  // A failed increment can leave the iterator at its end, which skips the check inside the loop;
  // without this one a partial list would be returned as complete.
  if (ec) fail("list files of", path, ec.message());
  return files;
}

std::string CLuaFunction::GetDirectoryName(std::string_view str) {
  std::size_t slash = str.rfind('/');
  if (slash == std::string_view::npos) return {};
  // Cutting "a/b//c" at its last slash leaves "a/b/", and the loop below trims that to "a/b". It
  // stops at one character so that the root "/" survives. A trailing slash counts as the cut:
  // "a/b/" gives "a/b".
  std::string_view dir = str.substr(0, slash);
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  if (dir.empty()) return str.size() > 1 ? "/" : "";  // "/name" lies in "/"; "/" itself has no folder
  return std::string(dir);
}

std::string CLuaFunction::FileReadAllText(const std::string& fileName) {
  return decodeTextFile(readWhole<std::string>(fileName, "read file"));
}

void CLuaFunction::WriteAllText(const std::string& path, std::string_view contents) {
  writeWhole(path, contents.data(), contents.size(), O_CREAT | O_TRUNC);
}

void CLuaFunction::WriteAllBytes(const std::string& path, const Bytes& bytes) {
  writeWhole(path, bytes.data(), bytes.size(), O_CREAT | O_TRUNC);
}

void CLuaFunction::WriteBytesByFileStream(const std::string& path, const Bytes& bytes) {
  auto stream = FileStream::open(path, static_cast<int>(FileStream::Mode::Create),
                                 static_cast<int>(FileStream::Access::Write));
  stream->Write(bytes);
  stream->Close();
}

void CLuaFunction::WriteByteFile(const Bytes& pData, const std::string& filePath) {
  // O_EXCL makes this step fail if something appears at the path after the check. The second write
  // has no O_CREAT and truncates, so nothing of a longer old content remains.
  if (!FileExists(filePath)) writeWhole(filePath, nullptr, 0, O_CREAT | O_EXCL);
  writeWhole(filePath, pData.data(), pData.size(), O_TRUNC);
}

void CLuaFunction::WriteBundle(const std::string& s_Path, const Bytes& byte_Bundle) {
  // Unlinking puts the new bytes in a fresh file, so a reader that still has the old one open or
  // mapped keeps its old content; truncating in place would change it underneath.
  if (FileExists(s_Path) && ::unlink(s_Path.c_str()) != 0) failErrno("delete file", s_Path);
  writeWhole(s_Path, byte_Bundle.data(), byte_Bundle.size(), O_CREAT | O_TRUNC);
}

Bytes CLuaFunction::ReadByteFile(const std::string& filePath) {
  return readWhole<Bytes>(filePath, "read file");
}

std::shared_ptr<FileStream> CLuaFunction::CreateFileStream(const std::string& path, int fileMode,
                                                           int fileAccess) {
  return FileStream::open(path, fileMode, fileAccess);
}

void CLuaFunction::UnpackUpdateFile(const std::string& strTempFileUrl, const std::string& strTargetDir) {
  unpackUpdatePackage(strTempFileUrl, strTargetDir);
}

void CLuaFunction::InstallAPK(const std::string& path, bool isReTry) {
  (void)isReTry;
  korva::Log::info("开始安装新包");
  std::shared_ptr<GameActivity> activity = currentGameActivity();
  if (!activity) fail("install", path, "no Android activity exists on this platform");
  activity->installApk(path);
}

Texture2D* CLuaFunction::LoadTexture(const std::string& s_Path, int width, int height) {
  if (!FileExists(s_Path)) return nullptr;
  Bytes bytes = readWhole<Bytes>(s_Path, "read file");
  Texture2D* texture = ObjectStore::create<Texture2D>(width, height);
  // The decoder's success is not checked: a file it cannot read leaves the blank texture as made.
  texture->LoadImage(bytes);
  binding::noteScriptTexture(texture);
  return texture;
}

Bytes CLuaFunction::CreateByteArr(int size) {
  // Tested before the cast, which would turn -1 into an enormous unsigned size.
  if (size < 0) fail("create byte array of", std::to_string(size), "the size is negative");
  return Bytes(static_cast<std::size_t>(size), 0);
}

std::string CLuaFunction::ConvertBytesToString(const Bytes& bytes) {
  return sanitizeUtf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// The text is read as base 16 despite the name: "10" gives 16 and "0xFFFFFFFF" gives -1. Signs and
// spaces are rejected, and so is "0x" alone, which leaves no digits.
std::int32_t CLuaFunction::ConvertStrToInt10(std::string_view strNum) {
  std::string_view digits = strNum;
  if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits.remove_prefix(2);
  std::uint32_t value = 0;
  if (std::string reason = parseHex32(digits, value); !reason.empty())
    fail("parse hexadecimal number", strNum, reason);
  return static_cast<std::int32_t>(value);
}

std::vector<std::string> CLuaFunction::GetSplitResult(std::string_view target, std::string_view pattern) {
  std::vector<std::string> pieces;
  // An empty pattern would match at start without ever advancing it, so the loop would never end;
  // the whole target is returned as one piece.
  if (pattern.empty()) {
    pieces.emplace_back(target);
    return pieces;
  }
  std::size_t start = 0;
  while (true) {
    std::size_t at = target.find(pattern, start);
    if (at == std::string_view::npos) break;
    pieces.emplace_back(target.substr(start, at - start));
    // Continues behind the match, so matches never overlap: "aaa" split by "aa" gives "" and "a".
    // After a match at the very end start equals the size, which substr accepts, giving a last
    // empty piece.
    start = at + pattern.size();
  }
  pieces.emplace_back(target.substr(start));
  return pieces;
}

std::string CLuaFunction::StringToUnicode(std::string_view value) {
  static const char digits[] = "0123456789abcdef";
  std::u16string units = utf8ToUtf16(value);
  std::string out;
  // Five characters for each unit: "A" becomes "u0041", and U+1F600 becomes its two surrogates,
  // "ud83dude00".
  out.reserve(units.size() * 5);
  for (char16_t u : units) {
    out += 'u';
    out += digits[(u >> 12) & 15];
    out += digits[(u >> 8) & 15];
    out += digits[(u >> 4) & 15];
    out += digits[u & 15];
  }
  return out;
}

std::string CLuaFunction::UnicodeToString(std::string_view unicode) {
  std::u16string units;
  // Splitting at "u" is unambiguous because it is no hexadecimal digit. Text before the first one
  // is ignored, and input without one gives an empty string.
  std::size_t at = unicode.find('u');
  while (at != std::string_view::npos) {
    std::size_t next = unicode.find('u', at + 1);
    // For "u0041u0042", at is 0 and next is 5, so the piece is the 4 characters "0041". Two
    // adjacent "u" leave an empty piece, which parseHex32 rejects.
    std::string_view piece = unicode.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
    while (!piece.empty() && isNumberSpace(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && isNumberSpace(piece.back())) piece.remove_suffix(1);
    std::uint32_t code = 0;
    if (std::string reason = parseHex32(piece, code); !reason.empty())
      fail("parse character code", std::string(unicode.substr(at, next == unicode.npos ? next : next - at)),
           reason);
    // Each code supplies one UTF-16 unit, its low 16 bits. Units are collected first and converted
    // together, so both halves of a surrogate pair reach utf16ToUtf8 side by side.
    units += static_cast<char16_t>(code & 0xFFFF);
    at = next;
  }
  return utf16ToUtf8(units);
}

bool CLuaFunction::floatIsNaN(float num) {
  return std::isnan(num);
}

}  // namespace korva::host
