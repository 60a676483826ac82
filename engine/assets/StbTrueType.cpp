// The one definition of the TrueType reader.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
