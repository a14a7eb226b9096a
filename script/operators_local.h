// Operand reads and checked look-ups shared by the operator handlers.
#ifndef QX_OPERATORS_LOCAL_H
#define QX_OPERATORS_LOCAL_H

#include "engine/game.h"

namespace operators {

// Reads an object operand with the cursor's current and test objects; -1
// when it names no object.
inline int fetchObjectOperand(Game *g) {
	Script *s = &g->_objectScript;
	return g->findObjectByName(s->currentObjectNum, s->testObjectNum, &s->objectFound);
}

// The same, and when the operand names no object, skips the rest bytes of
// operands that follow it.
inline int fetchObjectOperandOrSkip(Game *g, int rest) {
	const int object = fetchObjectOperand(g);
	if (object == -1) {
		g->_objectScript.skipBytes(rest);
	}
	return object;
}

// The animation that owns a motion; both indexes are checked.
inline const SceneAnimation &animationOfMotion(Game *g, int motion) {
	checkCondition(motion >= 0 && motion < g->_sceneObjectMotionsCount, "motion >= 0 && motion < _sceneObjectMotionsCount");
	const int anim = g->_sceneObjectMotionsTable[motion].animNum;
	checkCondition(anim >= 0 && anim < g->_animationsCount, "anim >= 0 && anim < _animationsCount");
	return g->_animationsTable[anim];
}

} // namespace operators

#endif // QX_OPERATORS_LOCAL_H
