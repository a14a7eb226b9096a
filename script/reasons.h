// The author's words for the checks that more than one file of script/ makes
// on a script's operands, in the counting of scripts and of scene files.
#ifndef QX_SCRIPT_REASONS_H
#define QX_SCRIPT_REASONS_H

// The variable the script names.
#define OBJECT_VAR_REASON "object_var %d names no variable of the object: scripts count them 0 to 9 (the scene file's Memory [1] to [10])"

// The variable the script names, the last one of scripts, their number.
#define GLOBAL_VAR_REASON "var %d names no global variable: scripts count them 0 to %d (the scene file's GlobalMemory [1] to [%d])"

// The motion's entry in the scene's table, counted from 1, and the table's size.
#define MOTION_REASON "a motion number reaches past the scene's sprite sets (entry %d of their %d motions in all): an object's motions count from 1 within its own sprite set"

// The frame's entry in the scene's table, counted from 1, and the table's size.
#define FRAME_REASON "a frame number reaches past the scene's sprite sets (entry %d of their %d frames in all): an object's frames count from 1 within their motion"

#endif // QX_SCRIPT_REASONS_H
