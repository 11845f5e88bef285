/* The public header alone, compiled as C. */
#include "emfilter/emfilter.h"

int emf_header_check_c(void) { return (int)sizeof(HostFile) + (int)EMF_SAVEDATA_SIZE; }
