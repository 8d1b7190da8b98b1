// Whole display pages to and from 320x200 256-colour PCX files.
#pragma once

#include <cstdio>

// Writes the page, with the DAC palette, to the open binary file. Returns 0,
// or -1 when the page is not 0..3 or the file could not be written.
int save_pcx(std::FILE* file, int page);
// Reads an image into the page: as many whole rows as the file holds, at most
// 200 (or the header's height). Returns 0; -1 when the page is not 0..3.
int load_pcx(std::FILE* file, int page);
