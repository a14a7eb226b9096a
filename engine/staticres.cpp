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

// Pairs script opcode numbers with pointers to Game member functions, one table for conditions and
// one for operators, each followed by its entry count. The two number spaces are separate: 3000 is
// cop_testObjectPrevState here but oop_initializeObject in the operator table, so a number means
// nothing until its table is known. The numbers are sparse, so a position is no opcode: entry 0
// holds 10 and entry 1 holds 100. Both tables rise without duplicates; keep that, so that a number
// names one handler. The pointers are to members, so calling one takes a Game object.
const GameConditionOpcode Game::_conditionOpTable[] = {
	{ 10, &Game::cop_true },
	{ 100, &Game::cop_isInRandomRange },
	{ 500, &Game::cop_isKeyPressed },
	{ 510, &Game::cop_isKeyNotPressed },
	{ 1100, &Game::cop_testMouseButtons },
	{ 2500, &Game::cop_isObjectInScene },
	{ 3000, &Game::cop_testObjectPrevState },
	{ 3010, &Game::cop_testObjectState },
	{ 3050, &Game::cop_isObjectInRect },
	{ 3100, &Game::cop_testPrevObjectTransformXPos },
	{ 3105, &Game::cop_testObjectTransformXPos },
	{ 3110, &Game::cop_testPrevObjectTransformYPos },
	{ 3150, &Game::cop_testObjectTransformYPos },
	{ 3300, &Game::cop_testObjectPrevFlip },
	{ 3310, &Game::cop_testObjectFlip },
	{ 3400, &Game::cop_testObjectPrevFrameNum },
	{ 3410, &Game::cop_testObjectFrameNum },
	{ 3500, &Game::cop_testPrevMotionNum },
	{ 3510, &Game::cop_testMotionNum },
	{ 3600, &Game::cop_testObjectVar },
	{ 3700, &Game::cop_testObjectAndObjectXPos },
	{ 3710, &Game::cop_testObjectAndObjectYPos },
	{ 4110, &Game::cop_testObjectMotionYPos },
	{ 6000, &Game::cop_testVar },
	{ 6500, &Game::cop_isCurrentBagAction },
	{ 7000, &Game::cop_isObjectInBox },
	{ 7500, &Game::cop_isObjectNotInBox },
	{ 8500, &Game::cop_isObjectNotIntersectingBox },
	{ 10000, &Game::cop_isCurrentBagObject },
	{ 20000, &Game::cop_isLifeBarDisplayed },
	{ 20010, &Game::cop_isLifeBarNotDisplayed },
	{ 25000, &Game::cop_testLastDialogue },
	{ 30000, &Game::cop_isNextScene }
};

// Dividing the array's size in bytes by that of one entry gives 33 here and follows by itself when
// a row is added or removed. The division has to stay below the table, whose initializer fixes the
// array's length. As a constant expression, the count is ready before any global object's
// constructor runs.
const int Game::_conditionOpCount = sizeof(_conditionOpTable) / sizeof(_conditionOpTable[0]);

// The steps between numbers are irregular, so no handler can be worked out by arithmetic: 3410 is
// followed by 3430, and 5110 by 5112 and 5114. The list at the head of the file has the same 46
// numbers plus 100, which has no row here; a change to one belongs in the other too. A handler
// must have the signature that GameOperatorOpcode's pointer asks for, or its row does not compile.
const GameOperatorOpcode Game::_operatorOpTable[] = {
	{ 3000, &Game::oop_initializeObject },
	{ 3100, &Game::oop_evalCurrentObjectX },
	{ 3110, &Game::oop_evalCurrentObjectY },
	{ 3120, &Game::oop_evalObjectX },
	{ 3130, &Game::oop_evalObjectY },
	{ 3200, &Game::oop_evalObjectZ },
	{ 3300, &Game::oop_setObjectFlip },
	{ 3400, &Game::oop_adjustObjectPos_vv0000 },
	{ 3410, &Game::oop_adjustObjectPos_vv1v00 },
	{ 3430, &Game::oop_adjustObjectPos_vv1v1v },
	{ 3440, &Game::oop_setupObjectPos_121 },
	{ 3460, &Game::oop_setupObjectPos_122 },
	{ 3480, &Game::oop_setupObjectPos_123 },
	{ 3500, &Game::oop_adjustObjectPos_1v0000 },
	{ 3530, &Game::oop_adjustObjectPos_1v1v1v },
	{ 3540, &Game::oop_setupObjectPos_021 },
	{ 3560, &Game::oop_setupObjectPos_022 },
	{ 3580, &Game::oop_setupObjectPos_023 },
	{ 4000, &Game::oop_evalObjectVar },
	{ 4100, &Game::oop_translateObjectXPos },
	{ 4200, &Game::oop_translateObjectYPos },
	{ 5000, &Game::oop_setObjectMode },
	{ 5100, &Game::oop_setObjectInitPos },
	{ 5110, &Game::oop_setObjectTransformInitPos },
	{ 5112, &Game::oop_evalObjectXInit },
	{ 5114, &Game::oop_evalObjectYInit },
	{ 5200, &Game::oop_evalObjectZInit },
	{ 5300, &Game::oop_setObjectFlipInit },
	{ 5400, &Game::oop_setObjectCel },
	{ 5500, &Game::oop_resetObjectCel },
	{ 6000, &Game::oop_evalVar },
	{ 6100, &Game::oop_getSceneNumberInVar },
	{ 7000, &Game::oop_disableBox },
	{ 7010, &Game::oop_enableBox },
	{ 7100, &Game::oop_evalBoxesXPos },
	{ 7110, &Game::oop_evalBoxesYPos },
	{ 7200, &Game::oop_setBoxToObject },
	{ 7300, &Game::oop_clipBoxes },
	{ 8000, &Game::oop_saveObjectStatus },
	{ 10000, &Game::oop_addObjectToBag },
	{ 11000, &Game::oop_removeObjectFromBag },
	{ 20000, &Game::oop_playSoundLowerEqualPriority },
	{ 20010, &Game::oop_playSoundLowerPriority },
	{ 25000, &Game::oop_startDialogue },
	{ 30000, &Game::oop_switchSceneClearBoxes },
	{ 30010, &Game::oop_switchSceneCopyBoxes }
};

// Gives 46 for the rows above. It divides by this table's own entry size, so the count stays right
// even if the condition and operator entries come to differ in layout.
const int Game::_operatorOpCount = sizeof(_operatorOpTable) / sizeof(_operatorOpTable[0]);
