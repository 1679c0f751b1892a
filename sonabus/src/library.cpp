// libsonabus.so entry translation unit; the exports live in exports.cpp beside it.
#include "sonabus.h"
