#ifndef KELVO_REMDRIVER_H
#define KELVO_REMDRIVER_H

/* The remote-control library: drives a KelvoSoft running under the same user on this
 * computer. Call KX_open first and KX_close last. Every call blocks until KelvoSoft has
 * performed it; one call runs at a time in a process (the library serialises its callers).
 * A command function returns the answer's result word (0, or 1 where said), or -1 when no
 * KelvoSoft serves the current slot, before KX_open and after KX_close; the output arguments
 * then receive what the library's command record holds. Values KelvoSoft cannot take (NaN,
 * counts or codes out of range) are refused there with a message and answered 0. */

#ifdef __cplusplus
extern "C" {
#endif

/** Attaches to the status map and chooses the first slot of 1..8 with a running KelvoSoft (else 8).
 * @return 0, also when already open; -1 when the map in /tmp/kelvosoft-<uid> cannot be had.
 */
int KX_open(void);

/** Detaches; later calls return -1 until KX_open.
 * @return 0; -1 when not open.
 */
int KX_close(void);

/** Aborts the measurement of the active channel (code 505).
 * @return 0 in every case.
 */
int KX_abort(void);

/** Makes *slot (1..24) the current slot.
 * @param slot the slot number; outside 1..24 the current slot stays.
 * @return 0; -1 outside 1..24 or when not open.
 */
int KX_selectdevice(const int* slot);

/** @return the current slot's device status: 0 not connected, 1 idle, 2 measuring; -1 without a
 * running KelvoSoft.
 */
int KX_getdevicestatus(void);

/** Reads the serial number of the instrument connected in the current slot.
 * @param serial a buffer of 9 bytes: 8 name bytes and a NUL (a shorter serial ends at its NUL).
 * @return 0; -1 and an empty text without a running KelvoSoft.
 */
int KX_readSN(char* serial);

/** Connects (*on == 1) or disconnects (any other value) the instrument (code 2).
 * @return the answer's result word: 0; -1 without a running KelvoSoft.
 */
int KX_connect(const int* on);

/** Switches the cell on (*on == 1) or off (code 1).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setcellon(const int* on);

/** Sets and applies the potential in V (code 203).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setpotential(const double* volts);

/** Reads the potential in V (code 201); without a reading (no instrument connected, or not
 * idle) *volts keeps the value passed.
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_getpotential(double* volts);

/** Reads the current in A (code 202); a magnitude above 10 A reads as 0. Without a reading (no
 * instrument connected, or not idle) *amperes keeps the value passed.
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_getcurrent(double* amperes);

/** Reads the instrument's status byte, plus 256 when the cell is on (code 102).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_getcellstatus(int* status);

/** Sets an auxiliary analog output (code 302).
 * @param channel 0 the first output, any other the second.
 * @param volts the output in V.
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setdac(const int* channel, const double* volts);

/** Reads auxiliary analog input *channel (0-based) in V (code 301).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_getadc(const int* channel, double* volts);

/** Selects the multiplexer channel (code 304).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setmuxchannel(const int* channel);

/** Sets the digital outputs, a mask 0..255 (code 303).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setdigout(const int* bits);

/** Reads digital inputs 1 and 2 into bits 0 and 1 (code 305).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_getdigin(int* bits);

/** Selects the current range, 0 = 10 A and down by decades (code 103).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setcurrentrange(const int* range);

/** Selects entry *mode of the cell-connection list (code 104).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setconnectionmode(const int* mode);

/** Loads a method file (code 501); the path is absolute, at most 98 characters are sent.
 * @return 0; 1 when it is not an existing regular file; -1 without a running KelvoSoft.
 */
int KX_readmethod(const char* path);

/** Saves the current method to an absolute path (code 502).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_savemethod(const char* path);

/** Starts the current method (code 503) when Start is enabled; path is not used.
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_startmethod(const char* path);

/** Saves the current result as a data file at an absolute path (code 504).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_savedata(const char* path);

/** Reads columns 1 to 3 of point *point (1-based) of the current result (code 105).
 * A point beyond the result is not answered: x, y, z get what the record held before.
 * The request carries point numbers 0 to 65535; another number is not sent and is answered
 * as such a point (for a longer result, the points after 65535 cannot be read).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_getdata(const int* point, double* x, double* y, double* z);

/** Reads columns 1 to 3 of point *point of result *line (both 1-based) (code 111).
 * A point or result that does not exist is not answered: x, y, z get what the record
 * held before. A point or line number outside 0 to 65535 is not sent and is answered the
 * same way.
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_getdatafromline(const int* point, const int* line, double* x, double* y, double* z);

/** Reads the number of points of the current result, whole (code 106).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_Ndatapoints(int* count);

/** Reads the second working electrode's current in A (code 206); without a reading *amperes
 * keeps the value passed.
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_getcurrentWE2(double* amperes);

/** Selects the filter by its index (code 108).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setfilter(const int* filter);

/** Selects the stability setting by its index (code 109).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setstability(const int* stability);

/** Sets a parameter of the current method from text in base units (code 402).
 * @param name its dotted path; at most 48 characters are sent.
 * @param value its value text; at most 48 characters are sent.
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setmethodparameter(const char* name, const char* value);

/** Sets the second working electrode's potential in V (code 205).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setpotentialWE2(const double* volts);

/** Sets and applies the current in A (code 204).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setcurrent(const double* amperes);

/** Sets the AC frequency in Hz (code 306).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setfrequency(const double* hertz);

/** Sets the AC amplitude in V (code 307).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setamplitude(const double* volts);

/** Selects the second working electrode's current range (code 110).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setcurrentrangeWE2(const int* range);

/** Bipotentiostat scanning on (*mode == 1) or off (code 107).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_setbistatmode(const int* mode);

/** Sets the offset of one electrode of the 32-electrode module (code 601).
 * @param electrode 0 all, 1..32 one.
 * @param volts the offset, -2.048 V up to about 2.048 V.
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_tessel32setoffset(const int* electrode, const double* volts);

/** Reads the offsets last set for electrodes 1..*count (code 603).
 * @param volts room for *count values (at most 256 are copied; above 32 they are stale).
 * @param unused not used.
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_tessel32getoffsets(const int* count, double* volts, void* unused);

/** Selects module channel 1..999, or switches idle sampling off (0) or on (1000 and above) (code
 * 605).
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_tessel32setchannel(const int* channel);

/** Sets the offsets of electrodes 1..*count, at most 32 (code 602).
 * @param unused not used.
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_tessel32setoffsets(const int* count, const double* volts, void* unused);

/** Reads the 32 electrode currents in A (code 604).
 * @param amperes room for 32 values.
 * @param unused not used.
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_tessel32readcurrents(double* amperes, void* unused);

/** Reads *count current samples (at most 256) *interval seconds apart (code 207).
 * @param amperes room for the samples.
 * @param unused not used.
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_getcurrenttrace(const int* count, const double* interval, double* amperes, void* unused);

/** Reads *count potential samples (at most 256) *interval seconds apart (code 209).
 * @param volts room for the samples.
 * @param unused not used.
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_getpotentialtrace(const int* count, const double* interval, double* volts, void* unused);

/** Reads *count samples (at most 256) of the second working electrode's current (code 208).
 * @param amperes room for the samples.
 * @param unused not used.
 * @return 0; -1 without a running KelvoSoft.
 */
int KX_getcurrentWE2trace(const int* count, const double* interval, double* amperes, void* unused);

#ifdef __cplusplus
}
#endif

#endif
