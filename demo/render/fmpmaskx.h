// Polygon filler with a row-by-row brightness wave and a plane pattern:
// the metal (mask 0xFF, toggle 0) and glass (mask 0xAA, toggle 0xFF) looks.
#pragma once

// color: bits 4-7 the palette row, bits 0-3 and bit 8 the wave's phase.
// mask is ANDed into every map mask and XORed with toggle after each row (and
// before the first when its row is odd). Expects fill mode.
void m_fastpoly(int count, const int* points, int color, int mask, int toggle);
