// The program's numbered texts: every word the application shows comes from this table.
#pragma once

#include <QString>

namespace velmora {

// Text `number` of the table. A number that is not in the table is a fault of the
// caller: it is reported once on stderr and an empty text is returned.
QString LoadText(int number);
// Whether the table holds text `number`.
bool HasText(int number);

// The table as it is stored (resource ":/velmora/texts.txt"): "number<TAB>text" lines with
// the escapes \n, \t and \\. Exposed so the format can be tested on its own.
bool ParseTextTable(const QString& source, QString* error = nullptr);

}  // namespace velmora
