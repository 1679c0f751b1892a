// libfxrack.so: the effects and track engine. Its objects come with their own issue;
// the library is built now so that its interface list and export check are in place.
#include "fxrack.h"
