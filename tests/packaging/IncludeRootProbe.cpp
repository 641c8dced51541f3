// Built by the test layers_include_roots alone, against the tree layer only: the control's
// header is one layer up, so the include must not be found.

#include "control/Zevudar.h"

int main() { return 0; }
