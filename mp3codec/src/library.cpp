// libmp3codec.so entry translation unit; the exports live in exports.cpp beside it.
#include "mp3codec.h"
