/*
 * Builds the box's line protocol from the single-byte calls AuxIn and AuxOut. A caller opens the
 * line, enters data mode, then requests and reads samples in turn. The port and rate of the last
 * successful opening are kept, so the line can be reopened with only one of them given. Input is
 * flushed after mode changes and failed reads, so that the next read can start on a packet header.
 */
#include "glovelink/pg_io.h"

#include "glovelink/aux_io.h"
#include "pc/pc.h"

namespace {

int16_t old_aux = -1;
int32_t old_baud = -1;
constexpr int32_t baudrates[] = {2400, 4800, 9600, 19200, 0};

constexpr char esc = 0x1B;
constexpr char lf = 0x0A;

// Senders do not check AuxOut: a byte not sent within about a second is
// dropped and the command goes on.
void send(char c) { (void)AuxOut(c); }

}  // namespace

int16_t pg_auxinit(int16_t aux, int32_t baud, int16_t res)
{
    if (aux == -1) aux = old_aux;
    if (aux == -1) return 0;
    if (baud == -1) baud = old_baud;
    if (baud == -1) return 0;
    bool supported = false;
    for (const int32_t* b = baudrates; *b; ++b)
        if (*b == baud) supported = true;
    // Refused before AuxInit, which closes a line already open before it tries the new one.
    if (!supported) return 0;
    if (!AuxInit(aux, baud, res)) return 0;
    old_aux = aux;
    old_baud = baud;
    return 1;
}

void pg_auxexit() { AuxExit(); }

int32_t pg_setbaud(int32_t baud) { return pg_auxinit(-1, baud, -1) ? baud : 0; }

void pg_cmdmode()
{
    send(esc);
    send(lf);
    AuxFree();
}

void pg_datamode(char mode)
{
    send(esc);
    send(lf);
    AuxFree();
    send('D');
    // `mode` is a number, not a digit character: 0 goes out as '0'.
    send(static_cast<char>('0' + mode));
    send(lf);
}

void pg_request() { send('A'); }

int16_t pg_getdata(int8_t* x, int8_t* y, int8_t* z, int8_t* r, int8_t* f, int8_t* k)
{
    char c = 0;
    if (AuxIn(&c) && static_cast<uint8_t>(c) == 0xA0) {
        int8_t* fields[6] = {x, y, z, r, f, k};
        int16_t ok = 1;
        // All six reads are made even after one has failed.
        for (int8_t* p : fields) {
            // Starts from the old value, so a byte that times out leaves its field as it was.
            char b = static_cast<char>(*p);
            const int16_t got = AuxIn(&b);
            *p = static_cast<int8_t>(b);
            ok = static_cast<int16_t>(ok && got);
        }
        if (ok) return 1;
    }
    AuxFree();
    *r = static_cast<int8_t>(0xFF);
    return 0;
}

void pg_sendcmd(char cmd, char par)
{
    send(cmd);
    if (static_cast<uint8_t>(par) != 0xFF) send(par);
    send(lf);
    AuxFree();
}

void pg_drain()
{
    constexpr int quiet_ms = 3, limit_ms = 50;
    int quiet = 0;
    for (int waited = 0; quiet < quiet_ms && waited < limit_ms; ++waited) {
        pc::delay_ms(1);
        if (AuxIs()) {
            AuxFree();
            quiet = 0;
        } else {
            ++quiet;
        }
    }
}

int16_t pg_read_sample(GLOVE_DATA* s, int retries)
{
    int16_t ok = pg_getdata(&s->x, &s->y, &s->z, &s->rot, &s->fingers, &s->keys);
    // The first read relies on a request already sent. With 5 retries a silent line blocks for six
    // header waits of about a second each.
    for (int retry = 0; !ok && retry < retries; ++retry) {
        pg_drain();
        pg_datamode(0);
        pg_request();
        ok = pg_getdata(&s->x, &s->y, &s->z, &s->rot, &s->fingers, &s->keys);
    }
    return ok;
}
