// A core file that reaches for a widget: the include check must refuse it.
#pragma once

#include <QString>
#include <QDialog>
