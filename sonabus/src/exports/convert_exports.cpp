// Export of the CD-format conversion.
#include "convert/cd_format_converter.h"
#include "exports/handle.h"
#include "sonabus.h"

using namespace velmora::sonabus;

// The converter's success flag becomes the export's result code, and the progress callback is
// passed on as given.
SONABUS_API int32_t Convert2RedBook(const char* source, const char* target,
                                    ProgressCallback callback) {
  return Outcome(CdFormatConverter::Convert(source, target, callback));
}
