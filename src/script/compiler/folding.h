// Fourth compiler pass: marks var-declared names local, gives variables with a constant scope
// their fast node kind, folds operations over constants and marks constant case labels.
#pragma once

#include "script/compiler/parse_tree.h"

class CCode;

bool Phase4(CCode* code, CodeNode* root);

// Called at shutdown; the compiler keeps nothing that needs releasing (the user variable names
// live for the whole run).
void Code_Compiler_Shutdown();
