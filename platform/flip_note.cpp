#include "platform/flip_note.h"

FlipNote g_flipNote;
