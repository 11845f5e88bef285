// The public header alone, compiled as C++.
#include "emfilter/emfilter.h"

static_assert(sizeof(HostFile) == 9 * sizeof(VwProc));

int emf_header_check_cpp() { return int(sizeof(HostFile)) + int(EMF_SAVEDATA_SIZE); }
