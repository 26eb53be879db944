// The Ogg Vorbis decoder (stb_vorbis, from Debian's libstb-dev), compiled once for AudioClip.
#include <stb_vorbis.h>
