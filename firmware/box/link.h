/* The box's serial line: the UART at 19200 bit/s 8N1, and the box protocol
 * answered from its interrupts, so that a request is answered at once even
 * while the main loop is reading the glove. */
#ifndef BOX_LINK_H
#define BOX_LINK_H

#include <stdint.h>

#define BOX_BAUD 19200UL
#define BOX_PACKET_HEADER 0xA0

/* The sample fields in packet order. */
enum { SAMPLE_X, SAMPLE_Y, SAMPLE_Z, SAMPLE_ROT, SAMPLE_FINGERS, SAMPLE_KEYS, SAMPLE_SIZE };

void link_init(void);
/* Makes `s` the sample that the next packets carry. */
void link_set_sample(const uint8_t s[SAMPLE_SIZE]);

#endif
