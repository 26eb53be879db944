// The OpenAL Soft extensions the engine asks for, for the browser build: emscripten's OpenAL
// ships al.h and alc.h only. It offers ALC_SOFT_pause_device; the loopback device (used by the
// audio tests on desktop) is not there, and the engine checks for both before use.
#pragma once
#include <AL/al.h>
#include <AL/alc.h>

#define ALC_SHORT_SOFT 0x1402
#define ALC_FLOAT_SOFT 0x1406
#define ALC_STEREO_SOFT 0x1501
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_OUTPUT_LIMITER_SOFT 0x199A

typedef ALCdevice*(*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef ALCboolean(*LPALCISRENDERFORMATSUPPORTEDSOFT)(ALCdevice*, ALCsizei, ALCenum, ALCenum);
typedef void(*LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
typedef void(*LPALCDEVICEPAUSESOFT)(ALCdevice*);
typedef void(*LPALCDEVICERESUMESOFT)(ALCdevice*);
