#pragma once

#include <cstddef>

// The plugin's 16 by 16, 16-colour menu image as a BMP file; the bytes live as long as the
// library. Its bottom-left pixel has the transparent colour.
const unsigned char *PlugImageBytes(size_t &Size);
