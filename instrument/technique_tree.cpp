/*
 * Anchors the tree interface's virtual destructor in one translation unit.
 */
#include "instrument/technique_tree.h"

ITechniqueTree::~ITechniqueTree() = default;
