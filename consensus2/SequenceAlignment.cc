// SequenceAlignment: the interface has no code of its own beyond its header.
#include "SequenceAlignment.h"
