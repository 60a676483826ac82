// The one definition of the Ogg Vorbis decoder (other files include it header-only).
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>
