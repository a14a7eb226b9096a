#include "platform/film_screen.h"

FilmScreen g_filmScreen = { 0, 0 };
