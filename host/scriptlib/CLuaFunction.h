#pragma once
// File, folder, byte and text functions for scripts. Every failure of a file operation or a parse throws
// std::runtime_error ("Failed to <operation> '<resource>': <reason>"), which reaches the script as an error.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/scriptlib/FileStream.h"

namespace korva {
class Texture2D;
}

namespace korva::host {

using Bytes = std::vector<std::uint8_t>;

class CLuaFunction {
 public:
  // Writes text (with the script's traceback as its stack) to the engine log at info level.
  static void Log(std::string_view text, std::string_view stack = {});
  // Writes text to the engine log at warning level.
  static void LogWarning(std::string_view text, std::string_view stack = {});
  // Writes text to the engine log at error level.
  static void LogError(std::string_view text, std::string_view stack = {});
  // The text asset strXmlPath + ".xml" converted to a Lua table constructor; empty when there is none.
  static std::string LoadXml(const std::string& strXmlPath);
  // XML text converted to a Lua table constructor.
  static std::string LoadXmlForText(std::string_view strTextContent);

  // Creates the folder and every missing folder above it.
  static void CreateDirectory(const std::string& path);
  // Creates the folder (and those above it) when it is missing.
  static void CreatFolder(const std::string& s_Path);
  // True when path is an existing folder.
  static bool DirectoryExists(const std::string& path);
  // True when fileName is an existing file (not a folder).
  static bool FileExists(const std::string& fileName);
  // Deletes a file; a missing file is no error.
  static void DeleteFile(const std::string& fileName);
  // Deletes everything inside a folder, keeping the folder; a missing folder is no error.
  static void ClearFolder(const std::string& path);
  // Full paths of every file in the folder and its sub-folders.
  static std::vector<std::string> GetAllFiles(const std::string& path);
  // The path without its last segment.
  static std::string GetDirectoryName(std::string_view str);
  // A whole file as UTF-8 text (converted from UTF-16 or UTF-32 when it starts with their byte-order mark).
  static std::string FileReadAllText(const std::string& fileName);
  // Creates or truncates the file and writes the text (UTF-8, no byte-order mark).
  static void WriteAllText(const std::string& path, std::string_view contents);
  // Creates or truncates the file and writes the bytes.
  static void WriteAllBytes(const std::string& path, const Bytes& bytes);
  // Same result as WriteAllBytes, through an explicitly opened and closed file stream.
  static void WriteBytesByFileStream(const std::string& path, const Bytes& bytes);
  // Creates the file if missing, then writes the bytes over it from the start (data first, then path).
  static void WriteByteFile(const Bytes& pData, const std::string& filePath);
  // Deletes an existing file, then creates it with the bytes.
  static void WriteBundle(const std::string& s_Path, const Bytes& byte_Bundle);
  // A whole file's bytes.
  static Bytes ReadByteFile(const std::string& filePath);
  // Opens a file with the mode (1..6) and access (1..3) numbers scripts use.
  static std::shared_ptr<FileStream> CreateFileStream(const std::string& path, int fileMode, int fileAccess);
  // Writes every record of the update package into strTargetDir, verifying its signature first when the
  // build has an update key. Throws at the first faulty record; records before it stay written.
  static void UnpackUpdateFile(const std::string& strTempFileUrl, const std::string& strTargetDir);
  // Hands the installation package at path to the game's Android activity; isReTry has no effect.
  static void InstallAPK(const std::string& path, bool isReTry = false);
  // A new texture (owned by the engine, destroyed by the script) of width x height, with the picture file
  // decoded into it at its own size; nullptr when no file exists at s_Path.
  static Texture2D* LoadTexture(const std::string& s_Path, int width, int height);

  // A zero-filled byte array of size bytes.
  static Bytes CreateByteArr(int size);
  // The bytes decoded as UTF-8; invalid sequences become U+FFFD.
  static std::string ConvertBytesToString(const Bytes& bytes);
  // Parses hexadecimal text (optional "0x") into a 32-bit integer, two's complement for 8-digit values.
  static std::int32_t ConvertStrToInt10(std::string_view strNum);
  // Splits target at every occurrence of pattern; empty pieces are kept.
  static std::vector<std::string> GetSplitResult(std::string_view target, std::string_view pattern);
  // Each UTF-16 code unit as "u" and four lower-case hexadecimal digits.
  static std::string StringToUnicode(std::string_view value);
  // The reverse of StringToUnicode: each piece after a "u" is a hexadecimal character code.
  static std::string UnicodeToString(std::string_view unicode);
  // True when num is not a number.
  static bool floatIsNaN(float num);
};

}  // namespace korva::host
