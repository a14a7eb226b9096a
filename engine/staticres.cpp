// The engine's constant tables: the object-script opcode tables.
//
// Operator handlers, by number (script/operators.cpp defines them; 100, the
// stop operator, is the interpreter's own and has no handler):
//
//   3000  oop_initializeObject              5100  oop_setObjectInitPos
//   3100  oop_evalCurrentObjectX            5110  oop_setObjectTransformInitPos
//   3110  oop_evalCurrentObjectY            5112  oop_evalObjectXInit
//   3120  oop_evalObjectX                   5114  oop_evalObjectYInit
//   3130  oop_evalObjectY                   5200  oop_evalObjectZInit
//   3200  oop_evalObjectZ                   5300  oop_setObjectFlipInit
//   3300  oop_setObjectFlip                 5400  oop_setObjectCel
//   3400  oop_adjustObjectPos_vv0000        5500  oop_resetObjectCel
//   3410  oop_adjustObjectPos_vv1v00        6000  oop_evalVar
//   3430  oop_adjustObjectPos_vv1v1v        6100  oop_getSceneNumberInVar
//   3440  oop_setupObjectPos_121            7000  oop_disableBox
//   3460  oop_setupObjectPos_122            7010  oop_enableBox
//   3480  oop_setupObjectPos_123            7100  oop_evalBoxesXPos
//   3500  oop_adjustObjectPos_1v0000        7110  oop_evalBoxesYPos
//   3530  oop_adjustObjectPos_1v1v1v        7200  oop_setBoxToObject
//   3540  oop_setupObjectPos_021            7300  oop_clipBoxes
//   3560  oop_setupObjectPos_022            8000  oop_saveObjectStatus
//   3580  oop_setupObjectPos_023           10000  oop_addObjectToBag
//   4000  oop_evalObjectVar                11000  oop_removeObjectFromBag
//   4100  oop_translateObjectXPos          20000  oop_playSoundLowerEqualPriority
//   4200  oop_translateObjectYPos          20010  oop_playSoundLowerPriority
//   5000  oop_setObjectMode                25000  oop_startDialogue
//                                          30000  oop_switchSceneClearBoxes
//                                          30010  oop_switchSceneCopyBoxes
#include "game.h"
