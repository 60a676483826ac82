/*
 * Holds the texts of errors, warnings and hints as constant patterns, grouped by the part of the
 * host that reports them, and declares the function that fills them. Values are passed as string
 * views, so a number has to be turned into text first. The patterns are plain character pointers:
 * the compiler checks neither how many values a call gives nor their order, so a changed
 * placeholder means changing the callers too. Some entries have no placeholder and are complete as
 * they stand.
 */
#pragma once
// The host's own messages in one table; "%s" marks where a value goes (msg::format fills them in order).
// Our messages read "Failed to <operation> '<resource>': <reason>"; texts the host's description fixes
// are kept exactly as given and marked so.
#include <initializer_list>
#include <string>
#include <string_view>

namespace korva::host::msg {

// The pattern with each "%s" replaced by the next argument (a missing argument leaves "%s").
std::string format(std::string_view pattern, std::initializer_list<std::string_view> args);

// The general form, for callers that name the operation themselves.
inline constexpr const char* kFailed = "Failed to %s '%s': %s";

// Hints of debug runs (korva run --verbose) for asset paths that cannot work.
inline constexpr const char* kHintAssetsPrefix =
    "%s('%s'): asset paths are given without the leading 'assets/' (the host adds it), so this "
    "looks for '%s'";
// The last placeholder touches the closing quote because it takes an optional suffix, for which
// kHintClosestAsset has its leading space. With no suggestion it needs an empty text: leaving the
// argument out would print a literal "%s".
inline constexpr const char* kHintAssetMissing = "%s('%s'): the catalogue has no asset '%s'%s";
inline constexpr const char* kHintClosestAsset = " (did you mean '%s'?)";
// Kept apart from kHintAssetMissing because here a lookup fails for lack of a catalogue, whatever
// the path, so a suggestion of a close path would make no sense.
inline constexpr const char* kMissNoCatalogue =
    "%s('%s'): no catalogue is loaded yet (it loads before LuaGame.Start, and again at SetGameModule "
    "after ClearAllBundle)";
// Takes four values: sprite name, atlas path, the sprite name again and an optional suffix. The
// name is passed twice because a placeholder cannot refer back to an earlier value.
inline constexpr const char* kMissSprite = "GetAssetSprite('%s', '%s'): the atlas has no sprite '%s'%s";

// Files and folders.
inline constexpr const char* kOpenFile = "Failed to open file '%s': %s";
inline constexpr const char* kReadFile = "Failed to read file '%s': %s";
inline constexpr const char* kWriteFile = "Failed to write file '%s': %s";
// Has no placeholder: the empty quotes stand for the path, and the reason is already written out.
inline constexpr const char* kWriteFileNoPath = "Failed to write file '': the path is empty";
inline constexpr const char* kCreateFolder = "Failed to create folder '%s': %s";
inline constexpr const char* kCopyFolderMissing = "Failed to copy folder '%s': the folder does not exist";
// The source folder comes before the destination; swapped arguments would still compile and give a
// misleading message.
inline constexpr const char* kCopyFolder = "Failed to copy folder '%s' to '%s': %s";
inline constexpr const char* kCreateFileFailed = "创建文件失败：%s";  // exact text
inline constexpr const char* kOpenFileStream = "Failed to open file stream '%s': %s";
// The first value is a verb phrase that must read on from "Failed to": "seek in", "a.bin" and
// "closed" give "Failed to seek in file stream 'a.bin': closed".
inline constexpr const char* kFileStream = "Failed to %s file stream '%s': %s";

// Digests, Base64 and ciphers.
inline constexpr const char* kDigest = "Failed to compute digest: %s";
// The algorithm is part of the text, so this fits MD5 alone; kDigest names none.
inline constexpr const char* kDigestOfFile = "Failed to compute MD5 of '%s': %s";
inline constexpr const char* kDecodeBase64 = "Failed to decode Base64 '%s': %s";
// The sizes are in bytes, matching AES keys of 128, 192 and 256 bits. A key written as 32
// hexadecimal digits is 16 bytes once decoded.
inline constexpr const char* kAesKeySize =
    "Failed to encrypt with AES: the key is %s bytes, it must be 16, 24 or 32";
inline constexpr const char* kAesEncrypt = "Failed to encrypt with AES: %s";
inline constexpr const char* kRsaKey = "Failed to read RSA key: %s";
inline constexpr const char* kRsaNoModulus = "Failed to read RSA key '%s': no modulus";
inline constexpr const char* kRsaTooLong =
    "Failed to encrypt with RSA: the content is %s bytes, the key allows at most %s";
inline constexpr const char* kRsaEncrypt = "Failed to encrypt with RSA: %s";

// Texts, times and devices.
inline constexpr const char* kUnknownEncoding =
    "Failed to find text encoding '%s': known encodings are UTF-8, ASCII, UTF-16LE (Unicode) and UTF-16BE";
inline constexpr const char* kNumeralRange =
    "Failed to convert number '%s' to a numeral: it must be 0 to 99999";
inline constexpr const char* kShortenText =
    "Failed to shorten text '%s' to width %s: the text ran out before it was narrow enough";
inline constexpr const char* kDateTimeRange =
    "Failed to convert '%s': outside the date-time range 0001-01-01 to 9999-12-31";
// Differs from kDateTimeRange: 30 February 2024 lies within the range of years but is no calendar
// date.
inline constexpr const char* kDateTimeInvalid =
    "Failed to make date-time '%s': not a valid calendar date and time";
inline constexpr const char* kDelayedCallNoComponent =
    "Failed to start delayed call: the component is missing";
inline constexpr const char* kIpAddressType =
    "Failed to read IP address of type '%s': the type is 1 (IPv4) or 2 (IPv6)";

// XML.
inline constexpr const char* kXmlTooDeep =
    "Failed to convert XML: elements are nested more than %s levels deep";
inline constexpr const char* kXmlParse = "Failed to parse XML: %s at offset %s";
inline constexpr const char* kXmlTwoRoots = "Failed to parse XML: more than one root element";
inline constexpr const char* kXmlTextOutsideRoot = "Failed to parse XML: text outside the root element";
inline constexpr const char* kXmlNoRoot = "Failed to parse XML: No document element found";

// Settings and logs.
inline constexpr const char* kSettingType =
    "Failed to apply setting '%s' of ProjectSetting: %s expected, got %s";
inline constexpr const char* kSettingsNotObject =
    "Failed to apply settings to ProjectSetting: the settings are not a JSON object";
// One text for every unusable value, whether of the wrong type, negative or fractional. Zero is
// valid and means no limit, so it must not be reported with this.
inline constexpr const char* kScriptMemorySetting =
    "Failed to apply setting 'scriptMemoryMB': a whole number of megabytes (0 for no limit) expected, got %s";
inline constexpr const char* kOpenLogFile = "Failed to open log file '%s': %s";

// Assets.
inline constexpr const char* kAsyncNoManager =
    "Failed to load '%s' asynchronously: no CAssetManager component exists to run it";

// SDK bridges.
inline constexpr const char* kInstallNoActivity = "Failed to install '%s': the player has no activity";
inline constexpr const char* kUnknownAdCallback =
    "Failed to handle 'qnAdCallback.%s': the bridge does not know this callback";
inline constexpr const char* kTrackNotObject = "Failed to track '%s': JsonValue is not a JSON object";
inline constexpr const char* kTrackNoCheckpoint =
    "Failed to track '%s': it names no AdjustNoviceCheckEventEnum value";
// Names the setting and the expected form but not the rejected token; kEventTokenForm likewise
// takes the setting's name.
inline constexpr const char* kAppTokenForm =
    "Failed to read setting 'adjustAppToken': an app token is 12 lowercase letters and digits";
inline constexpr const char* kEventTokenForm =
    "Failed to read setting '%s': an event token is 6 lowercase letters and digits";

// The guidance mask and the UI utilities.
inline constexpr const char* kUiMissing = "Failed to %s: %s is missing";
inline constexpr const char* kRefreshMask = "Failed to refresh guidance mask '%s': %s";
inline constexpr const char* kResampleTexture = "Failed to resample texture '%s': %s";
inline constexpr const char* kSpriteOfTexture =
    "Failed to make a sprite of texture '%s': it is a %s, not a plain Texture2D";
// Width and height share the first placeholder, so the caller joins them into one text, such as
// "0x200"; the second value is the largest side allowed.
inline constexpr const char* kCaptureRect =
    "Failed to capture the screen: the rect is %s pixels; its width and height must be 1 to %s";
inline constexpr const char* kRawImageOrCamera = "RowImage或Camera不存在！";                   // exact text
inline constexpr const char* kRectInCanvas = "Error! Get RectTransform rect in canvas fail.";  // exact text
// UI graphics and text helpers.
inline constexpr const char* kTextComponentMissing =
    "Failed to start %s on '%s': the object has no Text component";
// Logged at information level, as the host's description gives it.
inline constexpr const char* kSpacingNoText = "Missing Text component";

// The endless list, the paged scroll view and the toggle widgets.
inline constexpr const char* kLoopSetUp = "Failed to set up endless list '%s': %s";
inline constexpr const char* kLoopNegativeCount =
    "Failed to set the item count of endless list '%s': the count %s is negative";
// The trailing space belongs to the exact text. With no placeholder, format has nowhere to put a
// value, so one can only be appended after it.
inline constexpr const char* kLoopNoRecord = "mChildsAnchoredPosition no contain ";  // exact text
inline constexpr const char* kPagerNoContent =
    "Failed to %s scroll view '%s': it has no descendant 'Viewport/Content' with a RectTransform";
inline constexpr const char* kTabGroupType =
    "Failed to refresh tab '%s': its toggle group '%s' is not a TabGroup";
// The last value is a noun phrase naming what the option requires, since it completes "needs".
inline constexpr const char* kTabChangeActive =
    "Failed to swap the pictures of tab '%s': isChangeActive needs %s";

// List views.
inline constexpr const char* kListSetUp = "Failed to set up list view '%s': %s";
// This and kListNotSetUp's neighbour kListNoLayout reflect the order a list view expects: Init
// first, then ShowList, then the operations that work on laid-out cells.
inline constexpr const char* kListNotSetUp = "Failed to %s list view '%s': Init has not set it up";
inline constexpr const char* kListNoLayout = "Failed to %s list view '%s': ShowList has not laid it out";
inline constexpr const char* kListRow = "Failed to %s list view '%s': m_Row is %s, it must be at least 1";
inline constexpr const char* kListNegativeCount = "Failed to lay out list view '%s': the count %s is negative";
// For a count that arrives as text and cannot be read as a number; kListNegativeCount covers one
// that was read but is below zero.
inline constexpr const char* kListCountText = "Failed to lay out list view '%s': '%s' is not a count";
inline constexpr const char* kListNoButton = "Failed to %s list view '%s': the object '%s' has no Button";
// A fragment without the usual "Failed to" opening. Indexes count from 1: with 5 items, index 0
// gives "index 0 out of range 1..5", and an empty list shows 1..0, which no index satisfies.
inline constexpr const char* kListIndex = "index %s out of range 1..%s: %s";
inline constexpr const char* kCellName = "Failed to read the item index of cell '%s': its name is not a decimal number";
inline constexpr const char* kFastStepDiffers = "Failed to check the scroll step of list view '%s': %s";

}  // namespace korva::host::msg
