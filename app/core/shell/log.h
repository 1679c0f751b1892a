// The diagnostic log: a plain text file beside the program, written only in a run where
// F12 was pressed on the splash window.
#pragma once

#include <QString>

#include <cstdint>

namespace velmora {

// The entry forms of WriteLog's stampMode.
inline constexpr int16_t kLogNumbered = 0;
inline constexpr int16_t kLogTimeStamp = -1;
inline constexpr int16_t kLogTextOnly = 1;

// Writes one entry when the log is on; does nothing when it is off. The section "HEADER"
// (any case) starts a fresh file and puts the maker line in place of the section.
void WriteLog(const QString& section, const QString& text, int16_t stampMode = kLogNumbered);

bool LogMode();
void SetLogMode(bool on);

// The log goes to "<program folder>/VELMORA_ENCODER.APL", or $XDG_STATE_HOME/VELMORA/ when
// the program folder cannot be written. Tests: write it to this file instead (empty: back
// to the normal place).
void SetLogFilePath(const QString& path);
// Tests: the number of entries written so far in this run, and setting it.
int32_t LogEntryCount();
void SetLogEntryCount(int32_t count);

// The maker line that replaces the header's section (without its line break).
QString LogMakerLine();

}  // namespace velmora
