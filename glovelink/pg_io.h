// The line protocol of the serial glove interface box: opening the line,
// command and data modes, sample requests and the 7-byte sample packet; and
// the glove sample record that every part handling glove data shares.
#pragma once

#include <cstdint>

// One glove sample. The serial path fills the first six fields only.
struct GLOVE_DATA {
    int8_t x, y, z;      // hand position in the glove's units
    int8_t rot;          // wrist roll in twelfths of a turn; 0xFF marks a failed read
    int8_t fingers;      // four 2-bit bends: thumb bits 7-6, index, middle, ring bits 1-0
    int8_t keys;         // code of the keypad key held
    int8_t gstat1, gstat2;
    int8_t rxflags;
    uint16_t nmissed;    // samples stored since the reader last took one
};

// Opens the line to the box; -1 for `aux` or `baud` takes those of the last
// successful opening. 1 on success, 0 on failure.
int16_t pg_auxinit(int16_t aux, int32_t baud, int16_t res);
void pg_auxexit();
// Re-opens the line of the last opening at another rate; the rate, or 0.
int32_t pg_setbaud(int32_t baud);
void pg_cmdmode();
void pg_datamode(char mode);
void pg_request();
// Reads one packet: 1; or 0 with the pending input discarded and *r 0xFF.
int16_t pg_getdata(int8_t* x, int8_t* y, int8_t* z, int8_t* r, int8_t* f, int8_t* k);
// A command with an optional parameter (0xFF: none).
void pg_sendcmd(char cmd, char par);
// Lets the rest of an answer arrive and throws it away: returns when the
// line has been quiet for 3 ms, or after 50 ms of babble. Callers use it
// before re-entering data mode after a failed read, since bytes still
// arriving after data mode's flush would sit in front of the next packet
// and fail that read too, a packet behind each time.
void pg_drain();
// Reads one packet into the sample's x, y, z, rot, fingers and keys; after a
// failed read re-synchronises (pg_drain, data mode 0, a request) and tries
// again, up to `retries` times. 1 on success, 0 when every attempt failed
// (the sample's fields are then as the last attempt left them).
int16_t pg_read_sample(GLOVE_DATA* s, int retries);
