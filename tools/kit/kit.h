// The authoring kit: writers and readers for every file format the engine
// loads, the readable sources qxkit builds them from, and file summaries.
// Tests build their fixtures with it; qxkit is its command-line face.
#ifndef KIT_KIT_H
#define KIT_KIT_H

#include "kit/animation.h"
#include "kit/build.h"
#include "kit/bytes.h"
#include "kit/common.h"
#include "kit/film.h"
#include "kit/image.h"
#include "kit/info.h"
#include "kit/lzss.h"
#include "kit/process.h"
#include "kit/picture.h"
#include "kit/script_asm.h"
#include "kit/source.h"
#include "kit/sprite.h"

#endif // KIT_KIT_H
