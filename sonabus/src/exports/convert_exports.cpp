// Export of the CD-format conversion.
#include "convert/cd_format_converter.h"
#include "sonabus.h"

SONABUS_API int32_t Convert2RedBook(const char* source, const char* target,
                                    ProgressCallback callback) {
  return Outcome(velmora::sonabus::CdFormatConverter::Convert(source, target, callback));
}
