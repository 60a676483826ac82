#pragma once
// "file://" addresses and the plain paths they name.
#include <string>
#include <string_view>

namespace korva {

// True when the text starts with "file://" (any letter case).
bool isFileUrl(std::string_view address);
// The path a "file://" address names ("file:///data/x" gives "/data/x"; "file://localhost/x" gives "/x");
// other text is returned as it is. Percent escapes are decoded.
std::string fileUrlToPath(std::string_view address);

}  // namespace korva
