#include "data/tables.h"

int16_t g_ReindexOnOpen = 0;
