#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TQVBdirectcontrol;
class Tinstrumentcontrol;

// The "config" tab's controls on the instrument's configuration memory: each reads or writes
// the identity bytes one query or command per byte. Every value to be written is checked
// whole before the first byte goes out, so a refused value writes nothing (the throws are
// those of identity_codec). A read is whole or nothing: at the first byte the instrument does
// not answer it stops and returns none, so silence never passes for zeros the instrument
// holds. Nothing written survives a restart of the instrument until SaveChanges.

// "read" beside "SN": "KX" and the six characters of indices 2..7.
std::optional<std::string> ReadSerialNumber(TQVBdirectcontrol& direct);
// "update SN": the first six characters of the record's serial number to indices 2..7.
void UpdateSerialNumber(TQVBdirectcontrol& direct, std::string_view recordSerial);
// "Read" beside "Shipdate :": the day number (days since 1899-12-30) of indices 8 and 9.
std::optional<std::uint16_t> ReadShipDay(TQVBdirectcontrol& direct);
// "update shipdate": the whole day number of today (a day count) to indices 8 and 9.
void UpdateShipDate(TQVBdirectcontrol& direct, double today);
// "Read" beside "HW rev.": the revision of indices 10 and 11.
std::optional<std::uint16_t> ReadHardwareRevision(TQVBdirectcontrol& direct);
// "update HW": the revision typed as text to indices 10 and 11.
void UpdateHardwareRevision(TQVBdirectcontrol& direct, std::string_view text);
// "Save Changes": the instrument stores its configuration permanently.
void SaveConfiguration(TQVBdirectcontrol& direct);
// "Write ORG files": the instrument writes its backup option files.
void WriteOrgFiles(Tinstrumentcontrol& instrument);
