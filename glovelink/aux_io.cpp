#include "glovelink/aux_io.h"

#include <cstdlib>

#include "pc/pc.h"

namespace {

constexpr int16_t ring_size = 10000;
constexpr uint16_t pic_command = 0x20;
constexpr uint16_t pic_mask = 0x21;

// The UART in use: I/O base (read by the handler too), interrupt vector,
// port number as given, and the vector that was there before.
uint16_t com = 0xFFFF;
int16_t ComInt = 0;
int16_t comnr = 0;
pc::Handler altcom = nullptr;
uint8_t* InBuff = nullptr;  // the receive ring
// The handler alone writes EinZeiger and the slots; the foreground alone
// writes AusZeiger. Each is the slot of the newest stored / consumed byte.
int16_t EinZeiger = 0;
int16_t AusZeiger = 0;
int16_t installed = 0;

constexpr int32_t rsbaud[] = {19200, 9600, 4800, 2400, 1200, 600, 300, 150, 110, 0};

int16_t next_slot(int16_t i) { return static_cast<int16_t>(i + 1 >= ring_size ? 0 : i + 1); }

// The receive interrupt: one byte per interrupt into the ring. The slot is
// written before the index that hands it to the reader; a full ring keeps
// its bytes and this one is dropped, so that a full ring never reads as empty.
void ReadCom()
{
    const int16_t slot = next_slot(EinZeiger);
    const uint8_t byte = pc::in8(com);
    if (slot != AusZeiger) {
        InBuff[slot] = byte;
        EinZeiger = slot;
    }
    pc::out8(pic_command, 0x20);
}

int16_t InStatus() { return AusZeiger != EinZeiger ? 1 : 0; }

char InByte()
{
    while (!InStatus()) {
    }
    const int16_t slot = next_slot(AusZeiger);
    const char c = static_cast<char>(InBuff[slot]);
    AusZeiger = slot;
    return c;
}

void OutByte(char out) { pc::out8(com, static_cast<uint8_t>(out)); }

int16_t OutStatus() { return (pc::in8(static_cast<uint16_t>(com + 5)) & 0x20) ? 1 : 0; }

// IRQ 3 and IRQ 4 are masked and unmasked together.
void SioInt_aus() { pc::out8(pic_mask, static_cast<uint8_t>(pc::in8(pic_mask) | 0x18)); }
void SioInt_ein() { pc::out8(pic_mask, static_cast<uint8_t>(pc::in8(pic_mask) & 0xE7)); }

void initcom(uint16_t BasisPort, int32_t Baud)
{
    const int32_t divisor = 115200 / Baud;
    pc::out8(static_cast<uint16_t>(BasisPort + 3), 0x80);
    pc::out16(BasisPort, static_cast<uint16_t>(divisor));
    pc::out8(static_cast<uint16_t>(BasisPort + 3), 0x03);
    pc::out8(static_cast<uint16_t>(BasisPort + 1), 0x01);
    pc::out8(static_cast<uint16_t>(BasisPort + 4), 0x0B);
    (void)pc::in8(BasisPort);
}

// Waits up to 1,001 times 1 ms for `ready`.
template <typename Ready>
bool wait_for(Ready ready)
{
    int16_t retries = 1000;
    while (!ready()) {
        pc::delay_ms(1);
        if (retries-- == 0) return false;
    }
    return true;
}

}  // namespace

int16_t AuxInit(int16_t aux, int32_t baud, int16_t res)
{
    (void)res;
    if (installed) {
        AuxExit();
        installed = 0;
    }
    SioInt_aus();
    if (aux > 2) return 0;
    comnr = aux;
    if (aux == 1) {
        com = 0x3F8;
        ComInt = 0x0C;
    } else if (aux == 2) {
        com = 0x2F8;
        ComInt = 0x0B;
    } else {
        com = 0xFFFF;
        return 0;
    }
    // One ring for the whole run: a second opening takes it again, empty.
    if (!InBuff) InBuff = static_cast<uint8_t*>(std::calloc(ring_size, 1));
    if (!InBuff) return 0;
    altcom = pc::get_vector(ComInt);
    bool known = false;
    for (const int32_t* r = rsbaud; *r; ++r)
        if (*r == baud) known = true;
    if (!known) return 0;
    initcom(com, baud);
    pc::set_vector(ComInt, ReadCom);
    installed = 1;
    EinZeiger = 0;
    AusZeiger = 0;
    SioInt_ein();
    return 1;
}

void AuxExit()
{
    SioInt_aus();
    if (!installed) return;  // nothing of ours is hooked
    (void)pc::in8(com);
    pc::set_vector(ComInt, altcom);
    installed = 0;  // a second exit must not put back a vector it no longer owns
}

int16_t AuxIn(char* in)
{
    if (!wait_for(InStatus)) return 0;
    *in = InByte();
    return 1;
}

int16_t AuxOut(char out)
{
    if (!wait_for(OutStatus)) return 0;
    OutByte(out);
    return 1;
}

int16_t AuxFree()
{
    while (InStatus()) InByte();
    return 1;
}

int16_t AuxIs() { return InStatus(); }
